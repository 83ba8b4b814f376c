// The schematic window's pan (with the overview picture at small zooms), selection rectangle and
// single-item resize gestures.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/SchematicWnd.h"
#include "editor/SchematicWndEditing.h"
#include "editor/support/undo/ItemActions.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

using namespace SchematicWndEditing;

namespace {

// Zooms at or below this pan over one picture of the whole module.
constexpr float kOverviewMaxZoom = 4.0f;

// The rectangle between two client points, normalised and widened by 2 pixels.
RectF BandArea(CPoint a, CPoint b)
{
    const RectF r(static_cast<float>(std::min(a.x, b.x)) - 2, static_cast<float>(std::min(a.y, b.y)) - 2,
                  static_cast<float>(std::abs(a.x - b.x)) + 4, static_cast<float>(std::abs(a.y - b.y)) + 4);
    return r;
}

} // namespace

// ---- pan ----------------------------------------------------------------------------------------

void CSchematicWnd::StartPan(CPoint point)
{
    (void)point;
    if (!m_overviewBitmap && m_viewport.GetZoom() <= kOverviewMaxZoom)
        BuildOverviewBitmap();
    const PointF offset = m_viewport.GetScrollOffset();
    m_panStartX = offset.X;
    m_panStartY = offset.Y;
    m_panSavedMode = m_gestureMode;
    m_gestureMode = kGesturePan;
}

void CSchematicWnd::BuildOverviewBitmap()
{
    const float z = m_viewport.GetZoom();
    const int size = static_cast<int>(std::lround(kSchematicAreaSize * z + 2 * z + 4));
    auto* pBitmap = new Gdiplus::Bitmap(size, size, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics graphics(pBitmap);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighSpeed);
        m_viewport.DrawOverview(&graphics, RectF(0, 0, static_cast<float>(size), static_cast<float>(size)));
    }
    delete m_overviewBitmap;
    m_overviewBitmap = pBitmap;
}

void CSchematicWnd::DrawOverview(Gdiplus::Graphics* pGraphics, const RectF& rect)
{
    if (!pGraphics)
        return;
    Gdiplus::SolidBrush fill{Gdiplus::Color(StyleColour(SchematicStyle::ColorNonGridBackground))};
    pGraphics->FillRectangle(&fill, rect);
    if (!m_overviewBitmap)
        return;
    const PointF o = m_viewport.GetScrollOffset();
    const float width = static_cast<float>(m_overviewBitmap->GetWidth());
    const float height = static_cast<float>(m_overviewBitmap->GetHeight());
    const float sx = std::max(o.X, 0.0f), sy = std::max(o.Y, 0.0f);
    const float w = std::min(rect.Width + o.X, width) - sx;
    const float h = std::min(rect.Height + o.Y, height) - sy;
    if (w > 0.0000001f && h > 0.0000001f)
        pGraphics->DrawImage(m_overviewBitmap, sx - o.X, sy - o.Y, sx, sy, w, h, Gdiplus::UnitPixel);
}

void CSchematicWnd::PanMove(CPoint point)
{
    const PointF offset(m_panStartX + static_cast<float>(m_pressPoint.x - point.x),
                        m_panStartY + static_cast<float>(m_pressPoint.y - point.y));
    if (!m_viewport.SetScrollOffset(offset, true))
        return;
    m_linkHover = 0;
    m_linkPhase = 0;
    m_connectorHover = 0;
    m_connectorPhase = 0;
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
}

void CSchematicWnd::EndPan()
{
    delete m_overviewBitmap;
    m_overviewBitmap = nullptr;
    if (m_gestureMode != kGesturePan)
        return;
    m_gestureMode = m_panSavedMode;
    const PointF offset = m_viewport.GetScrollOffset();
    m_viewport.SetScrollOffset(PointF(std::round(offset.X), std::round(offset.Y)), false);
    RedrawView(0);
}

// ---- selection rectangle ------------------------------------------------------------------------

void CSchematicWnd::StartSelectRect()
{
    if (!KeyHeld(VK_SHIFT) && !m_viewport.Selection().empty()) {
        DeselectAll();
        RedrawView(0);
    }
    RebuildView();
    m_gestureMode = kGestureSelectRect;
    m_baseSelection = m_viewport.GetSelection();
    m_pressedItem = CSchematicItem();
    const PointF start = ToModule(m_pressPoint);
    m_selectRect = RectF(start.X, start.Y, 0, 0);
}

