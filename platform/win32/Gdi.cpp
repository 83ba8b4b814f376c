// Device contexts and GDI objects over the 2D layer, painting, and the headless screen's images.

#include "platform/win32/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

#include "platform/Check.h"
#include "platform/gdiplus/FontMetrics.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/StringFormat.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window_p.h"

using namespace wl;

namespace {

enum class EKind { Brush, Pen, Bitmap, Region, Font };

struct SObject {
    UINT gen = 0;
    bool bUsed = false;
    bool bStock = false;
    EKind kind = EKind::Brush;
    COLORREF color = 0;
    bool bNull = false;
    int penWidth = 1;
    int penStyle = 0;   // PS_*
    std::unique_ptr<Gdiplus::Bitmap> pBitmap;
    RectList region;
    LOGFONT font{};
    std::shared_ptr<Gdiplus::Font> pFont;   // made on first use
    Gdiplus::FaceMetrics metrics;           // of pFont
    int selectedIn = 0;   // memory device contexts holding a bitmap
};

struct SDc {
    UINT gen = 0;
    bool bUsed = false;
    HWND hWnd = nullptr;
    bool bWindowDC = false;
    bool bMemory = false;
    HGDIOBJ hBitmap = nullptr;
    HGDIOBJ hBrush = nullptr;
    HGDIOBJ hPen = nullptr;
    HGDIOBJ hFont = nullptr;
    COLORREF text = 0;
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    POINT pos{0, 0};
    POINT winOrg{0, 0};
    POINT vpOrg{0, 0};
    RectList baseClip;   // device coordinates
    bool bUserClip = false;
    RectList userClip;   // device coordinates
    RectList target;     // the clip GetDeviceTarget gave last, in the bitmap's pixels
    Gdiplus::Bitmap* pBorrowed = nullptr;   // a graphics' target, not ours
    POINT borrowedOrigin{0, 0};
    UINT stampAtStart = 0;   // window DCs: the window picture's change stamp when the DC was made
    // The graphics of the last drawing, kept while its target, origin and clip stay: one made per
    // call copied the whole target into a premultiplied twin each time.
    struct SKeptGraphics {
        std::shared_ptr<Gdiplus::Graphics> p;
        const Gdiplus::Bitmap* pTarget = nullptr;
        UINT64 serial = 0;
        Gdiplus::Point origin;
        Gdiplus::Rect clip;
    } kept;
};

constexpr UINT_PTR kObjTag = UINT_PTR(0x47) << 40;
constexpr UINT_PTR kDcTag = UINT_PTR(0x44) << 40;
constexpr UINT_PTR kTagMask = UINT_PTR(0xFF) << 40;

std::vector<SObject>& Objects()
{
    static auto* s_p = new std::vector<SObject>(1);
    return *s_p;
}

std::vector<SDc>& Dcs()
{
    static auto* s_p = new std::vector<SDc>(1);
    return *s_p;
}

template <class T>
size_t Allocate(std::vector<T>& table)
{
    for (size_t i = 1; i < table.size(); ++i)
        if (!table[i].bUsed) {
            const UINT gen = table[i].gen;
            table[i] = T{};
            table[i].gen = (gen + 1) & 0xFFFFF ? (gen + 1) & 0xFFFFF : 1;
            table[i].bUsed = true;
            return i;
        }
    table.emplace_back();
    table.back().gen = 1;
    table.back().bUsed = true;
    return table.size() - 1;
}

void* MakeHandle(UINT_PTR tag, size_t index, UINT gen) { return reinterpret_cast<void*>(tag | (UINT_PTR(gen) << 20) | index); }

template <class T>
T* FindIn(std::vector<T>& table, const void* h, UINT_PTR tag)
{
    const UINT_PTR v = reinterpret_cast<UINT_PTR>(h);
    if ((v & kTagMask) != tag)
        return nullptr;
    const size_t i = v & 0xFFFFF;
    const UINT gen = static_cast<UINT>((v >> 20) & 0xFFFFF);
    if (i == 0 || i >= table.size() || !table[i].bUsed || table[i].gen != gen)
        return nullptr;
    return &table[i];
}

SObject* FindObj(const void* h) { return FindIn(Objects(), h, kObjTag); }
SDc* FindDc(const void* h) { return FindIn(Dcs(), h, kDcTag); }

HGDIOBJ NewObject(EKind kind, COLORREF color, bool bNull = false, bool bStock = false)
{
    const size_t i = Allocate(Objects());
    SObject& o = Objects()[i];
    o.kind = kind;
    o.color = color;
    o.bNull = bNull;
    o.bStock = bStock;
    return MakeHandle(kObjTag, i, o.gen);
}

const COLORREF kSysColors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};

struct SStock {
    HGDIOBJ objects[20] = {};
    HBRUSH sysBrushes[31] = {};
};

SStock& Stock()
{
    static SStock* s_p = [] {
        auto* p = new SStock;
        const COLORREF grays[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), 0};
        for (int i = 0; i < 5; ++i)
            p->objects[i] = NewObject(EKind::Brush, grays[i], false, true);
        p->objects[NULL_BRUSH] = NewObject(EKind::Brush, 0, true, true);
        p->objects[WHITE_PEN] = NewObject(EKind::Pen, RGB(255, 255, 255), false, true);
        p->objects[BLACK_PEN] = NewObject(EKind::Pen, 0, false, true);
        p->objects[NULL_PEN] = NewObject(EKind::Pen, 0, true, true);
        p->objects[DC_BRUSH] = NewObject(EKind::Brush, RGB(255, 255, 255), false, true);
        p->objects[DC_PEN] = NewObject(EKind::Pen, 0, false, true);
        for (int f : {SYSTEM_FONT, DEFAULT_GUI_FONT}) {
            p->objects[f] = NewObject(EKind::Font, 0, false, true);
            LOGFONT& lf = FindObj(p->objects[f])->font;
            lf.lfHeight = f == SYSTEM_FONT ? -13 : -11;
            lf.lfWeight = f == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
            strcpy(lf.lfFaceName, "MS Shell Dlg");
        }
        for (int i = 0; i < 31; ++i)
            p->sysBrushes[i] = static_cast<HBRUSH>(NewObject(EKind::Brush, kSysColors[i], false, true));
        // A one-pixel bitmap that a fresh memory device context holds.
        p->objects[9] = NewObject(EKind::Bitmap, 0, false, true);
        SObject* o = FindObj(p->objects[9]);
        o->pBitmap = std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppARGB);
        return p;
    }();
    return *s_p;
}

