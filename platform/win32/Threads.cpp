#include "platform/win32/Threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <unordered_map>

#include "platform/win32/LastError.h"
#include "platform/win32/Threads_p.h"
#include "platform/win32/Time.h"

namespace {

// Leaked on purpose: detached threads may still close handles while the process exits.
std::mutex& TheKernelLock()
{
    static std::mutex* pLock = new std::mutex;
    return *pLock;
}

struct CHandleTable {
    std::mutex lock;
    std::unordered_map<UINT_PTR, std::shared_ptr<CKernelObject>> objects;
    UINT_PTR nextHandle = 4;
};

CHandleTable& Handles()
{
    static CHandleTable* pTable = new CHandleTable;
    return *pTable;
}

const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

class CKernelThread : public CKernelObject {
public:
    explicit CKernelThread(DWORD tid) : m_tid(tid) {}
    bool IsSignaled(DWORD) const override { return m_bDone; }

    const DWORD m_tid;
    LPTHREAD_START_ROUTINE m_pfnStart = nullptr;
    LPVOID m_pParam = nullptr;
    // The fields below are guarded by the kernel lock.
    bool m_bDone = false;
    DWORD m_exitCode = STILL_ACTIVE;
    int m_nPriority = THREAD_PRIORITY_NORMAL;
    DWORD m_nSuspend = 0;
    std::condition_variable m_resumed;
};

// The calling thread's object; threads this layer did not start get one on first use, done when they end.
struct CThreadSelf {
    std::shared_ptr<CKernelThread> pThread;
    ~CThreadSelf()
    {
        if (!pThread)
            return;
        std::lock_guard<std::mutex> guard(TheKernelLock());
        if (!pThread->m_bDone) {
            pThread->m_bDone = true;
            pThread->m_exitCode = 0;
            pThread->WakeWaiters();
        }
    }
};

std::atomic<DWORD> g_nextTid{1};
thread_local DWORD t_tid = 0;
thread_local CThreadSelf t_self;

DWORD NewThreadId()
{
    // Windows thread ids are non-zero multiples of 4; ours are never reused.
    return g_nextTid.fetch_add(1, std::memory_order_relaxed) * 4;
}

std::shared_ptr<CKernelThread> CurrentThreadObject()
{
    if (!t_self.pThread)
        t_self.pThread = std::make_shared<CKernelThread>(GetCurrentThreadId());
    return t_self.pThread;
}

void* ThreadMain(void* pv)
{
    auto* pHolder = static_cast<std::shared_ptr<CKernelThread>*>(pv);
    std::shared_ptr<CKernelThread> pThread = std::move(*pHolder);
    delete pHolder;

    t_tid = pThread->m_tid;
    t_self.pThread = pThread;
    {
        std::unique_lock<std::mutex> lock(TheKernelLock());
        pThread->m_resumed.wait(lock, [&] { return pThread->m_nSuspend == 0; });
    }
    DWORD exitCode = pThread->m_pfnStart(pThread->m_pParam);
    std::lock_guard<std::mutex> guard(TheKernelLock());
    pThread->m_exitCode = exitCode;
    pThread->m_bDone = true;
    pThread->WakeWaiters();
    return nullptr;
}

using Clock = std::chrono::steady_clock;

} // namespace

struct CKernelWaiter {
    std::condition_variable cv;
};

namespace {
thread_local CKernelWaiter t_waiter;
}

class CKernelWait {
public:
    static void Register(CKernelObject* p, CKernelWaiter* pWaiter) { p->m_waiters.push_back(pWaiter); }
    static void Unregister(CKernelObject* p, CKernelWaiter* pWaiter)
    {
        auto& v = p->m_waiters;
        v.erase(std::remove(v.begin(), v.end(), pWaiter), v.end());
    }
};

void CKernelObject::WakeWaiters()
{
    for (CKernelWaiter* pWaiter : m_waiters)
        pWaiter->cv.notify_one();
}

std::mutex& KernelLock() { return TheKernelLock(); }

