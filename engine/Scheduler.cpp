#include "engine/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/EngineMutex.h"
#include "engine/RubyEventHooks.h"
#include "engine/TimedEvents.h"
#include "platform/mfc/CString.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Time.h"

CEventScheduler::CEventScheduler()
{
    // Made ahead, so that even the first events a block queues (a clock's, say) take no new entry.
    m_spare.reserve(kSpareEntries);
    Heap made;
    for (size_t i = 0; i < kSpareEntries; ++i)
        made.insert(SEntry{0.0, i, nullptr});
    while (!made.empty())
        m_spare.push_back(made.extract(made.begin()));
}

CEventScheduler::~CEventScheduler()
{
    StopFallbackTimer();
    std::vector<CTimedEventBase*> events;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const SEntry& e : m_timed)
            events.push_back(e.pEvent);
        for (const SEntry& e : m_posted)
            events.push_back(e.pEvent);
        m_timed.clear();
        m_posted.clear();
        NoteTimedChanged();
    }
    for (CTimedEventBase* p : events)
        p->Dispose();
}

void CEventScheduler::Queue(Heap& heap, CTimedEventBase* pEvent)
{
    if (!pEvent)
        return;
    // A time that does not compare would break the order of the whole heap.
    double time = std::isnan(pEvent->m_time) ? 0.0 : pEvent->m_time;
    std::lock_guard<std::mutex> guard(m_lock);
    const SEntry entry{time, m_nextSeq++, pEvent};
    if (m_spare.empty()) {
        heap.insert(entry);
    } else {
        Heap::node_type node = std::move(m_spare.back());
        m_spare.pop_back();
        node.value() = entry;
        heap.insert(std::move(node));
    }
    if (&heap == &m_timed)
        NoteTimedChanged();
}

CTimedEventBase* CEventScheduler::TakeOut(Heap& heap, Heap::iterator it)
{
    Heap::node_type node = heap.extract(it);
    CTimedEventBase* pEvent = node.value().pEvent;
    if (m_spare.size() < m_spare.capacity())
        m_spare.push_back(std::move(node));
    return pEvent;
}

void CEventScheduler::NoteTimedChanged()
{
    m_firstTimed.store(m_timed.empty() ? std::numeric_limits<double>::infinity() : m_timed.begin()->time,
                       std::memory_order_release);
}

void CEventScheduler::ScheduleEvent(CTimedEventBase* pEvent)
{
    Queue(m_timed, pEvent);
}

void CEventScheduler::PostEvent(CTimedEventBase* pEvent)
{
    Queue(m_posted, pEvent);
}

void CEventScheduler::CancelEvents(CInst* pOwner, bool bDispose, const std::vector<int>& keepKinds)
{
    if (!pOwner)
        return;
    std::vector<CTimedEventBase*> removed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Heap* pHeap : {&m_timed, &m_posted}) {
            for (auto it = pHeap->begin(); it != pHeap->end();) {
                CTimedEventBase* p = it->pEvent;
                bool bMatch = p->m_pOwner == pOwner || p->GetTargetInst() == pOwner;
                if (bMatch && std::find(keepKinds.begin(), keepKinds.end(), p->GetKind()) == keepKinds.end()) {
                    removed.push_back(p);
                    TakeOut(*pHeap, it++);
                } else {
                    ++it;
                }
            }
        }
        NoteTimedChanged();
    }
    // Destructors may run actions that queue events: never under the heap lock.
    for (CTimedEventBase* p : removed) {
        if (bDispose)
            p->Dispose();
        else
            delete p;
    }
}

void CEventScheduler::SetSampleRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate) || rate == m_sampleRate)
        return;
    m_baseTime = m_baseTime + static_cast<double>(m_samples) / m_sampleRate;
    m_samples = 0;
    m_sampleRate = rate;
    PublishTime();
}

void CEventScheduler::PublishTime()
{
    m_now.store(m_baseTime + static_cast<double>(m_samples) / m_sampleRate, std::memory_order_release);
}

void CEventScheduler::SetPostPass(std::function<void()> postPass)
{
    m_postPass = std::move(postPass);
}

void CEventScheduler::PumpPosted()
{
    FirePass(m_posted, GetTime());
    if (m_postPass)
        m_postPass();
}

void CEventScheduler::FireOne(CTimedEventBase* pEvent)
{
    try {
        if (pEvent->ShowsPopUp()) {
            pEvent->Fire();
        } else {
            CEngineLock lock(g_engineMutex);
            pEvent->Fire();
        }
    } catch (const std::exception& e) {
        CString text;
        text.Format("CEventScheduler: event \"%s\" raised: %s\n", pEvent->GetName().GetString(), e.what());
        OutputDebugString(text);
    } catch (...) {
        CString text;
        text.Format("CEventScheduler: event \"%s\" raised\n", pEvent->GetName().GetString());
        OutputDebugString(text);
    }
    try {
        pEvent->Dispose();
    } catch (...) {
        // A destroy action that raises has still been deleted.
    }
}

