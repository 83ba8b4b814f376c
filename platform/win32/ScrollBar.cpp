#include "platform/win32/ScrollBar.h"

#include <algorithm>
#include <map>

#include "platform/win32/Controls_p.h"
#include "platform/win32/Window_p.h"

namespace {

using namespace wl;

struct SBar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool bTracking = false;
    int dragOffset = 0;   // the pointer's place in the thumb when the drag began
    int pressedPart = -1;
    int pointerAlong = 0;   // where the pointer is along the bar while a part is held
    UINT arrows = ESB_ENABLE_BOTH;
    HFONT hFont = nullptr;
};

// The values of windows' own bars.
std::map<std::pair<HWND, int>, SBar>& WindowBars()
{
    static auto* s_p = new std::map<std::pair<HWND, int>, SBar>;
    return *s_p;
}

int MaxPos(const SBar& b) { return std::max(b.min, b.max - std::max(0, static_cast<int>(b.page) - 1)); }

void Apply(SBar& b, const SCROLLINFO& si)
{
    if (si.fMask & SIF_RANGE) {
        b.min = si.nMin;
        b.max = std::max(si.nMin, si.nMax);
    }
    if (si.fMask & SIF_PAGE)
        b.page = std::min<UINT>(si.nPage, static_cast<UINT>(b.max - b.min + 1));
    if (si.fMask & SIF_POS)
        b.pos = si.nPos;
    b.pos = std::clamp(b.pos, b.min, MaxPos(b));
}

void Fill(const SBar& b, SCROLLINFO& si)
{
    if (si.fMask & SIF_RANGE) {
        si.nMin = b.min;
        si.nMax = b.max;
    }
    if (si.fMask & SIF_PAGE)
        si.nPage = b.page;
    if (si.fMask & SIF_POS)
        si.nPos = b.pos;
    if (si.fMask & SIF_TRACKPOS)
        si.nTrackPos = b.bTracking ? b.trackPos : b.pos;
}

bool IsVert(HWND h) { return (GetWindowLongPtr(h, GWL_STYLE) & SBS_VERT) != 0; }

// Where a bar lies: the control's client area, or a window's own bar in its non-client area.
struct SPlace {
    RECT rc;
    bool bVert;
};

SPlace PlaceOf(HWND hWnd)
{
    SPlace p{};
    GetClientRect(hWnd, &p.rc);
    p.bVert = IsVert(hWnd);
    return p;
}

// The geometry along the bar: arrow size, track start and length, thumb start and length (from the
// bar's own top or left edge).
struct SGeometry {
    int length, arrow, trackStart, trackLen, thumbStart, thumbLen;
};

SGeometry GeometryOf(const SPlace& at, const SBar& b, int pos)
{
    const RECT& rc = at.rc;
    SGeometry g{};
    g.length = at.bVert ? rc.bottom - rc.top : rc.right - rc.left;
    const int thickness = at.bVert ? rc.right - rc.left : rc.bottom - rc.top;
    g.arrow = std::min(thickness, g.length / 2);
    g.trackStart = g.arrow;
    g.trackLen = std::max(0, g.length - 2 * g.arrow);
    const int range = b.max - b.min + 1;
    g.thumbLen = b.page ? std::max(8, static_cast<int>(static_cast<long long>(g.trackLen) * b.page / std::max(1, range)))
                        : std::min(g.trackLen, std::max(8, thickness));
    g.thumbLen = std::min(g.thumbLen, g.trackLen);
    const int span = MaxPos(b) - b.min;
    const int room = g.trackLen - g.thumbLen;
    g.thumbStart = g.trackStart + (span > 0 ? static_cast<int>(static_cast<long long>(room) * (pos - b.min) / span) : 0);
    return g;
}

// The distance of a point along the bar from its top or left edge.
int AlongOf(const SPlace& at, POINT p) { return at.bVert ? p.y - at.rc.top : p.x - at.rc.left; }

