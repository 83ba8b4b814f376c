#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <tuple>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/MidiMessage.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/HostComponents.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/VstPlugin.h"

namespace {

// A component without a descriptor whose connectors the test adds: a Midi and a Trigger input,
// and an Int output answering m_int.
class CProbe : public CInst {
public:
    explicit CProbe(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        AddInput(kConnectorMidi);
        AddInput(kConnectorTrigger);
        auto* pOut = new CConnectorOut(this, 0, 4, 1);
        m_outputs.push_back(pOut);
        pOut->SetType(kConnectorInt);
    }

    void L2R_MidiEvent(DWORD, const CMidiMessage& message, int index) override
    {
        if (index == 0)
            m_midi.push_back(message.ToHexText());
    }
    void L2R_TriggerId(DWORD, int index) override
    {
        if (index == 1)
            ++m_triggers;
    }
    int R2L_GetInt(DWORD, int) override { return m_int; }

    std::vector<CString> m_midi;
    int m_triggers = 0;
    int m_int = 0;

private:
    void AddInput(int type)
    {
        auto* pIn = new CConnectorIn(this, GetInputCount(), 0, static_cast<SHORT>(2 * GetInputCount() + 1));
        m_inputs.push_back(pIn);
        pIn->SetType(type);
    }
};

// An engine with a module that owns the components put in it.
class HostComponentsTest : public ::testing::Test {
protected:
    template <class T, class... Args> T* Make(Args&&... args)
    {
        T* p = new T(std::forward<Args>(args)...);
        p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(p);
        return p;
    }
    void Destroy(CInst* pInst)
    {
        auto& contents = m_module.GetContents();
        contents.erase(std::remove(contents.begin(), contents.end(), pInst), contents.end());
        delete pInst;
    }
    // The link goes with the first of its ends to be destroyed.
    void Connect(CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        ASSERT_NE(pFrom, nullptr);
        ASSERT_NE(pTo, nullptr);
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(pFrom);
        pLink->SetTo(pTo);
        m_module.GetLinks().push_back(pLink);
    }
    void FireTimed()
    {
        CEngineLock lock(g_engineMutex);
        m_synth.GetScheduler()->FireDueTimed();
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
};

template <class T> bool Is(CInst* p) { return dynamic_cast<T*>(p) != nullptr; }

WORD SavedTypeId(CInst& inst, std::vector<BYTE>* pRecord = nullptr)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        inst.Save(ar);
        ar.Close();
    }
    const BYTE* p = file.GetData();
    if (pRecord)
        pRecord->assign(p, p + file.GetLength());
    return file.GetLength() >= 2 ? static_cast<WORD>(p[0] | (p[1] << 8)) : 0;
}

