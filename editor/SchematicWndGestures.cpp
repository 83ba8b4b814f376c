// The schematic window's edit gestures: what a left press begins, dragging components, drawing and
// re-plugging links, bending links, the automatic-link proposal, and their feedback drawing.
#include <algorithm>
#include <cmath>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/Link.h"
#include "editor/SchematicWnd.h"
#include "editor/SchematicWndEditing.h"
#include "editor/support/undo/ItemActions.h"
#include "editor/support/undo/LinkActions.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

using namespace SchematicWndEditing;

namespace {

PointF ToPointF(CPoint p) { return PointF(static_cast<float>(p.x), static_cast<float>(p.y)); }

float RoundHalfAway(float v) { return std::round(v); }

RectF Grown(const RectF& r, float by) { return RectF(r.X - by, r.Y - by, r.Width + 2 * by, r.Height + 2 * by); }

bool HoldsModule(const std::vector<CSchematicItem>& items)
{
    return std::any_of(items.begin(), items.end(), [](const CSchematicItem& item) { return item.IsModule(); });
}

} // namespace

// ---- snapping -----------------------------------------------------------------------------------

PointF CSchematicWnd::SnapPoint(const PointF& point, bool toGrid) const
{
    const float z = m_viewport.GetZoom();
    PointF m = m_viewport.ViewToModule(point);
    if (toGrid && z > 0) {
        m.X = RoundHalfAway(m.X / z) * z;
        m.Y = RoundHalfAway(m.Y / z) * z;
    }
    PointF v = m_viewport.ModuleToView(m);
    const PointF far = m_viewport.ModuleToView(PointF(kSchematicAreaSize * z, kSchematicAreaSize * z));
    float right = far.X, bottom = far.Y;
    if (m_hWnd) {
        CRect client;
        CWnd::GetClientRect(&client);
        right = std::min(right, static_cast<float>(client.right));
        bottom = std::min(bottom, static_cast<float>(client.bottom));
    }
    v.X = std::min(std::max(v.X, 0.0f), right);
    v.Y = std::min(std::max(v.Y, 0.0f), bottom);
    return v;
}

PointF CSchematicWnd::ClampDragPoint(const PointF& point) const
{
    const float z = m_viewport.GetZoom();
    const RectF bounds = m_viewport.GetSelectionBounds(true, false, false);
    const PointF module = m_viewport.ViewToModule(point);
    const PointF q(module.X - m_dragGrip.X, module.Y - m_dragGrip.Y);
    PointF p = point;
    const float limitX = kSchematicAreaSize * z - bounds.Width, limitY = kSchematicAreaSize * z - bounds.Height;
    if (q.X < 0)
        p.X -= q.X;
    else if (q.X > limitX)
        p.X -= q.X - limitX;
    if (q.Y < 0)
        p.Y -= q.Y;
    else if (q.Y > limitY)
        p.Y -= q.Y - limitY;
    return SnapPoint(p, true);
}

// ---- what a left press begins -------------------------------------------------------------------

bool CSchematicWnd::PressEditItem(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    const float z = m_viewport.GetZoom();
    const int connector = item.FindConnectorAt(ToModule(point), z);
    if (connector >= 0 && item.IsOutputIndex(connector)) {
        BeginLinkDrag(m_viewport.ModuleToView(item.GetPinPoint(connector, z)), ToPointF(point));
        return true;
    }
    if (connector >= 0 && item.IsInputIndex(connector) && item.IsInputLinked(connector)) {
        const CSchematicLink carried(item.GetLastInputLink(connector));
        const PointF pin = carried.GetFromPinPoint();
        BeginLinkDrag(m_viewport.ModuleToView(PointF(pin.X * z, pin.Y * z)), ToPointF(point));
        return true;
    }
    if (PressFrontPanel(nFlags, point, item))
        return true;
    if (m_viewport.IsSelected(item))
        return false;
    const CSchematicLink link(HitLink(point));
    if (link.IsEmpty())
        return false;
    PressLink(nFlags, point, link);
    return true;
}

