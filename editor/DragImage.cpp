#include "editor/DragImage.h"

#include "platform/gdiplus/Bitmap.h"

namespace {

// The background the picture is laid on, and the mask colour that takes it out again.
constexpr BYTE kMaskGrey = 200;

} // namespace

CDragImage::CDragImage(Gdiplus::Bitmap* pImage) : m_pImage(pImage)
{
    // Only one drag image shows at a time.
    CImageList::EndDrag();
    if (!m_pImage)
        return;
    m_width = static_cast<int>(m_pImage->GetWidth());
    m_height = static_cast<int>(m_pImage->GetHeight());
    HBITMAP hBitmap = nullptr;
    if (m_width <= 0 || m_height <= 0 ||
        m_pImage->GetHBITMAP(Gdiplus::Color(255, kMaskGrey, kMaskGrey, kMaskGrey), &hBitmap) != Gdiplus::Ok)
        return;
    CBitmap bitmap;
    bitmap.Attach(hBitmap);
    if (Create(m_width, m_height, ILC_COLORDDB | ILC_MASK, 0, 1))
        Add(&bitmap, RGB(kMaskGrey, kMaskGrey, kMaskGrey));
}

CDragImage::~CDragImage()
{
    if (m_dragging)
        EndDrag();
    DeleteImageList();
}

void CDragImage::BeginDrag(CWnd* pWnd, CPoint hotSpot, CPoint point)
{
    m_pWnd = pWnd;
    CImageList::BeginDrag(0, hotSpot);
    CImageList::DragEnter(pWnd, point);
    m_hotSpot = hotSpot;
    m_dragging = 1;
}

void CDragImage::DragMove(CPoint point)
{
    // A drag without a window shows on the screen.
    if (m_dragging)
        CImageList::DragMove(point);
}

void CDragImage::EndDrag()
{
    CImageList::DragLeave(m_pWnd);
    CImageList::EndDrag();
    m_pWnd = nullptr;
    m_dragging = 0;
}
