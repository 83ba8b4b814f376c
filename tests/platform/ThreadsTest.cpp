#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/win32/LastError.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"

namespace {

constexpr DWORD kShortWait = 30;
constexpr DWORD kLongWait = 5000;

// Closes the handles a test made, also when an assertion ends it early.
struct Handles {
    std::vector<HANDLE> list;
    HANDLE operator()(HANDLE h)
    {
        list.push_back(h);
        return h;
    }
    ~Handles()
    {
        for (HANDLE h : list)
            CloseHandle(h);
    }
};

struct Gate {
    HANDLE hGo;
    std::atomic<bool> bRan{false};
};

DWORD WaitThenReturn(LPVOID pv)
{
    auto* pGate = static_cast<Gate*>(pv);
    WaitForSingleObject(pGate->hGo, kLongWait);
    pGate->bRan = true;
    return 42;
}

TEST(ThreadsThread, ReportsStillActiveThenItsExitCode)
{
    Handles handles;
    Gate gate{handles(CreateEvent(nullptr, TRUE, FALSE, nullptr))};
    DWORD tid = 0;
    HANDLE hThread = handles(CreateThread(nullptr, 0, WaitThenReturn, &gate, 0, &tid));
    ASSERT_NE(hThread, nullptr);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(hThread), tid);

    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(hThread, kShortWait), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeThread(hThread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));

    SetEvent(gate.hGo);
    EXPECT_EQ(WaitForSingleObject(hThread, kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(hThread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(hThread, 0), WAIT_OBJECT_0) << "a finished thread stays signalled";
}

TEST(ThreadsThread, ClosingTheHandleLeavesTheThreadRunning)
{
    Handles handles;
    Gate gate{handles(CreateEvent(nullptr, TRUE, FALSE, nullptr))};
    HANDLE hThread = CreateThread(nullptr, 64 * 1024, WaitThenReturn, &gate, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    EXPECT_TRUE(CloseHandle(hThread));
    EXPECT_FALSE(CloseHandle(hThread)) << "a closed handle is gone";
    SetEvent(gate.hGo);
    for (int i = 0; i < 500 && !gate.bRan; ++i)
        Sleep(10);
    EXPECT_TRUE(gate.bRan);
}

TEST(ThreadsThread, SuspendedThreadWaitsForResume)
{
    Handles handles;
    Gate gate{handles(CreateEvent(nullptr, TRUE, TRUE, nullptr))};
    HANDLE hThread = handles(CreateThread(nullptr, 0, WaitThenReturn, &gate, CREATE_SUSPENDED, nullptr));
    ASSERT_NE(hThread, nullptr);
    EXPECT_EQ(WaitForSingleObject(hThread, kShortWait), WAIT_TIMEOUT);
    EXPECT_FALSE(gate.bRan);
    EXPECT_EQ(ResumeThread(hThread), 1u);
    EXPECT_EQ(WaitForSingleObject(hThread, kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(gate.bRan);
    EXPECT_EQ(ResumeThread(hThread), 0u);
}

TEST(ThreadsThread, PriorityIsRecordedAndRangeChecked)
{
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 99));
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(ThreadsWait, AnyAnswersTheLowestSignalledIndex)
{
    Handles handles;
    HANDLE events[3];
    for (HANDLE& h : events)
        h = handles(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
}

TEST(ThreadsWait, AllConsumesNothingUntilEveryObjectIsSignalled)
{
    Handles handles;
    HANDLE objects[2] = {handles(CreateEvent(nullptr, FALSE, TRUE, nullptr)),
                         handles(CreateSemaphore(nullptr, 0, 1, nullptr))};
    EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, kShortWait), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(objects[0], 0), WAIT_OBJECT_0) << "the event kept its signal";
    SetEvent(objects[0]);

    std::thread releaser([&] {
        Sleep(10);
        ReleaseSemaphore(objects[1], 1, nullptr);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, kLongWait), WAIT_OBJECT_0);
    releaser.join();
    EXPECT_EQ(WaitForSingleObject(objects[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(objects[1], 0), WAIT_TIMEOUT);
}

TEST(ThreadsWait, BadHandlesAndCountsFail)
{
    Handles handles;
    HANDLE hEvent = handles(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    HANDLE hClosed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(hClosed);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(hClosed, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE mixed[2] = {hEvent, hClosed};
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetEvent(hClosed));
    EXPECT_FALSE(CloseHandle(nullptr));
    // Each call checks the kind of object behind the handle.
    EXPECT_FALSE(ReleaseMutex(hEvent));
    EXPECT_FALSE(ReleaseSemaphore(hEvent, 1, nullptr));
    EXPECT_EQ(CreateSemaphore(nullptr, 2, 1, nullptr), nullptr);
    HANDLE hSemaphore = handles(CreateSemaphore(nullptr, 1, 1, nullptr));
    EXPECT_FALSE(ReleaseSemaphore(hSemaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
}

TEST(ThreadsMutex, RecursiveOwnershipAcrossThreads)
{
    Handles handles;
    HANDLE hMutex = handles(CreateMutex(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(hMutex, 0), WAIT_OBJECT_0);   // owner again: count 2
    DWORD otherWait = 0;
    BOOL bOtherRelease = TRUE;
    DWORD otherError = 0;
    auto fromOther = [&] {
        std::thread other([&] {
            otherWait = WaitForSingleObject(hMutex, kShortWait);
            bOtherRelease = ReleaseMutex(hMutex);
            otherError = GetLastError();
        });
        other.join();
    };
    fromOther();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);
    EXPECT_FALSE(bOtherRelease);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(hMutex));
    fromOther();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(hMutex));
    EXPECT_FALSE(ReleaseMutex(hMutex));
    fromOther();
    EXPECT_EQ(otherWait, WAIT_OBJECT_0);
    EXPECT_TRUE(bOtherRelease);
}

TEST(ThreadsCriticalSection, ZeroFilledSectionIsRecursiveAndExcludesOthers)
{
    CRITICAL_SECTION section{};
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    BOOL bOther = TRUE;
    auto tryFromOther = [&] {
        std::thread other([&] {
            bOther = TryEnterCriticalSection(&section);
            LeaveCriticalSection(&section);   // gives back ours, or is ignored: not the holder
        });
        other.join();
    };
    tryFromOther();
    EXPECT_FALSE(bOther);
    LeaveCriticalSection(&section);
    tryFromOther();
    EXPECT_FALSE(bOther);
    LeaveCriticalSection(&section);
    tryFromOther();
    EXPECT_TRUE(bOther);
    DeleteCriticalSection(&section);
}

TEST(ThreadsInterlocked, ReturnValuesAndConcurrentCounting)
{
    LONG volatile value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);
    EXPECT_EQ(InterlockedExchange(&value, 1), 15);
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 2), 1);   // no match: unchanged
    EXPECT_EQ(value, 1);
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 1), 1);
    EXPECT_EQ(value, 7);

    LONGLONG volatile big = 0x100000000LL;
    EXPECT_EQ(InterlockedIncrement64(&big), 0x100000001LL);
    EXPECT_EQ(InterlockedCompareExchange64(&big, 3, 0x100000001LL), 0x100000001LL);
    EXPECT_EQ(big, 3);

    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&counter);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 40000);
}

