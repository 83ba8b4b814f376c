#pragma once
// Flicker-free painting through a device context: everything drawn between construction and
// destruction goes to a memory device context of the rectangle, which is copied onto the target at
// the end in one piece. A printing target is drawn into straight. The target's thread.

#include "platform/mfc/Geometry.h"
#include "platform/mfc/Wnd.h"

namespace Gdiplus {

class CFlickerFreeDC : public CDC {
public:
    // The rectangle in the target's logical units; none: the target's clip box. The rectangle is
    // filled with the target's background colour first.
    explicit CFlickerFreeDC(CDC* pTarget, const RECT* pRect = nullptr);
    ~CFlickerFreeDC() override;

    const CRect& GetRect() const { return m_rect; }

private:
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
    CDC* m_pTarget;
    CRect m_rect;
    bool m_bMemDC;
};

} // namespace Gdiplus
