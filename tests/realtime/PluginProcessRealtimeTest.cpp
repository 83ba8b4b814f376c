// The plug-in's process on a thread marked as an audio thread: blocks of the demos, notes and
// parameter changes allocate nothing and take no lock but the ones listed below.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "asm/AssemblerSeams.h"
#include "components/stream/StreamCode.h"
#include "components/stream/StreamRubyBridge.h"
#include "core/ModuleIO.h"
#include "engine/EngineMutex.h"
#include "engine/PooledEvents.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "platform/win32/Headless.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "plugin/DemoSchematics.h"
#include "plugin/ModuleKit.h"
#include "ruby/RubyInterpreter.h"
#include "tests/plugin/Vst3TestSchematic.h"
#include "tests/ruby/RubySchematicFixture.h"
#include "tests/support/RealtimeProbe.h"

// Outside the unnamed namespace, so that the stacks name it.
namespace realtime_test {

// What a host's own objects do inside process counts as the plug-in's: each planted fault is
// caught with its stack.
class CPlantedEvents : public qvst::CHostEventList {
public:
    explicit CPlantedEvents(int kind) : m_kind(kind) {}
    __attribute__((noinline)) qvst::int32 getEventCount() override
    {
        if (m_kind == 0) {
            char* p = new char[100];
            asm volatile("" : : "r"(p) : "memory");
            delete[] p;
        } else if (m_kind == 1) {
            std::lock_guard<std::mutex> lock(m_lock);
        } else {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait_for(lock, std::chrono::microseconds(1));
        }
        return 0;
    }
    int m_kind;
    std::mutex m_lock;
    std::condition_variable m_wake;
};

} // namespace realtime_test

