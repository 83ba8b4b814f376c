#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/Dialog.h"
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