Gdiplus::Color ColorOf(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

// Where a device context draws: its bitmap and the bitmap position of device (0, 0).
Gdiplus::Bitmap* TargetOf(const SDc& dc, POINT& devOrigin)
{
    devOrigin = POINT{0, 0};
    if (dc.pBorrowed) {
        devOrigin = dc.borrowedOrigin;
        return dc.pBorrowed;
    }
    if (dc.bMemory) {
        SObject* o = FindObj(dc.hBitmap);
        return o ? o->pBitmap.get() : nullptr;
    }
    SWindow* w = Find(dc.hWnd);
    SWindow* r = Find(RootOf(dc.hWnd));
    if (!w || !r || !r->pImage)
        return nullptr;
    if (dc.bWindowDC) {
        RECT wr;
        GetWindowRect(dc.hWnd, &wr);
        devOrigin = POINT{wr.left - r->rect.left, wr.top - r->rect.top};
    } else
        devOrigin = ClientOriginInRoot(dc.hWnd);
    return r->pImage.get();
}

// The clip in device coordinates.
RectList DeviceClip(const SDc& dc)
{
    RectList clip = dc.baseClip;
    if (dc.bMemory) {
        SObject* o = FindObj(dc.hBitmap);
        clip = o && o->pBitmap ? RectList{RECT{0, 0, static_cast<LONG>(o->pBitmap->GetWidth()),
                                               static_cast<LONG>(o->pBitmap->GetHeight())}}
                               : RectList{};
    }
    if (dc.bUserClip) {
        RectList out;
        for (const RECT& r : dc.userClip)
            for (const RECT& c : IntersectList(clip, r))
                out.push_back(c);
        clip = out;
    }
    return clip;
}

// Where logical (0, 0) lies in the target bitmap, given the device origin there.
POINT DeviceOriginOf(const SDc& dc, const POINT& dev)
{
    return POINT{dev.x + dc.vpOrg.x - dc.winOrg.x, dev.y + dc.vpOrg.y - dc.winOrg.y};
}

POINT DeviceOriginOf(const SDc& dc)
{
    POINT dev;
    TargetOf(dc, dev);
    return DeviceOriginOf(dc, dev);
}

// Runs a drawing once per clip rectangle, in logical coordinates.
template <class F>
BOOL Draw(HDC hdc, F&& f)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    POINT dev;
    Gdiplus::Bitmap* bmp = TargetOf(*dc, dev);
    if (!bmp)
        return FALSE;
    const POINT at = DeviceOriginOf(*dc, dev);
    const Gdiplus::Point origin(at.x, at.y);
    for (const RECT& r : DeviceClip(*dc)) {
        const Gdiplus::Rect clip(r.left + dev.x, r.top + dev.y, r.right - r.left, r.bottom - r.top);
        SDc::SKeptGraphics& kept = dc->kept;
        if (!kept.p || kept.pTarget != bmp || kept.serial != bmp->GetSerial() || kept.origin.X != origin.X ||
            kept.origin.Y != origin.Y || kept.clip.X != clip.X || kept.clip.Y != clip.Y ||
            kept.clip.Width != clip.Width || kept.clip.Height != clip.Height) {
            kept = SDc::SKeptGraphics{std::make_shared<Gdiplus::Graphics>(bmp, origin, clip), bmp, bmp->GetSerial(),
                                      origin, clip};
            kept.p->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        }
        // Each drawing starts from the state a new graphics has.
        const std::shared_ptr<Gdiplus::Graphics> pGraphics = kept.p;
        const Gdiplus::GraphicsState state = pGraphics->Save();
        f(*pGraphics, *dc);
        pGraphics->Restore(state);
    }
    return TRUE;
}

void FillBox(Gdiplus::Graphics& g, COLORREF c, int l, int t, int r, int b)
{
    if (r <= l || b <= t)
        return;
    Gdiplus::SolidBrush br(ColorOf(c));
    g.FillRectangle(&br, static_cast<Gdiplus::REAL>(l), static_cast<Gdiplus::REAL>(t),
                    static_cast<Gdiplus::REAL>(r - l), static_cast<Gdiplus::REAL>(b - t));
}

const SObject* BrushOf(HBRUSH h)
{
    if (reinterpret_cast<UINT_PTR>(h) >= 1 && reinterpret_cast<UINT_PTR>(h) <= 31)
        h = GetSysColorBrush(static_cast<int>(reinterpret_cast<UINT_PTR>(h)) - 1);
    const SObject* o = FindObj(h);
    return o && o->kind == EKind::Brush ? o : nullptr;
}

HDC NewDc(HWND hWnd, bool bWindowDC, bool bMemory)
{
    Stock();
    const size_t i = Allocate(Dcs());
    SDc& dc = Dcs()[i];
    dc.hWnd = hWnd;
    dc.bWindowDC = bWindowDC;
    dc.bMemory = bMemory;
    dc.hBrush = Stock().objects[WHITE_BRUSH];
    dc.hPen = Stock().objects[BLACK_PEN];
    dc.hFont = Stock().objects[SYSTEM_FONT];
    if (bMemory)
        dc.hBitmap = Stock().objects[9];
    else
        dc.baseClip = VisibleClientArea(hWnd, bWindowDC);
    if (SWindow* r = hWnd ? Find(RootOf(hWnd)) : nullptr; r && r->pImage)
        dc.stampAtStart = r->pImage->GetChangeStamp();
    return static_cast<HDC>(MakeHandle(kDcTag, i, dc.gen));
}

void FreeDc(HDC hdc)
{
    SDc* dc = FindDc(hdc);
    if (!dc)
        return;
    if (SObject* o = FindObj(dc->hBitmap); o && !o->bStock)
        --o->selectedIn;
    const UINT gen = dc->gen;
    *dc = SDc{};
    dc->gen = gen;
}

void DrawFrame(HWND hWnd)
{
    // The frame drawn by the layer: a border and a caption band in the window's image.
    SWindow* w = Find(hWnd);
    if (!w || w->hParent || !w->pImage || w->bManagerFrame)   // a window manager draws that frame
        return;
    const RECT ins = FrameInsets(w->style, w->exStyle);
    if (!ins.left && !ins.top)
        return;
    Gdiplus::Graphics g(w->pImage.get());
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    const int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    FillBox(g, kSysColors[COLOR_ACTIVEBORDER], 0, 0, cx, ins.top);
    FillBox(g, kSysColors[COLOR_ACTIVEBORDER], 0, 0, ins.left, cy);
    FillBox(g, kSysColors[COLOR_ACTIVEBORDER], cx - ins.right, 0, cx, cy);
    FillBox(g, kSysColors[COLOR_ACTIVEBORDER], 0, cy - ins.bottom, cx, cy);
    if (ins.top > ins.left)
        FillBox(g, kSysColors[State().hActive == hWnd ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION], ins.left,
                ins.left, cx - ins.right, ins.top);
    FillBox(g, kSysColors[COLOR_WINDOWFRAME], 0, 0, cx, 1);
    FillBox(g, kSysColors[COLOR_WINDOWFRAME], 0, cy - 1, cx, cy);
    FillBox(g, kSysColors[COLOR_WINDOWFRAME], 0, 0, 1, cy);
    FillBox(g, kSysColors[COLOR_WINDOWFRAME], cx - 1, 0, cx, cy);
    w->pImage->MarkPixelsChanged();
}

}  // namespace

namespace wl {
void Present(HWND hRoot, const RECT& rc)
{
    if (Backend().pfnPresent)
        Backend().pfnPresent(hRoot, rc);   // headless: the image is the screen
}
void PaintNonClient(HWND hWnd) { DrawFrame(hWnd); }
namespace {
struct SOverlay {
    std::shared_ptr<Gdiplus::Bitmap> image;
    POINT at{0, 0};
};
SOverlay g_overlay;   // lock held
}  // namespace

void SetDragOverlay(std::shared_ptr<Gdiplus::Bitmap> image, POINT topLeft)
{
    auto lk = Lock();
    g_overlay = SOverlay{std::move(image), topLeft};
    if (Backend().pfnDragImage)
        Backend().pfnDragImage(g_overlay.image.get(), topLeft.x, topLeft.y);
}

}  // namespace wl

