// The link and connector hover of the editor: which link or connector the pointer rests on, the
// areas their highlight and read-out cover, the highlight itself and the CTRL-click delete.

#include <algorithm>
#include <cmath>

#include "core/Connector.h"
#include "core/ConnectorSymbol.h"
#include "core/Link.h"
#include "components/gui/ColorFunctions.h"
#include "editor/SchematicWnd.h"
#include "editor/support/Styles.h"
#include "editor/support/undo/LinkActions.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"
#include "platform/win32/Window.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Pixels the pointer may lie off a link's pen.
constexpr float kLinkHitTolerance = 4.0f;
// The read-out waits this long (seconds) and then fades in over a tenth of a second.
constexpr float kReadoutDelay = 0.3f;

bool Held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

float StyleFloat(int id) { return GetSchematicStyle(id).m_float; }
Gdiplus::Color StyleColour(int id) { return Gdiplus::Color(GetSchematicStyle(id).m_color); }

// The combined index of the connector on its owner.
int CombinedIndex(const CConnectorBase* pConnector)
{
    const CSchematicItem owner(pConnector->GetOwner());
    return pConnector->IsInput() ? pConnector->GetIndex() : owner.GetInputCount() + pConnector->GetIndex();
}

RectF ConnectorRect(const CConnectorBase* pConnector, float z)
{
    return CSchematicItem(pConnector->GetOwner()).GetConnectorRect(CombinedIndex(pConnector), z);
}

// 0 -> 1 -> 0 every two seconds.
float Pulse(float phase) { return 1.0f - std::fabs(1.0f - std::fmod(phase, 2.0f)); }

float ReadoutFade(float phase) { return std::min((phase - kReadoutDelay) * 10.0f, 1.0f); }

PointF Scaled(const PointF& p, float z) { return PointF(p.X * z, p.Y * z); }

} // namespace

CLink* CSchematicWnd::HitLink(CPoint point) const
{
    const PointF p = ToModule(point);
    const float z = m_viewport.GetZoom();
    if (m_linkHover && m_hoverLink.HitTest(p, z, kLinkHitTolerance))
        return m_hoverLink.GetLink();
    for (const CSchematicLink& link : m_viewport.GetModuleLinks())
        if (link.HitTest(p, z, kLinkHitTolerance))
            return link.GetLink();
    return nullptr;
}

RectF CSchematicWnd::GetLinkReadoutRect() const
{
    const float z = m_viewport.GetZoom();
    const float dx = m_readoutNormal.X < 0 ? -22.0f : 2.0f;
    return RectF(m_readoutAnchor.X + (dx + 2 * m_readoutNormal.X) * z,
                 m_readoutAnchor.Y + (-6.0f + 2 * m_readoutNormal.Y) * z, 20 * z, 12 * z);
}

RectF CSchematicWnd::GetConnectorReadoutRect() const
{
    if (!m_hoverConnector)
        return RectF();
    const float z = m_viewport.GetZoom();
    const PointF pin = m_hoverConnector->GetPosition();
    const float dx = m_hoverConnector->IsInput() ? -24.0f : 4.0f;
    return RectF((pin.X + dx) * z, (pin.Y - 6.0f) * z, 20 * z, 12 * z);
}

RectF CSchematicWnd::HoverAreaToView(const RectF& moduleArea) const
{
    if (moduleArea.Width <= 0 || moduleArea.Height <= 0)
        return RectF();
    const float z = m_viewport.GetZoom();
    const RectF v = m_viewport.ModuleToView(moduleArea);
    const float left = std::floor(v.X - z), top = std::floor(v.Y - z);
    return RectF(left, top, std::ceil(v.X + v.Width + z) - left, std::ceil(v.Y + v.Height + z) - top);
}

RectF CSchematicWnd::GetLinkHoverArea() const
{
    if (!m_linkHover || m_hoverLink.IsEmpty())
        return RectF();
    return HoverAreaToView(UnionRectFs(m_hoverLink.GetBounds(m_viewport.GetZoom()), GetLinkReadoutRect()));
}

RectF CSchematicWnd::GetConnectorHoverArea() const
{
    if (!m_connectorHover || !m_hoverConnector)
        return RectF();
    return HoverAreaToView(UnionRectFs(ConnectorRect(m_hoverConnector, m_viewport.GetZoom()), GetConnectorReadoutRect()));
}