void CSchematicWnd::ApplySelectRect(CPoint point)
{
    const PointF a = ToModule(m_pressPoint), b = ToModule(point);
    m_selectRect = RectF(a.X, a.Y, b.X - a.X, b.Y - a.Y);
    m_viewport.ClearSelection(false);
    for (const CSchematicItem& item : m_baseSelection)
        m_viewport.SetSelected(item, true);
    // Rightwards the rectangle must enclose an item, leftwards touching it is enough.
    const bool toggle = KeyHeld(VK_SHIFT);
    for (const CSchematicItem& item : m_viewport.ItemsInRect(m_selectRect, m_selectRect.Width >= 0))
        m_viewport.SetSelected(item, toggle ? !m_viewport.IsSelected(item) : true);
}

void CSchematicWnd::SelectRectMove(CPoint point)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (CSynth* pSynth = GetEngine())
        lock = std::unique_lock<std::recursive_mutex>(pSynth->m_viewMutex);
    const RectF before = GetSelectionClientRect(true);
    ApplySelectRect(point);
    const RectF after = GetSelectionClientRect(true);
    const RectF area =
        UnionRectFs(UnionRectFs(before, after), UnionRectFs(BandArea(m_pressPoint, m_prevPoint), BandArea(m_pressPoint, point)));
    RedrawRect(RoundedClientRect(area), 0, false);
}

void CSchematicWnd::EndSelectRect(CPoint point)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (CSynth* pSynth = GetEngine())
        lock = std::unique_lock<std::recursive_mutex>(pSynth->m_viewMutex);
    ApplySelectRect(point);
    m_baseSelection.clear();
    m_selectRect = RectF(0, 0, 0, 0);
    m_gestureMode = kGestureNone;
}

void CSchematicWnd::DrawSelectRect(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics)
        return;
    const float z = m_viewport.GetZoom();
    CAntiAliasScope smooth(pGraphics, false);
    const RectF r = m_viewport.ModuleToView(NormalizeRectF(m_selectRect));
    const bool rightwards = m_selectRect.Width >= 0;
    Gdiplus::Pen pen(
        Gdiplus::Color(StyleColour(rightwards ? SchematicStyle::ColorSelectionSharp : SchematicStyle::ColorSelectionUnsharp)),
        1.3f);
    const float sharp[] = {0.5f * z, 0.25f * z};
    const float unsharp[] = {z / 3, z / 6, z / 3, z / 2};
    if (rightwards)
        pen.SetDashPattern(sharp, 2);
    else
        pen.SetDashPattern(unsharp, 4);
    pGraphics->DrawRectangle(&pen, r);
}

void CSchematicWnd::DrawRubberBandItems(Gdiplus::Graphics* pGraphics)
{
    m_viewport.DrawItems(pGraphics, m_baseSelection, false);
}

// ---- resize -------------------------------------------------------------------------------------

void CSchematicWnd::StartResize()
{
    RedrawView(0);
    if (m_rebuildOnPaint) {
        RebuildView();
        m_rebuildOnPaint = 0;
    }
    m_gestureMode = kGestureResize;
    const std::vector<CSchematicItem>& selection = m_viewport.Selection();
    m_resizeRect = selection.empty() ? RectF(0, 0, 0, 0) : selection.front().GetRect(1.0f);
}

void CSchematicWnd::ResizeMove(CPoint previous, CPoint point)
{
    const std::vector<CSchematicItem>& selection = m_viewport.Selection();
    if (selection.empty())
        return;
    const float z = m_viewport.GetZoom();
    const RectF body = m_viewport.ModuleToView(selection.front().GetRect(z));
    PointF from(static_cast<float>(previous.x), static_cast<float>(previous.y));
    PointF to(static_cast<float>(point.x), static_cast<float>(point.y));
    // The item grows only once the pointer has passed its edge.
    if (to.X > from.X && to.X < body.X + body.Width)
        to.X = from.X;
    if (to.Y > from.Y && to.Y < body.Y + body.Height)
        to.Y = from.Y;
    from = SnapPoint(from, true);
    to = SnapPoint(to, true);
    const PointF delta(to.X - from.X, to.Y - from.Y);
    if (delta.X == 0 && delta.Y == 0)
        return;
    const RectF before = GetSelectionClientRect(true);
    if (!m_viewport.ResizeFirstSelected(delta))
        return;
    RedrawRect(RoundedClientRect(NormalizeRectF(UnionRectFs(before, GetSelectionClientRect(true)))), 0, false);
}

void CSchematicWnd::EndResize()
{
    m_gestureMode = kGestureNone;
    const std::vector<CSchematicItem>& selection = m_viewport.Selection();
    if (selection.empty())
        return;
    const CSchematicItem item = selection.front();
    const RectF now = item.GetRect(1.0f);
    PerformEdit(new CSchematicActionResizeItem(&m_viewport, item, Gdiplus::SizeF(m_resizeRect.Width, m_resizeRect.Height),
                                               Gdiplus::SizeF(now.Width, now.Height)));
    m_pHooks->RefreshPanels(*this);
}
