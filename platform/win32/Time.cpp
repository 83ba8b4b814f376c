#include "platform/win32/Time.h"

#include <time.h>

#include <atomic>
#include <chrono>

#include "platform/win32/LastError.h"

namespace {

constexpr LONGLONG kTicksPerSecond = 10000000;            // FILETIME and counter units: 100 ns
constexpr LONGLONG kTicksPerDay = kTicksPerSecond * 86400;
constexpr LONGLONG kDays1601To1970 = 134774;
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

LONGLONG SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Days from 1 January 1970 in the proleptic Gregorian calendar, and back (400-year eras).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<LONGLONG>(yoe) + era * 400 + (m <= 2);
}

unsigned DaysInMonth(unsigned year, unsigned month)
{
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bLeap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && bLeap ? 29 : kDays[month - 1];
}

ULONGLONG ToTicks(const FILETIME& ft)
{
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void FromTicks(ULONGLONG ticks, FILETIME& ft)
{
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

ULONGLONG NowTicks()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<ULONGLONG>((kDays1601To1970 * 86400 + ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100);
}

LONGLONG CurrentUtcOffsetTicks()
{
    time_t now = time(nullptr);
    tm local{};
    if (!localtime_r(&now, &local))
        return 0;
    return static_cast<LONGLONG>(local.tm_gmtoff) * kTicksPerSecond;
}

bool ShiftTicks(const FILETIME* pIn, FILETIME* pOut, LONGLONG offset)
{
    if (!pIn || !pOut)
        return false;
    const ULONGLONG ticks = ToTicks(*pIn);
    if (offset < 0 && ticks < static_cast<ULONGLONG>(-offset))
        return false;
    const ULONGLONG shifted = ticks + static_cast<ULONGLONG>(offset);
    if (shifted > kMaxFileTime)
        return false;
    FromTicks(shifted, *pOut);
    return true;
}

} // namespace

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

namespace {
std::atomic<bool> g_bFakeClock{false};
std::atomic<ULONGLONG> g_fakeNowMs{0};
}

ULONGLONG GetTickCount64()
{
    if (g_bFakeClock.load(std::memory_order_acquire))
        return g_fakeNowMs.load(std::memory_order_acquire);
    return static_cast<ULONGLONG>(SteadyNanoseconds() / 1000000);
}

void SetFakeClock(ULONGLONG startMs)
{
    g_fakeNowMs.store(startMs, std::memory_order_release);
    g_bFakeClock.store(true, std::memory_order_release);
}

void AdvanceFakeClock(ULONGLONG ms) { g_fakeNowMs.fetch_add(ms, std::memory_order_acq_rel); }

void ClearFakeClock() { g_bFakeClock.store(false, std::memory_order_release); }

bool IsFakeClock() { return g_bFakeClock.load(std::memory_order_acquire); }

DWORD timeGetTime() { return GetTickCount(); }

MMRESULT timeBeginPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT timeEndPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    lpPerformanceCount->QuadPart = SteadyNanoseconds() / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = kTicksPerSecond;
    return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    if (lpSystemTimeAsFileTime)
        FromTicks(NowTicks(), *lpSystemTimeAsFileTime);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    FILETIME ft;
    FromTicks(NowTicks(), ft);
    FileTimeToSystemTime(&ft, lpSystemTime);
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    lpSystemTime->wYear = static_cast<WORD>(local.tm_year + 1900);
    lpSystemTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
    lpSystemTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    lpSystemTime->wDay = static_cast<WORD>(local.tm_mday);
    lpSystemTime->wHour = static_cast<WORD>(local.tm_hour);
    lpSystemTime->wMinute = static_cast<WORD>(local.tm_min);
    // A leap second shows as :59, as Windows never reports :60.
    lpSystemTime->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    lpSystemTime->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (!lpFileTime || !lpSystemTime || ToTicks(*lpFileTime) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG ticks = ToTicks(*lpFileTime);
    const LONGLONG days = static_cast<LONGLONG>(ticks / kTicksPerDay);
    ULONGLONG rest = ticks % kTicksPerDay;
    LONGLONG year;
    unsigned month, day;
    CivilFromDays(days - kDays1601To1970, year, month, day);
    lpSystemTime->wYear = static_cast<WORD>(year);
    lpSystemTime->wMonth = static_cast<WORD>(month);
    lpSystemTime->wDay = static_cast<WORD>(day);
    lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);   // 1 January 1601 was a Monday
    lpSystemTime->wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    rest %= kTicksPerSecond * 3600;
    lpSystemTime->wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60));
    rest %= kTicksPerSecond * 60;
    lpSystemTime->wSecond = static_cast<WORD>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    lpSystemTime->wMilliseconds = static_cast<WORD>(rest / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    if (!lpSystemTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& st = *lpSystemTime;
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
    const LONGLONG seconds = ((days * 24 + st.wHour) * 60 + st.wMinute) * 60 + st.wSecond;
    FromTicks(static_cast<ULONGLONG>(seconds * kTicksPerSecond + st.wMilliseconds * 10000LL), *lpFileTime);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    return ShiftTicks(lpFileTime, lpLocalFileTime, CurrentUtcOffsetTicks()) ? TRUE : FALSE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    return ShiftTicks(lpLocalFileTime, lpFileTime, -CurrentUtcOffsetTicks()) ? TRUE : FALSE;
}
