#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "CodeBufferTestCode.h"
#include "asm/CodeFault.h"
#include "core/Listeners.h"
#include "engine/AudioOutput.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/Scheduler.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "plugin/RunMode.h"

using namespace TestCode;

namespace {
// Allocations made on this thread while counting is on.
thread_local bool t_bCountAllocations = false;
thread_local int t_nAllocations = 0;
}  // namespace

// Out of line, so the compiler does not pair the malloc and free across call sites.
__attribute__((noinline)) void* operator new(std::size_t n)
{
    if (t_bCountAllocations)
        ++t_nAllocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n) { return operator new(n); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class BlockLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEngineSeams();
        InstallStubs();
        ClearCodeFault();
        SetRunMode(0);
        m_output.m_body = kCountBody;
        m_synth.SetActiveAudioOutput(&m_output);
    }
    void TearDown() override
    {
        ResetEngineSeams();
        ClearCodeFault();
    }
    void Build() { m_output.Rebuild(m_synth.NewPassId()); }
    // Calls of the per-sample code so far: the body counts them.
    float Calls() const
    {
        return m_output.GetProcess() ? FloatAt(m_output.GetProcess()->GetDataBlock(), kCountCell) : -1.0f;
    }

    CSynth m_synth;
    CTestOutput m_output{&m_synth};
};

class CBlockStartProbe : public IBufferedInput {
public:
    CBlockStartProbe(CSynth* pSynth, std::function<float()> calls) : IBufferedInput(pSynth), m_calls(std::move(calls)) {}
    void OnBlockStart(int nFrames) override
    {
        m_frames.push_back(nFrames);
        m_callsAtStart.push_back(m_calls());
    }
    std::function<float()> m_calls;
    std::vector<int> m_frames;
    std::vector<float> m_callsAtStart;
};

class CProbeEvent : public CTimedEventBase {
public:
    explicit CProbeEvent(std::function<void()> onFire) : m_onFire(std::move(onFire)) {}
    void Fire() override { m_onFire(); }
    std::function<void()> m_onFire;
};

class CEndPointProbe : public IStreamEndPoint {
public:
    using IStreamEndPoint::IStreamEndPoint;
    void Compile(DWORD, int section, CCodeSink&) override
    {
        if (m_pLog) {
            CString line;
            line.Format("ep%d", section);
            m_pLog->push_back(line);
        }
    }
    void BlockDone(int nFrames) override
    {
        m_done.push_back(nFrames);
        if (m_bProbeMutex) {
            bool bFree = false;
            std::thread other([&bFree] {
                bFree = g_engineMutex.try_lock();
                if (bFree)
                    g_engineMutex.unlock();
            });
            other.join();
            m_mutexFree.push_back(bFree);
        }
    }
    std::vector<CString>* m_pLog = nullptr;
    std::vector<int> m_done;
    bool m_bProbeMutex = false;
    std::vector<bool> m_mutexFree;
};

TEST_F(BlockLoop, BlockListenersHearOfTheBlockBeforeItsFirstSample)
{
    Build();
    CBlockStartProbe probe(&m_synth, [this] { return Calls(); });
    probe.Register();
    m_synth.RenderBlock(256, nullptr, false);
    m_synth.RenderBlock(64, nullptr, false);
    EXPECT_EQ(probe.m_frames, (std::vector<int>{256, 64}));
    EXPECT_EQ(probe.m_callsAtStart, (std::vector<float>{0.0f, 256.0f}));
    probe.Unregister();
}

// A timed event fires before the first sample whose time reaches it.
TEST_F(BlockLoop, TimedEventsFireAtTheirSample)
{
    Build();
    const int samples[] = {0, 1, 100, 255};
    std::vector<float> seen;
    for (int s : samples) {
        auto* pEvent = new CProbeEvent([this, &seen] { seen.push_back(Calls()); });
        pEvent->m_time = m_synth.GetEventTime() + s / static_cast<double>(m_synth.GetSampleRate());
        m_synth.ScheduleEvent(pEvent);
    }
    m_synth.RenderBlock(256, nullptr, false);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f, 100.0f, 255.0f}));
    EXPECT_EQ(Calls(), 256.0f);
}

// While the transport plays the frame position counts on from the play position; stopped it holds.
TEST_F(BlockLoop, FramePositionFollowsThePlayPosition)
{
    struct Case {
        bool bPlaying;
        double start;
    };
    const Case cases[] = {{true, 1000.0}, {false, 1000.0}, {true, 0.0}};
    for (const Case& c : cases) {
        Build();
        m_synth.GetPlayStateBroadcaster().SetPlaying(c.bPlaying);
        m_synth.SetPlayPosition(c.start);
        m_synth.SetSongPosition(0.0);
        m_output.m_framePositions.assign(256, -1.0f);
        m_synth.RenderBlock(256, nullptr, false);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(m_output.m_framePositions[i], static_cast<float>(c.bPlaying ? c.start + i : c.start))
                << "frame " << i << (c.bPlaying ? " playing" : " stopped");
        EXPECT_EQ(m_synth.GetPlayPosition(), c.bPlaying ? c.start + 256 : c.start);
        // 120 beats a minute: two quarter notes a second.
        EXPECT_NEAR(m_synth.GetSongPosition(), c.bPlaying ? 256.0 * 2.0 / m_synth.GetSampleRate() : 0.0, 1e-9);
    }
}

