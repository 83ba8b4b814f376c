#include "engine/TimedEvents.h"

#include "core/ConnectorTypes.h"
#include "core/Connector.h"
#include "core/Inst.h"
#include "engine/EngineSeams.h"
#include "engine/PooledEvents.h"
#include "engine/Synth.h"
#include "plugin/FontDescription.h"
#include "platform/win32/MessageSink.h"

namespace {

// The type id of the script component.
constexpr WORD kRubyComponentTypeId = 1110;

CModuleGuiEventHooks& GuiHooks()
{
    static CModuleGuiEventHooks s_hooks;
    return s_hooks;
}

CInst* ConnectorOwner(const CConnectorBase* pConnector)
{
    return pConnector ? pConnector->GetOwner() : nullptr;
}

void RedrawWholeView(CConnectorIn* pInput)
{
    CInst* pOwner = ConnectorOwner(pInput);
    if (CSynth* pSynth = pOwner ? pOwner->GetSynth() : nullptr)
        pSynth->RedrawItem(nullptr, nullptr, 0);
}

}   // namespace

void InstallModuleGuiEventHooks(const CModuleGuiEventHooks& hooks)
{
    GuiHooks() = hooks;
}

const CModuleGuiEventHooks& GetModuleGuiEventHooks()
{
    return GuiHooks();
}

// ---- base -----------------------------------------------------------------------------------------

CTimedEventBase::CTimedEventBase(CInst* pOwner) : m_pOwner(pOwner) {}

CTimedEventBase::~CTimedEventBase() = default;

int CTimedEventBase::GetKind() const
{
    return 0;
}

CString CTimedEventBase::GetName() const
{
    return "TimedEvent";
}

void CTimedEventBase::Fire() {}

CInst* CTimedEventBase::GetTargetInst() const
{
    return nullptr;
}

bool CTimedEventBase::ShowsPopUp() const
{
    return false;
}

void CTimedEventBase::Dispose()
{
    // Script values inside a script-made event are released on the interpreter thread.
    if (m_bMadeByRuby) {
        if (auto pfn = GetRubyEventHooks().pfnDisposeEvent) {
            if (pfn(this))
                return;
        }
    }
    delete this;
}

// ---- value ----------------------------------------------------------------------------------------

CTimedEventValue::CTimedEventValue(CInst* pOwner) : CTimedEventBase(pOwner), m_value(GetRubyEventHooks().valueNil) {}

int CTimedEventValue::GetKind() const
{
    return kTimedEventKindValue;
}

CString CTimedEventValue::GetName() const
{
    return "Value";
}

CInst* CTimedEventValue::GetTargetInst() const
{
    return ConnectorOwner(m_pConnector);
}

void CTimedEventValue::Fire()
{
    const CRubyEventHooks& hooks = GetRubyEventHooks();
    if (!m_pConnector) {
        if (m_pOwner) {
            m_pOwner->T_Event(this, m_inIndex);
            if (m_valueId != 0 && hooks.pfnRemoveGlobalValue)
                hooks.pfnRemoveGlobalValue(m_pOwner, m_valueId);
        }
        return;
    }
    CInst* pComponent = m_pConnector->GetOwner();
    if (m_pConnector->GetType() != kConnectorValue) {
        // Other outputs fire their links from the main thread. Fired in a block, so from the slots.
        auto* pTrigger = new CPooledTimedEventTrigger(m_pOwner);
        pTrigger->m_time = m_time;
        pTrigger->m_pConnector = m_pConnector;
        pTrigger->m_value = m_value;
        pTrigger->m_valueId = m_valueId;
        pTrigger->m_bMadeByRuby = 1;
        if (CSynth* pSynth = pComponent ? pComponent->GetSynth() : nullptr)
            pSynth->PostEvent(pTrigger);
        else
            pTrigger->Dispose();
        return;
    }
    if (pComponent && pComponent->GetTypeId() == kRubyComponentTypeId && hooks.pfnSetOutValue)
        hooks.pfnSetOutValue(pComponent, m_outIndex, m_valueId, m_value);
    m_pConnector->T_Event(this);
}

// ---- trigger --------------------------------------------------------------------------------------

