#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "asm/Disassembler.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/StreamForwarding.h"
#include "core/SymbolTable.h"
#include "engine/AudioOutput.h"
#include "engine/CodeCallGuard.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineSeams.h"
#include "engine/MidiMessage.h"
#include "engine/SoundProcess.h"
#include "engine/StreamBase.h"
#include "engine/Synth.h"
#include "engine/VoicesComponents.h"

namespace {

constexpr WORD kVoicesId = 610;
constexpr WORD kMidiToVoicesId = 365;
constexpr WORD kMidiToMultiVoiceId = 492;
constexpr WORD kEndPointId = 894;
constexpr WORD kKnobId = 895;
constexpr WORD kPassId = 896;
constexpr WORD kMixId = 897;
constexpr WORD kSourceId = 898;
constexpr int kStart = DataBlock::kStreamDataStart;

void EnsureSymbol(WORD id, std::vector<int> inputs, std::vector<int> outputs)
{
    if (GetInstSymbol(id))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), id);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 12));
    float y = 1;
    for (int type : inputs)
        p->AddInput(y++, type, "", "");
    y = 1;
    for (int type : outputs)
        p->AddOutput(y++, type, "", "");
}

void RegisterSymbols()
{
    EnsureSymbol(kVoicesId, {kConnectorVoices},
                 {kConnectorPoly, kConnectorPoly, kConnectorPoly, kConnectorPolyBoolean, kConnectorPoly,
                  kConnectorPoly, kConnectorPoly, kConnectorPoly});
    EnsureSymbol(kMidiToVoicesId, {kConnectorMidi}, {kConnectorVoices});
    EnsureSymbol(kMidiToMultiVoiceId,
                 {kConnectorMidi, kConnectorInt, kConnectorIntArray, kConnectorIntArray, kConnectorIntArray,
                  kConnectorIntArray, kConnectorBoolean, kConnectorBoolean, kConnectorBoolean, kConnectorBoolean,
                  kConnectorBoolean},
                 {kConnectorVoices});
    EnsureSymbol(kEndPointId, {kConnectorPoly}, {kConnectorStream});
    EnsureSymbol(kKnobId, {}, {kConnectorFloat});
    EnsureSymbol(kPassId, {kConnectorPoly}, {kConnectorPoly});
    EnsureSymbol(kMixId, {kConnectorPoly, kConnectorPoly}, {kConnectorPoly});
    EnsureSymbol(kSourceId, {}, {kConnectorPoly});
    EnsureSymbol(kAllInTypeId, {}, {kConnectorTemplate});
}

// An end point that logs what the voices component asks of it, with the engine's flags.
class CLoggingEnd : public CInst, public IPolyStreamEndPoint {
public:
    CLoggingEnd(CInstCustom* pParent, std::string name, std::vector<std::string>* pLog)
        : CInst(kEndPointId, pParent, nullptr), m_name(std::move(name)), m_pLog(pLog)
    {
    }
    bool IsSelfCompiled() override { return m_bSelfCompiled; }
    // Joins the search when reached at its poly input.
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override
    {
        (void)id;
        if (index == 0)
            endPoints.Insert(this);
    }
    bool IsActive() override { return m_bActive; }
    void AttachVoices(CInstVoicesToPoly* p) override
    {
        m_pVoices = p;
        Log("attach");
    }
    void DetachVoices(CInstVoicesToPoly* p) override
    {
        if (p == m_pVoices)
            m_pVoices = nullptr;
        Log("detach");
    }
    void AllocateOffsets(DWORD id, int& nSize) override
    {
        Log("alloc " + std::to_string(nSize));
        // As real end points do: the poly input's sources are placed first.
        GetInput(0)->R2L_AllocateOffsets(id, nSize);
        nSize += m_nSlot;
    }
    void InitSound(DWORD id, CPolyCodeSet* pCodeSet) override
    {
        Log("sound " + std::to_string(id - m_baseId));
        EXPECT_EQ(pCodeSet->GetPassId(), id);
    }
    void Compile(DWORD id, int section, CCodeSink& sink) override
    {
        (void)id;
        Log("compile " + std::to_string(section));
        const BYTE nop = 0x90;
        sink.AppendBytes(&nop, 1);
    }
    void ReLink(DWORD id) override
    {
        (void)id;
        Log("relink");
    }
    void OnCompiled(DWORD id) override
    {
        (void)id;
        Log("compiled");
    }
    void Log(const std::string& what)
    {
        CSynth* p = GetSynth();
        std::string flags = p && p->m_compiling ? "C" : "-";
        flags += p && p->m_polyLayout ? "P" : "-";
        m_pLog->push_back(m_name + " " + what + " " + flags);
    }

    std::string m_name;
    std::vector<std::string>* m_pLog;
    CInstVoicesToPoly* m_pVoices = nullptr;
    bool m_bSelfCompiled = false;
    bool m_bActive = true;
    DWORD m_baseId = 0;
    int m_nSlot = 32;   // the bytes its slot takes in the voice's block
};

