#pragma once
// Clocks and calendar time. Every function may be called from any thread.

#include "platform/win32/Types.h"

using MMRESULT = UINT;
#ifndef TIMERR_NOERROR
#define TIMERR_NOERROR 0
#endif
#ifndef TIMERR_NOCANDO
#define TIMERR_NOCANDO 97
#endif

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;       // 1 = January
    WORD wDayOfWeek;   // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
using LPFILETIME = FILETIME*;

// Milliseconds of the steady clock (since boot); the 32-bit forms wrap after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
// Tests: the millisecond clocks above (and so message times and window timers) read a fake clock
// that only moves when advanced. Any thread may call.
void SetFakeClock(ULONGLONG startMs);
void AdvanceFakeClock(ULONGLONG ms);
void ClearFakeClock();
bool IsFakeClock();
// Timer resolution requests are accepted; the steady clock is already fine-grained.
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);

// The steady clock in 100 ns units; the frequency is 10,000,000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

void GetSystemTime(LPSYSTEMTIME lpSystemTime);   // UTC
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
// 100 ns intervals since 1 January 1601, UTC.
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// FALSE for a time past the year 30827 or a SYSTEMTIME field out of range (the day of the week is not read).
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// Shift by the current offset from UTC (the offset of now, not of the time converted).
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
