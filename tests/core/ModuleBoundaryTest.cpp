#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/ModuleRecord.h"
#include "core/ModuleSize.h"
#include "core/StreamForwarding.h"
#include "core/StubCodeRun.h"
#include "core/SymbolTable.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

constexpr WORD kFrontGuiId = 1191;
constexpr WORD kPropertiesGuiId = 1192;

void EnsureBoundaryDescriptors()
{
    if (!GetInstSymbol(kAllInTypeId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllInTypeId);
        p->SetFaceRect(RectF(0, 0, 8, 2));
        p->AddOutput(1, kConnectorTemplate, "", "");
    }
    if (!GetInstSymbol(kAllOutTypeId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllOutTypeId);
        p->SetFaceRect(RectF(0, 0, 8, 2));
        p->AddInput(1, kConnectorTemplate, "", "");
    }
}

// A component with the connectors it is given: it answers a float and counts what reaches it.
class CNode : public CInst {
public:
    CNode(CInstCustom* pParent, std::vector<int> inTypes, std::vector<int> outTypes) : CInst(0, pParent, nullptr)
    {
        for (size_t i = 0; i < inTypes.size(); ++i) {
            m_inputs.push_back(new CConnectorIn(this, static_cast<int>(i), 0, 0));
            m_inputs.back()->SetType(inTypes[i]);
        }
        for (size_t i = 0; i < outTypes.size(); ++i) {
            m_outputs.push_back(new CConnectorOut(this, static_cast<int>(i), 0, 0));
            m_outputs.back()->SetType(outTypes[i]);
        }
    }

    float R2L_GetFloat(DWORD, int) override { return m_value; }
    void L2R_TriggerId(DWORD, int index) override { m_triggers.push_back(index); }
    void R2L_SetInOutType(DWORD id, int type, int) override { m_setTypes.push_back({id, type}); }

    float m_value = 0.0f;
    std::vector<int> m_triggers;
    std::vector<std::pair<DWORD, int>> m_setTypes;
};

// A producer of one stream or bus output: 16 bytes of lanes, code and init passes written to a shared log.
class CProducer : public CNode {
public:
    CProducer(CInstCustom* pParent, int outType, const char* pszName, CString* pLog)
        : CNode(pParent, {}, {outType}), m_name(pszName), m_pLog(pLog)
    {
    }

    void R2L_AllocateOffsets(DWORD, int& offset, int) override
    {
        m_offset = offset;
        offset += 16;
        *m_pLog += "alloc " + m_name + " ";
    }
    void R2L_BusAllocateOffsets(const CString& channel, DWORD, int&, int) override
    {
        *m_pLog += "busalloc " + m_name + channel + " ";
    }
    void R2L_BusGetNames(DWORD, std::vector<CString>& names, int) override { names.push_back("ch"); }
    int R2L_GetOffset(DWORD, int) override { return m_offset; }
    void R2L_Compile(DWORD, int, CCodeSink& sink, int) override { sink.Append("code " + m_name + "\n"); }
    void R2L_InitSound(DWORD, CPolyCodeSet*, int) override { *m_pLog += "sound " + m_name + " "; }
    std::vector<float>* R2L_BusGetFloatArray(const CString&, DWORD, int) override { return &m_floats; }
    std::vector<int>* R2L_BusGetIntArray(const CString&, DWORD, int) override { return &m_ints; }

    CString m_name;
    CString* m_pLog;
    int m_offset = 0;
    std::vector<float> m_floats;
    std::vector<int> m_ints;
};

// A module GUI with a size and a panel rectangle the fake GUI access keeps.
class CTestGui : public CInstModuleGui {
public:
    // Registers itself once its own fields exist: the fake access reads them.
    CTestGui(CInstCustom* pParent, WORD typeId) : CInstModuleGui(typeId, pParent, nullptr, false)
    {
        pParent->AddModuleGui(this);
    }
    ~CTestGui() override { GetParent()->RemoveModuleGui(this); }

    SizeF m_size{6, 3};
    RectF m_panel{0, 0, 6, 3};
    int m_edgeCalls = 0;
};

