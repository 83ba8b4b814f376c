#include "platform/win32/ScrollBar.h"

#include <algorithm>
#include <map>

#include "platform/win32/Controls_p.h"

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
    UINT arrows = ESB_ENABLE_BOTH;
    bool bShown = true;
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

// The geometry along the bar: arrow size, track start and length, thumb start and length.
struct SGeometry {
    int length, arrow, trackStart, trackLen, thumbStart, thumbLen;
};

SGeometry GeometryOf(HWND hWnd, const SBar& b, int pos)
{
    RECT rc;
    GetClientRect(hWnd, &rc);
    const bool bVert = IsVert(hWnd);
    SGeometry g{};
    g.length = bVert ? rc.bottom : rc.right;
    const int thickness = bVert ? rc.right : rc.bottom;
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

// 0 and 1: the arrows; 2 and 3: the track before and after the thumb; 5: the thumb.
int PartAt(HWND hWnd, const SBar& b, int along)
{
    const SGeometry g = GeometryOf(hWnd, b, b.pos);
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

void Send(HWND hWnd, UINT code, int pos)
{
    HWND hParent = GetParent(hWnd);
    if (hParent)
        SendMessage(hParent, IsVert(hWnd) ? WM_VSCROLL : WM_HSCROLL,
                    MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hWnd));
}

int PosFromAlong(HWND hWnd, const SBar& b, int thumbStart)
{
    const SGeometry g = GeometryOf(hWnd, b, b.pos);
    const int room = g.trackLen - g.thumbLen;
    const int span = MaxPos(b) - b.min;
    if (room <= 0 || span <= 0)
        return b.min;
    const int offset = std::clamp(thumbStart - g.trackStart, 0, room);
    return b.min + static_cast<int>((static_cast<long long>(offset) * span + room / 2) / room);
}

void Paint(HWND hWnd, const SBar& b)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    const bool bVert = IsVert(hWnd);
    FillRect(hdc, &rc, ParentColours(hWnd, hdc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR));
    const SGeometry g = GeometryOf(hWnd, b, b.bTracking ? b.trackPos : b.pos);
    auto along = [&](int a0, int a1) {
        return bVert ? RECT{0, a0, rc.right, a1} : RECT{a0, 0, a1, rc.bottom};
    };
    for (int i = 0; i < 2; ++i) {
        const RECT r = along(i == 0 ? 0 : g.length - g.arrow, i == 0 ? g.arrow : g.length);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        const bool bOff = (b.arrows & (i == 0 ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN)) || !IsWindowEnabled(hWnd);
        HBRUSH ink = GetSysColorBrush(bOff ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        for (int d = 0; d < 4; ++d) {
            const int w = i == 0 ? d : 3 - d;
            RECT line = bVert ? RECT{cx - w, cy - 2 + d, cx + w + 1, cy - 1 + d} : RECT{cx - 2 + d, cy - w, cx - 1 + d, cy + w + 1};
            FillRect(hdc, &line, ink);
        }
    }
    if (g.trackLen > 0 && b.max > b.min && IsWindowEnabled(hWnd)) {
        const RECT thumb = along(g.thumbStart, g.thumbStart + g.thumbLen);
        FillRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNSHADOW));
    }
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

}  // namespace

namespace wl {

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
        const int along = IsVert(hWnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        const int part = PartAt(hWnd, *b, along);
        if ((part == SB_LINEUP && (b->arrows & ESB_DISABLE_LTUP)) || (part == SB_LINEDOWN && (b->arrows & ESB_DISABLE_RTDN)))
            return 0;
        SetCapture(hWnd);
        b->pressedPart = part;
        if (part == SB_THUMBTRACK) {
            b->bTracking = true;
            b->trackPos = b->pos;
            b->dragOffset = along - GeometryOf(hWnd, *b, b->pos).thumbStart;
        } else {
            Send(hWnd, static_cast<UINT>(part), 0);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (b->bTracking && GetCapture() == hWnd) {
            const int along = IsVert(hWnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            const int pos = PosFromAlong(hWnd, *b, along - b->dragOffset);
            if (pos != b->trackPos) {
                b->trackPos = pos;
                InvalidateRect(hWnd, nullptr, FALSE);
                Send(hWnd, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hWnd)
            ReleaseCapture();
        if (b->bTracking) {
            b->bTracking = false;
            Send(hWnd, SB_THUMBPOSITION, b->trackPos);
        }
        if (b->pressedPart >= 0)
            Send(hWnd, SB_ENDSCROLL, 0);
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
    return b->pos;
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
    for (int bar : {SB_HORZ, SB_VERT})
        if (wBar == bar || wBar == SB_BOTH)
            if (SBar* b = BarOf(hWnd, bar))
                b->bShown = bShow != FALSE;
    return IsWindow(hWnd);
}

BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows)
{
    if (wSBflags == SB_CTL)
        return static_cast<BOOL>(SendMessage(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
    for (int bar : {SB_HORZ, SB_VERT})
        if (static_cast<int>(wSBflags) == bar || wSBflags == SB_BOTH)
            if (SBar* b = BarOf(hWnd, bar))
                b->arrows = wArrows;
    return IsWindow(hWnd);
}
