// Tracking a popup menu: the menu's window (laid out in columns, drawn by the layer) and its
// modal loop; headless, the recorded menu and the test's answer.

#include <algorithm>

#include "platform/Check.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Menu_p.h"
#include "platform/win32/Window_p.h"

namespace {

constexpr int kCheckArea = 22;   // the check mark's column left of the text
constexpr int kArrowArea = 20;   // the submenu arrow's column right of the text
constexpr int kSeparatorHeight = 8;
constexpr char kMenuClass[] = "#32768";

struct SLaidItem {
    wl::SMenuEntry entry;
    RECT rc{};
    int column = 0;
};

struct STrack {
    std::vector<SLaidItem> items;
    std::vector<int> barBreaks;   // x of the lines between columns
    SIZE size{0, 0};
    int hot = -1;
    UINT flags = 0;
};

bool IsSelectable(const wl::SMenuEntry& e)
{
    return !(e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP)) && !e.hSub;
}

int ItemHeight(const wl::SMenuEntry& e)
{
    return (e.flags & MF_SEPARATOR) ? kSeparatorHeight : GetSystemMetrics(SM_CYMENUSIZE);
}

void SplitText(const std::string& text, std::string& label, std::string& accel)
{
    const size_t tab = text.find('\t');
    label = text.substr(0, tab);
    accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

void Layout(STrack& t, const std::vector<wl::SMenuEntry>& entries)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    std::vector<int> widths(1, 0);
    int column = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const wl::SMenuEntry& e = entries[i];
        if (i > 0 && (e.flags & (MF_MENUBREAK | MF_MENUBARBREAK))) {
            ++column;
            widths.push_back(0);
        }
        int w = kCheckArea + kArrowArea;
        if (!(e.flags & MF_SEPARATOR)) {
            std::string label, accel;
            SplitText(e.text, label, accel);
            RECT r{0, 0, 0, 0};
            DrawText(hdc, label.c_str(), static_cast<int>(label.size()), &r, DT_SINGLELINE | DT_CALCRECT);
            w += r.right - r.left;
            if (!accel.empty()) {
                RECT ra{0, 0, 0, 0};
                DrawText(hdc, accel.c_str(), static_cast<int>(accel.size()), &ra, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
                w += 16 + ra.right - ra.left;
            }
        }
        widths[column] = std::max({widths[column], w, 60});
        t.items.push_back(SLaidItem{e, RECT{}, column});
    }
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    std::vector<int> left(widths.size(), 0);
    for (size_t c = 1; c < widths.size(); ++c)
        left[c] = left[c - 1] + widths[c - 1];
    std::vector<int> y(widths.size(), 0);
    int height = 0;
    for (SLaidItem& it : t.items) {
        const int c = it.column;
        const int h = ItemHeight(it.entry);
        it.rc = RECT{left[c], y[c], left[c] + widths[c], y[c] + h};
        y[c] += h;
        height = std::max(height, y[c]);
        if (c > 0 && it.rc.top == 0 && (it.entry.flags & MF_MENUBARBREAK))
            t.barBreaks.push_back(left[c]);
    }
    t.size = SIZE{left.back() + widths.back(), std::max(height, 4)};
}