void InstallGuiAccess()
{
    SModuleGuiAccess& access = GetModuleGuiAccess();
    access.pfnGetSize = [](CInstModuleGui* p) { return static_cast<CTestGui*>(p)->m_size; };
    access.pfnSetSize = [](CInstModuleGui* p, const SizeF& size) { static_cast<CTestGui*>(p)->m_size = size; };
    access.pfnGetPanelRect = [](CInstModuleGui* p) { return static_cast<CTestGui*>(p)->m_panel; };
    access.pfnSetPanelRect = [](CInstModuleGui* p, const RectF& rect, bool) {
        static_cast<CTestGui*>(p)->m_panel = rect;
    };
    access.pfnApplyAttachedEdges = [](CInstModuleGui* p) { ++static_cast<CTestGui*>(p)->m_edgeCalls; };
}

class CRepaintLog : public IWindowSeam {
public:
    bool IsVisible(CSchematicWnd*) override { return true; }
    void RedrawItem(CSchematicWnd*, CInst*) override {}
    void RedrawItemRect(CSchematicWnd*, CInst*, const CRect& rect) override { m_rects.push_back(rect); }
    void RedrawItemSides(CSchematicWnd*, CInst*, bool) override {}
    void RedrawView(CSchematicWnd*, UINT) override {}
    std::vector<CRect> m_rects;
};

class ModuleBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureBoundaryDescriptors();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_savedSettings = GetAppSettings();
        InstallModuleSeams();
        InstallGuiAccess();
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = AddModule(Top());
    }
    void TearDown() override
    {
        m_pSynth.reset();
        GetModuleGuiAccess() = SModuleGuiAccess();
        GetModuleWindowAccess() = SModuleWindowAccess();
        SetWindowSeam(nullptr);
        ResetEngineSeams();
        SetTypesFromLoad(false);
        GetAppSettings() = m_savedSettings;
        SetRunMode(m_savedMode);
    }

    CInstCustom* Top() const { return m_pSynth->m_pTopModule; }

    static CInstCustom* AddModule(CInstCustom* pParent, float x = 0, float y = 0)
    {
        const float position[2] = {x, y};
        auto* p = new CInstCustom(kModuleTypeId, pParent, position);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }

    template <class T> static T* AddIo(CInstCustom* pModule, WORD typeId, float x = 0, float y = 0)
    {
        const float position[2] = {x, y};
        T* p = new T(typeId, pModule, position);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }

    static CNode* AddNode(CInstCustom* pModule, std::vector<int> inTypes, std::vector<int> outTypes)
    {
        auto* p = new CNode(pModule, std::move(inTypes), std::move(outTypes));
        pModule->GetModuleContents().AddInst(p);
        return p;
    }

    CProducer* AddProducer(int outType, const char* pszName, CString* pLog)
    {
        auto* p = new CProducer(m_pModule, outType, pszName, pLog);
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }

    static CLink* Connect(CInstCustom* pModule, CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        CLink* pLink = pModule->AddLink(pFrom, pTo);
        pLink->NotifyEnds();
        return pLink;
    }

    static void Unlink(CLink* pLink)
    {
        pLink->Disconnect(true);
        delete pLink;
    }

    DWORD NewId() { return ++m_pSynth->m_triggerId; }

    int m_savedMode = 0;
    CAppSettings m_savedSettings;
    std::unique_ptr<CSynth> m_pSynth;
    CInstCustom* m_pModule = nullptr;
};

// ---- values and triggers across the boundary ------------------------------------------------------------

TEST_F(ModuleBoundaryTest, ValuePulledAtAnOutputComesFromInside)
{
    CInstAllOut* pOut0 = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    CNode* pInside = AddNode(m_pModule, {}, {kConnectorFloat});
    pInside->m_value = 4.5f;
    Connect(m_pModule, pInside->GetOutput(0), pOut0->GetInput(0));

    struct SCase {
        int output;
        float expected;
    };
    const SCase cases[] = {{0, 4.5f}, {1, 0.0f}, {5, 0.0f}, {-1, 0.0f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(m_pModule->R2L_GetFloat(NewId(), c.output), c.expected);
        EXPECT_TRUE(m_pModule->R2L_GetString(NewId(), 7).IsEmpty());
        EXPECT_EQ(m_pModule->R2L_GetPoint(NewId(), 7).X, 0.0f);
    }
}

TEST_F(ModuleBoundaryTest, TriggerAtAnInputFiresEveryInnerLinkOnce)
{
    AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 0, 0);
    CInstAllIn* pIn1 = AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 0, 4);
    CNode* pA = AddNode(m_pModule, {kConnectorTrigger}, {});
    CNode* pB = AddNode(m_pModule, {kConnectorTrigger, kConnectorTrigger}, {});
    m_pModule->AddLink(pIn1->GetOutput(0), pA->GetInput(0));
    m_pModule->AddLink(pIn1->GetOutput(0), pB->GetInput(1));

    m_pModule->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(pA->m_triggers, std::vector<int>{0});
    EXPECT_EQ(pB->m_triggers, std::vector<int>{1});
    m_pModule->L2R_TriggerId(NewId(), 2); // no such input
    EXPECT_EQ(pA->m_triggers.size(), 1u);
}