// ---- time

TEST(Win32Time, FileTimeAndSystemTimeConvertBothWays)
{
    struct Case {
        ULONGLONG ticks;
        SYSTEMTIME st;   // year, month, day of week, day, hour, minute, second, ms
    };
    const Case cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {94406274155000000ull, {1900, 3, 4, 1, 12, 30, 15, 500}},
        {125962560000000000ull, {2000, 2, 2, 29, 0, 0, 0, 0}},
        {133801631999990000ull, {2024, 12, 2, 31, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        FILETIME ft{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ticks;
        EXPECT_EQ(memcmp(&st, &c.st, sizeof st), 0)
            << c.ticks << " gave " << st.wYear << "-" << st.wMonth << "-" << st.wDay << " dow " << st.wDayOfWeek
            << " " << st.wHour << ":" << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds;
        SYSTEMTIME stNoDay = c.st;
        stNoDay.wDayOfWeek = 6;   // not read
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&stNoDay, &back));
        EXPECT_EQ((static_cast<ULONGLONG>(back.dwHighDateTime) << 32) | back.dwLowDateTime, c.ticks);
    }

    SYSTEMTIME last{30827, 12, 0, 31, 23, 59, 59, 999};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&last, &ft));
    SYSTEMTIME round{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &round));
    EXPECT_EQ(round.wYear, 30827);
    EXPECT_EQ(round.wDay, 31);
    FILETIME tooLate{0, 0x80000000u};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &round));
}

TEST(Win32Time, SystemTimeFieldsOutOfRangeAreRefused)
{
    const SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0},   // before 1601
        {2023, 13, 0, 1, 0, 0, 0, 0},
        {2023, 0, 0, 1, 0, 0, 0, 0},
        {1900, 2, 0, 29, 0, 0, 0, 0},    // 1900 is not a leap year
        {2023, 4, 0, 31, 0, 0, 0, 0},
        {2023, 1, 0, 0, 0, 0, 0, 0},
        {2023, 1, 0, 1, 24, 0, 0, 0},
        {2023, 1, 0, 1, 0, 60, 0, 0},
        {2023, 1, 0, 1, 0, 0, 60, 0},
        {2023, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft{};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
}

TEST(Win32Time, ClocksAgreeWithTheSystem)
{
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const LONGLONG unixSeconds = static_cast<LONGLONG>(ticks / 10000000) - 11644473600LL;
    EXPECT_LE(std::llabs(unixSeconds - static_cast<LONGLONG>(time(nullptr))), 2);

    LARGE_INTEGER frequency{}, before{}, after{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10000000);
    const DWORD tickBefore = GetTickCount();
    QueryPerformanceCounter(&before);
    Sleep(20);
    QueryPerformanceCounter(&after);
    const DWORD elapsedMs = GetTickCount() - tickBefore;
    EXPECT_GE(after.QuadPart - before.QuadPart, 20 * 10000);
    EXPECT_GE(elapsedMs, 19u);   // whole milliseconds: the first may be partly gone
    EXPECT_LT(elapsedMs, 5000u);
    EXPECT_LE(static_cast<DWORD>(timeGetTime() - tickBefore), elapsedMs + 1000);
}

} // namespace
