#pragma once
// The picture that follows the pointer while components are dragged over another window: an image
// list of one image whose grey background is transparent. User-interface thread.

#include "platform/mfc/ImageList.h"

namespace Gdiplus {
class Bitmap;
} // namespace Gdiplus

class CDragImage : public CImageList {
public:
    // The image stays the caller's; a drag that ran is ended.
    explicit CDragImage(Gdiplus::Bitmap* pImage);
    ~CDragImage() override;
    CDragImage(const CDragImage&) = delete;
    CDragImage& operator=(const CDragImage&) = delete;

    // Window points of pWnd (null: the screen).
    void BeginDrag(CWnd* pWnd, CPoint hotSpot, CPoint point);
    void DragMove(CPoint point);
    void EndDrag();
    bool IsDragging() const { return m_dragging != 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    Gdiplus::Bitmap* m_pImage;
    CWnd* m_pWnd = nullptr;
    int m_width = 0;
    int m_height = 0;
    CPoint m_hotSpot{0, 0};
    BYTE m_dragging = 0;
};
