// The schematic window's mouse, wheel and key input, the move dispatcher and the two thread hooks.
#include <cmath>
#include <optional>

#include "core/Inst.h"
#include "core/ModuleContents.h"
#include "editor/SchematicWnd.h"
#include "engine/Synth.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The last point any schematic window handed to its move dispatcher.
std::optional<CPoint> s_lastMovePoint;

bool KeyHeld(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

bool IsRuntimePlugin()
{
    const int mode = GetRunMode();
    return mode == kRunModeVst2 || mode == kRunModeVst3;
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------------

PointF CSchematicWnd::ToModule(CPoint point) const
{
    return m_viewport.ViewToModule(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
}

CSchematicItem CSchematicWnd::ItemUnder(CPoint point) const
{
    CSchematicItem item;
    if (!m_viewport.ItemAt(ToModule(point), item, KeyHeld(VK_CONTROL)))
        return CSchematicItem();
    return item;
}

int CSchematicWnd::LabelUnder(const CSchematicItem& item, CPoint point) const
{
    return m_viewport.LabelAt(item, ToModule(point), KeyHeld(VK_CONTROL), m_viewport.IsSelected(item));
}

bool CSchematicWnd::GuiHit(const CSchematicItem& item, CPoint point) const
{
    return !item.IsEmpty() && item.HitTest(ToModule(point), m_viewport.GetZoom()) != nullptr;
}

bool CSchematicWnd::Deliver(const CSchematicItem& item, int kind, CPoint point, int wheelDelta,
                            const std::vector<CString>* pFiles)
{
    if (item.IsEmpty())
        return false;
    CSynth* pSynth = GetEngine();
    if (pSynth)
        pSynth->m_viewMutex.lock();
    const CSchematicItem target = item;   // the member may be emptied by the component
    const bool handled = target.SendMouseEvent(kind, ToModule(point), m_viewport.GetZoom(), wheelDelta, pFiles);
    if (pSynth)
        pSynth->m_viewMutex.unlock();
    return handled;
}

CPoint CSchematicWnd::ClientCursorPos() const
{
    POINT p{0, 0};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    return CPoint(p.x, p.y);
}

void CSchematicWnd::RefreshHover()
{
    if (!m_hWnd)
        return;
    const UINT flags = (KeyHeld(VK_CONTROL) ? MK_CONTROL : 0) | (KeyHeld(VK_SHIFT) ? MK_SHIFT : 0);
    DispatchMouseMove(flags, ClientCursorPos(), false);
}

// ---- the move dispatcher ------------------------------------------------------------------------

void CSchematicWnd::DispatchMouseMove(UINT nFlags, CPoint point, bool bSkipRepeat)
{
    if (bSkipRepeat && s_lastMovePoint && *s_lastMovePoint == point)
        return;
    s_lastMovePoint = point;
    if (!m_hWnd || ::GetWindow(m_hWnd, GW_CHILD))
        return;
    CSynth* pSynth = GetEngine();
    std::unique_lock<std::recursive_mutex> lock;
    if (pSynth)
        lock = std::unique_lock<std::recursive_mutex>(pSynth->m_viewMutex);

    if (!m_trackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_trackingLeave = 1;
    }
    m_prevPoint = m_lastPoint;
    m_lastPoint = point;

    if (!m_pressedItem.IsEmpty()) {
        m_toolTip.Hide();
        Deliver(m_pressedItem, kMouseCapturedMove, point);
        return;
    }
    if (!m_hoverItem.IsEmpty())
        Deliver(m_hoverItem, kMouseMove, point);
    const CSchematicItem under = ItemUnder(point);
    if (m_gestureMode == kGestureDragItems || under.IsEmpty()) {
        m_hoverItem = CSchematicItem();
    } else if (under != m_hoverItem && (IsEditor() || under.IsModule())) {
        m_hoverItem = under;
        Deliver(under, kMouseMove, point);
    }
    if (m_gestureMode != kGestureNone)
        m_pHooks->GestureMove(*this, m_gestureMode, m_prevPoint, point);
    DeliverHoverToGui(nFlags, point);
    if (IsEditor())
        m_pHooks->TrackEditorHover(*this, nFlags, point);
    m_pHooks->UpdateHoverFeedback(*this, nFlags, point);
}

void CSchematicWnd::DeliverHoverToGui(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (m_gestureMode != kGestureNone || (IsEditor() && KeyHeld(VK_LMENU)) || m_hoverButton != -1 || m_connectorHover)
        return;
    const CSchematicItem item = ItemUnder(point);
    if (GuiHit(item, point))
        Deliver(item, kMouseMove, point);
}

void CSchematicWnd::OnMouseMove(UINT nFlags, CPoint point) { DispatchMouseMove(nFlags, point, true); }

void CSchematicWnd::OnMouseLeave()
{
    if (m_menuShown)
        return;
    DispatchMouseMove(0, ClientCursorPos(), true);
    m_trackingLeave = 0;
}

void CSchematicWnd::OnCaptureChanged(CWnd* pWnd)
{
    if (pWnd && pWnd->m_hWnd != m_hWnd && !m_pressedItem.IsEmpty()) {
        const CSchematicItem item = m_pressedItem;
        m_pressedItem = CSchematicItem();
        Deliver(item, kMouseLeftUpCaptured, m_lastPoint);
    }
    m_leftDown = 0;
    CWnd::OnCaptureChanged(pWnd);
}

// ---- left button --------------------------------------------------------------------------------

void CSchematicWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_swallowDblClk = 0;
    m_ignoreNextLeftUp = 0;
    m_pressLabel = CSchematicViewport::kNoLabel;
    if (::GetFocus() != m_hWnd)
        m_forcePaint = 1;
    if (m_menuShown) {
        m_menuShown = 0;
        RedrawView(0);
    }
    SetFocus();
    SetCapture();
    m_leftDown = 1;
    m_pressPoint = m_lastPoint = point;

    if (IsEditor() && KeyHeld(VK_LMENU)) {
        m_pHooks->BeginPan(*this, point);
        return;
    }
    if (m_hoverButton != -1) {
        m_buttonPressArmed = 1;
        return;
    }
    if (m_gestureMode == kGestureNone || m_gestureMode == kGestureSyncPainter) {
        const CSchematicItem item = ItemUnder(point);
        if (!item.IsEmpty()) {
            if (IsEditor() && m_gestureMode == kGestureNone && m_pHooks->EditorItemPress(*this, nFlags, point, item))
                return;
            const bool gui = GuiHit(item, point);
            if (IsEditor())
                m_pressLabel = LabelUnder(item, point);
            const bool syncOnModule = m_gestureMode == kGestureSyncPainter && item.IsModule();
            if (IsEditor() && (!gui || m_gestureMode != kGestureNone || syncOnModule) &&
                m_pressLabel == CSchematicViewport::kNoLabel) {
                if (nFlags & MK_SHIFT) {
                    m_viewport.SetSelected(item, !m_viewport.IsSelected(item));
                    RedrawView(0);
                } else if (!m_viewport.IsSelected(item)) {
                    SelectOnly(item);
                }
            }
            if (m_gestureMode == kGestureSyncPainter) {
                if (!(nFlags & MK_CONTROL) && item.IsModule())
                    m_pHooks->SyncPaint(*this, item);
                return;
            }
            if (gui && (IsEditor() || item.IsModule())) {
                CSynth* pSynth = GetEngine();
                std::unique_lock<std::recursive_mutex> lock;
                if (pSynth)
                    lock = std::unique_lock<std::recursive_mutex>(pSynth->m_viewMutex);
                if (m_pressedItem.IsEmpty())
                    m_pressedItem = item;
                Deliver(item, kMouseLeftDown, point);
            } else if (IsEditor()) {
                m_pHooks->EditorItemDrag(*this, nFlags, point, item);
            }
        } else if (IsEditor() && m_gestureMode == kGestureNone) {
            m_pHooks->EditorEmptyPress(*this, nFlags, point);
        }
    }
    m_pHooks->UpdateHoverFeedback(*this, nFlags, point);
    CWnd::OnLButtonDown(nFlags, point);
}

void CSchematicWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_ignoreNextLeftUp) {
        m_ignoreNextLeftUp = 0;
        // A component that took the double click holds no press once the button is up.
        m_pressedItem = CSchematicItem();
        return;
    }
    CSynth* pSynth = GetEngine();
    std::unique_lock<std::recursive_mutex> lock;
    if (pSynth)
        lock = std::unique_lock<std::recursive_mutex>(pSynth->m_viewMutex);
    ::ReleaseCapture();
    m_prevPoint = m_lastPoint;
    m_lastPoint = point;

    bool redraw = false;
    if (!m_pressedItem.IsEmpty()) {
        const CSchematicItem item = m_pressedItem;
        Deliver(item, kMouseLeftUpCaptured, point);
        if (m_pressedItem == item)
            Deliver(item, kMouseLeftUp, point);
        m_pressedItem = CSchematicItem();
        if (pSynth)
            pSynth->ReleaseMouseCaptures();
    } else if (m_gestureMode >= kGesturePanelFirst && m_gestureMode <= kGesturePanelLast) {
        redraw = m_pHooks->EndGesture(*this, m_gestureMode, point);
    } else if (m_gestureMode == kGestureDragItems) {
        redraw = m_pHooks->EndGesture(*this, m_gestureMode, point);
    } else if (m_buttonPressArmed && m_hoverButton != -1) {
        m_swallowDblClk = 1;
        redraw = m_pHooks->ActionBarClick(*this, m_hoverButton);
        m_buttonPressArmed = 0;
    } else if (m_gestureMode >= kGestureDrawLink && m_gestureMode <= kGestureResize) {
        m_pHooks->EndGesture(*this, m_gestureMode, m_gestureMode == kGestureDrawLink ? m_lastPoint : point);
        redraw = true;
    } else {
        const CSchematicItem item = ItemUnder(point);
        if (GuiHit(item, point))
            Deliver(item, kMouseLeftUp, point);
        else
            redraw = true;
    }
    m_pHooks->EndPan(*this);
    if (m_hoverButton == -1)
        StopAutoLinkProposal();
    if (IsEditor() && redraw) {
        RedrawView(0);
        m_pHooks->RefreshPanels(*this);
    }
    m_leftDown = 0;
    m_movedItems.clear();
    DispatchMouseMove(nFlags, point, false);
    CWnd::OnLButtonUp(nFlags, point);
}

