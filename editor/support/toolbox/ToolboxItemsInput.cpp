// The list window's mouse: pressing an entry makes it current, dragging it onto the schematic
// window places it there, and the wheel scrolls.
#include <cstdlib>

#include "editor/SchematicWnd.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxItemsWnd.h"
#include "editor/support/toolbox/ToolboxWnd.h"

namespace {

// Movement that turns a press into a drag, in pixels.
constexpr int kDragThreshold = 4;
// What one wheel notch scrolls, in pixels.
constexpr float kWheelStep = 48.0f;

// The schematic window that holds the screen point (or one of whose children does), else null.
CSchematicWnd* SchematicAt(CSchematicWnd* pSchematic, POINT screen)
{
    if (!pSchematic || !pSchematic->m_hWnd)
        return nullptr;
    for (HWND h = ::WindowFromPoint(screen); h; h = ::GetParent(h))
        if (h == pSchematic->m_hWnd)
            return pSchematic;
    return nullptr;
}

} // namespace

CGOToolboxItem* CToolboxItemsWnd::EntryAt(CPoint point) const
{
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y) - std::trunc(m_scrollOffset);
    // The scroll bar is not an entry.
    if (x >= m_scrollBar.GetRect().X)
        return nullptr;
    for (CGOToolboxItem* pEntry : m_items) {
        const Gdiplus::RectF r = pEntry->GetRect();
        if (y >= r.Y && y < r.Y + r.Height && x >= r.X && x < r.X + r.Width)
            return pEntry;
    }
    return nullptr;
}

void CToolboxItemsWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    CGOToolboxItem* pEntry = EntryAt(point);
    if (!pEntry)
        return CWnd::OnLButtonDown(nFlags, point);
    if (pEntry != m_pCurrent) {
        SetCurrentItem(pEntry, false);
        Redraw();
    }
    m_pDragEntry = pEntry;
    m_dragStart = point;
    m_bDragging = false;
    SetCapture();
}

void CToolboxItemsWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_pDragEntry)
        return CWnd::OnMouseMove(nFlags, point);
    if (!m_bDragging && std::abs(point.x - m_dragStart.x) <= kDragThreshold &&
        std::abs(point.y - m_dragStart.y) <= kDragThreshold)
        return;
    m_bDragging = true;
    auto* pToolbox = dynamic_cast<CToolboxWnd*>(GetParent());
    POINT screen = point;
    ClientToScreen(&screen);
    const bool bTakes = pToolbox && SchematicAt(pToolbox->GetSchematicWindow(), screen) &&
                        pToolbox->CanInsertEntry(m_pDragEntry);
    ::SetCursor(::LoadCursor(nullptr, bTakes ? IDC_ARROW : IDC_NO));
}

void CToolboxItemsWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_pDragEntry)
        return CWnd::OnLButtonUp(nFlags, point);
    CGOToolboxItem* pEntry = m_pDragEntry;
    const bool bDragged = m_bDragging;
    m_pDragEntry = nullptr;
    m_bDragging = false;
    ::ReleaseCapture();
    auto* pToolbox = dynamic_cast<CToolboxWnd*>(GetParent());
    POINT screen = point;
    ClientToScreen(&screen);
    CSchematicWnd* pSchematic = bDragged && pToolbox ? SchematicAt(pToolbox->GetSchematicWindow(), screen) : nullptr;
    if (!pSchematic)
        return;
    pSchematic->ScreenToClient(&screen);
    if (pSchematic->PlaceToolboxEntry(pEntry, CPoint(screen.x, screen.y)))
        ::SetFocus(pSchematic->m_hWnd);
}

void CToolboxItemsWnd::OnCaptureChanged(CWnd* pWnd)
{
    m_pDragEntry = nullptr;
    m_bDragging = false;
    CWnd::OnCaptureChanged(pWnd);
}

BOOL CToolboxItemsWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    (void)nFlags;
    (void)pt;
    SetScrollOffset(m_scrollOffset + static_cast<float>(zDelta) / WHEEL_DELTA * kWheelStep);
    Redraw();
    return TRUE;
}
