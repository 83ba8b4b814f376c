// The schematic window's commands: the link menu's commands, those behind the action bar and the
// editor keys, the in-place rename, the sync painter and the undo steps of components' data edits.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "components/gui/EditNotifications.h"
#include "components/gui/StateSnapshots.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/SchematicWnd.h"
#include "editor/SchematicWndEditing.h"
#include "editor/support/Styles.h"
#include "editor/support/undo/ItemActions.h"
#include "editor/support/undo/LinkActions.h"
#include "editor/support/undo/PanelActions.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

using namespace SchematicWndEditing;

namespace {

// The texts of the two snapshots agree (for code editors also their line marks and top line);
// snapshots of kinds that cannot be compared count as different, so no change is lost.
bool SameState(const CStateData* pA, const CStateData* pB)
{
    if (!pA || !pB)
        return pA == pB;
    const auto* pEditA = dynamic_cast<const CEditStateData*>(pA);
    const auto* pEditB = dynamic_cast<const CEditStateData*>(pB);
    if (pEditA && pEditB)
        return pEditA->m_value == pEditB->m_value;
    const auto* pTextA = dynamic_cast<const CMultiLineStateData*>(pA);
    const auto* pTextB = dynamic_cast<const CMultiLineStateData*>(pB);
    return pTextA && pTextB && *pTextA == *pTextB;
}

} // namespace

// ---- link commands ------------------------------------------------------------------------------

void CSchematicWnd::RedrawAfterLinkCommand()
{
    m_frameBuffer.Release();
    m_backgroundBuffer.Release();
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    m_pHooks->RefreshPanels(*this);
}

PointF CSchematicWnd::LastPointInArea() const
{
    const PointF view = SnapPoint(PointF(static_cast<float>(m_lastPoint.x), static_cast<float>(m_lastPoint.y)), false);
    return m_viewport.ViewToModule(view);
}

void CSchematicWnd::AddBendPoint()
{
    if (m_hoverLink.IsEmpty())
        return;
    const float z = m_viewport.GetZoom();
    std::vector<PointF> before = m_hoverLink.GetBendPoints(z);
    if (m_hoverLink.InsertBendPointAt(LastPointInArea(), z) < 0)
        return;
    std::vector<PointF> after = m_hoverLink.GetBendPoints(z);
    PerformEdit(new CSchematicActionChangeLinkPoints(&m_viewport, m_hoverLink, std::move(before), std::move(after)));
    RedrawAfterLinkCommand();
}

void CSchematicWnd::RemoveBendPoint()
{
    if (m_hoverLink.IsEmpty())
        return;
    const float z = m_viewport.GetZoom();
    const int n = m_hoverLink.FindBendPointAt(ToModule(m_lastPoint), z);
    if (n < 0)
        return;
    std::vector<PointF> before = m_hoverLink.GetBendPoints(z);
    m_hoverLink.RemoveBendPoint(n);
    std::vector<PointF> after = m_hoverLink.GetBendPoints(z);
    PerformEdit(new CSchematicActionChangeLinkPoints(&m_viewport, m_hoverLink, std::move(before), std::move(after)));
    RedrawAfterLinkCommand();
}

void CSchematicWnd::RemoveAllBendPoints()
{
    if (m_hoverLink.IsEmpty() || !m_hoverLink.HasBendPoints())
        return;
    PerformEdit(new CSchematicActionChangeLinkPoints(&m_viewport, m_hoverLink,
                                                     m_hoverLink.GetBendPoints(m_viewport.GetZoom()), {}));
    RedrawAfterLinkCommand();
}

void CSchematicWnd::ToggleForcedStraight()
{
    if (m_hoverLink.IsEmpty() || !m_hoverLink.HasBendPoints())
        return;
    const bool straight = m_hoverLink.IsForcedStraight();
    PerformEdit(new CSchematicActionChangeLinkForcedStraight(&m_viewport, m_hoverLink, straight, !straight));
    RedrawAfterLinkCommand();
}

void CSchematicWnd::DeleteLinkCommand()
{
    if (m_hoverLink.IsEmpty())
        return;
    DeleteHoveredLink();
    RedrawAfterLinkCommand();
}

