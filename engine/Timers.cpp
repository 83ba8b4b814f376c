#include "engine/Timers.h"

#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

BYTE TimersPaused = 0;

namespace {

// Records by timer id. Never freed: central tickers may delete their timers during exit.
std::mutex& RecordLock()
{
    static auto* s_pLock = new std::mutex;
    return *s_pLock;
}

std::map<UINT_PTR, CWindowsTimer*>& Records()
{
    static auto* s_pRecords = new std::map<UINT_PTR, CWindowsTimer*>;
    return *s_pRecords;
}

}   // namespace

CThreadTimerTable& CThreadTimerTable::Get()
{
    static auto* s_pTable = new CThreadTimerTable;
    return *s_pTable;
}

CThreadTimerTable::CThreadTimerTable() : m_now(GetTickCount64())
{
    // The user-interface loop pumps the table with its clock.
    AddLoopPump([](ULONGLONG nowMs) { CThreadTimerTable::Get().Pump(nowMs); });
}

UINT_PTR CThreadTimerTable::SetTimer(UINT periodMs, THREADTIMERPROC pfn)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (periodMs == 0)
        periodMs = 1;   // a zero period would tick on every pump
    UINT_PTR id = m_nextId++;
    if (m_nextId == 0)
        m_nextId = 1;
    m_timers[id] = STimer{periodMs, m_now + periodMs, pfn};
    return id;
}

BOOL CThreadTimerTable::KillTimer(UINT_PTR idTimer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timers.erase(idTimer) ? TRUE : FALSE;
}

void CThreadTimerTable::Pump(ULONGLONG nowMs)
{
    std::vector<UINT_PTR> due;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pumpDepth > 0 && m_pumpThread != std::this_thread::get_id())
            return;
        m_pumpThread = std::this_thread::get_id();
        ++m_pumpDepth;
        if (nowMs > m_now)
            m_now = nowMs;
        for (auto& [id, timer] : m_timers) {
            if (timer.due <= nowMs)
                due.push_back(id);
        }
    }
    // The depth drops however the callbacks end.
    struct SDepth {
        CThreadTimerTable& t;
        ~SDepth()
        {
            std::lock_guard<std::mutex> guard(t.m_lock);
            --t.m_pumpDepth;
        }
    } depth{*this};
    for (UINT_PTR id : due) {
        THREADTIMERPROC pfn = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto it = m_timers.find(id);
            if (it == m_timers.end())
                continue;
            STimer& timer = it->second;
            timer.due += timer.period;
            if (timer.due <= nowMs)
                timer.due = nowMs + timer.period;
            pfn = timer.pfn;
        }
        if (pfn)
            pfn(id, nowMs);
    }
}

ULONGLONG CThreadTimerTable::GetNow() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_now;
}

bool CThreadTimerTable::HasTimer(UINT_PTR idTimer) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timers.count(idTimer) != 0;
}

size_t CThreadTimerTable::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timers.size();
}

CWindowsTimer::CWindowsTimer(UINT periodMs, IWindowsTimer* pTarget) : m_period(periodMs), m_pTarget(pTarget)
{
    // The record is in the map before the timer can tick.
    std::lock_guard<std::mutex> guard(RecordLock());
    m_idTimer = CThreadTimerTable::Get().SetTimer(periodMs, &CWindowsTimer::DispatchTimer);
    Records()[m_idTimer] = this;
}

CWindowsTimer::~CWindowsTimer()
{
    {
        std::lock_guard<std::mutex> guard(RecordLock());
        Records().erase(m_idTimer);
    }
    CThreadTimerTable::Get().KillTimer(m_idTimer);
}

CWindowsTimer* CWindowsTimer::FindTimer(UINT_PTR idTimer)
{
    std::lock_guard<std::mutex> guard(RecordLock());
    auto it = Records().find(idTimer);
    return it == Records().end() ? nullptr : it->second;
}

void CWindowsTimer::DispatchTimer(UINT_PTR idTimer, ULONGLONG)
{
    if (TimersPaused)
        return;
    CWindowsTimer* pTimer = FindTimer(idTimer);
    if (!pTimer) {
        CThreadTimerTable::Get().KillTimer(idTimer);
        return;
    }
    if (pTimer->m_pTarget)
        pTimer->m_pTarget->OnTimer(pTimer);
}