// Told under the engine mutex, which a removal takes: an end point cannot be removed, and freed,
// while it is told.
TEST_F(BlockLoop, EndPointsAreToldUnderTheMutex)
{
    Build();
    CEndPointProbe endPoint(&m_synth);
    endPoint.m_bProbeMutex = true;
    endPoint.Register();
    m_synth.RenderBlock(32, nullptr, false);
    m_synth.RenderBlock(16, nullptr, false);
    EXPECT_EQ(endPoint.m_done, (std::vector<int>{32, 16}));
    EXPECT_EQ(endPoint.m_mutexFree, (std::vector<bool>{false, false}));
    endPoint.Unregister();
}

// Sections 2, 1, 3 make the per-sample code and section 0 the init code; in each, the output's own
// code comes before that of the registered end points, and every end point takes part in every pass.
TEST_F(BlockLoop, CompileVisitsSectionsInStageOrder)
{
    std::vector<CString> log;
    m_output.m_pLog = &log;
    CEndPointProbe first(&m_synth), second(&m_synth);
    first.m_pLog = &log;
    second.m_pLog = &log;
    first.Register();
    second.Register();
    Build();
    const std::vector<CString> expected = {"own2", "ep2", "ep2", "own1", "ep1", "ep1",
                                           "own3", "ep3", "ep3", "own0", "ep0", "ep0"};
    EXPECT_EQ(log, expected);
    first.Unregister();
    second.Unregister();
    EXPECT_EQ(StageToSection(0), 0);
    EXPECT_EQ(StageToSection(1), 2);
    EXPECT_EQ(StageToSection(2), 1);
    EXPECT_EQ(StageToSection(3), 3);
}

// Device blocks go as slices of at most 8,192 frames, each a whole block with the sequencer's plan
// and finish around it; the host path takes any size in one go and leaves the sequencer alone.
std::vector<int> g_planned;
int g_finished = 0;

TEST_F(BlockLoop, DeviceBlocksAreSliced)
{
    struct Case {
        int nFrames;
        bool bDevice;
        std::vector<int> expectedBlocks;
    };
    const Case cases[] = {
        {20000, true, {8192, 8192, 3616}},
        {8192, true, {8192}},
        {100, true, {100}},
        {20000, false, {20000}},
    };
    GetHostSeam().pfnCreateSeqManager = [](CSynth*) { return reinterpret_cast<CSeqManager*>(&g_finished); };
    GetHostSeam().pfnSeqPlanBlock = [](CSeqManager*, int nFrames) { g_planned.push_back(nFrames); };
    GetHostSeam().pfnSeqFinishBlock = [](CSeqManager*) { ++g_finished; };
    for (const Case& c : cases) {
        CSynth synth;
        CTestOutput output(&synth);
        output.m_body = kCountBody;
        synth.SetActiveAudioOutput(&output);
        output.Rebuild(synth.NewPassId());
        CEndPointProbe endPoint(&synth);
        endPoint.Register();
        g_planned.clear();
        g_finished = 0;
        synth.RenderBlock(c.nFrames, nullptr, c.bDevice);
        EXPECT_EQ(endPoint.m_done, c.expectedBlocks) << c.nFrames;
        EXPECT_EQ(g_planned, c.bDevice ? c.expectedBlocks : std::vector<int>()) << c.nFrames;
        EXPECT_EQ(g_finished, c.bDevice ? static_cast<int>(c.expectedBlocks.size()) : 0);
        EXPECT_EQ(FloatAt(output.GetProcess()->GetDataBlock(), kCountCell), static_cast<float>(c.nFrames));
        endPoint.Unregister();
    }
}

// Silenced, or with no output to run, the block writes zeros and no code runs.
TEST_F(BlockLoop, SilenceWritesZeros)
{
    struct Case {
        bool bSilenced;
        bool bActive;
        float expectedCalls;
        bool bZeros;
    };
    const Case cases[] = {{false, true, 8.0f, false}, {true, true, 0.0f, true}, {false, false, 0.0f, true}};
    for (const Case& c : cases) {
        Build();
        m_synth.m_silenced = c.bSilenced ? 1 : 0;
        m_synth.SetActiveAudioOutput(c.bActive ? &m_output : nullptr);
        std::vector<float> left(8, 0.5f), right(8, 0.5f);
        float* outputs[] = {left.data(), right.data()};
        SBlockIO io;
        io.ppOutputs = outputs;
        io.nOutputs = 2;
        const float before = Calls();
        m_synth.RenderBlock(8, &io, false);
        EXPECT_EQ(Calls() - before, c.expectedCalls);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(left[i], c.bZeros ? 0.0f : 0.5f);
            EXPECT_EQ(right[i], c.bZeros ? 0.0f : 0.5f);
        }
        m_synth.SetActiveAudioOutput(&m_output);
    }
}