BOOL CSchematicWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCmdAddBendPoint: AddBendPoint(); return TRUE;
    case kCmdToggleForcedStraight: ToggleForcedStraight(); return TRUE;
    case kCmdDeleteLink: DeleteLinkCommand(); return TRUE;
    case kCmdRemoveBendPoint: RemoveBendPoint(); return TRUE;
    case kCmdRemoveAllBendPoints: RemoveAllBendPoints(); return TRUE;
    default: break;
    }
    // The item menu's commands are the action bar's.
    const int code = CSchematicViewport::FindActionByCommand(LOWORD(wParam));
    if (code < 0)
        return CWnd::OnCommand(wParam, lParam);
    if (IsEditor() && RunAction(code, true))
        RedrawView(0);
    return TRUE;
}

// ---- item commands ------------------------------------------------------------------------------

void CSchematicWnd::DeleteSelection()
{
    if (!IsEditor())
        return;
    if (m_gestureMode == kGestureSyncPainter)
        m_gestureMode = kGestureNone;
    m_syncSource = CSchematicItem();
    std::vector<CSchematicItem> items = m_viewport.GetSelection();
    if (!items.empty())
        PerformEdit(new CSchematicActionDeleteItems(&m_viewport, items));
    m_linkHover = 0;
    m_linkPhase = 0;
    m_hoverLink = CSchematicLink();
    m_connectorHover = 0;
    m_connectorPhase = 0;
    m_hoverConnector = nullptr;
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
    RedrawToolbox();
}

void CSchematicWnd::SetNameOfSelection()
{
    if (!IsEditor() || m_viewport.Selection().empty())
        return;
    m_labelItem = m_viewport.Selection().front();
    m_labelConnector = -1;
    StartRename();
}

void CSchematicWnd::MakeModuleFromSelection()
{
    if (!IsEditor() || m_viewport.Selection().empty())
        return;
    if (m_gestureMode == kGestureSyncPainter)
        m_gestureMode = kGestureNone;
    m_syncSource = CSchematicItem();
    PerformEdit(new CSchematicActionMakeModule(&m_viewport));
    RedrawView(0);
}

void CSchematicWnd::ToggleProperty()
{
    if (!IsEditor() || m_viewport.Selection().size() != 1)
        return;
    const CSchematicItem item = m_viewport.Selection().front();
    if (item.IsModule()) {
        const bool on = item.UsesImplicitProperties() && item.IsImplicitPropertiesActive();
        PerformEdit(new CSchematicActionChangePropertyPanelState(&m_viewport, item, on, !on));
    } else {
        PerformEdit(new CSchematicActionMakeProperty(&m_viewport, item));
    }
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
}

void CSchematicWnd::ToggleFrontPanel()
{
    if (!IsEditor() || m_viewport.Selection().size() != 1)
        return;
    const CSchematicItem item = m_viewport.Selection().front();
    const bool on = item.UsesImplicitGui() && item.IsImplicitGuiActive();
    PerformEdit(new CSchematicActionChangeFrontPanelState(&m_viewport, item, on, !on));
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
}

void CSchematicWnd::ToggleMinimize()
{
    if (!IsEditor() || m_viewport.Selection().empty())
        return;
    const CSchematicItem item = m_viewport.Selection().front();
    if (!item.IsModule() || !item.HasFrontPanel())
        return;
    item.ShowFrontPanel();
    RedrawView(0);
}

void CSchematicWnd::ToggleShowInParent()
{
    if (!IsEditor())
        return;
    m_viewport.ToggleShowInParent();
    RedrawSelection(0);
}

void CSchematicWnd::ToggleEditPanel()
{
    if (!IsEditor())
        return;
    m_viewport.ToggleEditPanel();
    RedrawSelection(0);
}

void CSchematicWnd::CreateStandalone()
{
    if (!IsEditor() || !ExeTemplatesPresent() || m_viewport.Selection().size() != 1)
        return;
    const CSchematicItem item = m_viewport.Selection().front();
    if (item.IsModule())
        item.ExportExecutable();
}

