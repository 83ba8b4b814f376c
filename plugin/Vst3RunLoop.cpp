#include "plugin/Vst3RunLoop.h"

#include "platform/win32/Window.h"
#include "plugin/Vst3TimerThread.h"

CVst3RunLoopLink* CVst3RunLoopLink::Create(qvst::IRunLoop* pRunLoop) { return new CVst3RunLoopLink(pRunLoop); }

CVst3RunLoopLink::CVst3RunLoopLink(qvst::IRunLoop* pRunLoop)
{
    m_runLoop.Set(pRunLoop);
    if (!pRunLoop)
        return;
    m_bTimer = pRunLoop->registerTimer(this, kPeriodMs) == qvst::kResultOk;
    CVst3TimerThread::EnterRunLoop();
    WatchConnection();
}

CVst3RunLoopLink::~CVst3RunLoopLink() { Unlink(); }

void CVst3RunLoopLink::Unlink()
{
    qvst::IRunLoop* pRunLoop = m_runLoop.Get();
    if (!pRunLoop)
        return;
    // Kept until the end: an unregistration may release the host's references to this object.
    addRef();
    if (m_fd >= 0)
        pRunLoop->unregisterEventHandler(this);
    if (m_bTimer)
        pRunLoop->unregisterTimer(this);
    m_fd = -1;
    m_bTimer = false;
    m_runLoop.Reset();
    CVst3TimerThread::LeaveRunLoop();
    release();
}

void CVst3RunLoopLink::WatchConnection()
{
    qvst::IRunLoop* pRunLoop = m_runLoop.Get();
    const int fd = X11ConnectionFd();
    if (!pRunLoop || m_fd >= 0 || fd < 0)
        return;
    if (pRunLoop->registerEventHandler(this, fd) == qvst::kResultOk)
        m_fd = fd;
}

qvst::tresult CVst3RunLoopLink::queryInterface(const qvst::TUID iid, void** obj)
{
    if (!obj)
        return qvst::kInvalidArgument;
    *obj = nullptr;
    if (qvst::SameUid(iid, qvst::FUnknown::iid) || qvst::SameUid(iid, qvst::IEventHandler::iid))
        *obj = static_cast<qvst::IEventHandler*>(this);
    else if (qvst::SameUid(iid, qvst::ITimerHandler::iid))
        *obj = static_cast<qvst::ITimerHandler*>(this);
    else
        return qvst::kNoInterface;
    addRef();
    return qvst::kResultOk;
}

qvst::uint32 CVst3RunLoopLink::release()
{
    const qvst::uint32 n = --m_refs;
    if (n == 0)
        delete this;
    return n;
}

void CVst3RunLoopLink::onFDIsSet(qvst::FileDescriptor fd)
{
    (void)fd;
    if (m_runLoop.Get())
        PumpMessages();
}

void CVst3RunLoopLink::onTimer()
{
    if (!m_runLoop.Get())
        return;
    // The connection may have been opened since (by another instance's view).
    WatchConnection();
    PumpMessages();
}
