#pragma once
// Puts counting wrappers in front of the pthread lock calls for the one benchmark program that
// includes it, so a benchmark can report how many locks its timed loop takes, and how many of them
// are not the global engine mutex. Include from one file only.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "engine/EngineMutex.h"

inline std::atomic<long long> g_lockCount{0};
inline std::atomic<long long> g_otherLockCount{0};

namespace counting_locks {

template <class F>
F Next(const char* pszName)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, pszName));
}

inline void Count(const void* pLock)
{
    g_lockCount.fetch_add(1, std::memory_order_relaxed);
    if (pLock != static_cast<const void*>(g_engineMutex.native_handle()))
        g_otherLockCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace counting_locks

extern "C" int pthread_mutex_lock(pthread_mutex_t* p)
{
    static const auto next = counting_locks::Next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    counting_locks::Count(p);
    return next(p);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* p)
{
    static const auto next = counting_locks::Next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    counting_locks::Count(p);
    return next(p);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* p)
{
    static const auto next = counting_locks::Next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    counting_locks::Count(p);
    return next(p);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* p)
{
    static const auto next = counting_locks::Next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    counting_locks::Count(p);
    return next(p);
}