CTimedEventTrigger::CTimedEventTrigger(CInst* pOwner)
    : CTimedEventBase(pOwner), m_value(GetRubyEventHooks().valueNil) {}

int CTimedEventTrigger::GetKind() const
{
    return kTimedEventKindTrigger;
}

CString CTimedEventTrigger::GetName() const
{
    return "Trigger";
}

CInst* CTimedEventTrigger::GetTargetInst() const
{
    return ConnectorOwner(m_pConnector);
}

void CTimedEventTrigger::Fire()
{
    if (!m_pConnector)
        return;
    if (auto pfn = GetRubyEventHooks().pfnSetOutValue) {
        if (CInst* pComponent = m_pConnector->GetOwner())
            pfn(pComponent, m_pConnector->GetIndex(), m_valueId, m_value);
    }
    m_pConnector->Trigger(m_pConnector->NewTriggerId());
}

// ---- MIDI -----------------------------------------------------------------------------------------

CTimedEventMIDI::CTimedEventMIDI(CInst* pOwner) : CTimedEventBase(pOwner) {}

int CTimedEventMIDI::GetKind() const
{
    return kTimedEventKindMidi;
}

CString CTimedEventMIDI::GetName() const
{
    return "MIDI";
}

CInst* CTimedEventMIDI::GetTargetInst() const
{
    return ConnectorOwner(m_pConnector);
}

void CTimedEventMIDI::Fire()
{
    if (m_pConnector)
        m_pConnector->T_Event(this);
    else if (m_pOwner)
        m_pOwner->T_Event(this, m_targetIndex);
}

// ---- custom ---------------------------------------------------------------------------------------

CTimedEventCustom::CTimedEventCustom(CInst* pOwner, const CString& name, std::function<void()> action,
                                     std::function<void()> onDestroy)
    : CTimedEventBase(pOwner), m_name(name), m_action(std::move(action)), m_onDestroy(std::move(onDestroy))
{
}

CTimedEventCustom::~CTimedEventCustom()
{
    if (m_onDestroy) {
        try {
            m_onDestroy();
        } catch (...) {
            // A destructor cannot pass it on.
        }
    }
}

CString CTimedEventCustom::GetName() const
{
    return m_name;
}

void CTimedEventCustom::Fire()
{
    m_action();   // an empty action throws std::bad_function_call
}

// ---- scheduled method -----------------------------------------------------------------------------

CTimedEventScheduleMethod::CTimedEventScheduleMethod(CInst* pOwner)
    : CTimedEventBase(pOwner), m_args(GetRubyEventHooks().valueNil)
{
}

int CTimedEventScheduleMethod::GetKind() const
{
    return kTimedEventKindScheduleMethod;
}

CString CTimedEventScheduleMethod::GetName() const
{
    return "ScheduleMethod";
}

void CTimedEventScheduleMethod::Fire()
{
    if (!m_pOwner)
        return;
    if (auto pfn = GetRubyEventHooks().pfnRunScheduledMethod)
        pfn(m_pOwner, m_methodName, m_args, m_valueId);
}

// ---- view size and show-in-parent ---------------------------------------------------------------

CTimedEventSetViewSize::CTimedEventSetViewSize(double time, CConnectorIn* pInput, DWORD triggerId,
                                               const Gdiplus::RectF& rect, bool bWhole)
    : m_pInput(pInput), m_triggerId(triggerId), m_rect(rect), m_bWhole(bWhole ? 1 : 0)
{
    m_time = time;
}

CString CTimedEventSetViewSize::GetName() const
{
    return "SetViewSize";
}

CInst* CTimedEventSetViewSize::GetTargetInst() const
{
    return ConnectorOwner(m_pInput);
}

void CTimedEventSetViewSize::Fire()
{
    if (!m_pInput)
        return;
    CInstModuleGui* pGui = m_pInput->R2L_GetModuleGui(m_triggerId);
    if (!pGui)
        return;
    if (auto pfn = GuiHooks().pfnSetArea)
        pfn(pGui, m_rect, m_bWhole != 0);
    RedrawWholeView(m_pInput);
}

CTimedEventSetShowInParent::CTimedEventSetShowInParent(double time, CConnectorIn* pInput, DWORD triggerId, bool bShow)
    : m_pInput(pInput), m_triggerId(triggerId), m_bShow(bShow ? 1 : 0)
{
    m_time = time;
}