void CSchematicWnd::PressLink(UINT nFlags, CPoint point, const CSchematicLink& link)
{
    const bool ctrl = (nFlags & MK_CONTROL) != 0, shift = (nFlags & MK_SHIFT) != 0;
    // The link commands act on the hovered link.
    if (ctrl && !shift) {
        m_hoverLink = link;
        DeleteLinkCommand();
    } else if (shift && !ctrl) {
        m_hoverLink = link;
        RemoveAllBendPoints();
    } else {
        BeginBendDrag(link, point);
    }
}

void CSchematicWnd::PressItemBody(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    (void)nFlags;
    const float z = m_viewport.GetZoom();
    const PointF p = ToModule(point);
    const std::vector<CSchematicItem>& selection = m_viewport.Selection();
    if (selection.size() == 1 && item.IsOnResizeCorner(p, z)) {
        StartResize();
        return;
    }
    if (m_pressLabel != CSchematicViewport::kNoLabel) {
        m_labelItem = item;
        m_labelConnector = m_pressLabel;
        StartRename();
        return;
    }
    if (item.IsOnPropertiesButton(p, z)) {
        m_viewport.TogglePanels();
        RedrawView(0);
        return;
    }
    m_movedItems = m_viewport.GetSelection();
    if (m_movedItems.size() == 1)
        StartAutoLinkProposal(m_movedItems.front());
    BeginItemDrag(point);
}

void CSchematicWnd::PressEmptySpace(UINT nFlags, CPoint point)
{
    const CSchematicLink link(HitLink(point));
    if (!link.IsEmpty())
        PressLink(nFlags, point, link);
    else
        StartSelectRect();
}

bool CSchematicWnd::DoubleClickEdit(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    if (item.IsEmpty())
        return OpenParentModule();
    const bool mode = m_gestureMode == kGestureNone || (m_gestureMode == kGestureSyncPainter && (nFlags & MK_CONTROL));
    if (!mode || !item.IsModule() || !m_viewport.IsSelected(item))
        return false;
    const int connector = item.FindConnectorAt(ToModule(point), m_viewport.GetZoom());
    if (connector >= 0) {
        const std::vector<CLink*>* pLinks = item.GetConnectorLinks(connector);
        if (pLinks && !pLinks->empty())
            return false;
    }
    return OpenSelectedModule();
}

bool CSchematicWnd::DoubleClickPanelEdit(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    return !item.IsOnResizeCorner(ToModule(point), m_viewport.GetZoom()) && DoubleClickFrontPanel(nFlags, point, item);
}

void CSchematicWnd::GestureMoveStep(int mode, CPoint previous, CPoint point)
{
    switch (mode) {
    case kGesturePan: PanMove(point); break;
    case kGestureDragItems: ContinueItemDrag(previous, point); break;
    case kGestureDrawLink: ContinueLinkDrag(ToPointF(previous), ToPointF(point)); break;
    case kGestureBendLink: ContinueBendDrag(point); break;
    case kGestureSelectRect: SelectRectMove(point); break;
    case kGestureResize: ResizeMove(previous, point); break;
    default:
        if (mode >= kGesturePanelFirst && mode <= kGesturePanelLast)
            ContinueFrontPanelGesture(previous, point);
        break;
    }
}

bool CSchematicWnd::EndEditGesture(int mode, CPoint point)
{
    switch (mode) {
    case kGestureDragItems: return EndItemDrag(point);
    case kGestureDrawLink: EndLinkDrag(ToPointF(point)); break;
    case kGestureBendLink: EndBendDrag(); break;
    case kGestureSelectRect: EndSelectRect(point); break;
    case kGestureResize: EndResize(); break;
    default:
        if (mode >= kGesturePanelFirst && mode <= kGesturePanelLast)
            EndFrontPanelGesture(point);
        break;
    }
    return true;
}

// ---- dragging components ------------------------------------------------------------------------