TEST_F(ModuleBoundaryTest, ValuesAndTriggersCrossTwoBoundariesBothWays)
{
    CInstCustom* pInner = AddModule(m_pModule);
    // Inwards: outside source -> outer input -> inner input -> consumer.
    CNode* pSource = AddNode(Top(), {}, {kConnectorFloat, kConnectorTrigger});
    CInstAllIn* pOuterIn = AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 0, 0);
    CInstAllIn* pOuterTrigIn = AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 0, 4);
    CInstAllIn* pInnerIn = AddIo<CInstAllIn>(pInner, kAllInTypeId, 0, 0);
    CInstAllIn* pInnerTrigIn = AddIo<CInstAllIn>(pInner, kAllInTypeId, 0, 4);
    CNode* pConsumer = AddNode(pInner, {kConnectorFloat, kConnectorTrigger}, {});
    Connect(Top(), pSource->GetOutput(0), m_pModule->GetInput(0));
    Connect(Top(), pSource->GetOutput(1), m_pModule->GetInput(1));
    Connect(m_pModule, pOuterIn->GetOutput(0), pInner->GetInput(0));
    Connect(m_pModule, pOuterTrigIn->GetOutput(0), pInner->GetInput(1));
    Connect(pInner, pInnerIn->GetOutput(0), pConsumer->GetInput(0));
    Connect(pInner, pInnerTrigIn->GetOutput(0), pConsumer->GetInput(1));
    // Outwards: producer -> inner output -> outer output -> outside sink.
    CNode* pProducer = AddNode(pInner, {}, {kConnectorFloat, kConnectorTrigger});
    CInstAllOut* pInnerOut = AddIo<CInstAllOut>(pInner, kAllOutTypeId, 0, 0);
    CInstAllOut* pInnerTrigOut = AddIo<CInstAllOut>(pInner, kAllOutTypeId, 0, 4);
    CInstAllOut* pOuterOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 0, 0);
    CInstAllOut* pOuterTrigOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 0, 4);
    CNode* pSink = AddNode(Top(), {kConnectorFloat, kConnectorTrigger}, {});
    Connect(pInner, pProducer->GetOutput(0), pInnerOut->GetInput(0));
    Connect(pInner, pProducer->GetOutput(1), pInnerTrigOut->GetInput(0));
    Connect(m_pModule, pInner->GetOutput(0), pOuterOut->GetInput(0));
    Connect(m_pModule, pInner->GetOutput(1), pOuterTrigOut->GetInput(0));
    Connect(Top(), m_pModule->GetOutput(0), pSink->GetInput(0));
    Connect(Top(), m_pModule->GetOutput(1), pSink->GetInput(1));

    // The adaptable pairs took the types of what they are linked to.
    EXPECT_EQ(pInner->GetInput(0)->GetType(), kConnectorFloat);
    EXPECT_EQ(m_pModule->GetOutput(1)->GetType(), kConnectorTrigger);

    pSource->m_value = 1.25f;
    EXPECT_EQ(pConsumer->GetInput(0)->GetFloat(NewId()), 1.25f);
    pProducer->m_value = -7.0f;
    EXPECT_EQ(pSink->GetInput(0)->GetFloat(NewId()), -7.0f);

    pConsumer->m_triggers.clear();
    pSink->m_triggers.clear();
    pSource->GetOutput(1)->Trigger(NewId());
    EXPECT_EQ(pConsumer->m_triggers, std::vector<int>{1});
    pProducer->GetOutput(1)->Trigger(NewId());
    EXPECT_EQ(pSink->m_triggers, std::vector<int>{1});
}

TEST_F(ModuleBoundaryTest, InitDataLeavesTheProcessInTheInnerOutput)
{
    CInstAllOut* pOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    auto* pProcess = reinterpret_cast<CMonoSoundProcess*>(0x40);
    m_pModule->R2L_InitData(NewId(), pProcess, 0);
    EXPECT_EQ(pOut->GetMonoSoundProcess(), pProcess);
    EXPECT_TRUE(m_pModule->HasOutputMonoProcess(pProcess));
    EXPECT_FALSE(m_pModule->HasInputMonoProcess(pProcess));
    m_pModule->R2L_InitData(NewId(), nullptr, 3);
    EXPECT_EQ(pOut->GetMonoSoundProcess(), pProcess);
}