class CKnob : public CInst {
public:
    explicit CKnob(CInstCustom* pParent) : CInst(kKnobId, pParent, nullptr) {}
    float R2L_GetFloat(DWORD id, int index) override
    {
        (void)id, (void)index;
        return m_value;
    }
    float m_value = 0.5f;
};

// A stream component without code: it only passes the end-point search on.
class CStreamNode : public CInstStreamBase {
public:
    CStreamNode(WORD typeId, CInstCustom* pParent) : CInstStreamBase(typeId, pParent, nullptr) {}
};

class CTestOutput : public IAudioOutputProcessing {
public:
    using IAudioOutputProcessing::IAudioOutputProcessing;
};

class VoicesComponentTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ResetEngineSeams();
        RegisterSymbols();
        m_synth.SetActiveAudioOutput(&m_output);
        m_pVoices = std::make_unique<CInstVoicesToPoly>(kVoicesId, &m_module, nullptr);
    }
    void TearDown() override
    {
        // Connectors delete their links.
        m_pVoices.reset();
        m_ends.clear();
        m_synth.SetActiveAudioOutput(nullptr);
        m_module.GetContents().clear();
        ResetEngineSeams();
    }
    CLoggingEnd* AddEnd(const std::string& name, int output = 0)
    {
        m_ends.push_back(std::make_unique<CLoggingEnd>(&m_module, name, &m_log));
        Connect(m_pVoices->GetOutput(output), m_ends.back()->GetInput(0));
        return m_ends.back().get();
    }
    CLink* Connect(CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        return m_module.AddLink(pFrom, pTo);
    }
    // Pass ids of the InitSound rounds are logged relative to the rebuild's id.
    DWORD Rebuild()
    {
        const DWORD id = m_synth.NewPassId();
        for (auto& p : m_ends)
            p->m_baseId = id;
        m_pVoices->RebuildVoices(id);
        return id;
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    CTestOutput m_output{&m_synth};
    std::unique_ptr<CInstVoicesToPoly> m_pVoices;
    std::vector<std::unique_ptr<CLoggingEnd>> m_ends;
    std::vector<std::string> m_log;
};

TEST_F(VoicesComponentTest, RebuildCallsTheEndPointsInOrder)
{
    AddEnd("a", 0);
    AddEnd("b", 2);
    Rebuild();
    const std::vector<std::string> expected = {
        "a attach CP", "a alloc 12608 CP", "b attach CP", "b alloc 12736 CP",
        "a compile 2 C-", "a compile 1 C-", "a compile 3 C-", "b compile 2 C-", "b compile 1 C-", "b compile 3 C-",
        "a compile 0 C-", "b compile 0 C-", "a compiled C-", "b compiled C-",
        "a sound 1 C-", "b sound 1 C-", "a sound 2 C-", "b sound 2 C-",
    };
    EXPECT_EQ(m_log, expected);
    EXPECT_FALSE(m_synth.m_compiling);
    EXPECT_FALSE(m_synth.m_polyLayout);
    // Six of the voices component's outputs take slots; gate and trigger are fixed lanes.
    EXPECT_EQ(m_pVoices->GetDataSize(), kStart + 96 + 64);
    CPolyVoicePool& pool = m_pVoices->GetVoicePool();
    EXPECT_TRUE(pool.HasTemplate());
    EXPECT_EQ(pool.GetDataSize(), kStart + 96 + 64);
    EXPECT_EQ(m_pVoices->GetCodeSet().m_preparedFor, static_cast<int>(m_pVoices->GetCodeSet().GetPassId()));
    EXPECT_TRUE(m_pVoices->EndPointsWroteCode());
}

TEST_F(VoicesComponentTest, RebuildDoesNothingTwiceOrWithoutAnOutput)
{
    struct SCase {
        const char* name;
        bool bSameId;
        bool bNoOutput;
    };
    const SCase cases[] = {{"same pass id", true, false}, {"no active output", false, true}};
    AddEnd("a");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD id = Rebuild();
        m_log.clear();
        if (c.bNoOutput)
            m_synth.SetActiveAudioOutput(nullptr);
        m_pVoices->RebuildVoices(c.bSameId ? id : m_synth.NewPassId());
        EXPECT_TRUE(m_log.empty());
        m_synth.SetActiveAudioOutput(&m_output);
    }
}

TEST_F(VoicesComponentTest, OnlyActiveEndPointsThatDoNotCompileThemselvesJoin)
{
    struct SCase {
        bool bSelfCompiled;
        bool bActive;
        bool bJoins;
    };
    const SCase cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const SCase& c : cases) {
        CLoggingEnd* p = AddEnd("e");
        p->m_bSelfCompiled = c.bSelfCompiled;
        p->m_bActive = c.bActive;
        m_pVoices->CollectEndPoints(m_synth.NewPassId());
        const auto& set = m_pVoices->GetEndPoints();
        EXPECT_EQ(std::find(set.begin(), set.end(), p) != set.end(), c.bJoins);
    }
}

