#include "components/io/SyncEvent.h"

#include <list>

#include "engine/Timers.h"

namespace {

constexpr DWORD kAbandonCheckMs = 5;

// The process's one list. Its mutex is re-entrant, so a handler on the main thread may post during
// the drain; a worker's post waits until the drain ends.
class CSyncEventList {
public:
    ~CSyncEventList() { Stop(); }

    void Start()
    {
        if (m_timerId == 0)
            m_timerId = CThreadTimerTable::Get().SetTimer(10, [](UINT_PTR, ULONGLONG) { DrainSyncEvents(); });
    }

    // Kills the timer and discards what is queued, without delivery.
    void Stop()
    {
        if (m_timerId != 0)
            CThreadTimerTable::Get().KillTimer(m_timerId);
        m_timerId = 0;
        CSingleLock lock(&m_mutex, TRUE);
        while (!m_events.empty()) {
            SyncEvent* pEvent = m_events.front();
            m_events.pop_front();
            delete pEvent;
        }
    }

    void Append(SyncEvent* pEvent)
    {
        CSingleLock lock(&m_mutex, TRUE);
        m_events.push_back(pEvent);
    }

    // Gives up, deleting the event, once *pAbandon is set while a drain holds the list.
    bool AppendUnless(SyncEvent* pEvent, const std::atomic<bool>& abandon)
    {
        CSingleLock lock(&m_mutex);
        while (!lock.Lock(kAbandonCheckMs)) {
            if (abandon.load()) {
                delete pEvent;
                return false;
            }
        }
        m_events.push_back(pEvent);
        return true;
    }

    void Drain()
    {
        CSingleLock lock(&m_mutex, TRUE);
        while (!m_events.empty()) {
            SyncEvent* pEvent = m_events.front();
            m_events.pop_front();
            if (pEvent->m_pToken != nullptr && pEvent->m_pToken->m_pOwner != nullptr)
                pEvent->m_pToken->m_pOwner->OnSyncEvent(pEvent);
            delete pEvent;
        }
    }

    size_t Count()
    {
        CSingleLock lock(&m_mutex, TRUE);
        return m_events.size();
    }

    UINT_PTR m_timerId = 0;

private:
    CMutex m_mutex;
    std::list<SyncEvent*> m_events;
};

CSyncEventList& List()
{
    static CSyncEventList list;
    return list;
}

// Module load starts the drain, module unload stops it. The list is made on first use, during this
// object's construction, so it outlives this object's destructor.
struct SSyncEventStart {
    SSyncEventStart() { List().Start(); }
    ~SSyncEventStart() { List().Stop(); }
} g_syncEventStart;

} // namespace

CSyncToken* CSyncToken::AddRef()
{
    CSingleLock lock(&m_mutex, TRUE);
    ++m_refCount;
    return this;
}

void CSyncToken::Release()
{
    bool bLast;
    {
        CSingleLock lock(&m_mutex, TRUE);
        bLast = --m_refCount == 0;
    }
    if (bLast)
        delete this;
}

LONG CSyncToken::GetRefCount()
{
    CSingleLock lock(&m_mutex, TRUE);
    return m_refCount;
}

SyncEvent::~SyncEvent()
{
    if (m_pToken != nullptr)
        m_pToken->Release();
}

CInstSync::CInstSync(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth)
    : CInst(typeId, pParent, pPosition, pSynth), m_pSyncToken(new CSyncToken(this))
{
}

CInstSync::~CInstSync()
{
    m_pSyncToken->m_pOwner = nullptr;
    m_pSyncToken->Release();
}

void CInstSync::PostSyncEvent(SyncEvent* pEvent)
{
    pEvent->m_pToken = m_pSyncToken->AddRef();
    List().Append(pEvent);
}

bool CInstSync::PostSyncEventUnless(SyncEvent* pEvent, const std::atomic<bool>& abandon)
{
    if (abandon.load()) {
        delete pEvent;
        return false;
    }
    pEvent->m_pToken = m_pSyncToken->AddRef();
    return List().AppendUnless(pEvent, abandon);
}

void CInstSync::OnSyncEvent(SyncEvent*) {}

void DrainSyncEvents()
{
    List().Drain();
}

size_t GetQueuedSyncEventCount()
{
    return List().Count();
}

UINT_PTR GetSyncEventTimerId()
{
    return List().m_timerId;
}