std::unique_ptr<CInst> ReadRecord(std::vector<BYTE> record)
{
    CMemFile file;
    file.Write(record.data(), static_cast<UINT>(record.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return std::unique_ptr<CInst>(ReadInstFromArchive(ar, 171, nullptr));
}

// ---- factory --------------------------------------------------------------------------------------

struct SFactoryCase {
    WORD typeId;
    bool (*isClass)(CInst*);
};

const SFactoryCase kFactoryCases[] = {
    {kTypeIdMidiVstInput, &Is<CInstMidiVstInput>},
    {kTypeIdStreamVstInput, &Is<CInstStreamVstInput>},
    {kTypeIdStreamVstOutput, &Is<CInstStreamVstOutput>},
    {kTypeIdVstDelayCompensation, &Is<CInstVSTDelayCompensation>},
    {kTypeIdVstEditorOpen, &Is<CInstVSTEditorOpen>},
    {kTypeIdVstHostInfo, &Is<CInstVstHostInfo>},
};

TEST(HostComponentsFactory, CreatesEachClassUnderItsIdAndReadsItBack)
{
    for (const SFactoryCase& c : kFactoryCases) {
        SCOPED_TRACE(c.typeId);
        const float position[2] = {5.0f, 7.0f};
        std::unique_ptr<CInst> pInst(CreateInstById(c.typeId, nullptr, position));
        ASSERT_NE(pInst, nullptr);
        EXPECT_TRUE(c.isClass(pInst.get()));
        EXPECT_EQ(pInst->GetTypeId(), c.typeId);
        EXPECT_EQ(pInst->GetX(), 5);

        std::vector<BYTE> record;
        EXPECT_EQ(SavedTypeId(*pInst, &record), c.typeId);
        std::unique_ptr<CInst> pCopy = ReadRecord(record);
        ASSERT_NE(pCopy, nullptr);
        EXPECT_TRUE(c.isClass(pCopy.get()));
        EXPECT_EQ(pCopy->GetTypeId(), c.typeId);
        EXPECT_EQ(pCopy->GetY(), 7);
        EXPECT_EQ(pCopy->GetInputCount(), pInst->GetInputCount());
        EXPECT_EQ(pCopy->GetOutputCount(), pInst->GetOutputCount());
    }
}

// ---- audio in and out ------------------------------------------------------------------------------

struct SChannelCase {
    int asked;
    int made;
};

const SChannelCase kChannelCases[] = {{0, 0}, {1, 1}, {2, 2}, {8, 8}, {kMaxHostChannels + 1, kMaxHostChannels}, {-3, 0}};

TEST(HostComponentsAudio, OneMonoStreamPerChannel)
{
    for (const SChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.asked);
        CInstStreamVstInput in(kTypeIdStreamVstInput, nullptr, nullptr, c.asked);
        CInstStreamVstOutput out(kTypeIdStreamVstOutput, nullptr, nullptr, c.asked);
        ASSERT_EQ(in.GetOutputCount(), c.made);
        ASSERT_EQ(out.GetInputCount(), c.made);
        EXPECT_EQ(in.GetInputCount(), 0);
        EXPECT_EQ(out.GetOutputCount(), 0);
        for (int i = 0; i < c.made; ++i) {
            EXPECT_EQ(in.GetOutput(i)->GetType(), kConnectorMono);
            EXPECT_EQ(out.GetInput(i)->GetType(), kConnectorMono);
            EXPECT_EQ(in.GetOutput(i)->GetIndex(), i);
            if (i > 0) {
                EXPECT_GT(out.GetInput(i)->GetPosition().Y, out.GetInput(i - 1)->GetPosition().Y);
            }
        }
        // Without a descriptor the record still carries the id.
        EXPECT_EQ(SavedTypeId(in), kTypeIdStreamVstInput);
        EXPECT_EQ(SavedTypeId(out), kTypeIdStreamVstOutput);
    }
}

TEST_F(HostComponentsTest, ChannelCountFollowsTheLoadedRootModule)
{
    // Nothing loaded: a stereo bus.
    EXPECT_EQ(GetHostBusChannelCount(nullptr, true), 2);
    EXPECT_EQ(GetHostBusChannelCount(&m_synth, false), 2);

    // A root with three stream inputs among four and one stream output among two.
    CInstCustom root(1, nullptr, nullptr, &m_synth);
    const int inTypes[] = {kConnectorMono, kConnectorFloat, kConnectorPoly, kConnectorStreamDouble};
    for (int type : inTypes) {
        auto* pIn = new CConnectorIn(&root, root.GetInputCount(), 0, 1);
        root.GetInputs().push_back(pIn);
        pIn->SetType(type);
    }
    const int outTypes[] = {kConnectorMidi, kConnectorMono};
    for (int type : outTypes) {
        auto* pOut = new CConnectorOut(&root, root.GetOutputCount(), 4, 1);
        root.GetOutputs().push_back(pOut);
        pOut->SetType(type);
    }
    m_synth.m_pRootModule = &root;

    auto* pIn = Make<CInstStreamVstInput>(kTypeIdStreamVstInput, &m_module, nullptr);
    auto* pOut = Make<CInstStreamVstOutput>(kTypeIdStreamVstOutput, &m_module, nullptr);
    EXPECT_EQ(pIn->GetChannelCount(), 3);
    EXPECT_EQ(pOut->GetChannelCount(), 1);
    m_synth.m_pRootModule = nullptr;
}

// The host components meet the root by kind and order: stream with stream, the first Midi with MIDI;
// a channel without a partner on the other side stays unlinked.
TEST_F(HostComponentsTest, HostComponentsLinkToTheRootByKindAndOrder)
{
    // (from component, output) -> (to component, input); components: 0 root, 1 audio in, 2 audio
    // out, 3 MIDI in.
    using SLinkEnds = std::tuple<int, int, int, int>;
    struct SCase {
        const char* name;
        std::vector<int> inTypes, outTypes;
        int nHostIn, nHostOut;
        std::vector<SLinkEnds> links;
    };
    const SCase kCases[] = {
        {"stereo effect", {kConnectorMono, kConnectorMono}, {kConnectorMono, kConnectorMono}, 2, 2,
         {{1, 0, 0, 0}, {1, 1, 0, 1}, {0, 0, 2, 0}, {0, 1, 2, 1}}},
        {"mixed kinds", {kConnectorMidi, kConnectorFloat, kConnectorMono, kConnectorMidi, kConnectorMono},
         {kConnectorFloat, kConnectorMono, kConnectorMidi}, 2, 1,
         {{1, 0, 0, 2}, {1, 1, 0, 4}, {0, 1, 2, 0}, {3, 0, 0, 0}}},
        {"more host channels than streams", {kConnectorMono}, {}, 3, 2, {{1, 0, 0, 0}}},
        {"fewer host channels than streams", {kConnectorMono, kConnectorMono}, {kConnectorMono, kConnectorMono}, 1, 0,
         {{1, 0, 0, 0}}},
        {"nothing to meet", {kConnectorFloat}, {kConnectorString}, 2, 2, {}},
    };
    CInstCustom* pSavedTop = m_synth.m_pTopModule;
    CInstCustom* pSavedRoot = m_synth.m_pRootModule;
    m_synth.m_pTopModule = &m_module;
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* pRoot = Make<CInstCustom>(1, &m_module, nullptr);
        for (int type : c.inTypes) {
            auto* pIn = new CConnectorIn(pRoot, pRoot->GetInputCount(), 0, 1);
            pRoot->GetInputs().push_back(pIn);
            pIn->SetType(type);
        }
        for (int type : c.outTypes) {
            auto* pOut = new CConnectorOut(pRoot, pRoot->GetOutputCount(), 4, 1);
            pRoot->GetOutputs().push_back(pOut);
            pOut->SetType(type);
        }
        CInst* parts[] = {pRoot, Make<CInstStreamVstInput>(kTypeIdStreamVstInput, &m_module, nullptr, c.nHostIn),
                          Make<CInstStreamVstOutput>(kTypeIdStreamVstOutput, &m_module, nullptr, c.nHostOut),
                          Make<CInstMidiVstInput>(kTypeIdMidiVstInput, &m_module, nullptr)};
        const size_t nBefore = m_module.GetLinks().size();
        // The root alone is no host component; without an engine nothing is linked.
        LinkHostComponents(nullptr, {parts[1], parts[2], parts[3]});
        m_synth.m_pRootModule = pRoot;
        LinkHostComponents(&m_synth, {pRoot, parts[1], parts[2], parts[3]});
        m_synth.m_pRootModule = pSavedRoot;
        auto partIndex = [&](CInst* p) { return static_cast<int>(std::find(std::begin(parts), std::end(parts), p) - std::begin(parts)); };
        std::vector<SLinkEnds> made;
        for (size_t i = nBefore; i < m_module.GetLinks().size(); ++i) {
            CLink* pLink = m_module.GetLinks()[i];
            made.emplace_back(partIndex(pLink->GetFrom()->GetOwner()), pLink->GetFrom()->GetIndex(),
                              partIndex(pLink->GetTo()->GetOwner()), pLink->GetTo()->GetIndex());
        }
        std::vector<SLinkEnds> expected = c.links;
        std::sort(made.begin(), made.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(made, expected);
        for (CInst* p : parts)
            Destroy(p);
    }
    m_synth.m_pTopModule = pSavedTop;
}

// ---- MIDI in ---------------------------------------------------------------------------------------

TEST_F(HostComponentsTest, MidiInputIsTheEngineHostInputWhileItLives)
{
    EXPECT_FALSE(m_synth.HasVstMidiInput());
    auto* pFirst = Make<CInstMidiVstInput>(kTypeIdMidiVstInput, &m_module, nullptr);
    EXPECT_EQ(GetHostMidiInput(&m_synth), pFirst);
    // The plug-in's own, made after the schematic, takes over.
    auto* pHost = Make<CInstMidiVstInput>(kTypeIdMidiVstInput, &m_module, nullptr);
    EXPECT_EQ(GetHostMidiInput(&m_synth), pHost);
    Destroy(pFirst);
    EXPECT_EQ(GetHostMidiInput(&m_synth), pHost);
    Destroy(pHost);
    EXPECT_FALSE(m_synth.HasVstMidiInput());
    EXPECT_EQ(GetHostMidiInput(nullptr), nullptr);
}

TEST_F(HostComponentsTest, HostMidiLeavesOutputZeroOnTheNextSample)
{
    auto* pMidi = Make<CInstMidiVstInput>(kTypeIdMidiVstInput, &m_module, nullptr);
    auto* pProbe = Make<CProbe>(&m_module);
    Connect(pMidi->GetOutput(0), pProbe->GetInput(0));

    CMidiMessage noteOn;
    noteOn.FromShort(0x90, 60, 100);
    {
        CEngineLock lock(g_engineMutex);
        pMidi->DeliverHostMidi(noteOn);
    }
    // Queued for the engine's clock, not passed on inside the host's call.
    EXPECT_TRUE(pProbe->m_midi.empty());
    EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), 1u);
    FireTimed();
    ASSERT_EQ(pProbe->m_midi.size(), 1u);
    EXPECT_EQ(pProbe->m_midi[0], "903C64");
}

