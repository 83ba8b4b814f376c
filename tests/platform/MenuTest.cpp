#include <gtest/gtest.h>

#include <thread>

#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Resources.h"
#include "support/HeadlessFixture.h"

namespace {

class MenuTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        Headless::ClearMenuAnswers();
        RegisterTestClass("MenuOwner", 0, DefWindowProc);
        m_hOwner = CreateWindowEx(0, "MenuOwner", "o", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        SetFocus(m_hOwner);   // keys reach a tracked menu as they would the focus
        m_hMenu = CreatePopupMenu();
        AppendMenu(m_hMenu, MF_STRING, 101, "&Open");
        AppendMenu(m_hMenu, MF_STRING | MF_CHECKED, 102, "Save\tCtrl+S");
        AppendMenu(m_hMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m_hMenu, MF_STRING | MF_GRAYED, 103, "Greyed");
        m_hSub = CreatePopupMenu();
        AppendMenu(m_hSub, MF_STRING, 0x12345678, "Deep");
        AppendMenu(m_hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_hSub), "More");
    }
    void TearDown() override
    {
        DestroyMenu(m_hMenu);
        Headless::ClearMenuAnswers();
        HeadlessTest::TearDown();
    }
    HWND m_hOwner = nullptr;
    HMENU m_hMenu = nullptr, m_hSub = nullptr;
};

TEST_F(MenuTest, ReturnCommandAnswersTheQueuedIdAndTheMenuReadsBack)
{
    struct Case {
        UINT_PTR queued;
        UINT_PTR expected;
    } cases[] = {
        {101, 101},
        {0x12345678, 0x12345678},   // 32 bits through return-command, from a submenu
        {103, 0},                   // greyed: never chosen
        {999, 0},                   // not in the menu
    };
    for (const Case& c : cases) {
        Headless::PushMenuAnswer(c.queued);
        EXPECT_EQ(TrackPopupMenuEx(m_hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 120, 130, m_hOwner, nullptr), c.expected)
            << c.queued;
    }
    EXPECT_EQ(TrackPopupMenu(m_hMenu, TPM_RETURNCMD, 0, 0, 0, m_hOwner, nullptr), 0);   // nothing queued
    const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
    ASSERT_EQ(shown.size(), 5u);
    const SShownMenu& m = shown[0];
    EXPECT_EQ(m.hOwner, m_hOwner);
    EXPECT_EQ(m.pt.x, 120);
    EXPECT_TRUE(m.trackFlags & TPM_RIGHTBUTTON);
    ASSERT_EQ(m.items.size(), 6u);
    EXPECT_EQ(m.items[0].text, "&Open");
    EXPECT_TRUE(m.items[1].flags & MF_CHECKED);
    EXPECT_TRUE(m.items[2].flags & MF_SEPARATOR);
    EXPECT_TRUE(m.items[3].flags & MF_GRAYED);
    EXPECT_TRUE(m.items[4].flags & MF_POPUP);
    EXPECT_EQ(m.items[5].depth, 1);
    EXPECT_EQ(m.items[5].id, 0x12345678u);
}

TEST_F(MenuTest, WithoutReturnCommandTheOwnerGetsTheLowWordAsCommand)
{
    Headless::PushMenuAnswer(0x12345678);
    Headless::StartLog(m_hOwner);
    EXPECT_TRUE(TrackPopupMenu(m_hMenu, TPM_LEFTALIGN, 10, 10, 0, m_hOwner, nullptr));
    Headless::RunUntilIdle();
    bool bInit = false, bCommand = false;
    for (const Headless::SLogged& l : Headless::TakeLog(m_hOwner)) {
        bInit = bInit || (l.message == WM_INITMENUPOPUP && l.wParam == reinterpret_cast<WPARAM>(m_hMenu));
        if (l.message == WM_COMMAND) {
            bCommand = true;
            EXPECT_EQ(l.wParam, 0x5678u);
        }
    }
    EXPECT_TRUE(bInit);
    EXPECT_TRUE(bCommand);
}