// ---- painting ----
static int RegionKind(const RectList& list) { return list.empty() ? NULLREGION : list.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
bool wl::RegionRects(HRGN hRgn, RectList& out)
{
    auto lk = Lock();
    SObject* o = FindObj(hRgn);
    if (!o || o->kind != EKind::Region)
        return false;
    out = o->region;
    return true;
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase)
{
    if (!hRgn)
        return InvalidateRect(hWnd, nullptr, bErase);
    RectList area;
    if (!RegionRects(hRgn, area))
        return FALSE;
    return wl::InvalidateArea(hWnd, area, bErase != 0) ? TRUE : FALSE;
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn)
{
    if (!hRgn)
        return ValidateRect(hWnd, nullptr);
    RectList area;
    if (!RegionRects(hRgn, area))
        return FALSE;
    for (const RECT& r : area)
        ValidateRect(hWnd, &r);
    return TRUE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL)
{
    if (!IsWindow(hWnd))
        return ERROR;
    const RectList area = wl::UpdateAreaOf(hWnd);
    auto lk = Lock();
    SObject* o = FindObj(hRgn);
    if (!o || o->kind != EKind::Region)
        return ERROR;
    o->region = area;
    return RegionKind(area);
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    if (!lpPaint || !IsWindow(hWnd) || !CheckOwnerThread(hWnd, "CWnd::BeginPaint>on the window's thread"))
        return nullptr;
    HDC hdc;
    bool bErase;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        memset(lpPaint, 0, sizeof *lpPaint);
        lpPaint->rcPaint = w->bUpdate ? w->update : RECT{0, 0, 0, 0};
        const RectList area = w->bUpdate ? w->updateArea : RectList{};
        bErase = w->bErase && w->bUpdate;
        w->bUpdate = w->bErase = false;
        if (!w->hParent)
            DrawFrame(hWnd);
        hdc = NewDc(hWnd, false, false);
        SDc* dc = FindDc(hdc);
        // Painting reaches only what is invalid, not all of its bounds.
        RectList clip;
        for (const RECT& r : area)
            clip = UnionList(clip, IntersectList(dc->baseClip, r));
        dc->baseClip = clip;
    }
    DrawMenuBarItems(hWnd);
    DrawWindowBars(hWnd);
    lpPaint->hdc = hdc;
    lpPaint->fErase = bErase ? (SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE) : FALSE;
    return hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint)
        return FALSE;
    auto lk = Lock();
    FreeDc(lpPaint->hdc);
    if (SWindow* r = Find(RootOf(hWnd))) {
        if (r->pImage)
            r->pImage->MarkPixelsChanged();
        POINT o = ClientOriginInRoot(hWnd);
        RECT rc = lpPaint->rcPaint;
        Present(RootOf(hWnd), RECT{rc.left + o.x, rc.top + o.y, rc.right + o.x, rc.bottom + o.y});
    }
    return TRUE;
}

// ---- device contexts ----
HDC GetDC(HWND hWnd)
{
    if (!hWnd || !IsWindow(hWnd) || !CheckOwnerThread(hWnd, "CWnd::GetDC>on the window's thread"))
        return nullptr;
    auto lk = Lock();
    return NewDc(hWnd, false, false);
}

HDC GetWindowDC(HWND hWnd)
{
    if (!hWnd || !IsWindow(hWnd) || !CheckOwnerThread(hWnd, "CWnd::GetWindowDC>on the window's thread"))
        return nullptr;
    auto lk = Lock();
    return NewDc(hWnd, true, false);
}

int ReleaseDC(HWND, HDC hDC)
{
    auto lk = Lock();
    SDc* dc = FindDc(hDC);
    if (!dc || dc->bMemory)
        return 0;
    // What was drawn outside WM_PAINT goes to the screen now, as a window DC draws on it; a
    // caller that clipped its drawing sends only that part.
    const HWND hRoot = RootOf(dc->hWnd);
    SWindow* r = Find(hRoot);
    if (r && r->pImage && r->pImage->GetChangeStamp() != dc->stampAtStart && !dc->pBorrowed) {
        POINT dev;
        TargetOf(*dc, dev);
        const RECT drawn = BoundsOf(DeviceClip(*dc));
        FreeDc(hDC);
        Present(hRoot, RECT{drawn.left + dev.x, drawn.top + dev.y, drawn.right + dev.x, drawn.bottom + dev.y});
        return 1;
    }
    FreeDc(hDC);
    return 1;
}

HDC CreateCompatibleDC(HDC)
{
    auto lk = Lock();
    return NewDc(nullptr, false, true);
}

BOOL DeleteDC(HDC hdc)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    FreeDc(hdc);
    return TRUE;
}

HDC CreateDeviceOnBitmap(Gdiplus::Bitmap* pBitmap, int originX, int originY, const RECT& clip)
{
    if (!pBitmap || pBitmap->GetWidth() == 0 || !pBitmap->GetPixelData())
        return nullptr;
    auto lk = Lock();
    HDC hdc = NewDc(nullptr, false, false);
    SDc* dc = FindDc(hdc);
    dc->pBorrowed = pBitmap;
    dc->borrowedOrigin = POINT{originX, originY};
    const RECT all{0, 0, static_cast<LONG>(pBitmap->GetWidth()), static_cast<LONG>(pBitmap->GetHeight())};
    dc->baseClip = OffsetList(IntersectList(RectList{all}, clip), -originX, -originY);
    return hdc;
}

Gdiplus::Bitmap* PixelsOfBitmap(HBITMAP hBitmap)
{
    auto lk = Lock();
    SObject* o = FindObj(hBitmap);
    return o && o->kind == EKind::Bitmap ? o->pBitmap.get() : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || cx > kMaxWindowSide || cy > kMaxWindowSide)
        return nullptr;
    auto lk = Lock();
    HGDIOBJ h = NewObject(EKind::Bitmap, 0);
    SObject* o = FindObj(h);
    o->pBitmap = std::make_unique<Gdiplus::Bitmap>(cx, cy, PixelFormat32bppARGB);
    DWORD* p = reinterpret_cast<DWORD*>(o->pBitmap->GetPixelData());
    std::fill(p, p + static_cast<size_t>(cx) * cy, 0xFF000000u);
    return static_cast<HBITMAP>(h);
}

HBITMAP CreateBitmapFromImage(const Gdiplus::Bitmap& image)
{
    const int cx = static_cast<int>(image.GetWidth()), cy = static_cast<int>(image.GetHeight());
    HBITMAP h = CreateCompatibleBitmap(nullptr, cx, cy);
    if (!h)
        return nullptr;
    auto lk = Lock();
    Gdiplus::Bitmap* p = FindObj(h)->pBitmap.get();
    for (int y = 0; y < cy; ++y)
        memcpy(p->GetPixelData() + static_cast<ptrdiff_t>(y) * p->GetStride(),
               image.GetPixelData() + static_cast<ptrdiff_t>(y) * image.GetStride(), static_cast<size_t>(cx) * 4);
    p->MarkPixelsChanged();
    return h;
}

Gdiplus::Bitmap* BitmapImage(HBITMAP hbm)
{
    auto lk = Lock();
    SObject* o = FindObj(hbm);
    return o && o->kind == EKind::Bitmap ? o->pBitmap.get() : nullptr;
}

HBITMAP CopyBitmap(HBITMAP hbm)
{
    Gdiplus::Bitmap* p = BitmapImage(hbm);
    return p ? CreateBitmapFromImage(*p) : nullptr;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    SObject* o = FindObj(h);
    if (!dc || !o)
        return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case EKind::Brush:
        old = dc->hBrush;
        dc->hBrush = h;
        break;
    case EKind::Pen:
        old = dc->hPen;
        dc->hPen = h;
        break;
    case EKind::Bitmap:
        if (!dc->bMemory || (o->selectedIn > 0 && !o->bStock))
            return nullptr;   // one device context at a time
        old = dc->hBitmap;
        if (SObject* prev = FindObj(old); prev && !prev->bStock)
            --prev->selectedIn;
        if (!o->bStock)
            ++o->selectedIn;
        dc->hBitmap = h;
        break;
    case EKind::Font:
        old = dc->hFont;
        dc->hFont = h;
        break;
    case EKind::Region: {
        SelectClipRgn(hdc, static_cast<HRGN>(h));
        return reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(o->region.size() > 1 ? COMPLEXREGION : SIMPLEREGION));
    }
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ ho)
{
    auto lk = Lock();
    SObject* o = FindObj(ho);
    if (!o || o->bStock)
        return o != nullptr;
    if (o->selectedIn > 0)
        return FALSE;
    for (SDc& dc : Dcs())
        if (dc.bUsed && (dc.hBrush == ho || dc.hPen == ho || dc.hFont == ho))
            return FALSE;
    const UINT gen = o->gen;
    *o = SObject{};
    o->gen = gen;
    return TRUE;
}

HGDIOBJ GetStockObject(int i)
{
    auto lk = Lock();
    if (i < 0 || i >= 20 || i == 9)
        return nullptr;
    return Stock().objects[i];
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case 1:   // OBJ_PEN
        return dc->hPen;
    case 2:   // OBJ_BRUSH
        return dc->hBrush;
    case 6:   // OBJ_FONT
        return dc->hFont;
    case 7:   // OBJ_BITMAP
        return dc->hBitmap;
    }
    return nullptr;
}