void CSchematicWnd::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    m_ignoreNextLeftUp = 1;
    if (m_swallowDblClk) {
        m_swallowDblClk = 0;
        return;
    }
    if (m_hoverButton != -1 || m_linkHover)
        return;
    const CSchematicItem item = ItemUnder(point);
    if (!item.IsEmpty() && m_gestureMode == kGestureNone) {
        // The panel editor's double click also counts as a press, which a gesture it began ends at
        // the release.
        if (IsEditor() && m_pHooks->FrontPanelDoubleClick(*this, nFlags, point, item)) {
            OnLButtonDown(nFlags, point);
            return;
        }
        if (GuiHit(item, point)) {
            if (m_pressedItem.IsEmpty())
                m_pressedItem = item;
            if (Deliver(item, kMouseLeftDoubleClick, point))
                return;
            OnLButtonDown(nFlags, point);
            return;
        }
    }
    if (IsEditor() && m_pHooks->EditorDoubleClick(*this, nFlags, point, item))
        return;
    OnLButtonDown(nFlags, point);
}

// ---- right and middle buttons -------------------------------------------------------------------

void CSchematicWnd::OnRButtonDown(UINT nFlags, CPoint point)
{
    if (IsEditor() && m_gestureMode == kGestureDragItems && !m_itemsPutBack) {
        m_pHooks->CommitAutoLinkProposal(*this);
        return;
    }
    if (m_gestureMode == kGesturePan || m_gestureMode == kGestureDrawLink || m_gestureMode == kGestureResize ||
        !m_pressedItem.IsEmpty()) {
        CWnd::OnRButtonDown(nFlags, point);
        return;
    }
    bool handled = false;
    const CSchematicItem item = ItemUnder(point);
    if (!item.IsEmpty()) {
        m_toolTip.Hide();
        const bool gui = GuiHit(item, point);
        bool taken = false;
        if (IsEditor()) {
            taken = m_pHooks->EditorRightPress(*this, nFlags, point, item);
            if (!taken && !gui && LabelUnder(item, point) == CSchematicViewport::kNoLabel) {
                if (nFlags & MK_SHIFT)
                    m_viewport.SetSelected(item, true);
                else if (!m_viewport.IsSelected(item)) {
                    m_viewport.ClearSelection(true);
                    m_viewport.SetSelected(item, true);
                }
            }
        }
        if (gui && !taken) {
            if (m_pressedItem.IsEmpty())
                m_pressedItem = item;
            handled = Deliver(item, kMouseRightDown, point);
        } else if (IsEditor() && !taken) {
            m_pHooks->ContextMenu(*this, nFlags, point, item);
        }
    } else if (IsEditor()) {
        m_pHooks->ContextMenu(*this, nFlags, point, CSchematicItem());
    }
    CWnd::OnRButtonDown(nFlags, point);
    if (GetRunMode() == kRunModeExe && !handled) {
        m_pressedItem = CSchematicItem();
        if (CWnd* pParent = GetParent(); pParent && pParent->m_hWnd) {
            POINT p = point;
            ClientToScreen(&p);
            pParent->ScreenToClient(&p);
            pParent->SendMessage(WM_RBUTTONDOWN, nFlags, MAKELPARAM(p.x, p.y));
        }
    }
}