TEST_F(MenuTest, ClicksInTheShownMenuChooseAndOutsideCloseIt)
{
    // Row height 20 and a border of 1: the second row's middle is 31 below the menu's top.
    Headless::PushMenuAction([](HWND) {
        Headless::Click(Headless::Left, 160, 200 + 31);
        return Headless::kMenuRunLoop;
    });
    EXPECT_EQ(TrackPopupMenuEx(m_hMenu, TPM_RETURNCMD, 150, 200, m_hOwner, nullptr), 102u);
    Headless::PushMenuAction([](HWND) {
        Headless::Click(Headless::Left, 160, 200 + 60);   // the greyed row
        Headless::Click(Headless::Left, 5, 5);
        return Headless::kMenuRunLoop;
    });
    EXPECT_EQ(TrackPopupMenuEx(m_hMenu, TPM_RETURNCMD, 150, 200, m_hOwner, nullptr), 0u);
    Headless::PushMenuAction([](HWND) {
        Headless::Key(VK_DOWN, true);
        Headless::Key(VK_DOWN, true);
        Headless::Key(VK_RETURN, true);
        return Headless::kMenuRunLoop;
    });
    EXPECT_EQ(TrackPopupMenuEx(m_hMenu, TPM_RETURNCMD, 150, 200, m_hOwner, nullptr), 102u);
}

// 0x00RRGGBB of a COLORREF, as the screen's pixels read.
DWORD Rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

TEST_F(MenuTest, MenuBarBreakDrawsTwoColumnsSideBySide)
{
    HMENU h = CreatePopupMenu();
    AppendMenu(h, MF_STRING, 1, "One");
    AppendMenu(h, MF_STRING, 2, "Two");
    AppendMenu(h, MF_STRING | MF_MENUBARBREAK, 3, "Three");
    RECT rcMenu{};
    std::vector<int> lines;
    int inkLeftRow2 = 0, inkRightRow2 = 0;
    Headless::PushMenuAction([&](HWND hMenuWnd) {
        GetWindowRect(hMenuWnd, &rcMenu);
        auto shot = Headless::CaptureScreen();   // as the user sees it
        auto at = [&](int x, int y) {
            Gdiplus::Color c;
            shot->GetPixel(x, y, &c);
            return c.GetValue() & 0xFFFFFF;
        };
        for (int x = rcMenu.left + 2; x < rcMenu.right - 2; ++x)
            if (at(x, rcMenu.top + 30) == Rgb(GetSysColor(COLOR_BTNSHADOW)))
                lines.push_back(x);
        if (lines.size() == 1)
            for (int y = rcMenu.top + 22; y < rcMenu.top + 40; ++y) {
                for (int x = rcMenu.left + 2; x < lines[0]; ++x)
                    inkLeftRow2 += at(x, y) != Rgb(GetSysColor(COLOR_MENU));
                for (int x = lines[0] + 1; x < rcMenu.right - 2; ++x)
                    inkRightRow2 += at(x, y) != Rgb(GetSysColor(COLOR_MENU));
            }
        return UINT_PTR(3);
    });
    EXPECT_EQ(TrackPopupMenuEx(h, TPM_RETURNCMD, 50, 50, m_hOwner, nullptr), 3u);
    // Two rows high, one bar between the columns; "Two" under "One", nothing under "Three".
    EXPECT_EQ(rcMenu.bottom - rcMenu.top, 2 * 20 + 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(inkLeftRow2, 10);
    EXPECT_EQ(inkRightRow2, 0);
    const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].items[2].column, 1);
    EXPECT_EQ(shown[0].items[1].column, 0);
    DestroyMenu(h);
}

