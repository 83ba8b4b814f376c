#include "plugin/Vst3TimerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/Timers.h"
#include "platform/win32/Time.h"

namespace {

// Each run has its own stop flag, so that a new run that starts while the last one ends is not
// stopped or kept alive by the other's flag.
struct SRun {
    bool bStop = false;
};

struct SState {
    std::mutex lock;
    std::condition_variable wake;
    int users = 0;
    std::shared_ptr<SRun> run;
    std::thread thread;
    std::atomic<std::thread::id> id{};
    std::atomic<int> runLoops{0};
    // Held by each pump of the thread and by CHold; recursive, as a callback may take down an
    // instance.
    std::recursive_mutex pumping;
    // A host may exit with instances still alive: the thread is stopped here, as destroying it
    // running ends the process.
    ~SState()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (run)
                run->bStop = true;
        }
        wake.notify_all();
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else if (thread.joinable())
            thread.detach();
    }
};

SState& State()
{
    static SState s;
    return s;
}

void Run(std::shared_ptr<SRun> run)
{
    SState& s = State();
    std::unique_lock<std::mutex> lock(s.lock);
    while (!run->bStop) {
        lock.unlock();
        if (s.runLoops.load() == 0) {
            std::lock_guard<std::recursive_mutex> pumping(s.pumping);
            CThreadTimerTable::Get().Pump(GetTickCount64());
        }
        lock.lock();
        s.wake.wait_for(lock, std::chrono::milliseconds(CVst3TimerThread::kPeriodMs), [&] { return run->bStop; });
    }
}

} // namespace

void CVst3TimerThread::Acquire()
{
    SState& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.users++ > 0)
        return;
    s.run = std::make_shared<SRun>();
    s.thread = std::thread(Run, s.run);
    s.id.store(s.thread.get_id());
}

void CVst3TimerThread::Release()
{
    SState& s = State();
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        if (s.users == 0 || --s.users > 0)
            return;
        s.run->bStop = true;
        s.run.reset();
        finished = std::move(s.thread);
        s.id.store(std::thread::id());
    }
    s.wake.notify_all();
    // A release from inside a timer callback cannot join its own thread; it lets it end.
    if (finished.get_id() == std::this_thread::get_id())
        finished.detach();
    else if (finished.joinable())
        finished.join();
}

std::thread::id CVst3TimerThread::GetThreadId() { return State().id.load(); }

void CVst3TimerThread::EnterRunLoop() { ++State().runLoops; }

void CVst3TimerThread::LeaveRunLoop()
{
    SState& s = State();
    int n = s.runLoops.load();
    while (n > 0 && !s.runLoops.compare_exchange_weak(n, n - 1)) {
    }
}

bool CVst3TimerThread::IsLeftToRunLoop() { return State().runLoops.load() > 0; }

CVst3TimerThread::CHold::CHold() { State().pumping.lock(); }

CVst3TimerThread::CHold::~CHold() { State().pumping.unlock(); }
