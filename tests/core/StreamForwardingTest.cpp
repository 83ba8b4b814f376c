#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/StreamForwarding.h"
#include "core/SymbolTable.h"
#include "core/StubCodeRun.h"
#include "engine/Synth.h"

using Gdiplus::RectF;

namespace {

constexpr WORD kForwardSourceId = 893;
constexpr WORD kForwardConsumerId = 894;

// Source outputs: two Mono streams, a Float value, two buses. Consumer inputs: Mono, MonoDouble, Bus.
enum { kOutMonoA, kOutMonoB, kOutFloat, kOutBusA, kOutBusB };
enum { kInMono, kInMonoDouble, kInBus };

void RegisterDescriptors()
{
    if (!GetInstSymbol(kForwardSourceId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kForwardSourceId);
        p->SetFaceRect(RectF(-1, 0, 6, 12));
        const int outs[] = {kConnectorMono, kConnectorMono, kConnectorFloat, kConnectorBus, kConnectorBus};
        float y = 1;
        for (int type : outs)
            p->AddOutput(y += 2, type, "", "");
    }
    if (!GetInstSymbol(kForwardConsumerId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kForwardConsumerId);
        p->SetFaceRect(RectF(-1, 0, 6, 8));
        p->AddInput(1, kConnectorMono, "", "");
        p->AddInput(3, kConnectorMonoDouble, "", "");
        p->AddInput(5, kConnectorBus, "", "");
    }
}

// Where the source's bus channels keep their lanes, whatever the channel: 32 bytes per output.
constexpr int kBusLanes = 1024;

// A stream producer: each stream output takes 16 bytes and writes one line of code.
class CForwardSource : public CInst {
public:
    explicit CForwardSource(CInstCustom* pParent) : CInst(kForwardSourceId, pParent, nullptr) {}

    void R2L_AllocateOffsets(DWORD, int& offset, int index) override
    {
        m_offsets[index] = offset;
        offset += 16;
    }
    int R2L_GetOffset(DWORD, int index) override { return m_offsets[index]; }
    void R2L_Compile(DWORD, int, CCodeSink& sink, int index) override
    {
        CString line;
        line.Format("code %d\n", index);
        sink.Append(line);
    }
    float R2L_GetFloat(DWORD, int) override { return m_value; }
    void R2L_BusGetNames(DWORD, std::vector<CString>& names, int index) override
    {
        for (const char* name : index == kOutBusA ? m_namesA : m_namesB)
            names.push_back(name);
    }
    void R2L_BusCompile(const CString&, DWORD, int, CCodeSink& sink, int index) override
    {
        CString line;
        line.Format("bus %d\n", index);
        sink.Append(line);
    }
    int R2L_BusGetOffset(const CString&, DWORD, int index) override { return kBusLanes + 32 * index; }
    float R2L_BusGetFloat(const CString&, DWORD, int index) override { return static_cast<float>(index); }

    int m_offsets[5] = {};
    float m_value = 0.5f;
    std::vector<const char*> m_namesA = {"A", "B"};
    std::vector<const char*> m_namesB = {"B", "C"};
};

class CForwardConsumer : public CInst {
public:
    explicit CForwardConsumer(CInstCustom* pParent) : CInst(kForwardConsumerId, pParent, nullptr) {}
    int L2R_BusGetInputType(const CString&, DWORD, int) override { return kConnectorMono; }
};

// A sound process as the connectors see it: a data block and its removal listeners.
struct SFakeProcess {
    std::vector<BYTE> block = std::vector<BYTE>(256, 0);
    std::vector<IRemoveListener*> listeners;