TEST_F(MenuTest, EditingCallsAndBadArguments)
{
    EXPECT_EQ(GetMenuItemCount(m_hMenu), 5);
    EXPECT_EQ(GetMenuItemID(m_hMenu, 4), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(m_hMenu, 9), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(m_hMenu, 4), m_hSub);
    EXPECT_EQ(GetSubMenu(m_hMenu, 40), nullptr);
    EXPECT_EQ(EnableMenuItem(m_hMenu, 103, MF_ENABLED), UINT(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(m_hMenu, 555, MF_GRAYED), static_cast<UINT>(-1));
    EXPECT_EQ(CheckMenuItem(m_hMenu, 0x12345678, MF_CHECKED), DWORD(MF_UNCHECKED));   // found in the submenu
    EXPECT_TRUE(GetMenuState(m_hSub, 0, MF_BYPOSITION) & MF_CHECKED);
    char buf[8];
    EXPECT_EQ(GetMenuString(m_hMenu, 102, buf, sizeof buf, MF_BYCOMMAND), 7);
    EXPECT_STREQ(buf, "Save\tCt");
    EXPECT_EQ(GetMenuString(m_hMenu, 102, nullptr, 0, MF_BYCOMMAND), 11);
    EXPECT_TRUE(InsertMenu(m_hMenu, 0, MF_BYPOSITION | MF_STRING, 100, "First"));
    EXPECT_EQ(GetMenuItemID(m_hMenu, 0), 100u);
    EXPECT_TRUE(ModifyMenu(m_hMenu, 100, MF_BYCOMMAND | MF_STRING, 110, "Changed"));
    EXPECT_EQ(GetMenuItemID(m_hMenu, 0), 110u);
    EXPECT_TRUE(RemoveMenu(m_hMenu, 5, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(m_hSub));   // removed, not destroyed
    EXPECT_TRUE(AppendMenu(m_hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_hSub), "Back"));
    EXPECT_TRUE(DeleteMenu(m_hMenu, 5, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(m_hSub));   // deleted with its item
    EXPECT_FALSE(AppendMenu(m_hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_hSub), "Stale"));
    EXPECT_FALSE(AppendMenu(m_hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_hMenu), "Itself"));
    EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(1234)), -1);
}

TEST_F(MenuTest, LoadMenuReadsTheTextFormAndTheFirstSubmenuOfABarIsShown)
{
    static const char kMenu[] = R"(
        BEGIN
          POPUP "&Edit"
          BEGIN
            MENUITEM "Cu&t\tCtrl+X", 57635
            MENUITEM SEPARATOR
            MENUITEM "&Undo", 57643, GRAYED
            MENUITEM "Wide ""quoted""", 57644, CHECKED, MENUBARBREAK
          END
        END)";
    static const char kBad[] = "BEGIN MENUITEM \"x\" 5 END";
    RegisterResource(RT_MENU, 31001, kMenu, sizeof kMenu - 1);
    RegisterResource(RT_MENU, 31002, kBad, sizeof kBad - 1);
    HMENU hBar = LoadMenu(nullptr, MAKEINTRESOURCE(31001));
    ASSERT_NE(hBar, nullptr);
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(31002)), nullptr);
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(31003)), nullptr);
    HMENU hEdit = GetSubMenu(hBar, 0);
    ASSERT_NE(hEdit, nullptr);
    EXPECT_EQ(GetMenuItemCount(hEdit), 4);
    Headless::PushMenuAnswer(57635);
    EXPECT_EQ(TrackPopupMenuEx(hEdit, TPM_RETURNCMD, 0, 0, m_hOwner, nullptr), 57635u);
    const auto shown = Headless::TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].items[0].text, "Cu&t\tCtrl+X");
    EXPECT_TRUE(shown[0].items[2].flags & MF_GRAYED);
    EXPECT_EQ(shown[0].items[3].text, "Wide \"quoted\"");
    EXPECT_EQ(shown[0].items[3].column, 1);
    DestroyMenu(hBar);
}

TEST_F(MenuTest, OffTheUserInterfaceThreadAMenuAnswersAtOnce)
{
    Headless::PushMenuAnswer(101);
    UINT_PTR r = 1;
    std::thread([&] { r = TrackPopupMenuEx(m_hMenu, TPM_RETURNCMD, 0, 0, nullptr, nullptr); }).join();
    EXPECT_EQ(r, 0u);
    bool bSaid = false;
    for (const CString& s : TakeDebugOutput())
        bSaid = bSaid || s.Find("TrackPopupMenu>") >= 0;
    EXPECT_TRUE(bSaid);
}

}  // namespace

namespace {

TEST_F(MenuTest, CMenuOwnsWhatItCreatesAndBorrowsSubmenus)
{
    HMENU hKept;
    {
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, 7, "Seven");
        CMenu sub;
        sub.CreatePopupMenu();
        sub.AppendMenu(MF_STRING, 8, "Eight");
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "Sub");
        CMenu* pSub = menu.GetSubMenu(1);
        ASSERT_NE(pSub, nullptr);
        CString s;
        EXPECT_EQ(pSub->GetMenuString(0, s, MF_BYPOSITION), 5);
        EXPECT_EQ(s, CString("Eight"));
        hKept = pSub->m_hMenu;
        Headless::PushMenuAnswer(8);
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, CWnd::FromHandle(m_hOwner)), 8);
    }
    EXPECT_FALSE(IsMenu(hKept));   // destroyed with its owner
}

}  // namespace

