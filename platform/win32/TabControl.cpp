// The tab control: a row of tabs over a body; a click on a tab asks the parent (TCN_SELCHANGING),
// selects it and tells the parent (TCN_SELCHANGE), both through WM_NOTIFY.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Controls_p.h"

namespace {

using namespace wl;

constexpr int kTabHeight = 20;

struct STab {
    std::string text;
    LPARAM data = 0;
    int image = -1;
};

struct STabs {
    std::vector<STab> tabs;
    int sel = -1;
    HFONT hFont = nullptr;
};

std::vector<RECT> TabRects(HWND hWnd, const STabs& s)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdc, ControlFont(s.hFont));
    std::vector<RECT> out;
    int x = 2;
    for (const STab& t : s.tabs) {
        RECT r{0, 0, 0, 0};
        DrawText(hdc, t.text.c_str(), static_cast<int>(t.text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
        const int w = std::max(40, static_cast<int>(r.right - r.left) + 16);
        out.push_back(RECT{x, 2, x + w, 2 + kTabHeight});
        x += w;
    }
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    (void)hWnd;
    return out;
}

LRESULT Notify(HWND hWnd, UINT code)
{
    NMHDR nm{hWnd, static_cast<UINT_PTR>(GetDlgCtrlID(hWnd)), code};
    HWND hParent = GetParent(hWnd);
    return hParent ? SendMessage(hParent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

void Paint(HWND hWnd, const STabs& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    FillRect(hdc, &rc, ParentColours(hWnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    RECT body{rc.left, rc.top + 2 + kTabHeight, rc.right, rc.bottom};
    FrameRect(hdc, &body, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ hOld = SelectObject(hdc, ControlFont(s.hFont));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    const std::vector<RECT> rects = TabRects(hWnd, s);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        const bool bSel = static_cast<int>(i) == s.sel;
        if (bSel)
            r.top -= 2;
        RECT face{r.left + 1, r.top + 1, r.right - 1, r.bottom + (bSel ? 1 : 0)};
        FillRect(hdc, &face, GetSysColorBrush(bSel ? COLOR_WINDOW : COLOR_BTNFACE));
        RECT edge{r.left, r.top, r.right, r.bottom + (bSel ? 1 : 0)};
        FrameRect(hdc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
        if (bSel) {
            RECT gap{r.left + 1, r.bottom, r.right - 1, r.bottom + 1};
            FillRect(hdc, &gap, GetSysColorBrush(COLOR_WINDOW));
        }
        DrawText(hdc, s.tabs[i].text.c_str(), static_cast<int>(s.tabs[i].text.size()), &r,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SelectObject(hdc, hOld);
    EndPaint(hWnd, &ps);
}

bool SetItem(STab& t, const TCITEM* p)
{
    if (!p)
        return false;
    if (p->mask & TCIF_TEXT)
        t.text = p->pszText ? p->pszText : "";
    if (p->mask & TCIF_PARAM)
        t.data = p->lParam;
    if (p->mask & TCIF_IMAGE)
        t.image = p->iImage;
    return true;
}

}  // namespace

namespace wl {

LRESULT TabControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (CommonControlMessage<STabs>(hWnd, msg, wParam, lParam, result))
        return result;
    STabs* s = ControlState<STabs>(hWnd);
    const int n = static_cast<int>(s->tabs.size());
    switch (msg) {
    case WM_PAINT:
        Paint(hWnd, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const std::vector<RECT> rects = TabRects(hWnd, *s);
        for (int i = 0; i < n; ++i) {
            const RECT& r = rects[static_cast<size_t>(i)];
            if (p.x >= r.left && p.x < r.right && p.y >= r.top - 2 && p.y < r.bottom) {
                if (i != s->sel && !Notify(hWnd, TCN_SELCHANGING)) {
                    s->sel = i;
                    InvalidateRect(hWnd, nullptr, TRUE);
                    Notify(hWnd, TCN_SELCHANGE);
                }
                break;
            }
        }
        if (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_TABSTOP)
            SetFocus(hWnd);
        return 0;
    }
    case WM_KEYDOWN:
        if ((wParam == VK_LEFT || wParam == VK_RIGHT) && n > 0) {
            const int next = std::clamp(s->sel + (wParam == VK_RIGHT ? 1 : -1), 0, n - 1);
            if (next != s->sel && !Notify(hWnd, TCN_SELCHANGING)) {
                s->sel = next;
                InvalidateRect(hWnd, nullptr, TRUE);
                Notify(hWnd, TCN_SELCHANGE);
            }
        }
        return 0;
    case TCM_GETITEMCOUNT:
        return n;
    case TCM_INSERTITEM: {
        STab t;
        if (!SetItem(t, reinterpret_cast<const TCITEM*>(lParam)))
            return -1;
        const int at = std::clamp(static_cast<int>(wParam), 0, n);
        s->tabs.insert(s->tabs.begin() + at, std::move(t));
        if (s->sel >= at)
            ++s->sel;
        if (s->sel < 0)
            s->sel = 0;   // the first tab comes selected
        InvalidateRect(hWnd, nullptr, TRUE);
        return at;
    }
    case TCM_SETITEM:
        if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n)
            return FALSE;
        SetItem(s->tabs[wParam], reinterpret_cast<const TCITEM*>(lParam));
        InvalidateRect(hWnd, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEM: {
        auto* p = reinterpret_cast<TCITEM*>(lParam);
        if (!p || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n)
            return FALSE;
        const STab& t = s->tabs[wParam];
        if ((p->mask & TCIF_TEXT) && p->pszText && p->cchTextMax > 0) {
            const size_t len = std::min(t.text.size(), static_cast<size_t>(p->cchTextMax - 1));
            std::memcpy(p->pszText, t.text.data(), len);
            p->pszText[len] = '\0';
        }
        if (p->mask & TCIF_PARAM)
            p->lParam = t.data;
        if (p->mask & TCIF_IMAGE)
            p->iImage = t.image;
        return TRUE;
    }
    case TCM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= n)
            return FALSE;
        s->tabs.erase(s->tabs.begin() + i);
        if (s->sel == i)
            s->sel = -1;
        else if (s->sel > i)
            --s->sel;
        InvalidateRect(hWnd, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        s->tabs.clear();
        s->sel = -1;
        InvalidateRect(hWnd, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
        return s->sel;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
        const int i = static_cast<int>(wParam);
        if (i < -1 || i >= n)
            return -1;
        const int old = s->sel;
        s->sel = i;
        InvalidateRect(hWnd, nullptr, TRUE);
        return old;
    }
    case TCM_GETITEMRECT: {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= n || !lParam)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = TabRects(hWnd, *s)[static_cast<size_t>(i)];
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        RECT* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        // FALSE: the window's rectangle to the display area; TRUE: the other way.
        const int d = wParam ? -1 : 1;
        r->left += d * 4;
        r->right -= d * 4;
        r->top += d * (kTabHeight + 2 + 4);
        r->bottom -= d * 4;
        return 0;
    }
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace wl
