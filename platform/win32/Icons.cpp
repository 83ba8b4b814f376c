#include "platform/win32/Icons.h"

#include <memory>
#include <mutex>
#include <set>

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

namespace {

struct SIcon {
    std::unique_ptr<Gdiplus::Bitmap> pImage;
};

std::mutex g_mutex;
std::set<SIcon*>& Icons()
{
    static auto* s_p = new std::set<SIcon*>;
    return *s_p;
}

SIcon* FindIcon(HICON h)
{
    std::lock_guard lock(g_mutex);
    auto* p = reinterpret_cast<SIcon*>(h);
    return Icons().count(p) ? p : nullptr;
}

std::unique_ptr<Gdiplus::Bitmap> Decode(LPCSTR pszFile)
{
    if (!pszFile || IS_INTRESOURCE(pszFile))
        return nullptr;
    const std::u16string wide = AnsiToUtf16(pszFile);
    std::unique_ptr<Gdiplus::Bitmap> p(Gdiplus::Bitmap::FromFile(reinterpret_cast<const WCHAR*>(wide.c_str())));
    if (!p || p->GetLastStatus() != Gdiplus::Ok || p->GetWidth() == 0)
        return nullptr;
    return p;
}

// A copy of the image at a size (the image's own for 0).
std::unique_ptr<Gdiplus::Bitmap> Sized(const Gdiplus::Bitmap& image, int cx, int cy)
{
    const int w = cx > 0 ? cx : static_cast<int>(image.GetWidth());
    const int h = cy > 0 ? cy : static_cast<int>(image.GetHeight());
    auto p = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(p.get());
    g.DrawImage(const_cast<Gdiplus::Bitmap*>(&image), 0.0f, 0.0f, static_cast<Gdiplus::REAL>(w), static_cast<Gdiplus::REAL>(h));
    return p;
}

HICON NewIcon(std::unique_ptr<Gdiplus::Bitmap> image)
{
    auto* p = new SIcon{std::move(image)};
    std::lock_guard lock(g_mutex);
    Icons().insert(p);
    return reinterpret_cast<HICON>(p);
}

}  // namespace

HANDLE LoadImage(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (!(fuLoad & LR_LOADFROMFILE))
        return nullptr;   // our resources hold no pictures
    std::unique_ptr<Gdiplus::Bitmap> image = Decode(name);
    if (!image)
        return nullptr;
    if (type == IMAGE_BITMAP)
        return (cx > 0 || cy > 0) ? CreateBitmapFromImage(*Sized(*image, cx, cy)) : CreateBitmapFromImage(*image);
    if (type != IMAGE_ICON)
        return nullptr;
    if (fuLoad & LR_DEFAULTSIZE) {
        cx = cx ? cx : GetSystemMetrics(SM_CXICON);
        cy = cy ? cy : GetSystemMetrics(SM_CYICON);
    }
    return NewIcon((cx > 0 || cy > 0) ? Sized(*image, cx, cy) : std::move(image));
}

HICON ExtractIcon(HINSTANCE, LPCSTR pszExeFileName, UINT nIconIndex)
{
    std::unique_ptr<Gdiplus::Bitmap> image = Decode(pszExeFileName);
    if (nIconIndex == static_cast<UINT>(-1))
        return reinterpret_cast<HICON>(static_cast<UINT_PTR>(image ? 1 : 0));
    if (!image || nIconIndex != 0)
        return nullptr;   // an icon file holds one picture group here
    return NewIcon(std::move(image));
}

UINT ExtractIconEx(LPCSTR lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall, UINT nIcons)
{
    std::unique_ptr<Gdiplus::Bitmap> image = Decode(lpszFile);
    if (!image)
        return 0;
    if (nIconIndex == -1 && !phiconLarge && !phiconSmall)
        return 1;
    if (nIconIndex != 0 || nIcons == 0)
        return 0;
    if (phiconLarge)
        phiconLarge[0] = NewIcon(Sized(*image, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
    if (phiconSmall)
        phiconSmall[0] = NewIcon(Sized(*image, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)));
    return 1;
}

BOOL DestroyIcon(HICON hIcon)
{
    std::lock_guard lock(g_mutex);
    auto* p = reinterpret_cast<SIcon*>(hIcon);
    if (!Icons().erase(p))
        return FALSE;
    delete p;
    return TRUE;
}

bool GetIconSize(HICON hIcon, SIZE& size)
{
    SIcon* p = FindIcon(hIcon);
    if (!p)
        return false;
    size = SIZE{static_cast<LONG>(p->pImage->GetWidth()), static_cast<LONG>(p->pImage->GetHeight())};
    return true;
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH hbrFlickerFreeDraw,
                UINT diFlags)
{
    SIcon* p = FindIcon(hIcon);
    if (!p || !hdc)
        return FALSE;
    int w = cxWidth, h = cyWidth;
    if (w == 0)
        w = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : static_cast<int>(p->pImage->GetWidth());
    if (h == 0)
        h = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : static_cast<int>(p->pImage->GetHeight());
    if (hbrFlickerFreeDraw) {
        RECT rc{xLeft, yTop, xLeft + w, yTop + h};
        FillRect(hdc, &rc, hbrFlickerFreeDraw);
    }
    Gdiplus::Graphics g(hdc);
    return g.DrawImage(p->pImage.get(), static_cast<Gdiplus::REAL>(xLeft), static_cast<Gdiplus::REAL>(yTop),
                       static_cast<Gdiplus::REAL>(w), static_cast<Gdiplus::REAL>(h)) == Gdiplus::Ok;
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) { return DrawIconEx(hDC, x, y, hIcon, 0, 0, 0, nullptr, DI_NORMAL); }