namespace {

void Press(UINT vk)
{
    Headless::Key(vk, true);
    Headless::Key(vk, false);
}

// A menu opens at the point where it fits the work area, to the point's left or above it where it
// would cross the work area's right or bottom edge, and never outside.
TEST_F(MenuTest, AMenuOpensInsideTheWorkAreaFlippedAtItsEdges)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi));
    const RECT wa = mi.rcWork;
    struct Case {
        const char* what;
        POINT at;
        bool bLeftOfPoint, bAbovePoint;
    } cases[] = {
        {"room to the right and below", {wa.left + 300, wa.top + 300}, false, false},
        {"at the right edge", {wa.right - 10, wa.top + 300}, true, false},
        {"at the bottom edge", {wa.left + 300, wa.bottom - 10}, false, true},
        {"in the corner", {wa.right - 10, wa.bottom - 10}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT r{};
        Headless::PushMenuAction([&](HWND hMenuWnd) {
            GetWindowRect(hMenuWnd, &r);
            return UINT_PTR(0);
        });
        TrackPopupMenuEx(m_hMenu, TPM_RETURNCMD, c.at.x, c.at.y, m_hOwner, nullptr);
        EXPECT_GE(r.left, wa.left);
        EXPECT_GE(r.top, wa.top);
        EXPECT_LE(r.right, wa.right);
        EXPECT_LE(r.bottom, wa.bottom);
        EXPECT_EQ(c.bLeftOfPoint ? r.right : r.left, c.at.x);
        EXPECT_EQ(c.bAbovePoint ? r.bottom : r.top, c.at.y);
    }
}

TEST_F(MenuTest, SubmenusOpenOnScreenByPointerAndKeys)
{
    // Rows of 20 under a border of 1: "More" is the fifth row (68 to 88); its submenu opens right of
    // the menu, level with it.
    struct Case {
        const char* what;
        std::function<void(const RECT& menu)> input;
        UINT_PTR expected;
    } cases[] = {
        {"pointing opens, a click in the submenu chooses",
         [](const RECT& r) {
             Headless::MouseMove(r.left + 10, r.top + 1 + 78);
             Headless::MouseMove(r.right + 20, r.top + 68 + 11);
             Headless::Click(Headless::Left, r.right + 20, r.top + 68 + 11);
         },
         0x12345678},
        {"Right opens with its first item hot",
         [](const RECT&) {
             Press(VK_UP);
             Press(VK_RIGHT);
             Press(VK_RETURN);
         },
         0x12345678},
        {"Escape and Left go back to the parent",
         [](const RECT&) {
             for (UINT vk : {VK_UP, VK_RIGHT, VK_ESCAPE, VK_RIGHT, VK_LEFT, VK_UP, VK_UP, VK_RETURN})
                 Press(vk);
         },
         102},
        {"pointing at another item closes the submenu",
         [](const RECT& r) {
             Headless::MouseMove(r.left + 10, r.top + 1 + 78);
             Headless::MouseMove(r.left + 10, r.top + 1 + 10);
             Headless::Click(Headless::Left, r.right + 20, r.top + 68 + 11);   // where it was: outside now
         },
         0},
    };
    for (const Case& c : cases) {
        Headless::PushMenuAction([&](HWND hMenuWnd) {
            RECT r;
            GetWindowRect(hMenuWnd, &r);
            c.input(r);
            return Headless::kMenuRunLoop;
        });
        Headless::StartLog(m_hOwner);
        EXPECT_EQ(TrackPopupMenuEx(m_hMenu, TPM_RETURNCMD, 300, 300, m_hOwner, nullptr), c.expected) << c.what;
        bool bInitSub = false;
        for (const Headless::SLogged& l : Headless::TakeLog(m_hOwner))
            bInitSub = bInitSub || (l.message == WM_INITMENUPOPUP && l.wParam == reinterpret_cast<WPARAM>(m_hSub));
        EXPECT_TRUE(bInitSub) << c.what;
    }
}