CString CTimedEventSetShowInParent::GetName() const
{
    return "SetShowInParent";
}

CInst* CTimedEventSetShowInParent::GetTargetInst() const
{
    return ConnectorOwner(m_pInput);
}

void CTimedEventSetShowInParent::Fire()
{
    if (!m_pInput)
        return;
    CInstModuleGui* pGui = m_pInput->R2L_GetModuleGui(m_triggerId);
    if (!pGui)
        return;
    if (auto pfn = GuiHooks().pfnSetShowInParent)
        pfn(pGui, m_bShow != 0);
    RedrawWholeView(m_pInput);
}

// ---- pop-ups --------------------------------------------------------------------------------------

CTimedEventCreateEdit::CTimedEventCreateEdit() = default;

CTimedEventCreateEdit::~CTimedEventCreateEdit()
{
    delete m_pFont;
}

CString CTimedEventCreateEdit::GetName() const
{
    return "CreateEdit";
}

CInst* CTimedEventCreateEdit::GetTargetInst() const
{
    return m_pComponent;
}

bool CTimedEventCreateEdit::ShowsPopUp() const
{
    return true;
}

void CTimedEventCreateEdit::Fire()
{
    if (m_pComponent) {
        if (auto pfn = GetRubyEventHooks().pfnShowEdit)
            pfn(m_pComponent, m_inIndex, m_id, m_rect, m_text, m_pFont, m_textColour, m_backColour, m_bMultiLine != 0,
                m_bPassword != 0);
    }
    delete m_pFont;
    m_pFont = nullptr;
}

CTimedEventCreateDropList::CTimedEventCreateDropList() = default;

CString CTimedEventCreateDropList::GetName() const
{
    return "CreateDropList";
}

CInst* CTimedEventCreateDropList::GetTargetInst() const
{
    return m_pComponent;
}

bool CTimedEventCreateDropList::ShowsPopUp() const
{
    return true;
}

void CTimedEventCreateDropList::Fire()
{
    if (!m_pComponent)
        return;
    if (auto pfn = GetRubyEventHooks().pfnShowDropList)
        pfn(m_pComponent, m_inIndex, m_id, m_point.X, m_point.Y, m_items, m_marked, m_columns, m_disabled);
}

CTimedEventMessageBox::CTimedEventMessageBox() : m_style(MB_OK) {}

CString CTimedEventMessageBox::GetName() const
{
    return "MessageBox";
}

CInst* CTimedEventMessageBox::GetTargetInst() const
{
    return m_pComponent;
}

bool CTimedEventMessageBox::ShowsPopUp() const
{
    return true;
}

void CTimedEventMessageBox::Fire()
{
    if (!m_pComponent)
        return;
    if (auto pfn = GetRubyEventHooks().pfnShowMessageBox)
        pfn(m_pComponent, m_id, m_text, m_caption, m_style);
}

// ---- editor refresh and cursor ------------------------------------------------------------------

CTimedEventRefreshRubyEditor::CTimedEventRefreshRubyEditor(CInst* pComponent) : m_pComponent(pComponent) {}

int CTimedEventRefreshRubyEditor::GetKind() const
{
    return kTimedEventKindRefreshRubyEditor;
}

CString CTimedEventRefreshRubyEditor::GetName() const
{
    return "RefreshRubyEditor";
}

CInst* CTimedEventRefreshRubyEditor::GetTargetInst() const
{
    return m_pComponent;
}

void CTimedEventRefreshRubyEditor::Fire()
{
    if (!m_pComponent)
        return;
    if (auto pfn = GetRubyEventHooks().pfnRefreshEditorErrorLine)
        pfn(m_pComponent);
}

CTimedEventShowCursor::CTimedEventShowCursor(bool bShow) : m_bShow(bShow ? 1 : 0) {}

CString CTimedEventShowCursor::GetName() const
{
    return "ShowCursor";
}

void CTimedEventShowCursor::Fire()
{
    if (IWindowSeam* pSeam = GetWindowSeam())
        pSeam->ShowCursor(m_bShow != 0);
}