void CEventScheduler::FirePass(Heap& heap, double now)
{
    if (&heap == &m_timed && !(m_firstTimed.load(std::memory_order_acquire) <= now))
        return;
    std::uint64_t seqLimit;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        seqLimit = m_nextSeq;
    }
    int fired = 0;
    for (;;) {
        CTimedEventBase* pEvent = nullptr;
        CInst* pOverLimit = nullptr;
        bool bOverLimit = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (auto it = heap.begin(); it != heap.end() && it->time <= now; ++it) {
                if (it->seq >= seqLimit)
                    continue;   // queued during this pass: the next pass fires it
                if (fired >= kMaxEventsPerPass) {
                    bOverLimit = true;
                    pOverLimit = it->pEvent->m_pOwner ? it->pEvent->m_pOwner : it->pEvent->GetTargetInst();
                } else {
                    pEvent = TakeOut(heap, it);
                    if (&heap == &m_timed)
                        NoteTimedChanged();
                }
                break;
            }
        }
        if (bOverLimit) {
            // The rest waits for the next pass.
            PostSwitchOff(pOverLimit);
            return;
        }
        if (!pEvent)
            return;
        ++fired;
        FireOne(pEvent);
    }
}

void CEventScheduler::PostSwitchOff(CInst* pOwner)
{
    if (!pOwner || !GetRubyEventHooks().pfnSwitchInterpreterOff)
        return;
    // The switch-off shows a message: it runs on the main thread, and goes with its owner.
    auto* pEvent = new CTimedEventCustom(pOwner, "InterpreterOff", [pOwner] {
        if (auto pfn = GetRubyEventHooks().pfnSwitchInterpreterOff)
            pfn(pOwner);
    });
    pEvent->m_time = 0.0;
    PostEvent(pEvent);
}

void CEventScheduler::FireDueTimed()
{
    FirePass(m_timed, GetTime());
}

int CEventScheduler::SamplesUntilNextTimed(int nMax) const
{
    if (nMax <= 1)
        return nMax < 1 ? 0 : 1;
    const double next = m_firstTimed.load(std::memory_order_acquire);
    if (std::isinf(next))
        return nMax;
    // The first sample whose time reaches the event: m_baseTime + s / rate >= next.
    double s = std::ceil((next - m_baseTime) * m_sampleRate);
    double ahead = s - static_cast<double>(m_samples);
    if (!(ahead >= 1.0))
        return 1;
    if (ahead >= static_cast<double>(nMax))
        return nMax;
    return static_cast<int>(ahead);
}

void CEventScheduler::AdvanceSamples(int nSamples)
{
    if (nSamples <= 0)
        return;
    m_samples += static_cast<std::uint64_t>(nSamples);
    PublishTime();
}

void CEventScheduler::NoteBlockArrived()
{
    ULONGLONG now = NowMs();
    m_lastBlockMs.store(now);
    m_bBlockSeen.store(true);
}

void CEventScheduler::RenderBlock(int nFrames, const std::function<void(int first, int count)>& render)
{
    // The block loop holds it already; taking it here keeps the fallback timer out of the clock.
    CEngineLock lock(g_engineMutex);
    NoteBlockArrived();
    int done = 0;
    while (done < nFrames) {
        FireDueTimed();
        int run = SamplesUntilNextTimed(nFrames - done);
        if (render)
            render(done, run);
        AdvanceSamples(run);
        done += run;
    }
    m_lastAdvanceMs = NowMs();
    m_bAdvanceSeen = true;
}

void CEventScheduler::OnFallbackTick()
{
    CEngineLock lock(g_engineMutex);
    ULONGLONG now = NowMs();
    if (!m_bAdvanceSeen) {
        m_lastAdvanceMs = now;
        m_bAdvanceSeen = true;
    }
    if (m_bBlockSeen.load() && now - m_lastBlockMs.load() < kFallbackSilenceMs)
        return;
    if (now > m_lastAdvanceMs) {
        m_baseTime += static_cast<double>(now - m_lastAdvanceMs) / 1000.0;
        PublishTime();
    }
    m_lastAdvanceMs = now;
    FirePass(m_timed, GetTime());
}

void CEventScheduler::StartFallbackTimer()
{
    if (m_fallbackThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_fallbackLock);
        m_bFallbackStop = false;
    }
    m_fallbackThread = std::thread([this] {
        std::unique_lock<std::mutex> guard(m_fallbackLock);
        while (!m_bFallbackStop) {
            if (m_fallbackWake.wait_for(guard, std::chrono::milliseconds(kFallbackPeriodMs),
                                        [this] { return m_bFallbackStop; }))
                break;
            guard.unlock();
            OnFallbackTick();
            guard.lock();
        }
    });
}

void CEventScheduler::StopFallbackTimer()
{
    if (!m_fallbackThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_fallbackLock);
        m_bFallbackStop = true;
    }
    m_fallbackWake.notify_all();
    m_fallbackThread.join();
}

void CEventScheduler::SetMillisecondClock(std::function<ULONGLONG()> clock)
{
    m_msClock = std::move(clock);
}

ULONGLONG CEventScheduler::NowMs() const
{
    return m_msClock ? m_msClock() : GetTickCount64();
}

size_t CEventScheduler::GetScheduledCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timed.size();
}

size_t CEventScheduler::GetPostedCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_posted.size();
}