void CSchematicWnd::RedrawHoverArea(const RectF& area)
{
    if (area.Width <= 0 || area.Height <= 0)
        return;
    const int left = static_cast<int>(area.X), top = static_cast<int>(area.Y);
    RedrawRect(CRect(left, top, left + static_cast<int>(area.Width), top + static_cast<int>(area.Height)), 0, false);
}

void CSchematicWnd::TrackLinkHover(CPoint point)
{
    CLink* pCandidate = nullptr;
    if (m_gestureMode == kGestureDragItems) {
        if (m_flashing && m_proposedUnlink)
            pCandidate = m_proposedUnlink;
    } else if (m_gestureMode == kGestureNone && !Held(VK_LMENU) && m_hoverButton == -1 && !m_connectorHover) {
        const CSchematicItem item = ItemUnder(point);
        const float z = m_viewport.GetZoom();
        if (item.IsEmpty() || (!m_viewport.IsSelected(item) && !item.IsOnResizeCorner(ToModule(point), z)))
            pCandidate = HitLink(point);
    }
    if (!pCandidate) {
        if (m_linkHover) {
            const RectF old = GetLinkHoverArea();
            m_linkPhase = 0;
            m_linkHover = 0;
            RedrawHoverArea(old);
        }
        return;
    }
    if (m_rebuildOnPaint) {
        m_rebuildOnPaint = 0;
        RebuildView();
    }
    RectF old = GetLinkHoverArea();
    if (!m_linkHover || m_hoverLink.GetLink() != pCandidate) {
        m_linkPhase = 0;
        m_linkHover = 1;
        m_hoverLink = CSchematicLink(pCandidate);
        RedrawHoverArea(old);
        old = RectF();
    }
    PointF anchor, normal;
    m_hoverLink.FindNearestPoint(ToModule(point), m_viewport.GetZoom(), &anchor, &normal);
    if (!old.IsEmptyArea() && anchor.Equals(m_readoutAnchor) && normal.Equals(m_readoutNormal))
        return;
    m_readoutAnchor = anchor;
    m_readoutNormal = normal;
    RedrawHoverArea(UnionRectFs(old, GetLinkHoverArea()));
}

void CSchematicWnd::TrackConnectorHover(CPoint point)
{
    if (m_gestureMode != kGestureNone && m_gestureMode != kGestureDrawLink)
        return;
    if (Held(VK_LMENU) || m_hoverButton != -1)
        return;
    const PointF p = ToModule(point);
    const float z = m_viewport.GetZoom();
    CConnectorBase* pFound = nullptr;
    const CSchematicItem item = ItemUnder(point);
    // Connectors under a front panel being edited belong to the panel's gestures.
    const bool editedPanel = item.IsModule() && !item.IsEditPanelClosed() && m_viewport.IsSelected(item) &&
                             CGuiEditOverlay(item).IsInPanelOrOnEdge(p, z);
    if (!item.IsEmpty() && !item.IsOnResizeCorner(p, z) && !editedPanel)
        pFound = item.GetConnectorAt(p, z);
    const RectF old = GetConnectorHoverArea();
    if (pFound) {
        if (pFound == m_hoverConnector && m_connectorHover)
            return;
        ShowConnectorReadout(pFound);
    } else {
        if (!m_connectorHover && !m_hoverConnector)
            return;
        m_hoverConnector = nullptr;
        m_connectorHover = 0;
        m_connectorPhase = 0;
    }
    RedrawHoverArea(UnionRectFs(old, GetConnectorHoverArea()));
}

void CSchematicWnd::ShowConnectorReadout(CConnectorBase* pConnector)
{
    m_connectorHover = 1;
    m_hoverConnector = pConnector;
    m_connectorPhase = 0;
    m_connectorRing = 0;
    if (!pConnector)
        return;
    if (m_gestureMode == kGestureNone)
        m_connectorRing = pConnector->IsOutput() || pConnector->GetLinkCount() > 0;
    else if (m_gestureMode == kGestureDrawLink)
        m_connectorRing = pConnector->IsInput();
}

void CSchematicWnd::DeleteHoveredLink()
{
    const CSchematicLink link = m_hoverLink;
    const RectF old = GetLinkHoverArea();
    m_linkHover = 0;
    m_linkPhase = 0;
    m_hoverLink = CSchematicLink();
    RedrawHoverArea(old);
    if (link.IsEmpty() || link.GetFromItem().IsEmpty() || link.GetToItem().IsEmpty())
        return;
    PerformEdit(new CSchematicActionDeleteLink(&m_viewport, CSchematicLinkEnds(link.GetLink())));
    m_pHooks->RefreshPanels(*this);
}