int HitItem(const STrack& t, POINT ptClient)
{
    for (size_t i = 0; i < t.items.size(); ++i) {
        const RECT& r = t.items[i].rc;
        if (ptClient.x >= r.left && ptClient.x < r.right && ptClient.y >= r.top && ptClient.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void DrawCheck(HDC hdc, const RECT& rc, COLORREF color)
{
    HPEN hPen = CreatePen(0, 2, color);
    HGDIOBJ hOld = SelectObject(hdc, hPen);
    const int cx = rc.left + kCheckArea / 2, cy = (rc.top + rc.bottom) / 2;
    MoveToEx(hdc, cx - 5, cy, nullptr);
    LineTo(hdc, cx - 2, cy + 3);
    LineTo(hdc, cx + 4, cy - 4);
    SelectObject(hdc, hOld);
    DeleteObject(hPen);
}

void PaintMenu(HWND hWnd, const STrack& t)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    RECT rcAll;
    GetClientRect(hWnd, &rcAll);
    FillRect(hdc, &rcAll, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ hOldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    for (int x : t.barBreaks) {
        RECT line{x, 0, x + 1, rcAll.bottom};
        FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    for (size_t i = 0; i < t.items.size(); ++i) {
        const SLaidItem& it = t.items[i];
        RECT rc = it.rc;
        if (it.entry.flags & MF_SEPARATOR) {
            RECT line{rc.left + 4, (rc.top + rc.bottom) / 2, rc.right - 4, (rc.top + rc.bottom) / 2 + 1};
            FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        const bool bHot = static_cast<int>(i) == t.hot;
        const bool bGrey = (it.entry.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (bHot) {
            RECT hi{rc.left + 1, rc.top, rc.right - 1, rc.bottom};
            FillRect(hdc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        const COLORREF ink = bGrey ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(bHot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        SetTextColor(hdc, ink);
        if (it.entry.flags & MF_CHECKED)
            DrawCheck(hdc, rc, ink);
        std::string label, accel;
        SplitText(it.entry.text, label, accel);
        RECT rt{rc.left + kCheckArea, rc.top, rc.right - kArrowArea, rc.bottom};
        DrawText(hdc, label.c_str(), static_cast<int>(label.size()), &rt, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!accel.empty())
            DrawText(hdc, accel.c_str(), static_cast<int>(accel.size()), &rt,
                     DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        if (it.entry.hSub) {
            HBRUSH hbr = CreateSolidBrush(ink);
            const int ax = rc.right - kArrowArea / 2, ay = (rc.top + rc.bottom) / 2;
            for (int d = 0; d < 4; ++d) {
                RECT col{ax - 2 + d, ay - 3 + d, ax - 1 + d, ay + 4 - d};
                FillRect(hdc, &col, hbr);
            }
            DeleteObject(hbr);
        }
    }
    SelectObject(hdc, hOldFont);
    EndPaint(hWnd, &ps);
}

LRESULT MenuWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    STrack* t = reinterpret_cast<STrack*>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT:
        if (t) {
            PaintMenu(hWnd, *t);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return 3;   // MA_NOACTIVATE
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

void RegisterMenuClass()
{
    WNDCLASSEX wc{};
    if (GetClassInfoEx(nullptr, kMenuClass, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = MenuWndProc;
    wc.lpszClassName = kMenuClass;
    RegisterClassEx(&wc);
}

void Record(HMENU hMenu, int depth, int column0, SShownMenu& shown)
{
    std::vector<wl::SMenuEntry> entries;
    if (depth > 16 || !wl::SnapshotMenu(hMenu, entries))
        return;
    int column = column0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const wl::SMenuEntry& e = entries[i];
        if (i > 0 && (e.flags & (MF_MENUBREAK | MF_MENUBARBREAK)))
            ++column;
        shown.items.push_back(SShownMenuItem{e.text, e.hSub ? 0 : e.id, e.flags | (e.hSub ? UINT(MF_POPUP) : 0u),
                                             depth == 0 ? column : column - column0, depth});
        if (e.hSub)
            Record(e.hSub, depth + 1, 0, shown);
    }
}

// An id the menu can answer: an enabled command item somewhere in its tree.
bool IsChoosable(HMENU hMenu, UINT_PTR id, int depth)
{
    std::vector<wl::SMenuEntry> entries;
    if (id == 0 || depth > 16 || !wl::SnapshotMenu(hMenu, entries))
        return false;
    for (const wl::SMenuEntry& e : entries) {
        if (e.hSub ? IsChoosable(e.hSub, id, depth + 1) : (IsSelectable(e) && e.id == id))
            return true;
    }
    return false;
}

void MoveHot(HWND hWnd, STrack& t, int step)
{
    const int n = static_cast<int>(t.items.size());
    if (n == 0)
        return;
    int i = t.hot;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!(t.items[static_cast<size_t>(i)].entry.flags & MF_SEPARATOR))
            break;
    }
    t.hot = i;
    InvalidateRect(hWnd, nullptr, FALSE);
}

thread_local bool t_bEndMenu = false;

// The modal loop of a shown menu. Blocking on a real display; headless it ends (closed) once no
// input is left.
UINT_PTR RunMenuLoop(HWND hWnd, STrack& t, bool bBlock)
{
    UINT_PTR choice = 0;
    t_bEndMenu = false;
    for (;;) {
        MSG m;
        if (bBlock) {
            if (!GetMessage(&m, nullptr, 0, 0)) {
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
        } else if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            break;
        } else if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (t_bEndMenu || !IsWindow(hWnd))
            break;
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            POINT p = m.pt;
            RECT wr;
            GetWindowRect(hWnd, &wr);
            const bool bInside = p.x >= wr.left && p.x < wr.right && p.y >= wr.top && p.y < wr.bottom;
            ScreenToClient(hWnd, &p);
            const int hit = bInside ? HitItem(t, p) : -1;
            if (m.message == WM_MOUSEMOVE) {
                if (hit != t.hot) {
                    t.hot = hit;
                    InvalidateRect(hWnd, nullptr, FALSE);
                }
                continue;
            }
            const bool bDown = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
                               m.message == WM_MBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                               m.message == WM_RBUTTONDBLCLK;
            if (bDown && !bInside)
                break;   // a click outside closes the menu
            const bool bUp = m.message == WM_LBUTTONUP || (m.message == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
            if (bUp && hit >= 0 && IsSelectable(t.items[static_cast<size_t>(hit)].entry)) {
                choice = t.items[static_cast<size_t>(hit)].entry.id;
                break;
            }
            continue;
        }
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            if (m.wParam == VK_ESCAPE || m.wParam == VK_MENU || m.wParam == VK_F10)
                break;
            if (m.wParam == VK_DOWN || m.wParam == VK_UP)
                MoveHot(hWnd, t, m.wParam == VK_DOWN ? 1 : -1);
            if (m.wParam == VK_RETURN && t.hot >= 0 && IsSelectable(t.items[static_cast<size_t>(t.hot)].entry)) {
                choice = t.items[static_cast<size_t>(t.hot)].entry.id;
                break;
            }
            continue;
        }
        if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR)
            continue;
        DispatchMessage(&m);
    }
    return choice;
}

}  // namespace

BOOL EndMenu()
{
    t_bEndMenu = true;
    return TRUE;
}

UINT_PTR TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS)
{
    if (!IsUserInterfaceThread()) {
        // A modal loop here would hang an audio, script or worker thread.
        OutputDebugString("TrackPopupMenu>on the user-interface thread\r\n");
        return 0;
    }
    if (!IsMenu(hMenu) || (hWnd && !IsWindow(hWnd)))
        return 0;
    if (hWnd && !(uFlags & TPM_NONOTIFY))
        SendMessage(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    std::vector<wl::SMenuEntry> entries;
    if (!wl::SnapshotMenu(hMenu, entries))
        return 0;

    SShownMenu shown;
    shown.hOwner = hWnd;
    shown.trackFlags = uFlags;
    shown.pt = POINT{x, y};
    Record(hMenu, 0, 0, shown);
    wl::RecordShownMenu(shown);

    RegisterMenuClass();
    STrack t;
    t.flags = uFlags;
    Layout(t, entries);
    const int cx = t.size.cx + 2, cy = t.size.cy + 2;
    int left = (uFlags & TPM_RIGHTALIGN) ? x - cx : (uFlags & TPM_CENTERALIGN) ? x - cx / 2 : x;
    int top = (uFlags & TPM_BOTTOMALIGN) ? y - cy : (uFlags & TPM_VCENTERALIGN) ? y - cy / 2 : y;
    // Kept on the screen, as a menu near an edge opens the other way.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (left + cx > sw)
        left = std::max(0, sw - cx);
    if (top + cy > sh)
        top = std::max(0, (uFlags & TPM_BOTTOMALIGN) ? 0 : y - cy);
    left = std::max(0, left);
    top = std::max(0, top);
    HWND hPopup = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuClass, "",
                                 WS_POPUP | WS_BORDER, left, top, cx, cy, hWnd, nullptr, nullptr, nullptr);
    if (!hPopup)
        return 0;
    SetWindowLongPtr(hPopup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&t));
    SetWindowPos(hPopup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(hPopup);
    // Every click comes to the menu, so that one outside closes it.
    SetCapture(hPopup);

    UINT_PTR choice = 0;
    if (!wl::Backend().pfnShow) {
        std::function<UINT_PTR(HWND)> action;
        if (wl::TakeMenuAnswer(action)) {
            choice = action(hPopup);
            if (choice == Headless::kMenuRunLoop)
                choice = RunMenuLoop(hPopup, t, false);
        }
    } else {
        choice = RunMenuLoop(hPopup, t, true);
    }
    if (GetCapture() == hPopup)
        ReleaseCapture();
    SetWindowLongPtr(hPopup, GWLP_USERDATA, 0);
    DestroyWindow(hPopup);
    if (!IsChoosable(hMenu, choice, 0))
        choice = 0;
    if (uFlags & TPM_RETURNCMD)
        return choice;
    if (choice && hWnd)
        PostMessage(hWnd, WM_COMMAND, LOWORD(choice), 0);
    return choice ? TRUE : FALSE;
}