TEST_F(MenuTest, MnemonicsChooseOpenOrCycle)
{
    HMENU hFile = CreatePopupMenu();
    AppendMenu(hFile, MF_STRING, 12, "&Save");
    AppendMenu(hFile, MF_STRING, 13, "Save &As...");
    HMENU h = CreatePopupMenu();
    AppendMenu(h, MF_POPUP, reinterpret_cast<UINT_PTR>(hFile), "&File");
    AppendMenu(h, MF_STRING, 14, "Salt && &Pepper");
    AppendMenu(h, MF_STRING | MF_GRAYED, 15, "&Grey");
    AppendMenu(h, MF_STRING, 16, "&Two");
    AppendMenu(h, MF_STRING, 17, "&Twice");
    struct Case {
        std::vector<UINT> keys;
        UINT_PTR expected;
    } cases[] = {
        {{'F', 'A'}, 13},                // into the submenu, then its item
        {{'P'}, 14},                     // "&&" is a plain '&'
        {{'S'}, 0},                      // no item has it
        {{'G'}, 0},                      // greyed: not chosen
        {{'T', 'T', VK_RETURN}, 17},     // two share it: each press moves on
    };
    for (const Case& c : cases) {
        Headless::PushMenuAction([&](HWND) {
            for (UINT vk : c.keys)
                Press(vk);
            return Headless::kMenuRunLoop;
        });
        EXPECT_EQ(TrackPopupMenuEx(h, TPM_RETURNCMD, 300, 300, m_hOwner, nullptr), c.expected) << c.keys[0];
    }
    DestroyMenu(h);
}

}  // namespace

namespace {

TEST_F(MenuTest, AWindowsMenuBarTakesRoomDrawsItsItemsAndOpensTheirMenus)
{
    HWND h = CreateWindowEx(0, "MenuOwner", "bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 400, 300, nullptr,
                            nullptr, nullptr, nullptr);
    RECT before, after;
    GetClientRect(h, &before);
    HMENU hBar = CreateMenu();
    AppendMenu(hBar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_hMenu), "&File");
    AppendMenu(hBar, MF_STRING, 201, "&Help");
    AppendMenu(hBar, MF_STRING | MF_GRAYED, 202, "Off");
    Headless::StartLog(h);
    ASSERT_TRUE(SetMenu(h, hBar));
    GetClientRect(h, &after);
    const int cyMenu = GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(after.bottom, before.bottom - cyMenu);
    bool bSized = false;
    for (const Headless::SLogged& l : Headless::TakeLog(h))
        bSized = bSized || (l.message == WM_SIZE && HIWORD(l.lParam) == after.bottom);
    EXPECT_TRUE(bSized);
    Headless::RunUntilIdle();

    // The bar lies between the caption and the client area, in the menu colour with its texts' ink.
    POINT client{0, 0};
    ClientToScreen(h, &client);
    RECT wr;
    GetWindowRect(h, &wr);
    const int barTop = client.y - wr.top - cyMenu;
    Gdiplus::Bitmap* img = Headless::WindowImage(h);
    ASSERT_NE(img, nullptr);
    int ink = 0, face = 0;
    for (int x = client.x - wr.left; x < client.x - wr.left + 40; ++x)
        for (int y = barTop; y < barTop + cyMenu - 1; ++y) {
            Gdiplus::Color c;
            img->GetPixel(x, y, &c);
            (c.ToCOLORREF() == GetSysColor(COLOR_MENU) ? face : ink) += 1;
        }
    EXPECT_GT(face, ink);
    EXPECT_GT(ink, 20);   // "File"