    CMonoSoundProcess* Handle() { return reinterpret_cast<CMonoSoundProcess*>(this); }
    static SFakeProcess* Of(CMonoSoundProcess* p) { return reinterpret_cast<SFakeProcess*>(p); }
    float Lane(int offset, int lane) const
    {
        float value = 0;
        std::memcpy(&value, block.data() + offset + lane * 4, sizeof value);
        return value;
    }
};

class StreamForwardingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDescriptors();
        m_savedAccess = GetSoundProcessAccess();
        SSoundProcessAccess& access = GetSoundProcessAccess();
        access.pfnGetDataBlock = [](CMonoSoundProcess* p, int* pSize) {
            *pSize = static_cast<int>(SFakeProcess::Of(p)->block.size());
            return SFakeProcess::Of(p)->block.data();
        };
        access.pfnAddRemoveListener = [](CMonoSoundProcess* p, IRemoveListener* pListener) {
            SFakeProcess::Of(p)->listeners.push_back(pListener);
        };
        access.pfnRemoveRemoveListener = [](CMonoSoundProcess* p, IRemoveListener* pListener) {
            auto& list = SFakeProcess::Of(p)->listeners;
            list.erase(std::remove(list.begin(), list.end(), pListener), list.end());
        };
        m_pSource = Add<CForwardSource>();
        m_pSecond = Add<CForwardSource>();
        m_pConsumer = Add<CForwardConsumer>();
    }
    void TearDown() override
    {
        m_parts.clear();
        m_module.GetContents().clear();
        GetSoundProcessAccess() = m_savedAccess;
    }

    template <class T> T* Add()
    {
        auto p = std::make_unique<T>(&m_module);
        T* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
    CLink* Link(CInst* pFrom, int output, int input)
    {
        return m_module.AddLink(pFrom->GetOutput(output), m_pConsumer->GetInput(input));
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    std::vector<std::unique_ptr<CInst>> m_parts;
    SSoundProcessAccess m_savedAccess;
    CForwardSource* m_pSource = nullptr;
    CForwardSource* m_pSecond = nullptr;
    CForwardConsumer* m_pConsumer = nullptr;
};

TEST_F(StreamForwardingTest, InputsPassThroughOrMergeByLinkCountAndLaneKind)
{
    // Allocation starts at 128; a merge slot comes before the sources' 16 bytes each. The sources'
    // lanes are 1 2 3 4 (first output) and 10 20 30 40 (second); a merge slot ends up with what the
    // code stored there, read as the input's lanes.
    struct Case {
        const char* name;
        int input;
        std::vector<int> sourceOutputs;
        int end;
        int offset;
        bool merges;
        const char* code;
        std::vector<double> slotLanes;
    } cases[] = {
        {"one mono link", kInMono, {kOutMonoA}, 144, 128, false, "code 0\n", {}},
        {"two mono links", kInMono, {kOutMonoA, kOutMonoB}, 224, 128, true, "code 0\ncode 1\n", {11, 22, 33, 44}},
        {"double input from a float source", kInMonoDouble, {kOutMonoA}, 208, 128, true, "code 0\n", {1, 2, 3, 4}},
        {"double input from two float sources", kInMonoDouble, {kOutMonoA, kOutMonoB}, 224, 128, true,
         "code 0\ncode 1\n", {11, 22, 33, 44}},
        {"unlinked", kInMono, {}, 192, 128, true, "", {}},
    };
    const std::vector<float> sourceLanes[] = {{1, 2, 3, 4}, {10, 20, 30, 40}};
    DWORD id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CLink*> links;
        for (int output : c.sourceOutputs)
            links.push_back(Link(m_pSource, output, c.input));
        CConnectorIn* pIn = m_pConsumer->GetInput(c.input);

        ++id;
        int offset = 128;
        pIn->R2L_AllocateOffsets(id, offset);
        EXPECT_EQ(c.end, offset);
        pIn->R2L_AllocateOffsets(id, offset); // the same wave again allocates nothing
        EXPECT_EQ(c.end, offset);
        EXPECT_EQ(c.merges, pIn->GetMergeRecord() != nullptr);
        EXPECT_EQ(c.offset, pIn->GetOffset(id));

        // Stub code lies in section 1 only; the other passes still reach the sources.
        CStubCodeRun other;
        pIn->R2L_Compile(id, 2, other.Sink());
        EXPECT_EQ(0, other.Sink().GetSize());
        EXPECT_EQ(CString(c.code), other.Sink().GetText());

        CStubCodeRun run;
        pIn->R2L_Compile(id, 1, run.Sink());
        pIn->R2L_Compile(id, 1, run.Sink());
        EXPECT_EQ(CString(c.code), run.Sink().GetText());
        if (c.slotLanes.empty()) {
            EXPECT_EQ(0, run.Sink().GetSize());
        } else {
            for (size_t i = 0; i < c.sourceOutputs.size(); ++i)
                run.WriteFloats(m_pSource->m_offsets[c.sourceOutputs[i]], sourceLanes[i]);
            ASSERT_TRUE(run.Run());
            if (c.input == kInMonoDouble) {
                EXPECT_EQ(c.slotLanes, run.ReadDoubles(c.offset, 4));
            } else {
                const std::vector<float> lanes = run.ReadFloats(c.offset, 4);
                EXPECT_EQ(c.slotLanes, std::vector<double>(lanes.begin(), lanes.end()));
            }
        }

        for (CLink* pLink : links)
            delete pLink;
    }
}

