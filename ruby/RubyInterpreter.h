#pragma once
// The one Ruby interpreter of the process. Ruby is not thread-safe, so it lives on one thread of
// its own from StartRubyThread to the end of the process; every other thread hands it work items
// (CRubyThreadEvent) through PostEvent and waits for them, or through QueueEvent without waiting.
// Ruby code never calls into a component: the timed events it makes collect in two pending lists,
// which the interpreter thread hands to the owner's engine as soon as the item has run (the timed
// heap first, the main-thread heap second), before a waiting poster goes on.

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/mfc/Sync.h"
#include "platform/win32/Types.h"
#include "ruby/RubyThreadEvents.h"

class CBitmapStore;
class CInstRubyEdit;
class CTimedEventBase;

// The class objects that the script classes take for new objects, in the order they are copied.
enum class ERubyClass {
    RubyEdit, View, Bitmap, LineFormat, Pen, Brush, HatchBrush, LinearGradientBrush, PathGradientBrush,
    TextureBrush, StringFormat, Font, Color, Midi, PlaybackInfo, Frame, RubyEditConnector,
    Count
};

class CRubyInterpreter {
public:
    // Waits of the protocol, in milliseconds.
    static constexpr DWORD kStartWaitMs = 20000;
    static constexpr DWORD kBusyWaitMs = 10;
    static constexpr DWORD kStopWaitMs = 10000;
    static constexpr DWORD kGcIntervalMs = 60000;

    CRubyInterpreter();
    ~CRubyInterpreter();
    CRubyInterpreter(const CRubyInterpreter&) = delete;
    CRubyInterpreter& operator=(const CRubyInterpreter&) = delete;

    // Starts the thread once and waits until Ruby is set up. Any thread.
    void Start();
    // Runs the item on the interpreter thread and waits for it; takes the item in every case. True
    // when it ran to completion within the wait. Any thread; from the interpreter thread the item
    // runs at once.
    bool PostEvent(CRubyThreadEvent* pItem);
    // As PostEvent, but waits at most boundMs in all for the item, after items queued before it:
    // one that has not run by then stays queued and runs in its turn, and its component stays on.
    // True when it ran within the bound. It takes no lock and allocates nothing, so the audio thread
    // may call it with an item from fixed slots; the wait is the only one it does. Any thread but
    // the interpreter's.
    bool PostEventWithin(CRubyThreadEvent* pItem, DWORD boundMs);
    // Runs the item on the interpreter thread without waiting for it; nothing drops it once the
    // interpreter has started, however busy it is. The interpreter deletes it, run, or unrun when
    // the thread ends first. False (the item deleted unrun) before the start. Takes no lock and
    // allocates nothing. Any thread.
    bool QueueEvent(CRubyThreadEvent* pItem);
    // Ends the thread; items still queued are deleted unrun. False when the thread did not end in
    // time: it is abandoned with its queue, and this object and the code it runs must stay (the
    // library is kept loaded). Any thread but the interpreter's.
    bool Stop();

    // Interpreter thread only, inside Run: timed events for the owner's engine.
    void QueueScheduledEvent(CTimedEventBase* pEvent);
    void QueueMainThreadEvent(CTimedEventBase* pEvent);
    // Interpreter thread only: deletes the events not yet handed over (the script's clearEvents).
    void ClearPendingEvents();
    // Fills the slot with a new value of the kind (0 Float, 1 Array, 2 Frame) kept from collection.
    bool CreateGlobalValue(RubyValue* pSlot, short kind);
    // The bitmap store of the running item's engine, else the global one. Interpreter thread.
    CBitmapStore* GetBitmapStore();

    // 0 when the class has not been defined. Any thread once started.
    RubyValue GetClass(ERubyClass which) const { return m_classes[static_cast<int>(which)]; }
    CInstRubyEdit* GetCurrentComponent() const { return m_currentComponent; }
    bool IsStarted() const { return m_started != 0; }
    bool IsInterpreterThread() const;
    DWORD GetThreadId() const { return m_threadId; }
    // Set by the start-up before Start; read by the start-up prelude.
    CString m_workingFolder;