HANDLE KernelNewHandle(std::shared_ptr<CKernelObject> pObject)
{
    if (!pObject)
        return nullptr;
    CHandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    UINT_PTR value = table.nextHandle;
    table.nextHandle += 4;
    table.objects.emplace(value, std::move(pObject));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<CKernelObject> KernelObjectFromHandle(HANDLE h)
{
    if (h == kCurrentThreadPseudo)
        return CurrentThreadObject();
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return nullptr;
    CHandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<UINT_PTR>(h));
    return it == table.objects.end() ? nullptr : it->second;
}

DWORD KernelWait(CKernelObject* const* ppObjects, DWORD nCount, bool bWaitAll, DWORD dwMilliseconds)
{
    if (ppObjects == nullptr || nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS)
        return WAIT_FAILED;
    for (DWORD i = 0; i < nCount; ++i)
        if (ppObjects[i] == nullptr)
            return WAIT_FAILED;

    const DWORD tid = GetCurrentThreadId();
    const bool bTimed = dwMilliseconds != INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(bTimed ? dwMilliseconds : 0);
    // Touched on a thread's first real wait only: a thread-local with a destructor allocates when
    // first touched, and a try (the audio thread's) never waits.
    CKernelWaiter* pWaiter = nullptr;

    std::unique_lock<std::mutex> lock(TheKernelLock());
    bool bRegistered = false;
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        if (bWaitAll) {
            bool bAll = true;
            for (DWORD i = 0; i < nCount && bAll; ++i)
                bAll = ppObjects[i]->IsSignaled(tid);
            if (bAll) {
                for (DWORD i = 0; i < nCount; ++i)
                    ppObjects[i]->OnWaitSatisfied(tid);
                result = WAIT_OBJECT_0;
                break;
            }
        } else {
            DWORD i = 0;
            while (i < nCount && !ppObjects[i]->IsSignaled(tid))
                ++i;
            if (i < nCount) {
                ppObjects[i]->OnWaitSatisfied(tid);
                result = WAIT_OBJECT_0 + i;
                break;
            }
        }
        if (bTimed && Clock::now() >= deadline)
            break;
        if (!bRegistered) {
            pWaiter = &t_waiter;
            for (DWORD i = 0; i < nCount; ++i)
                CKernelWait::Register(ppObjects[i], pWaiter);
            bRegistered = true;
        }
        if (bTimed)
            pWaiter->cv.wait_until(lock, deadline);
        else
            pWaiter->cv.wait(lock);
    }
    if (bRegistered)
        for (DWORD i = 0; i < nCount; ++i)
            CKernelWait::Unregister(ppObjects[i], pWaiter);
    return result;
}

void CKernelEvent::OnWaitSatisfied(DWORD)
{
    if (!m_bManualReset)
        m_bSignaled = false;
}

void CKernelEvent::Set()
{
    m_bSignaled = true;
    WakeWaiters();
}

void CKernelEvent::Reset() { m_bSignaled = false; }

void CKernelMutex::OnWaitSatisfied(DWORD tid)
{
    m_ownerTid = tid;
    ++m_nCount;
}

bool CKernelMutex::Release()
{
    if (m_ownerTid == 0 || m_ownerTid != GetCurrentThreadId())
        return false;
    if (--m_nCount == 0) {
        m_ownerTid = 0;
        WakeWaiters();
    }
    return true;
}

bool CKernelSemaphore::Release(LONG lCount, LONG* pPrevious)
{
    if (lCount <= 0 || lCount > m_lMaximum - m_lCount)
        return false;
    if (pPrevious)
        *pPrevious = m_lCount;
    m_lCount += lCount;
    WakeWaiters();
    return true;
}