TEST_F(HostComponentsTest, QueuedHostMidiGoesWithItsComponent)
{
    auto* pMidi = Make<CInstMidiVstInput>(kTypeIdMidiVstInput, &m_module, nullptr);
    CMidiMessage message;
    message.FromShort(0xB0, 7, 64);
    {
        CEngineLock lock(g_engineMutex);
        pMidi->DeliverHostMidi(message);
    }
    Destroy(pMidi);
    EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), 0u);
    FireTimed();
}

TEST(HostComponentsMidi, WithoutAnEngineTheMessageLeavesAtOnce)
{
    CInstCustom module(0, nullptr, nullptr, nullptr);
    CInstMidiVstInput midi(kTypeIdMidiVstInput, &module, nullptr);
    CProbe probe(&module);
    auto* pLink = new CLink(&module);
    pLink->SetFrom(midi.GetOutput(0));
    pLink->SetTo(probe.GetInput(0));
    CMidiMessage message;
    message.FromShort(0x80, 60, 0);
    midi.DeliverHostMidi(message);
    ASSERT_EQ(probe.m_midi.size(), 1u);
    EXPECT_EQ(probe.m_midi[0], "803C00");
}

// ---- delay compensation ----------------------------------------------------------------------------

TEST_F(HostComponentsTest, LatencyIsTheIntInputAtLeastZero)
{
    auto* pDelay = Make<CInstVSTDelayCompensation>(kTypeIdVstDelayCompensation, &m_module, nullptr);
    ASSERT_EQ(pDelay->GetInputCount(), 1);
    EXPECT_EQ(pDelay->GetLatencySamples(), 0);   // nothing linked

    auto* pSource = Make<CProbe>(&m_module);
    Connect(pSource->GetOutput(0), pDelay->GetInput(0));
    const struct { int value, latency; } cases[] = {{480, 480}, {0, 0}, {-64, 0}, {1, 1}};
    for (const auto& c : cases) {
        pSource->m_int = c.value;
        EXPECT_EQ(pDelay->GetLatencySamples(), c.latency) << c.value;
        EXPECT_EQ(GetHostLatencySamples(pDelay), c.latency) << c.value;
    }
    EXPECT_EQ(GetHostLatencySamples(nullptr), 0);
    EXPECT_EQ(GetHostLatencySamples(pSource), 0);
}