// Two producers inside feed one module output: the inner input merges them in its own slot, and a
// repeated pass with the same id leaves everything as it is.
TEST_F(ModuleBoundaryTest, StreamPassesMergeAtTheInnerInputOncePerId)
{
    CString log;
    CInstAllOut* pStreamOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 0, 0);
    CInstAllOut* pBusOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 0, 4);
    for (const char* pszName : {"a", "b"}) {
        Connect(m_pModule, AddProducer(kConnectorMono, pszName, &log)->GetOutput(0), pStreamOut->GetInput(0));
        Connect(m_pModule, AddProducer(kConnectorBus, pszName, &log)->GetOutput(0), pBusOut->GetInput(0));
    }
    CConnectorIn* pStreamIn = pStreamOut->GetInput(0);
    CConnectorIn* pBusIn = pBusOut->GetInput(0);
    // The inner input of a stream output takes the generic stream type.
    ASSERT_EQ(pStreamIn->GetType(), kConnectorStream);

    // Each pass answers what it did: the producers' log, the bytes taken, the code written.
    constexpr int kFirstOffset = 128;
    struct SCase {
        const char* name;
        std::function<CString(DWORD)> run;
        CString first;
    };
    const auto allocate = [&](DWORD id, int output, bool bus) {
        log.Empty();
        int offset = kFirstOffset;
        if (bus)
            m_pModule->R2L_BusAllocateOffsets("x", id, offset, output);
        else
            m_pModule->R2L_AllocateOffsets(id, offset, output);
        CString text;
        if (offset != kFirstOffset)
            text.Format("+%d ", offset - kFirstOffset);
        return log + text;
    };
    const SCase cases[] = {
        {"allocate", [&](DWORD id) { return allocate(id, 0, false); }, "alloc a alloc b +96 "},
        {"compile",
         [&](DWORD id) {
             // The merge code runs on lanes 1 2 3 4 (a) and 10 20 30 40 (b) and sums them in the slot.
             CStubCodeRun run;
             run.WriteFloats(kFirstOffset + 64, {1, 2, 3, 4});
             run.WriteFloats(kFirstOffset + 80, {10, 20, 30, 40});
             m_pModule->R2L_Compile(id, 1, run.Sink(), 0);
             CString text = run.Sink().GetText();
             if (run.Sink().GetSize() > 0 && run.Run()) {
                 const std::vector<float> sum = run.ReadFloats(kFirstOffset, 4);
                 CString line;
                 line.Format("sum %g %g %g %g\n", sum[0], sum[1], sum[2], sum[3]);
                 text += line;
             }
             return text;
         },
         "code a\ncode b\nsum 11 22 33 44\n"},
        {"init sound",
         [&](DWORD id) {
             log.Empty();
             m_pModule->R2L_InitSound(id, nullptr, 0);
             return log;
         },
         "sound a sound b "},
        {"bus allocate", [&](DWORD id) { return allocate(id, 1, true); }, "busalloc ax busalloc bx +64 "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD id = NewId();
        EXPECT_EQ(c.run(id), c.first);
        EXPECT_TRUE(c.run(id).IsEmpty());
    }
    ASSERT_NE(pStreamIn->GetMergeRecord(), nullptr);
    EXPECT_EQ(pStreamIn->GetMergeRecord()->slotOffset, kFirstOffset);
    ASSERT_NE(pBusIn->GetBusMap(), nullptr);
    EXPECT_EQ(pBusIn->GetBusMap()->slotOffset, kFirstOffset);
    EXPECT_EQ(m_pModule->R2L_BusGetOffset("ch", NewId(), 1), kFirstOffset + 32);
}

