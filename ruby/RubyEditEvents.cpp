// The user-interface side of CInstRubyEdit: view notices, mouse queries and mouse events reach the
// code's event methods; what it passes on to the views linked to its View outputs and inputs.

#include "components/gui/MouseCursors.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleGuiRecords.h"
#include "ruby/RubyEdit.h"

namespace {

const char* MouseMethod(int kind)
{
    static const char* const kNames[] = {"mouseLDown", "mouseLUp", "mouseLUpCaptured", "mouseMove",
                                         "mouseMoveCaptured", "mouseRDown", "mouseRUp", "mouseLDouble",
                                         "mouseRDouble", "mouseWheel", "mouseWheelCaptured"};
    return kind >= 0 && kind < static_cast<int>(std::size(kNames)) ? kNames[kind] : nullptr;
}

bool IsHandled(const CRubyEventValue& result)
{
    return (result.m_kind == kConnectorInt && result.m_payload.n == 1) ||
           (result.m_kind == kConnectorBoolean && result.m_payload.b != 0);
}

}  // namespace

CRubyEventValue CInstRubyEdit::InputRef(int index)
{
    CRubyEventValue ref;
    ref.SetConnector(index, index >= 0 && index < GetInputCount() ? m_inputs[static_cast<size_t>(index)]->GetLabel()
                                                                 : CString());
    return ref;
}

bool CInstRubyEdit::IsInsideView(DWORD id, int index, const Gdiplus::PointF& point)
{
    if (index < 0 || index >= GetInputCount())
        return false;
    const Gdiplus::RectF* pArea = m_inputs[static_cast<size_t>(index)]->R2L_GetViewArea(id);
    return pArea && point.X >= 0 && point.X < pArea->Width && point.Y >= 0 && point.Y < pArea->Height;
}

void CInstRubyEdit::L2R_ViewAreaChanged(DWORD id, int index)
{
    const Gdiplus::RectF* pArea =
        index >= 0 && index < GetInputCount() ? m_inputs[static_cast<size_t>(index)]->R2L_GetViewArea(id) : nullptr;
    if (pArea && HasEventMethod("viewSize")) {
        CRubyEventValue args[5];
        args[0] = InputRef(index);
        args[1].SetFloat(pArea->X);
        args[2].SetFloat(pArea->Y);
        args[3].SetFloat(pArea->Width);
        args[4].SetFloat(pArea->Height);
        CRubyEventValue result;
        PostRunMethod(result, "viewSize", 5, args);
    }
    for (CConnectorOut* pOut : m_outputs)
        if (pOut->GetType() == kConnectorView)
            pOut->L2R_ViewAreaChanged(id);
}

CMouseCursorInfo* CInstRubyEdit::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index)
{
    // From the last view: one holding the mouse capture answers at once, else the first answer stands.
    CMouseCursorInfo* pAnswer = nullptr;
    for (auto it = m_outputs.rbegin(); it != m_outputs.rend(); ++it) {
        if ((*it)->GetType() != kConnectorView)
            continue;
        bool captured = false;
        CMouseCursorInfo* pOutAnswer = (*it)->L2R_GetMousePositionInfo(id, point, captured);
        if (captured)
            return pOutAnswer;
        if (!pAnswer)
            pAnswer = pOutAnswer;
    }
    if (!HasEventMethod("isInMousePoint"))
        return pAnswer;
    CRubyEventValue args[3];
    args[0] = InputRef(index);
    args[1].SetFloat(point.X);
    args[2].SetFloat(point.Y);
    CRubyEventValue result;
    PostRunMethod(result, "isInMousePoint", 3, args);
    const bool inside = (result.m_kind == kConnectorBoolean && result.m_payload.b) ||
                        (result.m_kind == kConnectorInt && result.m_payload.n != 0);
    if (!inside)
        return pAnswer;
    m_cursorInfo.m_cursorType = 0;
    m_cursorInfo.m_tooltip.Empty();
    if (HasEventMethod("mouseCursor")) {
        PostRunMethod(result, "mouseCursor", 3, args);
        if (result.m_kind == kConnectorInt)
            m_cursorInfo.m_cursorType = result.m_payload.n;
        else if (result.m_kind == kConnectorString)
            m_cursorInfo.m_cursorType = CursorTypeFromName(result.m_text);
    }
    if (HasEventMethod("mouseTooltip")) {
        PostRunMethod(result, "mouseTooltip", 3, args);
        if (result.m_kind == kConnectorString)
            m_cursorInfo.m_tooltip = result.m_text;
    }
    return &m_cursorInfo;
}