void CSchematicWnd::BeginItemDrag(CPoint point)
{
    m_rebuildOnPaint = 0;
    // The dragged components are drawn by the selection layer only, so the frozen base shows none.
    std::vector<CInst*> skipped;
    for (const CSchematicItem& item : m_viewport.Selection())
        skipped.push_back(item.GetInst());
    m_viewport.SetBaseSkipped(std::move(skipped));
    RebuildView();
    m_gestureMode = kGestureDragItems;
    m_viewport.DisablePanelRedraw();
    const RectF bounds = m_viewport.GetSelectionBounds(true, false, false);
    const PointF snapped = m_viewport.ViewToModule(SnapPoint(ToPointF(point), true));
    m_dragGrip = PointF(snapped.X - bounds.X, snapped.Y - bounds.Y);
    m_dragMoved = PointF(0, 0);
    m_itemsPutBack = 0;
    for (const CSchematicItem& item : m_movedItems)
        if (item.IsModule())
            item.HideSyncMarker();
}

bool CSchematicWnd::IsDragOverToolbox(CPoint point)
{
    if (!HoldsModule(m_movedItems) || !m_hWnd)
        return false;
    POINT screen = point;
    ClientToScreen(&screen);
    return m_pHooks->IsOverToolbox(*this, CPoint(screen.x, screen.y));
}

RectF CSchematicWnd::DragArea() const
{
    return UnionRectFs(m_viewport.ModuleToView(m_viewport.GetSelectionExtents(true)), GetProposalBounds());
}

void CSchematicWnd::MoveDraggedBy(const PointF& delta)
{
    if (m_viewport.MoveSelectionBy(delta, false)) {
        m_dragMoved.X += delta.X;
        m_dragMoved.Y += delta.Y;
    }
}

void CSchematicWnd::ContinueItemDrag(CPoint previous, CPoint current)
{
    if (IsDragOverToolbox(current)) {
        if (!m_itemsPutBack) {
            MoveDraggedBy(PointF(-m_dragMoved.X, -m_dragMoved.Y));
            m_itemsPutBack = 1;
            RedrawView(0);
        }
        ShowItemDragImage(current);
        return;
    }
    HideItemDragImage();
    if (previous == current)
        return;
    PointF a;
    if (m_itemsPutBack) {
        a = ClampDragPoint(ToPointF(m_pressPoint));
        m_itemsPutBack = 0;
        RebuildView();
    } else {
        a = ClampDragPoint(ToPointF(previous));
    }
    const PointF c = ClampDragPoint(ToPointF(current));
    if (a.Equals(c))
        return;
    const RectF before = DragArea();
    const PointF moved = m_dragMoved;
    MoveDraggedBy(PointF(c.X - a.X, c.Y - a.Y));
    if (moved.Equals(m_dragMoved))
        return;
    if (m_movedItems.size() == 1)
        StartAutoLinkProposal(m_movedItems.front());
    RedrawRect(RoundedClientRect(UnionRectFs(before, DragArea())), 0, false);
}

bool CSchematicWnd::EndItemDrag(CPoint point)
{
    const PointF end = ClampDragPoint(ToPointF(point));
    const PointF start = SnapPoint(ToPointF(m_pressPoint), true);
    const PointF offset(RoundHalfAway(end.X - start.X), RoundHalfAway(end.Y - start.Y));
    bool changed = false;
    if (IsDragOverToolbox(point)) {
        HideItemDragImage();
        if (!m_itemsPutBack)
            MoveDraggedBy(PointF(-m_dragMoved.X, -m_dragMoved.Y));
        m_pHooks->AddModulesToToolbox(*this, m_movedItems);
        RecordLiveActions(false);
        changed = true;
    } else {
        FinishItemDrag(offset);
        changed = offset.X != 0 || offset.Y != 0;
    }
    EndItemDragCleanup();
    return changed;
}

void CSchematicWnd::FinishItemDrag(const PointF& offset)
{
    // Back to the start, so that the one recorded move does the whole drag.
    MoveDraggedBy(PointF(-m_dragMoved.X, -m_dragMoved.Y));
    const bool move = offset.X != 0 || offset.Y != 0;
    if (move) {
        std::vector<CSchematicItem> items = m_viewport.GetSelection();
        PerformEdit(new CSchematicActionMoveItems(&m_viewport, items, offset));
    }
    RecordLiveActions(move);
}