TEST_F(ModuleBoundaryTest, BusArraysMergeElementByElementAcrossTheBoundary)
{
    CString log;
    CInstAllOut* pOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    CProducer* pA = AddProducer(kConnectorBus, "a", &log);
    CProducer* pB = AddProducer(kConnectorBus, "b", &log);
    pA->m_floats = {1.0f, 2.0f, 3.0f};
    pB->m_floats = {10.0f, 20.0f};
    pA->m_ints = {1};
    pB->m_ints = {5, 6};
    Connect(m_pModule, pA->GetOutput(0), pOut->GetInput(0));

    // One link hands out the producer's own array.
    EXPECT_EQ(m_pModule->R2L_BusGetFloatArray("ch", NewId(), 0), &pA->m_floats);
    Connect(m_pModule, pB->GetOutput(0), pOut->GetInput(0));
    const std::vector<float>* pFloats = m_pModule->R2L_BusGetFloatArray("ch", NewId(), 0);
    ASSERT_NE(pFloats, nullptr);
    EXPECT_EQ(*pFloats, (std::vector<float>{11.0f, 22.0f, 3.0f}));
    const std::vector<int>* pInts = m_pModule->R2L_BusGetIntArray("ch", NewId(), 0);
    ASSERT_NE(pInts, nullptr);
    EXPECT_EQ(*pInts, (std::vector<int>{6, 6}));
    EXPECT_EQ(m_pModule->R2L_BusGetFloatArray("ch", NewId(), 1), nullptr);
}

// ---- boundary typing -----------------------------------------------------------------------------------------

TEST_F(ModuleBoundaryTest, LinkingAnAdaptableInputTakesTheSourceType)
{
    struct SCase {
        int sourceType;
        BYTE streamFlag;
    };
    const SCase cases[] = {
        {kConnectorMono, kIoFlagStream},
        {kConnectorPolyBoolean, kIoFlagStreamBoolean},
        {kConnectorMonoDouble, kIoFlagStreamDouble},
        {kConnectorString, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.sourceType);
        CInstCustom* pModule = AddModule(Top());
        CInstAllIn* pIn = AddIo<CInstAllIn>(pModule, kAllInTypeId);
        CNode* pSource = AddNode(Top(), {}, {c.sourceType});
        Connect(Top(), pSource->GetOutput(0), pModule->GetInput(0));
        EXPECT_EQ(pModule->GetInput(0)->GetType(), c.sourceType);
        EXPECT_EQ(pIn->GetOutput(0)->GetType(), c.sourceType);
        EXPECT_EQ(pIn->GetTypeFlags(), c.streamFlag);
        EXPECT_TRUE(pModule->IsInputTemplate(0));
    }
}

TEST_F(ModuleBoundaryTest, UnlinkedPairForgetsItsTypeExceptWhileLoading)
{
    for (bool loading : {false, true}) {
        SCOPED_TRACE(loading);
        CInstCustom* pModule = AddModule(Top());
        CInstAllIn* pIn = AddIo<CInstAllIn>(pModule, kAllInTypeId);
        CNode* pSource = AddNode(Top(), {}, {kConnectorMono});
        CLink* pLink = Connect(Top(), pSource->GetOutput(0), pModule->GetInput(0));
        ASSERT_EQ(pIn->GetOutput(0)->GetType(), kConnectorMono);
        SetTypesFromLoad(loading);
        Unlink(pLink);
        SetTypesFromLoad(false);
        const int expected = loading ? kConnectorMono : kConnectorTemplate;
        EXPECT_EQ(pModule->GetInput(0)->GetType(), expected);
        EXPECT_EQ(pIn->GetOutput(0)->GetType(), expected);
        EXPECT_EQ(pIn->GetTypeFlags(), loading ? kIoFlagStream : 0);
    }
}

TEST_F(ModuleBoundaryTest, OutputPairTakesTheTypeOfEitherSide)
{
    // Linked inside first: the outer output shows the producer's type.
    CInstAllOut* pOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    CNode* pProducer = AddNode(m_pModule, {}, {kConnectorInt});
    CLink* pInner = Connect(m_pModule, pProducer->GetOutput(0), pOut->GetInput(0));
    EXPECT_EQ(m_pModule->GetOutput(0)->GetType(), kConnectorInt);
    Unlink(pInner);
    EXPECT_EQ(m_pModule->GetOutput(0)->GetType(), kConnectorTemplate);
    EXPECT_EQ(pOut->GetInput(0)->GetType(), kConnectorTemplate);

    // Linked outside first: the inner input shows the consumer's type.
    CNode* pConsumer = AddNode(Top(), {kConnectorString}, {});
    Connect(Top(), m_pModule->GetOutput(0), pConsumer->GetInput(0));
    EXPECT_EQ(pOut->GetInput(0)->GetType(), kConnectorString);
    EXPECT_EQ(m_pModule->GetOutput(0)->GetType(), kConnectorString);
}

