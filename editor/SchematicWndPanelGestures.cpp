// The front-panel edit gestures of the schematic window: selecting GUI items by click or rectangle,
// moving, resizing and aligning them, resizing the panel by its edges, stepping into nested panels,
// and the overlay's place in the viewport's drawing. Each gesture ends in one undo step.

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "editor/SchematicWnd.h"
#include "editor/support/Styles.h"
#include "editor/support/undo/PanelActions.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Window.h"
#include "plugin/AppSettings.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int kGestureGuiBand = 7;
constexpr int kGesturePanelResize = 8;
constexpr int kGestureCoordUnit = 9;
constexpr int kGestureAlign = 10;
constexpr int kGestureGuiResize = 11;
constexpr int kGestureGuiMove = 12;

constexpr UINT kGuiItemMenuId = 106;
const char kGuiItemMenu[] = R"(BEGIN
POPUP "GUI Item"
BEGIN
MENUITEM "Align &Left", 10601
MENUITEM "Align &Top", 10602
MENUITEM "Align &Right", 10603
MENUITEM "Align &Bottom", 10604
END
END
)";
const ResourceRegistrar g_guiItemMenu(RT_MENU, kGuiItemMenuId, kGuiItemMenu, sizeof kGuiItemMenu - 1);

bool Held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

PointF Snapped(const PointF& p, float z)
{
    return z > 0 ? PointF(std::round(p.X / z) * z, std::round(p.Y / z) * z) : p;
}

float RoundTo(float v, float step) { return step > 0 ? std::round(v / step) * step : v; }

// A CTRL press on the coordinate read-out switches its unit; false elsewhere.
bool ToggleUnitOnReadOut(const CGuiEditOverlay& overlay, UINT nFlags, const PointF& p, float z)
{
    Gdiplus::Bitmap measureBitmap(1, 1, PixelFormat32bppARGB);
    Gdiplus::Graphics measure(&measureBitmap);
    if (!(nFlags & MK_CONTROL) || !overlay.IsOnCoordText(p, z, &measure))
        return false;
    BYTE& pixels = GetAppSettings().m_bShowMeasurementsInPixels;
    pixels = pixels ? 0 : 1;
    return true;
}

} // namespace

// ---- the viewport's side --------------------------------------------------------------------------

CSchematicWnd::CPanelEditHooks::CPanelEditHooks(CSchematicWnd& wnd) : m_wnd(wnd) { wnd.m_viewport.SetHooks(this); }

CSchematicWnd::CPanelEditHooks::~CPanelEditHooks() { m_wnd.m_viewport.SetHooks(nullptr); }

CSchematicItem CSchematicWnd::CPanelEditHooks::GetOverlayItem(CSchematicViewport& viewport)
{
    (void)viewport;
    return m_wnd.m_overlay.GetHost();
}

void CSchematicWnd::CPanelEditHooks::DrawOverlay(CSchematicViewport& viewport, Gdiplus::Graphics* pGraphics,
                                                 const CSchematicItem& item)
{
    const float z = viewport.GetZoom();
    const PointF scroll = viewport.GetScrollOffset();
    if (item == m_wnd.m_overlay.GetHost())
        m_wnd.m_overlay.Draw(pGraphics, z, scroll);
    else
        CGuiEditOverlay(item).Draw(pGraphics, z, scroll);
}

// ---- presses --------------------------------------------------------------------------------------

void CSchematicWnd::ToggleAlignment(int bit)
{
    const CGuiItemRefList& selection = m_overlay.GetSelection();
    if (selection.empty())
        return;
    const CGuiItemRef& item = selection.front();
    PerformEdit(new CSchematicGuiActionChangeItemAlignment(&m_viewport, item, bit,
                                                           !item.HasAlignment(static_cast<BYTE>(bit))));
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
}