    // A click on "File" opens its menu under the item (the choice comes as WM_COMMAND); "Help" is a
    // command of its own; a greyed item does nothing.
    struct Case {
        int x;
        UINT_PTR queued;
        WPARAM command;   // 0: none
        bool bMenuShown;
    } cases[] = {
        {client.x + 12, 101, 101, true},
        {client.x + 12, 0, 0, true},
        {client.x + 50, 0, 201, false},
        {client.x + 85, 0, 0, false},
    };
    for (const Case& c : cases) {
        if (c.queued)
            Headless::PushMenuAnswer(c.queued);
        Headless::TakeShownMenus();
        Headless::StartLog(h);
        Headless::Click(Headless::Left, c.x, client.y - cyMenu / 2);
        Headless::RunUntilIdle();
        WPARAM command = 0;
        bool bInitMenu = false, bClientPress = false;
        for (const Headless::SLogged& l : Headless::TakeLog(h)) {
            command = l.message == WM_COMMAND ? l.wParam : command;
            bInitMenu = bInitMenu || (l.message == WM_INITMENU && l.wParam == reinterpret_cast<WPARAM>(hBar));
            bClientPress = bClientPress || l.message == WM_LBUTTONDOWN;
        }
        EXPECT_EQ(command, c.command) << c.x;
        EXPECT_FALSE(bClientPress) << c.x;
        const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
        ASSERT_EQ(shown.size(), c.bMenuShown ? 1u : 0u) << c.x;
        if (c.bMenuShown) {
            EXPECT_EQ(shown[0].pt.y, client.y);   // under the bar
            EXPECT_EQ(shown[0].items[0].text, "&Open");
            EXPECT_TRUE(bInitMenu);
        }
    }

    // Right in an open popup goes on to the bar's next popup (round past the command items); the
    // pointer onto another popup item of the bar switches to it.
    HMENU hEdit = CreatePopupMenu();
    AppendMenu(hEdit, MF_STRING, 301, "Cut");
    AppendMenu(hBar, MF_POPUP, reinterpret_cast<UINT_PTR>(hEdit), "&Edit");
    DrawMenuBar(h);
    Headless::TakeShownMenus();
    Headless::PushMenuAction([](HWND) {
        Headless::Key(VK_RIGHT, true);
        Headless::Key(VK_RIGHT, false);
        return Headless::kMenuRunLoop;
    });
    Headless::PushMenuAction([&](HWND) {
        Headless::MouseMove(client.x + 12, client.y - cyMenu / 2);
        return Headless::kMenuRunLoop;
    });
    Headless::PushMenuAnswer(101);
    Headless::StartLog(h);
    Headless::Click(Headless::Left, client.x + 12, client.y - cyMenu / 2);
    Headless::RunUntilIdle();
    std::vector<std::string> firstItems;
    for (const SShownMenu& m : Headless::TakeShownMenus())
        firstItems.push_back(m.items.empty() ? "" : m.items[0].text);
    EXPECT_EQ(firstItems, (std::vector<std::string>{"&Open", "Cut", "&Open"}));
    WPARAM command = 0;
    for (const Headless::SLogged& l : Headless::TakeLog(h))
        command = l.message == WM_COMMAND ? l.wParam : command;
    EXPECT_EQ(command, 101u);

    // Keys: Alt and an item's mnemonic opens that item.
    SetFocus(h);
    struct KeyCase {
        std::vector<UINT> keys;   // pressed in order, released in reverse
        UINT_PTR queued;
        const char* shownFirst;
    } keyCases[] = {{{VK_MENU, 'E'}, 301, "Cut"}, {{VK_MENU, 'Q'}, 0, nullptr}};
    for (const KeyCase& k : keyCases) {
        if (k.queued)
            Headless::PushMenuAnswer(k.queued);
        Headless::StartLog(h);
        for (UINT vk : k.keys)
            Headless::Key(vk, true);
        for (auto it = k.keys.rbegin(); it != k.keys.rend(); ++it)
            Headless::Key(*it, false);
        Headless::RunUntilIdle();
        const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
        ASSERT_EQ(shown.size(), k.shownFirst ? 1u : 0u) << k.keys.back();
        if (k.shownFirst) {
            EXPECT_EQ(shown[0].items[0].text, k.shownFirst);
        }
        command = 0;
        for (const Headless::SLogged& l : Headless::TakeLog(h))
            command = l.message == WM_COMMAND ? l.wParam : command;
        EXPECT_EQ(command, k.queued) << k.keys.back();
    }
    Headless::ClearMenuAnswers();