TEST_F(ModuleBoundaryTest, FixedSoundInputSendsTheWaveBackOnce)
{
    CInstAllIn* pIn = AddIo<CInstAllIn>(m_pModule, 23);
    ASSERT_TRUE(pIn->IsFixedPolyMono());
    CNode* pSource = AddNode(Top(), {}, {kConnectorStream});
    Top()->AddLink(pSource->GetOutput(0), m_pModule->GetInput(0));
    m_pModule->GetInput(0)->SetType(kConnectorPoly);
    CNode* pInside = AddNode(m_pModule, {kConnectorPoly}, {});
    m_pModule->AddLink(pIn->GetOutput(0), pInside->GetInput(0));

    m_pModule->L2R_ReLinkType(77, 0);
    ASSERT_EQ(pSource->m_setTypes.size(), 1u);
    EXPECT_EQ(pSource->m_setTypes[0].second, kConnectorPoly);
    EXPECT_NE(pSource->m_setTypes[0].first, 77u) << "the answer travels with a fresh id";
    m_pModule->L2R_ReLinkType(77, 0);
    EXPECT_EQ(pSource->m_setTypes.size(), 1u);
    m_pModule->L2R_ReLinkType(78, 9);
    EXPECT_EQ(pSource->m_setTypes.size(), 1u);
}

TEST_F(ModuleBoundaryTest, QueriesAskTheInnerComponents)
{
    AddIo<CInstAllIn>(m_pModule, 75);
    AddIo<CInstAllIn>(m_pModule, kAllInTypeId);
    CInstAllOut* pStreamOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    pStreamOut->SetInputType(0, kConnectorStream);
    EXPECT_FALSE(m_pModule->IsInputTemplate(0));
    EXPECT_TRUE(m_pModule->IsInputTemplate(1));
    EXPECT_FALSE(m_pModule->IsInputTemplate(2));
    EXPECT_TRUE(m_pModule->IsOutputStream(0));
    EXPECT_FALSE(m_pModule->IsOutputStream(1));
    EXPECT_EQ(m_pModule->GetInputTypes(1), GetSelectableConnectorTypes());
    EXPECT_TRUE(m_pModule->GetInputTypes(2).empty());
    // Setting a type at the module sets it inside, where the pair keeps it.
    m_pModule->SetInputType(1, kConnectorFloat);
    EXPECT_EQ(m_pModule->GetAllIn(1)->GetOutput(0)->GetType(), kConnectorFloat);
    EXPECT_EQ(m_pModule->GetInput(1)->GetType(), kConnectorFloat);
    EXPECT_FALSE(m_pModule->IsInputTemplate(1));
}

// ---- layout and size -------------------------------------------------------------------------------------

TEST_F(ModuleBoundaryTest, ConnectorsAreNumberedByInnerPosition)
{
    // Each pin follows its inner component through the sort.
    CInstAllIn* pLow = AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 5, 20);
    CConnectorIn* pLowPin = m_pModule->GetOuterInput(pLow);
    CInstAllIn* pRight = AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 5, 4);
    CInstAllIn* pLeft = AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 2, 4);
    CConnectorIn* pLeftPin = m_pModule->GetOuterInput(pLeft);
    ASSERT_NE(pLowPin, pLeftPin);
    CInstAllOut* pOutB = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 9, 9);
    CInstAllOut* pOutA = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 9, 1);
    m_pModule->OnGuiChanged();

    EXPECT_EQ(m_pModule->GetAllIns(), (std::vector<CInstAllIn*>{pLeft, pRight, pLow}));
    EXPECT_EQ(m_pModule->GetInput(0), pLeftPin);
    EXPECT_EQ(m_pModule->GetInput(2), pLowPin);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m_pModule->GetAllIn(k)->GetInIndex(), k);
        EXPECT_EQ(m_pModule->GetInput(k)->GetIndex(), k);
        EXPECT_EQ(m_pModule->GetInput(k)->GetPinX(), -1);
        EXPECT_EQ(m_pModule->GetInput(k)->GetPinY(), 2 * k + 2);
    }
    EXPECT_EQ(m_pModule->GetAllOuts(), (std::vector<CInstAllOut*>{pOutA, pOutB}));
    EXPECT_EQ(pOutB->GetOutIndex(), 1);
    EXPECT_EQ(m_pModule->GetOutput(1)->GetPinX(), m_pModule->GetPanelWidth() - 1);
    EXPECT_EQ(m_pModule->GetPanelHeight(), 8);
}