void CSchematicWnd::RecordLiveActions(bool joinPrevious)
{
    std::vector<CSchematicAction*> actions;
    actions.swap(m_liveActions);
    for (CSchematicAction* pAction : actions) {
        pAction->Execute(kActionUndo, 0);
        PerformJoined(pAction, joinPrevious);
        joinPrevious = true;
    }
}

void CSchematicWnd::PerformJoined(CSchematicAction* pAction, bool joinPrevious)
{
    // A copy's mark makes the action part of the undo step recorded before it.
    if (joinPrevious)
        pAction->SetSyncCopy(true);
    PerformEdit(pAction);
}

void CSchematicWnd::EndItemDragCleanup()
{
    m_dragImage.reset();
    m_dragBitmap.reset();
    for (const CSchematicItem& item : m_movedItems)
        if (item.IsModule())
            item.ShowSyncMarker();
    m_movedItems.clear();
    for (CSchematicAction* pAction : m_liveActions)
        delete pAction;
    m_liveActions.clear();
    m_viewport.SetBaseSkipped({});
    // The background was drawn without the dragged items; a drag that moved nothing redraws nothing.
    m_backgroundBuffer.Release();
    if (m_gestureMode == kGestureDragItems)
        m_gestureMode = kGestureNone;
    m_itemsPutBack = 0;
    m_viewport.EnablePanelRedraw();
}

// ---- drawing and carrying links -----------------------------------------------------------------

void CSchematicWnd::BeginLinkDrag(const PointF& anchor, const PointF& press)
{
    if (m_rebuildOnPaint) {
        RebuildView();
        m_rebuildOnPaint = 0;
    }
    m_toolTip.Hide();
    if (m_hWnd) {
        MSG msg;
        while (::PeekMessage(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE))
            ::DispatchMessage(&msg);
    }
    m_linkAnchor = anchor;
    m_linkPress = press;
    // The carried link is drawn by the feedback only, so the frozen base shows it nowhere.
    CSchematicItem item;
    int connector = -1;
    if (m_viewport.ConnectorAt(m_viewport.ViewToModule(press), item, connector) && item.IsInputIndex(connector)) {
        m_viewport.SetBaseSkippedLink(item.GetLastInputLink(connector));
        RebuildView();
    }
    m_gestureMode = kGestureDrawLink;
    m_linkEnd = press;
    ContinueLinkDrag(press, press);
}

RectF CSchematicWnd::LinkDragArea(const PointF& end) const
{
    const float z = m_viewport.GetZoom();
    // The ghost of a CTRL drop hangs 4 squares above and left of the end.
    RectF ghost;
    if (m_linkGhost)
        ghost = RectF(end.X - 4 * z, end.Y - 4 * z, static_cast<float>(m_linkGhost->GetWidth()),
                      static_cast<float>(m_linkGhost->GetHeight()));
    return UnionRectFs(LinkCurveArea(end), ghost);
}

RectF CSchematicWnd::LinkCurveArea(const PointF& end) const
{
    const float z = m_viewport.GetZoom();
    CSchematicItem item;
    int connector = -1;
    if (m_viewport.ConnectorAt(m_viewport.ViewToModule(m_linkPress), item, connector) && item.IsInputIndex(connector)) {
        // The carried link's curve through its bend points to the free end, in grid units.
        std::vector<PointF> points = CSchematicLink(item.GetLastInputLink(connector)).GetPathPoints();
        const PointF m = m_viewport.ViewToModule(end);
        if (!points.empty())
            points.back() = PointF(m.X / z, m.Y / z);
        const RectF grid = Grown(BoundsOfPoints(points), 2.0f);
        return m_viewport.ModuleToView(RectF(grid.X * z, grid.Y * z, grid.Width * z, grid.Height * z));
    }
    return Grown(BoundsOfPoints({m_linkAnchor, end}), 2 * z);
}

