// Tracking a popup menu: the menu's window (laid out in columns, drawn by the layer) and its
// modal loop; headless, the recorded menu and the test's answer.

#include <algorithm>
#include <cctype>
#include <memory>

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

// The mnemonic letter of a key (lower case), 0 for none.
char KeyLetter(UINT vk)
{
    return (vk >= 'A' && vk <= 'Z') ? static_cast<char>(vk - 'A' + 'a') : (vk >= '0' && vk <= '9') ? static_cast<char>(vk) : 0;
}

thread_local bool t_bEndMenu = false;

// While a menu bar's popup is tracked: the bar's items on the screen, the open one, and the item the
// user moved to (by pointer or Left/Right), whose popup opens next.
struct SBarContext {
    std::vector<RECT> items;   // screen coordinates
    std::vector<bool> bPopup;
    int open = -1;
    int next = -1;
    bool bEscaped = false;   // Escape closed the open popup: back to the bar
};
thread_local SBarContext* t_pBar = nullptr;

// Another popup item of the bar under a screen point; -1 for none.
int OtherBarItemAt(POINT pt)
{
    if (!t_pBar)
        return -1;
    for (size_t i = 0; i < t_pBar->items.size(); ++i) {
        const RECT& r = t_pBar->items[i];
        if (static_cast<int>(i) != t_pBar->open && t_pBar->bPopup[i] && pt.x >= r.left && pt.x < r.right &&
            pt.y >= r.top && pt.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// The neighbouring popup item of the bar, going round; -1 for none.
int NeighbourBarItem(int step)
{
    if (!t_pBar)
        return -1;
    const int n = static_cast<int>(t_pBar->items.size());
    for (int k = 1; k < n; ++k) {
        const int i = ((t_pBar->open + step * k) % n + n) % n;
        if (t_pBar->bPopup[static_cast<size_t>(i)])
            return i;
    }
    return -1;
}

// One open menu of the chain: the tracked menu and the submenus opened from it.
struct SLevel {
    HMENU hMenu = nullptr;
    STrack t;
    HWND hWnd = nullptr;
};

// Where a menu of cx x cy goes: at (x, y) by the alignment flags, inside the work area; one that
// does not fit right of the point or below it opens to its left or above it, a submenu to the left
// of its parent (altRight is that edge) and level with its item or shifted up.
POINT PlaceMenu(int cx, int cy, int x, int y, UINT uFlags, int altRight)
{
    const int left = (uFlags & TPM_RIGHTALIGN) ? x - cx : (uFlags & TPM_CENTERALIGN) ? x - cx / 2 : x;
    const int top = (uFlags & TPM_BOTTOMALIGN) ? y - cy : (uFlags & TPM_VCENTERALIGN) ? y - cy / 2 : y;
    return wl::PlacePopup(cx, cy, POINT{left, top}, altRight >= 0 ? altRight : x, altRight >= 0 ? top + cy : y);
}

class CMenuChain {
public:
    CMenuChain(HWND hOwner, UINT uFlags) : m_hOwner(hOwner), m_flags(uFlags) {}
    ~CMenuChain() { CloseAbove(-1); }
    CMenuChain(const CMenuChain&) = delete;
    CMenuChain& operator=(const CMenuChain&) = delete;

    bool Open(HMENU hMenu, const std::vector<wl::SMenuEntry>& entries, int x, int y, UINT uFlags, int altRight)
    {
        auto level = std::make_unique<SLevel>();
        level->hMenu = hMenu;
        level->t.flags = m_flags;
        Layout(level->t, entries);
        const int cx = level->t.size.cx + 2, cy = level->t.size.cy + 2;
        const POINT at = PlaceMenu(cx, cy, x, y, uFlags, altRight);
        level->hWnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuClass, "",
                                     WS_POPUP | WS_BORDER, at.x, at.y, cx, cy, m_hOwner, nullptr, nullptr, nullptr);
        if (!level->hWnd)
            return false;
        SetWindowLongPtr(level->hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&level->t));
        SetWindowPos(level->hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        UpdateWindow(level->hWnd);
        m_levels.push_back(std::move(level));
        return true;
    }

    // Opens the submenu of item `index` of level `depth`, right of the item.
    void OpenSub(int depth, int index, bool bHotFirst)
    {
        CloseAbove(depth);
        SLevel& parent = *m_levels[static_cast<size_t>(depth)];
        const SLaidItem& it = parent.t.items[static_cast<size_t>(index)];
        HMENU hSub = it.entry.hSub;
        if (!IsMenu(hSub))
            return;
        if (m_hOwner && !(m_flags & TPM_NONOTIFY))
            SendMessage(m_hOwner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hSub), MAKELPARAM(index, FALSE));
        std::vector<wl::SMenuEntry> entries;
        if (!wl::SnapshotMenu(hSub, entries) || entries.empty())
            return;
        RECT wr;
        GetWindowRect(parent.hWnd, &wr);
        if (Open(hSub, entries, wr.left + 1 + it.rc.right, wr.top + it.rc.top, TPM_LEFTALIGN | TPM_TOPALIGN,
                 wr.left + 1 + it.rc.left) &&
            bHotFirst)
            MoveHot(m_levels.back()->hWnd, m_levels.back()->t, 1);
    }

    void CloseAbove(int depth)
    {
        while (static_cast<int>(m_levels.size()) > depth + 1) {
            SLevel& l = *m_levels.back();
            if (GetCapture() == l.hWnd)
                ReleaseCapture();
            SetWindowLongPtr(l.hWnd, GWLP_USERDATA, 0);
            DestroyWindow(l.hWnd);
            m_levels.pop_back();
        }
    }

    // The deepest open menu under a screen point, or -1.
    int LevelAt(POINT pt) const
    {
        for (int i = static_cast<int>(m_levels.size()) - 1; i >= 0; --i) {
            RECT wr;
            GetWindowRect(m_levels[static_cast<size_t>(i)]->hWnd, &wr);
            if (pt.x >= wr.left && pt.x < wr.right && pt.y >= wr.top && pt.y < wr.bottom)
                return i;
        }
        return -1;
    }

    int Depth() const { return static_cast<int>(m_levels.size()) - 1; }
    SLevel& At(int depth) { return *m_levels[static_cast<size_t>(depth)]; }
    HWND First() const { return m_levels.empty() ? nullptr : m_levels.front()->hWnd; }

private:
    HWND m_hOwner;
    UINT m_flags;
    std::vector<std::unique_ptr<SLevel>> m_levels;
};

void SetHot(SLevel& l, int hot)
{
    if (hot == l.t.hot)
        return;
    l.t.hot = hot;
    InvalidateRect(l.hWnd, nullptr, FALSE);
}

// Enter, Right or a mnemonic on an item: its command, or its submenu opened. True with a choice.
bool Activate(CMenuChain& chain, int depth, int index, UINT_PTR& choice)
{
    const wl::SMenuEntry& e = chain.At(depth).t.items[static_cast<size_t>(index)].entry;
    if (e.hSub && !(e.flags & (MF_GRAYED | MF_DISABLED))) {
        chain.OpenSub(depth, index, true);
        return false;
    }
    if (!IsSelectable(e))
        return false;
    choice = e.id;
    return true;
}

// The modal loop of a shown menu chain. Blocking on a real display; headless it ends (closed) once
// no input is left.
UINT_PTR RunMenuLoop(CMenuChain& chain, bool bBlock)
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
        if (t_bEndMenu || !IsWindow(chain.First()))
            break;
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            const int depth = chain.LevelAt(m.pt);
            int hit = -1;
            if (depth >= 0) {
                POINT p = m.pt;
                ScreenToClient(chain.At(depth).hWnd, &p);
                hit = HitItem(chain.At(depth).t, p);
            }
            const bool bDown = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
                               m.message == WM_MBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                               m.message == WM_RBUTTONDBLCLK;
            if (bDown && depth < 0)
                break;   // a click outside closes the menu
            if (depth < 0) {
                if (m.message == WM_MOUSEMOVE && (t_pBar && (t_pBar->next = OtherBarItemAt(m.pt)) >= 0))
                    break;   // onto another item of the menu bar: its popup instead
                continue;
            }
            SLevel& l = chain.At(depth);
            if (m.message == WM_MOUSEMOVE || bDown) {
                if (hit != l.t.hot || (hit >= 0 && depth == chain.Depth())) {
                    SetHot(l, hit);
                    // Pointing at an item opens its submenu and closes any other one.
                    const bool bSub = hit >= 0 && l.t.items[static_cast<size_t>(hit)].entry.hSub &&
                                      !(l.t.items[static_cast<size_t>(hit)].entry.flags & (MF_GRAYED | MF_DISABLED));
                    if (bSub && (depth == chain.Depth() || chain.At(depth + 1).hMenu != l.t.items[static_cast<size_t>(hit)].entry.hSub))
                        chain.OpenSub(depth, hit, false);
                    else if (!bSub && hit >= 0)
                        chain.CloseAbove(depth);
                }
                continue;
            }
            const bool bUp = m.message == WM_LBUTTONUP || (m.message == WM_RBUTTONUP && (l.t.flags & TPM_RIGHTBUTTON));
            if (bUp && hit >= 0 && IsSelectable(l.t.items[static_cast<size_t>(hit)].entry)) {
                choice = l.t.items[static_cast<size_t>(hit)].entry.id;
                break;
            }
            continue;
        }
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            const int depth = chain.Depth();
            SLevel& l = chain.At(depth);
            const UINT vk = static_cast<UINT>(m.wParam);
            if (vk == VK_MENU || vk == VK_F10) {
                wl::CancelMenuBarKey();   // its release selects no menu bar
                break;
            }
            const bool bHotOpens = l.t.hot >= 0 && l.t.items[static_cast<size_t>(l.t.hot)].entry.hSub;
            if (t_pBar && ((vk == VK_LEFT && depth == 0) || (vk == VK_RIGHT && !bHotOpens)) &&
                (t_pBar->next = NeighbourBarItem(vk == VK_LEFT ? -1 : 1)) >= 0)
                break;   // the menu bar's next popup
            if (vk == VK_ESCAPE || (vk == VK_LEFT && depth > 0)) {
                if (depth == 0) {
                    if (t_pBar && vk == VK_ESCAPE)
                        t_pBar->bEscaped = true;
                    break;
                }
                chain.CloseAbove(depth - 1);   // back to the parent menu
                continue;
            }
            if (vk == VK_DOWN || vk == VK_UP)
                MoveHot(l.hWnd, l.t, vk == VK_DOWN ? 1 : -1);
            if ((vk == VK_RETURN || vk == VK_RIGHT) && l.t.hot >= 0 && Activate(chain, depth, l.t.hot, choice))
                break;
            const char key = KeyLetter(vk);
            if (key) {
                // The item of that mnemonic; with several, the next one after the hot item is made hot.
                std::vector<int> matches;
                for (size_t i = 0; i < l.t.items.size(); ++i) {
                    const wl::SMenuEntry& e = l.t.items[i].entry;
                    if (!(e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && wl::MnemonicOf(e.text) == key)
                        matches.push_back(static_cast<int>(i));
                }
                if (matches.size() == 1) {
                    SetHot(l, matches[0]);
                    if (Activate(chain, depth, matches[0], choice))
                        break;
                } else if (!matches.empty()) {
                    auto next = std::upper_bound(matches.begin(), matches.end(), l.t.hot);
                    SetHot(l, next == matches.end() ? matches[0] : *next);
                }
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

char wl::MnemonicOf(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        ++i;   // "&&" is a plain '&'
    }
    return 0;
}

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
    UINT_PTR choice = 0;
    {
        CMenuChain chain(hWnd, uFlags);
        if (!chain.Open(hMenu, entries, x, y, uFlags, -1))
            return 0;
        HWND hPopup = chain.First();
        // Every click comes to the menu, so that one outside closes it.
        SetCapture(hPopup);
        if (!wl::Backend().pfnShow) {
            std::function<UINT_PTR(HWND)> action;
            if (wl::TakeMenuAnswer(action)) {
                choice = action(hPopup);
                if (choice == Headless::kMenuRunLoop)
                    choice = RunMenuLoop(chain, false);
            }
        } else {
            choice = RunMenuLoop(chain, true);
        }
        if (GetCapture() == hPopup)
            ReleaseCapture();
    }
    if (!IsChoosable(hMenu, choice, 0))
        choice = 0;
    if (uFlags & TPM_RETURNCMD)
        return choice;
    if (choice && hWnd)
        PostMessage(hWnd, WM_COMMAND, LOWORD(choice), 0);
    return choice ? TRUE : FALSE;
}