// The line, page or thumb-track code of a place along the bar.
int PartAt(const SPlace& at, const SBar& b, int along)
{
    const SGeometry g = GeometryOf(at, b, b.pos);
    if (along < g.arrow)
        return SB_LINEUP;
    if (along >= g.length - g.arrow)
        return SB_LINEDOWN;
    if (along < g.thumbStart)
        return SB_PAGEUP;
    if (along >= g.thumbStart + g.thumbLen)
        return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

// A control tells its parent, a window's own bar the window itself (with no control handle).
void Send(HWND hWnd, bool bVert, bool bOwnBar, UINT code, int pos)
{
    HWND hTo = bOwnBar ? hWnd : GetParent(hWnd);
    if (hTo)
        SendMessage(hTo, bVert ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                    bOwnBar ? 0 : reinterpret_cast<LPARAM>(hWnd));
}

int PosFromAlong(const SPlace& at, const SBar& b, int thumbStart)
{
    const SGeometry g = GeometryOf(at, b, b.pos);
    const int room = g.trackLen - g.thumbLen;
    const int span = MaxPos(b) - b.min;
    if (room <= 0 || span <= 0)
        return b.min;
    const int offset = std::clamp(thumbStart - g.trackStart, 0, room);
    return b.min + static_cast<int>((static_cast<long long>(offset) * span + room / 2) / room);
}

void PaintBar(HDC hdc, const SPlace& at, const SBar& b, bool bEnabled, HBRUSH hbrTrack)
{
    const RECT& rc = at.rc;
    FillRect(hdc, &rc, hbrTrack);
    const SGeometry g = GeometryOf(at, b, b.bTracking ? b.trackPos : b.pos);
    auto along = [&](int a0, int a1) {
        return at.bVert ? RECT{rc.left, rc.top + a0, rc.right, rc.top + a1} : RECT{rc.left + a0, rc.top, rc.left + a1, rc.bottom};
    };
    for (int i = 0; i < 2; ++i) {
        const RECT r = along(i == 0 ? 0 : g.length - g.arrow, i == 0 ? g.arrow : g.length);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        const bool bOff = (b.arrows & (i == 0 ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN)) || !bEnabled;
        HBRUSH ink = GetSysColorBrush(bOff ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        for (int d = 0; d < 4; ++d) {
            const int w = i == 0 ? d : 3 - d;
            RECT line = at.bVert ? RECT{cx - w, cy - 2 + d, cx + w + 1, cy - 1 + d} : RECT{cx - 2 + d, cy - w, cx - 1 + d, cy + w + 1};
            FillRect(hdc, &line, ink);
        }
    }
    if (g.trackLen > 0 && b.max > b.min && bEnabled) {
        const RECT thumb = along(g.thumbStart, g.thumbStart + g.thumbLen);
        FillRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNSHADOW));
    }
}

void Paint(HWND hWnd, const SBar& b)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    PaintBar(hdc, PlaceOf(hWnd), b, IsWindowEnabled(hWnd), ParentColours(hWnd, hdc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR));
    EndPaint(hWnd, &ps);
}

SBar* BarOf(HWND hWnd, int nBar)
{
    if (!IsWindow(hWnd))
        return nullptr;
    if (nBar == SB_CTL)
        return ControlState<SBar>(hWnd);
    if (nBar != SB_HORZ && nBar != SB_VERT)
        return nullptr;
    auto& bars = WindowBars();
    for (auto it = bars.begin(); it != bars.end();)
        it = IsWindow(it->first.first) ? std::next(it) : bars.erase(it);
    return &bars[{hWnd, nBar}];
}

// A held arrow or track part repeats its code, first after 200 ms, then every 50 ms, while the
// pointer stays over it (a track part stops once the thumb has come under the pointer).
constexpr UINT_PTR kRepeatTimer = 0x5C01;
constexpr UINT kFirstRepeat = 200, kNextRepeat = 50;

void RepeatTick(HWND hWnd, UINT, UINT_PTR, DWORD);

void StartRepeat(HWND hWnd) { SetTimer(hWnd, kRepeatTimer, kFirstRepeat, RepeatTick); }
void StopRepeat(HWND hWnd) { KillTimer(hWnd, kRepeatTimer); }