// ---- editor open -----------------------------------------------------------------------------------

TEST_F(HostComponentsTest, EditorOpenAnswersTheFlagAndFiresOnEveryChange)
{
    m_synth.m_editorShown = 0;
    CSynth other;
    other.m_editorShown = 0;
    CInstCustom otherModule(0, nullptr, nullptr, &other);
    CInstVSTEditorOpen elsewhere(kTypeIdVstEditorOpen, &otherModule, nullptr);

    auto* pA = Make<CInstVSTEditorOpen>(kTypeIdVstEditorOpen, &m_module, nullptr);
    auto* pB = Make<CInstVSTEditorOpen>(kTypeIdVstEditorOpen, &m_module, nullptr);
    auto* pProbeA = Make<CProbe>(&m_module);
    auto* pProbeB = Make<CProbe>(&m_module);
    ASSERT_EQ(pA->GetOutputCount(), 1);
    Connect(pA->GetOutput(0), pProbeA->GetInput(1));
    Connect(pB->GetOutput(0), pProbeB->GetInput(1));

    const struct { bool shown; int posted; int fired; } steps[] = {
        {true, 2, 1}, {true, 0, 1}, {false, 2, 2}, {false, 0, 2}, {true, 2, 3}};
    for (const auto& step : steps) {
        SetEditorShown(&m_synth, step.shown);
        EXPECT_EQ(pA->R2L_GetBoolean(0, 0), step.shown);
        EXPECT_EQ(static_cast<int>(m_synth.GetScheduler()->GetPostedCount()), step.posted);
        m_synth.GetScheduler()->PumpPosted();
        EXPECT_EQ(pProbeA->m_triggers, step.fired);
        EXPECT_EQ(pProbeB->m_triggers, step.fired);
    }
    // Another engine's component hears nothing of this one.
    EXPECT_EQ(other.GetScheduler()->GetPostedCount(), 0u);
    EXPECT_FALSE(elsewhere.R2L_GetBoolean(0, 0));
}