TEST_F(VoicesComponentTest, TheEndPointSearchFloodsStreamsAndEntersModules)
{
    struct SGraph {
        std::vector<std::unique_ptr<CInst>> parts;
        std::vector<CLoggingEnd*> expected;
        CLoggingEnd* End(VoicesComponentTest* pTest, CInstCustom* pParent, const char* name)
        {
            auto p = std::make_unique<CLoggingEnd>(pParent, name, &pTest->m_log);
            CLoggingEnd* pRaw = p.get();
            parts.push_back(std::move(p));
            return pRaw;
        }
        CInst* Node(CInstCustom* pParent, WORD typeId)
        {
            parts.push_back(std::make_unique<CStreamNode>(typeId, pParent));
            return parts.back().get();
        }
    };
    struct SCase {
        const char* name;
        void (*pfnBuild)(VoicesComponentTest* pTest, SGraph& graph);
    };
    const SCase cases[] = {
        {"through a stream component",
         [](VoicesComponentTest* t, SGraph& g) {
             CInst* pPass = g.Node(&t->m_module, kPassId);
             t->Connect(t->m_pVoices->GetOutput(0), pPass->GetInput(0));
             CLoggingEnd* pEnd = g.End(t, &t->m_module, "e");
             t->Connect(pPass->GetOutput(0), pEnd->GetInput(0));
             g.expected = {pEnd};
         }},
        {"into a module",
         [](VoicesComponentTest* t, SGraph& g) {
             g.parts.push_back(std::make_unique<CInstCustom>(kModuleTypeId, &t->m_module, nullptr));
             auto* pModule = static_cast<CInstCustom*>(g.parts.back().get());
             g.parts.push_back(std::make_unique<CInstAllIn>(kAllInTypeId, pModule, nullptr));
             CInst* pIn = g.parts.back().get();
             pIn->GetOutput(0)->SetType(kConnectorPoly);
             pModule->GetInput(0)->SetType(kConnectorPoly);
             t->Connect(t->m_pVoices->GetOutput(1), pModule->GetInput(0));
             CLoggingEnd* pEnd = g.End(t, pModule, "inner");
             pModule->AddLink(pIn->GetOutput(0), pEnd->GetInput(0));
             g.expected = {pEnd};
         }},
        {"upstream from a mixer input to another source's consumers",
         [](VoicesComponentTest* t, SGraph& g) {
             CInst* pMix = g.Node(&t->m_module, kMixId);
             CInst* pSource = g.Node(&t->m_module, kSourceId);
             t->Connect(t->m_pVoices->GetOutput(0), pMix->GetInput(0));
             t->Connect(pSource->GetOutput(0), pMix->GetInput(1));
             CLoggingEnd* pFirst = g.End(t, &t->m_module, "first");
             CLoggingEnd* pSecond = g.End(t, &t->m_module, "second");
             t->Connect(pMix->GetOutput(0), pFirst->GetInput(0));
             t->Connect(pSource->GetOutput(0), pSecond->GetInput(0));
             g.expected = {pFirst, pSecond};
         }},
        {"reached twice, kept once",
         [](VoicesComponentTest* t, SGraph& g) {
             CLoggingEnd* pEnd = g.End(t, &t->m_module, "e");
             t->Connect(t->m_pVoices->GetOutput(0), pEnd->GetInput(0));
             t->Connect(t->m_pVoices->GetOutput(2), pEnd->GetInput(0));
             g.expected = {pEnd};
         }},
        {"behind a connector that carries no stream",
         [](VoicesComponentTest* t, SGraph& g) {
             g.parts.push_back(std::make_unique<CInstCustom>(kModuleTypeId, &t->m_module, nullptr));
             auto* pModule = static_cast<CInstCustom*>(g.parts.back().get());
             g.parts.push_back(std::make_unique<CInstAllIn>(kAllInTypeId, pModule, nullptr));
             CInst* pIn = g.parts.back().get();
             pIn->GetOutput(0)->SetType(kConnectorFloat);
             pModule->GetInput(0)->SetType(kConnectorFloat);
             t->Connect(t->m_pVoices->GetOutput(0), pModule->GetInput(0));
             CLoggingEnd* pEnd = g.End(t, pModule, "inner");
             pModule->AddLink(pIn->GetOutput(0), pEnd->GetInput(0));
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SGraph graph;
        c.pfnBuild(this, graph);
        m_pVoices->CollectEndPoints(m_synth.NewPassId());
        EXPECT_EQ(m_pVoices->GetEndPoints(), std::vector<IPolyStreamEndPoint*>(graph.expected.begin(), graph.expected.end()));
        // The parts go in reverse order, each deleting its links.
        while (!graph.parts.empty())
            graph.parts.pop_back();
        EXPECT_TRUE(m_pVoices->GetEndPoints().empty());
    }
}

TEST_F(VoicesComponentTest, VoiceCodeIsHandedOutOncePerPassId)
{
    AddEnd("a");
    EXPECT_EQ(m_pVoices->TakeVoiceCode(m_synth.NewPassId()), nullptr);
    Rebuild();
    const DWORD id = m_synth.NewPassId();
    const BYTE* pCode = m_pVoices->TakeVoiceCode(id);
    ASSERT_NE(pCode, nullptr);
    EXPECT_EQ(pCode, m_pVoices->GetSampleCode()->GetCode());
    EXPECT_EQ(m_pVoices->TakeVoiceCode(id), nullptr);
    EXPECT_EQ(m_pVoices->TakeVoiceCode(m_synth.NewPassId()), pCode);
}

TEST_F(VoicesComponentTest, TheVoiceCodeFramesTheEndPointsCode)
{
    AddEnd("a");
    AddEnd("b");
    Rebuild();
    auto stubSize = [](int n) { return GetConversionStub(n, false)->GetSectionSize(1); };
    const CCodeBuffer* pSample = m_pVoices->GetSampleCode();
    const CCodeBuffer* pInit = m_pVoices->GetInitCode();
    ASSERT_NE(pSample, nullptr);
    ASSERT_NE(pInit, nullptr);
    const int head = stubSize(kStubEntry) + stubSize(kStubCounterShift);
    // Three nops per end point, then the tail that ends in pop rcx, then the exit stub.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pSample->GetCode()[head + i], 0x90) << i;
    const int tailEnd = pSample->GetSize() - stubSize(kStubExit);
    EXPECT_GT(tailEnd, head + 6);
    EXPECT_EQ(pSample->GetCode()[tailEnd - 1], 0x59);
    EXPECT_EQ(pInit->GetSize(), stubSize(kStubEntry) + 2 + stubSize(kStubExit));
}

TEST_F(VoicesComponentTest, TheListingTellsSizesAndBothBuffers)
{
    EXPECT_EQ(m_pVoices->GetCodeListing(), "No compiled yet");
    AddEnd("a");
    Rebuild();
    const CCodeBuffer* pSample = m_pVoices->GetSampleCode();
    const CCodeBuffer* pInit = m_pVoices->GetInitCode();
    CString expected;
    expected.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n", kStart + 96 + 32, pInit->GetSize(),
                    pSample->GetSize());
    expected += "***** Init ***** \r\n" + DisassembleCode(pInit->GetCode(), pInit->GetSize(), 0, 400) +
                "\r\n***** Sample Rate ***** \r\n" + DisassembleCode(pSample->GetCode(), pSample->GetSize(), 0, 400);
    EXPECT_EQ(m_pVoices->GetCodeListing(), expected);
}

TEST_F(VoicesComponentTest, ReLinkKeepsTheVoicesAndPassesTheWaveOn)
{
    AddEnd("a");
    Rebuild();
    m_output.Rebuild(m_synth.NewPassId());
    m_pVoices->L2R_VoiceNew(1, 77, 60, 100, 0.0f, nullptr, 0);
    ASSERT_EQ(m_pVoices->GetVoicePool().GetVoiceCount(), 1);
    m_log.clear();
    m_pVoices->ReLinkVoices(m_synth.NewPassId());
    const std::vector<std::string> expected = {"a attach C-", "a compile 2 C-", "a compile 1 C-", "a compile 3 C-",
                                               "a compile 0 C-", "a sound 0 C-", "a sound 0 C-", "a relink --",
                                               "a compiled --"};
    // InitSound ids are not compared here (the base id belongs to the rebuild).
    ASSERT_EQ(m_log.size(), expected.size());
    for (size_t i = 0; i < m_log.size(); ++i) {
        if (expected[i].find("sound") == std::string::npos) {
            EXPECT_EQ(m_log[i], expected[i]);
        }
    }
    EXPECT_EQ(m_pVoices->GetVoicePool().GetVoiceCount(), 1);
}

TEST_F(VoicesComponentTest, AReLinkWithTheRebuildsIdStillFindsTheEndPoints)
{
    CLoggingEnd* pEnd = AddEnd("a");
    const DWORD id = Rebuild();
    m_output.Rebuild(m_synth.NewPassId());
    m_log.clear();
    m_pVoices->ReLinkVoices(id);
    EXPECT_EQ(m_pVoices->GetEndPoints(), std::vector<IPolyStreamEndPoint*>{pEnd});
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "a relink --"), m_log.end());
}