TEST_F(ModuleBoundaryTest, PlainModuleHeightFollowsItsConnectors)
{
    for (int i = 0; i < 3; ++i)
        AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 0, static_cast<float>(i));
    AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    m_pModule->OnGuiChanged();
    EXPECT_EQ(m_pModule->GetPanelHeight(), 8);

    struct SCase {
        SizeF size;
        int width;
        int height;
        bool changed;
    };
    const SCase cases[] = {
        {SizeF(10, 50), 8, 8, true},
        {SizeF(10, 50), 8, 8, false},
        {SizeF(2.5f, 1), 2, 8, true},
        {SizeF(-4, -4), 2, 8, false},
        {SizeF(NAN, NAN), 2, 8, false},
        {SizeF(1e30f, INFINITY), 32765, 8, true},
        {SizeF(12.5f, 3), 11, 8, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.Width << " x " << c.size.Height);
        EXPECT_EQ(m_pModule->Resize(c.size), c.changed);
        EXPECT_EQ(m_pModule->GetPanelWidth(), c.width);
        EXPECT_EQ(m_pModule->GetPanelHeight(), c.height);
    }
}

// Sizes read from records are clamped before any arithmetic: a width of INT_MIN once overflowed.
TEST_F(ModuleBoundaryTest, OutOfRangeSizesAreClampedBeforeUse)
{
    AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    const struct {
        int width, height;
        int panelWidth, panelHeight;
    } cases[] = {{INT_MIN, INT_MIN, 0, 4}, {INT_MAX, INT_MAX, 32767, 32767}, {-5, 40000, 0, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        m_pModule->SetOwnSize(c.width, c.height);
        m_pModule->OnGuiChanged();
        EXPECT_EQ(m_pModule->GetPanelWidth(), c.panelWidth);
        EXPECT_EQ(m_pModule->GetPanelHeight(), c.panelHeight);
        EXPECT_EQ(m_pModule->GetOutput(0)->GetPinX(), c.panelWidth - 1);
        m_pModule->Resize(SizeF(static_cast<float>(m_pModule->GetPanelWidth() + 2),
                                static_cast<float>(m_pModule->GetPanelHeight())));
        EXPECT_GE(m_pModule->GetPanelWidth(), 2);
    }

    auto* pGui = new CTestGui(m_pModule, kFrontGuiId);
    m_pModule->GetModuleContents().AddInst(pGui);
    ASSERT_EQ(m_pModule->GetCurrentGui(), pGui);
    pGui->m_size = SizeF(NAN, 1e20f);
    EXPECT_EQ(m_pModule->GetPanelWidth(), 0);
    EXPECT_EQ(m_pModule->GetPanelHeight(), 32767);
}

TEST_F(ModuleBoundaryTest, GuiModuleTakesTheRoundedSize)
{
    auto* pGui = new CTestGui(m_pModule, kFrontGuiId);
    m_pModule->GetModuleContents().AddInst(pGui);
    ASSERT_EQ(m_pModule->GetCurrentGui(), pGui);

    EXPECT_TRUE(m_pModule->Resize(SizeF(3.5f, 4.5f)));
    EXPECT_EQ(m_pModule->GetPanelWidth(), 2);
    EXPECT_EQ(m_pModule->GetPanelHeight(), 5);
    EXPECT_GT(pGui->m_edgeCalls, 0);

    // Connectors need more than the GUI was given: the height grows as they are added and the
    // edges follow.
    const int edgeCalls = pGui->m_edgeCalls;
    for (int i = 0; i < 3; ++i)
        AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 0, static_cast<float>(i));
    EXPECT_EQ(pGui->m_size.Height, 8.0f);
    EXPECT_GT(pGui->m_edgeCalls, edgeCalls);
    EXPECT_EQ(m_pModule->GetOutput(2)->GetPinX(), 1);
}

TEST_F(ModuleBoundaryTest, BodyAndLabelRectangles)
{
    struct SCase {
        float x, y, scale;
        RectF body;
    };
    const SCase cases[] = {
        {4, 7, 10, RectF(20, 70, 80, 30)},
        {4, 7, 1, RectF(2, 7, 8, 3)},
        {0, 0, 8, RectF(-16, 0, 64, 24)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " @" << c.scale);
        CInstCustom* pModule = AddModule(Top(), c.x, c.y);
        const RectF body = pModule->GetBodyRect(c.scale);
        EXPECT_EQ(body.X, c.body.X);
        EXPECT_EQ(body.Y, c.body.Y);
        EXPECT_EQ(body.Width, c.body.Width);
        EXPECT_EQ(body.Height, c.body.Height);
    }
    const RectF label = m_pModule->GetLabelRect(Gdiplus::PointF(3, 5));
    EXPECT_EQ(label.X, 2.0f);
    EXPECT_EQ(label.Y, 3.5f);
    EXPECT_EQ(label.Width, 6.0f);
    EXPECT_EQ(label.Height, 2.0f);
}

