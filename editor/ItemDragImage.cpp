// The picture of the dragged modules that follows the pointer over the toolbox window, where the
// components themselves stand back at their start.

#include <cmath>

#include "components/gui/ColorFunctions.h"
#include "editor/SchematicWnd.h"
#include "platform/gdiplus/Graphics.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

void CSchematicWnd::ShowItemDragImage(CPoint point)
{
    if (!m_hWnd)
        return;
    // The image is entered into the main window, else into the screen.
    CWnd* pMain = AfxGetMainWnd();
    if (pMain && !pMain->m_hWnd)
        pMain = nullptr;
    POINT screen = point;
    ClientToScreen(&screen);
    CPoint at(screen.x, screen.y);
    if (pMain) {
        CRect frame;
        pMain->GetWindowRect(&frame);
        at.Offset(-frame.left, -frame.top);
    }
    if (m_dragImage) {
        CImageList::DragShowNolock(TRUE);
        m_dragImage->DragMove(at);
        return;
    }
    const float z = m_viewport.GetZoom();
    RectF area(0, 0, 0, 0);
    for (const CSchematicItem& item : m_movedItems)
        area = UnionRectFs(area, item.GetRect(z));
    const int width = static_cast<int>(std::lround(area.Width + z));
    const int height = static_cast<int>(std::lround(area.Height + z));
    if (width <= 0 || height <= 0)
        return;
    m_dragBitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(m_dragBitmap.get());
        for (const CSchematicItem& item : m_movedItems)
            if (item.IsModule())
                item.DrawAt(&graphics, PointF(area.X, area.Y), z, nullptr, 0);
    }
    m_dragImage = std::make_unique<CDragImage>(m_dragBitmap.get());
    const CPoint grip(static_cast<int>(std::lround(m_dragGrip.X)), static_cast<int>(std::lround(m_dragGrip.Y)));
    m_dragImage->BeginDrag(pMain, grip, at);
}

void CSchematicWnd::HideItemDragImage()
{
    if (m_dragImage && m_dragImage->IsDragging())
        CImageList::DragShowNolock(FALSE);
}
