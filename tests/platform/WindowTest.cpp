#include <gtest/gtest.h>

#include "support/HeadlessFixture.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/Timers.h"
#include "platform/Check.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "plugin/Cursors.h"

namespace {

// What a test window does: fills its client area with its colour, answers and records.
struct SBehaviour {
    COLORREF fill = RGB(255, 255, 255);
    HCURSOR setCursor = nullptr;
    bool bKillTimerInHandler = false;
    int timerCount = 0;
    LRESULT answer = 0;
    POINT minTrack{0, 0}, maxTrack{0, 0};   // answered to WM_GETMINMAXINFO when set
};

std::map<HWND, SBehaviour>& Behaviours()
{
    static std::map<HWND, SBehaviour> s_map;
    return s_map;
}

LRESULT CALLBACK_TestProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto it = Behaviours().find(hWnd);
    SBehaviour* b = it == Behaviours().end() ? nullptr : &it->second;
    switch (msg) {
    case WM_PAINT:
        if (b) {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hWnd, &ps);
            RECT rc;
            GetClientRect(hWnd, &rc);
            HBRUSH hbr = CreateSolidBrush(b->fill);
            FillRect(hdc, &rc, hbr);
            DeleteObject(hbr);
            EndPaint(hWnd, &ps);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (b && b->setCursor) {
            SetCursor(b->setCursor);
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (b) {
            ++b->timerCount;
            if (b->bKillTimerInHandler)
                KillTimer(hWnd, wParam);
            return 0;
        }
        break;
    case WM_USER + 1:
        return b ? b->answer : 0;
    case WM_GETMINMAXINFO:
        if (b && b->maxTrack.x) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
            mmi->ptMinTrackSize = b->minTrack;
            mmi->ptMaxTrackSize = b->maxTrack;
            return 0;
        }
        break;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

class WindowTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        Behaviours().clear();
        RegisterTestClass("QnTest", 0, CALLBACK_TestProc);
        RegisterTestClass("QnTestDbl", CS_DBLCLKS, CALLBACK_TestProc);
    }
    HWND Top(int x, int y, int cx, int cy, COLORREF fill = RGB(255, 255, 255), const char* cls = "QnTest",
             DWORD style = WS_POPUP | WS_VISIBLE)
    {
        HWND h = CreateWindowEx(0, cls, "top", style, x, y, cx, cy, nullptr, nullptr, nullptr, nullptr);
        Behaviours()[h].fill = fill;
        return h;
    }
    HWND Child(HWND parent, int x, int y, int cx, int cy, COLORREF fill, const char* cls = "QnTest",
               DWORD extra = 0)
    {
        HWND h = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | extra, x, y, cx, cy, parent, nullptr, nullptr,
                                nullptr);
        Behaviours()[h].fill = fill;
        return h;
    }
    static std::vector<UINT> Messages(HWND h, std::initializer_list<UINT> only)
    {
        std::vector<UINT> out;
        for (const auto& m : Headless::TakeLog(h))
            if (std::find(only.begin(), only.end(), m.message) != only.end())
                out.push_back(m.message);
        return out;
    }
};

