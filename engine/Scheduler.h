#pragma once
// The engine's timed-event scheduler: one clock in seconds and two queues. The timed heap fires
// sample-accurately inside audio blocks (or from the fallback timer while no audio runs); the
// main-thread heap fires from the user-interface pump. Events fire in time order, equal times in
// the order queued, each under the global engine mutex except the pop-up events. An exception
// thrown by an event ends that event only. A pass fires only the events queued and due when it
// began, so an event that queues another for now is not fired again in the same pass.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/Types.h"

class CInst;
class CTimedEventBase;

class CEventScheduler {
public:
    // Events one pass fires at most; the owner of the next one is switched off (on the main thread).
    static constexpr int kMaxEventsPerPass = 10000;
    // The fallback timer's period, and the audio silence after which it fires timed events.
    static constexpr DWORD kFallbackPeriodMs = 10;
    static constexpr DWORD kFallbackSilenceMs = 1000;

    CEventScheduler();
    // Stops the fallback timer and disposes every queued event.
    ~CEventScheduler();
    CEventScheduler(const CEventScheduler&) = delete;
    CEventScheduler& operator=(const CEventScheduler&) = delete;

    // Any thread. The scheduler owns the event from here on.
    void ScheduleEvent(CTimedEventBase* pEvent);
    void PostEvent(CTimedEventBase* pEvent);
    // Any thread. Disposes (bDispose) or deletes every queued event of both heaps whose owner, or
    // whose target connector's component, is pOwner, unless its kind is one of keepKinds.
    void CancelEvents(CInst* pOwner, bool bDispose, const std::vector<int>& keepKinds);

    // The clock in seconds. Any thread.
    double GetTime() const { return m_now.load(std::memory_order_acquire); }
    double GetSampleRate() const { return m_sampleRate; }
    // Under the global engine mutex. The clock goes on from where it is at the new rate.
    void SetSampleRate(double rate);

    // User-interface thread: fires the posted events that are due, then the post-pass. A call from
    // inside a firing event is safe.
    void PumpPosted();
    // Run after the due posted events of every pump pass (the engine's redraw drain).
    void SetPostPass(std::function<void()> postPass);

    // Audio thread, under the global engine mutex: renders nFrames samples through
    // render(first, count) in runs, firing each timed event before the first sample whose time has
    // reached the event's time. The clock advances by 1/rate per sample.
    void RenderBlock(int nFrames, const std::function<void(int first, int count)>& render);
    // The steps of RenderBlock, for a block loop of its own: fire what is due now; the samples to
    // render before the next timed event is due (at least 1, at most nMax); advance the clock.
    void FireDueTimed();
    int SamplesUntilNextTimed(int nMax) const;
    void AdvanceSamples(int nSamples);
    // Audio thread: an audio block has arrived (RenderBlock calls it).
    void NoteBlockArrived();

    // Fallback timer thread: while no block has arrived for kFallbackSilenceMs, advances the clock
    // by the elapsed monotonic time and fires the due timed events.
    void OnFallbackTick();
    // Main thread. The timer thread calls OnFallbackTick every kFallbackPeriodMs until stopped.
    void StartFallbackTimer();
    void StopFallbackTimer();
    bool IsFallbackTimerRunning() const { return m_fallbackThread.joinable(); }
    // The monotonic millisecond clock the fallback rule reads (GetTickCount64 unless a test sets one).
    void SetMillisecondClock(std::function<ULONGLONG()> clock);

    // Any thread.
    size_t GetScheduledCount() const;
    size_t GetPostedCount() const;
    // The heaps' lock, which a block that fires events takes for each heap step.
    const std::mutex& GetHeapLock() const { return m_lock; }

private:
    struct SEntry {
        double time;
        std::uint64_t seq;
        CTimedEventBase* pEvent;
        bool operator<(const SEntry& o) const { return time < o.time || (time == o.time && seq < o.seq); }
    };
    using Heap = std::set<SEntry>;
    // Entries kept for reuse, so that the audio thread, which takes entries out as it fires them
    // and puts some in, neither frees nor allocates them.
    static constexpr size_t kSpareEntries = 256;

    void Queue(Heap& heap, CTimedEventBase* pEvent);
    // Under m_lock: takes the entry out of the heap, keeping its node while there is room.
    CTimedEventBase* TakeOut(Heap& heap, Heap::iterator it);
    // Fires the events of heap that are due at now and were queued before the pass began.
    void FirePass(Heap& heap, double now);
    void FireOne(CTimedEventBase* pEvent);
    void PostSwitchOff(CInst* pOwner);
    ULONGLONG NowMs() const;
    void PublishTime();

    // Under m_lock, after every change of m_timed.
    void NoteTimedChanged();

    mutable std::mutex m_lock;   // both heaps and the sequence counter; a leaf lock
    Heap m_timed;
    // The time of the first timed event, infinity when none: the block loop reads it without the
    // heaps' lock, so a block with nothing due takes no lock but the engine's.
    std::atomic<double> m_firstTimed{std::numeric_limits<double>::infinity()};
    Heap m_posted;
    std::vector<Heap::node_type> m_spare;   // never beyond its reserved size
    std::uint64_t m_nextSeq = 0;

    // The clock: m_baseTime plus m_samples at m_sampleRate; changed under the global engine mutex.
    double m_baseTime = 0.0;
    std::uint64_t m_samples = 0;
    double m_sampleRate = 44100.0;
    std::atomic<double> m_now{0.0};

    std::function<void()> m_postPass;

    std::function<ULONGLONG()> m_msClock;
    std::atomic<ULONGLONG> m_lastBlockMs{0};
    std::atomic<bool> m_bBlockSeen{false};
    ULONGLONG m_lastAdvanceMs = 0;
    bool m_bAdvanceSeen = false;

    std::thread m_fallbackThread;
    std::mutex m_fallbackLock;
    std::condition_variable m_fallbackWake;
    bool m_bFallbackStop = false;
};