HWND WindowFromDC(HDC hDC)
{
    auto lk = Lock();
    SDc* dc = FindDc(hDC);
    return dc ? dc->hWnd : nullptr;
}

bool GetDeviceTarget(HDC hdc, SDeviceTarget& target)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return false;
    POINT dev;
    target.pBitmap = TargetOf(*dc, dev);
    if (!target.pBitmap)
        return false;
    target.originX = dev.x + dc->vpOrg.x - dc->winOrg.x;
    target.originY = dev.y + dc->vpOrg.y - dc->winOrg.y;
    dc->target = OffsetList(DeviceClip(*dc), dev.x, dev.y);
    target.clipCount = static_cast<int>(dc->target.size());
    target.pClip = dc->target.data();
    return true;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    if (rop == BLACKNESS || rop == WHITENESS) {
        RECT r{x, y, x + cx, y + cy};
        return FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(rop == BLACKNESS ? BLACK_BRUSH : WHITE_BRUSH)));
    }
    if (rop == PATCOPY) {
        HBRUSH hbr;
        {
            auto lk = Lock();
            SDc* dc = FindDc(hdc);
            if (!dc)
                return FALSE;
            hbr = static_cast<HBRUSH>(dc->hBrush);
        }
        RECT r{x, y, x + cx, y + cy};
        return FillRect(hdc, &r, hbr);
    }
    if (rop != SRCCOPY)
        return FALSE;   // other raster operations are not drawn
    auto lk = Lock();
    SDc* dst = FindDc(hdc);
    SDc* src = FindDc(hdcSrc);
    if (!dst || !src || cx <= 0 || cy <= 0)
        return FALSE;
    POINT dDev, sDev;
    Gdiplus::Bitmap* pDst = TargetOf(*dst, dDev);
    Gdiplus::Bitmap* pSrc = TargetOf(*src, sDev);
    if (!pDst || !pSrc)
        return FALSE;
    // Both in bitmap pixels.
    const int dx0 = x + dDev.x + dst->vpOrg.x - dst->winOrg.x, dy0 = y + dDev.y + dst->vpOrg.y - dst->winOrg.y;
    const int sx0 = x1 + sDev.x + src->vpOrg.x - src->winOrg.x, sy0 = y1 + sDev.y + src->vpOrg.y - src->winOrg.y;
    const int sw = static_cast<int>(pSrc->GetWidth()), sh = static_cast<int>(pSrc->GetHeight());
    std::vector<DWORD> copy;   // the source may be the target itself
    copy.resize(static_cast<size_t>(cx) * cy, 0xFF000000u);
    const DWORD* ps = reinterpret_cast<const DWORD*>(pSrc->GetPixelData());
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            const int sx = sx0 + i, sy = sy0 + j;
            if (sx >= 0 && sy >= 0 && sx < sw && sy < sh)
                copy[static_cast<size_t>(j) * cx + i] = ps[static_cast<size_t>(sy) * sw + sx];
        }
    DWORD* pd = reinterpret_cast<DWORD*>(pDst->GetPixelData());
    const int dw = static_cast<int>(pDst->GetWidth());
    for (const RECT& c : OffsetList(DeviceClip(*dst), dDev.x, dDev.y)) {
        const RECT r = IntersectRects(c, RECT{dx0, dy0, dx0 + cx, dy0 + cy});
        for (int yy = r.top; yy < r.bottom; ++yy)
            for (int xx = r.left; xx < r.right; ++xx)
                pd[static_cast<size_t>(yy) * dw + xx] = copy[static_cast<size_t>(yy - dy0) * cx + (xx - dx0)];
    }
    pDst->MarkPixelsChanged();
    return TRUE;
}