TEST_F(VoicesComponentTest, ReLinkNeedsAMainProcessAndNoLoading)
{
    AddEnd("a");
    Rebuild();
    m_log.clear();
    m_pVoices->ReLinkVoices(m_synth.NewPassId());
    EXPECT_TRUE(m_log.empty());
    m_output.Rebuild(m_synth.NewPassId());
    m_synth.m_loading = 1;
    m_pVoices->ReLinkVoices(m_synth.NewPassId());
    EXPECT_TRUE(m_log.empty());
    m_synth.m_loading = 0;
}

TEST_F(VoicesComponentTest, NotesStartAndEndVoicesWithTheirValues)
{
    AddEnd("a");
    Rebuild();
    m_output.SetSampleCounter(1234);
    m_pVoices->L2R_VoiceNew(1, 5, 69, 127, 0.0f, nullptr, 0);
    CPolyVoicePool& pool = m_pVoices->GetVoicePool();
    ASSERT_EQ(pool.GetProcessCount(), 1);
    const BYTE* pBlock = pool.GetVoiceTable()->blocks[0];
    struct SCase {
        int output;
        float value;
    };
    const SCase cases[] = {{0, 69.0f}, {1, 1.0f}, {2, 440.0f}, {7, 5.0f}};
    for (const SCase& c : cases) {
        float v;
        std::memcpy(&v, pBlock + m_pVoices->GetOutputOffset(c.output), 4);
        EXPECT_FLOAT_EQ(v, c.value) << c.output;
    }
    EXPECT_EQ(m_pVoices->GetOutputOffset(3), DataBlock::kGateLanes);
    int start = -1;
    std::memcpy(&start, pBlock + DataBlock::kSamplePosition, 4);
    // The counter of the voice's first sample, so its code counts from 0 there.
    EXPECT_EQ(start, 1235);
    m_pVoices->L2R_VoiceRelease(2, 5, 69, 64, 0.0f, 0);
    EXPECT_EQ(pool.GetVoiceCount(), 0);
}

