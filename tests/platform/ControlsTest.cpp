#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Icons.h"
#include "platform/win32/Menu.h"
#include "platform/win32/ScrollBar.h"
#include "plugin/Cursors.h"
#include "support/HeadlessFixture.h"

namespace {

class ControlsTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterControlClasses();
        RegisterTestClass("CtlParent", 0, ParentProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        m_hParent = CreateWindowEx(0, "CtlParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                   nullptr, nullptr);
        s_notes.clear();
    }
    HWND Make(const char* cls, DWORD style, int x, int y, int cx, int cy, int id, const char* text = "")
    {
        return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, m_hParent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    static LRESULT ParentProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_COMMAND && lParam)
            s_notes.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (msg == WM_CTLCOLORSTATIC && s_hbrStatic) {
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
            return reinterpret_cast<LRESULT>(s_hbrStatic);
        }
        return DefWindowProc(hWnd, msg, wParam, lParam);
    }
    static bool Heard(int id, UINT code)
    {
        for (auto [i, c] : s_notes)
            if (i == id && c == code)
                return true;
        return false;
    }
    static inline std::vector<std::pair<int, UINT>> s_notes;
    static inline HBRUSH s_hbrStatic = nullptr;
    HWND m_hParent = nullptr;
};

DWORD Rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

TEST_F(ControlsTest, ProgressBarFillsInProportionToThePosition)
{
    HWND h = Make(PROGRESS_CLASS, 0, 10, 10, 202, 20, 7);
    SendMessage(h, PBM_SETRANGE32, 1000, 3000);
    Headless::RunUntilIdle();
    struct Case {
        int pos;
        int filled;   // of the 200 inner pixels
    } cases[] = {{1500, 50}, {2000, 100}, {3000, 200}, {5000, 200}, {1000, 0}, {-5, 0}};
    for (const Case& c : cases) {
        SendMessage(h, PBM_SETPOS, static_cast<WPARAM>(c.pos), 0);
        // Drawn at once: no loop runs between the position and the probe.
        int filled = 0;
        for (int x = 0; x < 200; ++x)
            filled += Headless::ClientPixel(m_hParent, 11 + x, 20) == Rgb(GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(filled, c.filled) << c.pos;
    }
    EXPECT_EQ(SendMessage(h, PBM_GETPOS, 0, 0), 1000);   // -5 kept in the range
    SendMessage(h, PBM_SETSTEP, 700, 0);
    SendMessage(h, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessage(h, PBM_GETPOS, 0, 0), 1700);
}

TEST_F(ControlsTest, ComboBoxListAndSelection)
{
    HWND h = Make(WC_COMBOBOX, CBS_DROPDOWNLIST, 10, 10, 150, 22, 9);
    for (const char* s : {"alpha", "beta", "gamma"})
        SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessage(h, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 1, 0), 1);
    char buf[32];
    EXPECT_EQ(SendMessage(h, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_STREQ(buf, "beta");
    GetWindowText(h, buf, sizeof buf);
    EXPECT_STREQ(buf, "beta");
    EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessage(h, CB_GETLBTEXTLEN, 3, 0), CB_ERR);
    EXPECT_EQ(SendMessage(h, CB_DELETESTRING, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("GAMMA")), 2);
    EXPECT_EQ(SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("gam")), CB_ERR);
    SendMessage(h, CB_SETITEMDATA, 2, 77);
    EXPECT_EQ(SendMessage(h, CB_GETITEMDATA, 2, 0), 77);
    EXPECT_TRUE(s_notes.empty());   // set by the program: no notification

    // A click opens the list under the combo; a click on its third row selects "gamma".
    Headless::Click(Headless::Left, 20, 20);
    Headless::RunUntilIdle();
    EXPECT_TRUE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(Heard(9, CBN_DROPDOWN));
    Headless::Click(Headless::Left, 30, 32 + 1 + 2 * 16 + 8);
    Headless::RunUntilIdle();
    EXPECT_FALSE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Heard(9, CBN_SELCHANGE));
    EXPECT_TRUE(Heard(9, CBN_CLOSEUP));
    // Open again and click outside: closed, nothing chosen.
    s_notes.clear();
    Headless::Click(Headless::Left, 20, 20);
    Headless::RunUntilIdle();
    Headless::Click(Headless::Left, 300, 250);
    Headless::RunUntilIdle();
    EXPECT_FALSE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(Heard(9, CBN_SELCHANGE));
    EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), 2);
}