TEST_F(StreamForwardingTest, AValueOutputKeepsFourLanesEqualToItsValue)
{
    Link(m_pSource, kOutFloat, kInMono);
    CConnectorIn* pIn = m_pConsumer->GetInput(kInMono);
    int offset = 32;
    pIn->R2L_AllocateOffsets(1, offset);
    EXPECT_EQ(48, offset);
    EXPECT_EQ(32, pIn->GetOffset(1));

    SFakeProcess process;
    pIn->R2L_InitData(2, process.Handle());
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(0.5f, process.Lane(32, lane));

    m_pSource->m_value = 2.25f;
    m_pSource->GetOutput(kOutFloat)->Trigger(3);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(2.25f, process.Lane(32, lane));
    EXPECT_EQ(0.0f, process.Lane(48, 0));

    // A removed process is not written to again.
    m_pSource->GetOutput(kOutFloat)->OnRemove(process.Handle());
    m_pSource->m_value = 7.0f;
    m_pSource->GetOutput(kOutFloat)->Trigger(4);
    EXPECT_EQ(2.25f, process.Lane(32, 0));
}

TEST_F(StreamForwardingTest, AValueOutputListensOnlyToTheProcessItWritesInto)
{
    CLink* pLink = Link(m_pSource, kOutFloat, kInMono);
    CConnectorIn* pIn = m_pConsumer->GetInput(kInMono);
    CConnectorOut* pOut = m_pSource->GetOutput(kOutFloat);
    int offset = 0;
    pIn->R2L_AllocateOffsets(1, offset);

    SFakeProcess first, second;
    pIn->R2L_InitData(2, first.Handle());
    EXPECT_EQ(std::vector<IRemoveListener*>{pOut}, first.listeners);
    pIn->R2L_InitData(3, second.Handle());
    EXPECT_TRUE(first.listeners.empty());
    EXPECT_EQ(std::vector<IRemoveListener*>{pOut}, second.listeners);

    // The link leaving drops the stream constant and its registration.
    delete pLink;
    EXPECT_EQ(nullptr, pOut->GetStreamConstant());
    EXPECT_TRUE(second.listeners.empty());
}

// A poly code object as the connectors see it: its id, its voice pool and its registered value outputs.
struct SFakeCodeSet {
    int id = -1;
    CPolyVoicePool* pPool = nullptr;
    std::vector<CConnectorOut*> outputs;
    CPolyCodeSet* Handle() { return reinterpret_cast<CPolyCodeSet*>(this); }
    static SFakeCodeSet* Of(CPolyCodeSet* p) { return reinterpret_cast<SFakeCodeSet*>(p); }
};

struct SVoiceWrite {
    CPolyVoicePool* pPool;
    int offset;
    float value;
};
std::vector<SVoiceWrite> s_voiceWrites;