TEST_F(VoicesComponentTest, AValueOutputReachesNewVoicesAndNotADeadPool)
{
    CKnob knob(&m_module);
    CConnectorOut* pOut = knob.GetOutput(0);
    int size = kStart;
    m_synth.m_polyLayout = 1;
    pOut->R2L_AllocateOffsets(m_synth.NewPassId(), size);
    m_synth.m_polyLayout = 0;
    auto pCodeSet = std::make_unique<CPolyCodeSet>();
    auto pPool = std::make_unique<CPolyVoicePool>(&m_synth);
    pCodeSet->SetVoicePool(pPool.get());
    pCodeSet->Reset(m_synth.NewPassId());
    pOut->R2L_InitSound(pCodeSet->GetPassId(), pCodeSet.get());
    pPool->Prepare(4, pCodeSet.get(), size);
    CPolySoundProcess* p = pPool->AcquireVoice(nullptr);
    ASSERT_NE(p, nullptr);
    float v;
    std::memcpy(&v, p->GetDataBlock() + kStart, 4);
    EXPECT_EQ(v, 0.5f);
    knob.m_value = 0.75f;
    pOut->RefreshStreamConstant(m_synth.NewPassId());
    std::memcpy(&v, p->GetDataBlock() + kStart + 12, 4);
    EXPECT_EQ(v, 0.75f);
    pPool.reset();
    pOut->RefreshStreamConstant(m_synth.NewPassId());
}

TEST_F(VoicesComponentTest, ABulkChangeRefreshesValuesButNotTheVoicesState)
{
    struct SCase {
        const char* name;
        bool bNotify;
        bool bRefreshOutput;
        float live;
        float started;
    };
    const SCase cases[] = {
        {"notified, no recompile", true, false, 0.75f, 0.75f},
        {"quiet", false, false, 0.5f, 0.5f},
        {"quiet, the output refreshed itself", false, true, 0.75f, 0.75f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CKnob knob(&m_module);
        CConnectorOut* pOut = knob.GetOutput(0);
        int size = kStart;
        m_synth.m_polyLayout = 1;
        pOut->R2L_AllocateOffsets(m_synth.NewPassId(), size);
        m_synth.m_polyLayout = 0;
        CPolyCodeSet codeSet;
        CPolyVoicePool pool(&m_synth);
        codeSet.SetVoicePool(&pool);
        codeSet.Reset(m_synth.NewPassId());
        pOut->R2L_InitSound(codeSet.GetPassId(), &codeSet);
        // Room behind the value for state of the voice's own.
        pool.Prepare(4, &codeSet, size + 16);
        CPolySoundProcess* pFirst = pool.AcquireVoice(nullptr);
        ASSERT_NE(pFirst, nullptr);
        const int state = 0x1234;
        std::memcpy(pFirst->GetDataBlock() + size, &state, sizeof(state));

        knob.m_value = 0.75f;
        m_synth.BeginBulkChange(c.bNotify, false, false);
        if (c.bRefreshOutput)
            pOut->RefreshStreamConstant(m_synth.NewPassId());
        m_synth.EndBulkChange(c.bNotify, false, false, false);

        float v;
        std::memcpy(&v, pFirst->GetDataBlock() + kStart, sizeof(v));
        EXPECT_EQ(v, c.live);
        int kept;
        std::memcpy(&kept, pFirst->GetDataBlock() + size, sizeof(kept));
        EXPECT_EQ(kept, state);
        DWORD gate;
        std::memcpy(&gate, pFirst->GetDataBlock() + DataBlock::kGateLanes, sizeof(gate));
        EXPECT_EQ(gate, 0xFFFFFFFFu);
        // The fifth voice needs a new process, which starts from the template.
        CPolySoundProcess* pLater = nullptr;
        for (int i = 0; i < 4; ++i)
            pLater = pool.AcquireVoice(nullptr);
        ASSERT_NE(pLater, pFirst);
        std::memcpy(&v, pLater->GetDataBlock() + kStart, sizeof(v));
        EXPECT_EQ(v, c.started);
        EXPECT_EQ(pool.GetVoiceCount(), 5);
    }
}

// One start position per process: the counter stub subtracts one 32-bit field for all four lanes.
// It is the counter of the process's first sample, one above the output's last.
TEST_F(VoicesComponentTest, AProcessCountsFromTheSampleItWasTaken)
{
    struct SStep {
        std::int64_t counter;
        bool bStart;   // else the oldest voice ends
        int processes;
        int newestStart;
    };
    const SStep steps[] = {
        {100, true, 1, 101},
        {500, true, 1, 101},   // a lane joining the newest process keeps its start
        {900, true, 1, 101},
        {900, true, 1, 101},
        {1300, true, 2, 1301},
        {1700, false, 2, 1301},
        {999999999, true, 2, 1301},
        {999999999, true, 2, 1301},
        {999999999, true, 2, 1301},
        {999999999, true, 3, 1000000000},
        {1000000000, true, 3, 1000000000},
        {1000000000, true, 3, 1000000000},
        {1000000000, true, 3, 1000000000},
        {1000000000, true, 4, 1},   // the output's counter drops back to 1 past 1,000,000,000
    };
    CPolyVoicePool pool(&m_synth);
    pool.Prepare(4, nullptr, kStart + 16);
    std::vector<std::pair<CPolySoundProcess*, int>> voices;
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.counter);
        m_output.SetSampleCounter(s.counter);
        if (s.bStart) {
            int lane = -1;
            CPolySoundProcess* p = pool.AcquireVoice(nullptr, &lane);
            ASSERT_NE(p, nullptr);
            voices.emplace_back(p, lane);
        } else {
            pool.ReleaseVoice(voices.front().first, voices.front().second);
            voices.erase(voices.begin());
        }
        ASSERT_EQ(pool.GetProcessCount(), s.processes);
        int start = -1;
        std::memcpy(&start, pool.GetVoiceTable()->blocks[s.processes - 1] + DataBlock::kSamplePosition, 4);
        EXPECT_EQ(start, s.newestStart);
    }
}