void CSchematicWnd::DrawLinkHover(Gdiplus::Graphics* pGraphics)
{
    CLink* pLink = m_linkHover ? m_hoverLink.GetLink() : nullptr;
    if (!pGraphics || !pLink)
        return;
    const float z = m_viewport.GetZoom();
    const PointF o = m_viewport.GetScrollOffset();
    const float d = Pulse(m_linkPhase);
    const Gdiplus::GraphicsState state = pGraphics->Save();
    pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    pGraphics->TranslateTransform(-o.X, -o.Y);
    pLink->Draw(pGraphics, z, nullptr, false, PointF(), d);
    const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
    if (pLink == m_proposedUnlink) {
    } else if (shift && !ctrl) {
        if (m_hoverLink.HasBendPoints()) {
            Gdiplus::Pen pen(StyleColour(SchematicStyle::ColorLinkStraighten),
                             StyleFloat(SchematicStyle::FloatLinkWidth) * z);
            pen.SetDashStyle(Gdiplus::DashStyleDash);
            pGraphics->DrawLine(&pen, Scaled(m_hoverLink.GetFromPinPoint(), z), Scaled(m_hoverLink.GetToPinPoint(), z));
        }
    } else if (ctrl && !shift) {
        const float r = StyleFloat(SchematicStyle::FloatLinkDeleteIconSize) * z;
        const RectF box(m_readoutAnchor.X - r, m_readoutAnchor.Y - r, 2 * r + 1, 2 * r + 1);
        Gdiplus::SolidBrush fill(pLink->GetColor(d));
        pGraphics->FillEllipse(&fill, box);
        Gdiplus::Pen cross(pLink->GetContrastColor(1.0f), r / 3);
        const RectF x(box.X + r / 2, box.Y + r / 2, box.Width - r, box.Height - r);
        pGraphics->DrawLine(&cross, PointF(x.X, x.Y), PointF(x.X + x.Width, x.Y + x.Height));
        pGraphics->DrawLine(&cross, PointF(x.X + x.Width, x.Y), PointF(x.X, x.Y + x.Height));
    } else {
        const float half = StyleFloat(SchematicStyle::FloatLinkControlPointSize) * z;
        Gdiplus::SolidBrush square(pLink->GetContrastColor(1.0f));
        for (const PointF& bend : m_hoverLink.GetBendPoints(z))
            pGraphics->FillRectangle(&square, RectF(bend.X - half, bend.Y - half, 2 * half, 2 * half));
        pGraphics->Restore(state);
        if (m_linkPhase > kReadoutDelay)
            DrawValueReadout(pGraphics, ReadoutFade(m_linkPhase));
        return;
    }
    pGraphics->Restore(state);
}

void CSchematicWnd::DrawConnectorHover(Gdiplus::Graphics* pGraphics)
{
    CConnectorBase* pConnector = GetHoverConnector();
    if (!pGraphics || !pConnector)
        return;
    const float z = m_viewport.GetZoom();
    const RectF r = m_viewport.ModuleToView(ConnectorRect(pConnector, z));
    if (r.Width <= 0 || r.Height <= 0)
        return;
    if (m_connectorRing) {
        const float t = std::fabs(1.0f - std::fmod(m_connectorPhase, 2.0f));
        const float width = StyleFloat(SchematicStyle::FloatConnectorHighlightWidth) * z;
        const float grow = StyleFloat(SchematicStyle::FloatConnectorHighlightSpace) * z + width / 2;
        const Gdiplus::Color a = StyleColour(SchematicStyle::ColorConnectorHighlight1);
        const Gdiplus::Color b = StyleColour(SchematicStyle::ColorConnectorHighlight2);
        Gdiplus::Pen pen(Gdiplus::Color(BlendColors(a.GetValue(), b.GetValue(), t)), width);
        const Gdiplus::SmoothingMode mode = pGraphics->GetSmoothingMode();
        pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        pGraphics->DrawEllipse(&pen, RectF(r.X - grow, r.Y - grow, r.Width + 2 * grow, r.Height + 2 * grow));
        pGraphics->SetSmoothingMode(mode);
    }
    if (m_gestureMode == kGestureNone && m_connectorPhase > kReadoutDelay)
        DrawValueReadout(pGraphics, ReadoutFade(m_connectorPhase));
}
