#include "platform/win32/ImageList.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"
#include "platform/win32/Window_p.h"

struct SImageList {
    int cx = 0, cy = 0;
    std::vector<std::shared_ptr<Gdiplus::Bitmap>> images;   // 32-bit ARGB, cx x cy each
};

namespace {

constexpr int kMaxSide = 4096;

std::vector<HIMAGELIST>& Lists()
{
    static auto* s_p = new std::vector<HIMAGELIST>;
    return *s_p;
}

bool IsList(HIMAGELIST h) { return h && std::find(Lists().begin(), Lists().end(), h) != Lists().end(); }

// Splits a bitmap into images of the list's size; a pixel is transparent where bTransparent says.
template <class F>
int AddImages(HIMAGELIST himl, HBITMAP hbm, F&& bTransparent)
{
    const Gdiplus::Bitmap* src = IsList(himl) ? BitmapImage(hbm) : nullptr;
    if (!src || src->GetWidth() < static_cast<UINT>(himl->cx) || src->GetHeight() < static_cast<UINT>(himl->cy))
        return -1;
    const int first = static_cast<int>(himl->images.size());
    const int count = static_cast<int>(src->GetWidth()) / himl->cx;
    for (int i = 0; i < count; ++i) {
        auto img = std::make_shared<Gdiplus::Bitmap>(himl->cx, himl->cy, PixelFormat32bppARGB);
        for (int y = 0; y < himl->cy; ++y)
            for (int x = 0; x < himl->cx; ++x) {
                Gdiplus::Color c;
                src->GetPixel(i * himl->cx + x, y, &c);
                const COLORREF rgb = c.ToCOLORREF();
                img->SetPixel(x, y, bTransparent(i * himl->cx + x, y, rgb) ? Gdiplus::Color(0, 0, 0, 0)
                                                                            : Gdiplus::Color(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
            }
        himl->images.push_back(std::move(img));
    }
    return first;
}

struct SDragState {
    std::shared_ptr<Gdiplus::Bitmap> image;
    POINT hot{0, 0};
    HWND hLock = nullptr;
    bool bEntered = false;
    bool bShown = false;
    POINT at{0, 0};   // the hot spot's place, relative to the lock window
};
SDragState g_drag;

// The overlay follows the drag's state.
void ShowOverlay()
{
    POINT origin{0, 0};
    if (g_drag.hLock) {
        RECT wr;
        GetWindowRect(g_drag.hLock, &wr);
        origin = POINT{wr.left, wr.top};
    }
    const POINT topLeft{origin.x + g_drag.at.x - g_drag.hot.x, origin.y + g_drag.at.y - g_drag.hot.y};
    wl::SetDragOverlay(g_drag.bEntered && g_drag.bShown ? g_drag.image : nullptr, topLeft);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int)
{
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide)
        return nullptr;
    auto* p = new SImageList;
    p->cx = cx;
    p->cy = cy;
    Lists().push_back(p);
    return p;
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    if (!IsList(himl))
        return FALSE;
    Lists().erase(std::find(Lists().begin(), Lists().end(), himl));
    delete himl;
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    const Gdiplus::Bitmap* mask = hbmMask ? BitmapImage(hbmMask) : nullptr;
    if (hbmMask && !mask)
        return -1;
    return AddImages(himl, hbmImage, [&](int x, int y, COLORREF) {
        if (!mask || x >= static_cast<int>(mask->GetWidth()) || y >= static_cast<int>(mask->GetHeight()))
            return false;
        Gdiplus::Color c;
        mask->GetPixel(x, y, &c);
        return (c.ToCOLORREF() & 0xFFFFFF) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    return AddImages(himl, hbmImage, [&](int, int, COLORREF rgb) { return (rgb & 0xFFFFFF) == (crMask & 0xFFFFFF); });
}

int ImageList_GetImageCount(HIMAGELIST himl) { return IsList(himl) ? static_cast<int>(himl->images.size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    if (!IsList(himl) || !cx || !cy)
        return FALSE;
    *cx = himl->cx;
    *cy = himl->cy;
    return TRUE;
}

BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot)
{
    if (!IsList(himlTrack) || iTrack < 0 || iTrack >= static_cast<int>(himlTrack->images.size()))
        return FALSE;
    ImageList_EndDrag();
    g_drag.image = himlTrack->images[static_cast<size_t>(iTrack)];
    g_drag.hot = POINT{dxHotspot, dyHotspot};
    return TRUE;
}

BOOL ImageList_DragEnter(HWND hwndLock, int x, int y)
{
    if (!g_drag.image || (hwndLock && !IsWindow(hwndLock)))
        return FALSE;
    g_drag.hLock = hwndLock;
    g_drag.bEntered = g_drag.bShown = true;
    g_drag.at = POINT{x, y};
    ShowOverlay();
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    if (!g_drag.image)
        return FALSE;
    g_drag.at = POINT{x, y};
    ShowOverlay();
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL fShow)
{
    if (!g_drag.image)
        return FALSE;
    g_drag.bShown = fShow != FALSE;
    ShowOverlay();
    return TRUE;
}

BOOL ImageList_DragLeave(HWND)
{
    g_drag.bEntered = false;
    ShowOverlay();
    return TRUE;
}

void ImageList_EndDrag()
{
    g_drag = SDragState{};
    wl::SetDragOverlay(nullptr, POINT{0, 0});
}