namespace {

// The object behind h when it is of kind T; otherwise ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> Lookup(HANDLE h)
{
    std::shared_ptr<T> p = KernelObjectFromHandleAs<T>(h);
    if (!p)
        SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

BOOL Fail(DWORD dwError)
{
    SetLastError(dwError);
    return FALSE;
}

} // namespace

// ---- threads

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (lpStartAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pThread = std::make_shared<CKernelThread>(NewThreadId());
    pThread->m_pfnStart = lpStartAddress;
    pThread->m_pParam = lpParameter;
    pThread->m_nSuspend = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize != 0) {
        // Round up to whole pages and to at least what the C library needs.
        const SIZE_T page = 4096;
        SIZE_T size = std::max<SIZE_T>(dwStackSize, PTHREAD_STACK_MIN);
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    HANDLE h = KernelNewHandle(pThread);
    auto* pHolder = new std::shared_ptr<CKernelThread>(pThread);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadMain, pHolder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete pHolder;
        CloseHandle(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId)
        *lpThreadId = pThread->m_tid;
    return h;
}

DWORD ResumeThread(HANDLE hThread)
{
    auto pThread = Lookup<CKernelThread>(hThread);
    if (!pThread)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> guard(TheKernelLock());
    DWORD previous = pThread->m_nSuspend;
    if (previous > 0 && --pThread->m_nSuspend == 0)
        pThread->m_resumed.notify_one();
    return previous;
}

DWORD GetCurrentThreadId()
{
    if (t_tid == 0)
        t_tid = NewThreadId();
    return t_tid;
}

HANDLE GetCurrentThread() { return kCurrentThreadPseudo; }

DWORD GetThreadId(HANDLE hThread)
{
    auto pThread = Lookup<CKernelThread>(hThread);
    return pThread ? pThread->m_tid : 0;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto pThread = Lookup<CKernelThread>(hThread);
    if (!pThread)
        return FALSE;
    if (lpExitCode == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(TheKernelLock());
    *lpExitCode = pThread->m_exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    if (nPriority < THREAD_PRIORITY_IDLE || nPriority > THREAD_PRIORITY_TIME_CRITICAL)
        return Fail(ERROR_INVALID_PARAMETER);
    auto pThread = Lookup<CKernelThread>(hThread);
    if (!pThread)
        return FALSE;
    std::lock_guard<std::mutex> guard(TheKernelLock());
    pThread->m_nPriority = nPriority;
    return TRUE;
}

int GetThreadPriority(HANDLE hThread)
{
    auto pThread = Lookup<CKernelThread>(hThread);
    if (!pThread)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(TheKernelLock());
    return pThread->m_nPriority;
}

// ---- events, mutexes, semaphores

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR)
{
    return KernelNewHandle(std::make_shared<CKernelEvent>(bManualReset != FALSE, bInitialState != FALSE));
}

BOOL SetEvent(HANDLE hEvent)
{
    auto pEvent = Lookup<CKernelEvent>(hEvent);
    if (!pEvent)
        return FALSE;
    std::lock_guard<std::mutex> guard(TheKernelLock());
    pEvent->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    auto pEvent = Lookup<CKernelEvent>(hEvent);
    if (!pEvent)
        return FALSE;
    std::lock_guard<std::mutex> guard(TheKernelLock());
    pEvent->Reset();
    return TRUE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR)
{
    return KernelNewHandle(std::make_shared<CKernelMutex>(bInitialOwner ? GetCurrentThreadId() : 0));
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto pMutex = Lookup<CKernelMutex>(hMutex);
    if (!pMutex)
        return FALSE;
    std::lock_guard<std::mutex> guard(TheKernelLock());
    return pMutex->Release() ? TRUE : Fail(ERROR_NOT_OWNER);
}

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR)
{
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return KernelNewHandle(std::make_shared<CKernelSemaphore>(lInitialCount, lMaximumCount));
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
    auto pSemaphore = Lookup<CKernelSemaphore>(hSemaphore);
    if (!pSemaphore)
        return FALSE;
    if (lReleaseCount <= 0)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(TheKernelLock());
    return pSemaphore->Release(lReleaseCount, lpPreviousCount) ? TRUE : Fail(ERROR_TOO_MANY_POSTS);
}