TEST_F(HostComponentsTest, PendingEditorNoticeGoesWithItsComponent)
{
    m_synth.m_editorShown = 0;
    auto* pOpen = Make<CInstVSTEditorOpen>(kTypeIdVstEditorOpen, &m_module, nullptr);
    SetEditorShown(&m_synth, true);
    EXPECT_EQ(m_synth.GetScheduler()->GetPostedCount(), 1u);
    Destroy(pOpen);
    EXPECT_EQ(m_synth.GetScheduler()->GetPostedCount(), 0u);
    m_synth.GetScheduler()->PumpPosted();
    // A later change finds no component left to tell.
    SetEditorShown(&m_synth, false);
    EXPECT_EQ(m_synth.GetScheduler()->GetPostedCount(), 0u);
}

// ---- host information ------------------------------------------------------------------------------

TEST(HostComponentsHostInfo, OutputNAnswersHostItemN)
{
    CHostTimeInfo& info = GetHostTimeInfo();
    info.StoreValue(kHostInfoTempo, 97.5);
    info.StoreValue(kHostInfoSongPosition, -2.75);
    info.StoreValue(kHostInfoBarStart, 8.0);
    info.StoreValue(kHostInfoNumerator, 6.0);
    info.StoreValue(kHostInfoDenominator, 8.0);
    info.StoreFlag(kHostInfoOffline, false);
    info.StoreFlag(kHostInfoPlaying, true);

    CInstVstHostInfo host(kTypeIdVstHostInfo, nullptr, nullptr);
    const struct { int index; float f; int i; bool b; } cases[] = {
        {kHostInfoTempo, 97.5f, 97, true},       {kHostInfoSongPosition, -2.75f, -2, true},
        {kHostInfoBarStart, 8.0f, 8, true},      {kHostInfoNumerator, 6.0f, 6, true},
        {kHostInfoDenominator, 8.0f, 8, true},   {kHostInfoOffline, 0.0f, 0, false},
        {kHostInfoPlaying, 1.0f, 1, true},       {kHostInfoItemCount, 0.0f, 0, false},
        {-1, 0.0f, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(host.R2L_GetFloat(0, c.index), c.f);
        EXPECT_EQ(host.R2L_GetInt(0, c.index), c.i);
        EXPECT_EQ(host.R2L_GetBoolean(0, c.index), c.b);
    }

    info.StoreValue(kHostInfoTempo, 120.0);
    info.SetSongPosition(0.0);
    info.StoreValue(kHostInfoNumerator, 4.0);
    info.StoreValue(kHostInfoDenominator, 4.0);
    info.StoreFlag(kHostInfoPlaying, false);
    NotifyHostInfoListeners();   // clears the change flags for the next test
}

// ---- the engine's plug-in interface ----------------------------------------------------------------

class HostComponentsSeamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = GetHostSeam();
        s_previousCalls = 0;
        GetHostSeam().pfnFollowGuiArea = [](CSynth*, CInstModuleGui*) { ++s_previousCalls; };
        InstallVstPluginSeams();
        InstallVstPluginSeams();   // twice: the earlier handler must not become itself
    }
    void TearDown() override { GetHostSeam() = m_saved; }

    static int s_previousCalls;
    SHostSeam m_saved;
};
int HostComponentsSeamTest::s_previousCalls = 0;