TEST_F(StreamForwardingTest, AValueOutputFeedsTheVoicesOfALiveVoicePool)
{
    SSoundProcessAccess& access = GetSoundProcessAccess();
    access.pfnGetCodeSetId = [](CPolyCodeSet* p) { return SFakeCodeSet::Of(p)->id; };
    access.pfnGetCodeSetVoicePool = [](CPolyCodeSet* p) { return SFakeCodeSet::Of(p)->pPool; };
    access.pfnRegisterValueOutput = [](CPolyCodeSet* p, CConnectorOut* pOut) {
        SFakeCodeSet::Of(p)->outputs.push_back(pOut);
    };
    access.pfnWriteVoiceValue = [](CPolyVoicePool* pPool, int offset, float value) {
        s_voiceWrites.push_back({pPool, offset, value});
    };
    s_voiceWrites.clear();

    Link(m_pSource, kOutFloat, kInMono);
    CConnectorIn* pIn = m_pConsumer->GetInput(kInMono);
    CConnectorOut* pOut = m_pSource->GetOutput(kOutFloat);
    m_synth.m_polyLayout = 1;
    int offset = 48;
    pIn->R2L_AllocateOffsets(1, offset);
    EXPECT_EQ(48, pIn->GetOffset(1));
    m_synth.m_polyLayout = 0;

    int poolTag = 0;
    auto* pPool = reinterpret_cast<CPolyVoicePool*>(&poolTag);
    SFakeCodeSet codeSet;
    codeSet.id = 5;
    codeSet.pPool = pPool;
    pIn->R2L_InitSound(2, codeSet.Handle());
    pIn->R2L_InitSound(2, codeSet.Handle());
    EXPECT_EQ(std::vector<CConnectorOut*>{pOut}, codeSet.outputs);

    // Only a pool the engine still knows is written to.
    pOut->Trigger(3);
    EXPECT_TRUE(s_voiceWrites.empty());
    m_synth.AddVoicePool(pPool);
    m_pSource->m_value = 4.0f;
    pOut->Trigger(4);
    ASSERT_EQ(1u, s_voiceWrites.size());
    EXPECT_EQ(pPool, s_voiceWrites[0].pPool);
    EXPECT_EQ(48, s_voiceWrites[0].offset);
    EXPECT_EQ(4.0f, s_voiceWrites[0].value);
    m_synth.RemoveVoicePool(pPool);
}

TEST_F(StreamForwardingTest, ABusInputGivesEveryChannelASlotInFirstMetOrder)
{
    Link(m_pSource, kOutBusA, kInBus);
    Link(m_pSource, kOutBusB, kInBus);
    CConnectorIn* pIn = m_pConsumer->GetInput(kInBus);
    int offset = 0;
    pIn->R2L_BusAllocateOffsets(CString(), 1, offset);
    EXPECT_EQ(128, offset);
    ASSERT_NE(nullptr, pIn->GetBusMap());
    EXPECT_EQ(0, pIn->GetBusMap()->slotOffset);

    struct Case {
        const char* channel;
        int slot;
    } cases[] = {{"A", 32}, {"B", 64}, {"C", 96}, {"Z", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.slot, pIn->R2L_BusGetOffset(c.channel, 1)) << c.channel;

    // The channel's code sums the two outputs' lanes into its slot.
    CStubCodeRun run;
    run.WriteFloats(kBusLanes + 32 * kOutBusA, {1, 2, 3, 4});
    run.WriteFloats(kBusLanes + 32 * kOutBusB, {0.5f, -2, 30, 0});
    pIn->R2L_BusCompile("B", 1, 1, run.Sink());
    EXPECT_EQ(CString("bus 3\nbus 4\n"), run.Sink().GetText());
    ASSERT_TRUE(run.Run());
    EXPECT_EQ((std::vector<float>{1.5f, 0, 33, 4}), run.ReadFloats(64, 4));
    EXPECT_EQ(7.0f, pIn->R2L_BusGetFloat("B", 1));
}

TEST_F(StreamForwardingTest, ABusInputWithOneLinkPassesThrough)
{
    Link(m_pSource, kOutBusB, kInBus);
    CConnectorIn* pIn = m_pConsumer->GetInput(kInBus);
    int offset = 0;
    pIn->R2L_BusAllocateOffsets(CString(), 1, offset);
    EXPECT_EQ(0, offset);
    EXPECT_EQ(nullptr, pIn->GetBusMap());
    EXPECT_EQ(kBusLanes + 32 * kOutBusB, pIn->R2L_BusGetOffset("B", 1));
}

} // namespace