// One repeat of the held part; false when the part is no longer under the pointer.
bool Repeat(HWND hWnd, const SPlace& at, SBar& b, bool bOwnBar)
{
    if (b.pressedPart < 0 || b.pressedPart == SB_THUMBTRACK || PartAt(at, b, b.pointerAlong) != b.pressedPart)
        return false;
    Send(hWnd, at.bVert, bOwnBar, static_cast<UINT>(b.pressedPart), 0);
    return true;
}

// ---- windows' own bars, in the non-client area ----

// The bar being pressed or dragged (one at a time: it holds the capture).
struct SBarTrack {
    HWND hWnd = nullptr;
    int bar = -1;
};
SBarTrack& Tracking()
{
    static SBarTrack t;
    return t;
}

bool WindowPlace(HWND hWnd, int bar, SPlace& at)
{
    SNonClient n;
    if (!NonClientOf(hWnd, n))
        return false;
    at.rc = bar == SB_VERT ? n.vScroll : n.hScroll;
    at.bVert = bar == SB_VERT;
    return !IsEmptyRect(at.rc);
}

// A screen point in window coordinates.
POINT InWindow(HWND hWnd, POINT ptScreen)
{
    RECT wr;
    GetWindowRect(hWnd, &wr);
    return POINT{ptScreen.x - wr.left, ptScreen.y - wr.top};
}

DWORD StyleBitOf(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// Shows or hides a window's bar through its style bit; the client area follows.
void ShowWindowBar(HWND hWnd, int bar, bool bShow)
{
    const LONG_PTR style = GetWindowLongPtr(hWnd, GWL_STYLE);
    const LONG_PTR want = bShow ? (style | StyleBitOf(bar)) : (style & ~static_cast<LONG_PTR>(StyleBitOf(bar)));
    if (want == style)
        return;
    SetWindowLongPtr(hWnd, GWL_STYLE, want);
    FrameChanged(hWnd);
}

void RepeatTick(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    SBar* b = nullptr;
    SPlace at{};
    bool bOwnBar = false;
    if (Tracking().hWnd == hWnd) {
        b = BarOf(hWnd, Tracking().bar);
        bOwnBar = WindowPlace(hWnd, Tracking().bar, at);
        if (!bOwnBar)
            b = nullptr;
    } else if (IsWindow(hWnd) && GetCapture() == hWnd) {
        b = ControlState<SBar>(hWnd);
        at = PlaceOf(hWnd);
    }
    if (!b || GetCapture() != hWnd) {
        StopRepeat(hWnd);
        return;
    }
    SetTimer(hWnd, kRepeatTimer, kNextRepeat, RepeatTick);
    Repeat(hWnd, at, *b, bOwnBar);
}

}  // namespace