// ---- the menu bar of a top-level window ----
namespace {

constexpr int kBarItemPad = 7;   // room left and right of a bar item's text

struct SBarItem {
    wl::SMenuEntry entry;
    RECT rc{};   // window coordinates
};

// The open item of a menu bar while its menu is tracked (one at a time: menus are modal).
struct SOpenBarItem {
    HWND hWnd = nullptr;
    int index = -1;
};
SOpenBarItem g_openBarItem;

// The bar's items laid out left to right in the bar's rectangle; empty without a menu.
std::vector<SBarItem> LayoutBar(HWND hWnd, const RECT& bar)
{
    std::vector<SBarItem> items;
    std::vector<wl::SMenuEntry> entries;
    HMENU hMenu = GetMenu(hWnd);
    if (!hMenu || !wl::SnapshotMenu(hMenu, entries))
        return items;
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    int x = bar.left;
    for (const wl::SMenuEntry& e : entries) {
        if (e.flags & MF_SEPARATOR)
            continue;
        RECT r{0, 0, 0, 0};
        DrawText(hdc, e.text.c_str(), static_cast<int>(e.text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
        const int w = r.right - r.left + 2 * kBarItemPad;
        items.push_back(SBarItem{e, RECT{x, bar.top, x + w, bar.bottom}});
        x += w;
    }
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    return items;
}

}  // namespace

void wl::DrawMenuBarItems(HWND hWnd)
{
    SNonClient n;
    if (!NonClientOf(hWnd, n) || IsEmptyRect(n.menuBar))
        return;
    const std::vector<SBarItem> items = LayoutBar(hWnd, n.menuBar);
    HDC hdc = GetWindowDC(hWnd);
    if (!hdc)
        return;
    IntersectClipRect(hdc, n.menuBar.left, n.menuBar.top, n.menuBar.right, n.menuBar.bottom);   // and only it reaches the screen
    FillRect(hdc, &n.menuBar, GetSysColorBrush(COLOR_MENU));
    RECT line{n.menuBar.left, n.menuBar.bottom - 1, n.menuBar.right, n.menuBar.bottom};
    FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ hOldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < items.size(); ++i) {
        const SBarItem& it = items[i];
        const bool bOpen = g_openBarItem.hWnd == hWnd && g_openBarItem.index == static_cast<int>(i);
        if (bOpen) {
            RECT hi{it.rc.left, it.rc.top, it.rc.right, it.rc.bottom - 1};
            FillRect(hdc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        const bool bGrey = (it.entry.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        SetTextColor(hdc, GetSysColor(bGrey ? COLOR_GRAYTEXT : bOpen ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        RECT rt = it.rc;
        DrawText(hdc, it.entry.text.c_str(), static_cast<int>(it.entry.text.size()), &rt,
                 DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SelectObject(hdc, hOldFont);
    ReleaseDC(hWnd, hdc);
}

namespace {

// Opens a bar item: its popup (and those the user moves to), or its command. The item whose popup
// Escape closed, else -1.
int OpenBarItem(HWND hWnd, HMENU hMenu, const std::vector<SBarItem>& items, int index)
{
    RECT wr;
    GetWindowRect(hWnd, &wr);
    SendMessage(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(hMenu), 0);
    const wl::SMenuEntry& e = items[static_cast<size_t>(index)].entry;
    if (e.flags & (MF_GRAYED | MF_DISABLED))
        return -1;
    if (!e.hSub) {
        PostMessage(hWnd, WM_COMMAND, LOWORD(e.id), 0);
        return -1;
    }
    SBarContext bar;
    for (const SBarItem& it : items) {
        bar.items.push_back(RECT{wr.left + it.rc.left, wr.top + it.rc.top, wr.left + it.rc.right, wr.top + it.rc.bottom});
        bar.bPopup.push_back(it.entry.hSub && !(it.entry.flags & (MF_GRAYED | MF_DISABLED)));
    }
    SBarContext* pOuter = t_pBar;
    t_pBar = &bar;
    // The menu opens under its item; a choice reaches the window as WM_COMMAND. Moving to another
    // item of the bar closes it and opens that one's.
    int escaped = -1;
    for (int open = index; open >= 0 && IsWindow(hWnd);) {
        bar.open = open;
        bar.next = -1;
        bar.bEscaped = false;
        g_openBarItem = SOpenBarItem{hWnd, open};
        wl::DrawMenuBarItems(hWnd);
        const RECT& rc = items[static_cast<size_t>(open)].rc;
        TrackPopupMenu(items[static_cast<size_t>(open)].entry.hSub, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                       wr.left + rc.left, wr.top + rc.bottom, 0, hWnd, nullptr);
        escaped = bar.bEscaped ? open : -1;
        open = bar.next;
    }
    t_pBar = pOuter;
    g_openBarItem = SOpenBarItem{};
    if (IsWindow(hWnd))
        wl::DrawMenuBarItems(hWnd);
    return escaped;
}

// The bar selected for the keyboard, the item hot highlighted: Left and Right move along it,
// Return, Down, Up or an item's letter open an item, Escape, Alt and F10 leave, as does a press
// off the bar. Blocking on a real display; headless it ends once no input is left.
void SelectBar(HWND hWnd, HMENU hMenu, const std::vector<SBarItem>& items, int hot)
{
    const int n = static_cast<int>(items.size());
    RECT wr;
    GetWindowRect(hWnd, &wr);
    auto itemAt = [&](POINT pt) {
        for (int i = 0; i < n; ++i) {
            const RECT& r = items[static_cast<size_t>(i)].rc;
            if (pt.x >= wr.left + r.left && pt.x < wr.left + r.right && pt.y >= wr.top + r.top && pt.y < wr.top + r.bottom)
                return i;
        }
        return -1;
    };
    const bool bBlock = wl::Backend().pfnShow != nullptr;
    while (hot >= 0 && IsWindow(hWnd)) {
        g_openBarItem = SOpenBarItem{hWnd, hot};
        wl::DrawMenuBarItems(hWnd);
        MSG m;
        if (bBlock ? !GetMessage(&m, nullptr, 0, 0) : !PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            break;
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        int open = -1;
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            const UINT vk = static_cast<UINT>(m.wParam);
            if (vk == VK_ESCAPE || vk == VK_MENU || vk == VK_F10)
                break;
            if (vk == VK_LEFT || vk == VK_RIGHT)
                hot = (hot + (vk == VK_LEFT ? n - 1 : 1)) % n;
            else if (vk == VK_RETURN || vk == VK_DOWN || vk == VK_UP)
                open = hot;
            else if (const char key = KeyLetter(vk))
                for (int i = 0; i < n && open < 0; ++i)
                    if (wl::MnemonicOf(items[static_cast<size_t>(i)].entry.text) == key)
                        open = i;
        } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) {
            continue;
        } else if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
            hot = itemAt(m.pt) >= 0 ? itemAt(m.pt) : hot;
            continue;
        } else if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
                   m.message == WM_NCLBUTTONDOWN) {
            open = itemAt(m.pt);
            if (open < 0)
                break;   // a press off the bar leaves it
        } else {
            DispatchMessage(&m);
            if (GetActiveWindow() != hWnd)
                break;
            continue;
        }
        if (open >= 0)
            hot = OpenBarItem(hWnd, hMenu, items, open);   // back here only when Escape closed it
    }
    g_openBarItem = SOpenBarItem{};
    wl::CancelMenuBarKey();   // an Alt or F10 that left the bar does not select it again
    if (IsWindow(hWnd))
        wl::DrawMenuBarItems(hWnd);
}

}  // namespace

void wl::TrackMenuBar(HWND hWnd, POINT ptScreen)
{
    SNonClient n;
    HMENU hMenu = GetMenu(hWnd);
    if (!hMenu || !NonClientOf(hWnd, n))
        return;
    RECT wr;
    GetWindowRect(hWnd, &wr);
    const POINT p{ptScreen.x - wr.left, ptScreen.y - wr.top};
    const std::vector<SBarItem> items = LayoutBar(hWnd, n.menuBar);
    for (size_t i = 0; i < items.size(); ++i)
        if (p.x >= items[i].rc.left && p.x < items[i].rc.right && p.y >= items[i].rc.top && p.y < items[i].rc.bottom) {
            SelectBar(hWnd, hMenu, items, OpenBarItem(hWnd, hMenu, items, static_cast<int>(i)));
            return;
        }
}

void wl::SelectMenuBar(HWND hWnd)
{
    SNonClient n;
    HMENU hMenu = GetMenu(hWnd);
    if (!hMenu || !NonClientOf(hWnd, n) || IsEmptyRect(n.menuBar))
        return;
    const std::vector<SBarItem> items = LayoutBar(hWnd, n.menuBar);
    if (items.empty())
        return;
    SendMessage(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(hMenu), 0);
    SelectBar(hWnd, hMenu, items, 0);
}

bool wl::MenuBarKey(HWND hWnd, UINT vk, bool bAlt)
{
    SNonClient n;
    HMENU hMenu = GetMenu(hWnd);
    if (!hMenu || !NonClientOf(hWnd, n) || IsEmptyRect(n.menuBar))
        return false;
    const std::vector<SBarItem> items = LayoutBar(hWnd, n.menuBar);
    const char key = KeyLetter(vk);
    for (size_t i = 0; i < items.size(); ++i) {
        if (bAlt && key && MnemonicOf(items[i].entry.text) == key) {
            SelectBar(hWnd, hMenu, items, OpenBarItem(hWnd, hMenu, items, static_cast<int>(i)));
            return true;
        }
    }
    return false;
}
