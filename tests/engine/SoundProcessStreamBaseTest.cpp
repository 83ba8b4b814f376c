#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/StreamForwarding.h"
#include "core/SymbolTable.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "engine/StreamBase.h"
#include "engine/Synth.h"

using Gdiplus::RectF;

namespace {

// One Mono input; a Mono and a MonoDouble output.
constexpr WORD kStreamPartId = 889;  // a free id: no component type has it

void RegisterDescriptor()
{
    if (GetInstSymbol(kStreamPartId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kStreamPartId);
    p->SetFaceRect(RectF(-1, 0, 6, 8));
    p->AddInput(1, kConnectorMono, "", "");
    p->AddOutput(1, kConnectorMono, "", "");
    p->AddOutput(3, kConnectorMonoDouble, "", "");
}

// Section 1 holds these bytes; "gain" is the module's own variable, next to the connector ones.
const std::vector<BYTE> kSectionOne = {0x90, 0x91, 0x92, 0x93, 0x94};

CCodeModule* MakeModule()
{
    auto* pModule = new CCodeModule;
    pModule->SelectSection(1);
    for (BYTE b : kSectionOne)
        pModule->EmitByte(b);
    pModule->m_variables.push_back(new CVarFloat(pModule, "in0", 0, 0, 0, 0));
    pModule->m_variables.push_back(new CVarFloat(pModule, "out0", 0, 0, 0, 0));
    pModule->m_variables.push_back(new CVarDouble(pModule, "out1", 0, 0, 0, 0));
    pModule->m_variables.push_back(new CVarFloat(pModule, "gain", 0.5f, 1.5f, 2.5f, 3.5f));
    return pModule;
}

class CStreamPart : public CInstStreamBase {
public:
    explicit CStreamPart(CInstCustom* pParent) : CInstStreamBase(kStreamPartId, pParent, nullptr) {}
};

class SoundProcessStreamBase : public ::testing::Test {
protected:
    // Before the fixture is made: the component takes its connectors from the descriptor.
    static void SetUpTestSuite() { RegisterDescriptor(); }
    void SetUp() override
    {
        ResetEngineSeams();
        m_part.SetCodeModule(MakeModule());
    }
    void TearDown() override { ResetEngineSeams(); }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    CStreamPart m_part{&m_module};
};

TEST_F(SoundProcessStreamBase, ConnectorVariableNames)
{
    struct Case {
        const char* pszName;
        bool bOut;
        bool bIn;
    };
    const Case cases[] = {{"out0", true, false}, {"out12", true, false}, {"out", false, false},
                          {"out1a", false, false}, {"Out1", false, false}, {"in3", false, true},
                          {"in", false, false},    {"inx", false, false},  {"gain", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_part.IsOutputVariable(c.pszName), c.bOut) << c.pszName;
        EXPECT_EQ(m_part.IsInputStreamVariable(c.pszName), c.bIn) << c.pszName;
    }
}

TEST_F(SoundProcessStreamBase, SlotSizeByConnectorType)
{
    struct Case {
        int nType;
        int nSize;
    };
    const Case cases[] = {{kConnectorStreamDouble, 32}, {kConnectorPolyDouble, 32}, {kConnectorMonoDouble, 32},
                          {kConnectorMono4Double, 32},  {kConnectorMono, 16},       {kConnectorPoly, 16},
                          {kConnectorMono4, 16},        {kConnectorStream, 16},     {kConnectorStreamBoolean, 16},
                          {kConnectorFloat, 0},         {kConnectorString, 0},      {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetStreamSlotSize(c.nType), c.nSize) << c.nType;
}

// The unlinked input takes its own 64-byte slot; outputs follow by their sizes, then the module's
// own variables. The same pass id again changes nothing.
TEST_F(SoundProcessStreamBase, OffsetsAreAllocatedOncePerPass)
{
    int offset = DataBlock::kStreamDataStart;
    m_part.R2L_AllocateOffsets(5, offset, 0);
    EXPECT_EQ(offset, 12608 + 64 + 16 + 32 + 16);
    CCodeModule* pModule = m_part.GetCodeModule();
    struct Case {
        const char* pszName;
        int nOffset;
    };
    const Case cases[] = {{"in0", 12608}, {"out0", 12672}, {"out1", 12688}, {"gain", 12720}};
    for (const Case& c : cases)
        EXPECT_EQ(pModule->FindVariable(c.pszName)->m_offset, c.nOffset) << c.pszName;
    EXPECT_EQ(m_part.R2L_GetOffset(5, 0), 12672);
    EXPECT_EQ(m_part.R2L_GetOffset(5, 1), 12688);
    EXPECT_EQ(m_part.GetOutput(1)->GetOffset(5), 12688);

    const int end = offset;
    m_part.R2L_AllocateOffsets(5, offset, 0);
    EXPECT_EQ(offset, end);
}

// A section is copied once per pass id and section, and only when it fits.
TEST_F(SoundProcessStreamBase, SectionsCopyIntoTheBoundedSink)
{
    struct Case {
        int nCapacity;
        int nSection;
        bool bWritten;
        int nSize;
    };
    const Case cases[] = {{16, 1, true, 5}, {5, 1, true, 5}, {4, 1, false, 5}, {16, 2, false, 0}};
    DWORD id = 20;
    for (const Case& c : cases) {
        BYTE area[16];
        std::memset(area, 0xEE, sizeof area);
        CCodeSink sink;
        sink.BindBytes(area, c.nCapacity);
        ++id;
        m_part.R2L_Compile(id, c.nSection, sink, 0);
        m_part.R2L_Compile(id, c.nSection, sink, 0);
        EXPECT_EQ(sink.GetSize(), c.nSize) << c.nCapacity;
        EXPECT_EQ(area[0], c.bWritten ? 0x90 : 0xEE) << c.nCapacity;
        EXPECT_EQ(area[5], 0xEE);
    }
}

// The data pass attaches the module to the process and writes the lanes of every variable that no
// input feeds.
TEST_F(SoundProcessStreamBase, InitDataWritesTheModulesOwnLanes)
{
    int offset = DataBlock::kStreamDataStart;
    m_part.R2L_AllocateOffsets(7, offset, 0);
    CMonoSoundProcess process(offset);
    // What an input's code would have written; the pass leaves it.
    float* pIn = reinterpret_cast<float*>(process.GetDataBlock() + 12608);
    pIn[0] = 9.0f;
    m_part.R2L_InitData(7, &process, 0);
    EXPECT_EQ(m_part.GetMonoSoundProcess(), &process);
    EXPECT_EQ(process.GetCodeModules().count(m_part.GetCodeModule()), 1u);
    const float* pGain = reinterpret_cast<const float*>(process.GetDataBlock() + 12720);
    EXPECT_EQ(pGain[0], 0.5f);
    EXPECT_EQ(pGain[3], 3.5f);
    EXPECT_EQ(pIn[0], 9.0f);

    // Leaving the schematic detaches the code from the process.
    m_part.Detach(nullptr);
    EXPECT_TRUE(process.GetCodeModules().empty());
}

TEST_F(SoundProcessStreamBase, DeclaredStreamTypesFollowTheIncomingType)
{
    struct Case {
        int nIncoming;
        int nDeclared;
        int nExpected;  // -1: nothing changes
    };
    const Case cases[] = {
        {kConnectorPoly, kConnectorStreamBoolean, kConnectorPolyBoolean},
        {kConnectorMono, kConnectorStreamBoolean, kConnectorMonoBoolean},
        {kConnectorStream, kConnectorStreamBoolean, kConnectorStreamBoolean},
        {kConnectorMono4, kConnectorStreamDouble, kConnectorMono4Double},
        {kConnectorMono4Double, kConnectorStream, kConnectorMono4},
        {kConnectorPolyDouble, kConnectorStreamDouble, kConnectorPolyDouble},
        {kConnectorMonoDouble, kConnectorStream, kConnectorMono},
        {kConnectorStreamDouble, kConnectorStream, kConnectorStream},
        {kConnectorPoly, kConnectorMono, -1},   // only the generic declarations adapt
        {kConnectorFloat, kConnectorStream, -1}, // not a stream: nothing happens
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CInstStreamBase::AdaptedType(c.nIncoming, c.nDeclared), c.nExpected)
            << c.nIncoming << " into " << c.nDeclared;
        m_part.GetOutput(0)->SetType(kConnectorMono);
        m_part.AdaptOutputType(0, c.nIncoming, c.nDeclared);
        EXPECT_EQ(m_part.GetOutput(0)->GetType(), c.nExpected < 0 ? kConnectorMono : c.nExpected);
    }
}

CCodeModule* g_pCached = nullptr;
int g_nAssembled = 0;

// A cached module is cloned; on a miss CompileAsm assembles and caches, UseCachedAsm changes nothing.
TEST_F(SoundProcessStreamBase, CachedCodeIsClonedIntoTheComponent)
{
    CCodeModule cached;
    cached.SelectSection(1);
    cached.EmitByte(0xC3);
    g_nAssembled = 0;
    g_pCached = nullptr;
    GetCodeSeam().pfnFindCachedCodeModule = [](const CString& key, bool) {
        return key == "hit" ? g_pCached : nullptr;
    };
    GetCodeSeam().pfnAssembleCachedCodeModule = [](const CString&, const CString&, int nTarget) {
        ++g_nAssembled;
        EXPECT_EQ(nTarget, 2);
        return g_pCached;
    };
    g_pCached = &cached;
    CCodeModule* pOwn = m_part.GetCodeModule();
    EXPECT_FALSE(m_part.UseCachedAsm("miss"));
    EXPECT_EQ(m_part.GetCodeModule(), pOwn);
    EXPECT_TRUE(m_part.UseCachedAsm("hit"));
    ASSERT_NE(m_part.GetCodeModule(), &cached);
    EXPECT_EQ(m_part.GetCodeModule()->GetSectionSize(1), 1);

    m_part.CompileAsm("hit", "ret;");
    EXPECT_EQ(g_nAssembled, 0);
    m_part.CompileAsm("miss", "ret;");
    EXPECT_EQ(g_nAssembled, 1);
    EXPECT_EQ(m_part.GetCodeModule()->GetSectionSize(1), 1);
}

TEST_F(SoundProcessStreamBase, CodeErrorMarksTheParentOnce)
{
    EXPECT_FALSE(m_module.HasError());
    m_part.SetCodeError();
    EXPECT_TRUE(m_part.HasCodeError());
    EXPECT_TRUE(m_module.HasError());
    m_part.SetCodeError();
    EXPECT_TRUE(m_module.HasError());
    m_part.ClearCodeError();
    EXPECT_FALSE(m_part.HasCodeError());
}

}  // namespace

namespace {

// The editor's read-out of an output: nothing while the request is new, then the ring the capture
// code filled, oldest entry first, with the running minimum and maximum.
TEST_F(SoundProcessStreamBase, ReadoutAnswersOnceTheCodeFilledTheRing)
{
    int offset = DataBlock::kStreamDataStart;
    m_part.R2L_AllocateOffsets(9, offset, 0);
    CMonoSoundProcess process(offset);
    m_part.R2L_InitData(9, &process, 0);
    m_synth.m_pMainSoundProcess = &process;
    CConnectorOut* pOut = m_part.GetOutput(0);
    std::vector<float> values(4 * 256), minimum(4), maximum(4);
    EXPECT_FALSE(pOut->ReadStreamFloat(values.data(), minimum.data(), maximum.data())) << "re-aimed";
    // The next run of samples takes the request into the block.
    process.ApplyReadoutRequest();
    BYTE* pBlock = process.GetDataBlock();
    int word;
    std::memcpy(&word, pBlock + DataBlock::kCaptureDataOffset, 4);
    EXPECT_EQ(word, 12672);
    std::memcpy(&word, pBlock + DataBlock::kCaptureCounter, 4);
    EXPECT_EQ(word, -1);
    EXPECT_FALSE(pOut->ReadStreamFloat(values.data(), minimum.data(), maximum.data())) << "not filled yet";

    // What the capture code leaves: entry s holds 10 s + lane, the last one written is entry 9.
    float* pRing = reinterpret_cast<float*>(pBlock + DataBlock::kCaptureRing);
    for (int s = 0; s < 256; ++s)
        for (int lane = 0; lane < 4; ++lane)
            pRing[s * 4 + lane] = static_cast<float>(10 * s + lane);
    const float low[4] = {-1, -2, -3, -4}, high[4] = {1, 2, 3, 4};
    std::memcpy(pBlock + DataBlock::kCaptureMinimum, low, sizeof low);
    std::memcpy(pBlock + DataBlock::kCaptureMaximum, high, sizeof high);
    word = 9;
    std::memcpy(pBlock + DataBlock::kCaptureCounter, &word, 4);
    ASSERT_TRUE(pOut->ReadStreamFloat(values.data(), minimum.data(), maximum.data()));
    for (int k = 0; k < 256; ++k)
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ(values[lane * 256 + k], static_cast<float>(10 * ((10 + k) % 256) + lane)) << k;
    EXPECT_EQ(minimum, (std::vector<float>{-1, -2, -3, -4}));
    EXPECT_EQ(maximum, (std::vector<float>{1, 2, 3, 4}));
    m_synth.m_pMainSoundProcess = nullptr;
}

}  // namespace