// The main process belongs to the active output; a rebuild that changes the data size makes a new
// one, tells the old one's listeners and the main-process listeners.
class CMainProcessProbe : public IMainSoundProcessListener {
public:
    using IMainSoundProcessListener::IMainSoundProcessListener;
    void OnMainSoundProcessCreated() override { m_seen.push_back(m_pSynth->GetMainSoundProcess()); }
    std::vector<CMonoSoundProcess*> m_seen;
};

class CGoneProbe : public IRemoveListener {
public:
    void OnRemove(CMonoSoundProcess* pProcess) override { m_gone.push_back(pProcess); }
    std::vector<CMonoSoundProcess*> m_gone;
};

TEST_F(BlockLoop, RebuildReplacesTheProcessOnlyWhenItsSizeChanges)
{
    CMainProcessProbe listener(&m_synth);
    listener.Register();
    Build();
    CMonoSoundProcess* pFirst = m_output.GetProcess();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(m_synth.GetMainSoundProcess(), pFirst);
    CGoneProbe gone;
    pFirst->AddRemoveListener(&gone);

    Build();
    EXPECT_EQ(m_output.GetProcess(), pFirst);
    m_output.m_nValueBytes = 128;
    Build();
    CMonoSoundProcess* pSecond = m_output.GetProcess();
    EXPECT_NE(pSecond, pFirst);
    EXPECT_EQ(m_synth.GetMainSoundProcess(), pSecond);
    EXPECT_EQ(gone.m_gone, (std::vector<CMonoSoundProcess*>{pFirst}));
    EXPECT_EQ(listener.m_seen, (std::vector<CMonoSoundProcess*>{pFirst, pSecond}));
    listener.Unregister();
}

// The engine's compile road reaches the active output; re-links only once it compiled.
TEST_F(BlockLoop, CompileRoadRebuildsTheActiveOutput)
{
    m_synth.ReLinkAudioOutput(m_synth.NewPassId());
    EXPECT_EQ(m_output.GetProcess(), nullptr) << "re-link before the first compile";
    m_synth.CompileSound();
    ASSERT_NE(m_output.GetProcess(), nullptr);
    m_synth.RenderBlock(4, nullptr, false);
    EXPECT_EQ(Calls(), 4.0f);
    m_output.m_nValueBytes = 256;
    const DWORD passId = m_synth.NewPassId();
    m_synth.ReLinkAudioOutput(passId);
    const int size = m_output.GetProcess()->GetDataSize();
    EXPECT_EQ(size, 12608 + 256);
    m_output.m_nValueBytes = 512;
    m_synth.ReLinkAudioOutput(passId);
    EXPECT_EQ(m_output.GetProcess()->GetDataSize(), size) << "same pass id twice";
}

// A sound reset runs the init code again on the data.
TEST_F(BlockLoop, ResetSoundRunsTheInitCodeAgain)
{
    m_output.m_initBody = kCountBody;
    m_output.m_body.clear();
    Build();
    EXPECT_EQ(Calls(), 1.0f);
    EXPECT_TRUE(m_synth.ResetSound());
    EXPECT_EQ(Calls(), 2.0f);
}

// Once loaded, the engine keeps a timer that fires timed events while no audio block arrives.
TEST_F(BlockLoop, FallbackTimerFiresEventsWithoutAudio)
{
    EXPECT_FALSE(m_synth.GetScheduler()->IsFallbackTimerRunning());
    m_synth.FinishLoad();
    EXPECT_TRUE(m_synth.GetScheduler()->IsFallbackTimerRunning());
    std::atomic<bool> bFired{false};
    auto* pEvent = new CProbeEvent([&bFired] { bFired = true; });
    pEvent->m_time = m_synth.GetEventTime();
    m_synth.ScheduleEvent(pEvent);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!bFired && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(bFired);
    m_synth.StopFallbackTimer();
}

// The audio thread allocates nothing once the lists have settled: listeners, end points, code
// calls and timed events included.
TEST_F(BlockLoop, BlocksAllocateNothing)
{
    Build();
    CBlockStartProbe probe(&m_synth, [] { return 0.0f; });
    probe.m_frames.reserve(64);
    probe.m_callsAtStart.reserve(64);
    probe.Register();
    CEndPointProbe endPoint(&m_synth);
    endPoint.m_done.reserve(64);
    endPoint.Register();
    int fired = 0;
    for (int i = 1; i <= 8; ++i) {
        auto* pEvent = new CProbeEvent([&fired] { ++fired; });
        pEvent->m_time = m_synth.GetEventTime() + 37.0 * i / m_synth.GetSampleRate();
        m_synth.ScheduleEvent(pEvent);
    }
    m_synth.RenderBlock(16, nullptr, false);
    t_nAllocations = 0;
    t_bCountAllocations = true;
    for (int i = 0; i < 10; ++i)
        m_synth.RenderBlock(64, nullptr, true);
    t_bCountAllocations = false;
    EXPECT_EQ(t_nAllocations, 0);
    EXPECT_EQ(fired, 8);
    probe.Unregister();
    endPoint.Unregister();
}

}  // namespace
