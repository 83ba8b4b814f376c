#pragma once
// Work items for the Ruby interpreter thread. Other threads reach Ruby only by building one of
// these and handing it to CRubyInterpreter::PostEvent, which runs it on the interpreter thread and
// deletes it. Items run in the order they were constructed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"

class CInstRubyEdit;
class CTimedEventBase;
struct SRubyDrawLease;

// Shared by a script component and the work items that reach into it: an item runs only while
// the component lives, and a component going away first waits for the item under way.
class CRubyItemLifeline {
public:
    // Interpreter thread, around an item's run: false once the component is gone.
    bool Enter();
    void Leave();
    // The component's destructor: no item starts from here on, and one under way (on another
    // thread than the caller's) ends first.
    void End();

private:
    std::mutex m_lock;
    std::condition_variable m_left;
    bool m_bEnded = false;
    int m_running = 0;
};
using RubyValue = std::uint64_t;

// Storage for the items the audio thread makes: fixed slots, made with the program, taken and given
// back without a lock from any thread. When every slot is in use the heap serves (counted), so that
// an item is never refused; such an item goes back to the heap.
class CRubyItemSlots {
public:
    static constexpr size_t kSlots = 512;
    static constexpr size_t kSlotBytes = 384;

    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    // Items that found no free slot, since the program started.
    static long long GetHeapFallbacks();
};

class CRubyThreadEvent {
public:
    // Any thread. Takes the next number of the process-wide sequence.
    explicit CRubyThreadEvent(CInstRubyEdit* pOwner = nullptr);
    virtual ~CRubyThreadEvent();
    CRubyThreadEvent(const CRubyThreadEvent&) = delete;
    CRubyThreadEvent& operator=(const CRubyThreadEvent&) = delete;

    // Names the item in error reports.
    virtual CString GetName();
    // A forced item also runs for a component whose interpreter is switched off.
    virtual bool IsForced();
    // Interpreter thread only.
    virtual void Run();
    // After Run, exactly one of the two: Answered on the poster's thread when it was still waiting,
    // before the item is deleted; Unanswered on the interpreter thread when its poster had gone.
    virtual void Answered();
    virtual void Unanswered();

    int m_sequence;
    CInstRubyEdit* m_pOwner;
    // The owner's (or, for an item without one, of the component its work reaches into).
    std::shared_ptr<CRubyItemLifeline> m_pLifeline;

private:
    friend class CRubyInterpreter;
    // Hand-over between a poster that gives up waiting and the interpreter thread finishing the
    // item: whichever of the two comes second deletes it.
    enum EHandOver : std::uint32_t { kWaited, kDone, kAbandoned };
    std::atomic<std::uint32_t> m_handOver{kWaited};
    // The interpreter's list of items posted without its locks.
    CRubyThreadEvent* m_pNextPosted = nullptr;
};

// Calls a function object. An empty one throws std::bad_function_call on the interpreter thread.
class CRubyThreadEventCustom : public CRubyThreadEvent {
public:
    CRubyThreadEventCustom(CInstRubyEdit* pOwner, std::function<void()> function, bool bForced, const CString& name);
    CString GetName() override;
    bool IsForced() override;
    void Run() override;

    std::function<void()> m_function;
    int m_forced;
    CString m_name;
};

// Sets a script component's output value, taken from its value Hash when m_bUseGlobalValue is set.
class CRubyThreadEventSetOutValue : public CRubyThreadEvent, public CRubyItemSlots {
public:
    explicit CRubyThreadEventSetOutValue(CInstRubyEdit* pOwner = nullptr);
    CString GetName() override;
    void Run() override;

    int m_outIndex = 0;
    int m_valueId = 0;
    RubyValue m_value;
    unsigned char m_bUseGlobalValue = 0;
};

// Fills a value slot that lives outside Ruby and makes it a garbage-collector root: kind 0 the
// Float 0.0, kind 1 an empty Array, kind 2 an empty Frame.
class CRubyThreadEventCreateGlobalValue : public CRubyThreadEvent {
public:
    CRubyThreadEventCreateGlobalValue(CInstRubyEdit* pOwner = nullptr, RubyValue* pSlot = nullptr, short kind = 0);
    CString GetName() override;
    void Run() override;

    short m_kind;
    RubyValue* m_pSlot;
};

// The component's "draw" for the view on an input.
class CRubyThreadEventRunDraw : public CRubyThreadEvent {
public:
    explicit CRubyThreadEventRunDraw(CInstRubyEdit* pOwner = nullptr);
    CString GetName() override;
    void Run() override;

    int m_inIndex = 0;
    CString m_inLabel;
    // What it draws into, in pixels per grid unit, and the view's area.
    std::shared_ptr<SRubyDrawLease> m_pLease;
    float m_scale = 8.0f;
    Gdiplus::RectF m_area;
};

// Stops a value slot being a garbage-collector root.
class CRubyThreadEventFreeGlobalValue : public CRubyThreadEvent {
public:
    explicit CRubyThreadEventFreeGlobalValue(CInstRubyEdit* pOwner = nullptr, RubyValue* pSlot = nullptr);
    CString GetName() override;
    void Run() override;

    RubyValue* m_pSlot;
};

// A method the script scheduled, called with the elements of the Array; the value id is then dropped.
class CRubyThreadEventRunScheduledMethod : public CRubyThreadEvent, public CRubyItemSlots {
public:
    explicit CRubyThreadEventRunScheduledMethod(CInstRubyEdit* pOwner = nullptr);
    CString GetName() override;
    void Run() override;

    CString m_methodName;
    RubyValue m_args;
    int m_valueId = -1;
};

// Drops the value a script component stored under the id.
class CRubyThreadEventRemoveGlobalValue : public CRubyThreadEvent, public CRubyItemSlots {
public:
    CRubyThreadEventRemoveGlobalValue(CInstRubyEdit* pOwner, int valueId);
    CString GetName() override;
    bool IsForced() override;
    void Run() override;

    int m_valueId;
};

// Deletes a timed event that a script made, whose script values are let go of on this thread.
class CRubyThreadEventDisposeEvent : public CRubyThreadEvent, public CRubyItemSlots {
public:
    explicit CRubyThreadEventDisposeEvent(CTimedEventBase* pEvent) : m_pEvent(pEvent) {}
    CString GetName() override;
    void Run() override;

    CTimedEventBase* m_pEvent;
};