bool CSchematicWnd::PressFrontPanel(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    if (!IsEditor() || !item.IsModule() || item.IsEditPanelClosed() || !m_viewport.IsSelected(item))
        return false;
    m_overlay.Attach(item);
    m_overlay.SetEditedModule(m_overlay.GetEdited());
    const float z = m_viewport.GetZoom();
    const PointF p = ToModule(point);

    if (const int bit = m_overlay.GetAlignHandleAt(p, z)) {
        m_gestureMode = kGestureAlign;
        ToggleAlignment(bit);
        return true;
    }
    // The module's own panel counts, also while a nested one is edited.
    if (!CGuiEditOverlay(item).IsInPanelOrOnEdge(p, z))
        return false;
    if (const int edge = m_overlay.GetPanelEdgeAt(p, z)) {
        m_gestureMode = kGesturePanelResize;
        m_panelDragStart = p;
        m_panelEdge = edge;
        m_panelStartRect = item.GetPanelArea(z);
        return true;
    }
    if (ToggleUnitOnReadOut(m_overlay, nFlags, p, z)) {
        m_gestureMode = kGestureCoordUnit;
        RedrawSelection(0);
        return true;
    }
    if (const int corner = m_overlay.GetResizeCornerAt(p, z)) {
        m_gestureMode = kGestureGuiResize;
        m_guiCorner = corner;
        m_resizedGuiItem = m_overlay.GetSelection().front();
        m_guiStartRect = m_resizedGuiItem.GetViewRect();
        m_guiStartViewRect = m_overlay.GetSelectionViewRect(z);
        return true;
    }
    if (m_overlay.ClickSelect(p, z)) {
        m_gestureMode = kGestureGuiMove;
        const RectF s = m_overlay.GetSelectionViewRect(z);
        m_guiMoveStart = m_guiMovePos = PointF(s.X, s.Y);
        m_guiGrip = PointF(p.X - s.X, p.Y - s.Y);
        RedrawSelection(0);
        return true;
    }
    if (!(nFlags & MK_SHIFT))
        m_overlay.ClearSelection();
    m_gestureMode = kGestureGuiBand;
    m_guiBandStart = p;
    m_guiBandRect = RectF(p.X, p.Y, 0, 0);
    m_guiBandBase = m_overlay.GetSelection();
    RedrawSelection(0);
    return true;
}

bool CSchematicWnd::DoubleClickFrontPanel(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    if (!IsEditor() || !item.IsModule() || item.IsEditPanelClosed() || !m_viewport.IsSelected(item))
        return false;
    m_overlay.Attach(item);
    const float z = m_viewport.GetZoom();
    const PointF p = ToModule(point);
    if (const int bit = m_overlay.GetAlignHandleAt(p, z)) {
        m_gestureMode = kGestureAlign;
        ToggleAlignment(bit);
        return true;
    }
    if (!item.IsPointInPanel(p, z))
        return false;
    if (ToggleUnitOnReadOut(m_overlay, nFlags, p, z)) {
        m_gestureMode = kGestureCoordUnit;
    } else if (m_overlay.ClickSelect(p, z) && !m_overlay.GetSingleSelectedGui().IsEmpty()) {
        const CSchematicItem module(m_overlay.GetSingleSelectedGui().GetParent());
        if (nFlags & MK_SHIFT)
            m_viewport.OpenModuleOf(module, true);
        else
            m_overlay.SetEditedModule(module);
    } else if (!m_overlay.IsEditingHost()) {
        m_overlay.GoUp();
    }
    RedrawItem(item);
    return true;
}

bool CSchematicWnd::IsEditingGuiItems() const
{
    const CSchematicItem& host = m_overlay.GetHost();
    return !m_overlay.GetSelection().empty() && host.IsModule() && !host.IsEditPanelClosed() &&
           m_viewport.IsSelected(host);
}

