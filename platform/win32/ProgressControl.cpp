// The progress bar: a 32-bit range, a position and a step; a new position is drawn at once.

#include <algorithm>

#include "platform/win32/Controls_p.h"

namespace {

using namespace wl;

struct SProgress {
    int lo = 0;
    int hi = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
    HFONT hFont = nullptr;
};

void Paint(HWND hWnd, const SProgress& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    HBRUSH hBack = s.back == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(s.back);
    FillRect(hdc, &rc, hBack);
    if (s.back != CLR_DEFAULT)
        DeleteObject(hBack);
    const RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    const long long span = static_cast<long long>(s.hi) - s.lo;
    const long long done = static_cast<long long>(s.pos) - s.lo;
    const int width = inner.right - inner.left;
    const int filled = span > 0 ? static_cast<int>(width * std::clamp(done, 0LL, span) / span) : 0;
    if (filled > 0) {
        RECT bar{inner.left, inner.top, inner.left + filled, inner.bottom};
        HBRUSH hBar = s.bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(s.bar);
        FillRect(hdc, &bar, hBar);
        if (s.bar != CLR_DEFAULT)
            DeleteObject(hBar);
    }
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
    EndPaint(hWnd, &ps);
}

// Sets the position (kept in the range) and draws it now; the previous position.
LRESULT SetPos(HWND hWnd, SProgress& s, long long pos)
{
    const int old = s.pos;
    s.pos = static_cast<int>(std::clamp<long long>(pos, s.lo, std::max(s.lo, s.hi)));
    if (s.pos != old) {
        InvalidateRect(hWnd, nullptr, FALSE);
        UpdateWindow(hWnd);
    }
    return old;
}

}  // namespace

namespace wl {

LRESULT ProgressProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (CommonControlMessage<SProgress>(hWnd, msg, wParam, lParam, result))
        return result;
    SProgress* s = ControlState<SProgress>(hWnd);
    switch (msg) {
    case WM_PAINT:
        Paint(hWnd, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELONG(static_cast<WORD>(s->lo), static_cast<WORD>(s->hi));
        if (msg == PBM_SETRANGE) {
            s->lo = LOWORD(lParam);
            s->hi = HIWORD(lParam);
        } else {
            s->lo = static_cast<int>(static_cast<LONG>(wParam));
            s->hi = static_cast<int>(static_cast<LONG>(lParam));
        }
        s->pos = std::clamp(s->pos, s->lo, std::max(s->lo, s->hi));
        InvalidateRect(hWnd, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE: {
        if (lParam) {
            auto* r = reinterpret_cast<PBRANGE*>(lParam);
            r->iLow = s->lo;
            r->iHigh = s->hi;
        }
        return wParam ? s->lo : s->hi;
    }
    case PBM_SETPOS:
        return SetPos(hWnd, *s, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return SetPos(hWnd, *s, static_cast<long long>(s->pos) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        const int old = s->step;
        s->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end a step wraps to the start, as the common control does.
        long long next = static_cast<long long>(s->pos) + s->step;
        if (next > s->hi)
            next = s->lo + (next - s->hi);
        return SetPos(hWnd, *s, next);
    }
    case PBM_GETPOS:
        return s->pos;
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
        COLORREF& c = msg == PBM_SETBARCOLOR ? s->bar : s->back;
        const COLORREF old = c;
        c = static_cast<COLORREF>(lParam);
        InvalidateRect(hWnd, nullptr, FALSE);
        return old;
    }
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace wl