TEST_F(VoicesComponentTest, AnEndPointThatGoesIsNotToldLater)
{
    AddEnd("a");
    AddEnd("b");
    Rebuild();
    m_ends.erase(m_ends.begin());
    EXPECT_EQ(m_pVoices->GetEndPoints().size(), 1u);
    m_log.clear();
    m_pVoices->Detach(nullptr);
    EXPECT_EQ(m_log, std::vector<std::string>{"b detach --"});
    m_pVoices.reset();
}

TEST_F(VoicesComponentTest, ABulkChangeThatReleasesVoicesEndsThemAll)
{
    AddEnd("a");
    Rebuild();
    for (int i = 0; i < 6; ++i)
        m_pVoices->L2R_VoiceNew(1, 100 + i, 60 + i, 100, 0.0f, nullptr, 0);
    ASSERT_EQ(m_pVoices->GetVoicePool().GetVoiceCount(), 6);
    m_synth.BeginBulkChange(true, false, true);
    EXPECT_EQ(m_pVoices->GetVoicePool().GetVoiceCount(), 0);
    m_synth.EndBulkChange(false, false, false, false);
}

TEST_F(VoicesComponentTest, ANoteRearmsTheSoundReset)
{
    CInstMidiToVoices midi(kMidiToVoicesId, &m_module, nullptr);
    Connect(midi.GetOutput(0), m_pVoices->GetInput(0));
    AddEnd("a");
    Rebuild();
    EXPECT_TRUE(m_synth.ResetSound());
    EXPECT_FALSE(m_synth.ResetSound());
    CMidiMessage on;
    on.FromShort(0x90, 64, 100);
    midi.L2R_MidiEvent(m_synth.NewPassId(), on, 0);
    EXPECT_EQ(m_pVoices->GetVoicePool().GetVoiceCount(), 1);
    EXPECT_TRUE(m_synth.ResetSound());
    // The reset ended the voice; a note off for it finds nothing to end.
    EXPECT_EQ(m_pVoices->GetVoicePool().GetVoiceCount(), 0);
    CMidiMessage off;
    off.FromShort(0x80, 64, 0);
    midi.L2R_MidiEvent(m_synth.NewPassId(), off, 0);
    EXPECT_TRUE(midi.GetHeldNotes().empty());
}

} // namespace

namespace {

TEST_F(VoicesComponentTest, AReleasedVoiceSoundsUntilItsEnvelopeGoesQuiet)
{
    struct SCase {
        const char* name;
        DWORD activeBits;
        int voicesAfter;
    };
    const SCase cases[] = {{"still active", 0xFFFFFFFFu, 1}, {"quiet", 0u, 0}};
    AddEnd("a");
    Rebuild();
    const int activeOffset = kStart + 96;   // inside the end point's slot
    const CInst* pEnvelopeKey = m_pVoices.get();
    ASSERT_TRUE(m_pVoices->GetCodeSet().AddEnvelope(pEnvelopeKey, activeOffset));
    EXPECT_FALSE(m_pVoices->GetCodeSet().AddEnvelope(pEnvelopeKey, activeOffset));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_pVoices->ReleaseVoices();
        m_pVoices->L2R_VoiceNew(1, 9, 60, 100, 0.0f, nullptr, 0);
        CPolyVoicePool& pool = m_pVoices->GetVoicePool();
        ASSERT_EQ(pool.GetVoiceCount(), 1);
        m_pVoices->L2R_VoiceRelease(2, 9, 60, 0, 0.0f, 0);
        EXPECT_EQ(pool.GetVoiceCount(), 1);
        std::memcpy(pool.GetVoiceTable()->blocks[0] + activeOffset, &c.activeBits, 4);
        // What the engine does after each block.
        for (IStreamEndPoint* p : m_synth.GetStreamEndPoints())
            p->BlockDone(64);
        EXPECT_EQ(pool.GetVoiceCount(), c.voicesAfter);
    }
}

