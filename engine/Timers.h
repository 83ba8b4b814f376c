#pragma once
// Periodic timers without a window, and the central tickers that share one timer per period.
// The process keeps one table of thread timers; the user-interface loop pumps it (the host run
// loop drives it, tests pump it with a made-up clock), so every tick runs on that thread.

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/Types.h"

class CWindowsTimer;

// The dispatch callback of a thread timer: (timer id, tick time in milliseconds).
using THREADTIMERPROC = void (*)(UINT_PTR idTimer, ULONGLONG nowMs);

// The process-wide table of thread timers. Timers may be set and killed from any thread; their
// callbacks run on the thread that pumps the table.
class CThreadTimerTable {
public:
    static CThreadTimerTable& Get();

    // A new timer id (never 0); the first tick is one period after the latest pump time.
    UINT_PTR SetTimer(UINT periodMs, THREADTIMERPROC pfn);
    // FALSE for an id not in the table.
    BOOL KillTimer(UINT_PTR idTimer);
    // Calls each timer whose time has come, once (missed periods are not made up). A timer killed
    // by an earlier callback of the same pump is not called. One thread pumps at a time: a pump
    // while another thread's runs does nothing (a nested pump on the same thread runs).
    void Pump(ULONGLONG nowMs);
    // The time of the latest pump (the steady clock until the first one).
    ULONGLONG GetNow() const;
    bool HasTimer(UINT_PTR idTimer) const;
    size_t GetCount() const;

private:
    CThreadTimerTable();
    struct STimer {
        UINT period;
        ULONGLONG due;
        THREADTIMERPROC pfn;
    };
    mutable std::mutex m_lock;
    std::map<UINT_PTR, STimer> m_timers;
    std::thread::id m_pumpThread;   // the thread inside Pump, under m_lock
    int m_pumpDepth = 0;
    UINT_PTR m_nextId = 1;
    ULONGLONG m_now;
};

class IWindowsTimer {
public:
    virtual ~IWindowsTimer() = default;
    // User-interface thread, every period of the timer.
    virtual void OnTimer(CWindowsTimer* pTimer) = 0;
};

// While set, the timers' dispatch returns without calling any target. User-interface thread.
extern BYTE TimersPaused;

// A periodic timer for a target, entered in a process-wide map from timer id to record. A tick
// for an id that is no longer in the map kills that timer. Deleting the record kills the timer.
class CWindowsTimer {
public:
    CWindowsTimer(UINT periodMs, IWindowsTimer* pTarget);
    ~CWindowsTimer();
    CWindowsTimer(const CWindowsTimer&) = delete;
    CWindowsTimer& operator=(const CWindowsTimer&) = delete;

    UINT_PTR GetId() const { return m_idTimer; }
    UINT GetPeriod() const { return m_period; }
    IWindowsTimer* GetTarget() const { return m_pTarget; }

    // The dispatch callback every record's thread timer uses.
    static void DispatchTimer(UINT_PTR idTimer, ULONGLONG nowMs);
    // The record of an id, or null.
    static CWindowsTimer* FindTimer(UINT_PTR idTimer);

private:
    UINT_PTR m_idTimer = 0;
    UINT m_period;
    IWindowsTimer* m_pTarget;
};

// A component or service ticked every N milliseconds on the user-interface thread.
template <int N>
class IWindowsTicker {
public:
    virtual ~IWindowsTicker() = default;
    virtual void OnTick() = 0;

    // One per period and process: the registered tickers and one shared timer of N ms, made with
    // the first ticker and killed with the last. User-interface thread.
    class CentralTicker : public IWindowsTimer {
    public:
        static CentralTicker& Get()
        {
            static CentralTicker s_ticker;
            return s_ticker;
        }
        // Registers once.
        static void AddTicker(IWindowsTicker* pTicker) { Get().Add(pTicker); }
        static void RemoveTicker(IWindowsTicker* pTicker) { Get().Remove(pTicker); }
        static bool IsRegistered(const IWindowsTicker* pTicker)
        {
            const auto& list = Get().m_tickers;
            return std::find(list.begin(), list.end(), pTicker) != list.end();
        }
        CWindowsTimer* GetTimer() const { return m_pTimer; }
        size_t GetTickerCount() const { return m_tickers.size(); }

        // Ticks a snapshot of the list: a ticker that leaves during the pass is not ticked after
        // it has left; one that joins is ticked from the next pass on.
        void OnTimer(CWindowsTimer*) override
        {
            std::vector<IWindowsTicker*> snapshot = m_tickers;
            for (IWindowsTicker* p : snapshot) {
                if (std::find(m_tickers.begin(), m_tickers.end(), p) != m_tickers.end())
                    p->OnTick();
            }
        }

    private:
        CentralTicker() = default;
        ~CentralTicker() override { delete m_pTimer; }
        void Add(IWindowsTicker* p)
        {
            if (!p || std::find(m_tickers.begin(), m_tickers.end(), p) != m_tickers.end())
                return;
            m_tickers.push_back(p);
            if (!m_pTimer)
                m_pTimer = new CWindowsTimer(N, this);
        }
        void Remove(IWindowsTicker* p)
        {
            auto it = std::find(m_tickers.begin(), m_tickers.end(), p);
            if (it == m_tickers.end())
                return;
            m_tickers.erase(it);
            if (m_tickers.empty()) {
                delete m_pTimer;
                m_pTimer = nullptr;
            }
        }
        std::vector<IWindowsTicker*> m_tickers;
        CWindowsTimer* m_pTimer = nullptr;
    };
};