namespace {

constexpr int kBlock = 64;
// The host's id of the synthesizer's first knob; the others follow it.
constexpr qvst::ParamID kSynthFirstKnobId = 1048576;

// The locks the audio thread may take, each with its reason.
void AllowNamedLocks()
{
    // The block loop holds the engine mutex while it renders, as every edit of a running
    // schematic does; host MIDI is delivered under it.
    CRealtimeProbe::AllowLock(g_engineMutex.native_handle());
    // Not a lock, and not counted: a trigger or MIDI message at a script component, and a read of
    // its output, wait up to 2 ms for the interpreter to answer in the same call (a futex wait on
    // the interpreter's count of finished items); past that the item runs in its turn.
}

class PluginProcessRealtimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CRealtimeProbe::IsActive())
            GTEST_SKIP() << "a sanitizer owns the allocation functions";
        CRealtimeProbe::ClearAllowedLocks();
        AllowNamedLocks();
        // The poly-to-mono sum takes its code from the assembler's cache, as the plug-in's start-up sets up.
        InstallAssemblerSeams();
    }
    void TearDown() override { CRealtimeProbe::ClearAllowedLocks(); }
    bool Load(std::string (*build)(CInstCustom*))
    {
        const std::string failure = build(m_schematic.Module());
        EXPECT_EQ(failure, "");
        m_pPlugin = vst3_test::LoadPlugin(m_schematic.Module());
        EXPECT_NE(m_pPlugin, nullptr);
        return failure.empty() && m_pPlugin;
    }
    // n blocks through process, marked; the events and changes go with the first, or block i
    // takes changes[i]. The loudest sample of the left channel, so that a case shows it rendered
    // something.
    float Render(int n, qvst::IEventList* pEvents = nullptr, qvst::IParameterChanges* pChanges = nullptr,
                 std::vector<vst3_test::CQueueList>* pPerBlock = nullptr)
    {
        CRealtimeProbe::Reset();
        return RenderOn(n, pEvents, pChanges, pPerBlock);
    }
    // As Render, counting on from what was counted before.
    float RenderOn(int n, qvst::IEventList* pEvents = nullptr, qvst::IParameterChanges* pChanges = nullptr,
                   std::vector<vst3_test::CQueueList>* pPerBlock = nullptr)
    {
        float peak = 0.0f;
        std::vector<float> left(kBlock), right(kBlock);
        float* channels[2] = {left.data(), right.data()};
        qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
        {
            CAudioThreadMark mark;
            for (int i = 0; i < n; ++i) {
                qvst::IParameterChanges* pBlockChanges = i == 0 ? pChanges : nullptr;
                if (pPerBlock && i < static_cast<int>(pPerBlock->size()))
                    pBlockChanges = &(*pPerBlock)[static_cast<size_t>(i)];
                qvst::ProcessData data = vst3_test::MakeProcessData(kBlock, &out, pBlockChanges,
                                                                    i == 0 ? pEvents : nullptr);
                EXPECT_EQ(m_pPlugin->process(data), qvst::kResultOk);
                for (float v : left)
                    peak = std::max(peak, std::fabs(v));
            }
        }
        return peak;
    }
    // Render on a thread of its own, as a host's audio thread, while the calling thread serves the
    // view's run loop and another sets parameters as a host's interface thread does.
    float RenderWhileHostRuns(int n, std::vector<vst3_test::CQueueList>* pPerBlock, qvst::ParamID hostParam)
    {
        std::atomic<bool> bDone{false};
        float peak = 0.0f;
        std::thread audio([&] {
            peak = Render(n, nullptr, nullptr, pPerBlock);
            bDone = true;
        });
        std::thread host([&] {
            for (int i = 0; !bDone; ++i) {
                m_pPlugin->setParamNormalized(hostParam, (i % 100) / 100.0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        while (!bDone)
            m_frame.RunFor(std::chrono::milliseconds(5));
        audio.join();
        host.join();
        return peak;
    }
    // Notes 60 and 64 at a script, then 20 blocks, each after the bridges' thread's turn; twice,
    // as the first round settles what a first use makes and the second is counted. The loudest
    // sample of the second.
    float RenderNotesIntoAScript()
    {
        // The script's output events reach the scheduler's heaps, whose leaf lock firing them takes.
        CRealtimeProbe::AllowLock(&m_pPlugin->GetSynth()->GetScheduler()->GetHeapLock());
        qvst::CHostEventList notes;
        notes.m_events.reserve(4);
        notes.AddNote(true, 0, 0, 60, 0.8f);
        notes.AddNote(true, 16, 0, 64, 0.8f);
        const auto round = [&] {
            float peak = RenderOn(1, &notes);
            for (int i = 0; i < 20; ++i) {
                EXPECT_TRUE(FlushRubyBridges());
                peak = std::max(peak, RenderOn(1));
            }
            return peak;
        };
        round();
        CRealtimeProbe::Reset();
        return round();
    }
    static void ExpectClean(const char* pszWhat)
    {
        const SRealtimeCounts c = CRealtimeProbe::GetCounts();
        EXPECT_TRUE(c.IsClean()) << pszWhat << ": " << c.m_allocations << " allocations, " << c.m_frees << " frees, "
                                 << c.m_locks << " locks, " << c.m_waits << " waits; first:\n"
                                 << CRealtimeProbe::DescribeFirstOffence();
    }

    vst3_test::CRunModeScope m_mode;
    vst3_test::CRampSchematic m_schematic;
    std::unique_ptr<CVst3Plugin> m_pPlugin;
    qvst::CHostRunLoopFrame m_frame;
};

// A tone through Ruby and back: collected into a Frame each block, which the player reads and
// plays; a frame clock beside them sends each block's size from the block itself.
std::string BuildBridgeRoundTrip(CInstCustom* pModule)
{
    EnsureModuleIoSymbols();
    CInstStreamCode* pTone = AddCode(pModule, "streamout tone; float ph = 0;\r\n"
                                              "ph = ph + 0.01; ph = (ph > 1) ? ph - 1 : ph;\r\n"
                                              "tone = sin1(ph) * 0.5;\r\n", {{4, 4}});
    CInstStreamCode* pCopy = AddCode(pModule, "streamin x; streamout l; streamout r; l = x; r = x;\r\n", {{40, 4}});
    CInst* pToFrame = AddInst(pModule, 1034, {{16, 4}});
    CInst* pPlayer = AddInst(pModule, 1033, {{28, 4}});
    if (!pTone || !pCopy || !pToFrame || !pPlayer || !AddInst(pModule, 1035, {{28, 12}}))
        return "a part could not be made";
    // A code component's first output is its own; the streams follow it.
    if (!Link(pModule, pTone, 1, pToFrame, 0) || !Link(pModule, pToFrame, 0, pPlayer, 0) ||
        !Link(pModule, pPlayer, 0, pCopy, 0) || !AddModuleOutput(pModule, "", pCopy, 1, {{52, 4}}) ||
        !AddModuleOutput(pModule, "", pCopy, 2, {{52, 8}}))
        return "the parts could not be linked";
    return "";
}

// Host notes into a script, as MIDI at its first input and as note numbers at its second, a
// trigger: it answers each number with a block of samples at its Value output, which a player
// plays, and their count at its Int output, which the trigger's handling fires when it ends.
std::string BuildScriptPlayingNotes(CInstCustom* pModule)
{
    EnsureModuleIoSymbols();
    constexpr WORD kMidiNoteTypeId = 239;
    CInst* pMidi = AddInst(pModule, kAllInTypeId, {{2, 4}});
    CInst* pNote = AddInst(pModule, kMidiNoteTypeId, {{12, 12}});
    auto* pScript = dynamic_cast<CInstRubyEdit*>(AddInst(pModule, CInstRubyEdit::kTypeId, {{24, 4}}));
    CInst* pPlayer = AddInst(pModule, 1033, {{40, 4}});
    CInstStreamCode* pCopy = AddCode(pModule, "streamin x; streamout l; streamout r; l = x; r = x;\r\n", {{52, 4}});
    if (!pMidi || !pNote || !pScript || !pPlayer || !pCopy)
        return "a part could not be made";
    CRubySchematic::AddInput(pScript, kConnectorMidi, "midi");
    CRubySchematic::AddInput(pScript, kConnectorInt, "note");
    CRubySchematic::AddOutput(pScript, kConnectorValue, "samples");
    CRubySchematic::AddOutput(pScript, kConnectorInt, "count");
    CRubySchematic::SetCode(pScript, "$midi = []\n$notes = []\n"
                                     "def event i, v\n"
                                     "  return $midi << (v.is_a?(Midi) ? v.data1 : v) if i.index == 0\n"
                                     "  $notes << v\n"
                                     "  output 0, Array.new(64, v / 128.0)\n"
                                     "  output 1, $notes.size\n"
                                     "end");
    if (pScript->HasError())
        return "the script: " + std::string(pScript->GetErrorText().GetString());
    if (!Link(pModule, pMidi, 0, pScript, 0) || !Link(pModule, pMidi, 0, pNote, 0) ||
        !Link(pModule, pNote, 0, pScript, 1) || !Link(pModule, pScript, 0, pPlayer, 0) ||
        !Link(pModule, pPlayer, 0, pCopy, 0) || !AddModuleOutput(pModule, "", pCopy, 1, {{64, 4}}) ||
        !AddModuleOutput(pModule, "", pCopy, 2, {{64, 8}}))
        return "the parts could not be linked";
    return "";
}

// Host notes into a script as note numbers, a trigger: it answers each with a level at its Float
// output, which the tone's stream input reads as the trigger's handling fires it, and with the
// number at its Int output a moment later, a value event that fires in a later block.
std::string BuildScriptSettingALevel(CInstCustom* pModule)
{
    EnsureModuleIoSymbols();
    constexpr WORD kMidiNoteTypeId = 239;
    CInst* pMidi = AddInst(pModule, kAllInTypeId, {{2, 4}});
    CInst* pNote = AddInst(pModule, kMidiNoteTypeId, {{12, 12}});
    auto* pScript = dynamic_cast<CInstRubyEdit*>(AddInst(pModule, CInstRubyEdit::kTypeId, {{24, 4}}));
    CInstStreamCode* pTone = AddCode(pModule, "streamin g; streamout l; streamout r; float ph = 0;\r\n"
                                              "ph = ph + 0.01; ph = (ph > 1) ? ph - 1 : ph;\r\n"
                                              "l = sin1(ph) * g; r = l;\r\n", {{40, 4}});
    if (!pMidi || !pNote || !pScript || !pTone)
        return "a part could not be made";
    CRubySchematic::AddInput(pScript, kConnectorInt, "note");
    CRubySchematic::AddOutput(pScript, kConnectorFloat, "level");
    CRubySchematic::AddOutput(pScript, kConnectorInt, "later");
    CRubySchematic::SetCode(pScript, "def event i, v, t\n"
                                     "  output 0, v / 128.0\n"
                                     "  output 1, v, t + 0.001\n"
                                     "end");
    if (pScript->HasError())
        return "the script: " + std::string(pScript->GetErrorText().GetString());
    if (!Link(pModule, pMidi, 0, pNote, 0) || !Link(pModule, pNote, 0, pScript, 0) ||
        !Link(pModule, pScript, 0, pTone, 0) || !AddModuleOutput(pModule, "", pTone, 1, {{52, 4}}) ||
        !AddModuleOutput(pModule, "", pTone, 2, {{52, 8}}))
        return "the parts could not be linked";
    return "";
}

// The plug-in's copy of the script.
CInstRubyEdit* FindScript(CInstCustom* pModule)
{
    for (CInst* pInst : pModule->GetModuleContents().GetInsts()) {
        if (auto* pScript = dynamic_cast<CInstRubyEdit*>(pInst))
            return pScript;
        if (auto* pInner = dynamic_cast<CInstCustom*>(pInst))
            if (CInstRubyEdit* pFound = FindScript(pInner))
                return pFound;
    }
    return nullptr;
}

// A block's knob moves for each of the synthesizer's knobs, from the start of their travel to its end.
std::vector<vst3_test::CQueueList> KnobSweeps(int nBlocks, qvst::ParamID first, int nKnobs)
{
    std::vector<vst3_test::CQueueList> blocks(static_cast<size_t>(nBlocks));
    for (int b = 0; b < nBlocks; ++b)
        for (int k = 0; k < nKnobs; ++k)
            blocks[static_cast<size_t>(b)].Add(first + static_cast<qvst::ParamID>(k),
                                               {static_cast<double>(b) / nBlocks, (b + 0.5) / nBlocks});
    return blocks;
}

TEST_F(PluginProcessRealtimeTest, ToneDemoRendersCleanly)
{
    ASSERT_TRUE(Load(BuildToneDemo));
    EXPECT_GT(Render(200), 0.01f);
    ExpectClean("tone demo");
}

TEST_F(PluginProcessRealtimeTest, SynthPlayingNotesRendersCleanly)
{
    ASSERT_TRUE(Load(BuildSynthDemo));
    qvst::CHostEventList notes;
    notes.m_events.reserve(16);
    for (int i = 0; i < 8; ++i)
        notes.AddNote(true, i * 4, 0, static_cast<qvst::int16>(60 + i), 0.8f);
    EXPECT_GT(Render(50, &notes), 0.01f);
    notes.m_events.clear();
    for (int i = 0; i < 8; ++i)
        notes.AddNote(false, i * 4, 0, static_cast<qvst::int16>(60 + i), 0.0f);
    Render(50, &notes);
    ExpectClean("synth notes");
}

// The synthesizer's panel open in an editor view whose knobs redraw as the host automates them in
// the blocks, while the host's interface thread moves the volume.
TEST_F(PluginProcessRealtimeTest, AutomatedSynthWithItsPanelOpenRendersCleanly)
{
    Headless::Reset();
    ASSERT_TRUE(Load(BuildSynthDemo));
    qvst::IPlugView* pView = m_pPlugin->createView(qvst::kEditor);
    ASSERT_NE(pView, nullptr);
    ASSERT_EQ(pView->setFrame(&m_frame), qvst::kResultOk);
    const unsigned long hostId = Headless::CreateHostWindow(0, 0, 800, 400);
    ASSERT_EQ(pView->attached(reinterpret_cast<void*>(hostId), "X11EmbedWindowID"), qvst::kResultOk);
    Headless::RunUntilIdle();
    qvst::CHostEventList notes;
    notes.AddNote(true, 0, 0, 57, 0.8f);
    Render(1, &notes);
    std::vector<vst3_test::CQueueList> sweeps = KnobSweeps(200, kSynthFirstKnobId, kSynthKnobCount);
    EXPECT_GT(RenderWhileHostRuns(200, &sweeps, kSynthFirstKnobId + kSynthKnobCount - 1), 0.0f);
    ExpectClean("automated synth with its panel open");
    pView->removed();
    pView->release();
    m_pPlugin->terminate();
    m_pPlugin.reset();
    Headless::Reset();
}

// The bridges' own thread sends the Frames the blocks fire, and the clock's sizes are queued from
// the blocks themselves; between blocks that thread takes the samples to Ruby and back.
TEST_F(PluginProcessRealtimeTest, StreamBridgesThroughRubyRenderCleanly)
{
    StartRubyThread();
    ASSERT_TRUE(Load(BuildBridgeRoundTrip));
    // The scheduler's heaps have a lock of their own, a leaf lock that each step of firing the
    // due events holds for a moment.
    CRealtimeProbe::AllowLock(&m_pPlugin->GetSynth()->GetScheduler()->GetHeapLock());
    // A block at a time, each followed by the bridges' thread's turn: a block fires what the one
    // before it sent, and no more reaches the player than its hand-over holds.
    const auto blocks = [this](int n) {
        float peak = 0.0f;
        for (int i = 0; i < n; ++i) {
            peak = std::max(peak, RenderOn(1));
            EXPECT_TRUE(FlushRubyBridges());
        }
        return peak;
    };
    blocks(4);
    CRealtimeProbe::Reset();
    const float peak = blocks(100);
    EXPECT_GT(peak, 0.1f);
    ExpectClean("stream bridges through Ruby");
}

// Each note's items, the output events the script makes and their disposal come from fixed slots
// and reach the interpreter without its locks; the block waits for it within the bound only.
TEST_F(PluginProcessRealtimeTest, NotesIntoAScriptRenderCleanly)
{
    StartRubyThread();
    ASSERT_TRUE(Load(BuildScriptPlayingNotes));
    CInstRubyEdit* pScript = FindScript(m_pPlugin->GetSynth()->m_pTopModule);
    ASSERT_NE(pScript, nullptr);
    const float peak = RenderNotesIntoAScript();
    ExpectClean("notes into a script");
    EXPECT_GT(peak, 0.4f);
    // MIDI reaches the script as Midi objects (the nil is the input's own, as it was typed).
    EXPECT_EQ(EvalRuby("$midi.compact.inspect"), "[60, 64, 60, 64]");
    EXPECT_EQ(EvalRuby("$notes.inspect"), "[60, 64, 60, 64]");
    EXPECT_EQ(pScript->R2L_GetInt(0, 1), 4);
    EXPECT_FALSE(pScript->IsInterpreterOff());
}

// The tone's input reads the script's output from the block that fires it, within the bound; the
// later value events post their output's trigger from the block.
TEST_F(PluginProcessRealtimeTest, AScriptOutputPulledByTheSoundPathRendersCleanly)
{
    StartRubyThread();
    ASSERT_TRUE(Load(BuildScriptSettingALevel));
    CInstRubyEdit* pScript = FindScript(m_pPlugin->GetSynth()->m_pTopModule);
    ASSERT_NE(pScript, nullptr);
    // Long enough for a loaded machine to answer in the same call.
    CInstRubyEdit::SetBlockLoopWait(5000);
    const float peak = RenderNotesIntoAScript();
    CInstRubyEdit::SetBlockLoopWait(0);
    ExpectClean("a script output pulled by the sound path");
    EXPECT_GT(peak, 0.4f);
    EXPECT_EQ(pScript->R2L_GetFloat(0, 0), 0.5f);
    // The later values' triggers reach the output from the main thread.
    m_pPlugin->GetSynth()->GetScheduler()->PumpPosted();
    EXPECT_EQ(pScript->R2L_GetInt(0, 1), 64);
    EXPECT_FALSE(pScript->IsInterpreterOff());
}

// Timed events and work items made past the last free slot come from the heap and go back to it;
// the slots are given back for the next ones.
TEST_F(PluginProcessRealtimeTest, PooledEventsAndItemsTouchTheHeapOnlyPastTheirSlots)
{
    const struct {
        const char* what;
        size_t slots;
        void* (*make)();
        void (*giveBack)(void*);
    } kinds[] = {
        {"timed events", CPooledTimedEventValue::kSlots,
         []() -> void* { return static_cast<CTimedEventBase*>(new CPooledTimedEventValue(nullptr)); },
         [](void* p) { static_cast<CTimedEventBase*>(p)->Dispose(); }},
        {"posted triggers", CPooledTimedEventTrigger::kSlots,
         []() -> void* { return static_cast<CTimedEventBase*>(new CPooledTimedEventTrigger(nullptr)); },
         [](void* p) { static_cast<CTimedEventBase*>(p)->Dispose(); }},
        {"work items", CRubyItemSlots::kSlots,
         []() -> void* { return static_cast<CRubyThreadEvent*>(new CRubyThreadEventDisposeEvent(nullptr)); },
         [](void* p) { delete static_cast<CRubyThreadEvent*>(p); }},
    };
    std::vector<void*> made;
    for (const auto& kind : kinds) {
        made.reserve(kind.slots + 1);
        for (int round = 0; round < 2; ++round) {
            CRealtimeProbe::Reset();
            {
                CAudioThreadMark mark;
                for (size_t i = 0; i < kind.slots + 1; ++i)
                    made.push_back(kind.make());
                for (void* p : made)
                    kind.giveBack(p);
                made.clear();
            }
            const SRealtimeCounts c = CRealtimeProbe::GetCounts();
            EXPECT_EQ(c.m_allocations, 1) << kind.what << ", round " << round;
            EXPECT_EQ(c.m_frees, 1) << kind.what << ", round " << round;
        }
    }
}

// The host's program changes in the blocks, one every fourth block through the programs given (as
// the host's normalised values).
std::vector<vst3_test::CQueueList> ProgramChanges(const std::vector<double>& programs)
{
    std::vector<vst3_test::CQueueList> blocks(programs.size() * 4);
    for (size_t i = 0; i < programs.size(); ++i)
        blocks[i * 4].Add(kProgramChangeParamId, {programs[i]});
    return blocks;
}

// A program change starts the sound again from the program's values without compiling anything
// again, with the synthesizer's voices let go or kept ringing.
TEST_F(PluginProcessRealtimeTest, ProgramChangesOfTheSynthRenderCleanly)
{
    for (int flags : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "change flags " << flags);
        vst3_test::CRampSchematic schematic;
        ASSERT_EQ(BuildSynthDemo(schematic.Module()), "");
        ASSERT_TRUE(schematic.SetChangeFlags(flags));
        m_pPlugin = vst3_test::LoadPlugin(schematic.Module());
        ASSERT_NE(m_pPlugin, nullptr);
        qvst::CHostEventList notes;
        notes.m_events.reserve(8);
        for (int i = 0; i < 4; ++i)
            notes.AddNote(true, i * 4, 0, static_cast<qvst::int16>(57 + i), 0.8f);
        Render(4, &notes);
        std::vector<vst3_test::CQueueList> changes = ProgramChanges({0.0, 0.0, 0.0});
        const float peak = Render(static_cast<int>(changes.size()), nullptr, nullptr, &changes);
        ExpectClean("program changes of the synth");
        if (flags == 2) {
            EXPECT_GT(peak, 0.01f) << "the voices ring on";
        }
        m_pPlugin.reset();
    }
}

// The same with the presets' values flowing into code.
TEST_F(PluginProcessRealtimeTest, ProgramChangesOfThePresetsRenderCleanly)
{
    ASSERT_TRUE(m_schematic.AddPresets()) << m_schematic.m_failure;
    m_pPlugin = vst3_test::LoadPlugin(m_schematic.Module());
    ASSERT_NE(m_pPlugin, nullptr);
    std::vector<vst3_test::CQueueList> changes = ProgramChanges({1.0 / 3, 1.0, 0.0, 2.0 / 3});
    // The left channel carries each program's gain, the loudest 0.7.
    EXPECT_GT(Render(static_cast<int>(changes.size()), nullptr, nullptr, &changes), 0.6f);
    ExpectClean("program changes of the presets");
    EXPECT_EQ(m_pPlugin->GetPresetManager()->GetCurrentProgram(), 2);
}

TEST_F(PluginProcessRealtimeTest, PlantedFaultsInProcessAreCaughtWithTheirStack)
{
    ASSERT_TRUE(Load(BuildToneDemo));
    const struct {
        const char* plant;
        long long SRealtimeCounts::*count;
        const char* first;
    } cases[] = {
        {"an allocation", &SRealtimeCounts::m_allocations, "malloc of 100 bytes"},
        {"a lock", &SRealtimeCounts::m_locks, "pthread_mutex_lock"},
        {"a wait", &SRealtimeCounts::m_waits, "pthread_mutex_lock"},
    };
    for (int kind = 0; kind < 3; ++kind) {
        const auto& c = cases[kind];
        realtime_test::CPlantedEvents events(kind);
        Render(1, &events);
        EXPECT_GE(CRealtimeProbe::GetCounts().*c.count, 1) << c.plant;
        const std::string offence = CRealtimeProbe::DescribeFirstOffence();
        EXPECT_EQ(offence.rfind(c.first, 0), 0u) << c.plant << ":\n" << offence;
        EXPECT_NE(offence.find("CPlantedEvents::getEventCount"), std::string::npos) << c.plant << ":\n" << offence;
    }
}

} // namespace