// A rebuild whose layout is of another size lets the pool's voices go (an edit of the voice's code
// while notes ring): the notes those voices played are gone too, so the release of one of them
// touches nothing, and a new voice under that id still ends when released.
TEST_F(VoicesComponentTest, ARelayoutEndsTheNotesOfTheVoicesItLetGo)
{
    CLoggingEnd* pEnd = AddEnd("a");
    Rebuild();
    const int activeOffset = kStart + 96;
    ASSERT_TRUE(m_pVoices->GetCodeSet().AddEnvelope(m_pVoices.get(), activeOffset));
    CPolyVoicePool& pool = m_pVoices->GetVoicePool();
    m_pVoices->L2R_VoiceNew(1, 9, 60, 100, 0.0f, nullptr, 0);
    ASSERT_EQ(pool.GetVoiceCount(), 1);
    pEnd->m_nSlot = 64;
    Rebuild();
    ASSERT_TRUE(m_pVoices->GetCodeSet().AddEnvelope(m_pVoices.get(), activeOffset));
    EXPECT_EQ(pool.GetVoiceCount(), 0);
    m_pVoices->L2R_VoiceNew(2, 9, 62, 100, 0.0f, nullptr, 0);
    ASSERT_EQ(pool.GetVoiceCount(), 1);
    m_pVoices->L2R_VoiceRelease(3, 9, 62, 0, 0.0f, 0);
    const DWORD quiet = 0;
    std::memcpy(pool.GetVoiceTable()->blocks[0] + activeOffset, &quiet, 4);
    for (IStreamEndPoint* p : m_synth.GetStreamEndPoints())
        p->BlockDone(64);
    EXPECT_EQ(pool.GetVoiceCount(), 0);
}

} // namespace

namespace {

TEST_F(VoicesComponentTest, TheEngineRebuildsAndReLinksEveryVoicesComponent)
{
    struct SCase {
        const char* name;
        void (*pfnRun)(CSynth& synth);
        const char* firstCall;
    };
    const SCase cases[] = {
        {"compile", [](CSynth& s) { s.CompileSound(); }, "a attach CP"},
        {"re-link", [](CSynth& s) { s.ReLinkAllVoices(s.NewPassId()); }, "a attach C-"},
    };
    AddEnd("a");
    m_output.Rebuild(m_synth.NewPassId());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        c.pfnRun(m_synth);
        ASSERT_FALSE(m_log.empty());
        EXPECT_EQ(m_log[0], c.firstCall);
    }
}

} // namespace