void CSchematicWnd::Step(bool forward)
{
    if (!IsEditor())
        return;
    const std::vector<CSchematicItem>& selection = m_viewport.Selection();
    CSchematicItem start;
    if (!m_viewport.IsWirelessFollowing()) {
        if (selection.size() != 1 || !(selection.front().GetInst()->GetWirelessFlags() & 0x10)) {
            if (forward)
                m_viewport.NextItem(CSchematicItem());
            else
                m_viewport.PreviousItem(CSchematicItem());
            return;
        }
        start = selection.front();
    }
    if (forward)
        m_viewport.FollowWirelessNext(start);
    else
        m_viewport.FollowWirelessPrevious(start);
    RedrawView(0);
}

void CSchematicWnd::StepNext() { Step(true); }
void CSchematicWnd::StepPrevious() { Step(false); }

void CSchematicWnd::ResetViewCommand()
{
    m_viewport.ResetView();
    m_hoverButton = -1;
    m_hoverButtonRect = RectF();
    RedrawView(0);
    RefreshHover();
}

bool CSchematicWnd::CreateFromShortcut(int typeId)
{
    if (!IsEditor() || !m_viewport.IsTypePlaceable(typeId))
        return false;
    const float z = m_viewport.GetZoom();
    PointF p = ToModule(m_lastPoint);
    if (m_viewport.Selection().size() == 1) {
        const RectF r = m_viewport.Selection().front().GetRect(z);
        const float b = typeId == kModuleTypeId ? 2.0f * z : (typeId == 138 || typeId == 402) ? 0.0f : z;
        p = PointF(r.X + b, r.Y + r.Height + z);
    }
    const CSchematicItem item = CreateComponentByCode(p, typeId);
    if (item.IsEmpty())
        return false;
    AddItemsAndSelect({item});
    return true;
}

// ---- rename -------------------------------------------------------------------------------------

void CSchematicWnd::StartRename()
{
    if (m_nameEdit.m_hWnd || m_labelItem.IsEmpty() || !m_hWnd)
        return;
    const float z = m_viewport.GetZoom();
    RectF edit;
    DWORD back = 0, text = 0;
    CString caption;
    if (m_labelConnector == -1) {
        const RectF r = m_labelItem.GetLabelEditRect(&m_textMeasurer, z);
        const float d = std::max(z * 0.125f, 1.0f);
        const float f = 0.23f * z + d - 1.0f;
        edit = RectF(r.X + 0.3f * z, r.Y + f + (d - 1.0f), r.Width - 0.6f * z, r.Height - 2.0f * f);
        back = StyleColour(SchematicStyle::ColorCaptionActiveBackground);
        text = StyleColour(SchematicStyle::ColorCaptionActiveText);
        caption = m_labelItem.GetEditCaption();
    } else {
        if (!m_viewport.IsSelected(m_labelItem)) {
            m_viewport.ClearSelection(true);
            m_viewport.SetSelected(m_labelItem, true);
            RedrawView(0);
        }
        RectF r = m_viewport.GetConnectorLabelRect(m_labelItem, m_labelConnector);
        const float inset = m_labelItem.IsInputIndex(m_labelConnector) ? r.Height / 3.25f : r.Height * 0.125f;
        r.X += inset;
        r.Width -= m_labelItem.IsInputIndex(m_labelConnector) ? inset : r.Height / 3.0f;
        const float g = 0.2f * z + std::max(z * 0.125f, 1.0f) - 1.0f;
        r.Y += g + (std::max(8.0f / z, 1.0f) - 1.0f);
        r.Height -= 2.0f * g;
        edit = r;
        back = StyleColour(SchematicStyle::ColorConnectorLongLabelActiveBackground);
        text = StyleColour(SchematicStyle::ColorConnectorLongLabelActiveText);
        caption = m_labelItem.GetConnectorName(m_labelConnector);
    }
    m_labelHighlight = 1;
    const RectF view = m_viewport.ModuleToView(edit);
    const int left = static_cast<int>(std::lround(view.X)), top = static_cast<int>(std::lround(view.Y));
    const CRect rect(left, top, left + static_cast<int>(std::lround(view.Width)),
                     top + static_cast<int>(std::lround(view.Height)));
    if (!m_nameEdit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, this, kNameEditId))
        return;
    m_nameEdit.SetBackColor(back);
    m_nameEdit.m_textColour = text;
    m_nameEdit.SetWindowText(caption.GetString());
    m_nameEdit.SetFocus();
    m_nameEdit.SetSel(0, -1);
    CClientDC dc(this);
    Gdiplus::Graphics graphics(dc.m_hDC);
    DrawEditingFeedback(&graphics);
}