TEST_F(WindowTest, StaleHandlesFailCleanlyAndDestroyOrderIsChildrenInside)
{
    HWND top = Top(10, 10, 200, 100);
    HWND child = Child(top, 0, 0, 50, 50, RGB(0, 0, 255));
    Headless::StartLog(top);
    Headless::StartLog(child);
    EXPECT_TRUE(IsWindow(child));
    EXPECT_TRUE(IsChild(top, child));
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    RECT r;
    EXPECT_FALSE(GetWindowRect(child, &r));
    EXPECT_EQ(SendMessage(child, WM_USER + 1, 0, 0), 0);
    EXPECT_FALSE(PostMessage(top, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(top));
    // A new window in the same slot gets a new handle.
    HWND again = Top(0, 0, 10, 10);
    EXPECT_NE(again, top);
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(WindowTest, GeometryOfFramesChildrenAndLimits)
{
    HWND top = CreateWindowEx(0, "QnTest", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    RECT want{0, 0, 200, 100};
    ASSERT_TRUE(AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0));
    SetWindowPos(top, nullptr, 100, 50, want.right - want.left, want.bottom - want.top, SWP_NOZORDER);
    RECT rc;
    GetClientRect(top, &rc);
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 100);
    HWND child = Child(top, 20, 30, 40, 40, 0);
    POINT p{5, 5};
    ClientToScreen(child, &p);
    POINT q{0, 0};
    ClientToScreen(top, &q);
    EXPECT_EQ(p.x, q.x + 25);
    EXPECT_EQ(p.y, q.y + 35);
    POINT m{5, 5};
    MapWindowPoints(child, top, &m, 1);
    EXPECT_EQ(m.x, 25);
    EXPECT_EQ(m.y, 35);
    EXPECT_EQ(WindowFromPoint(p), child);
    EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
    MoveWindow(top, 0, 0, 100000, 20, TRUE);
    RECT wr;
    GetWindowRect(top, &wr);
    EXPECT_EQ(wr.right - wr.left, kMaxWindowSide);
    // Framed and sizable windows keep within the tracking sizes they answer; a plain popup or child
    // is sized as asked.
    struct STrackCase {
        DWORD style;
        int cx, cy;
        LONG wantCx, wantCy;
    } trackCases[] = {
        {WS_OVERLAPPEDWINDOW, 50, 40, 200, 100},  {WS_OVERLAPPEDWINDOW, 900, 800, 400, 300},
        {WS_POPUP | WS_THICKFRAME, 50, 500, 200, 300}, {WS_POPUP, 50, 40, 50, 40},
        {WS_CHILD, 900, 800, 900, 800},
    };
    for (const STrackCase& c : trackCases) {
        HWND h = CreateWindowEx(0, "QnTest", "t", c.style, 0, 0, 250, 150, (c.style & WS_CHILD) ? top : nullptr,
                                nullptr, nullptr, nullptr);
        Behaviours()[h].minTrack = POINT{200, 100};
        Behaviours()[h].maxTrack = POINT{400, 300};
        MoveWindow(h, 0, 0, c.cx, c.cy, TRUE);
        GetWindowRect(h, &wr);
        EXPECT_EQ(wr.right - wr.left, c.wantCx) << c.style;
        EXPECT_EQ(wr.bottom - wr.top, c.wantCy) << c.style;
        DestroyWindow(h);
    }
    MONITORINFO mi{sizeof mi, {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST), &mi));
    EXPECT_EQ(mi.rcMonitor.right, 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

struct SMouseCase {
    const char* name;
    const char* cls;
    ULONGLONG gapMs;
    int dx;
    std::vector<UINT> expected;
};

TEST_F(WindowTest, MouseSequencesOnAGrandchild)
{
    const std::vector<SMouseCase> cases = {
        {"double click", "QnTestDbl", 100, 0,
         {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"class without double clicks", "QnTest", 100, 0,
         {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"too late", "QnTestDbl", 600, 0, {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"too far", "QnTestDbl", 100, 5, {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Headless::Reset();
        HWND top = Top(100, 100, 300, 200);
        HWND mid = Child(top, 10, 10, 200, 150, RGB(0, 255, 0));
        HWND leaf = Child(mid, 20, 20, 100, 100, RGB(255, 0, 0), c.cls);
        Headless::RunUntilIdle();
        Headless::StartLog(leaf);
        // Leaf client (0,0) is screen (130, 130).
        Headless::MouseButton(Headless::Left, true, 140, 150);
        Headless::MouseMove(141, 150);
        Headless::MouseButton(Headless::Left, false, 141, 150);
        Headless::Advance(c.gapMs, c.gapMs);
        Headless::MouseButton(Headless::Left, true, 141 + c.dx, 150);
        Headless::MouseButton(Headless::Left, false, 141 + c.dx, 150);
        Headless::RunUntilIdle();
        auto log = Headless::TakeLog(leaf);
        std::vector<UINT> got;
        for (const auto& m : log) {
            if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && !(m.message == WM_MOUSEMOVE && got.size() != 1))
                got.push_back(m.message);
            if (m.message == WM_LBUTTONDOWN && got.size() == 1) {
                EXPECT_EQ(GET_X_LPARAM(m.lParam), 10);
                EXPECT_EQ(GET_Y_LPARAM(m.lParam), 20);
                EXPECT_EQ(m.wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(WindowTest, CaptureLeaveTrackingAndWheel)
{
    HWND top = Top(100, 100, 300, 200);
    HWND a = Child(top, 0, 0, 100, 100, 0);
    HWND b = Child(top, 150, 0, 100, 100, 0);
    Headless::RunUntilIdle();
    Headless::StartLog(a);
    SetCapture(a);
    Headless::MouseMove(500, 400);   // far outside a
    Headless::RunUntilIdle();
    auto log = Headless::TakeLog(a);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(GET_X_LPARAM(log.back().lParam), 400);
    EXPECT_EQ(GET_Y_LPARAM(log.back().lParam), 300);
    ReleaseCapture();
    EXPECT_EQ(Messages(a, {WM_CAPTURECHANGED}), std::vector<UINT>{WM_CAPTURECHANGED});

    Headless::MouseMove(110, 110);
    Headless::RunUntilIdle();
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, 0};
    TrackMouseEvent(&tme);
    Headless::TakeLog(a);
    Headless::MouseMove(120, 120);
    Headless::MouseMove(260, 110);   // into b
    Headless::MouseMove(270, 110);
    Headless::RunUntilIdle();
    EXPECT_EQ(Messages(a, {WM_MOUSELEAVE}), std::vector<UINT>{WM_MOUSELEAVE});

    // The wheel goes to the focus window; a get-message hook may send it to the window under the cursor.
    SetFocus(a);
    Headless::StartLog(b);
    Headless::Wheel(1, 260, 110);
    Headless::RunUntilIdle();
    auto wa = Headless::TakeLog(a);
    ASSERT_EQ(Messages(a, {WM_MOUSEWHEEL}).size(), 0u);
    bool bSeen = false;
    for (const auto& m : wa)
        if (m.message == WM_MOUSEWHEEL) {
            bSeen = true;
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wParam), 120);
            EXPECT_EQ(GET_X_LPARAM(m.lParam), 260);
        }
    EXPECT_TRUE(bSeen);
    static HHOOK s_hook;
    s_hook = SetWindowsHookEx(
        WH_GETMESSAGE,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            MSG* m = reinterpret_cast<MSG*>(l);
            if (code == HC_ACTION && m->message == WM_MOUSEWHEEL)
                m->hwnd = WindowFromPoint(m->pt);
            return CallNextHookEx(s_hook, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(s_hook, nullptr);
    Headless::Wheel(-1, 260, 110);
    Headless::RunUntilIdle();
    EXPECT_EQ(Messages(b, {WM_MOUSEWHEEL}), std::vector<UINT>{WM_MOUSEWHEEL});
    EXPECT_TRUE(UnhookWindowsHookEx(s_hook));
}

TEST_F(WindowTest, PaintingUnionValidateClipChildrenAndScreenshot)
{
    HWND top = Top(0, 0, 200, 100, RGB(255, 0, 0), "QnTest", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND child = Child(top, 50, 20, 40, 30, RGB(0, 0, 255));
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::ClientPixel(top, 10, 10), 0xFF0000u);
    EXPECT_EQ(Headless::ClientPixel(top, 60, 30), 0x0000FFu);
    EXPECT_EQ(Headless::ClientPixel(child, 0, 0), 0x0000FFu);
    EXPECT_EQ(Headless::ClientPixel(top, 90, 30), 0xFF0000u);
    const auto dir = std::filesystem::temp_directory_path() / ("qn_window_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "window.png").string();
    ASSERT_TRUE(Headless::SaveWindowPng(top, png));
    std::unique_ptr<Gdiplus::Bitmap> read(Gdiplus::Bitmap::FromFile(reinterpret_cast<const WCHAR*>(Utf8ToUtf16(png).c_str())));
    ASSERT_EQ(read->GetLastStatus(), Gdiplus::Ok);
    Gdiplus::Color c;
    read->GetPixel(60, 30, &c);
    EXPECT_EQ(c.GetValue() & 0xFFFFFF, 0x0000FFu);
    read->GetPixel(10, 10, &c);
    EXPECT_EQ(c.GetValue() & 0xFFFFFF, 0xFF0000u);
    std::filesystem::remove_all(dir);

    // Two invalidations, one WM_PAINT with their union; the clip-children parent leaves the child alone.
    Headless::StartLog(top);
    Headless::StartLog(child);
    RECT r1{0, 0, 10, 10}, r2{100, 50, 120, 60};
    InvalidateRect(top, &r1, TRUE);
    InvalidateRect(top, &r2, TRUE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(top, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 0);
    EXPECT_EQ(u.right, 120);
    EXPECT_EQ(u.bottom, 60);
    Headless::RunUntilIdle();
    EXPECT_EQ(Messages(top, {WM_PAINT}), std::vector<UINT>{WM_PAINT});
    EXPECT_TRUE(Messages(child, {WM_PAINT}).empty());
    InvalidateRect(top, nullptr, TRUE);
    ValidateRect(top, nullptr);
    Headless::RunUntilIdle();
    EXPECT_TRUE(Messages(top, {WM_PAINT}).empty());
    // The parent's full repaint does not cover the child.
    Behaviours()[top].fill = RGB(0, 255, 0);
    RECT all{0, 0, 200, 100};
    RedrawWindow(top, &all, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(Headless::ClientPixel(top, 10, 10), 0x00FF00u);
    EXPECT_EQ(Headless::ClientPixel(child, 5, 5), 0x0000FFu);
}

TEST_F(WindowTest, OrderAndTimersOnTheFakeClock)
{
    HWND top = Top(0, 0, 50, 50);
    Headless::RunUntilIdle();
    Headless::StartLog(top);
    SetTimer(top, 1, 100, nullptr);
    AdvanceFakeClock(150);
    PostMessage(top, WM_USER + 5, 0, 0);
    Headless::RunUntilIdle();
    EXPECT_EQ(Messages(top, {WM_USER + 5, WM_TIMER}), (std::vector<UINT>{WM_USER + 5, WM_TIMER}));
    Behaviours()[top].timerCount = 0;
    SetTimer(top, 1, 100, nullptr);
    Headless::Advance(1000);
    EXPECT_EQ(Behaviours()[top].timerCount, 10);
    // A loop blocked for ten periods finds one WM_TIMER.
    Behaviours()[top].timerCount = 0;
    AdvanceFakeClock(1000);
    Headless::RunUntilIdle();
    EXPECT_EQ(Behaviours()[top].timerCount, 1);
    // Killed in its own handler.
    Behaviours()[top].timerCount = 0;
    Behaviours()[top].bKillTimerInHandler = true;
    Headless::Advance(500);
    EXPECT_EQ(Behaviours()[top].timerCount, 1);
    // Dies with its window.
    SetTimer(top, 2, 10, nullptr);
    DestroyWindow(top);
    EXPECT_FALSE(KillTimer(top, 2));
    Headless::Advance(100);

    // The engine's windowless timers tick through the loop.
    struct STarget : IWindowsTimer {
        int ticks = 0;
        void OnTimer(CWindowsTimer*) override { ++ticks; }
    } target;
    Headless::RunUntilIdle();
    {
        CWindowsTimer timer(50, &target);
        Headless::Advance(500);
    }
    EXPECT_GE(target.ticks, 9);
    EXPECT_LE(target.ticks, 10);
}

struct SKeyCase {
    const char* name;
    std::vector<std::pair<UINT, bool>> keys;
    std::vector<std::pair<UINT, WPARAM>> expected;   // message, wParam
};

TEST_F(WindowTest, KeyboardRoutingCharactersAndSystemKeys)
{
    const std::vector<SKeyCase> cases = {
        {"a", {{'A', true}, {'A', false}}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
        {"shift a",
         {{VK_SHIFT, true}, {'A', true}, {'A', false}, {VK_SHIFT, false}},
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_SHIFT}}},
        {"alt f",
         {{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_SYSCHAR, 'f'}, {WM_SYSKEYUP, 'F'}, {WM_SYSKEYUP, VK_MENU}}},
        {"f10", {{VK_F10, true}, {VK_F10, false}}, {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Headless::Reset();
        HWND top = Top(0, 0, 100, 100);
        HWND other = Child(top, 0, 0, 10, 10, 0);
        HWND focus = Child(top, 20, 20, 10, 10, 0);
        SetFocus(focus);
        Headless::RunUntilIdle();
        Headless::StartLog(focus);
        Headless::StartLog(other);
        for (auto [vk, down] : c.keys)
            Headless::Key(vk, down);
        Headless::RunUntilIdle();
        std::vector<std::pair<UINT, WPARAM>> got;
        for (const auto& m : Headless::TakeLog(focus))
            if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
                got.emplace_back(m.message, m.wParam);
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(Headless::TakeLog(other).empty());
    }
}

TEST_F(WindowTest, KeyStatesRepeatsAndTheKeyboardHook)
{
    HWND top = Top(0, 0, 100, 100);
    SetFocus(top);
    // The key state follows the messages taken from the queue; the asynchronous state the keys.
    Headless::Key(VK_SHIFT, true);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    Headless::RunUntilIdle();
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    Headless::Key(VK_SHIFT, false);
    Headless::RunUntilIdle();
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    Headless::Key(VK_CAPITAL, true);
    Headless::Key(VK_CAPITAL, false);
    Headless::RunUntilIdle();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    EXPECT_EQ(TranslateKeyToChar('A', 0), 'A');   // Caps Lock on
    Headless::Key(VK_CAPITAL, true);
    Headless::Key(VK_CAPITAL, false);
    Headless::RunUntilIdle();

    // A held Shift repeats with bit 30 set; a hook that swallows repeats leaves one key-down.
    static HHOOK s_hook;
    s_hook = SetWindowsHookEx(
        WH_KEYBOARD,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            if (code == HC_ACTION && (l & (LPARAM(1) << 30)) && !(l & (LPARAM(1) << 31)))
                return 1;
            return CallNextHookEx(s_hook, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    Headless::StartLog(top);
    for (int i = 0; i < 4; ++i)
        Headless::Key(VK_SHIFT, true);
    Headless::Key(VK_SHIFT, false);
    Headless::RunUntilIdle();
    EXPECT_EQ(Messages(top, {WM_KEYDOWN, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    UnhookWindowsHookEx(s_hook);
    Headless::StartLog(top);
    for (int i = 0; i < 3; ++i)
        Headless::Key(VK_SHIFT, true);
    Headless::RunUntilIdle();
    auto log = Headless::TakeLog(top);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_FALSE(log[0].lParam & (LPARAM(1) << 30));
    EXPECT_TRUE(log[2].lParam & (LPARAM(1) << 30));
    Headless::Key(VK_SHIFT, false);
}

TEST_F(WindowTest, UsLayoutTables)
{
    struct {
        char ch;
        SHORT scan;
    } scans[] = {{'a', 'A'}, {'A', 0x100 | 'A'}, {'1', '1'}, {'!', 0x100 | '1'}, {';', VK_OEM_1},
                 {':', 0x100 | VK_OEM_1}, {' ', VK_SPACE}, {'?', 0x100 | VK_OEM_2}, {'\x01', 0x200 | 'A'}};
    for (auto s : scans)
        EXPECT_EQ(VkKeyScan(s.ch), s.scan) << s.ch;
    BYTE keys[256] = {};
    WORD ch = 0;
    EXPECT_EQ(ToAscii('Q', 0x10, keys, &ch, 0), 1);
    EXPECT_EQ(ch, 'q');
    keys[VK_SHIFT] = 0x80;
    EXPECT_EQ(ToAscii(VK_OEM_7, 0x28, keys, &ch, 0), 1);
    EXPECT_EQ(ch, '"');
    EXPECT_EQ(ToAscii(VK_F5, 0x3F, keys, &ch, 0), 0);
    EXPECT_EQ(MapVirtualKey('A', MAPVK_VK_TO_VSC), 0x1Eu);
    EXPECT_EQ(MapVirtualKey(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
    EXPECT_EQ(MapVirtualKey(VK_OEM_COMMA, MAPVK_VK_TO_CHAR), static_cast<UINT>(','));
}

TEST_F(WindowTest, MouseHookSwallowsAndGetMessageHookSeesPosts)
{
    HWND top = Top(0, 0, 100, 100);
    Headless::RunUntilIdle();
    static std::vector<UINT> s_seen;
    s_seen.clear();
    static HHOOK s_get, s_mouse;
    s_get = SetWindowsHookEx(
        WH_GETMESSAGE,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            s_seen.push_back(reinterpret_cast<MSG*>(l)->message);
            return CallNextHookEx(s_get, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    s_mouse = SetWindowsHookEx(
        WH_MOUSE, [](int, WPARAM w, LPARAM) -> LRESULT { return w == WM_RBUTTONDOWN ? 1 : 0; }, nullptr,
        GetCurrentThreadId());
    PostMessage(top, WM_USER + 7, 0, 0);
    Headless::StartLog(top);
    Headless::MouseButton(Headless::Right, true, 10, 10);
    Headless::MouseButton(Headless::Right, false, 10, 10);
    Headless::RunUntilIdle();
    EXPECT_NE(std::find(s_seen.begin(), s_seen.end(), static_cast<UINT>(WM_USER + 7)), s_seen.end());
    EXPECT_EQ(Messages(top, {WM_RBUTTONDOWN, WM_RBUTTONUP}), std::vector<UINT>{WM_RBUTTONUP});
    UnhookWindowsHookEx(s_get);
    UnhookWindowsHookEx(s_mouse);
}

TEST_F(WindowTest, CursorsFromSetCursorCountsAndWarps)
{
    HWND top = Top(0, 0, 100, 100);
    Behaviours()[top].setCursor = LoadCursor(nullptr, IDC_IBEAM);
    Headless::RunUntilIdle();
    Headless::MouseMove(50, 50);
    Headless::RunUntilIdle();
    EXPECT_EQ(CursorShapeOf(Headless::CurrentCursor()), ECursorShape::IBeam);
    for (UINT id : {5003u, 5004u, 5005u, 5006u, 5007u, 5008u, 5011u, 5012u, 5018u, 5019u, 5021u, 5022u, 5023u})
        EXPECT_NE(LoadCursor(nullptr, MAKEINTRESOURCE(id)), nullptr) << id;
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    Headless::StartLog(top);
    SetCursorPos(20, 30);
    Headless::RunUntilIdle();
    auto log = Headless::TakeLog(top);
    bool bMove = false;
    for (const auto& m : log)
        bMove = bMove || (m.message == WM_MOUSEMOVE && GET_X_LPARAM(m.lParam) == 20 && GET_Y_LPARAM(m.lParam) == 30);
    EXPECT_TRUE(bMove);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 20);
}

TEST_F(WindowTest, OtherThreadsSendInvalidateAndAreRefusedPainting)
{
    HWND top = Top(0, 0, 100, 100, RGB(10, 20, 30));
    Behaviours()[top].answer = 1234;
    Headless::RunUntilIdle();
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> bDone{false};
    std::thread worker([&] {
        answer = SendMessage(top, WM_USER + 1, 0, 0);
        bDone = true;
    });
    for (int i = 0; i < 5000 && !bDone; ++i) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(answer.load(), 1234);

    // An invalidation from a worker wakes a blocked loop, which paints.
    Headless::StartLog(top);
    std::thread inv([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        InvalidateRect(top, nullptr, FALSE);
        PostMessage(top, WM_USER + 9, 0, 0);
    });
    MSG m;
    bool bPainted = false;
    for (int i = 0; i < 3 && !bPainted; ++i) {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        bPainted = m.message == WM_PAINT;
        DispatchMessage(&m);
    }
    inv.join();
    EXPECT_TRUE(bPainted);

    // Painting from a worker is refused with the check's text, and draws nothing.
    TakeDebugOutput();
    std::thread painter([&] {
        HDC hdc = GetDC(top);
        EXPECT_EQ(hdc, nullptr);
        EXPECT_FALSE(UpdateWindow(top));
    });
    painter.join();
    bool bText = false;
    for (const CString& s : TakeDebugOutput())
        bText = bText || std::string(static_cast<const char*>(s)).find("CWnd::GetDC>") != std::string::npos;
    EXPECT_TRUE(bText);
    EXPECT_EQ(Headless::ClientPixel(top, 5, 5), 0x0A141Eu);
}

TEST_F(WindowTest, MemoryDcBlitAndWindowOrigin)
{
    HWND top = Top(0, 0, 100, 100, RGB(255, 255, 255));
    Headless::RunUntilIdle();
    HDC hdc = GetDC(top);
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bmp = CreateCompatibleBitmap(hdc, 20, 20);
    HGDIOBJ old = SelectObject(mem, bmp);
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    RECT half{0, 0, 10, 20};
    FillRect(mem, &half, red);
    SetPixel(mem, 15, 5, RGB(1, 2, 3));
    ASSERT_TRUE(BitBlt(hdc, 40, 40, 20, 20, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(Headless::ClientPixel(top, 40, 40), 0xC80000u);
    EXPECT_EQ(Headless::ClientPixel(top, 49, 59), 0xC80000u);
    EXPECT_EQ(Headless::ClientPixel(top, 50, 40), 0x000000u);
    EXPECT_EQ(Headless::ClientPixel(top, 55, 45), 0x010203u);
    EXPECT_EQ(Headless::ClientPixel(top, 60, 40), 0xFFFFFFu);
    EXPECT_FALSE(BitBlt(hdc, 0, 0, 5, 5, mem, 0, 0, SRCINVERT));
    // The window origin shifts what is drawn; a clip keeps the rest.
    SetWindowOrgEx(hdc, -5, -7, nullptr);
    RECT dot{0, 0, 2, 2};
    FillRect(hdc, &dot, red);
    EXPECT_EQ(Headless::ClientPixel(top, 5, 7), 0xC80000u);
    EXPECT_EQ(Headless::ClientPixel(top, 4, 7), 0xFFFFFFu);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    ExcludeClipRect(hdc, 80, 80, 90, 90);
    RECT big{75, 75, 95, 95};
    FillRect(hdc, &big, red);
    EXPECT_EQ(Headless::ClientPixel(top, 76, 76), 0xC80000u);
    EXPECT_EQ(Headless::ClientPixel(top, 85, 85), 0xFFFFFFu);
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(bmp));
    DeleteDC(mem);
    ReleaseDC(top, hdc);
    DeleteObject(red);
}

// A device context keeps its drawing state between calls; each call still sees the bitmap as it
// is now (written by others meanwhile, or another one selected) and its own clip and origin only.
TEST_F(WindowTest, MemoryDcDrawingsFollowBitmapClipOriginAndOutsideWrites)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    HBITMAP first = CreateCompatibleBitmap(mem, 40, 20);
    HBITMAP green = CreateCompatibleBitmap(other, 40, 20);
    HGDIOBJ oldMem = SelectObject(mem, first);
    HGDIOBJ oldOther = SelectObject(other, green);
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    HBRUSH greenBrush = CreateSolidBrush(RGB(0, 160, 0));
    const RECT all{0, 0, 40, 20};
    FillRect(other, &all, greenBrush);
    FillRect(mem, &all, red);

    // A clipped, opaque text leaves no clip behind.
    SetBkColor(mem, RGB(255, 255, 0));
    const RECT box{0, 0, 4, 4};
    ExtTextOut(mem, 0, 0, ETO_CLIPPED | ETO_OPAQUE, &box, "W", 1, nullptr);
    EXPECT_EQ(GetPixel(mem, 10, 10), RGB(200, 0, 0));
    FillRect(mem, &all, blue);
    EXPECT_EQ(GetPixel(mem, 10, 10), RGB(0, 0, 200));

    // A clipped text is cut at its rectangle, which moves with the origin.
    SetBkMode(mem, TRANSPARENT);
    SetViewportOrgEx(mem, 7, 0, nullptr);
    const RECT cut{0, 0, 6, 20};
    ExtTextOut(mem, 0, 2, ETO_CLIPPED, &cut, "WWWW", 4, nullptr);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    int inside = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            (x >= 7 && x < 13 ? inside : outside) += GetPixel(mem, x, y) != RGB(0, 0, 200);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    SetBkMode(mem, OPAQUE);

    // Pixels blitted in from outside stay under a transparent text drawn over them.
    BitBlt(mem, 0, 0, 40, 20, other, 0, 0, SRCCOPY);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, RGB(0, 0, 0));
    TextOut(mem, 20, 2, "i", 1);
    EXPECT_EQ(GetPixel(mem, 35, 18), RGB(0, 160, 0));
    EXPECT_EQ(GetPixel(mem, 2, 2), RGB(0, 160, 0));

    // Another bitmap: the drawing lands in it, the first one keeps its pixels.
    HBITMAP second = CreateCompatibleBitmap(mem, 40, 20);
    SelectObject(mem, second);
    FillRect(mem, &all, red);
    EXPECT_EQ(GetPixel(mem, 5, 5), RGB(200, 0, 0));
    SelectObject(mem, first);
    EXPECT_EQ(GetPixel(mem, 5, 5), RGB(0, 160, 0));
    SelectObject(mem, second);
    EXPECT_TRUE(DeleteObject(first));

    // The origin and the clip as they are at each call.
    SetViewportOrgEx(mem, 10, 5, nullptr);
    const RECT dot{0, 0, 2, 2};
    FillRect(mem, &dot, blue);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(mem, 10, 5), RGB(0, 0, 200));
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(200, 0, 0));
    IntersectClipRect(mem, 0, 0, 20, 20);
    FillRect(mem, &all, greenBrush);
    EXPECT_EQ(GetPixel(mem, 19, 10), RGB(0, 160, 0));
    EXPECT_EQ(GetPixel(mem, 20, 10), RGB(200, 0, 0));

    SelectObject(mem, oldMem);
    SelectObject(other, oldOther);
    DeleteObject(second);
    DeleteObject(green);
    for (HBRUSH b : {red, blue, greenBrush})
        DeleteObject(b);
    DeleteDC(other);
    DeleteDC(mem);
}

TEST_F(WindowTest, ARegionInvalidatesItsOwnPixelsNotItsBounds)
{
    HWND top = Top(0, 0, 100, 100, RGB(255, 255, 255));
    Headless::RunUntilIdle();
    // An L of two rectangles: the corner between them lies inside the bounds, outside the region.
    HRGN l = CreateRectRgn(0, 0, 60, 20);
    HRGN foot = CreateRectRgn(0, 20, 20, 60);
    CombineRgn(l, l, foot, RGN_OR);
    Behaviours()[top].fill = RGB(0, 0, 255);
    InvalidateRgn(top, l, FALSE);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(top, update, FALSE), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(update, 10, 50));
    EXPECT_FALSE(PtInRegion(update, 40, 40));
    RECT bounds;
    ASSERT_TRUE(GetUpdateRect(top, &bounds, FALSE));
    EXPECT_EQ(bounds.right, 60);
    EXPECT_EQ(bounds.bottom, 60);
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::ClientPixel(top, 50, 10), 0x0000FFu);
    EXPECT_EQ(Headless::ClientPixel(top, 10, 50), 0x0000FFu);
    EXPECT_EQ(Headless::ClientPixel(top, 40, 40), 0xFFFFFFu);
    EXPECT_EQ(GetUpdateRgn(top, update, FALSE), NULLREGION);
    // Validating a part of a region leaves the rest to paint.
    InvalidateRgn(top, l, FALSE);
    ValidateRgn(top, foot);
    EXPECT_FALSE(PtInRegion((GetUpdateRgn(top, update, FALSE), update), 10, 50));
    EXPECT_TRUE(PtInRegion(update, 50, 10));
    // RedrawWindow takes the region as it is too, with or without the children.
    for (UINT extra : {0u, static_cast<UINT>(RDW_NOCHILDREN)}) {
        ValidateRect(top, nullptr);
        RedrawWindow(top, nullptr, l, RDW_INVALIDATE | extra);
        EXPECT_EQ(GetUpdateRgn(top, update, FALSE), COMPLEXREGION) << extra;
        EXPECT_TRUE(PtInRegion(update, 10, 50)) << extra;
        EXPECT_FALSE(PtInRegion(update, 40, 40)) << extra;
    }
    RedrawWindow(top, nullptr, foot, RDW_VALIDATE);
    EXPECT_FALSE(PtInRegion((GetUpdateRgn(top, update, FALSE), update), 10, 50));
    EXPECT_TRUE(PtInRegion(update, 50, 10));
    DeleteObject(update);
    DeleteObject(foot);
    DeleteObject(l);
}

TEST_F(WindowTest, StyledPensDrawTheirPatternOneWidePenAndSolidWider)
{
    // A row of 48 pixels: 'x' ink, 'b' the background colour, '.' untouched.
    const std::string dash = std::string(18, 'x') + std::string(6, 'b');
    const std::string dashDot = "xxxxxxxxxbbbbbbxxxbbbbbb";
    struct Case {
        int style;
        int width;
        int bkMode;
        std::string row;
    } cases[] = {
        {PS_DASH, 1, OPAQUE, dash + dash},
        {PS_DOT, 1, OPAQUE, [] { std::string r; for (int i = 0; i < 8; ++i) r += "xxxbbb"; return r; }()},
        {PS_DASHDOT, 1, OPAQUE, dashDot + dashDot},
        {PS_DASHDOTDOT, 1, OPAQUE, [] { std::string r; for (int i = 0; i < 2; ++i) r += "xxxxxxxxxbbbxxxbbbxxxbbb"; return r; }()},
        {PS_DOT, 1, TRANSPARENT, [] { std::string r; for (int i = 0; i < 8; ++i) r += "xxx..."; return r; }()},
        {PS_DASH, 3, OPAQUE, std::string(48, 'x')},
        {PS_SOLID, 1, OPAQUE, std::string(48, 'x')},
    };
    HDC mem = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        HBITMAP bmp = CreateCompatibleBitmap(mem, 60, 20);
        HGDIOBJ oldBmp = SelectObject(mem, bmp);
        RECT all{0, 0, 60, 20};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(mem, &all, white);
        DeleteObject(white);
        HPEN pen = CreatePen(c.style, c.width, RGB(200, 0, 0));
        HGDIOBJ oldPen = SelectObject(mem, pen);
        SetBkMode(mem, c.bkMode);
        SetBkColor(mem, RGB(0, 0, 90));
        MoveToEx(mem, 0, 10, nullptr);
        LineTo(mem, 48, 10);
        std::string row;
        for (int x = 0; x < 48; ++x) {
            const COLORREF px = GetPixel(mem, x, 10);
            row += px == RGB(200, 0, 0) ? 'x' : px == RGB(0, 0, 90) ? 'b' : px == RGB(255, 255, 255) ? '.' : '?';
        }
        EXPECT_EQ(row, c.row) << c.style << " width " << c.width;
        EXPECT_EQ(GetPixel(mem, 48, 10), RGB(255, 255, 255));   // the end point is not drawn
        SelectObject(mem, oldPen);
        DeleteObject(pen);
        SelectObject(mem, oldBmp);
        DeleteObject(bmp);
    }
    // A rectangle's frame goes on with the pattern round its corners: a dotted 9 x 9 square.
    HBITMAP bmp = CreateCompatibleBitmap(mem, 20, 20);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    HPEN dot = CreatePen(PS_DOT, 1, RGB(200, 0, 0));
    HGDIOBJ oldPen = SelectObject(mem, dot);
    SelectObject(mem, GetStockObject(NULL_BRUSH));
    SetBkMode(mem, TRANSPARENT);
    Rectangle(mem, 0, 0, 10, 10);
    std::string top, right;
    for (int i = 0; i < 9; ++i) {
        top += GetPixel(mem, i, 0) == RGB(200, 0, 0) ? 'x' : '.';
        right += GetPixel(mem, 9, i) == RGB(200, 0, 0) ? 'x' : '.';
    }
    EXPECT_EQ(top, "xxx...xxx");
    EXPECT_EQ(right, "...xxx...");   // the tenth dot of the frame is the right side's first
    SelectObject(mem, oldPen);
    DeleteObject(dot);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
}

}  // namespace