void CSchematicWnd::ContinueLinkDrag(const PointF& previous, const PointF& current)
{
    const PointF oldEnd = m_linkEnd;
    m_linkEnd = current;
    m_linkTargetOk = 1;
    const float z = m_viewport.GetZoom();
    CSchematicItem target;
    int connector = -1;
    if (m_viewport.ConnectorAt(m_viewport.ViewToModule(current), target, connector)) {
        if (target.IsInputIndex(connector)) {
            CSchematicItem pressed;
            int pressedConnector = -1;
            m_viewport.ConnectorAt(m_viewport.ViewToModule(m_linkPress), pressed, pressedConnector);
            const bool own = pressed == target && pressedConnector == connector;
            const PointF pin = target.GetPinPoint(connector, z);
            // An output's pin lies on the body's right edge, outside the half-open body that the
            // connector hit test asks first; half a square inside it finds the same connector.
            PointF anchor = m_viewport.ViewToModule(m_linkAnchor);
            anchor.X -= z / 2;
            if (m_viewport.CanLink(anchor, pin, own))
                m_linkEnd = m_viewport.ModuleToView(pin);
            else
                m_linkTargetOk = 0;
        } else {
            m_linkTargetOk = 0;
        }
    }
    CSchematicItem start;
    if (!m_viewport.ItemAt(m_viewport.ViewToModule(m_linkPress), start)) {
        EndLinkDrag(m_linkEnd);
        return;
    }
    UpdateLinkGhost();
    const RectF area = UnionRectFs(UnionRectFs(LinkDragArea(previous), LinkDragArea(oldEnd)), LinkDragArea(m_linkEnd));
    RedrawRect(RoundedClientRect(area), 0, false);
}

void CSchematicWnd::EndLinkDrag(const PointF& point)
{
    const bool make = m_linkTargetOk != 0;
    m_gestureMode = kGestureNone;
    UpdateLinkGhost();
    m_viewport.SetBaseSkippedLink(nullptr);
    if (make)
        MakeDraggedLink(point);
    m_connectorHover = 0;
    m_connectorPhase = 0;
    m_hoverConnector = nullptr;
    RedrawView(0);
}

void CSchematicWnd::MakeDraggedLink(const PointF& point)
{
    CSchematicItem source, target;
    int s = -1, t = -1;
    if (!m_viewport.ConnectorAt(m_viewport.ViewToModule(m_linkPress), source, s))
        return;
    if (!m_viewport.ConnectorAt(m_viewport.ViewToModule(point), target, t) || !target.IsInputIndex(t)) {
        target = CSchematicItem();
        t = -1;
    }
    // A CTRL drop on nothing makes a read-out of the source output there and links it.
    CString label;
    int type = 0;
    if (t < 0 && KeyHeld(VK_CONTROL) && GetDraggedLinkSource(label, type)) {
        int input = 0;
        CreateReadoutAt(m_viewport.ViewToModule(point), m_viewport.GetZoom(), type, label, target, input);
        t = target.IsEmpty() ? -1 : input;
    }
    CSchematicAction* pAction = nullptr;
    if (source.IsInputIndex(s)) {
        if (t < 0) {
            pAction = new CSchematicActionDeleteLink(&m_viewport, CSchematicLinkEnds(source.GetLastInputLink(s)));
        } else if (target == source && t == s) {
            const std::vector<CLink*>* pLinks = source.GetConnectorLinks(s);
            if (pLinks && pLinks->size() >= 2)
                pAction = new CSchematicActionMoveLink(&m_viewport, source, s, target, t);
        } else {
            pAction = new CSchematicActionMoveLink(&m_viewport, source, s, target, t);
        }
    } else if (t >= 0) {
        pAction = new CSchematicActionAddLink(&m_viewport, CSchematicLinkEnds(source, s, target, t), false);
    }
    PerformEdit(pAction);
}

// ---- bending links ------------------------------------------------------------------------------

RectF CSchematicWnd::BendArea() const
{
    const float z = m_viewport.GetZoom();
    const RectF bounds = m_viewport.ModuleToView(m_bendLink.GetBounds(z));
    return Grown(bounds, z);
}