void CInstRubyEdit::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    if (!pEvent)
        return;
    for (CConnectorOut* pOut : m_outputs)
        if (pOut->GetType() == kConnectorView)
            pOut->L2R_MouseEvent(id, pEvent);
    if (pEvent->m_handled || m_rubyObject == kRubyFalse)
        return;
    const int kind = pEvent->m_kind;
    CRubyEventValue args[4];
    args[0] = InputRef(index);
    args[1].SetFloat(pEvent->m_point.X);
    args[2].SetFloat(pEvent->m_point.Y);
    CRubyEventValue result;
    auto call = [&](const char* pszName, int argc) {
        if (!HasEventMethod(pszName))
            return false;
        PostRunMethod(result, pszName, argc, args);
        return IsHandled(result);
    };
    if (kind == kMouseDragOver || kind == kMouseDragLeave || kind == kMouseDrop) {
        const bool inside = IsInsideView(id, index, pEvent->m_point);
        args[3].SetStringList(pEvent->m_files);
        if (kind == kMouseDrop) {
            if (inside && call("mouseDrop", 4))
                pEvent->m_handled = true;
            m_dragOverActive = 0;
        } else if (kind == kMouseDragLeave) {
            if (call("mouseDragLeave", 4))
                pEvent->m_handled = true;
            m_dragOverActive = 0;
        } else if (inside) {
            if (call("mouseDragOver", 4))
                pEvent->m_handled = true;
            m_dragOverActive = pEvent->m_handled ? 1 : 0;
        } else if (m_dragOverActive) {
            call("mouseDragLeave", 4);
            m_dragOverActive = 0;
        }
        return;
    }
    const char* pszMethod = MouseMethod(kind);
    if (!pszMethod)
        return;
    if (kind == kMouseMove || kind == kMouseCapturedMove)
        UpdateMouseInside(id, pEvent->m_point, index, kind == kMouseCapturedMove);
    if (!HasEventMethod(pszMethod))
        return;
    const bool captured = kind == kMouseLeftUpCaptured || kind == kMouseCapturedMove || kind == kMouseWheelCaptured;
    if (!captured && !L2R_GetMousePositionInfo(id, pEvent->m_point, index))
        return;
    int argc = 3;
    if (kind == kMouseWheel || kind == kMouseWheelCaptured) {
        args[3].SetFloat(pEvent->m_value);
        argc = 4;
    }
    if (call(pszMethod, argc))
        pEvent->m_handled = true;
}

void CInstRubyEdit::UpdateMouseInside(DWORD id, const Gdiplus::PointF& point, int index, bool suppress)
{
    if (index < 0 || index >= GetInputCount() || !m_inputs[static_cast<size_t>(index)]->R2L_GetViewArea(id))
        return;
    const BYTE inside = IsInsideView(id, index, point) ? 1 : 0;
    const BYTE old = m_mouseInside;
    m_mouseInside = inside;
    if (inside == old || suppress)
        return;
    const char* pszName = inside ? "mouseEnter" : "mouseLeave";
    if (!HasEventMethod(pszName))
        return;
    CRubyEventValue arg = InputRef(index);
    CRubyEventValue result;
    PostRunMethod(result, pszName, 1, &arg);
}

// ---- passed on to the views ------------------------------------------------------------------------

void CInstRubyEdit::L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index)
{
    (void)index;
    for (CConnectorOut* pOut : m_outputs)
        if (pOut->GetType() == kConnectorView)
            pOut->L2R_GetGuiItems(id, items);
}

void CInstRubyEdit::L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index)
{
    (void)index;
    for (CConnectorOut* pOut : m_outputs)
        if (pOut->GetType() == kConnectorView)
            pOut->L2R_GetWirelessOuts(id, outs);
}

CConnectorIn* CInstRubyEdit::FirstViewInput()
{
    for (CConnectorIn* pIn : m_inputs)
        if (pIn->GetType() == kConnectorView)
            return pIn;
    return nullptr;
}

void CInstRubyEdit::R2L_CaptureMouse(DWORD id, CLink* pLink, int index)
{
    (void)pLink, (void)index;
    for (CConnectorIn* pIn : m_inputs)
        if (pIn->GetType() == kConnectorView)
            pIn->R2L_CaptureMouse(id);
}

void CInstRubyEdit::R2L_ReleaseMouse(DWORD id, CLink* pLink, int index)
{
    (void)pLink, (void)index;
    for (CConnectorIn* pIn : m_inputs)
        if (pIn->GetType() == kConnectorView)
            pIn->R2L_ReleaseMouse(id);
}

void CInstRubyEdit::R2L_Redraw(DWORD id, int index)
{
    (void)index;
    for (CConnectorIn* pIn : m_inputs)
        if (pIn->GetType() == kConnectorView)
            pIn->R2L_Redraw(id);
}

void CInstRubyEdit::R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index)
{
    (void)index;
    for (CConnectorIn* pIn : m_inputs)
        if (pIn->GetType() == kConnectorView)
            pIn->R2L_RedrawArea(id, area);
}

CSchematicControlArea* CInstRubyEdit::R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index)
{
    (void)index;
    CConnectorIn* pIn = FirstViewInput();
    return pIn ? pIn->R2L_GetWndArea(id, area, scale) : nullptr;
}

Gdiplus::RectF* CInstRubyEdit::R2L_GetViewArea(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pIn = FirstViewInput();
    return pIn ? pIn->R2L_GetViewArea(id) : nullptr;
}

CInstModuleGui* CInstRubyEdit::R2L_GetModuleGui(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pIn = FirstViewInput();
    return pIn ? pIn->R2L_GetModuleGui(id) : nullptr;
}
