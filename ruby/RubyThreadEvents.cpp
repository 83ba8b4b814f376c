#include "ruby/RubyThreadEvents.h"

#include <atomic>
#include <new>

#include "engine/SlotPool.h"
#include "engine/TimedEvents.h"
#include "ruby/RubyApi_p.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyScriptClasses.h"

namespace {

// Gives an order, not an identity: items made at the same moment on two threads may share a number.
std::atomic<int> g_nextSequence{0};

CSlotPool<CRubyItemSlots::kSlotBytes, CRubyItemSlots::kSlots> g_itemSlots;
std::atomic<long long> g_itemHeapFallbacks{0};

}  // namespace

void* CRubyItemSlots::operator new(size_t size)
{
    if (void* p = g_itemSlots.Take(size))
        return p;
    g_itemHeapFallbacks.fetch_add(1, std::memory_order_relaxed);
    return ::operator new(size);
}

void CRubyItemSlots::operator delete(void* p, size_t)
{
    if (p && !g_itemSlots.Give(p))
        ::operator delete(p);
}

long long CRubyItemSlots::GetHeapFallbacks()
{
    return g_itemHeapFallbacks.load(std::memory_order_relaxed);
}

bool CRubyItemLifeline::Enter()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bEnded)
        return false;
    ++m_running;
    return true;
}

void CRubyItemLifeline::Leave()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        --m_running;
    }
    m_left.notify_all();
}

void CRubyItemLifeline::End()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_bEnded = true;
    // On the interpreter thread the item under way is the caller's own (the collector freeing the
    // component inside it), which must not wait for itself.
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (pInterpreter && pInterpreter->IsInterpreterThread())
        return;
    m_left.wait(lock, [this] { return m_running == 0; });
}

CRubyThreadEvent::CRubyThreadEvent(CInstRubyEdit* pOwner)
    : m_sequence(g_nextSequence.fetch_add(1, std::memory_order_relaxed)), m_pOwner(pOwner),
      m_pLifeline(pOwner ? pOwner->GetLifeline() : nullptr)
{
}

CRubyThreadEvent::~CRubyThreadEvent() = default;

CString CRubyThreadEvent::GetName()
{
    return "None";
}

bool CRubyThreadEvent::IsForced()
{
    return false;
}

void CRubyThreadEvent::Run() {}

void CRubyThreadEvent::Answered() {}

void CRubyThreadEvent::Unanswered() {}

// ---- custom -------------------------------------------------------------------------------------

CRubyThreadEventCustom::CRubyThreadEventCustom(CInstRubyEdit* pOwner, std::function<void()> function, bool bForced,
                                               const CString& name)
    : CRubyThreadEvent(pOwner), m_function(std::move(function)), m_forced(bForced ? 1 : 0), m_name(name)
{
}

CString CRubyThreadEventCustom::GetName()
{
    return m_name;
}

bool CRubyThreadEventCustom::IsForced()
{
    return m_forced != 0;
}

void CRubyThreadEventCustom::Run()
{
    m_function();
}

// ---- output value -------------------------------------------------------------------------------

CRubyThreadEventSetOutValue::CRubyThreadEventSetOutValue(CInstRubyEdit* pOwner)
    : CRubyThreadEvent(pOwner), m_value(Qfalse)
{
}

CString CRubyThreadEventSetOutValue::GetName()
{
    return "SetOutValue";
}

void CRubyThreadEventSetOutValue::Run()
{
    if (!m_pOwner)
        return;
    if (m_bUseGlobalValue)
        m_value = m_pOwner->FindGlobalValue(m_valueId);
    m_pOwner->SetOutputValue(m_outIndex, m_value);
    m_pOwner->RemoveGlobalValue(m_valueId);
}

// ---- global values ------------------------------------------------------------------------------

CRubyThreadEventRemoveGlobalValue::CRubyThreadEventRemoveGlobalValue(CInstRubyEdit* pOwner, int valueId)
    : CRubyThreadEvent(pOwner), m_valueId(valueId)
{
}

CString CRubyThreadEventRemoveGlobalValue::GetName()
{
    return "RemoveGlobalValue";
}

bool CRubyThreadEventRemoveGlobalValue::IsForced()
{
    return true;
}

void CRubyThreadEventRemoveGlobalValue::Run()
{
    if (m_pOwner)
        m_pOwner->RemoveGlobalValue(m_valueId);
}

// ---- script-made timed events -------------------------------------------------------------------

CString CRubyThreadEventDisposeEvent::GetName()
{
    return "Delete Event";
}

void CRubyThreadEventDisposeEvent::Run()
{
    delete m_pEvent;
    m_pEvent = nullptr;
}

CRubyThreadEventCreateGlobalValue::CRubyThreadEventCreateGlobalValue(CInstRubyEdit* pOwner, RubyValue* pSlot,
                                                                     short kind)
    : CRubyThreadEvent(pOwner), m_kind(kind), m_pSlot(pSlot)
{
}

CString CRubyThreadEventCreateGlobalValue::GetName()
{
    return "CreateGlobalValue";
}

void CRubyThreadEventCreateGlobalValue::Run()
{
    if (!m_pSlot)
        return;
    switch (m_kind) {
    case 0: *m_pSlot = rb_float_new(0.0); break;
    case 1: *m_pSlot = rb_ary_new(); break;
    case 2: {
        const VALUE frame = RubyNewEmptyFrame();
        if (frame == Qundef)
            return;
        *m_pSlot = frame;
        break;
    }
    default: return;
    }
    rb_gc_register_address(m_pSlot);
}

CRubyThreadEventFreeGlobalValue::CRubyThreadEventFreeGlobalValue(CInstRubyEdit* pOwner, RubyValue* pSlot)
    : CRubyThreadEvent(pOwner), m_pSlot(pSlot)
{
}

CString CRubyThreadEventFreeGlobalValue::GetName()
{
    return "FreeGlobalValue";
}

void CRubyThreadEventFreeGlobalValue::Run()
{
    if (m_pSlot)
        rb_gc_unregister_address(m_pSlot);
}

// ---- drawing and scheduled methods --------------------------------------------------------------

CRubyThreadEventRunDraw::CRubyThreadEventRunDraw(CInstRubyEdit* pOwner) : CRubyThreadEvent(pOwner) {}

CString CRubyThreadEventRunDraw::GetName()
{
    return "RunDraw";
}

void CRubyThreadEventRunDraw::Run()
{
    if (m_pOwner)
        m_pOwner->RunDraw(m_inIndex, m_inLabel, m_pLease, m_scale, m_area);
}

CRubyThreadEventRunScheduledMethod::CRubyThreadEventRunScheduledMethod(CInstRubyEdit* pOwner)
    : CRubyThreadEvent(pOwner), m_args(Qnil)
{
}

CString CRubyThreadEventRunScheduledMethod::GetName()
{
    return "RunScheduledMethod-" + m_methodName;
}

void CRubyThreadEventRunScheduledMethod::Run()
{
    if (!m_pOwner)
        return;
    m_pOwner->RunMethodWithArray(m_methodName, m_args);
    if (m_valueId >= 0)
        m_pOwner->RemoveGlobalValue(m_valueId);
}