// -1 and the colour of a brush that paints; else what the caller answers (0 unknown, 1 hollow).
static int BrushColor(HBRUSH hbr, COLORREF& c)
{
    auto lk = Lock();
    const SObject* b = BrushOf(hbr);
    if (!b)
        return 0;
    if (b->bNull)
        return 1;
    c = b->color;
    return -1;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    if (!lprc)
        return 0;
    COLORREF c;
    if (const int r = BrushColor(hbr, c); r >= 0)
        return r;
    return Draw(hDC, [&](Gdiplus::Graphics& g, SDc&) { FillBox(g, c, lprc->left, lprc->top, lprc->right, lprc->bottom); });
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    if (!lprc)
        return 0;
    COLORREF c;
    if (const int r = BrushColor(hbr, c); r >= 0)
        return r;
    const RECT r = *lprc;
    return Draw(hDC, [&](Gdiplus::Graphics& g, SDc&) {
        FillBox(g, c, r.left, r.top, r.right, r.top + 1);
        FillBox(g, c, r.left, r.bottom - 1, r.right, r.bottom);
        FillBox(g, c, r.left, r.top, r.left + 1, r.bottom);
        FillBox(g, c, r.right - 1, r.top, r.right, r.bottom);
    });
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

namespace {

// The on and off runs of the styled one-pixel pens; empty for a solid pen. Wider styled pens draw
// solid, as GDI's do.
std::vector<int> DashPattern(int style, int width)
{
    if (width > 1)
        return {};
    switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    }
    return {};
}

struct SStyledPen {
    COLORREF ink = 0;
    std::vector<int> pattern;
    bool bFillGaps = false;   // an opaque background mode fills the gaps with the background colour
    COLORREF gap = 0;
};

// One line of a styled pen, pixel by pixel (the end point left out); the pattern goes on from
// `phase`, which comes back advanced, so that a figure's sides join up.
void DrawStyledLine(Gdiplus::Graphics& g, const SStyledPen& p, POINT a, POINT b, int& phase)
{
    int period = 0;
    for (int run : p.pattern)
        period += run;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    while (x != b.x || y != b.y) {
        int at = phase % period, k = 0;
        while (at >= p.pattern[static_cast<size_t>(k)])
            at -= p.pattern[static_cast<size_t>(k++)];
        const bool bOn = k % 2 == 0;
        if (bOn || p.bFillGaps)
            FillBox(g, bOn ? p.ink : p.gap, x, y, x + 1, y + 1);
        ++phase;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The styled pen selected in a device context, if it is one.
bool StyledPenOf(SDc& dc, SStyledPen& out)
{
    SObject* pen = FindObj(dc.hPen);
    if (!pen || pen->bNull)
        return false;
    out.pattern = DashPattern(pen->penStyle, pen->penWidth);
    out.ink = pen->color;
    out.bFillGaps = dc.bkMode == OPAQUE;
    out.gap = dc.bk;
    return !out.pattern.empty();
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y)
{
    POINT from;
    COLORREF c;
    int width;
    bool bNull;
    SStyledPen styled;
    bool bStyled = false;
    {
        auto lk = Lock();
        SDc* dc = FindDc(hdc);
        if (!dc)
            return FALSE;
        from = dc->pos;
        dc->pos = POINT{x, y};
        SObject* pen = FindObj(dc->hPen);
        if (!pen)
            return FALSE;
        c = pen->color;
        width = std::max(1, pen->penWidth);
        bNull = pen->bNull;
        bStyled = StyledPenOf(*dc, styled);
    }
    if (bNull)
        return TRUE;
    if (bStyled)
        return Draw(hdc, [&](Gdiplus::Graphics& g, SDc&) {
            int phase = 0;
            DrawStyledLine(g, styled, from, POINT{x, y}, phase);
        });
    // The end point is not drawn.
    return Draw(hdc, [&](Gdiplus::Graphics& g, SDc&) {
        const int h = (width - 1) / 2;
        if (from.y == y)
            FillBox(g, c, std::min(from.x, x + (x < from.x ? 1 : 0)), y - h, std::max(from.x + (x < from.x ? 1 : 0), x), y - h + width);
        else if (from.x == x)
            FillBox(g, c, x - h, std::min(from.y, y + (y < from.y ? 1 : 0)), x - h + width, std::max(from.y + (y < from.y ? 1 : 0), y));
        else {
            Gdiplus::Pen pen(ColorOf(c), static_cast<Gdiplus::REAL>(width));
            g.DrawLine(&pen, from.x + 0.5f, from.y + 0.5f, x + 0.5f, y + 0.5f);
        }
    });
}

static bool PenAndBrush(HDC hdc, COLORREF& pen, int& width, bool& bNullPen, COLORREF& brush, bool& bNullBrush)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return false;
    SObject* p = FindObj(dc->hPen);
    SObject* b = FindObj(dc->hBrush);
    if (!p || !b)
        return false;
    pen = p->color;
    width = std::max(1, p->penWidth);
    bNullPen = p->bNull;
    brush = b->color;
    bNullBrush = b->bNull;
    return true;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    COLORREF pen, brush;
    int w;
    bool bNullPen, bNullBrush;
    if (!PenAndBrush(hdc, pen, w, bNullPen, brush, bNullBrush))
        return FALSE;
    return Draw(hdc, [&](Gdiplus::Graphics& g, SDc& dc) {
        SStyledPen styled;
        if (!bNullPen && StyledPenOf(dc, styled)) {
            if (!bNullBrush)
                FillBox(g, brush, left + 1, top + 1, right - 1, bottom - 1);
            const POINT corners[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
            int phase = 0;
            for (int k = 0; k < 4; ++k)
                DrawStyledLine(g, styled, corners[k], corners[k + 1], phase);
            return;
        }
        if (bNullPen) {
            if (!bNullBrush)
                FillBox(g, brush, left, top, right - 1, bottom - 1);
            return;
        }
        if (!bNullBrush)
            FillBox(g, brush, left + w, top + w, right - w, bottom - w);
        FillBox(g, pen, left, top, right, top + w);
        FillBox(g, pen, left, bottom - w, right, bottom);
        FillBox(g, pen, left, top, left + w, bottom);
        FillBox(g, pen, right - w, top, right, bottom);
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    COLORREF pen, brush;
    int w;
    bool bNullPen, bNullBrush;
    if (!PenAndBrush(hdc, pen, w, bNullPen, brush, bNullBrush))
        return FALSE;
    return Draw(hdc, [&](Gdiplus::Graphics& g, SDc&) {
        const Gdiplus::REAL l = static_cast<Gdiplus::REAL>(left), t = static_cast<Gdiplus::REAL>(top);
        const Gdiplus::REAL cw = static_cast<Gdiplus::REAL>(right - left), ch = static_cast<Gdiplus::REAL>(bottom - top);
        if (!bNullBrush) {
            Gdiplus::SolidBrush br(ColorOf(brush));
            g.FillEllipse(&br, l, t, cw, ch);
        }
        if (!bNullPen) {
            Gdiplus::Pen p(ColorOf(pen), static_cast<Gdiplus::REAL>(w));
            const Gdiplus::REAL half = static_cast<Gdiplus::REAL>(w) / 2;
            g.DrawEllipse(&p, l + half, t + half, cw - 2 * half, ch - 2 * half);
        }
    });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    BOOL ok = Draw(hdc, [&](Gdiplus::Graphics& g, SDc&) { FillBox(g, color, x, y, x + 1, y + 1); });
    return ok ? color : CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT dev;
    Gdiplus::Bitmap* bmp = TargetOf(*dc, dev);
    if (!bmp)
        return CLR_INVALID;
    const int bx = x + dev.x + dc->vpOrg.x - dc->winOrg.x, by = y + dev.y + dc->vpOrg.y - dc->winOrg.y;
    if (bx < 0 || by < 0 || bx >= static_cast<int>(bmp->GetWidth()) || by >= static_cast<int>(bmp->GetHeight()))
        return CLR_INVALID;
    const DWORD p = reinterpret_cast<const DWORD*>(bmp->GetPixelData())[static_cast<size_t>(by) * bmp->GetWidth() + bx];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

DWORD GetSysColor(int nIndex) { return nIndex >= 0 && nIndex < 31 ? kSysColors[nIndex] : 0; }

HBRUSH GetSysColorBrush(int nIndex)
{
    auto lk = Lock();
    return nIndex >= 0 && nIndex < 31 ? Stock().sysBrushes[nIndex] : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto lk = Lock();
    Stock();
    return static_cast<HBRUSH>(NewObject(EKind::Brush, color & 0xFFFFFF));
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    auto lk = Lock();
    Stock();
    HGDIOBJ h = NewObject(EKind::Pen, color & 0xFFFFFF, iStyle == PS_NULL);
    FindObj(h)->penWidth = std::clamp(cWidth, 1, 1000);
    FindObj(h)->penStyle = iStyle & 0xF;
    return static_cast<HPEN>(h);
}

#define QN_DC_FIELD(Setter, Getter, Type, field)      \
    Type Setter(HDC hdc, Type value)                  \
    {                                                 \
        auto lk = Lock();                             \
        SDc* dc = FindDc(hdc);                        \
        if (!dc)                                      \
            return 0;                                 \
        Type old = dc->field;                         \
        dc->field = value;                            \
        return old;                                   \
    }                                                 \
    Type Getter(HDC hdc)                              \
    {                                                 \
        auto lk = Lock();                             \
        SDc* dc = FindDc(hdc);                        \
        return dc ? dc->field : 0;                    \
    }
QN_DC_FIELD(SetTextColor, GetTextColor, COLORREF, text)
QN_DC_FIELD(SetBkColor, GetBkColor, COLORREF, bk)
QN_DC_FIELD(SetBkMode, GetBkMode, int, bkMode)
#undef QN_DC_FIELD

static BOOL SetOrigin(HDC hdc, POINT SDc::*field, int x, int y, bool bOffset, LPPOINT lppt)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    POINT& p = dc->*field;
    if (lppt)
        *lppt = p;
    p = bOffset ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetOrigin(hdc, &SDc::winOrg, x, y, false, lppt); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetOrigin(hdc, &SDc::vpOrg, x, y, false, lppt); }
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetOrigin(hdc, &SDc::winOrg, x, y, true, lppt); }
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetOrigin(hdc, &SDc::vpOrg, x, y, true, lppt); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt) { return SetOrigin(hdc, &SDc::winOrg, 0, 0, true, lppt); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) { return SetOrigin(hdc, &SDc::vpOrg, 0, 0, true, lppt); }

int SetMapMode(HDC hdc, int iMode)
{
    auto lk = Lock();
    return FindDc(hdc) && iMode == MM_TEXT ? MM_TEXT : 0;
}

int GetMapMode(HDC hdc)
{
    auto lk = Lock();
    return FindDc(hdc) ? MM_TEXT : 0;
}


int GetClipBox(HDC hdc, LPRECT lprect)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc || !lprect)
        return ERROR;
    RectList clip = DeviceClip(*dc);
    RECT b = BoundsOf(clip);
    const int dx = dc->winOrg.x - dc->vpOrg.x, dy = dc->winOrg.y - dc->vpOrg.y;   // back to logical
    *lprect = RECT{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
    return RegionKind(clip);
}

static int ChangeClip(HDC hdc, int left, int top, int right, int bottom, bool bExclude)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    const int dx = dc->vpOrg.x - dc->winOrg.x, dy = dc->vpOrg.y - dc->winOrg.y;   // logical to device
    const RECT r{left + dx, top + dy, right + dx, bottom + dy};
    RectList current = DeviceClip(*dc);
    dc->userClip = bExclude ? SubtractRect(current, r) : IntersectList(current, r);
    dc->bUserClip = true;
    if (dc->userClip.empty())
        dc->userClip.push_back(RECT{0, 0, 0, 0});
    return RegionKind(DeviceClip(*dc));
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) { return ChangeClip(hdc, left, top, right, bottom, false); }
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) { return ChangeClip(hdc, left, top, right, bottom, true); }