// ---- view switches -------------------------------------------------------------------------------------

TEST_F(ModuleBoundaryTest, FrontPanelToggleCyclesTheViews)
{
    auto* pFront = new CTestGui(m_pModule, kFrontGuiId);
    auto* pProps = new CTestGui(m_pModule, kPropertiesGuiId);
    m_pModule->GetModuleContents().AddInst(pFront);
    m_pModule->GetModuleContents().AddInst(pProps);
    m_pModule->SetCurrentGui(pProps);
    m_pModule->SetPropertiesPinned(true);

    struct SStep {
        CInstModuleGui* current;
        CInstModuleGui* front;
    };
    const SStep steps[] = {{nullptr, nullptr}, {pFront, pFront}, {nullptr, nullptr}};
    for (const SStep& step : steps) {
        m_pModule->ToggleFrontPanel();
        EXPECT_EQ(m_pModule->GetCurrentGui(), step.current);
        EXPECT_EQ(m_pModule->GetFrontGui(), step.front);
    }
    EXPECT_FALSE(m_pModule->IsPropertiesPinned());

    // From properties with no front panel held, the toggle opens the first front panel.
    m_pModule->SetCurrentGui(pProps);
    m_pModule->ToggleFrontPanel();
    EXPECT_EQ(m_pModule->GetCurrentGui(), pFront);
}

TEST_F(ModuleBoundaryTest, PropertiesToggleSwitchesAndRepaints)
{
    CRepaintLog repaints;
    SetWindowSeam(&repaints);
    CInstCustom* pBare = AddModule(Top());
    pBare->SetPropertiesPinned(true);
    pBare->ToggleProperties();
    EXPECT_EQ(pBare->GetCurrentGui(), nullptr);
    EXPECT_FALSE(pBare->IsPropertiesPinned());

    auto* pProps = new CTestGui(m_pModule, kPropertiesGuiId);
    m_pModule->GetModuleContents().AddInst(pProps);
    pProps->m_size = SizeF(12, 6);
    repaints.m_rects.clear();
    m_pModule->ToggleProperties();
    EXPECT_EQ(m_pModule->GetCurrentGui(), pProps);
    ASSERT_EQ(repaints.m_rects.size(), 1u);
    // The union of the plain box and the panel, grown by half the parent's zoom.
    const float zoom = Top()->GetZoom();
    EXPECT_EQ(repaints.m_rects[0].Width(), static_cast<int>((12 + 2) * zoom + zoom));
    m_pModule->ToggleProperties();
    EXPECT_EQ(m_pModule->GetCurrentGui(), nullptr);
}

TEST_F(ModuleBoundaryTest, AnimatedPropertiesMoveTheModuleIntoViewAndBack)
{
    GetAppSettings().m_bAnimateModules = true;
    GetAppSettings().m_nModuleAnimationSpeed = 8;
    GetModuleWindowAccess().pfnGetClientSize = [](CInstCustom*, int& width, int& height) {
        width = 200;
        height = 1000;
        return true;
    };
    CInstCustom* pModule = AddModule(Top(), 15, 2);
    auto* pProps = new CTestGui(pModule, kPropertiesGuiId);
    pModule->GetModuleContents().AddInst(pProps);
    pProps->m_size = SizeF(20, 10);
    const float zoom = Top()->GetZoom();
    ASSERT_EQ(zoom, 8.0f);

    pModule->ToggleProperties();
    EXPECT_EQ(pModule->GetCurrentGui(), pProps);
    EXPECT_EQ(pModule->GetPanelWidth(), 20);
    EXPECT_EQ(pModule->GetPanelHeight(), 10);
    EXPECT_EQ(pModule->GetX(), 4);
    EXPECT_EQ(pModule->GetShiftX(), 11);
    EXPECT_EQ(pModule->GetShiftY(), 0);
    const RectF body = pModule->GetBodyRect(zoom);
    EXPECT_LE(body.X + body.Width, 200.0f);

    pModule->ToggleProperties();
    EXPECT_EQ(pModule->GetCurrentGui(), nullptr);
    EXPECT_EQ(pModule->GetX(), 15);
    EXPECT_EQ(pModule->GetShiftX(), 0);
    EXPECT_EQ(pModule->GetPanelWidth(), 6);
}

} // namespace