// ---- waits and handles

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    std::shared_ptr<CKernelObject> pObject = Lookup<CKernelObject>(hHandle);
    if (!pObject)
        return WAIT_FAILED;
    CKernelObject* p = pObject.get();
    return KernelWait(&p, 1, false, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (lpHandles == nullptr || nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::shared_ptr<CKernelObject> objects[MAXIMUM_WAIT_OBJECTS];
    CKernelObject* pointers[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < nCount; ++i) {
        objects[i] = Lookup<CKernelObject>(lpHandles[i]);
        if (!objects[i])
            return WAIT_FAILED;
        pointers[i] = objects[i].get();
    }
    return KernelWait(pointers, nCount, bWaitAll != FALSE, dwMilliseconds);
}

BOOL CloseHandle(HANDLE hObject)
{
    if (hObject == kCurrentThreadPseudo)
        return TRUE;
    std::shared_ptr<CKernelObject> pObject;
    {
        CHandleTable& table = Handles();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<UINT_PTR>(hObject));
        if (it == table.objects.end())
            return Fail(ERROR_INVALID_HANDLE);
        pObject = std::move(it->second);
        table.objects.erase(it);
    }
    // The object may end here, outside every lock, so its destructor may release what it holds.
    pObject.reset();
    return TRUE;
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD SleepEx(DWORD dwMilliseconds, BOOL bAlertable)
{
    (void)bAlertable;
    if (IsFakeClock() && dwMilliseconds != INFINITE)
        AdvanceFakeClock(dwMilliseconds);
    else
        Sleep(dwMilliseconds);
    return 0;
}

BOOL SwitchToThread()
{
    sched_yield();
    return TRUE;
}

// ---- critical sections

namespace {

// A mutex and a condition rather than a recursive timed mutex: the waits stay on the steady clock
// and the thread sanitizer follows them.
struct CCriticalSectionImpl {
    std::mutex lock;
    std::condition_variable released;
    DWORD ownerTid = 0;
    LONG nRecursion = 0;
};

CCriticalSectionImpl* SectionImpl(LPCRITICAL_SECTION p)
{
    std::atomic_ref<void*> impl(p->pImpl);
    void* pCurrent = impl.load(std::memory_order_acquire);
    if (pCurrent)
        return static_cast<CCriticalSectionImpl*>(pCurrent);
    // A zero-filled section: made on first use; the loser of a race frees its copy.
    auto* pNew = new CCriticalSectionImpl;
    void* pExpected = nullptr;
    if (impl.compare_exchange_strong(pExpected, pNew, std::memory_order_acq_rel))
        return pNew;
    delete pNew;
    return static_cast<CCriticalSectionImpl*>(pExpected);
}

// dwMilliseconds 0 tries once; INFINITE waits as long as it takes.
bool EnterSection(LPCRITICAL_SECTION lpCriticalSection, DWORD dwMilliseconds)
{
    if (!lpCriticalSection)
        return false;
    CCriticalSectionImpl* pImpl = SectionImpl(lpCriticalSection);
    const DWORD tid = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(pImpl->lock);
    if (pImpl->ownerTid != tid) {
        auto isFree = [pImpl] { return pImpl->ownerTid == 0; };
        if (dwMilliseconds == INFINITE)
            pImpl->released.wait(lock, isFree);
        else if (!pImpl->released.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), isFree))
            return false;
        pImpl->ownerTid = tid;
    }
    ++pImpl->nRecursion;
    return true;
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (lpCriticalSection)
        lpCriticalSection->pImpl = new CCriticalSectionImpl;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD)
{
    if (!lpCriticalSection)
        return FALSE;
    InitializeCriticalSection(lpCriticalSection);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { EnterSection(lpCriticalSection, INFINITE); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    return EnterSection(lpCriticalSection, 0) ? TRUE : FALSE;
}

BOOL EnterCriticalSectionTimed(LPCRITICAL_SECTION lpCriticalSection, DWORD dwMilliseconds)
{
    return EnterSection(lpCriticalSection, dwMilliseconds) ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (!lpCriticalSection)
        return;
    auto* pImpl = static_cast<CCriticalSectionImpl*>(
        std::atomic_ref<void*>(lpCriticalSection->pImpl).load(std::memory_order_acquire));
    if (!pImpl)
        return;
    std::lock_guard<std::mutex> guard(pImpl->lock);
    // A leave by a thread that does not hold the section is dropped.
    if (pImpl->ownerTid != GetCurrentThreadId())
        return;
    if (--pImpl->nRecursion == 0) {
        pImpl->ownerTid = 0;
        pImpl->released.notify_one();
    }
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (!lpCriticalSection)
        return;
    delete static_cast<CCriticalSectionImpl*>(lpCriticalSection->pImpl);
    lpCriticalSection->pImpl = nullptr;
}