int SelectClipRgn(HDC hdc, HRGN hrgn)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    if (!hrgn) {
        dc->bUserClip = false;
        dc->userClip.clear();
        return RegionKind(DeviceClip(*dc));
    }
    SObject* o = FindObj(hrgn);
    if (!o || o->kind != EKind::Region)
        return ERROR;
    dc->userClip = o->region;   // regions are in device coordinates
    if (dc->userClip.empty())
        dc->userClip.push_back(RECT{0, 0, 0, 0});
    dc->bUserClip = true;
    return RegionKind(DeviceClip(*dc));
}

HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
{
    auto lk = Lock();
    Stock();
    HGDIOBJ h = NewObject(EKind::Region, 0);
    RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (!IsEmptyRect(r))
        FindObj(h)->region.push_back(r);
    return static_cast<HRGN>(h);
}

HRGN CreateRectRgnIndirect(const RECT* lprect)
{
    return lprect ? CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom) : nullptr;
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    auto lk = Lock();
    SObject* d = FindObj(hrgnDst);
    SObject* a = FindObj(hrgnSrc1);
    SObject* b = iMode == RGN_COPY ? a : FindObj(hrgnSrc2);
    if (!d || !a || !b || d->kind != EKind::Region || a->kind != EKind::Region || b->kind != EKind::Region)
        return ERROR;
    RectList out;
    switch (iMode) {
    case RGN_AND:
        for (const RECT& r : b->region)
            for (const RECT& x : IntersectList(a->region, r))
                out.push_back(x);
        break;
    case RGN_OR:
        out = UnionList(a->region, b->region);
        break;
    case RGN_XOR:
        out = UnionList(SubtractList(a->region, b->region), SubtractList(b->region, a->region));
        break;
    case RGN_DIFF:
        out = SubtractList(a->region, b->region);
        break;
    case RGN_COPY:
        out = a->region;
        break;
    default:
        return ERROR;
    }
    d->region = out;
    return RegionKind(out);
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
    auto lk = Lock();
    SObject* o = FindObj(hrgn);
    if (!o || o->kind != EKind::Region)
        return FALSE;
    o->region.clear();
    RECT r{left, top, right, bottom};
    if (!IsEmptyRect(r))
        o->region.push_back(r);
    return TRUE;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    auto lk = Lock();
    SObject* o = FindObj(hrgn);
    if (!o || o->kind != EKind::Region || !lprc)
        return ERROR;
    *lprc = BoundsOf(o->region);
    return RegionKind(o->region);
}

BOOL PtInRegion(HRGN hrgn, int x, int y)
{
    auto lk = Lock();
    SObject* o = FindObj(hrgn);
    if (!o || o->kind != EKind::Region)
        return FALSE;
    for (const RECT& r : o->region)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return TRUE;
    return FALSE;
}

int OffsetRgn(HRGN hrgn, int x, int y)
{
    auto lk = Lock();
    SObject* o = FindObj(hrgn);
    if (!o || o->kind != EKind::Region)
        return ERROR;
    o->region = OffsetList(o->region, x, y);
    return RegionKind(o->region);
}

// ---- text ----
namespace {

bool IsSymbolFace(const LOGFONT& lf)
{
    return strcasecmp(lf.lfFaceName, "Marlett") == 0;
}

// The height of a logical font in pixels: negative the em, positive the cell (worked out from the face).
float HeightOf(const LOGFONT& lf)
{
    if (lf.lfHeight == 0)
        return 12.0f;
    return static_cast<float>(std::min<LONG>(std::abs(lf.lfHeight), 4096));
}

std::shared_ptr<Gdiplus::Font> FontOf(SObject& o)
{
    if (!o.pFont) {
        const LOGFONT& lf = o.font;
        INT style = Gdiplus::FontStyleRegular;
        if (lf.lfWeight >= 600)
            style |= Gdiplus::FontStyleBold;
        if (lf.lfItalic)
            style |= Gdiplus::FontStyleItalic;
        if (lf.lfUnderline)
            style |= Gdiplus::FontStyleUnderline;
        if (lf.lfStrikeOut)
            style |= Gdiplus::FontStyleStrikeout;
        const std::u16string face = AnsiToUtf16(lf.lfFaceName[0] ? lf.lfFaceName : "Arial");
        auto make = [&](float em) {
            o.pFont = std::make_shared<Gdiplus::Font>(reinterpret_cast<const WCHAR*>(face.c_str()), em, style,
                                                      Gdiplus::UnitPixel);
            if (Gdiplus::GetFaceMetrics(*o.pFont, &o.metrics) != Gdiplus::Ok) {
                // No face to read: the proportions of the usual sans-serif one.
                o.metrics = Gdiplus::FaceMetrics{};
                o.metrics.em = em;
                o.metrics.cellAscent = o.metrics.ascender = o.metrics.layoutAscent = em * 0.905f;
                o.metrics.cellDescent = o.metrics.descender = em * 0.212f;
                o.metrics.averageCharWidth = em * 0.5f;
                o.metrics.maxAdvance = em;
            }
        };
        const float height = HeightOf(lf);
        make(height);
        const float cell = o.metrics.cellAscent + o.metrics.cellDescent;
        if (lf.lfHeight > 0 && cell > 0)
            make(std::max(1.0f, height * height / cell));
    }
    return o.pFont;
}

struct STextFont {
    LOGFONT lf{};
    std::shared_ptr<Gdiplus::Font> pFont;
    Gdiplus::FaceMetrics metrics;
    COLORREF text = 0;
    COLORREF bk = 0;
    int bkMode = OPAQUE;
};

bool TextFontOf(HDC hdc, STextFont& out)
{
    auto lk = Lock();
    SDc* dc = FindDc(hdc);
    if (!dc)
        return false;
    SObject* o = FindObj(dc->hFont);
    if (!o || o->kind != EKind::Font)
        return false;
    out.lf = o->font;
    out.pFont = FontOf(*o);
    out.metrics = o->metrics;
    out.text = dc->text;
    out.bk = dc->bk;
    out.bkMode = dc->bkMode;
    return true;
}

// Measuring shares one graphics under the layer's lock (no thread-local objects: a plug-in's copy
// of this code has little room for them).
Gdiplus::Graphics& MeasuringGraphics()
{
    static auto* s_pBitmap = new Gdiplus::Bitmap(1, 1, PixelFormat32bppARGB);
    static auto* s_pGraphics = new Gdiplus::Graphics(s_pBitmap);
    return *s_pGraphics;
}

// The cell of a line in whole pixels: the face's clear area above and below the baseline, each rounded.
LONG CellAscent(const STextFont& f) { return static_cast<LONG>(std::lround(f.metrics.cellAscent)); }
LONG CellDescent(const STextFont& f) { return static_cast<LONG>(std::lround(f.metrics.cellDescent)); }

// A width asked of a logical font is its average character's: the face drawn wider or narrower.
float WidthScale(const STextFont& f)
{
    if (f.lf.lfWidth == 0 || f.metrics.averageCharWidth <= 0)
        return 1.0f;
    return static_cast<float>(std::min<LONG>(std::abs(f.lf.lfWidth), 4096)) / f.metrics.averageCharWidth;
}

// The advance of a line at the face's own width, in pixels.
float NaturalWidth(const STextFont& f, const std::string& line)
{
    if (line.empty())
        return 0;
    if (IsSymbolFace(f.lf))
        return f.metrics.em * static_cast<float>(line.size());
    const std::u16string wide = AnsiToUtf16(line);
    Gdiplus::RectF box;
    auto lk = Lock();
    MeasuringGraphics().MeasureString(reinterpret_cast<const WCHAR*>(wide.c_str()), static_cast<INT>(wide.size()),
                                      f.pFont.get(), Gdiplus::PointF(0, 0), &box);
    const float pad = f.pFont->GetEmWorld() / 6;
    return std::max(0.0f, box.Width - 2 * pad);
}

// The advance box of a line, as GDI gives it (no padding around the text, the cell's height).
SIZE LineExtent(const STextFont& f, const std::string& line)
{
    return SIZE{static_cast<LONG>(std::lround(NaturalWidth(f, line) * WidthScale(f))), CellAscent(f) + CellDescent(f)};
}

// Draws one line with its top-left at (x, y), in logical coordinates, at the face's own width.
void DrawLineAt(Gdiplus::Graphics& g, const STextFont& f, const std::string& line, int x, int y)
{
    if (f.bkMode == OPAQUE) {
        const LONG cx = static_cast<LONG>(std::lround(NaturalWidth(f, line)));
        FillBox(g, f.bk, x, y, x + cx, y + CellAscent(f) + CellDescent(f));
    }
    Gdiplus::SolidBrush brush(ColorOf(f.text));
    if (IsSymbolFace(f.lf)) {
        // The symbol face's arrows: "t" and "5" up, "u" and "6" down, "3" left, "4" right.
        const float em = f.metrics.em;
        for (size_t i = 0; i < line.size(); ++i) {
            const float cx = static_cast<float>(x) + em * (static_cast<float>(i) + 0.5f), cy = static_cast<float>(y) + em / 2;
            const float a = em * 0.25f, b = em * 0.125f;
            Gdiplus::PointF p[3];
            switch (line[i]) {
            case 't':
            case '5':
                p[0] = {cx - a, cy + b}, p[1] = {cx + a, cy + b}, p[2] = {cx, cy - b * 1.5f};
                break;
            case 'u':
            case '6':
                p[0] = {cx - a, cy - b}, p[1] = {cx + a, cy - b}, p[2] = {cx, cy + b * 1.5f};
                break;
            case '3':
                p[0] = {cx + b, cy - a}, p[1] = {cx + b, cy + a}, p[2] = {cx - b * 1.5f, cy};
                break;
            case '4':
                p[0] = {cx - b, cy - a}, p[1] = {cx - b, cy + a}, p[2] = {cx + b * 1.5f, cy};
                break;
            default:
                continue;
            }
            g.FillPolygon(&brush, p, 3);
        }
        return;
    }
    if (line.empty())
        return;
    const std::u16string wide = AnsiToUtf16(line);
    const float pad = f.pFont->GetEmWorld() / 6;
    // The baseline where the cell puts it.
    const float top = static_cast<float>(y) + static_cast<float>(CellAscent(f)) - f.metrics.layoutAscent;
    g.DrawString(reinterpret_cast<const WCHAR*>(wide.c_str()), static_cast<INT>(wide.size()), f.pFont.get(),
                 Gdiplus::PointF(static_cast<float>(x) - pad, top), &brush);
}

// The same, turned by the font's escapement (tenths of a degree, anticlockwise) about (x, y) and
// stretched to its width.
void DrawLine(Gdiplus::Graphics& g, const STextFont& f, const std::string& line, int x, int y)
{
    const float scale = WidthScale(f);
    const LONG escapement = f.lf.lfEscapement % 3600;
    if (scale == 1.0f && escapement == 0) {
        DrawLineAt(g, f, line, x, y);
        return;
    }
    const Gdiplus::GraphicsState saved = g.Save();
    g.TranslateTransform(static_cast<float>(x), static_cast<float>(y));
    g.RotateTransform(static_cast<float>(-escapement) / 10);
    g.ScaleTransform(scale, 1);
    DrawLineAt(g, f, line, 0, 0);
    g.Restore(saved);
}

std::string TextOf(LPCSTR psz, int c)
{
    if (!psz)
        return {};
    return c < 0 ? std::string(psz) : std::string(psz, strnlen(psz, static_cast<size_t>(c)));
}

}  // namespace

