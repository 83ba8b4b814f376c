#pragma once
// Hand-over of worker-thread results to the main thread. A worker never touches a component: it
// posts a SyncEvent through the CInstSync base of the component that owns it; one process-wide FIFO
// collects the events of all components, and a 10 ms thread timer drains it on the thread that pumps
// the thread timers, handing each event to its component's OnSyncEvent. A token shared by the
// component and its queued events lets the drain drop events of a component that has gone.

#include <atomic>

#include "core/Inst.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Sync.h"
#include "platform/win32/Types.h"

class CInstSync;

// One per CInstSync component, shared with its queued events.
class CSyncToken {
public:
    explicit CSyncToken(CInstSync* pOwner) : m_pOwner(pOwner) {}
    CSyncToken(const CSyncToken&) = delete;
    CSyncToken& operator=(const CSyncToken&) = delete;

    CSyncToken* AddRef();
    // Frees the token when the count reaches 0.
    void Release();
    LONG GetRefCount();

    // Read and cleared on the main thread only, so it needs no lock.
    CInstSync* m_pOwner;

private:
    ~CSyncToken() = default;
    LONG m_refCount = 1;
    CMutex m_mutex;
};

// The spatial sample of an inertial sensor, copied whole: acceleration, angular rate and magnetic
// field (x, y, z each), then the time stamp.
struct SSpatialSample {
    double acceleration[3];
    double angularRate[3];
    double magneticField[3];
    int seconds;
    int microseconds;
};
static_assert(sizeof(SSpatialSample) == 80);

class SyncEvent {
public:
    explicit SyncEvent(int id) : m_id(id) {}
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;
    // Releases the token, if the event was posted.
    virtual ~SyncEvent();
    // The address of the value of the getter's kind, or null: each subclass answers one.
    virtual float* GetFloat() { return nullptr; }
    virtual INT_PTR* GetInt() { return nullptr; }
    virtual bool* GetBool() { return nullptr; }
    virtual CString* GetString() { return nullptr; }
    virtual SSpatialSample* GetSpatial() { return nullptr; }

    CSyncToken* m_pToken = nullptr;
    int m_id;
};

class SyncEventBool : public SyncEvent {
public:
    SyncEventBool(bool value, int id) : SyncEvent(id), m_value(value) {}
    bool* GetBool() override { return &m_value; }
    bool m_value;
};

class SyncEventFloat : public SyncEvent {
public:
    SyncEventFloat(float value, int id) : SyncEvent(id), m_value(value) {}
    float* GetFloat() override { return &m_value; }
    float m_value;
};

// Wide enough to carry an address (a heap record that the receiver takes over and frees).
class SyncEventInt : public SyncEvent {
public:
    SyncEventInt(INT_PTR value, int id) : SyncEvent(id), m_value(value) {}
    INT_PTR* GetInt() override { return &m_value; }
    INT_PTR m_value;
};

// Keeps its own copy of the text.
class SyncEventString : public SyncEvent {
public:
    SyncEventString(const CString& text, int id) : SyncEvent(id), m_value(text) {}
    CString* GetString() override { return &m_value; }
    CString m_value;
};

class SyncEventSpatial : public SyncEvent {
public:
    SyncEventSpatial(const SSpatialSample& record, int id) : SyncEvent(id), m_value(record) {}
    SSpatialSample* GetSpatial() override { return &m_value; }
    SSpatialSample m_value;
};

// The base of components that own worker threads. They stop their workers in their own destructors,
// before this one runs.
class CInstSync : public CInst {
public:
    CInstSync(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth = nullptr);
    ~CInstSync() override;

    // Any thread. The event must be a heap object; from this call on it belongs to the list.
    void PostSyncEvent(SyncEvent* pEvent);
    // The same for a worker that its owner may be waiting for: when abandon is set, before the post
    // or while a drain on the main thread holds the list, the event is deleted instead and the
    // answer is false. A handler that stops a worker during a drain thus never waits for a worker
    // that waits for the drain. Any thread.
    bool PostSyncEventUnless(SyncEvent* pEvent, const std::atomic<bool>& abandon);
    // Main thread, during the drain; the drain deletes the event when this returns.
    virtual void OnSyncEvent(SyncEvent* pEvent);

    CSyncToken* GetSyncToken() const { return m_pSyncToken; }

private:
    CSyncToken* m_pSyncToken;
};

// Delivers every queued event in posting order, those posted by handlers during the drain included.
// The 10 ms timer calls it; main thread only.
void DrainSyncEvents();
// The number of events waiting, and the id of the draining thread timer (0 when there is none).
size_t GetQueuedSyncEventCount();
UINT_PTR GetSyncEventTimerId();