void CSchematicWnd::OnRButtonUp(UINT nFlags, CPoint point)
{
    if (!m_pressedItem.IsEmpty()) {
        const CSchematicItem item = m_pressedItem;
        Deliver(item, kMouseRightUp, point);
        CSynth* pSynth = GetEngine();
        const bool scriptHolds = pSynth && pSynth->m_pCaptureHolder &&
                                 pSynth->m_pCaptureHolder->GetTypeId() == kScriptComponentTypeId;
        if (!scriptHolds)
            m_pressedItem = CSchematicItem();
    }
    DispatchMouseMove(nFlags, point, false);
    CWnd::OnRButtonUp(nFlags, point);
}

void CSchematicWnd::OnRButtonDblClk(UINT nFlags, CPoint point)
{
    const CSchematicItem item = ItemUnder(point);
    if (item.IsEmpty()) {
        if (!IsEditor())
            return;
        if (m_viewport.OpenModuleOf(m_viewport.GetModuleItem(), true)) {
            RedrawView(1);
            RefreshHover();
            m_pHooks->RefreshPanels(*this);
        }
        return;
    }
    if (m_gestureMode == kGestureNone && !m_linkHover && GuiHit(item, point)) {
        if (m_pressedItem.IsEmpty())
            m_pressedItem = item;
        Deliver(item, kMouseRightDown, point);
        Deliver(item, kMouseRightDoubleClick, point);
        return;
    }
    if (IsEditor())
        OnRButtonDown(nFlags, point);
}

