#include "tests/support/RealtimeProbe.h"

#include <cxxabi.h>
#include <errno.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARNEL_PROBE_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUARNEL_PROBE_OFF 1
#endif
#endif

#ifndef QUARNEL_PROBE_OFF

extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

constexpr int kMaxFrames = 64;
constexpr int kMaxAllowed = 16;

// Initial-exec: reading them never allocates, not even on a thread's first call.
__attribute__((tls_model("initial-exec"))) thread_local bool t_bMarked = false;
// Set while the hook itself runs (taking the stack may allocate the first time).
__attribute__((tls_model("initial-exec"))) thread_local bool t_bInHook = false;

std::atomic<long long> g_allocations{0}, g_frees{0}, g_locks{0}, g_waits{0}, g_allowedLocks{0};
std::atomic<const void*> g_allowed[kMaxAllowed];

// The first offence: claimed once, then written by the claiming thread and published.
std::atomic<bool> g_bClaimed{false};
std::atomic<bool> g_bWritten{false};
const char* g_pszOffence = nullptr;
std::size_t g_offenceBytes = 0;
void* g_frames[kMaxFrames];
int g_nFrames = 0;

enum class EKind { Allocation, Free, Lock, Wait };

void Offend(EKind kind, const char* pszWhat, std::size_t n)
{
    t_bInHook = true;
    switch (kind) {
    case EKind::Allocation: g_allocations.fetch_add(1, std::memory_order_relaxed); break;
    case EKind::Free: g_frees.fetch_add(1, std::memory_order_relaxed); break;
    case EKind::Lock: g_locks.fetch_add(1, std::memory_order_relaxed); break;
    case EKind::Wait: g_waits.fetch_add(1, std::memory_order_relaxed); break;
    }
    if (!g_bClaimed.exchange(true, std::memory_order_acq_rel)) {
        g_pszOffence = pszWhat;
        g_offenceBytes = n;
        g_nFrames = backtrace(g_frames, kMaxFrames);
        g_bWritten.store(true, std::memory_order_release);
    }
    t_bInHook = false;
}

inline bool Watched() { return t_bMarked && !t_bInHook; }

inline void OnAllocation(const char* pszWhat, std::size_t n)
{
    if (Watched())
        Offend(EKind::Allocation, pszWhat, n);
}

void OnLock(const char* pszWhat, const void* pLock)
{
    if (!Watched())
        return;
    for (const auto& allowed : g_allowed)
        if (allowed.load(std::memory_order_relaxed) == pLock) {
            g_allowedLocks.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    Offend(EKind::Lock, pszWhat, 0);
}

// The C library's own lock functions, found once; a call before that finds them on its way.
template <class F>
struct SNext {
    const char* pszName;
    std::atomic<F> pFunction{nullptr};
    F Get()
    {
        F p = pFunction.load(std::memory_order_acquire);
        if (!p) {
            p = reinterpret_cast<F>(dlsym(RTLD_NEXT, pszName));
            pFunction.store(p, std::memory_order_release);
        }
        return p;
    }
};

using MutexFn = int (*)(pthread_mutex_t*);
using TimedMutexFn = int (*)(pthread_mutex_t*, const timespec*);
using RwFn = int (*)(pthread_rwlock_t*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using CondClockWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);

SNext<MutexFn> g_mutexLock{"pthread_mutex_lock"};
SNext<MutexFn> g_mutexTryLock{"pthread_mutex_trylock"};
SNext<TimedMutexFn> g_mutexTimedLock{"pthread_mutex_timedlock"};
SNext<RwFn> g_rwRead{"pthread_rwlock_rdlock"};
SNext<RwFn> g_rwWrite{"pthread_rwlock_wrlock"};
SNext<CondWaitFn> g_condWait{"pthread_cond_wait"};
SNext<CondTimedWaitFn> g_condTimedWait{"pthread_cond_timedwait"};
SNext<CondClockWaitFn> g_condClockWait{"pthread_cond_clockwait"};

void ResolveAll()
{
    g_mutexLock.Get();
    g_mutexTryLock.Get();
    g_mutexTimedLock.Get();
    g_rwRead.Get();
    g_rwWrite.Get();
    g_condWait.Get();
    g_condTimedWait.Get();
    g_condClockWait.Get();
}

__attribute__((constructor)) void ResolveAtLoad() { ResolveAll(); }

} // namespace