// ---- sync painter -------------------------------------------------------------------------------

void CSchematicWnd::ApplySyncPainter()
{
    const std::vector<CSchematicItem>& selection = m_viewport.Selection();
    if (selection.size() != 1 || !selection.front().IsModule() || m_syncSource.IsEmpty())
        return;
    const CSchematicItem module = selection.front();
    if (module.SharesSyncId(m_syncSource)) {
        m_viewport.FlashSelection();
        PerformEdit(new CSchematicActionChangeSync(&m_viewport, {module}, 0, true));
    } else if (module.CanSyncWith(m_syncSource)) {
        m_syncSource.EnsureSyncId();
        m_viewport.FlashSelection();
        PerformEdit(new CSchematicActionChangeSync(&m_viewport, {module}, m_syncSource.GetSyncId(), true));
    }
}

void CSchematicWnd::EndSyncPainter()
{
    if (m_gestureMode == kGestureSyncPainter)
        m_gestureMode = kGestureNone;
    m_syncSource = CSchematicItem();
}

// ---- data edits of components -------------------------------------------------------------------

void CSchematicWnd::RecordDataChange(CInst* pInst, CStateData* pNew)
{
    if (!pInst) {
        delete pNew;
        return;
    }
    PerformEdit(new CSchematicActionChangeData(&m_viewport, CSchematicItem(pInst), pInst->GetData(), pNew, false));
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
}

void CSchematicWnd::ForgetPressUnlessScriptHolds()
{
    CSynth* pSynth = GetEngine();
    const bool scriptHolds = pSynth && pSynth->m_pCaptureHolder &&
                             pSynth->m_pCaptureHolder->GetTypeId() == kScriptComponentTypeId;
    if (!scriptHolds)
        m_pressedItem = CSchematicItem();
}

BOOL CSchematicWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (wParam == kEditFinishedNotification && lParam) {
        auto* pRecord = reinterpret_cast<SEditFinishedNotification*>(lParam);
        const CSchematicItem item(pRecord->pInst);
        // The states are ours now: an undo step keeps them, else they go.
        if (!item.IsEmpty() && !SameState(pRecord->pBefore, pRecord->pAfter)) {
            PerformEdit(new CSchematicActionChangeData(&m_viewport, item, pRecord->pBefore, pRecord->pAfter,
                                                       pRecord->reserved != 0));
        } else {
            delete pRecord->pBefore;
            delete pRecord->pAfter;
        }
        pRecord->pBefore = pRecord->pAfter = nullptr;
        if (pRecord->bTab) {
            RebuildView();
            ForgetPressUnlessScriptHolds();
            if (KeyHeld(VK_SHIFT))
                m_viewport.PreviousItem(item);
            else
                m_viewport.NextItem(item);
        } else if (pRecord->bClick) {
            ForgetPressUnlessScriptHolds();
            RebuildView();
            OnLButtonDown(0, ClientCursorPos());
            m_leftDown = 0;
        } else {
            RedrawView(0);
        }
        m_pHooks->RefreshPanels(*this);
        *pResult = 1;
        return TRUE;
    }
    if (wParam == kStateEditFinishedNotification && lParam) {
        // The record lives on the sender's stack (the notice is sent); only the states are ours.
        auto* pRecord = reinterpret_cast<SStateEditFinishedNotification*>(lParam);
        RebuildView();
        const CSchematicItem item(pRecord->pInst);
        if (item.IsEmpty() || SameState(pRecord->pBefore, pRecord->pAfter)) {
            delete pRecord->pBefore;
            delete pRecord->pAfter;
        } else {
            // Code editors report from their own message handling while the engine may run.
            std::lock_guard<std::recursive_mutex> lock(g_engineMutex);
            PerformEdit(new CSchematicActionChangeData(&m_viewport, item, pRecord->pBefore, pRecord->pAfter,
                                                       pRecord->flag2 != 0));
        }
        pRecord->pBefore = pRecord->pAfter = nullptr;
        RedrawView(0);
        m_pHooks->RefreshPanels(*this);
        *pResult = 1;
        return TRUE;
    }
    if (wParam == kToolTipShowNotify) {
        RebuildView();
        *pResult = 1;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}