void CSchematicWnd::OnMButtonDown(UINT nFlags, CPoint point)
{
    SetFocus();
    SetCapture();
    m_pressPoint = m_lastPoint = point;
    if (IsEditor()) {
        if (GetAppSettings().m_bMiddleClickResetView) {
            ResetViewCommand();
        } else {
            m_pHooks->BeginPan(*this, point);
        }
    }
    m_pHooks->UpdateHoverFeedback(*this, nFlags, point);
}

void CSchematicWnd::OnMButtonUp(UINT nFlags, CPoint point)
{
    CSynth* pSynth = GetEngine();
    std::unique_lock<std::recursive_mutex> lock;
    if (pSynth)
        lock = std::unique_lock<std::recursive_mutex>(pSynth->m_viewMutex);
    ::ReleaseCapture();
    m_prevPoint = m_lastPoint;
    m_lastPoint = point;
    if (IsEditor() && !GetAppSettings().m_bMiddleClickResetView) {
        m_pHooks->EndPan(*this);
        RedrawView(0);
        m_pHooks->RefreshPanels(*this);
    }
    DispatchMouseMove(nFlags, point, false);
    CWnd::OnMButtonUp(nFlags, point);
}

// ---- wheel --------------------------------------------------------------------------------------

BOOL CSchematicWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (::GetWindow(m_hWnd, GW_CHILD))
        return CWnd::OnMouseWheel(nFlags, zDelta, pt);
    CRect window;
    GetWindowRect(&window);
    CRect client;
    CWnd::GetClientRect(&client);
    ClientToScreen(&client);
    const bool inside = pt.x >= client.left && pt.x < client.right && pt.y >= client.top && pt.y < client.bottom;
    if (inside && !(m_gestureMode >= kGesturePan && m_gestureMode <= kGestureResize)) {
        POINT p = pt;
        ScreenToClient(&p);
        const CPoint point(p.x, p.y);
        const float notches = static_cast<float>(zDelta) / 120.0f;
        bool done = false;
        if (!m_pressedItem.IsEmpty()) {
            Deliver(m_pressedItem, kMouseWheelCaptured, point, zDelta);
            done = true;
        } else if (!m_hoverItem.IsEmpty()) {
            done = Deliver(m_hoverItem, kMouseWheel, point, zDelta);
        }
        if (!done && IsEditor()) {
            const bool ctrl = KeyHeld(VK_CONTROL);
            bool changed = false;
            if (ctrl == GetAppSettings().m_bMouseWheelScroll) {
                const float z = m_viewport.GetZoom();
                // Products of whole numbers and 1.2 are not exact in floats; a whole value stays.
                float next = notches > 0 ? std::ceil(z * 1.2f - 1e-3f) : std::floor(z / 1.2f + 1e-3f);
                next = std::max(1.0f, std::min(200.0f, next));
                if (next != z) {
                    const PointF o = m_viewport.GetScrollOffset();
                    const float cx = static_cast<float>(client.Width()) / 2, cy = static_cast<float>(client.Height()) / 2;
                    const auto r = [](float v) { return static_cast<float>(std::lround(v)); };
                    const float sx = std::max(0.0f, r((static_cast<float>(point.x) + o.X) * next / z) - cx);
                    const float sy = std::max(0.0f, r((static_cast<float>(point.y) + o.Y) * next / z) - cy);
                    m_linkHover = 0;
                    m_linkPhase = 0;
                    m_connectorHover = 0;
                    m_connectorPhase = 0;
                    m_viewport.ZoomTo(PointF(sx, sy), next);
                    changed = true;
                }
            } else {
                const float step = -2.0f * notches;
                const PointF delta = (nFlags & MK_SHIFT) ? PointF(step, 0) : PointF(0, step);
                m_viewport.ScrollByGrid(m_viewport.GetScrollOffset(), delta);
                m_pHooks->RefreshPanels(*this);
                changed = true;
            }
            if (changed) {
                RedrawView(0);
                RefreshHover();
            }
        }
    }
    // A fast wheel must not queue up steps.
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) {
    }
    return TRUE;
}

