#pragma once
// The plug-in's own main-thread stand-in: while any plug-in instance lives, a thread of the
// plug-in pumps the process's thread timers (the central tickers and every other windowless
// timer) every 10 ms. On Linux no message loop of the host's thread is ours, and a host may offer
// no run loop while the editor is closed. It runs no window messages. While a host's run loop is
// linked, that loop pumps the thread timers and this thread leaves them alone.

#include <thread>

class CVst3TimerThread {
public:
    static constexpr unsigned kPeriodMs = 10;
    // The first acquire starts the thread, the last release stops and joins it. Host main thread.
    static void Acquire();
    static void Release();
    // The running thread's id; a default id while none runs. Any thread.
    static std::thread::id GetThreadId();
    // A host run loop took over the thread timers / gave them back (counted). Any thread.
    static void EnterRunLoop();
    static void LeaveRunLoop();
    static bool IsLeftToRunLoop();

    // While held, the thread pumps no timer: an engine being built or taken down on the host's
    // main thread registers and drops tickers and timers that a pump would walk meanwhile. Also
    // from inside a timer callback.
    class CHold {
    public:
        CHold();
        ~CHold();
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;
    };
};