    // Interpreter thread: runs everything queued.
    void RunQueuedEvents();

    // Counts of the garbage collections the loop asked for (tests).
    int GetGcRunCount() const { return m_gcRuns; }

private:
    static DWORD ThreadProc(LPVOID pParam);
    DWORD RunThread();
    // Both pending lists to the engine of pOwner (deleted when there is none); the lists are emptied.
    // Interpreter thread, after each item.
    void HandOver(CInstRubyEdit* pOwner);
    // The item has run (or never will): its poster, when still waiting, takes it back; otherwise it
    // is deleted here, told first that it went unanswered when it ran.
    void FinishItem(CRubyThreadEvent* pItem, bool bRan);
    // The poster's side: true when the item was finished and is the poster's to delete, false when
    // it is left to the interpreter.
    static bool GiveUpItem(CRubyThreadEvent* pItem);
    // Lock-free: the item onto the list the interpreter thread takes into its queue, which it is
    // woken to do.
    void PushPosted(CRubyThreadEvent* pItem);
    // Under m_queueLock: the posted items into the queue.
    void TakePosted();
    void Wake();
    // What a post settles at once: an item run here on the interpreter thread, or refused (null,
    // before the start, with the interpreter switched off). True when settled; bRan says which.
    bool SettleAtOnce(CRubyThreadEvent* pItem, bool& bRan);
    // Under m_lock with the interpreter idle: queues the item, wakes the thread and waits up to
    // waitMs for it. True when it ran and is the caller's to answer and delete; false when it still
    // runs, and is then the interpreter's to free.
    bool RunAndWait(CRubyThreadEvent* pItem, DWORD waitMs);
    DWORD GetCompletionWait() const;

    struct SLater {
        bool operator()(const CRubyThreadEvent* a, const CRubyThreadEvent* b) const
        {
            return a->m_sequence > b->m_sequence;
        }
    };

    std::atomic<BYTE> m_started{0};
    std::atomic<BYTE> m_stopRequested{0};
    CInstRubyEdit* m_currentComponent = nullptr;
    std::atomic<DWORD> m_threadId{0};
    std::atomic<HANDLE> m_thread{nullptr};
    // Held by a waiting poster from its busy check to its return: one waiting poster at a time.
    CMutex m_lock;
    // Guards the queue and the idle event: the interpreter sets it only with the queue found empty
    // after its last item, a poster resets it with its push.
    std::mutex m_queueLock;
    std::vector<CRubyThreadEvent*> m_queue;
    // Items posted without a lock, newest first.
    std::atomic<CRubyThreadEvent*> m_pPosted{nullptr};
    HANDLE m_idleEvent = nullptr;
    // Wakes the interpreter thread: raised by every poster, waited on (a futex) by the thread.
    std::atomic<std::uint32_t> m_workCount{0};
    // Raised after each finished item; a poster waiting within a bound waits on it (a futex).
    std::atomic<std::uint32_t> m_finishedCount{0};
    std::atomic<int> m_finishWaiters{0};
    RubyValue m_classes[static_cast<int>(ERubyClass::Count)] = {};
    std::list<CTimedEventBase*> m_scheduledEvents;
    std::list<CTimedEventBase*> m_mainThreadEvents;
    DWORD m_lastGcMs = 0;
    int m_gcRuns = 0;
};

// Creates the interpreter on first use. Any thread (the start-up makes it before others can ask).
CRubyInterpreter* GetRubyInterpreter();
// The interpreter when there is one, without making it. Any thread.
CRubyInterpreter* FindRubyInterpreter();
// Process end: forgets the interpreter, stops its thread and frees it.
void DeleteRubyInterpreter();
// Starts the interpreter thread once.
void StartRubyThread();
