#pragma once
// The object model behind HANDLE, for the layers that add their own kinds of handle (processes,
// files, timers). One process-wide lock guards every object's signal state and its waiters, so a
// wait for several objects sees them all at one instant.
//
// A new kind derives from CKernelObject, changes its state under KernelLock() and calls
// WakeWaiters() when it may have become signalled. CloseHandle drops the table's reference; the
// object lives while anyone else (a running thread, a wait in progress) still holds one.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/Threads.h"

struct CKernelWaiter;

class CKernelObject {
public:
    CKernelObject() = default;
    CKernelObject(const CKernelObject&) = delete;
    CKernelObject& operator=(const CKernelObject&) = delete;
    virtual ~CKernelObject() = default;

    // Called with KernelLock() held: would a wait by thread tid be satisfied now?
    virtual bool IsSignaled(DWORD tid) const = 0;
    // Called with KernelLock() held when a wait by tid is satisfied: take what the wait consumes.
    virtual void OnWaitSatisfied(DWORD tid) { (void)tid; }

    // Call with KernelLock() held: every thread waiting on this object checks again.
    void WakeWaiters();

private:
    friend class CKernelWait;
    std::vector<CKernelWaiter*> m_waiters;
};

std::mutex& KernelLock();

// A new handle for pObject (never null, never reused).
HANDLE KernelNewHandle(std::shared_ptr<CKernelObject> pObject);
// The object behind h (GetCurrentThread()'s pseudo handle included), or null.
std::shared_ptr<CKernelObject> KernelObjectFromHandle(HANDLE h);
template <class T>
std::shared_ptr<T> KernelObjectFromHandleAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(KernelObjectFromHandle(h));
}

// Waits as WaitForMultipleObjects does; the caller keeps the objects alive. Takes KernelLock() itself.
DWORD KernelWait(CKernelObject* const* ppObjects, DWORD nCount, bool bWaitAll, DWORD dwMilliseconds);

class CKernelEvent : public CKernelObject {
public:
    CKernelEvent(bool bManualReset, bool bInitialState) : m_bManualReset(bManualReset), m_bSignaled(bInitialState) {}
    bool IsSignaled(DWORD) const override { return m_bSignaled; }
    void OnWaitSatisfied(DWORD) override;
    void Set();
    void Reset();

private:
    bool m_bManualReset;
    bool m_bSignaled;
};

class CKernelMutex : public CKernelObject {
public:
    explicit CKernelMutex(DWORD ownerTid) : m_ownerTid(ownerTid), m_nCount(ownerTid ? 1 : 0) {}
    bool IsSignaled(DWORD tid) const override { return m_ownerTid == 0 || m_ownerTid == tid; }
    void OnWaitSatisfied(DWORD tid) override;
    // False when the calling thread does not own it.
    bool Release();

private:
    DWORD m_ownerTid;
    LONG m_nCount;
};

class CKernelSemaphore : public CKernelObject {
public:
    CKernelSemaphore(LONG lInitial, LONG lMaximum) : m_lCount(lInitial), m_lMaximum(lMaximum) {}
    bool IsSignaled(DWORD) const override { return m_lCount > 0; }
    void OnWaitSatisfied(DWORD) override { --m_lCount; }
    bool Release(LONG lCount, LONG* pPrevious);

private:
    LONG m_lCount;
    LONG m_lMaximum;
};

// Timed entry into a critical section (for CCriticalSection::Lock with a time-out).
BOOL EnterCriticalSectionTimed(LPCRITICAL_SECTION lpCriticalSection, DWORD dwMilliseconds);