namespace wl {

void DrawWindowBars(HWND hWnd)
{
    SNonClient n;
    if (!NonClientOf(hWnd, n) || (IsEmptyRect(n.vScroll) && IsEmptyRect(n.hScroll)))
        return;
    HDC hdc = GetWindowDC(hWnd);
    if (!hdc)
        return;
    const RECT bars = UnionRects(UnionRects(n.vScroll, n.hScroll), n.sizeBox);
    IntersectClipRect(hdc, bars.left, bars.top, bars.right, bars.bottom);   // and only they reach the screen
    const bool bEnabled = IsWindowEnabled(hWnd);
    for (int bar : {SB_HORZ, SB_VERT}) {
        SPlace at;
        if (WindowPlace(hWnd, bar, at))
            if (SBar* b = BarOf(hWnd, bar))
                PaintBar(hdc, at, *b, bEnabled, GetSysColorBrush(COLOR_SCROLLBAR));
    }
    if (!IsEmptyRect(n.sizeBox))
        FillRect(hdc, &n.sizeBox, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(hWnd, hdc);
}

void TrackWindowBar(HWND hWnd, int hit, POINT ptScreen)
{
    const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    SPlace at;
    SBar* b = BarOf(hWnd, bar);
    if (!b || !WindowPlace(hWnd, bar, at) || !IsWindowEnabled(hWnd))
        return;
    const int along = AlongOf(at, InWindow(hWnd, ptScreen));
    const int part = PartAt(at, *b, along);
    if ((part == SB_LINEUP && (b->arrows & ESB_DISABLE_LTUP)) || (part == SB_LINEDOWN && (b->arrows & ESB_DISABLE_RTDN)))
        return;
    SetCapture(hWnd);
    Tracking() = SBarTrack{hWnd, bar};
    b->pressedPart = part;
    b->pointerAlong = along;
    if (part == SB_THUMBTRACK) {
        b->bTracking = true;
        b->trackPos = b->pos;
        b->dragOffset = along - GeometryOf(at, *b, b->pos).thumbStart;
    } else {
        Send(hWnd, at.bVert, true, static_cast<UINT>(part), 0);
        StartRepeat(hWnd);
    }
}

bool WindowBarMouse(const MSG& msg)
{
    SBarTrack& t = Tracking();
    if (!t.hWnd)
        return false;
    SBar* b = BarOf(t.hWnd, t.bar);
    SPlace at;
    if (!b || GetCapture() != t.hWnd || !WindowPlace(t.hWnd, t.bar, at)) {
        if (b)
            b->bTracking = false, b->pressedPart = -1;
        t = SBarTrack{};
        return false;
    }
    if (msg.hwnd != t.hWnd || msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST)
        return false;
    const HWND hWnd = t.hWnd;
    if (msg.message == WM_MOUSEMOVE) {
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ClientToScreen(hWnd, &p);
        b->pointerAlong = AlongOf(at, InWindow(hWnd, p));
    }
    if (msg.message == WM_MOUSEMOVE && b->bTracking) {
        const int pos = PosFromAlong(at, *b, b->pointerAlong - b->dragOffset);
        if (pos != b->trackPos) {
            b->trackPos = pos;
            DrawWindowBars(hWnd);
            Send(hWnd, at.bVert, true, SB_THUMBTRACK, pos);
        }
    } else if (msg.message == WM_LBUTTONUP) {
        t = SBarTrack{};
        StopRepeat(hWnd);
        ReleaseCapture();
        if (b->bTracking) {
            Send(hWnd, at.bVert, true, SB_THUMBPOSITION, b->trackPos);   // SIF_TRACKPOS still answers
            b->bTracking = false;
        }
        if (b->pressedPart >= 0)
            Send(hWnd, at.bVert, true, SB_ENDSCROLL, 0);
        b->pressedPart = -1;
        DrawWindowBars(hWnd);
    }
    return true;   // the bar holds the mouse until the release
}

LRESULT ScrollBarProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (CommonControlMessage<SBar>(hWnd, msg, wParam, lParam, result))
        return result;
    SBar* b = ControlState<SBar>(hWnd);
    switch (msg) {
    case WM_PAINT:
        Paint(hWnd, *b);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        const SPlace at = PlaceOf(hWnd);
        const int along = AlongOf(at, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        const int part = PartAt(at, *b, along);
        if ((part == SB_LINEUP && (b->arrows & ESB_DISABLE_LTUP)) || (part == SB_LINEDOWN && (b->arrows & ESB_DISABLE_RTDN)))
            return 0;
        SetCapture(hWnd);
        b->pressedPart = part;
        b->pointerAlong = along;
        if (part == SB_THUMBTRACK) {
            b->bTracking = true;
            b->trackPos = b->pos;
            b->dragOffset = along - GeometryOf(at, *b, b->pos).thumbStart;
        } else {
            Send(hWnd, at.bVert, false, static_cast<UINT>(part), 0);
            StartRepeat(hWnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == hWnd)
            b->pointerAlong = AlongOf(PlaceOf(hWnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (b->bTracking && GetCapture() == hWnd) {
            const SPlace at = PlaceOf(hWnd);
            const int pos = PosFromAlong(at, *b, b->pointerAlong - b->dragOffset);
            if (pos != b->trackPos) {
                b->trackPos = pos;
                InvalidateRect(hWnd, nullptr, FALSE);
                Send(hWnd, at.bVert, false, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        StopRepeat(hWnd);
        if (GetCapture() == hWnd)
            ReleaseCapture();
        if (b->bTracking) {
            Send(hWnd, IsVert(hWnd), false, SB_THUMBPOSITION, b->trackPos);   // SIF_TRACKPOS still answers
            b->bTracking = false;
        }
        if (b->pressedPart >= 0)
            Send(hWnd, IsVert(hWnd), false, SB_ENDSCROLL, 0);
        b->pressedPart = -1;
        InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<LPCSCROLLINFO>(lParam);
        if (si)
            Apply(*b, *si);
        if (wParam)
            InvalidateRect(hWnd, nullptr, FALSE);
        return b->pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<LPSCROLLINFO>(lParam);
        if (!si)
            return FALSE;
        Fill(*b, *si);
        return TRUE;
    }
    case SBM_SETPOS: {
        const int old = b->pos;
        b->pos = std::clamp(static_cast<int>(wParam), b->min, MaxPos(*b));
        if (lParam)
            InvalidateRect(hWnd, nullptr, FALSE);
        return old;
    }
    case SBM_GETPOS:
        return b->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
        Apply(*b, si);
        InvalidateRect(hWnd, nullptr, FALSE);
        return b->pos;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<LPINT>(wParam) = b->min;
        if (lParam)
            *reinterpret_cast<LPINT>(lParam) = b->max;
        return 0;
    case SBM_ENABLE_ARROWS:
        b->arrows = static_cast<UINT>(wParam);
        InvalidateRect(hWnd, nullptr, FALSE);
        return TRUE;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace wl

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
    if (!lpsi)
        return 0;
    if (nBar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(lpsi)));
    SBar* b = BarOf(hwnd, nBar);
    if (!b)
        return 0;
    Apply(*b, *lpsi);
    const int pos = b->pos;
    if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
        // A bar with nothing to scroll goes away (or stays disabled when asked to), as in Win32.
        const bool bNeeded = b->max > b->min && (b->page == 0 || static_cast<int>(b->page) <= b->max - b->min);
        if (lpsi->fMask & SIF_DISABLENOSCROLL) {
            b->arrows = bNeeded ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
            ShowWindowBar(hwnd, nBar, true);
        } else
            ShowWindowBar(hwnd, nBar, bNeeded);
    }
    if (redraw)
        DrawWindowBars(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
    if (!lpsi)
        return FALSE;
    if (nBar == SB_CTL)
        return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    SBar* b = BarOf(hwnd, nBar);
    if (!b)
        return FALSE;
    Fill(*b, *lpsi);
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hWnd, nBar, &si);
    const int old = si.nPos;
    si.nPos = nPos;
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return old;
}

int GetScrollPos(HWND hWnd, int nBar)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    return IsWindow(hWnd) && (SetScrollInfo(hWnd, nBar, &si, bRedraw), TRUE);
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &si))
        return FALSE;
    if (lpMinPos)
        *lpMinPos = si.nMin;
    if (lpMaxPos)
        *lpMaxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow)
{
    if (wBar == SB_CTL)
        return ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE), TRUE;
    if (!IsWindow(hWnd))
        return FALSE;
    for (int bar : {SB_HORZ, SB_VERT})
        if (wBar == bar || wBar == SB_BOTH)
            ShowWindowBar(hWnd, bar, bShow != FALSE);
    DrawWindowBars(hWnd);
    return TRUE;
}

BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows)
{
    if (wSBflags == SB_CTL)
        return static_cast<BOOL>(SendMessage(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
    for (int bar : {SB_HORZ, SB_VERT})
        if (static_cast<int>(wSBflags) == bar || wSBflags == SB_BOTH)
            if (SBar* b = BarOf(hWnd, bar))
                b->arrows = wArrows;
    DrawWindowBars(hWnd);
    return IsWindow(hWnd);
}