void CSchematicWnd::BeginBendDrag(const CSchematicLink& link, CPoint point)
{
    if (m_rebuildOnPaint) {
        RebuildView();
        m_rebuildOnPaint = 0;
    }
    DeselectAll();
    // The bent link is drawn by the feedback only.
    m_viewport.SetBaseSkippedLink(link.GetLink());
    RedrawView(0);
    m_gestureMode = kGestureBendLink;
    m_bendLink = link;
    const float z = m_viewport.GetZoom();
    m_oldBendPoints = link.GetBendPoints(z);
    m_bendIndex = link.FindBendPointAt(ToModule(point), z);
    if (m_bendIndex < 0) {
        const bool straight = !link.HasBendPoints() && KeyHeld(VK_CONTROL) && KeyHeld(VK_SHIFT);
        m_bendIndex = link.InsertBendPointAt(m_viewport.ViewToModule(SnapPoint(ToPointF(point), false)), z, straight);
    }
    RedrawRect(RoundedClientRect(BendArea()), 0, false);
}

void CSchematicWnd::ContinueBendDrag(CPoint point)
{
    if (m_bendIndex < 0 || m_bendLink.IsEmpty())
        return;
    const RectF before = BendArea();
    m_bendLink.MoveBendPoint(m_bendIndex, ToModule(point), m_viewport.GetZoom());
    RedrawRect(RoundedClientRect(UnionRectFs(before, BendArea())), 0, false);
}

void CSchematicWnd::EndBendDrag()
{
    m_gestureMode = kGestureNone;
    m_bendIndex = -1;
    m_viewport.SetBaseSkippedLink(nullptr);
    if (!m_bendLink.IsEmpty()) {
        const float z = m_viewport.GetZoom();
        PerformEdit(new CSchematicActionChangeLinkPoints(&m_viewport, m_bendLink, m_oldBendPoints,
                                                         m_bendLink.GetBendPoints(z)));
    }
    m_bendLink = CSchematicLink();
    m_oldBendPoints.clear();
    RedrawView(0);
}

// ---- automatic links ----------------------------------------------------------------------------

RectF CSchematicWnd::GetProposalBounds() const
{
    const float z = m_viewport.GetZoom();
    RectF area;
    for (const CSchematicLinkEnds& link : m_proposedLinks) {
        const PointF from = m_viewport.ModuleToView(link.m_from.GetPinPoint(link.m_from.GetInputCount() + link.m_fromOutput, z));
        const PointF to = m_viewport.ModuleToView(link.m_to.GetPinPoint(link.m_toInput, z));
        area = UnionRectFs(area, Grown(BoundsOfPoints({from, to}), z / 2));
    }
    return area;
}

void CSchematicWnd::CommitAutoLinkProposal()
{
    m_flashing = 0;
    m_flashCount = 0;
    if (m_flashTimer && m_hWnd)
        KillTimer(kFlashTimer);
    m_flashTimer = 0;
    const float z = m_viewport.GetZoom();
    std::vector<CSchematicAction*> actions;
    RectF removed;
    if (m_proposedUnlink) {
        removed = Grown(m_viewport.ModuleToView(CSchematicLink(m_proposedUnlink).GetBounds(z)), z);
        actions.push_back(new CSchematicActionDeleteLink(&m_viewport, CSchematicLinkEnds(m_proposedUnlink)));
    }
    for (size_t k = 0; k < m_proposedLinks.size(); ++k) {
        const auto first = m_proposedLinks.begin() + static_cast<std::ptrdiff_t>(k);
        if (std::find(m_proposedLinks.begin(), first, *first) == first)
            actions.push_back(new CSchematicActionAddLink(&m_viewport, *first, true));
    }
    const bool made = !actions.empty();
    bool join = false;
    for (CSchematicAction* pAction : actions) {
        if (m_commitWithUndo) {
            PerformJoined(pAction, join);
            join = true;
        } else {
            pAction->Execute(kActionDo, 0);
            m_liveActions.push_back(pAction);
        }
    }
    RedrawRect(RoundedClientRect(removed), 0, true);
    m_linkHover = 0;
    m_linkPhase = 0;
    m_proposedLinks.clear();
    m_proposedUnlink = nullptr;
    if (made) {
        m_commitWithUndo = 0;
        RedrawSelection(0);
    }
}