extern "C" {

void* malloc(std::size_t n)
{
    OnAllocation("malloc", n);
    return __libc_malloc(n);
}

void free(void* p)
{
    if (p && Watched())
        Offend(EKind::Free, "free", 0);
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t size)
{
    OnAllocation("calloc", count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t n)
{
    OnAllocation("realloc", n);
    return __libc_realloc(p, n);
}

void* memalign(std::size_t alignment, std::size_t n)
{
    OnAllocation("memalign", n);
    return __libc_memalign(alignment, n);
}

void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    OnAllocation("aligned_alloc", n);
    return __libc_memalign(alignment, n);
}

int posix_memalign(void** pp, std::size_t alignment, std::size_t n)
{
    OnAllocation("posix_memalign", n);
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *pp = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* p)
{
    OnLock("pthread_mutex_lock", p);
    return g_mutexLock.Get()(p);
}

int pthread_mutex_trylock(pthread_mutex_t* p)
{
    OnLock("pthread_mutex_trylock", p);
    return g_mutexTryLock.Get()(p);
}

int pthread_mutex_timedlock(pthread_mutex_t* p, const timespec* pTime)
{
    OnLock("pthread_mutex_timedlock", p);
    return g_mutexTimedLock.Get()(p, pTime);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* p)
{
    OnLock("pthread_rwlock_rdlock", p);
    return g_rwRead.Get()(p);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* p)
{
    OnLock("pthread_rwlock_wrlock", p);
    return g_rwWrite.Get()(p);
}

int pthread_cond_wait(pthread_cond_t* pCond, pthread_mutex_t* pMutex)
{
    if (Watched())
        Offend(EKind::Wait, "pthread_cond_wait", 0);
    return g_condWait.Get()(pCond, pMutex);
}

int pthread_cond_timedwait(pthread_cond_t* pCond, pthread_mutex_t* pMutex, const timespec* pTime)
{
    if (Watched())
        Offend(EKind::Wait, "pthread_cond_timedwait", 0);
    return g_condTimedWait.Get()(pCond, pMutex, pTime);
}

int pthread_cond_clockwait(pthread_cond_t* pCond, pthread_mutex_t* pMutex, clockid_t clock, const timespec* pTime)
{
    if (Watched())
        Offend(EKind::Wait, "pthread_cond_clockwait", 0);
    return g_condClockWait.Get()(pCond, pMutex, clock, pTime);
}

} // extern "C"

bool CRealtimeProbe::IsActive() { return true; }

void CRealtimeProbe::Prime()
{
    ResolveAll();
    void* frames[4];
    backtrace(frames, 4);
}

void CRealtimeProbe::MarkThread(bool bAudio)
{
    if (bAudio)
        Prime();
    t_bMarked = bAudio;
}

void CRealtimeProbe::AllowLock(const void* pLock)
{
    for (auto& allowed : g_allowed) {
        const void* pEmpty = nullptr;
        if (allowed.load() == pLock || allowed.compare_exchange_strong(pEmpty, pLock))
            return;
    }
    std::abort();   // more allowed locks than the table holds: a test's mistake
}

void CRealtimeProbe::ClearAllowedLocks()
{
    for (auto& allowed : g_allowed)
        allowed.store(nullptr);
}

void CRealtimeProbe::Reset()
{
    for (auto* p : {&g_allocations, &g_frees, &g_locks, &g_waits, &g_allowedLocks})
        p->store(0);
    g_bWritten.store(false);
    g_bClaimed.store(false);
}

SRealtimeCounts CRealtimeProbe::GetCounts()
{
    SRealtimeCounts counts;
    counts.m_allocations = g_allocations.load();
    counts.m_frees = g_frees.load();
    counts.m_locks = g_locks.load();
    counts.m_waits = g_waits.load();
    counts.m_allowedLocks = g_allowedLocks.load();
    return counts;
}

std::string CRealtimeProbe::DescribeFirstOffence()
{
    if (!g_bWritten.load(std::memory_order_acquire))
        return std::string();
    std::string text = g_pszOffence;
    if (g_offenceBytes)
        text += " of " + std::to_string(g_offenceBytes) + " bytes";
    text += "\n";
    char** ppSymbols = backtrace_symbols(g_frames, g_nFrames);
    for (int i = 0; i < g_nFrames; ++i) {
        std::string line = ppSymbols ? ppSymbols[i] : "?";
        // "file(mangled+0x1f) [0x...]": the mangled name read as the source spells it.
        const size_t open = line.find('('), plus = line.find('+', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            int status = 0;
            char* pName = abi::__cxa_demangle(line.substr(open + 1, plus - open - 1).c_str(), nullptr, nullptr, &status);
            if (status == 0 && pName)
                line = line.substr(0, open + 1) + pName + line.substr(plus);
            std::free(pName);
        }
        text += "  " + line + "\n";
    }
    std::free(ppSymbols);
    return text;
}

#else // a sanitizer owns the functions: nothing is counted

bool CRealtimeProbe::IsActive() { return false; }
void CRealtimeProbe::Prime() {}
void CRealtimeProbe::MarkThread(bool) {}
void CRealtimeProbe::AllowLock(const void*) {}
void CRealtimeProbe::ClearAllowedLocks() {}
void CRealtimeProbe::Reset() {}
SRealtimeCounts CRealtimeProbe::GetCounts() { return SRealtimeCounts(); }
std::string CRealtimeProbe::DescribeFirstOffence() { return std::string(); }

#endif
