// The combo box: a drop-down list (or, with CBS_DROPDOWN, an edit over it) whose list opens as a
// popup window under the control; a click in the open list selects the item and closes it.

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/win32/Controls_p.h"
#include "platform/win32/Window_p.h"

namespace {

using namespace wl;

constexpr char kListClass[] = "ComboLBox";
constexpr int kEditId = 1001;
constexpr int kMaxVisibleItems = 30;

struct SItem {
    std::string text;
    LPARAM data = 0;
};

struct SCombo {
    std::vector<SItem> items;
    int sel = -1;
    HWND hList = nullptr;
    HWND hEdit = nullptr;
    int hot = -1;
    bool bFocus = false;
    HFONT hFont = nullptr;
};

int ItemHeight() { return 16; }
// A row with the box's frame and margins.
int FieldHeight() { return ItemHeight() + 6; }
bool HasEdit(HWND h) { return (GetWindowLongPtr(h, GWL_STYLE) & 3) == CBS_DROPDOWN || (GetWindowLongPtr(h, GWL_STYLE) & 3) == CBS_SIMPLE; }

void CloseList(HWND hCombo, SCombo& s, bool bNotify)
{
    if (!s.hList)
        return;
    HWND hList = s.hList;
    s.hList = nullptr;
    if (GetCapture() == hList)
        ReleaseCapture();
    DestroyWindow(hList);
    InvalidateRect(hCombo, nullptr, TRUE);
    if (bNotify)
        NotifyParent(hCombo, CBN_CLOSEUP);
}

void Select(HWND hCombo, SCombo& s, int index, bool bNotify)
{
    s.sel = index;
    if (s.hEdit)
        SetWindowText(s.hEdit, index >= 0 ? s.items[static_cast<size_t>(index)].text.c_str() : "");
    DefWindowProc(hCombo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(index >= 0 ? s.items[static_cast<size_t>(index)].text.c_str() : ""));
    InvalidateRect(hCombo, nullptr, TRUE);
    if (bNotify)
        NotifyParent(hCombo, CBN_SELCHANGE);
}

LRESULT ListProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hCombo = reinterpret_cast<HWND>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
    SCombo* s = IsWindow(hCombo) ? ControlState<SCombo>(hCombo) : nullptr;
    if (!s)
        return DefWindowProc(hWnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        RECT rc;
        GetClientRect(hWnd, &rc);
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
        HGDIOBJ hOld = SelectObject(hdc, ControlFont(s->hFont));
        SetBkMode(hdc, TRANSPARENT);
        for (size_t i = 0; i < s->items.size(); ++i) {
            RECT r{1, 1 + static_cast<LONG>(i) * ItemHeight(), rc.right - 1, 1 + static_cast<LONG>(i + 1) * ItemHeight()};
            const bool bHot = static_cast<int>(i) == (s->hot >= 0 ? s->hot : s->sel);
            if (bHot)
                FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(bHot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT t{r.left + 2, r.top, r.right, r.bottom};
            DrawText(hdc, s->items[i].text.c_str(), static_cast<int>(s->items[i].text.size()), &t,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        SelectObject(hdc, hOld);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return 3;   // MA_NOACTIVATE
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        RECT rc;
        GetClientRect(hWnd, &rc);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        const bool bInside = x >= 0 && y >= 0 && x < rc.right && y < rc.bottom;
        const int index = bInside ? (y - 1) / ItemHeight() : -1;
        const bool bItem = index >= 0 && index < static_cast<int>(s->items.size());
        if (msg == WM_MOUSEMOVE) {
            if (bItem && index != s->hot) {
                s->hot = index;
                InvalidateRect(hWnd, nullptr, FALSE);
            }
        } else if (msg == WM_LBUTTONDOWN && !bInside) {
            // Outside the list (the combo itself included): closed without a choice.
            CloseList(hCombo, *s, true);
        } else if (msg == WM_LBUTTONUP && bItem) {
            const bool bChanged = index != s->sel;
            CloseList(hCombo, *s, false);
            Select(hCombo, *s, index, bChanged);
            NotifyParent(hCombo, CBN_SELENDOK);
            NotifyParent(hCombo, CBN_CLOSEUP);
        }
        return 0;
    }
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

void OpenList(HWND hCombo, SCombo& s)
{
    if (s.hList)
        return;
    NotifyParent(hCombo, CBN_DROPDOWN);
    WNDCLASSEX wc{};
    if (!GetClassInfoEx(nullptr, kListClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = ListProc;
        wc.lpszClassName = kListClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassEx(&wc);
    }
    RECT wr;
    GetWindowRect(hCombo, &wr);
    const int rows = std::clamp(static_cast<int>(s.items.size()), 1, kMaxVisibleItems);
    s.hot = -1;
    // Below the box, or above it where the work area ends first.
    const int cx = wr.right - wr.left, cy = rows * ItemHeight() + 2;
    const POINT at = wl::PlacePopup(cx, cy, POINT{wr.left, wr.bottom}, wr.right, wr.top);
    s.hList = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kListClass, "", WS_POPUP, at.x, at.y,
                             cx, cy, hCombo, nullptr, nullptr, nullptr);
    if (!s.hList)
        return;
    SetWindowLongPtr(s.hList, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hCombo));
    SetWindowPos(s.hList, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetCapture(s.hList);
}

void Paint(HWND hWnd, SCombo& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    HBRUSH hbr = ParentColours(hWnd, hdc, WM_CTLCOLOREDIT, COLOR_WINDOW);
    FillRect(hdc, &rc, hbr);
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    const int arrowW = GetSystemMetrics(SM_CXVSCROLL);
    RECT button{rc.right - arrowW, rc.top + 1, rc.right - 1, rc.bottom - 1};
    FillRect(hdc, &button, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH hArrow = GetSysColorBrush(IsWindowEnabled(hWnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    for (int d = 0; d < 4; ++d) {
        RECT row{cx - 3 + d, cy - 2 + d, cx + 4 - d, cy - 1 + d};
        FillRect(hdc, &row, hArrow);
    }
    if (!s.hEdit && s.sel >= 0) {
        RECT t{rc.left + 3, rc.top, button.left - 1, rc.bottom};
        if (s.bFocus) {
            FillRect(hdc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        HGDIOBJ hOld = SelectObject(hdc, ControlFont(s.hFont));
        SetBkMode(hdc, TRANSPARENT);
        const std::string& text = s.items[static_cast<size_t>(s.sel)].text;
        DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(hdc, hOld);
    }
    EndPaint(hWnd, &ps);
}

int FindItem(const SCombo& s, int after, const char* psz, bool bExact)
{
    if (!psz)
        return CB_ERR;
    const size_t n = s.items.size();
    const size_t len = std::strlen(psz);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (static_cast<size_t>(after + 1) + k) % n;
        const std::string& t = s.items[i].text;
        const bool bMatch = bExact ? strcasecmp(t.c_str(), psz) == 0
                                   : (t.size() >= len && strncasecmp(t.c_str(), psz, len) == 0);
        if (bMatch)
            return static_cast<int>(i);
    }
    return CB_ERR;
}

bool ValidIndex(const SCombo& s, WPARAM i) { return i < s.items.size(); }

}  // namespace

namespace wl {

LRESULT ComboBoxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (msg != WM_SETTEXT && CommonControlMessage<SCombo>(hWnd, msg, wParam, lParam, result))
        return result;
    SCombo* s = ControlState<SCombo>(hWnd);
    if (!s)
        return DefWindowProc(hWnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        // As in a dialog template, the height asked of a drop-down combo is the room for its open
        // list; the box itself is one row high.
        if ((GetWindowLongPtr(hWnd, GWL_STYLE) & 3) != CBS_SIMPLE) {
            RECT wr;
            GetWindowRect(hWnd, &wr);
            if (wr.bottom - wr.top > FieldHeight())
                SetWindowPos(hWnd, nullptr, 0, 0, wr.right - wr.left, FieldHeight(),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (HasEdit(hWnd)) {
            RECT rc;
            GetClientRect(hWnd, &rc);
            s->hEdit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 2, 2,
                                      rc.right - GetSystemMetrics(SM_CXVSCROLL) - 3, rc.bottom - 4, hWnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
        }
        return 0;
    case WM_DESTROY:
        CloseList(hWnd, *s, false);
        return 0;
    case WM_PAINT:
        Paint(hWnd, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_COMMAND:
        // The edit's changes are the combo box's own.
        if (reinterpret_cast<HWND>(lParam) == s->hEdit && HIWORD(wParam) == EN_CHANGE) {
            char buf[1024];
            GetWindowText(s->hEdit, buf, sizeof buf);
            DefWindowProc(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(buf));
            NotifyParent(hWnd, CBN_EDITCHANGE);
        }
        return 0;
    case WM_SETTEXT:
        if (s->hEdit)
            SetWindowText(s->hEdit, reinterpret_cast<LPCSTR>(lParam));
        return DefWindowProc(hWnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
        SetFocus(s->hEdit ? s->hEdit : hWnd);
        if (s->hList)
            CloseList(hWnd, *s, true);
        else
            OpenList(hWnd, *s);
        return 0;
    case WM_SETFOCUS:
        s->bFocus = true;
        InvalidateRect(hWnd, nullptr, TRUE);
        NotifyParent(hWnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->bFocus = false;
        CloseList(hWnd, *s, true);
        InvalidateRect(hWnd, nullptr, TRUE);
        NotifyParent(hWnd, CBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: {
        const int n = static_cast<int>(s->items.size());
        if (wParam == VK_F4 || ((wParam == VK_DOWN || wParam == VK_UP) && (GetKeyState(VK_MENU) & 0x8000))) {
            s->hList ? CloseList(hWnd, *s, true) : OpenList(hWnd, *s);
        } else if ((wParam == VK_DOWN || wParam == VK_UP) && n > 0) {
            const int next = std::clamp(s->sel + (wParam == VK_DOWN ? 1 : -1), 0, n - 1);
            if (next != s->sel)
                Select(hWnd, *s, next, true);
        } else if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
            CloseList(hWnd, *s, true);
        }
        return 0;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        if (!lParam)
            return CB_ERR;
        SItem item{reinterpret_cast<LPCSTR>(lParam), 0};
        size_t at = s->items.size();
        if (msg == CB_INSERTSTRING && static_cast<int>(wParam) != -1) {
            if (wParam > s->items.size())
                return CB_ERR;
            at = wParam;
        } else if (msg == CB_ADDSTRING && (GetWindowLongPtr(hWnd, GWL_STYLE) & CBS_SORT)) {
            at = static_cast<size_t>(std::upper_bound(s->items.begin(), s->items.end(), item,
                                                      [](const SItem& a, const SItem& b) {
                                                          return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
                                                      }) -
                                     s->items.begin());
        }
        s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        if (s->sel >= static_cast<int>(at))
            ++s->sel;
        return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING:
        if (!ValidIndex(*s, wParam))
            return CB_ERR;
        s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wParam));
        if (s->sel == static_cast<int>(wParam))
            Select(hWnd, *s, -1, false);
        else if (s->sel > static_cast<int>(wParam))
            --s->sel;
        return static_cast<LRESULT>(s->items.size());
    case CB_RESETCONTENT:
        s->items.clear();
        Select(hWnd, *s, -1, false);
        return CB_OKAY;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(s->items.size());
    case CB_GETCURSEL:
        return s->sel;
    case CB_SETCURSEL:
        if (static_cast<int>(wParam) == -1) {
            Select(hWnd, *s, -1, false);
            return CB_ERR;
        }
        if (!ValidIndex(*s, wParam))
            return CB_ERR;
        Select(hWnd, *s, static_cast<int>(wParam), false);
        return static_cast<LRESULT>(wParam);
    case CB_GETLBTEXT:
        if (!ValidIndex(*s, wParam) || !lParam)
            return CB_ERR;
        std::memcpy(reinterpret_cast<char*>(lParam), s->items[wParam].text.c_str(), s->items[wParam].text.size() + 1);
        return static_cast<LRESULT>(s->items[wParam].text.size());
    case CB_GETLBTEXTLEN:
        return ValidIndex(*s, wParam) ? static_cast<LRESULT>(s->items[wParam].text.size()) : CB_ERR;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return FindItem(*s, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const int i = FindItem(*s, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam), false);
        if (i != CB_ERR)
            Select(hWnd, *s, i, false);
        return i;
    }
    case CB_GETITEMDATA:
        return ValidIndex(*s, wParam) ? s->items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!ValidIndex(*s, wParam))
            return CB_ERR;
        s->items[wParam].data = lParam;
        return CB_OKAY;
    case CB_SHOWDROPDOWN:
        wParam ? OpenList(hWnd, *s) : CloseList(hWnd, *s, true);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->hList != nullptr;
    case CB_LIMITTEXT:
        if (s->hEdit)
            SendMessage(s->hEdit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace wl