bool CSchematicWnd::FrontPanelContextMenu(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    (void)nFlags;
    // Elsewhere on the module its item menu opens.
    if (!IsEditor() || !item.IsModule() || item.IsEditPanelClosed() || !m_viewport.IsSelected(item) ||
        !CGuiEditOverlay(item).IsInPanelOrOnEdge(ToModule(point), m_viewport.GetZoom()))
        return false;
    m_overlay.Attach(item);
    const CGuiItemRefList before = m_overlay.GetSelection();
    m_overlay.SelectGroupAt(ToModule(point), m_viewport.GetZoom());
    const CGuiItemRefList& after = m_overlay.GetSelection();
    const bool changed = before.size() != after.size() ||
                         !std::equal(before.begin(), before.end(), after.begin(),
                                     [](const CGuiItemRef& a, const CGuiItemRef& b) { return a.GetGui() == b.GetGui(); });
    if (changed)
        RedrawSelection(0);
    m_menuShown = 1;
    CMenu menu;
    if (!menu.LoadMenu(kGuiItemMenuId))
        return true;
    CMenu* pPopup = menu.GetSubMenu(0);
    CWnd* pMain = AfxGetMainWnd();
    if (!pPopup || !m_hWnd)
        return true;
    POINT screen{point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    ::TrackPopupMenu(pPopup->m_hMenu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, pMain ? pMain->m_hWnd : m_hWnd, nullptr);
    return true;
}

// ---- moves and releases ---------------------------------------------------------------------------

RectF CSchematicWnd::PanelResizeRect(const PointF& p) const
{
    const float z = m_viewport.GetZoom();
    const PointF start = Snapped(m_panelDragStart, z), now = Snapped(p, z);
    const PointF d(now.X - start.X, now.Y - start.Y);
    RectF r = m_panelStartRect;
    switch (m_panelEdge) {
    case 1: r.X += d.X, r.Width -= d.X; break;
    case 2: r.Y += d.Y, r.Height -= d.Y; break;
    case 4: r.Width += d.X; break;
    case 8: r.Height += d.Y; break;
    default: break;
    }
    return r;
}

RectF CSchematicWnd::GuiResizeRect(const PointF& p) const
{
    const float z = m_viewport.GetZoom();
    if (z <= 0)
        return m_guiStartRect;
    const PointF at = Snapped(p, z);
    const RectF& v = m_guiStartViewRect;
    const bool left = m_guiCorner == 1 || m_guiCorner == 4, top = m_guiCorner == 1 || m_guiCorner == 2;
    const float dx = (at.X - (left ? v.X : v.GetRight())) / z;
    const float dy = (at.Y - (top ? v.Y : v.GetBottom())) / z;
    float l = m_guiStartRect.X, t = m_guiStartRect.Y;
    float r = m_guiStartRect.GetRight(), b = m_guiStartRect.GetBottom();
    // A moved edge stops a unit short of the one opposite.
    if (left)
        l = std::min(l + dx, r - 1);
    else
        r = std::max(r + dx, l + 1);
    if (top)
        t = std::min(t + dy, b - 1);
    else
        b = std::max(b + dy, t + 1);
    return RectF(l, t, r - l, b - t);
}

void CSchematicWnd::RedrawModuleRect(const RectF& rect)
{
    const RectF v = m_viewport.ModuleToView(rect);
    RedrawRect(CRect(static_cast<int>(std::floor(v.X)), static_cast<int>(std::floor(v.Y)),
                     static_cast<int>(std::ceil(v.GetRight())), static_cast<int>(std::ceil(v.GetBottom()))),
               0, false);
}

void CSchematicWnd::SelectInGuiBand(const PointF& p)
{
    const float z = m_viewport.GetZoom();
    m_guiBandRect = RectF(m_guiBandStart.X, m_guiBandStart.Y, p.X - m_guiBandStart.X, p.Y - m_guiBandStart.Y);
    m_overlay.SetSelection(m_guiBandBase);
    m_overlay.SelectInRect(m_guiBandRect, z, m_guiBandRect.Width >= 0, Held(VK_SHIFT));
}

void CSchematicWnd::ContinueFrontPanelGesture(CPoint previous, CPoint current)
{
    (void)previous;
    const float z = m_viewport.GetZoom();
    const PointF p = ToModule(current);
    switch (m_gestureMode) {
    case kGestureGuiBand: {
        RectF area = NormalisedRect(m_guiBandRect);
        SelectInGuiBand(p);
        area = UnionRect(area, NormalisedRect(m_guiBandRect));
        area = RectF(area.X - 2, area.Y - 2, area.Width + 4, area.Height + 4);
        if (!m_overlay.GetSelection().empty())
            area = UnionRect(area, m_overlay.GetSelectionViewRect(z));
        RedrawModuleRect(area);
        break;
    }
    case kGesturePanelResize:
        m_overlay.GetEdited().SetFrontPanelRect(PanelResizeRect(p), z);
        RedrawSelection(0);
        break;
    case kGestureGuiResize: {
        const RectF before = m_overlay.GetSelectionViewRect(z);
        if (m_resizedGuiItem.SetViewRect(GuiResizeRect(p)))
            RedrawModuleRect(UnionRect(before, m_overlay.GetSelectionViewRect(z)));
        break;
    }
    case kGestureGuiMove: {
        const bool ctrl = Held(VK_CONTROL);
        const float step = ctrl ? z / 8 : z;
        const PointF at(m_guiMovePos.X + m_guiGrip.X, m_guiMovePos.Y + m_guiGrip.Y);
        PointF d(RoundTo(p.X - at.X, step), RoundTo(p.Y - at.Y, step));
        if (Held(VK_SHIFT) && !ctrl) {
            // The items land on whole squares.
            d = PointF(RoundTo(m_guiMovePos.X + d.X, z) - m_guiMovePos.X, RoundTo(m_guiMovePos.Y + d.Y, z) - m_guiMovePos.Y);
        }
        if (d.X == 0 && d.Y == 0)
            break;
        const RectF before = m_overlay.GetSelectionViewRect(z);
        m_guiMovePos = PointF(m_guiMovePos.X + d.X, m_guiMovePos.Y + d.Y);
        m_overlay.MoveSelectionBy(d, z);
        RedrawModuleRect(UnionRect(before, m_overlay.GetSelectionViewRect(z)));
        break;
    }
    default:
        break;
    }
}

void CSchematicWnd::EndFrontPanelGesture(CPoint point)
{
    const float z = m_viewport.GetZoom();
    const PointF p = ToModule(point);
    const int mode = m_gestureMode;
    m_gestureMode = kGestureNone;
    switch (mode) {
    case kGestureGuiBand:
        SelectInGuiBand(p);
        m_guiBandBase.clear();
        m_guiBandRect = RectF(0, 0, 0, 0);
        break;
    case kGesturePanelResize:
        PerformEdit(new CSchematicActionResizeFrontPanel(&m_viewport, m_overlay.GetEdited(), m_panelStartRect,
                                                         PanelResizeRect(p)));
        break;
    case kGestureGuiResize: {
        const RectF resized = GuiResizeRect(p);
        m_resizedGuiItem.SetViewRect(m_guiStartRect);
        PerformEdit(new CSchematicGuiActionResizeItem(&m_viewport, m_resizedGuiItem, resized));
        m_resizedGuiItem = CGuiItemRef();
        break;
    }
    case kGestureGuiMove: {
        const PointF offset(m_guiMovePos.X - m_guiMoveStart.X, m_guiMovePos.Y - m_guiMoveStart.Y);
        if (offset.X == 0 && offset.Y == 0)
            break;
        m_overlay.MoveSelectionBy(PointF(-offset.X, -offset.Y), z);
        CGuiItemRefList items = m_overlay.GetSelection();
        PerformEdit(new CSchematicGuiActionMoveItems(&m_viewport, items, offset));
        break;
    }
    default:
        break;
    }
}

void CSchematicWnd::MoveGuiItemsByKey(UINT key)
{
    m_toolTip.Hide();
    const CGuiItemRefList& selection = m_overlay.GetSelection();
    const float z = m_viewport.GetZoom();
    if (selection.empty() || z <= 0)
        return;
    const bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT) && !ctrl;
    const float step = ctrl ? z / 8 : z;
    const int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
    const int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
    if (dx == 0 && dy == 0)
        return;
    PointF offset(dx * step, dy * step);
    if (shift) {
        // To the next whole grid line in the arrow's direction.
        const RectF s = m_overlay.GetSelectionRect(z);
        const auto next = [](float at, int dir) {
            const float squares = at;
            return dir < 0 ? std::ceil(squares) - 1 : std::floor(squares) + 1;
        };
        offset = PointF(dx ? (next(s.X / z, dx) * z - s.X) : 0, dy ? (next(s.Y / z, dy) * z - s.Y) : 0);
    }
    if (offset.X == 0 && offset.Y == 0)
        return;
    CGuiItemRefList items = selection;
    PerformEdit(new CSchematicGuiActionMoveItems(&m_viewport, items, offset));
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
}

void CSchematicWnd::ResetFrontPanelEdit()
{
    m_overlay.SetEditedModule(CSchematicItem());
    m_overlay.Attach(CSchematicItem());
}

void CSchematicWnd::DrawGuiBand(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics || m_gestureMode != kGestureGuiBand)
        return;
    const float z = m_viewport.GetZoom();
    const bool sharp = m_guiBandRect.Width >= 0;
    Gdiplus::Pen pen(Gdiplus::Color(GetSchematicStyle(sharp ? SchematicStyle::ColorSelectionSharp
                                                            : SchematicStyle::ColorSelectionUnsharp)
                                        .m_color),
                     1.3f);
    // Dash lengths in pen widths.
    const float w = 1.3f;
    const float sharpDashes[2] = {0.5f * z / w, 0.25f * z / w};
    const float looseDashes[4] = {z / 3 / w, z / 6 / w, z / 3 / w, z / 2 / w};
    if (sharp)
        pen.SetDashPattern(sharpDashes, 2);
    else
        pen.SetDashPattern(looseDashes, 4);
    const RectF v = m_viewport.ModuleToView(NormalisedRect(m_guiBandRect));
    pGraphics->DrawRectangle(&pen, v);
}
