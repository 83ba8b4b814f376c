#pragma once
// What the plug-in registers on a host's run loop: a 10 ms timer and, once the X connection is
// open, a handler of its descriptor; both run the window layer's pump (X events, sent and posted
// messages, window timers, paints, the thread timers). While any run loop is linked the plug-in's
// own thread leaves the thread timers to it. Host main thread.

#include <atomic>

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Ref.h"

class CVst3RunLoopLink final : public qvst::IEventHandler, public qvst::ITimerHandler {
public:
    static constexpr qvst::TimerInterval kPeriodMs = 10;
    // Registers on the run loop at once; a null run loop gives a link that does nothing.
    static CVst3RunLoopLink* Create(qvst::IRunLoop* pRunLoop);
    // Unregisters everything and drops the run loop; the object lives on while the host holds it.
    void Unlink();
    // Registers the descriptor handler when the X connection is open and it is not registered yet.
    void WatchConnection();
    qvst::IRunLoop* GetRunLoop() const { return m_runLoop.Get(); }
    bool IsWatchingConnection() const { return m_fd >= 0; }

    qvst::tresult queryInterface(const qvst::TUID iid, void** obj) override;
    qvst::uint32 addRef() override { return ++m_refs; }
    qvst::uint32 release() override;
    void onFDIsSet(qvst::FileDescriptor fd) override;
    void onTimer() override;

private:
    explicit CVst3RunLoopLink(qvst::IRunLoop* pRunLoop);
    ~CVst3RunLoopLink();
    std::atomic<qvst::uint32> m_refs{1};
    qvst::CRef<qvst::IRunLoop> m_runLoop;
    bool m_bTimer = false;
    int m_fd = -1;
};
