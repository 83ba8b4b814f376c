#pragma once
// Counts what a thread marked as an audio thread must never do: every call of the allocation
// functions (malloc, calloc, realloc, the aligned forms, free; operator new and delete reach them)
// and every pthread lock taken or waited for (mutex locks and try-locks, read-write locks,
// condition waits), keeping the kind and stack of the first offence. A program gets it by linking
// the realtime_probe library, whose functions stand in front of the C library's; other threads
// pay one thread-local test per call. Under a sanitizer, which owns these functions, it counts
// nothing and IsActive says so.

#include <string>

struct SRealtimeCounts {
    long long m_allocations = 0;
    long long m_frees = 0;
    long long m_locks = 0;          // of locks not allowed
    long long m_waits = 0;          // condition waits, always offences
    long long m_allowedLocks = 0;   // of the allowed locks
    bool IsClean() const { return m_allocations == 0 && m_frees == 0 && m_locks == 0 && m_waits == 0; }
};

class CRealtimeProbe {
public:
    static bool IsActive();
    // Loads what taking a stack needs (backtrace loads its unwinder on first use, allocating), so
    // the hook allocates nothing itself. Any thread, before one is marked; marking calls it too.
    static void Prime();
    // The calling thread counts from here until unmarked.
    static void MarkThread(bool bAudio);
    // Locks at this address (a pthread mutex, or a std::mutex or std::recursive_mutex, which
    // begin with one) are counted apart, as allowed. Up to 16; not while a marked thread runs.
    static void AllowLock(const void* pLock);
    static void ClearAllowedLocks();
    // Counts and the first offence back to nothing.
    static void Reset();
    static SRealtimeCounts GetCounts();
    // The first offence ("malloc of 24 bytes", "pthread_mutex_lock") and its stack, one frame a
    // line; empty when there was none. Not from a marked thread.
    static std::string DescribeFirstOffence();
};

// Marks the calling thread for the scope's life.
class CAudioThreadMark {
public:
    CAudioThreadMark() { CRealtimeProbe::MarkThread(true); }
    ~CAudioThreadMark() { CRealtimeProbe::MarkThread(false); }
    CAudioThreadMark(const CAudioThreadMark&) = delete;
    CAudioThreadMark& operator=(const CAudioThreadMark&) = delete;
};