HFONT CreateFontIndirect(const LOGFONT* lplf)
{
    if (!lplf)
        return nullptr;
    auto lk = Lock();
    Stock();
    HGDIOBJ h = NewObject(EKind::Font, 0);
    SObject* o = FindObj(h);
    o->font = *lplf;
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(h);
}

HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                 DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                 DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName)
{
    LOGFONT lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = static_cast<BYTE>(bItalic != 0);
    lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    if (pszFaceName)
        strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int GetObject(HGDIOBJ h, int c, LPVOID pv)
{
    auto lk = Lock();
    SObject* o = FindObj(h);
    if (!o || o->kind != EKind::Font)
        return 0;
    if (!pv)
        return sizeof(LOGFONT);
    const int n = std::min<int>(c, sizeof(LOGFONT));
    memcpy(pv, &o->font, static_cast<size_t>(std::max(0, n)));
    return n;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR lpString, int c, SIZE* psizl)
{
    STextFont f;
    if (!psizl || !TextFontOf(hdc, f))
        return FALSE;
    *psizl = LineExtent(f, TextOf(lpString, c));
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* lptm)
{
    STextFont f;
    if (!lptm || !TextFontOf(hdc, f))
        return FALSE;
    memset(lptm, 0, sizeof *lptm);
    const Gdiplus::FaceMetrics& m = f.metrics;
    const float scale = WidthScale(f);
    lptm->tmAscent = CellAscent(f);
    lptm->tmDescent = CellDescent(f);
    lptm->tmHeight = lptm->tmAscent + lptm->tmDescent;
    lptm->tmInternalLeading = std::max<LONG>(0, lptm->tmHeight - static_cast<LONG>(std::lround(m.em)));
    // The header's line gap less what the cell already holds beyond the header's lines.
    const float beyond = (m.cellAscent + m.cellDescent) - (m.ascender + m.descender);
    lptm->tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(m.lineGap - beyond)));
    lptm->tmAveCharWidth = static_cast<LONG>(std::lround(m.averageCharWidth * scale));
    lptm->tmMaxCharWidth = static_cast<LONG>(std::lround(m.maxAdvance * scale));
    lptm->tmWeight = f.lf.lfWeight ? f.lf.lfWeight : FW_NORMAL;
    lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = 96;
    lptm->tmFirstChar = 0x20;
    lptm->tmLastChar = 0xFF;
    lptm->tmDefaultChar = '?';
    lptm->tmBreakChar = ' ';
    lptm->tmItalic = f.lf.lfItalic;
    lptm->tmUnderlined = f.lf.lfUnderline;
    lptm->tmStruckOut = f.lf.lfStrikeOut;
    lptm->tmPitchAndFamily = f.lf.lfPitchAndFamily;
    lptm->tmCharSet = f.lf.lfCharSet;
    return TRUE;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT*)
{
    STextFont f;
    if (!TextFontOf(hdc, f))
        return FALSE;
    const std::string text = TextOf(lpString, static_cast<int>(c));
    return Draw(hdc, [&](Gdiplus::Graphics& g, SDc& dc) {
        if (lprect && (options & ETO_OPAQUE))
            FillBox(g, f.bk, lprect->left, lprect->top, lprect->right, lprect->bottom);
        STextFont plain = f;
        if (lprect && (options & ETO_OPAQUE))
            plain.bkMode = TRANSPARENT;
        if (!lprect || !(options & ETO_CLIPPED)) {
            DrawLine(g, plain, text, x, y);
            return;
        }
        // A whole-pixel rectangle under a transform that only moves: the device clip narrowed is the
        // same clip, and much cheaper for a call per coloured run than a clip shape.
        Gdiplus::Matrix world;
        Gdiplus::REAL e[6];
        g.GetTransform(&world);
        world.GetElements(e);
        const POINT at = DeviceOriginOf(dc);
        if (e[0] == 1 && e[1] == 0 && e[2] == 0 && e[3] == 1 && e[4] == 0 && e[5] == 0 &&
            lprect->right >= lprect->left && lprect->bottom >= lprect->top) {
            const Gdiplus::Rect whole = g.GetDeviceClip();
            const LONG l = std::max<LONG>(lprect->left + at.x, whole.X), t = std::max<LONG>(lprect->top + at.y, whole.Y);
            const LONG r = std::min<LONG>(lprect->right + at.x, whole.X + whole.Width);
            const LONG b = std::min<LONG>(lprect->bottom + at.y, whole.Y + whole.Height);
            g.SetDeviceClip(Gdiplus::Rect(l, t, std::max<LONG>(0, r - l), std::max<LONG>(0, b - t)));
            DrawLine(g, plain, text, x, y);
            g.SetDeviceClip(whole);
            return;
        }
        g.IntersectClip(Gdiplus::RectF(static_cast<float>(lprect->left), static_cast<float>(lprect->top),
                                       static_cast<float>(lprect->right - lprect->left),
                                       static_cast<float>(lprect->bottom - lprect->top)));
        DrawLine(g, plain, text, x, y);
    });
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c) { return ExtTextOut(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(std::max(0, c)), nullptr); }