namespace {

// An end point whose poly code counts its runs in an int at a voice-block offset.
class CCountingEnd : public CLoggingEnd {
public:
    using CLoggingEnd::CLoggingEnd;
    void Compile(DWORD id, int section, CCodeSink& sink) override
    {
        (void)id;
        if (section != 1)
            return;
        CString text;
        text.Format("mov eax,[rbp+%d];add eax,1;mov [rbp+%d],eax;", m_offset, m_offset);
        CCodeModule* pModule = FindCachedCodeModule(text, false);
        if (!pModule)
            pModule = AssembleCachedCodeModule(text, text);
        ASSERT_NE(pModule, nullptr);
        const int size = pModule->GetSectionSize(1);
        if (size <= sink.GetRoom())
            pModule->CopySection(sink.GetCursor(), 1);
        sink.Advance(size);
    }
    int m_offset = 0;
};

TEST_F(VoicesComponentTest, TheVoiceCodeRunsOnAVoiceAndEndsItsTrigger)
{
    m_ends.push_back(std::make_unique<CCountingEnd>(&m_module, "n", &m_log));
    auto* pEnd = static_cast<CCountingEnd*>(m_ends.back().get());
    pEnd->m_offset = kStart + 96;
    Connect(m_pVoices->GetOutput(0), pEnd->GetInput(0));
    Rebuild();
    m_pVoices->L2R_VoiceNew(1, 3, 60, 100, 0.0f, nullptr, 0);
    ASSERT_EQ(m_pVoices->GetVoicePool().GetProcessCount(), 1);
    BYTE* pBlock = m_pVoices->GetVoiceTable()->blocks[0];
    const CCodeBuffer* pCode = m_pVoices->GetSampleCode();
    ASSERT_NE(pCode, nullptr);
    struct SCase {
        int count;
        DWORD trigger;
    };
    const SCase cases[] = {{1, 0u}, {2, 0u}, {3, 0u}};
    DWORD trigger;
    std::memcpy(&trigger, pBlock + DataBlock::kTriggerLanes, 4);
    EXPECT_EQ(trigger, 0xFFFFFFFFu);
    for (const SCase& c : cases) {
        ASSERT_TRUE(CodeCallGuard(*pCode, 100, pBlock));
        int count;
        std::memcpy(&count, pBlock + pEnd->m_offset, 4);
        std::memcpy(&trigger, pBlock + DataBlock::kTriggerLanes, 4);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(trigger, c.trigger);
    }
}

// A component with the connectors it is given, outside the catalogue.
class CBareNode : public CInst {
public:
    CBareNode(CInstCustom* pParent, std::vector<int> inTypes, std::vector<int> outTypes) : CInst(0, pParent, nullptr)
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
};

// Hands out one integer array per output.
class CArraySource : public CBareNode {
public:
    explicit CArraySource(CInstCustom* pParent)
        : CBareNode(pParent, {}, {kConnectorIntArray, kConnectorIntArray, kConnectorIntArray, kConnectorIntArray})
    {
    }
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override
    {
        (void)id;
        return index >= 0 && index < 4 ? &m_arrays[index] : nullptr;
    }
    std::vector<int> m_arrays[4];
};

// Logs the voice notices: "+note/layer" on a new voice, "-note/layer" on its release.
class CVoiceSink : public CBareNode {
public:
    explicit CVoiceSink(CInstCustom* pParent) : CBareNode(pParent, {kConnectorVoices}, {}) {}
    void L2R_VoiceNew(DWORD, int voiceId, int note, int, float layer, CVoiceContext*, int) override
    {
        m_log.push_back("+" + std::to_string(note) + "/" + std::to_string(static_cast<int>(layer)));
        m_ids.push_back(voiceId);
    }
    void L2R_VoiceRelease(DWORD, int voiceId, int note, int, float layer, int) override
    {
        m_log.push_back("-" + std::to_string(note) + "/" + std::to_string(static_cast<int>(layer)));
        m_released.push_back(voiceId);
    }
    std::vector<std::string> m_log;
    std::vector<int> m_ids;
    std::vector<int> m_released;
};

TEST_F(VoicesComponentTest, SeveralVoicesPerKeyFollowTheLayerArrays)
{
    struct SCase {
        const char* name;
        int linkedLayers;   // bit n: layer n's input is linked
        std::vector<int> layers[4];
        int key;
        std::vector<std::string> started;
    };
    const SCase cases[] = {
        {"nothing linked", 0, {}, 60, {"+60/0"}},
        {"linked, all empty", 0xF, {}, 60, {"+60/0"}},
        {"offsets in two layers", 0x5, {{0, 7}, {}, {12}, {}}, 60, {"+60/0", "+67/0", "+72/2"}},
        {"unlinked layer not read", 0x2, {{5}, {-12}, {}, {}}, 60, {"+48/1"}},
        {"out of range dropped", 0xF, {{}, {0, 12, -200}, {}, {2147483647}}, 120, {"+120/1"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInstMidiToMultiVoice midi(kMidiToMultiVoiceId, &m_module, nullptr);
        CArraySource source(&m_module);
        CVoiceSink sink(&m_module);
        Connect(midi.GetOutput(0), sink.GetInput(0));
        for (int layer = 0; layer < 4; ++layer) {
            source.m_arrays[layer] = c.layers[layer];
            if (c.linkedLayers & (1 << layer))
                Connect(source.GetOutput(layer), midi.GetInput(CInstMidiToMultiVoice::kFirstLayerInput + layer));
        }
        CMidiMessage on;
        on.FromShort(0x90, static_cast<BYTE>(c.key), 100);
        midi.L2R_MidiEvent(m_synth.NewPassId(), on, 0);
        EXPECT_EQ(sink.m_log, c.started);
        const std::vector<int> firstPress = sink.m_ids;
        // A second press of the key sounds on when the first one ends.
        midi.L2R_MidiEvent(m_synth.NewPassId(), on, 0);
        CMidiMessage off;
        off.FromShort(0x80, static_cast<BYTE>(c.key), 0);
        midi.L2R_MidiEvent(m_synth.NewPassId(), off, 0);
        EXPECT_EQ(sink.m_released, firstPress);
        EXPECT_EQ(midi.GetHeldNotes().size(), c.started.size());
        midi.L2R_MidiEvent(m_synth.NewPassId(), off, 0);
        EXPECT_TRUE(midi.GetHeldNotes().empty());
        EXPECT_EQ(sink.m_released.size(), 2 * c.started.size());
    }
}

TEST_F(VoicesComponentTest, ARecompileEndsEveryHeldPress)
{
    CInstMidiToVoices midi(kMidiToVoicesId, &m_module, nullptr);
    CVoiceSink sink(&m_module);
    Connect(midi.GetOutput(0), sink.GetInput(0));
    for (int key : {60, 64, 60}) {
        CMidiMessage on;
        on.FromShort(0x90, static_cast<BYTE>(key), 90);
        midi.L2R_MidiEvent(m_synth.NewPassId(), on, 0);
    }
    midi.OnPreCompile();
    EXPECT_TRUE(midi.GetHeldNotes().empty());
    EXPECT_EQ(sink.m_released, sink.m_ids);
}

} // namespace