// The height a drop-down combo is made with is room for its list (as templates give it): the box
// is one row high; a simple combo keeps its height.
TEST_F(ControlsTest, DropDownCombosAreOneRowHigh)
{
    struct {
        DWORD style;
        int height;
        int expected;
    } const cases[] = {
        {CBS_DROPDOWNLIST, 120, 22}, {CBS_DROPDOWN, 120, 22}, {CBS_DROPDOWNLIST, 22, 22}, {CBS_SIMPLE, 120, 120}};
    int id = 20;
    for (const auto& c : cases) {
        HWND h = Make(WC_COMBOBOX, c.style, 10, 10, 150, c.height, id++);
        RECT wr;
        GetWindowRect(h, &wr);
        EXPECT_EQ(wr.bottom - wr.top, c.expected) << c.style << " " << c.height;
        DestroyWindow(h);
    }
}

TEST_F(ControlsTest, ButtonsAndStatics)
{
    HWND hCheck = Make(WC_BUTTON, BS_AUTOCHECKBOX, 10, 10, 100, 16, 11, "Check");
    HWND hR1 = Make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 10, 30, 100, 16, 12, "R1");
    HWND hR2 = Make(WC_BUTTON, BS_AUTORADIOBUTTON, 10, 50, 100, 16, 13, "R2");
    SetWindowPos(hR1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(hR2, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Headless::Click(Headless::Left, 20, 18);
    Headless::RunUntilIdle();
    EXPECT_EQ(SendMessage(hCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(Heard(11, BN_CLICKED));
    SendMessage(hR1, BM_CLICK, 0, 0);
    SendMessage(hR2, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(hR1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(hR2, BM_GETCHECK, 0, 0), BST_CHECKED);
    // A press that leaves the button before the release is no click.
    s_notes.clear();
    Headless::MouseButton(Headless::Left, true, 20, 18);
    Headless::RunUntilIdle();   // pressed (and captured) before the release comes
    Headless::MouseButton(Headless::Left, false, 300, 200);
    Headless::RunUntilIdle();
    EXPECT_FALSE(Heard(11, BN_CLICKED));

    HWND hNotify = Make(WC_STATIC, SS_NOTIFY, 200, 10, 80, 20, 14, "Click me");
    HWND hQuiet = Make(WC_STATIC, SS_LEFT, 200, 40, 80, 20, 15, "Quiet");
    (void)hNotify;
    (void)hQuiet;
    Headless::Click(Headless::Left, 210, 15);
    Headless::Click(Headless::Left, 210, 45);
    Headless::RunUntilIdle();
    EXPECT_TRUE(Heard(14, STN_CLICKED));
    EXPECT_FALSE(Heard(15, STN_CLICKED));
    // The parent's colours reach the static's background.
    s_hbrStatic = CreateSolidBrush(RGB(0, 0, 255));
    InvalidateRect(hQuiet, nullptr, TRUE);
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::ClientPixel(m_hParent, 279, 59), 0x0000FFu);
    DeleteObject(s_hbrStatic);
    s_hbrStatic = nullptr;
}

}  // namespace

// ---- pages inside a tab control ----

namespace {

const char kTabbed[] = R"(DIALOG 0, 0, 200, 150
STYLE WS_POPUP | WS_CAPTION
CAPTION "Tabs"
BEGIN
  CONTROL "", 100, "SysTabControl32", WS_TABSTOP, 5, 5, 190, 120
  CONTROL "OK", 1, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 145, 130, 50, 14
END
)";
const char kPage[] = R"(DIALOG 0, 0, 150, 80
STYLE WS_CHILD | DS_CONTROL
BEGIN
  CONTROL "", 200, "Edit", WS_TABSTOP | WS_BORDER, 5, 5, 100, 14
END
)";
const ResourceRegistrar g_tabbed(RT_DIALOG, 31600, kTabbed, sizeof kTabbed - 1);
const ResourceRegistrar g_page(RT_DIALOG, 31601, kPage, sizeof kPage - 1);

class CTabbedDialog : public CDialog {
public:
    CTabbedDialog() : CDialog(31600) {}
    CTabCtrl m_tabs;
    CDialog m_pages[2];
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_tabs.SubclassDlgItem(100, this);
        m_tabs.InsertItem(0, "First");
        m_tabs.InsertItem(1, "Second");
        RECT rc;
        m_tabs.GetWindowRect(&rc);
        ScreenToClient(&rc);
        m_tabs.AdjustRect(FALSE, &rc);
        for (CDialog& page : m_pages) {
            page.Create(31601, this);
            page.MoveWindow(&rc);
            // In the tab order right after the tab control, as pages are placed.
            page.SetWindowPos(&m_tabs, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        ShowPage(0);
        return TRUE;
    }
    void ShowPage(int n)
    {
        for (int i = 0; i < 2; ++i)
            m_pages[i].ShowWindow(i == n ? SW_SHOW : SW_HIDE);
    }
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        const NMHDR* nm = reinterpret_cast<const NMHDR*>(lParam);
        if (nm->idFrom == 100 && nm->code == TCN_SELCHANGE) {
            ShowPage(m_tabs.GetCurSel());
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    }
};

TEST_F(ControlsTest, APageInsideATabControlFollowsTheSelection)
{
    CTabbedDialog dlg;
    ASSERT_TRUE(dlg.Create(31600, CWnd::FromHandle(m_hParent)));
    dlg.ShowWindow(SW_SHOW);
    Headless::RunUntilIdle();
    EXPECT_TRUE(dlg.m_pages[0].IsWindowVisible());
    EXPECT_FALSE(dlg.m_pages[1].IsWindowVisible());
    RECT tab;
    dlg.m_tabs.GetItemRect(1, &tab);
    POINT p{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    dlg.m_tabs.ClientToScreen(&p);
    Headless::Click(Headless::Left, p.x, p.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(dlg.m_tabs.GetCurSel(), 1);
    EXPECT_FALSE(dlg.m_pages[0].IsWindowVisible());
    EXPECT_TRUE(dlg.m_pages[1].IsWindowVisible());
    // Tab reaches into the shown page: its edit is a stop of the dialog.
    EXPECT_EQ(GetNextDlgTabItem(dlg.m_hWnd, dlg.m_tabs.m_hWnd, FALSE), ::GetDlgItem(dlg.m_pages[1].m_hWnd, 200));
    dlg.DestroyWindow();
}

}  // namespace

// ---- the scroll-bar control ----

namespace {

std::vector<std::pair<UINT, int>> g_scrolls;   // (code, position) as the parent heard them

LRESULT ScrollParentProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL || msg == WM_VSCROLL)
        g_scrolls.push_back({LOWORD(wParam), static_cast<short>(HIWORD(wParam))});
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

TEST_F(ControlsTest, ScrollBarArrowsPagesAndThumb)
{
    RegisterTestClass("ScrollParent", 0, ScrollParentProc);
    HWND hParent = CreateWindowEx(0, "ScrollParent", "s", WS_POPUP | WS_VISIBLE, 500, 0, 300, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    // A vertical bar 17 wide and 217 high: arrows of 17, a track of 183.
    HWND h = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 17, 217, hParent, nullptr,
                            nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_CTL, &si, TRUE);
    EXPECT_EQ(GetScrollPos(h, SB_CTL), 0);
    EXPECT_EQ(SetScrollPos(h, SB_CTL, 500, TRUE), 0);
    EXPECT_EQ(GetScrollPos(h, SB_CTL), 90);   // max less page plus one
    SetScrollPos(h, SB_CTL, 0, TRUE);
    Headless::RunUntilIdle();

    g_scrolls.clear();
    Headless::Click(Headless::Left, 508, 5);   // the upper arrow
    Headless::RunUntilIdle();
    Headless::Click(Headless::Left, 508, 211);   // the lower arrow
    Headless::RunUntilIdle();
    Headless::Click(Headless::Left, 508, 150);   // the track below the thumb
    Headless::RunUntilIdle();
    EXPECT_EQ(g_scrolls, (std::vector<std::pair<UINT, int>>{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0},
                                                          {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));

    // Drag the thumb (at the top of the track) down by half its room, then release.
    g_scrolls.clear();
    Headless::MouseButton(Headless::Left, true, 508, 20);
    Headless::RunUntilIdle();
    Headless::MouseMove(508, 50);
    Headless::RunUntilIdle();
    SCROLLINFO track{sizeof track, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(h, SB_CTL, &track);
    Headless::MouseMove(508, 20 + 83);
    Headless::RunUntilIdle();
    Headless::MouseButton(Headless::Left, false, 508, 20 + 83);
    Headless::RunUntilIdle();
    ASSERT_GE(g_scrolls.size(), 4u);
    EXPECT_EQ(g_scrolls[0].first, UINT(SB_THUMBTRACK));
    EXPECT_EQ(track.nTrackPos, g_scrolls[0].second);
    EXPECT_EQ(track.nPos, 0);   // the bar moves only when its owner says so
    const auto last = g_scrolls[g_scrolls.size() - 2];
    EXPECT_EQ(last.first, UINT(SB_THUMBPOSITION));
    EXPECT_NEAR(last.second, 45, 1);
    EXPECT_EQ(g_scrolls.back().first, UINT(SB_ENDSCROLL));
    for (size_t i = 0; i + 2 < g_scrolls.size(); ++i)
        EXPECT_EQ(g_scrolls[i].first, UINT(SB_THUMBTRACK));

    // A window's own bar keeps its values.
    si = SCROLLINFO{sizeof si, SIF_ALL, -5, 5, 0, 3, 0};
    SetScrollInfo(hParent, SB_HORZ, &si, FALSE);
    int lo = 0, hi = 0;
    EXPECT_TRUE(GetScrollRange(hParent, SB_HORZ, &lo, &hi));
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(GetScrollPos(hParent, SB_HORZ), 3);
    EXPECT_EQ(GetScrollPos(hParent, SB_VERT), 0);
}

struct SOwnScroll {
    UINT msg;
    UINT code;
    int pos;
    LPARAM from;
    bool operator==(const SOwnScroll&) const = default;
};
std::vector<SOwnScroll> g_ownScrolls;
std::vector<UINT> g_ownMouse;   // mouse messages that reached the window's procedure
std::vector<SIZE> g_ownSizes;

LRESULT OwnBarsProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL || msg == WM_VSCROLL)
        g_ownScrolls.push_back({msg, LOWORD(wParam), static_cast<short>(HIWORD(wParam)), lParam});
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEMOVE)
        g_ownMouse.push_back(msg);
    if (msg == WM_SIZE)
        g_ownSizes.push_back(SIZE{LOWORD(lParam), HIWORD(lParam)});
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

TEST_F(ControlsTest, AWindowsOwnBarsTakeRoomDrawAndSendTheirCodesToTheWindow)
{
    RegisterTestClass("OwnBars", 0, OwnBarsProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HWND h = CreateWindowEx(0, "OwnBars", "b", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 500, 0, 300, 200,
                            nullptr, nullptr, nullptr, nullptr);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 300 - bar);
    EXPECT_EQ(rc.bottom, 200 - bar);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
    Headless::RunUntilIdle();
    // Drawn in the window's image beside the client area: the arrows in the button face colour.
    Gdiplus::Color c;
    Headless::WindowImage(h)->GetPixel(300 - 1, 5, &c);
    EXPECT_EQ(c.ToCOLORREF(), GetSysColor(COLOR_BTNSHADOW));   // the up arrow's frame
    Headless::WindowImage(h)->GetPixel(300 - bar / 2, bar / 2 - 4, &c);
    EXPECT_EQ(c.ToCOLORREF(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Headless::ClientPixel(h, rc.right - 1, 5), 0xFFFFFFu);

    // Clicks on the arrows and the track: the window hears the codes (no control handle), not the clicks.
    struct Case {
        POINT at;
        SOwnScroll want;
    } cases[] = {
        {{500 + 300 - bar / 2, 3}, {WM_VSCROLL, SB_LINEUP, 0, 0}},
        {{500 + 300 - bar / 2, 200 - bar - 3}, {WM_VSCROLL, SB_LINEDOWN, 0, 0}},
        {{500 + 300 - bar / 2, 120}, {WM_VSCROLL, SB_PAGEDOWN, 0, 0}},
        {{500 + 300 - bar - 3, 200 - bar / 2}, {WM_HSCROLL, SB_LINEDOWN, 0, 0}},
        {{500 + 3, 200 - bar / 2}, {WM_HSCROLL, SB_LINEUP, 0, 0}},
    };
    for (const Case& k : cases) {
        g_ownScrolls.clear();
        g_ownMouse.clear();
        Headless::Click(Headless::Left, k.at.x, k.at.y);
        Headless::RunUntilIdle();
        const SOwnScroll end{k.want.msg, SB_ENDSCROLL, 0, 0};
        EXPECT_EQ(g_ownScrolls, (std::vector<SOwnScroll>{k.want, end})) << k.at.x << "," << k.at.y;
        EXPECT_TRUE(g_ownMouse.empty()) << k.at.x << "," << k.at.y;
    }
    EXPECT_EQ(GetCapture(), nullptr);

    // Dragging the thumb: track positions while moving, the position at the release.
    g_ownScrolls.clear();
    const int x = 500 + 300 - bar / 2;
    Headless::MouseButton(Headless::Left, true, x, bar + 3);
    Headless::RunUntilIdle();
    Headless::MouseMove(x, bar + 40);
    Headless::RunUntilIdle();
    Headless::MouseButton(Headless::Left, false, x, bar + 40);
    Headless::RunUntilIdle();
    ASSERT_GE(g_ownScrolls.size(), 3u);
    EXPECT_EQ(g_ownScrolls[0].code, UINT(SB_THUMBTRACK));
    EXPECT_GT(g_ownScrolls[0].pos, 0);
    EXPECT_EQ(g_ownScrolls[g_ownScrolls.size() - 2].code, UINT(SB_THUMBPOSITION));
    EXPECT_EQ(g_ownScrolls[g_ownScrolls.size() - 2].pos, g_ownScrolls[0].pos);
    EXPECT_EQ(g_ownScrolls.back().code, UINT(SB_ENDSCROLL));
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);   // the window moves its bar itself

    // A held arrow repeats its code after a pause, until the pointer leaves it.
    g_ownScrolls.clear();
    const POINT down{x, 200 - bar - 3};
    Headless::MouseButton(Headless::Left, true, down.x, down.y);
    Headless::RunUntilIdle();
    Headless::Advance(150);
    EXPECT_EQ(g_ownScrolls.size(), 1u);   // the press alone before the pause
    Headless::Advance(200);
    const size_t held = g_ownScrolls.size();
    EXPECT_GE(held, 4u);
    for (const SOwnScroll& o : g_ownScrolls)
        EXPECT_EQ(o.code, UINT(SB_LINEDOWN));
    Headless::MouseMove(down.x, 60);   // onto the track
    Headless::Advance(200);
    EXPECT_EQ(g_ownScrolls.size(), held);
    Headless::MouseButton(Headless::Left, false, down.x, 60);
    Headless::Advance(200);
    ASSERT_EQ(g_ownScrolls.size(), held + 1);
    EXPECT_EQ(g_ownScrolls.back().code, UINT(SB_ENDSCROLL));

    // A range that fits its page takes the bar away and gives its room to the client area, unless
    // the caller asks to keep it disabled; ShowScrollBar brings it back.
    g_ownSizes.clear();
    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 300);
    EXPECT_EQ(GetWindowLongPtr(h, GWL_STYLE) & WS_VSCROLL, 0);
    ASSERT_FALSE(g_ownSizes.empty());
    EXPECT_EQ(g_ownSizes.back().cx, 300);
    si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 300 - bar);
    g_ownScrolls.clear();
    Headless::Click(Headless::Left, 500 + 300 - bar / 2, 3);   // a disabled arrow
    Headless::RunUntilIdle();
    EXPECT_TRUE(g_ownScrolls.empty());
    ShowScrollBar(h, SB_BOTH, FALSE);
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 300);
    EXPECT_EQ(rc.bottom, 200);
    DestroyWindow(h);
}
// A client area that sets the cross for every cursor question and move, whatever the hit code.
LRESULT CrossProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETCURSOR || msg == WM_MOUSEMOVE) {
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        if (msg == WM_MOUSEMOVE)
            g_ownMouse.push_back(msg);
        return TRUE;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

TEST_F(ControlsTest, TheBarsOfAWindowShowTheArrowWhateverItsClientAreaSets)
{
    RegisterTestClass("CrossBars", 0, CrossProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HWND h = CreateWindowEx(0, "CrossBars", "b", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 500, 0,
                            300, 200, nullptr, nullptr, nullptr, nullptr);
    HMENU hBar = CreateMenu();
    AppendMenu(hBar, MF_STRING, 201, "&Help");
    ASSERT_TRUE(SetMenu(h, hBar));
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
    Headless::RunUntilIdle();
    RECT rc;
    GetClientRect(h, &rc);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    struct Case {
        const char* where;
        POINT at;
        ECursorShape want;
    } cases[] = {
        {"client", {o.x + 50, o.y + 50}, ECursorShape::Cross},
        {"vertical bar", {o.x + rc.right + bar / 2, o.y + 40}, ECursorShape::Arrow},
        {"horizontal bar", {o.x + 60, o.y + rc.bottom + bar / 2}, ECursorShape::Arrow},
        {"menu bar", {o.x + 10, o.y - GetSystemMetrics(SM_CYMENU) / 2}, ECursorShape::Arrow},
        {"client again", {o.x + 51, o.y + 50}, ECursorShape::Cross},
    };
    for (const Case& c : cases) {
        g_ownMouse.clear();
        Headless::MouseMove(c.at.x, c.at.y);
        Headless::RunUntilIdle();
        EXPECT_EQ(CursorShapeOf(Headless::CurrentCursor()), c.want) << c.where;
        // Moves over the bars are the window's non-client moves, not its client area's.
        EXPECT_EQ(g_ownMouse.size(), c.want == ECursorShape::Cross ? 1u : 0u) << c.where;
    }
    DestroyWindow(h);
}


}  // namespace

// ---- icons ----

namespace {

// A 16 x 16 icon file: the left half opaque red, the right half transparent (32-bit pixels with
// alpha, an empty AND mask), as an icon editor writes one.
std::string WriteIconFile(const std::filesystem::path& path)
{
    std::string b;
    auto u16 = [&](unsigned v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>((v >> 8) & 0xFF); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    const unsigned pixels = 16 * 16 * 4, mask = 16 * 4, image = 40 + pixels + mask;
    u16(0); u16(1); u16(1);                                   // the directory: one icon
    b += static_cast<char>(16); b += static_cast<char>(16); b += '\0'; b += '\0';
    u16(1); u16(32); u32(image); u32(22);                     // its entry
    u32(40); u32(16); u32(32); u16(1); u16(32); u32(0); u32(pixels + mask); u32(0); u32(0); u32(0); u32(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool bRed = x < 8;
            b += '\0'; b += '\0'; b += bRed ? '\xFF' : '\0'; b += bRed ? '\xFF' : '\0';   // B G R A
        }
    b += std::string(mask, '\0');
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path.string();
}

// The same picture (left half red, right half clear) as an image editor's Python library writes it:
// one PNG-compressed image per size.
std::string WriteIconFileWithPil(const std::filesystem::path& path)
{
    const std::string script = path.string() + ".py";
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fputs("import sys\n"
               "from PIL import Image\n"
               "im = Image.new('RGBA', (32, 32), (0, 0, 0, 0))\n"
               "for y in range(32):\n"
               "    for x in range(16):\n"
               "        im.putpixel((x, y), (255, 0, 0, 255))\n"
               "im.save(sys.argv[1], sizes=[(16, 16), (32, 32)])\n", f);
    std::fclose(f);
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "python3-pil makes the icon file";
    return path.string();
}

TEST_F(ControlsTest, AnIconFromAFileShowsInAPictureControl)
{
    const auto dir = std::filesystem::temp_directory_path() / ("icon_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Case { const char* what; std::string file; };
    const Case cases[] = {
        {"bitmap images", WriteIconFile(dir / "export.ico")},
        {"PNG images in two sizes", WriteIconFileWithPil(dir / "pil.ico")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& file = c.file;
        EXPECT_EQ(reinterpret_cast<UINT_PTR>(ExtractIcon(nullptr, file.c_str(), static_cast<UINT>(-1))), 1u);   // one icon, whatever its sizes
        HICON hIcon = ExtractIcon(nullptr, file.c_str(), 0);
        ASSERT_NE(hIcon, nullptr);
        SIZE size{};
        ASSERT_TRUE(GetIconSize(hIcon, size));
        EXPECT_EQ(size.cx, 16);
        EXPECT_EQ(ExtractIcon(nullptr, file.c_str(), 1), nullptr);
        EXPECT_EQ(ExtractIcon(nullptr, (dir / "missing.ico").string().c_str(), 0), nullptr);
        HICON large = nullptr, small = nullptr;
        EXPECT_EQ(ExtractIconEx(file.c_str(), 0, &large, &small, 1), 1u);
        ASSERT_TRUE(GetIconSize(large, size));
        EXPECT_EQ(size.cx, GetSystemMetrics(SM_CXICON));
        DestroyIcon(large);
        DestroyIcon(small);

        HWND hPic = Make(WC_STATIC, SS_ICON, 50, 150, 16, 16, 30);
        SendMessage(hPic, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0);
        Headless::RunUntilIdle();
        EXPECT_EQ(Headless::ClientPixel(m_hParent, 50 + 3, 150 + 8), 0xFF0000u);   // the red half
        EXPECT_EQ(Headless::ClientPixel(m_hParent, 50 + 12, 150 + 8), Rgb(GetSysColor(COLOR_BTNFACE)));   // see-through
        DestroyWindow(hPic);
        EXPECT_TRUE(DestroyIcon(hIcon));
        EXPECT_FALSE(DestroyIcon(hIcon));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