    // Alt or F10 pressed and released alone selects the bar: arrows move along it, Return, Down or a
    // letter open the hot item, Escape leaves; Alt with anything between selects nothing.
    const UINT kUp = 0x10000;   // a release of the key in the low bits
    struct AltCase {
        const char* name;
        std::vector<UINT> keys;
        std::vector<UINT_PTR> queued;   // the answers of the popups shown, in order
        std::vector<std::string> shownFirst;
        WPARAM command;
        bool bClientDown;               // the last key (Down) reached the window
    } altCases[] = {
        {"down", {VK_MENU, VK_MENU | kUp, VK_DOWN}, {101}, {"&Open"}, 101, false},
        {"right to a command item", {VK_MENU, VK_MENU | kUp, VK_RIGHT, VK_RETURN}, {}, {}, 201, false},
        {"left goes round", {VK_MENU, VK_MENU | kUp, VK_LEFT, VK_RETURN}, {301}, {"Cut"}, 301, false},
        {"letter alone", {VK_MENU, VK_MENU | kUp, 'E'}, {301}, {"Cut"}, 301, false},
        {"escape in the popup, back to the bar", {VK_MENU, VK_MENU | kUp, VK_DOWN, VK_LEFT, VK_RETURN},
         {Headless::kMenuRunLoop, 301}, {"&Open", "Cut"}, 301, false},
        {"escape leaves", {VK_MENU, VK_MENU | kUp, VK_ESCAPE, VK_DOWN}, {}, {}, 0, true},
        {"alt again leaves", {VK_MENU, VK_MENU | kUp, VK_MENU, VK_MENU | kUp, VK_DOWN}, {}, {}, 0, true},
        {"alt in the popup leaves", {VK_MENU, VK_MENU | kUp, VK_DOWN}, {Headless::kMenuRunLoop}, {"&Open"}, 0, true},
        {"shift between", {VK_MENU, VK_SHIFT, VK_SHIFT | kUp, VK_MENU | kUp, VK_DOWN}, {}, {}, 0, true},
        {"f10 opens nothing at once", {VK_F10, VK_F10 | kUp, VK_ESCAPE, VK_DOWN}, {}, {}, 0, true},
        {"f10 then down", {VK_F10, VK_F10 | kUp, VK_DOWN}, {101}, {"&Open"}, 101, false},
        {"f10 then a letter", {VK_F10, VK_F10 | kUp, 'E'}, {301}, {"Cut"}, 301, false},
        {"f10 again leaves", {VK_F10, VK_F10 | kUp, VK_F10, VK_F10 | kUp, VK_DOWN}, {}, {}, 0, true},
        {"alt+f10 selects nothing", {VK_MENU, VK_F10, VK_F10 | kUp, VK_MENU | kUp, VK_DOWN}, {}, {}, 0, true},
    };
    for (const AltCase& c : altCases) {
        for (UINT_PTR q : c.queued) {
            if (q == Headless::kMenuRunLoop)
                Headless::PushMenuAction([&c](HWND) {
                    // Out of the popup: Escape back to the bar, or Alt out of the menus and a Down after.
                    const UINT vk = c.command ? VK_ESCAPE : VK_MENU;
                    Headless::Key(vk, true);
                    Headless::Key(vk, false);
                    if (!c.command) {
                        Headless::Key(VK_DOWN, true);
                        Headless::Key(VK_DOWN, false);
                    }
                    return Headless::kMenuRunLoop;
                });
            else
                Headless::PushMenuAnswer(q);
        }
        Headless::TakeShownMenus();
        Headless::StartLog(h);
        for (UINT k : c.keys)
            Headless::Key(k & 0xFFFF, !(k & kUp));
        Headless::RunUntilIdle();
        std::vector<std::string> shown;
        for (const SShownMenu& m : Headless::TakeShownMenus())
            shown.push_back(m.items.empty() ? "" : m.items[0].text);
        EXPECT_EQ(shown, c.shownFirst) << c.name;
        command = 0;
        bool bClientDown = false;
        for (const Headless::SLogged& l : Headless::TakeLog(h)) {
            command = l.message == WM_COMMAND ? l.wParam : command;
            bClientDown = bClientDown || (l.message == WM_KEYDOWN && l.wParam == VK_DOWN);
        }
        EXPECT_EQ(command, c.command) << c.name;
        EXPECT_EQ(bClientDown, c.bClientDown) << c.name;
        Headless::ClearMenuAnswers();
    }

    // No menu, no room for it.
    SetMenu(h, nullptr);
    GetClientRect(h, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    DestroyWindow(h);
    RemoveMenu(hBar, 0, MF_BYPOSITION);   // the popup stays the fixture's
    DestroyMenu(hBar);
}

}  // namespace
