// Graphics on a device context of the window layer: its bitmap, origin and clip.

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Region.h"
#include "platform/win32/Gdi.h"

namespace {

SDeviceTarget TargetOf(HDC hdc)
{
    SDeviceTarget t;
    if (!GetDeviceTarget(hdc, t))
        t = SDeviceTarget{};
    return t;
}

Gdiplus::Rect BoundsOf(HDC hdc)
{
    const SDeviceTarget t = TargetOf(hdc);
    if (t.clipCount == 0)
        return Gdiplus::Rect(0, 0, 0, 0);
    RECT b = t.pClip[0];
    for (int i = 1; i < t.clipCount; ++i) {
        b.left = std::min(b.left, t.pClip[i].left);
        b.top = std::min(b.top, t.pClip[i].top);
        b.right = std::max(b.right, t.pClip[i].right);
        b.bottom = std::max(b.bottom, t.pClip[i].bottom);
    }
    return Gdiplus::Rect(b.left, b.top, b.right - b.left, b.bottom - b.top);
}

}  // namespace

namespace Gdiplus {

Graphics::Graphics(HDC hdc)
    : Graphics(TargetOf(hdc).pBitmap, Point(TargetOf(hdc).originX, TargetOf(hdc).originY), BoundsOf(hdc))
{
    const SDeviceTarget t = TargetOf(hdc);
    if (t.clipCount <= 1)
        return;
    // A clip of several rectangles (children left out, an update area of parts).
    Region region;
    region.MakeEmpty();
    for (int i = 0; i < t.clipCount; ++i) {
        const RECT& r = t.pClip[i];
        region.Union(RectF(static_cast<REAL>(r.left - t.originX), static_cast<REAL>(r.top - t.originY),
                           static_cast<REAL>(r.right - r.left), static_cast<REAL>(r.bottom - r.top)));
    }
    SetClip(&region, CombineModeIntersect);
}

Graphics* Graphics::FromHDC(HDC hdc) { return new Graphics(hdc); }

}  // namespace Gdiplus