TEST_F(HostComponentsSeamTest, EngineCallsReachThePlugin)
{
    CRecordingVstPlugin plugin(7);
    CSynth synth;
    synth.m_pVstPlugin = &plugin;
    EXPECT_EQ(synth.m_pVstPlugin->GetPluginVersion(), 7);

    synth.BeginBulkChange(true, false, false);
    synth.EndBulkChange(true, false, false, false);
    // Only passed on, never used.
    static char s_guiTag;
    auto* pGui = reinterpret_cast<CInstModuleGui*>(&s_guiTag);
    GetHostSeam().pfnFollowGuiArea(&synth, pGui);
    plugin.BeginEndParameterEdit(3, true);
    plugin.SetParameterAutomated(3, 0.25f);
    plugin.BeginEndParameterEdit(3, false);

    using ECall = CRecordingVstPlugin::ECall;
    const std::vector<CRecordingVstPlugin::SCall> calls = plugin.GetCalls();
    const struct { ECall call; int index; float value; } expected[] = {
        {ECall::UpdateParameters, -1, 0.0f}, {ECall::GuiAreaChanged, -1, 0.0f}, {ECall::BeginEdit, 3, 0.0f},
        {ECall::SetParameterAutomated, 3, 0.25f}, {ECall::EndEdit, 3, 0.0f}};
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].call, expected[i].call) << i;
        EXPECT_EQ(calls[i].index, expected[i].index) << i;
        EXPECT_EQ(calls[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(calls[1].pGui, pGui);
    EXPECT_EQ(s_previousCalls, 0);
}

TEST_F(HostComponentsSeamTest, EngineWithoutPluginKeepsTheEarlierPanelHandler)
{
    CSynth synth;
    GetHostSeam().pfnFollowGuiArea(&synth, nullptr);
    EXPECT_EQ(s_previousCalls, 1);
}

} // namespace