int DrawText(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    STextFont f;
    if (!lprc || !TextFontOf(hdc, f))
        return 0;
    std::string text = TextOf(lpchText, cchText);
    if (!(format & DT_NOPREFIX)) {
        // "&x" marks a mnemonic (its underline is not drawn); "&&" is an ampersand.
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '&' && i + 1 < text.size())
                ++i;
            out += text[i];
        }
        text = out;
    }
    if (format & DT_EXPANDTABS) {
        std::string out;
        for (char ch : text)
            out += ch == '\t' ? std::string(8 - out.size() % 8, ' ') : std::string(1, ch);
        text = out;
    }
    const int width = lprc->right - lprc->left;
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char ch : text)
            one += (ch == '\r' || ch == '\n') ? ' ' : ch;
        lines.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                if (!cur.empty() && cur.back() == '\r')
                    cur.pop_back();
                if (!(format & DT_WORDBREAK)) {
                    lines.push_back(cur);
                } else {
                    // Greedy wrapping at spaces; a word wider than the line stands alone.
                    std::string line;
                    size_t pos = 0;
                    while (pos <= cur.size()) {
                        size_t end = cur.find(' ', pos);
                        if (end == std::string::npos)
                            end = cur.size();
                        const std::string word = cur.substr(pos, end - pos);
                        const std::string trial = line.empty() ? word : line + " " + word;
                        if (!line.empty() && LineExtent(f, trial).cx > width) {
                            lines.push_back(line);
                            line = word;
                        } else
                            line = trial;
                        pos = end + 1;
                    }
                    lines.push_back(line);
                }
                cur.clear();
            } else
                cur += text[i];
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (std::string& line : lines) {
            if (LineExtent(f, line).cx <= width)
                continue;
            std::string cut = line;
            while (!cut.empty() && LineExtent(f, cut + "...").cx > width)
                cut.pop_back();
            line = cut + "...";
        }
    }
    const int lineHeight = LineExtent(f, "Ag").cy;
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max<int>(textWidth, LineExtent(f, line).cx);
    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + textWidth;
        lprc->bottom = lprc->top + textHeight;
        return textHeight;
    }
    int y = lprc->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = lprc->top + (lprc->bottom - lprc->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = lprc->bottom - lineHeight;
    }
    const RECT r = *lprc;
    Draw(hdc, [&](Gdiplus::Graphics& g, SDc&) {
        if (!(format & DT_NOCLIP))
            g.IntersectClip(Gdiplus::RectF(static_cast<float>(r.left), static_cast<float>(r.top),
                                           static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)));
        int ly = y;
        for (const std::string& line : lines) {
            const int w = LineExtent(f, line).cx;
            const int x = (format & DT_CENTER) ? r.left + (r.right - r.left - w) / 2
                          : (format & DT_RIGHT) ? r.right - w
                                                : r.left;
            DrawLine(g, f, line, x, ly);
            ly += lineHeight;
        }
    });
    return textHeight;
}

// ---- the headless screen's images ----
namespace Headless {

Gdiplus::Bitmap* WindowImage(HWND hWnd)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    return w && !w->hParent ? w->pImage.get() : nullptr;
}

std::unique_ptr<Gdiplus::Bitmap> CaptureScreen()
{
    auto lk = Lock();
    SState& s = State();
    auto out = std::make_unique<Gdiplus::Bitmap>(s.screenW, s.screenH, PixelFormat32bppARGB);
    DWORD* pd = reinterpret_cast<DWORD*>(out->GetPixelData());
    std::fill(pd, pd + static_cast<size_t>(s.screenW) * s.screenH, 0xFF000000u);
    // Bottom first: foreign windows, then ours in creation order, the topmost last.
    std::vector<size_t> order;
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 1; i < s.windows.size(); ++i) {
            const SWindow& w = s.windows[i];
            if (!w.bUsed || w.hParent || !w.pImage || !(w.style & WS_VISIBLE))
                continue;
            const int rank = w.bForeign ? 0 : (w.exStyle & WS_EX_TOPMOST) ? 2 : 1;
            if (rank == pass)
                order.push_back(i);
        }
    for (size_t i : order) {
        const SWindow& w = s.windows[i];
        const DWORD* ps = reinterpret_cast<const DWORD*>(w.pImage->GetPixelData());
        const int iw = static_cast<int>(w.pImage->GetWidth()), ih = static_cast<int>(w.pImage->GetHeight());
        for (int y = 0; y < ih; ++y) {
            const int sy = w.rect.top + y;
            if (sy < 0 || sy >= s.screenH)
                continue;
            for (int x = 0; x < iw; ++x) {
                const int sx = w.rect.left + x;
                if (sx >= 0 && sx < s.screenW)
                    pd[static_cast<size_t>(sy) * s.screenW + sx] = ps[static_cast<size_t>(y) * iw + x] | 0xFF000000u;
            }
        }
    }
    // The drag image above everything, its transparent parts showing what lies below.
    if (const Gdiplus::Bitmap* img = g_overlay.image.get()) {
        for (int y = 0; y < static_cast<int>(img->GetHeight()); ++y)
            for (int x = 0; x < static_cast<int>(img->GetWidth()); ++x) {
                const int sx = g_overlay.at.x + x, sy = g_overlay.at.y + y;
                if (sx < 0 || sy < 0 || sx >= s.screenW || sy >= s.screenH)
                    continue;
                Gdiplus::Color c;
                img->GetPixel(x, y, &c);
                DWORD& d = pd[static_cast<size_t>(sy) * s.screenW + sx];
                const unsigned a = c.GetA();
                auto mix = [&](unsigned src, unsigned dst) { return (src * a + dst * (255 - a) + 127) / 255; };
                d = 0xFF000000u | (mix(c.GetR(), (d >> 16) & 0xFF) << 16) | (mix(c.GetG(), (d >> 8) & 0xFF) << 8) |
                    mix(c.GetB(), d & 0xFF);
            }
    }
    out->MarkPixelsChanged();
    return out;
}

DWORD ClientPixel(HWND hWnd, int x, int y)
{
    auto lk = Lock();
    RECT rc;
    if (!GetClientRect(hWnd, &rc) || x < 0 || y < 0 || x >= rc.right || y >= rc.bottom)
        return 0xFFFFFFFFu;
    SWindow* r = Find(RootOf(hWnd));
    if (!r || !r->pImage)
        return 0xFFFFFFFFu;
    const POINT o = ClientOriginInRoot(hWnd);
    const int bx = o.x + x, by = o.y + y;
    if (bx < 0 || by < 0 || bx >= static_cast<int>(r->pImage->GetWidth()) || by >= static_cast<int>(r->pImage->GetHeight()))
        return 0xFFFFFFFFu;
    return reinterpret_cast<const DWORD*>(r->pImage->GetPixelData())[static_cast<size_t>(by) * r->pImage->GetWidth() + bx] &
           0xFFFFFFu;
}

static bool SavePng(const Gdiplus::Bitmap* pBitmap, const std::string& path)
{
    if (!pBitmap)
        return false;
    const std::u16string wide = Utf8ToUtf16(path);
    return pBitmap->SaveAsPng(reinterpret_cast<const WCHAR*>(wide.c_str())) == Gdiplus::Ok;
}

bool SaveWindowPng(HWND hWnd, const std::string& path) { return SavePng(WindowImage(hWnd), path); }

bool SaveScreenPng(const std::string& path) { return SavePng(CaptureScreen().get(), path); }

}  // namespace Headless
