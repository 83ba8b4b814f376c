// Graphics on a device context of the window layer (its bitmap, origin and clip), device contexts
// on a graphics, and bitmaps crossing to GDI and back.

#include <cstring>

#include "platform/gdiplus/Bitmap.h"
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

HDC Graphics::GetHDC()
{
    Bitmap* pBitmap = dynamic_cast<Bitmap*>(m_pImage);
    if (!pBitmap || Usable() != Ok || m_hdc) {
        SetStatus(m_hdc ? ObjectBusy : InvalidParameter);
        return nullptr;
    }
    Flush();
    RECT clip{0, 0, static_cast<LONG>(pBitmap->GetWidth()), static_cast<LONG>(pBitmap->GetHeight())};
    if (m_bDeviceClip)
        clip = RECT{static_cast<LONG>(m_deviceClip.X), static_cast<LONG>(m_deviceClip.Y),
                    static_cast<LONG>(m_deviceClip.X + m_deviceClip.Width),
                    static_cast<LONG>(m_deviceClip.Y + m_deviceClip.Height)};
    m_hdc = CreateDeviceOnBitmap(pBitmap, static_cast<int>(m_origin.X), static_cast<int>(m_origin.Y), clip);
    return m_hdc;
}

void Graphics::ReleaseHDC(HDC hdc)
{
    if (!hdc || hdc != m_hdc)
        return;
    DeleteDC(hdc);
    m_hdc = nullptr;
}

Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE)
{
    const Bitmap* pPixels = PixelsOfBitmap(hbm);
    if (!pPixels) {
        auto* pFailed = new Bitmap();
        pFailed->SetStatus(InvalidParameter);
        return pFailed;
    }
    const INT w = static_cast<INT>(pPixels->GetWidth()), h = static_cast<INT>(pPixels->GetHeight());
    auto* pBitmap = new Bitmap(w, h, PixelFormat32bppARGB);
    for (INT y = 0; y < h; ++y) {
        const auto* pSrc = reinterpret_cast<const DWORD*>(pPixels->GetPixelData() + static_cast<ptrdiff_t>(y) * pPixels->GetStride());
        auto* pDst = reinterpret_cast<DWORD*>(pBitmap->GetPixelData() + static_cast<ptrdiff_t>(y) * pBitmap->GetStride());
        for (INT x = 0; x < w; ++x)
            pDst[x] = pSrc[x] | 0xFF000000u;   // GDI keeps no alpha
    }
    pBitmap->MarkPixelsChanged();
    return pBitmap;
}

Status Bitmap::GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn)
{
    if (!hbmReturn)
        return SetStatus(InvalidParameter);
    *hbmReturn = nullptr;
    if (!HasPixels() || IsLocked())
        return SetStatus(IsLocked() ? WrongState : InvalidParameter);
    HBITMAP hbm = CreateCompatibleBitmap(nullptr, static_cast<int>(GetWidth()), static_cast<int>(GetHeight()));
    Bitmap* pPixels = PixelsOfBitmap(hbm);
    if (!pPixels)
        return SetStatus(OutOfMemory);
    {
        Graphics g(pPixels);
        g.Clear(Color(255, colorBackground.GetR(), colorBackground.GetG(), colorBackground.GetB()));
        g.DrawImage(this, 0.0f, 0.0f, static_cast<REAL>(GetWidth()), static_cast<REAL>(GetHeight()));
    }
    *hbmReturn = hbm;
    return Ok;
}

}  // namespace Gdiplus