// ---- keys ---------------------------------------------------------------------------------------

void CSchematicWnd::SendToHostTopLevel(UINT message, UINT nChar, UINT nRepCnt, UINT nFlags)
{
    HWND hRoot = ::GetAncestor(m_hWnd, GA_ROOT);
    if (!hRoot || hRoot == m_hWnd)
        return;
    ::SendMessage(hRoot, message, nChar, static_cast<LPARAM>((static_cast<DWORD>(nFlags) << 16) | (nRepCnt & 0xFFFF)));
}

bool CSchematicWnd::RouteKey(bool bDown, UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CSynth* pSynth = GetEngine();
    const int mode = GetRunMode();
    const auto editorKey = [&] {
        return bDown ? m_pHooks->HandleEditorKey(*this, nChar, nRepCnt, nFlags)
                     : m_pHooks->HandleEditorKeyUp(*this, nChar, nRepCnt, nFlags);
    };
    if ((mode == kRunModeEditor || mode == kRunModeExe) && pSynth && pSynth->IsPcKeyboardMidiOn())
        return pSynth->OnPcKeyboardMidi(nChar, bDown) || editorKey();
    if (mode != kRunModeEditor || !IsEditor()) {
        if (!pSynth)
            return false;
        const int key = static_cast<int>(nChar), repeat = static_cast<int>(nRepCnt), flags = static_cast<int>(nFlags);
        return bDown ? pSynth->OnKeyDown(key, repeat, flags) : pSynth->OnKeyUp(key, repeat, flags);
    }
    return (bDown && m_pHooks->HandleShortcutKey(*this, nChar)) || editorKey();
}

void CSchematicWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    m_noOwnKeyMessage = 0;
    if (m_toolTip.IsShown()) {
        m_toolTip.Hide();
        MSG msg;
        while (::PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            ::DispatchMessage(&msg);
    }
    const bool handled = RouteKey(true, nChar, nRepCnt, nFlags);
    if (!(nFlags & 0x4000))
        RefreshHover();
    if (!handled && IsRuntimePlugin())
        SendToHostTopLevel(WM_KEYDOWN, nChar, nRepCnt, nFlags);
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CSchematicWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    m_noOwnKeyMessage = 0;
    const bool handled = RouteKey(false, nChar, nRepCnt, nFlags);
    RefreshHover();
    if (!handled && IsRuntimePlugin())
        SendToHostTopLevel(WM_KEYUP, nChar, nRepCnt, nFlags);
    CWnd::OnKeyUp(nChar, nRepCnt, nFlags);
}