// ---- feedback -----------------------------------------------------------------------------------

void CSchematicWnd::DrawLinkDragFeedback(Gdiplus::Graphics* pGraphics)
{
    const float z = m_viewport.GetZoom();
    if (m_linkGhostShown && m_linkGhost)
        DrawBitmapFaded(pGraphics, m_linkGhost.get(), m_linkEnd.X - 4 * z, m_linkEnd.Y - 4 * z, 0.5f, 0.0f);
    CAntiAliasScope smooth(pGraphics, false);
    CSchematicItem item;
    int connector = -1;
    if (m_viewport.ConnectorAt(m_viewport.ViewToModule(m_linkPress), item, connector) && item.IsInputIndex(connector)) {
        if (CLink* pLink = item.GetLastInputLink(connector)) {
            const PointF o = m_viewport.GetScrollOffset();
            const Gdiplus::GraphicsState state = pGraphics->Save();
            pGraphics->TranslateTransform(-o.X, -o.Y);
            pLink->Draw(pGraphics, z, nullptr, true, m_viewport.ViewToModule(m_linkEnd), 0.0f);
            pGraphics->Restore(state);
        }
        return;
    }
    Gdiplus::Pen pen(Gdiplus::Color(StyleColour(SchematicStyle::ColorLinkDragging)),
                     StyleFloat(SchematicStyle::FloatLinkWidth) * z);
    pen.SetDashStyle(Gdiplus::DashStyleDash);
    pGraphics->DrawLine(&pen, m_linkAnchor, m_linkEnd);
}

void CSchematicWnd::DrawBendHandles(Gdiplus::Graphics* pGraphics)
{
    CLink* pLink = m_bendLink.GetLink();
    if (!pLink)
        return;
    const float z = m_viewport.GetZoom();
    const PointF o = m_viewport.GetScrollOffset();
    {
        const Gdiplus::GraphicsState state = pGraphics->Save();
        pGraphics->TranslateTransform(-o.X, -o.Y);
        pLink->Draw(pGraphics, z, nullptr, false, PointF(0, 0), 0.0f);
        pGraphics->Restore(state);
    }
    Gdiplus::SolidBrush brush(m_bendLink.GetContrastColor(z));
    const float half = StyleFloat(SchematicStyle::FloatLinkControlPointSize) * z;
    for (const PointF& p : m_bendLink.GetBendPoints(z)) {
        const PointF v = m_viewport.ModuleToView(p);
        pGraphics->FillRectangle(&brush, RectF(v.X - half, v.Y - half, 2 * half, 2 * half));
    }
}

void CSchematicWnd::DrawProposedLinks(Gdiplus::Graphics* pGraphics)
{
    if (!m_flashing || m_proposedLinks.empty())
        return;
    const float z = m_viewport.GetZoom();
    const float width = StyleFloat(SchematicStyle::FloatLinkWidth) * z;
    CAntiAliasScope smooth(pGraphics, false);
    for (const CSchematicLinkEnds& link : m_proposedLinks) {
        const PointF from = m_viewport.ModuleToView(link.m_from.GetPinPoint(link.m_from.GetInputCount() + link.m_fromOutput, z));
        const PointF to = m_viewport.ModuleToView(link.m_to.GetPinPoint(link.m_toInput, z));
        if (m_flashCount % 2 != 0) {
            Gdiplus::Pen pen(link.GetColor(z), width);
            pGraphics->DrawLine(&pen, from, to);
        } else {
            Gdiplus::Pen pen(Gdiplus::Color(StyleColour(SchematicStyle::ColorLinkAutoCreateFlash)), width);
            pen.SetDashStyle(Gdiplus::DashStyleDash);
            pGraphics->DrawLine(&pen, from, to);
        }
    }
}
