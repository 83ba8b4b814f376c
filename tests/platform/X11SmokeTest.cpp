#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/DragDrop.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/ImageList.h"
#include "platform/win32/Menu.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/CursorPicture.h"
#include "support/HeadlessFixture.h"

// Xlib last: its macros (None, Status) would clash with names above.
#include <gio/gio.h>

#include "support/Xvfb.h"
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#undef None
#undef Status

extern char** environ;

namespace {

// A press or release of button 1 as the X server would report it.
void SendButton(Display* d, Window xw, int type, int x, int y, int xRoot, int yRoot)
{
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = xw;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.button = 1;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = xRoot;
    e.xbutton.y_root = yRoot;
    e.xbutton.same_screen = True;
    XSendEvent(d, xw, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
}

void PaintClient(HWND h, COLORREF color)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH br = CreateSolidBrush(color);
    FillRect(hdc, &rc, br);
    DeleteObject(br);
    EndPaint(h, &ps);
}

LRESULT RedProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_PAINT) {
        PaintClient(h, RGB(255, 0, 0));
        return 0;
    }
    if (msg == WM_CLOSE)
        return 0;   // logged; the test decides
    return DefWindowProc(h, msg, w, l);
}

HCURSOR g_hWanted = nullptr;   // what CursorProc sets in WM_SETCURSOR

LRESULT CursorProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_SETCURSOR && g_hWanted) {
        SetCursor(g_hWanted);
        return TRUE;
    }
    return RedProc(h, msg, w, l);
}

// The cursor the server shows, as ARGB pixels with its hot spot.
struct SShown {
    int w = 0, h = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> argb;
    bool AllClear() const
    {
        for (uint32_t p : argb)
            if (p >> 24)
                return false;
        return true;
    }
};

SShown ShownCursor(Display* d)
{
    SShown s;
    XSync(d, False);
    if (XFixesCursorImage* img = XFixesGetCursorImage(d)) {
        s.w = img->width;
        s.h = img->height;
        s.hotX = img->xhot;
        s.hotY = img->yhot;
        for (int i = 0; i < s.w * s.h; ++i)
            s.argb.push_back(static_cast<uint32_t>(img->pixels[i]));
        XFree(img);
    }
    return s;
}

void SendKey(Display* d, Window xw, int type, unsigned keycode, unsigned state)
{
    XEvent k{};
    k.xkey.type = type;
    k.xkey.display = d;
    k.xkey.window = xw;
    k.xkey.root = DefaultRootWindow(d);
    k.xkey.keycode = keycode;
    k.xkey.state = state;
    k.xkey.same_screen = True;
    XSendEvent(d, xw, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &k);
}

class X11SmokeTest : public HeadlessTest {
protected:
    void TearDown() override
    {
        Headless::Reset();   // our windows go while the server still runs
        StopX11Backend();
        m_pServer.reset();
        HeadlessTest::TearDown();
    }
    std::unique_ptr<CXvfb> m_pServer;
    static constexpr const char* kNoServer = "Xvfb could not start on a free display; the X11 path is not checked here";
    // A private server with the back-end on it; false when the server cannot start.
    bool StartServer()
    {
        m_pServer = std::make_unique<CXvfb>();
        if (!m_pServer->Get())
            return false;
        ClearFakeClock();
        EXPECT_TRUE(StartX11Backend(m_pServer->Name().c_str()));
        return true;
    }
    // A managed window of 200 x 100 client pixels at 40, 30, shown on the server.
    HWND ShowClientWindow(WNDPROC proc)
    {
        RegisterTestClass(proc == RedProc ? "QnX11Red" : "QnX11Cursor", 0, proc);
        RECT want{0, 0, 200, 100};
        AdjustWindowRectEx(&want, WS_POPUP | WS_CAPTION, FALSE, 0);
        HWND h = CreateWindowEx(0, proc == RedProc ? "QnX11Red" : "QnX11Cursor", "X11 test",
                                WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 30, want.right - want.left,
                                want.bottom - want.top, nullptr, nullptr, nullptr, nullptr);
        PumpFor(m_pServer->Get(), 300);
        return h;
    }
    // A host's window of 300 x 200 at 100, 80, made by another connection, and our red window of
    // 120 x 60 set into it at 10, 20 (xw 0 when it is not shown there).
    HWND SetIntoHost(Window& host, Window& xw)
    {
        Display* d = m_pServer->Get();
        RegisterTestClass("QnX11Red", 0, RedProc);
        host = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 80, 300, 200, 0, 0, 0x404040);
        XMapWindow(d, host);
        XSync(d, False);
        xw = 0;
        HWND hHost = AttachForeignWindow(host);
        HWND h = CreateWindowEx(0, "QnX11Red", "", WS_POPUP, 0, 0, 120, 60, nullptr, nullptr, nullptr, nullptr);
        if (!hHost || !SetParent(h, hHost))
            return h;
        SetWindowPos(h, nullptr, 10, 20, 120, 60, SWP_NOZORDER | SWP_SHOWWINDOW);
        PumpFor(d, 300);
        xw = X11WindowOf(h);
        return h;
    }
    // Another program's window that takes the keyboard (the caller destroys it).
    static Window TakeKeyboardElsewhere(Display* d)
    {
        Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 300, 50, 50, 0, 0, 0);
        XMapWindow(d, other);
        XSync(d, False);
        XSetInputFocus(d, other, RevertToParent, CurrentTime);
        PumpFor(d, 300);
        return other;
    }
    // The red client window and the X window that shows it (0 when it is not shown).
    HWND ShowRedWindow(Window& xw)
    {
        HWND h = ShowClientWindow(RedProc);
        xw = X11WindowOf(h);
        return h;
    }
    static void PumpFor(Display* d, int ms)
    {
        for (int i = 0; i < ms / 5; ++i) {
            XSync(d, False);
            PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(X11SmokeTest, WindowsPixelsInputCloseAndPopups)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    RegisterTestClass("QnX11Red", 0, RedProc);
    RECT want{0, 0, 200, 100};
    AdjustWindowRectEx(&want, WS_POPUP | WS_CAPTION, FALSE, 0);
    HWND h = CreateWindowEx(0, "QnX11Red", "X11 test", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 30,
                            want.right - want.left, want.bottom - want.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    Display* d = m_pServer->Get();
    PumpFor(d, 300);
    const Window xw = X11WindowOf(h);
    ASSERT_NE(xw, 0u);
    POINT client{0, 0};
    ClientToScreen(h, &client);
    RECT wr;
    GetWindowRect(h, &wr);
    const int cx = client.x - wr.left, cy = client.y - wr.top;   // the client area inside the X window
    XImage* img = XGetImage(d, xw, cx + 100, cy + 50, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, 0, 0) & 0xFFFFFF, 0xFF0000u);
    XDestroyImage(img);

    // A click and a key sent to the window arrive with client coordinates and the key code.
    Headless::StartLog(h);
    SendButton(d, xw, ButtonPress, cx + 20, cy + 30, client.x + 20, client.y + 30);
    SendButton(d, xw, ButtonRelease, cx + 20, cy + 30, client.x + 20, client.y + 30);
    SetFocus(h);
    XEvent k{};
    k.xkey.type = KeyPress;
    k.xkey.display = d;
    k.xkey.window = xw;
    k.xkey.root = DefaultRootWindow(d);
    k.xkey.keycode = XKeysymToKeycode(d, XK_a);
    k.xkey.same_screen = True;
    XSendEvent(d, xw, True, KeyPressMask, &k);
    XEvent c{};
    c.xclient.type = ClientMessage;
    c.xclient.window = xw;
    c.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    c.xclient.format = 32;
    c.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, xw, False, NoEventMask, &c);
    XFlush(d);
    PumpFor(d, 300);
    bool bDown = false, bKey = false, bClose = false;
    for (const auto& m : Headless::TakeLog(h)) {
        if (m.message == WM_LBUTTONDOWN) {
            bDown = true;
            EXPECT_EQ(GET_X_LPARAM(m.lParam), 20);
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), 30);
        }
        bKey = bKey || (m.message == WM_KEYDOWN && m.wParam == 'A');
        bClose = bClose || m.message == WM_CLOSE;
    }
    EXPECT_TRUE(bDown);
    EXPECT_TRUE(bKey);
    EXPECT_TRUE(bClose);

    // A popup without a caption is an override-redirect window at its screen place.
    HWND pop = CreateWindowEx(WS_EX_TOOLWINDOW, "QnX11Red", "", WS_POPUP | WS_VISIBLE, 300, 200, 50, 40, nullptr,
                              nullptr, nullptr, nullptr);
    PumpFor(d, 200);
    const Window xp = X11WindowOf(pop);
    ASSERT_NE(xp, 0u);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, xp, &a));
    EXPECT_TRUE(a.override_redirect);
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, xp, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
    EXPECT_EQ(rx, 300);
    EXPECT_EQ(ry, 200);
    DestroyWindow(pop);
    DestroyWindow(h);
}

COLORREF g_paintColor = RGB(255, 0, 0);   // what ColorProc paints

LRESULT ColorProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_PAINT) {
        PaintClient(h, g_paintColor);
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

// The colour the server shows at a point of an X window.
COLORREF ShownAt(Display* d, Window xw, int x, int y)
{
    XSync(d, False);
    XImage* img = XGetImage(d, xw, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return CLR_INVALID;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Every way of asking for a repaint reaches the server's pixels: a paint within one pass of the
// loop, UpdateWindow at once, and drawing through a window DC outside WM_PAINT when it is released.
TEST_F(X11SmokeTest, EveryRepaintRequestAndWindowDcDrawingReachesTheScreen)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Display* d = m_pServer->Get();
    RegisterTestClass("QnX11Color", 0, ColorProc);
    g_paintColor = RGB(255, 0, 0);
    HWND h = CreateWindowEx(0, "QnX11Color", "Repaint", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 30, 200, 120, nullptr,
                            nullptr, nullptr, nullptr);
    HWND hChild = CreateWindowEx(0, "QnX11Color", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, h, nullptr, nullptr, nullptr);
    PumpFor(d, 300);
    const Window xw = X11WindowOf(h);
    ASSERT_NE(xw, 0u);
    POINT at{20, 20};   // inside the child
    MapWindowPoints(hChild, nullptr, &at, 1);
    RECT wr;
    GetWindowRect(h, &wr);
    const int x = at.x - wr.left, y = at.y - wr.top;
    ASSERT_EQ(ShownAt(d, xw, x, y), RGB(255, 0, 0));
    auto onePass = [] {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    };
    struct SCase {
        const char* pszName;
        std::function<void()> ask;
        bool bPump;   // the loop runs once before the pixels are read
    };
    const SCase cases[] = {
        {"InvalidateRect", [&] { InvalidateRect(hChild, nullptr, FALSE); }, true},
        {"InvalidateRgn", [&] {
             HRGN r = CreateRectRgn(0, 0, 60, 40);
             InvalidateRgn(hChild, r, FALSE);
             DeleteObject(r);
         }, true},
        {"RedrawWindow", [&] { RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN); }, true},
        {"UpdateWindow", [&] {
             InvalidateRect(hChild, nullptr, FALSE);
             UpdateWindow(hChild);
         }, false},
        {"GetDC", [&] {
             HDC hdc = GetDC(hChild);
             RECT rc{0, 0, 60, 40};
             HBRUSH br = CreateSolidBrush(g_paintColor);
             FillRect(hdc, &rc, br);
             DeleteObject(br);
             ReleaseDC(hChild, hdc);
         }, false},
    };
    BYTE shade = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        shade = static_cast<BYTE>(shade + 40);
        g_paintColor = RGB(0, shade, 255 - shade);
        c.ask();
        if (c.bPump)
            onePass();
        EXPECT_EQ(ShownAt(d, xw, x, y), g_paintColor);
    }
    DestroyWindow(h);
}

TEST_F(X11SmokeTest, AWindowSetIntoAForeignWindowIsItsChildPaintsAndHearsClicks)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Display* d = m_pServer->Get();
    Window host = 0, xw = 0;
    HWND h = SetIntoHost(host, xw);
    ASSERT_NE(xw, 0u);
    EXPECT_EQ(AttachForeignWindow(12345), nullptr);   // no such window: refused, not fatal
    Window root = 0, parent = 0, *pChildren = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &pChildren, &n));
    bool bChild = false;
    for (unsigned i = 0; i < n; ++i)
        bChild = bChild || pChildren[i] == xw;
    if (pChildren)
        XFree(pChildren);
    EXPECT_TRUE(bChild);
    XImage* img = XGetImage(d, host, 60, 40, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, 0, 0) & 0xFFFFFF, 0xFF0000u);
    XDestroyImage(img);
    Headless::StartLog(h);
    SendButton(d, xw, ButtonPress, 7, 9, 100 + 10 + 7, 80 + 20 + 9);
    XFlush(d);
    PumpFor(d, 200);
    bool bDown = false;
    for (const auto& m : Headless::TakeLog(h))
        if (m.message == WM_LBUTTONDOWN) {
            bDown = true;
            EXPECT_EQ(GET_X_LPARAM(m.lParam), 7);
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), 9);
        }
    EXPECT_TRUE(bDown);
    DestroyWindow(h);
    XDestroyWindow(d, host);
    XSync(d, False);
}

TEST_F(X11SmokeTest, CaptureGrabsThePointerWarpsItAndCursorsAreTheServersCursors)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Display* d = m_pServer->Get();
    g_hWanted = nullptr;
    HWND h = ShowClientWindow(CursorProc);
    ASSERT_NE(X11WindowOf(h), 0u);
    const Window root = DefaultRootWindow(d);
    auto otherCanGrab = [&] {
        const int r = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
        if (r == GrabSuccess)
            XUngrabPointer(d, CurrentTime);
        XSync(d, False);
        return r == GrabSuccess;
    };
    SetCapture(h);
    XSync(d, False);
    EXPECT_FALSE(otherCanGrab());   // our grab holds the pointer
    ReleaseCapture();
    XSync(d, False);
    EXPECT_TRUE(otherCanGrab());

    // SetCursorPos moves the server's pointer, and the window hears the move.
    POINT client{0, 0};
    ClientToScreen(h, &client);
    Headless::StartLog(h);
    SetCursorPos(client.x + 50, client.y + 40);
    PumpFor(d, 100);
    Window rr = 0, cr = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    ASSERT_TRUE(XQueryPointer(d, root, &rr, &cr, &rx, &ry, &wx, &wy, &mask));
    EXPECT_EQ(rx, client.x + 50);
    EXPECT_EQ(ry, client.y + 40);
    bool bMove = false;
    for (const auto& m : Headless::TakeLog(h))
        bMove = bMove || (m.message == WM_MOUSEMOVE && GET_X_LPARAM(m.lParam) == 50 && GET_Y_LPARAM(m.lParam) == 40);
    EXPECT_TRUE(bMove);

    // The reference I-beam: the cursor font's, shown over a window of the test's own.
    const Window ref = XCreateSimpleWindow(d, root, 500, 400, 60, 60, 0, 0, 0);
    XDefineCursor(d, ref, XCreateFontCursor(d, XC_xterm));
    XMapRaised(d, ref);
    XSync(d, False);
    XWarpPointer(d, 0, root, 0, 0, 0, 0, 520, 420);
    const SShown ibeam = ShownCursor(d);
    ASSERT_GT(ibeam.w, 0) << "the server shows no cursor image";
    ASSERT_FALSE(ibeam.AllClear());

    int step = 0;
    auto showWanted = [&](UINT id) {
        g_hWanted = LoadCursor(nullptr, MAKEINTRESOURCE(id));
        SetCursorPos(client.x + 60 + (++step % 2), client.y + 40);   // WM_SETCURSOR comes with the move
        PumpFor(d, 100);
        return ShownCursor(d);
    };
    const SShown shownIBeam = showWanted(32513);
    EXPECT_EQ(shownIBeam.argb, ibeam.argb);
    EXPECT_EQ(shownIBeam.hotX, ibeam.hotX);

    // The program's cursors are our pictures, pixel for pixel, with their hot spots.
    for (UINT id : {5003u, 5007u, 5018u, 5022u}) {
        SCOPED_TRACE(id);
        const SShown shown = showWanted(id);
        SCursorPicture pic;
        ASSERT_TRUE(GetCursorPicture(g_hWanted, pic));
        ASSERT_EQ(shown.w, SCursorPicture::kSide);
        ASSERT_EQ(shown.h, SCursorPicture::kSide);
        EXPECT_EQ(shown.hotX, pic.hotX);
        EXPECT_EQ(shown.hotY, pic.hotY);
        int wrong = 0;
        for (int y = 0; y < shown.h; ++y)
            for (int x = 0; x < shown.w; ++x) {
                const uint32_t want = pic.At(x, y) == SCursorPicture::Black   ? 0xFF000000u
                                      : pic.At(x, y) == SCursorPicture::White ? 0xFFFFFFFFu
                                                                              : 0u;
                const uint32_t got = shown.argb[static_cast<size_t>(y) * shown.w + x];
                wrong += (want ? got != want : (got >> 24) != 0) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(showWanted(5019).AllClear());   // the program's hidden cursor

    // Below a ShowCursor count of 0 nothing shows; back at 0 the cursor returns.
    // Our connection's requests reach the server in their own time: wait (bounded) for the change.
    auto shownOnce = [&](auto settled) {
        SShown shown = ShownCursor(d);
        for (int i = 0; i < 100 && !settled(shown); ++i) {
            PumpFor(d, 20);
            shown = ShownCursor(d);
        }
        return shown;
    };
    showWanted(32513);
    ShowCursor(FALSE);
    EXPECT_TRUE(shownOnce([](const SShown& s) { return s.AllClear(); }).AllClear());
    ShowCursor(TRUE);
    EXPECT_EQ(shownOnce([&](const SShown& s) { return s.argb == ibeam.argb; }).argb, ibeam.argb);
    g_hWanted = nullptr;
    DestroyWindow(h);
    XDestroyWindow(d, ref);
    XSync(d, False);
}

TEST_F(X11SmokeTest, WorkAreaMovesAndKeyTextComeFromTheServer)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Display* d = m_pServer->Get();
    const Window root = DefaultRootWindow(d);
    auto workArea = [] {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfo(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
        return std::vector<LONG>{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
    };
    EXPECT_EQ(workArea(), (std::vector<LONG>{0, 0, 640, 480}));   // no window manager: the whole screen
    const long area[4] = {0, 24, 640, 432};   // as a manager with a top panel sets it
    XChangeProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    PumpFor(d, 100);
    EXPECT_EQ(workArea(), (std::vector<LONG>{0, 24, 640, 456}));

    // A move made by someone else (as a window manager does) reaches the window.
    HWND h = ShowClientWindow(RedProc);
    const Window xw = X11WindowOf(h);
    ASSERT_NE(xw, 0u);
    Headless::StartLog(h);
    XMoveWindow(d, xw, 150, 120);
    PumpFor(d, 200);
    RECT wr;
    GetWindowRect(h, &wr);
    EXPECT_EQ(wr.left, 150);
    EXPECT_EQ(wr.top, 120);
    bool bMoved = false;
    for (const auto& m : Headless::TakeLog(h))
        bMoved = bMoved || m.message == WM_MOVE;
    EXPECT_TRUE(bMoved);

    // Another layout: Shift+2 types a double quote, and the key right of P types u-umlaut.
    const KeyCode kc2 = XKeysymToKeycode(d, XK_2), kcBracket = XKeysymToKeycode(d, XK_bracketleft);
    const KeyCode kcShift = XKeysymToKeycode(d, XK_Shift_L);
    ASSERT_TRUE(kc2 && kcBracket && kcShift);
    KeySym two[2] = {XK_2, XK_quotedbl}, umlaut[2] = {XK_udiaeresis, XK_Udiaeresis};
    XChangeKeyboardMapping(d, kc2, 2, two, 1);
    XChangeKeyboardMapping(d, kcBracket, 2, umlaut, 1);
    XSync(d, False);
    PumpFor(d, 200);
    SetFocus(h);
    Headless::StartLog(h);
    SendKey(d, xw, KeyPress, kcShift, 0);
    SendKey(d, xw, KeyPress, kc2, ShiftMask);
    SendKey(d, xw, KeyRelease, kc2, ShiftMask);
    SendKey(d, xw, KeyRelease, kcShift, ShiftMask);
    SendKey(d, xw, KeyPress, kcBracket, 0);
    SendKey(d, xw, KeyRelease, kcBracket, 0);
    XFlush(d);
    PumpFor(d, 200);
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const auto& m : Headless::TakeLog(h))
        if (m.message == WM_KEYDOWN || m.message == WM_CHAR)
            got.emplace_back(m.message, m.wParam);
    const std::vector<std::pair<UINT, WPARAM>> want = {
        {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, '2'}, {WM_CHAR, '"'}, {WM_KEYDOWN, VK_OEM_4}, {WM_CHAR, 0xFC}};
    EXPECT_EQ(got, want);

    // The layout calls read the same mapping.
    struct SScan {
        char ch;
        SHORT want;
    };
    for (const SScan& c : {SScan{'"', 0x100 | '2'}, SScan{'\xFC', VK_OEM_4}, SScan{'\xDC', 0x100 | VK_OEM_4},
                           SScan{'a', 'A'}, SScan{'@', -1}}) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(VkKeyScan(c.ch), c.want);
    }
    BYTE keys[256] = {};
    keys[VK_SHIFT] = 0x80;
    WORD ch = 0;
    EXPECT_EQ(ToAscii('2', 0, keys, &ch, 0), 1);
    EXPECT_EQ(ch, '"');
    keys[VK_SHIFT] = 0;
    keys[VK_CONTROL] = 0x80;
    EXPECT_EQ(ToAscii('A', 0, keys, &ch, 0), 1);   // control characters as on Windows
    EXPECT_EQ(ch, 1);
    DestroyWindow(h);
}

TEST_F(X11SmokeTest, AltGrTypesTheLayoutsThirdLevelAndOtherThreadsReadTheSameLayout)
{
    if (!std::filesystem::exists("/usr/bin/setxkbmap"))
        GTEST_SKIP() << "setxkbmap is missing; another layout cannot be loaded here";
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Display* d = m_pServer->Get();
    Window xw = 0;
    HWND h = ShowRedWindow(xw);
    ASSERT_NE(xw, 0u);
    // The server's own layout has a third-level key but no third-level letters: Ctrl+Alt+Q types nothing.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = keys[VK_MENU] = 0x80;
    WORD ch = 0;
    EXPECT_EQ(ToAscii('Q', 0, keys, &ch, 0), 0);

    const std::string cmd = "/usr/bin/setxkbmap -display " + m_pServer->Name() + " de";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    PumpFor(d, 300);
    const KeyCode kcAltGr = XKeysymToKeycode(d, XK_ISO_Level3_Shift), kcQ = XKeysymToKeycode(d, XK_q);
    const KeyCode kcE = XKeysymToKeycode(d, XK_e);
    ASSERT_TRUE(kcAltGr && kcQ && kcE);
    SetFocus(h);
    Headless::StartLog(h);
    SendKey(d, xw, KeyPress, kcAltGr, 0);
    for (KeyCode kc : {kcQ, kcE}) {
        SendKey(d, xw, KeyPress, kc, Mod5Mask);
        SendKey(d, xw, KeyRelease, kc, Mod5Mask);
    }
    SendKey(d, xw, KeyRelease, kcAltGr, Mod5Mask);
    XFlush(d);
    PumpFor(d, 200);
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const auto& m : Headless::TakeLog(h))
        if (m.message == WM_KEYDOWN || m.message == WM_CHAR || m.message == WM_SYSKEYDOWN)
            got.emplace_back(m.message, m.wParam);
    const std::vector<std::pair<UINT, WPARAM>> want = {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_MENU},
                                                       {WM_KEYDOWN, 'Q'},        {WM_CHAR, '@'},
                                                       {WM_KEYDOWN, 'E'},        {WM_CHAR, 0x80}};   // the euro sign
    EXPECT_EQ(got, want);
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);

    // Another thread (as the script thread) gets the same answers as the window's thread.
    struct SAnswers {
        int at = -1, umlaut = -1;
        SHORT scanAt = 0;
        bool operator==(const SAnswers&) const = default;
    };
    auto ask = [] {
        SAnswers a;
        BYTE k[256] = {};
        WORD c = 0;
        k[VK_CONTROL] = k[VK_MENU] = 0x80;
        a.at = ToAscii('Q', 0, k, &c, 0) == 1 ? c : 0;
        k[VK_CONTROL] = k[VK_MENU] = 0;
        a.umlaut = ToAscii(VK_OEM_4, 0, k, &c, 0) == 1 ? c : 0;
        a.scanAt = VkKeyScan('@');
        return a;
    };
    const SAnswers here = ask();
    EXPECT_EQ(here.at, '@');
    EXPECT_EQ(here.umlaut, 0xFC);
    EXPECT_EQ(here.scanAt, 0x600 | 'Q');
    SAnswers there;
    std::thread([&] { there = ask(); }).join();
    EXPECT_EQ(there, here);
    DestroyWindow(h);
}

// A drop target that logs what it hears and reads the dropped names; it answers the effect it
// chooses, out of those it is allowed.
class CXdndTarget : public IDropTarget {
public:
    DWORD choose = DROPEFFECT_COPY;
    std::vector<std::string> log;
    std::vector<POINTL> points;
    std::vector<DWORD> allowed;
    std::vector<std::string> names;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL pt, DWORD* pEffect) override { return Heard("enter", pt, pEffect); }
    HRESULT DragOver(DWORD, POINTL pt, DWORD* pEffect) override { return Heard("over", pt, pEffect); }
    HRESULT DragLeave() override
    {
        log.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* pData, DWORD, POINTL pt, DWORD* pEffect) override
    {
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        if (SUCCEEDED(pData->GetData(&f, &m))) {
            const UINT n = DragQueryFile(m.hGlobal, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char buf[MAX_PATH];
                if (DragQueryFile(m.hGlobal, i, buf, MAX_PATH) > 0)
                    names.push_back(buf);
            }
            ReleaseStgMedium(&m);
        }
        return Heard("drop", pt, pEffect);
    }

private:
    HRESULT Heard(const char* what, POINTL pt, DWORD* pEffect)
    {
        log.push_back(what);
        points.push_back(pt);
        allowed.push_back(*pEffect);
        *pEffect &= choose;
        return S_OK;
    }
};

// Another program dragging over one of our X windows: it owns XdndSelection, sends the drag's
// messages and serves the uri-list it offers while it waits for our answers.
class CXdndSource {
public:
    CXdndSource(const std::string& display, Window to, std::string list) : m_to(to), m_list(std::move(list))
    {
        d = XOpenDisplay(display.c_str());
        src = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, Intern("XdndSelection"), src, CurrentTime);
    }
    ~CXdndSource()
    {
        XSync(d, False);
        XDestroyWindow(d, src);
        XCloseDisplay(d);
    }
    Atom Intern(const char* name) { return XInternAtom(d, name, False); }
    // The first atom of a property of the target window (0 when it has none).
    long Property(const char* name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* p = nullptr;
        long v = 0;
        if (XGetWindowProperty(d, m_to, Intern(name), 0, 1, False, XA_ATOM, &type, &format, &n, &after, &p) == Success &&
            p && n == 1)
            v = static_cast<long>(*reinterpret_cast<Atom*>(p));
        if (p)
            XFree(p);
        return v;
    }
    void Send(const char* kind, long l1, long l2, long l3, long l4)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = d;
        e.xclient.window = m_to;
        e.xclient.message_type = Intern(kind);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(src);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d, m_to, False, NoEventMask, &e);
        XFlush(d);
    }
    void Enter() { Send("XdndEnter", 5L << 24, static_cast<long>(Intern("text/uri-list")), 0, 0); }
    // A position at a root point proposing an action, and the status it was answered with.
    bool Position(int x, int y, const char* action, XClientMessageEvent& status)
    {
        Send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(Intern(action)));
        return Wait("XdndStatus", status);
    }
    // Waits for our answer, serving the data meanwhile.
    bool Wait(const char* kind, XClientMessageEvent& out)
    {
        for (int i = 0; i < 300; ++i) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == SelectionRequest) {
                    const XSelectionRequestEvent& r = e.xselectionrequest;
                    XEvent reply{};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.display = d;
                    reply.xselection.requestor = r.requestor;
                    reply.xselection.selection = r.selection;
                    reply.xselection.target = r.target;
                    reply.xselection.time = r.time;
                    if (r.target == Intern("text/uri-list")) {
                        XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(m_list.data()), static_cast<int>(m_list.size()));
                        reply.xselection.property = r.property;
                    }
                    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                    XFlush(d);
                } else if (e.type == ClientMessage && e.xclient.message_type == Intern(kind)) {
                    out = e.xclient;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    Display* d = nullptr;
    Window src = 0;

private:
    Window m_to;
    std::string m_list;
};

class X11DndTest : public X11SmokeTest {
protected:
    // Plays a source on another connection while our loop runs.
    void Drag(Window to, const std::string& list, const std::function<void(CXdndSource&)>& play)
    {
        std::atomic<bool> bDone{false};
        std::thread source([&] {
            CXdndSource s(m_pServer->Name(), to, list);
            play(s);
            bDone = true;
        });
        for (int i = 0; i < 500 && !bDone; ++i)
            PumpFor(m_pServer->Get(), 10);
        source.join();
        PumpFor(m_pServer->Get(), 100);
    }
};

TEST_F(X11DndTest, AnotherProgramDropsFilesOnOurWindowThroughXdnd)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Window xw = 0;
    HWND h = ShowRedWindow(xw);
    ASSERT_NE(xw, 0u);
    CXdndTarget target;
    ASSERT_EQ(RegisterDragDrop(h, &target), S_OK);

    const std::string list = "file:///tmp/a%20b.txt\r\n# a comment\r\nhttp://example.org/x\r\nfile://localhost/tmp/c.txt\r\n";
    long aware = 0;
    XClientMessageEvent status[2]{}, finished{}, leaveStatus{};
    bool bStatus[2] = {false, false}, bFinished = false, bLeaveStatus = false;
    Drag(xw, list, [&](CXdndSource& s) {
        aware = s.Property("XdndAware");
        s.Enter();
        bStatus[0] = s.Position(100, 80, "XdndActionCopy", status[0]);
        bStatus[1] = s.Position(120, 90, "XdndActionCopy", status[1]);
        s.Send("XdndDrop", 0, CurrentTime, 0, 0);
        bFinished = s.Wait("XdndFinished", finished);
        // A second drag that leaves without dropping.
        s.Enter();
        bLeaveStatus = s.Position(110, 85, "XdndActionCopy", leaveStatus);
        s.Send("XdndLeave", 0, 0, 0, 0);
    });

    EXPECT_EQ(aware, 5);
    ASSERT_TRUE(bStatus[0] && bStatus[1] && bFinished && bLeaveStatus);
    const Atom copy = XInternAtom(m_pServer->Get(), "XdndActionCopy", False);
    for (const XClientMessageEvent& st : status) {
        EXPECT_EQ(static_cast<Window>(st.data.l[0]), xw);
        EXPECT_EQ(st.data.l[1] & 3, 3);   // accepted, and positions wanted over the target
        EXPECT_EQ(static_cast<Atom>(st.data.l[4]), copy);
    }
    EXPECT_EQ(finished.data.l[1] & 1, 1);
    EXPECT_EQ(static_cast<Atom>(finished.data.l[2]), copy);
    EXPECT_EQ(target.log, (std::vector<std::string>{"enter", "over", "drop", "enter", "leave"}));
    ASSERT_GE(target.points.size(), 3u);
    EXPECT_EQ(target.points[0].x, 100);
    EXPECT_EQ(target.points[0].y, 80);
    EXPECT_EQ(target.points[1].x, 120);
    EXPECT_EQ(target.points[2].y, 90);   // dropped where the last position was
    // Local files only, percent escapes decoded; the comment and the web address are left out.
    EXPECT_EQ(target.names, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c.txt"}));
    RevokeDragDrop(h);
    DestroyWindow(h);
}

TEST_F(X11DndTest, OffTargetsTheStatusNamesAQuietBoxAndAnAskedActionIsTheTargetsChoice)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Window xw = 0;
    HWND h = ShowRedWindow(xw);
    ASSERT_NE(xw, 0u);
    // Only the left half of the client area is a target; the right half holds a child that is not.
    HWND hLeft = CreateWindowEx(0, "QnX11Red", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, h, nullptr, nullptr, nullptr);
    HWND hRight = CreateWindowEx(0, "QnX11Red", "", WS_CHILD | WS_VISIBLE, 150, 0, 50, 40, h, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hLeft && hRight);
    CXdndTarget target;
    target.choose = DROPEFFECT_MOVE;   // as a target preferring to move where it may
    ASSERT_EQ(RegisterDragDrop(hLeft, &target), S_OK);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    RECT frame{};
    GetWindowRect(h, &frame);

    XClientMessageEvent quiet{}, beside{}, over{}, finished{};
    bool bHeard[4] = {};
    Drag(xw, "file:///tmp/x.txt\r\n", [&](CXdndSource& s) {
        const Atom actions[2] = {s.Intern("XdndActionCopy"), s.Intern("XdndActionMove")};
        XChangeProperty(s.d, s.src, s.Intern("XdndActionList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(actions), 2);
        s.Enter();
        bHeard[0] = s.Position(o.x + 120, o.y + 70, "XdndActionCopy", quiet);
        bHeard[1] = s.Position(o.x + 170, o.y + 60, "XdndActionCopy", beside);   // under the child, off it
        bHeard[2] = s.Position(o.x + 50, o.y + 50, "XdndActionAsk", over);
        s.Send("XdndDrop", 0, CurrentTime, 0, 0);
        bHeard[3] = s.Wait("XdndFinished", finished);
    });
    ASSERT_TRUE(bHeard[0] && bHeard[1] && bHeard[2] && bHeard[3]);
    auto box = [](const XClientMessageEvent& st) {
        const LONG x = static_cast<LONG>((st.data.l[2] >> 16) & 0xFFFF), y = static_cast<LONG>(st.data.l[2] & 0xFFFF);
        return RECT{x, y, x + static_cast<LONG>((st.data.l[3] >> 16) & 0xFFFF), y + static_cast<LONG>(st.data.l[3] & 0xFFFF)};
    };
    struct SCase {
        const XClientMessageEvent* status;
        POINT at;
    } cases[] = {{&quiet, {o.x + 120, o.y + 70}}, {&beside, {o.x + 170, o.y + 60}}};
    for (const SCase& c : cases) {
        EXPECT_EQ(c.status->data.l[1] & 3, 0);   // refused, and no more positions inside the box
        const RECT r = box(*c.status);
        EXPECT_TRUE(c.at.x >= r.left && c.at.x < r.right && c.at.y >= r.top && c.at.y < r.bottom);
        // Neither the target nor the child lie in it; it stays in our window.
        EXPECT_GE(r.left, o.x + 100);
        EXPECT_TRUE(r.top >= o.y + 40 || r.right <= o.x + 150);
        EXPECT_TRUE(r.left >= frame.left && r.top >= frame.top && r.right <= frame.right && r.bottom <= frame.bottom);
    }
    // Over the target: every position wanted; asked, the target chose among the source's listed actions.
    const Atom move = XInternAtom(m_pServer->Get(), "XdndActionMove", False);
    EXPECT_EQ(over.data.l[1] & 3, 3);
    EXPECT_EQ(static_cast<Atom>(over.data.l[4]), move);
    ASSERT_FALSE(target.allowed.empty());
    EXPECT_EQ(target.allowed.front(), static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_EQ(target.log, (std::vector<std::string>{"enter", "drop"}));
    EXPECT_EQ(finished.data.l[1] & 1, 1);
    EXPECT_EQ(static_cast<Atom>(finished.data.l[2]), move);
    RevokeDragDrop(hLeft);
    DestroyWindow(h);
}

TEST_F(X11DndTest, AWindowSetIntoAHostsWindowTakesDropsAtItsOwnPoints)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Display* d = m_pServer->Get();
    Window host = 0, xw = 0;
    HWND h = SetIntoHost(host, xw);
    ASSERT_NE(xw, 0u);
    CXdndTarget target;
    ASSERT_EQ(RegisterDragDrop(h, &target), S_OK);
    // The host moves its window after ours was set into it.
    XMoveWindow(d, host, 150, 110);
    XSync(d, False);
    PumpFor(d, 100);

    long aware = 0;
    XClientMessageEvent status{}, finished{};
    bool bStatus = false, bFinished = false;
    Drag(xw, "file:///tmp/x.txt\r\n", [&](CXdndSource& s) {
        aware = s.Property("XdndAware");
        s.Enter();
        bStatus = s.Position(150 + 10 + 7, 110 + 20 + 9, "XdndActionCopy", status);
        s.Send("XdndDrop", 0, CurrentTime, 0, 0);
        bFinished = s.Wait("XdndFinished", finished);
    });
    EXPECT_EQ(aware, 5);
    ASSERT_TRUE(bStatus && bFinished);
    EXPECT_EQ(status.data.l[1] & 1, 1);
    EXPECT_EQ(finished.data.l[1] & 1, 1);
    EXPECT_EQ(target.log, (std::vector<std::string>{"enter", "drop"}));
    ASSERT_FALSE(target.points.empty());
    for (const POINTL& p : target.points) {
        POINT c{p.x, p.y};
        ScreenToClient(h, &c);
        EXPECT_EQ(c.x, 7);
        EXPECT_EQ(c.y, 9);
    }
    EXPECT_EQ(target.names, (std::vector<std::string>{"/tmp/x.txt"}));
    RevokeDragDrop(h);
    DestroyWindow(h);
    XDestroyWindow(d, host);
    XSync(d, False);
}

TEST_F(X11SmokeTest, TheDragImageShowsOverOurWindowAndThePointerPassesThrough)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    Display* d = m_pServer->Get();
    Window xw = 0;
    HWND h = ShowRedWindow(xw);
    ASSERT_NE(xw, 0u);
    // A 16 x 16 picture: blue inside a grey rim that the mask colour makes transparent.
    HDC hScreen = GetDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(hScreen, 16, 16);
    ReleaseDC(nullptr, hScreen);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool bRim = x < 4 || x >= 12 || y < 4 || y >= 12;
            BitmapImage(hbm)->SetPixel(x, y, bRim ? Gdiplus::Color(255, 200, 200, 200) : Gdiplus::Color(255, 0, 0, 255));
        }
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 0, 1);
    ASSERT_EQ(ImageList_AddMasked(list, hbm, RGB(200, 200, 200)), 0);
    ASSERT_TRUE(ImageList_BeginDrag(list, 0, 8, 8));
    ASSERT_TRUE(ImageList_DragEnter(nullptr, 120, 90));   // the screen: the hot spot at (120, 90)
    PumpFor(d, 200);
    auto rootPixel = [&](int x, int y) {
        XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0;
        if (img)
            XDestroyImage(img);
        return p;
    };
    EXPECT_EQ(rootPixel(120, 90), 0x0000FFu);      // the picture's blue
    EXPECT_EQ(rootPixel(120 - 7, 90 - 7), 0xFF0000u);   // the rim shows our red window
    // The pointer over the picture is over our window, not the picture's.
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, 120, 90);
    XSync(d, False);
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ(child, xw);
    ImageList_DragMove(160, 100);
    PumpFor(d, 100);
    EXPECT_EQ(rootPixel(120, 90), 0xFF0000u);
    EXPECT_EQ(rootPixel(160, 100), 0x0000FFu);
    ImageList_EndDrag();
    PumpFor(d, 100);
    EXPECT_EQ(rootPixel(160, 100), 0xFF0000u);
    ImageList_Destroy(list);
    DeleteObject(hbm);
    DestroyWindow(h);
}

}  // namespace

// ---- message boxes and menus on the display ----

namespace {

// Another program's connection that finds our window by its title (or, for a menu, the
// override-redirect window we map last) and sends it input, as a user would.
// Runs xdotool on a display: real input through the server (XTEST), as a user's. False when the
// tool is missing or fails.
bool RunXdotool(const std::string& display, const std::vector<std::string>& args)
{
    if (!std::filesystem::exists("/usr/bin/xdotool"))
        return false;
    std::vector<std::string> all{"/usr/bin/xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"DISPLAY=" + display};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class CRemote {
public:
    explicit CRemote(const std::string& display) : m_name(display), m_pDisplay(XOpenDisplay(display.c_str())) {}
    ~CRemote()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    Display* Get() const { return m_pDisplay; }
    // The top-level window with the title, waited for up to 5 s; 0 if none came.
    Window WaitForTitle(const char* pszTitle)
    {
        for (int i = 0; i < 500; ++i) {
            if (Window w = Find(DefaultRootWindow(m_pDisplay), pszTitle, false))
                return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    Window WaitForOverride()
    {
        for (int i = 0; i < 500; ++i) {
            if (Window w = Find(DefaultRootWindow(m_pDisplay), nullptr, true))
                return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    // A key typed with the pointer over the window (xdotool; without it, sent to the window).
    void Key(Window w, KeySym sym)
    {
        int rx = 0, ry = 0;
        Window child;
        XWindowAttributes a{};
        XGetWindowAttributes(m_pDisplay, w, &a);
        XTranslateCoordinates(m_pDisplay, w, DefaultRootWindow(m_pDisplay), a.width / 2, a.height / 2, &rx, &ry, &child);
        if (const char* name = XKeysymToString(sym))
            if (RunXdotool(m_name, {"mousemove", std::to_string(rx), std::to_string(ry), "key", name}))
                return;
        for (int type : {KeyPress, KeyRelease}) {
            XEvent k{};
            k.xkey.type = type;
            k.xkey.display = m_pDisplay;
            k.xkey.window = w;
            k.xkey.root = DefaultRootWindow(m_pDisplay);
            k.xkey.keycode = XKeysymToKeycode(m_pDisplay, sym);
            k.xkey.same_screen = True;
            XSendEvent(m_pDisplay, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &k);
        }
        XFlush(m_pDisplay);
    }
    void Click(Window w, int x, int y)
    {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(m_pDisplay, w, DefaultRootWindow(m_pDisplay), x, y, &rx, &ry, &child);
        if (RunXdotool(m_name, {"mousemove", std::to_string(rx), std::to_string(ry), "click", "1"}))
            return;
        SendButton(m_pDisplay, w, ButtonPress, x, y, rx, ry);
        SendButton(m_pDisplay, w, ButtonRelease, x, y, rx, ry);
        XFlush(m_pDisplay);
    }

private:
    Window Find(Window w, const char* pszTitle, bool bOverride)
    {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(m_pDisplay, w, &root, &parent, &children, &n))
            return 0;
        Window found = 0;
        for (unsigned int i = n; i-- > 0 && !found;) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(m_pDisplay, children[i], &a) || a.map_state != IsViewable)
                continue;
            if (bOverride) {
                if (a.override_redirect)
                    found = children[i];
                continue;
            }
            char* name = nullptr;
            if (XFetchName(m_pDisplay, children[i], &name) && name) {
                if (std::string(name) == pszTitle)
                    found = children[i];
                XFree(name);
            }
            if (!found)
                found = Find(children[i], pszTitle, false);   // a window manager's frame holds it
        }
        if (children)
            XFree(children);
        return found;
    }
    std::string m_name;
    Display* m_pDisplay;
};

}  // namespace

TEST_F(X11SmokeTest, AMessageBoxAppearsAndEnterAnswersItsDefaultButton)
{
    m_pServer = std::make_unique<CXvfb>();
    if (!m_pServer->Get())
        GTEST_SKIP() << "Xvfb could not start on a free display; the X11 path is not checked here";
    ClearFakeClock();
    const bool bWasHeadless = IsMessageSinkHeadless();
    SetMessageSinkHeadless(false);
    ASSERT_TRUE(StartX11Backend(m_pServer->Name().c_str()));
    std::thread user([&] {
        CRemote remote(m_pServer->Name());
        if (Window w = remote.WaitForTitle("Box on screen")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            remote.Key(w, XK_Return);
        }
    });
    const int answer = MessageBox(nullptr, "Replace the file?", "Box on screen", MB_YESNO | MB_DEFBUTTON2);
    user.join();
    SetMessageSinkHeadless(bWasHeadless);
    EXPECT_EQ(answer, IDNO);
}

TEST_F(X11SmokeTest, APopupMenuOnScreenAnswersTheClickedItemAndAClickOutsideCloses)
{
    m_pServer = std::make_unique<CXvfb>();
    if (!m_pServer->Get())
        GTEST_SKIP() << "Xvfb could not start on a free display; the X11 path is not checked here";
    ClearFakeClock();
    ASSERT_TRUE(StartX11Backend(m_pServer->Name().c_str()));
    RegisterTestClass("QnX11Red", 0, RedProc);
    HWND h = CreateWindowEx(0, "QnX11Red", "Menu owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 30, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    PumpFor(m_pServer->Get(), 200);
    HMENU hMenu = CreatePopupMenu();
    AppendMenu(hMenu, MF_STRING, 501, "First");
    AppendMenu(hMenu, MF_STRING, 502, "Second");
    std::thread user([&] {
        CRemote remote(m_pServer->Name());
        if (Window w = remote.WaitForOverride()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            remote.Click(w, 20, 1 + 20 + 10);   // the second row
        }
    });
    EXPECT_EQ(TrackPopupMenuEx(hMenu, TPM_RETURNCMD, 100, 100, h, nullptr), 502u);
    user.join();
    PumpFor(m_pServer->Get(), 100);
    std::thread outside([&] {
        CRemote remote(m_pServer->Name());
        if (remote.WaitForOverride()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (Window owner = remote.WaitForTitle("Menu owner"))
                remote.Click(owner, 250, 150);
        }
    });
    EXPECT_EQ(TrackPopupMenuEx(hMenu, TPM_RETURNCMD, 100, 100, h, nullptr), 0u);
    outside.join();
    DestroyMenu(hMenu);
    DestroyWindow(h);
}

// The answer to a selection request, refusing it until its property is set.
XEvent RefusalOf(const XSelectionRequestEvent& r)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    return reply;
}

TEST_F(X11SmokeTest, ClipboardTextReachesAnotherConnectionAndComesBack)
{
    m_pServer = std::make_unique<CXvfb>();
    if (!m_pServer->Get())
        GTEST_SKIP() << "Xvfb could not start on a free display; the X11 path is not checked here";
    ClearFakeClock();
    ASSERT_TRUE(StartX11Backend(m_pServer->Name().c_str()));
    RegisterTestClass("QnX11Red", 0, RedProc);
    HWND h = CreateWindowEx(0, "QnX11Red", "Clip", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 30, 100, 80, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(h));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, GlobalFromBytes("caf\xE9", 5));
    HDC hScreen = GetDC(nullptr);
    HBITMAP hOurs = CreateCompatibleBitmap(hScreen, 4, 4);
    ReleaseDC(nullptr, hScreen);
    BitmapImage(hOurs)->SetPixel(1, 2, Gdiplus::Color(255, 10, 20, 30));
    SetClipboardData(CF_BITMAP, hOurs);
    CloseClipboard();
    std::atomic<bool> bReady{false}, bStop{false};
    std::string got;
    DWORD gotPixel = 0;
    std::thread other([&] {
        Display* d = XOpenDisplay(m_pServer->Name().c_str());
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom clip = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
        const Atom prop = XInternAtom(d, "TEST_PROP", False);
        XConvertSelection(d, clip, utf8, prop, w, CurrentTime);
        XFlush(d);
        for (int i = 0; i < 300; ++i) {
            XEvent e;
            if (XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) {
                Atom type;
                int format;
                unsigned long n, after;
                unsigned char* data = nullptr;
                if (e.xselection.property &&
                    XGetWindowProperty(d, w, prop, 0, 1024, True, AnyPropertyType, &type, &format, &n, &after, &data) ==
                        Success &&
                    data) {
                    got.assign(reinterpret_cast<char*>(data), n);
                    XFree(data);
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Our picture as image/png.
        XConvertSelection(d, clip, XInternAtom(d, "image/png", False), prop, w, CurrentTime);
        XFlush(d);
        for (int i = 0; i < 300; ++i) {
            XEvent e;
            if (XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) {
                Atom type;
                int format;
                unsigned long n, after;
                unsigned char* data = nullptr;
                if (e.xselection.property &&
                    XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after,
                                       &data) == Success &&
                    data) {
                    const std::string bytes(reinterpret_cast<char*>(data), n);
                    XFree(data);
                    std::filesystem::path file = std::filesystem::temp_directory_path() / ("clip_" + std::to_string(getpid()) + ".png");
                    std::FILE* f = std::fopen(file.string().c_str(), "wb");
                    std::fwrite(bytes.data(), 1, bytes.size(), f);
                    std::fclose(f);
                    const std::u16string wide = AnsiToUtf16(file.string());
                    std::unique_ptr<Gdiplus::Bitmap> p(Gdiplus::Bitmap::FromFile(reinterpret_cast<const WCHAR*>(wide.c_str())));
                    Gdiplus::Color c;
                    if (p && p->GetLastStatus() == Gdiplus::Ok && p->GetPixel(1, 2, &c) == Gdiplus::Ok)
                        gotPixel = c.GetValue();
                    std::filesystem::remove(file);
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Now this program owns the clipboard and serves its text.
        XSetSelectionOwner(d, clip, w, CurrentTime);
        XFlush(d);
        bReady = true;
        const std::string mine = "h\xC3\xA9llo";
        const Atom png = XInternAtom(d, "image/png", False);
        Gdiplus::Bitmap picture(3, 2, PixelFormat32bppARGB);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                picture.SetPixel(x, y, Gdiplus::Color(255, static_cast<BYTE>(x * 100), static_cast<BYTE>(y * 200), 9));
        std::vector<BYTE> pngBytes;
        picture.SaveAsPng(pngBytes);
        while (!bStop) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionRequest)
                    continue;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent reply = RefusalOf(r);
                if (r.target == utf8) {
                    XChangeProperty(d, r.requestor, r.property, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(mine.data()), static_cast<int>(mine.size()));
                    reply.xselection.property = r.property;
                } else if (r.target == png) {
                    XChangeProperty(d, r.requestor, r.property, png, 8, PropModeReplace, pngBytes.data(),
                                    static_cast<int>(pngBytes.size()));
                    reply.xselection.property = r.property;
                }
                XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                XFlush(d);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XCloseDisplay(d);
    });
    for (int i = 0; i < 300 && !bReady; ++i)
        PumpFor(m_pServer->Get(), 10);   // our side answers the request meanwhile
    PumpFor(m_pServer->Get(), 50);
    EXPECT_EQ(got, "caf\xC3\xA9");   // "é" intact as UTF-8
    EXPECT_EQ(gotPixel, Gdiplus::Color(255, 10, 20, 30).GetValue());
    std::string back;
    EXPECT_TRUE(GetClipboardTextAnsi(h, back));
    EXPECT_EQ(back, "h\xE9llo");
    EXPECT_EQ(GetClipboardOwner(), nullptr);   // another program's now
    // The picture it offered as image/png is a bitmap here, pixel for pixel.
    ASSERT_TRUE(OpenClipboard(h));
    HBITMAP hbm = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    Gdiplus::Bitmap* pGot = hbm ? BitmapImage(hbm) : nullptr;
    ASSERT_NE(pGot, nullptr);
    EXPECT_EQ(pGot->GetWidth(), 3u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            Gdiplus::Color c;
            pGot->GetPixel(x, y, &c);
            EXPECT_EQ(c.GetValue(), Gdiplus::Color(255, static_cast<BYTE>(x * 100), static_cast<BYTE>(y * 200), 9).GetValue());
        }
    CloseClipboard();
    bStop = true;
    other.join();
    DestroyWindow(h);
}

TEST_F(X11SmokeTest, AnotherProgramTakingTheKeyboardDeactivatesAndGivingItBackRestoresTheFocus)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    HWND h = ShowClientWindow(RedProc);
    HWND hChild = CreateWindowEx(0, "QnX11Red", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, h, nullptr, nullptr, nullptr);
    Display* d = m_pServer->Get();
    XSetInputFocus(d, X11WindowOf(h), RevertToParent, CurrentTime);
    PumpFor(d, 200);
    SetFocus(hChild);
    ASSERT_EQ(GetActiveWindow(), h);
    Headless::Key(VK_MENU, true);   // held as the keyboard goes (Alt+Tab)
    Headless::StartLog(h);
    Headless::StartLog(hChild);
    const Window other = TakeKeyboardElsewhere(d);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(GetAsyncKeyState(VK_MENU) & 0x8000);
    bool bInactive = false, bKilled = false;
    for (const auto& m : Headless::TakeLog(h))
        bInactive = bInactive || (m.message == WM_ACTIVATE && LOWORD(m.wParam) == WA_INACTIVE);
    for (const auto& m : Headless::TakeLog(hChild))
        bKilled = bKilled || m.message == WM_KILLFOCUS;
    EXPECT_TRUE(bInactive);
    EXPECT_TRUE(bKilled);
    XSetInputFocus(d, X11WindowOf(h), RevertToParent, CurrentTime);
    PumpFor(d, 300);
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetFocus(), hChild);
    XDestroyWindow(d, other);
    DestroyWindow(h);
}

// Without a window manager nobody else gives our windows the keyboard: the shown window takes it,
// a closed box gives it back to the control that had it, and a click takes it back from another
// program. Keys typed then reach that control wherever the pointer is.
TEST_F(X11SmokeTest, WithoutAManagerTheKeyboardFollowsOurActiveWindowAndComesBackAfterABox)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    if (!std::filesystem::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "xdotool missing";
    Display* d = m_pServer->Get();
    const bool bWasHeadless = IsMessageSinkHeadless();
    SetMessageSinkHeadless(false);
    HWND h = ShowClientWindow(RedProc);
    HWND hChild = CreateWindowEx(0, "QnX11Red", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, h, nullptr, nullptr, nullptr);
    SetFocus(hChild);
    PumpFor(d, 200);
    const Window xw = X11WindowOf(h);
    auto xFocus = [&] {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(d, &f, &revert);
        return f;
    };
    EXPECT_EQ(xFocus(), xw);
    auto typedReachTheChild = [&] {
        Headless::StartLog(hChild);
        RunXdotool(m_pServer->Name(), {"mousemove", "630", "470", "key", "b"});
        PumpFor(d, 200);
        bool bKey = false;
        for (const auto& m : Headless::TakeLog(hChild))
            bKey = bKey || (m.message == WM_KEYDOWN && m.wParam == 'B');
        return bKey;
    };
    EXPECT_TRUE(typedReachTheChild());

    std::thread user([&] {
        CRemote remote(m_pServer->Name());
        if (Window w = remote.WaitForTitle("Keyboard box")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            remote.Key(w, XK_Return);
        }
    });
    MessageBox(h, "Go on?", "Keyboard box", MB_OK);
    user.join();
    PumpFor(d, 200);
    EXPECT_EQ(GetFocus(), hChild);
    EXPECT_EQ(xFocus(), xw);
    EXPECT_TRUE(typedReachTheChild());

    const Window other = TakeKeyboardElsewhere(d);
    ASSERT_EQ(GetFocus(), nullptr);
    POINT client{100, 80};
    ClientToScreen(h, &client);
    RunXdotool(m_pServer->Name(), {"mousemove", std::to_string(client.x), std::to_string(client.y), "click", "1"});
    PumpFor(d, 200);
    EXPECT_EQ(xFocus(), xw);
    EXPECT_EQ(GetFocus(), hChild);
    EXPECT_TRUE(typedReachTheChild());
    SetMessageSinkHeadless(bWasHeadless);
    XDestroyWindow(d, other);
    DestroyWindow(h);
}

std::vector<long> FrameExtentsOf(Display* d, Window xw)
{
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* p = nullptr;
    std::vector<long> sides;
    XGetWindowProperty(d, xw, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type, &format, &n,
                       &after, &p);
    if (p && format == 32 && n == 4)
        sides.assign(reinterpret_cast<long*>(p), reinterpret_cast<long*>(p) + 4);
    if (p)
        XFree(p);
    return sides;
}

// What the title's double-click asks of the manager: maximized both ways, or not.
void AskMaximized(Display* d, Window xw, bool bMaximized)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xw;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = bMaximized ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Under a real window manager: its frame stands for our border and caption (the X window is the
// client area, the frame counted once), maximize and restore settle at the manager's sizes and
// back, and the keyboard follows the manager's focus: a click gives it, a closed box gives it back.
TEST_F(X11SmokeTest, UnderAWindowManagerItsFrameStandsForOursAndMaximizeAndRestoreSettle)
{
    m_pServer = std::make_unique<CXvfb>();
    if (!m_pServer->Get() || !m_pServer->StartWindowManager())
        GTEST_SKIP() << "Xvfb with openbox could not start; the window manager's path is not checked here";
    ClearFakeClock();
    ASSERT_TRUE(StartX11Backend(m_pServer->Name().c_str()));
    Display* d = m_pServer->Get();
    const bool bWasHeadless = IsMessageSinkHeadless();
    SetMessageSinkHeadless(false);
    RegisterTestClass("QnX11Red", 0, RedProc);
    RECT want{0, 0, 200, 100};
    AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND h = CreateWindowEx(0, "QnX11Red", "Managed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 50, want.right - want.left,
                            want.bottom - want.top, nullptr, nullptr, nullptr, nullptr);
    HWND hChild = CreateWindowEx(0, "QnX11Red", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, h, nullptr, nullptr, nullptr);
    SetFocus(hChild);
    const Window xw = X11WindowOf(h);
    ASSERT_NE(xw, 0u);
    auto settle = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i)
            PumpFor(d, 10);
        return done();
    };
    auto clientOnScreen = [&] {
        RECT rc;
        GetClientRect(h, &rc);
        POINT o{0, 0};
        ClientToScreen(h, &o);
        return RECT{o.x, o.y, o.x + rc.right, o.y + rc.bottom};
    };
    auto xPlace = [&] {
        XWindowAttributes a{};
        XGetWindowAttributes(d, xw, &a);
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(d, xw, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
        return RECT{rx, ry, rx + a.width, ry + a.height};
    };
    auto frameAgrees = [&] {
        const std::vector<long> e = FrameExtentsOf(d, xw);
        RECT wr;
        GetWindowRect(h, &wr);
        const RECT c = xPlace();
        return e.size() == 4 && SameRect(clientOnScreen(), c) && c.left - wr.left == e[0] &&
               wr.right - c.right == e[1] && c.top - wr.top == e[2] && wr.bottom - c.bottom == e[3];
    };
    ASSERT_TRUE(settle(frameAgrees));
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    // No band of ours under the manager's title; on a loaded machine the first paint can come late.
    EXPECT_TRUE(settle([&] { return ShownAt(d, xw, 1, 1) == RGB(255, 0, 0); })) << ShownAt(d, xw, 1, 1);
    RECT restored;
    GetWindowRect(h, &restored);

    AskMaximized(d, xw, true);
    ASSERT_TRUE(settle([&] { return clientOnScreen().right - clientOnScreen().left > 400 && frameAgrees(); }));
    RECT maximized;
    GetWindowRect(h, &maximized);
    PumpFor(d, 300);
    RECT later;
    GetWindowRect(h, &later);
    EXPECT_TRUE(SameRect(later, maximized)) << "the size keeps changing";
    EXPECT_TRUE(settle([&] { return ShownAt(d, xw, 390, 200) == RGB(255, 0, 0); })) << ShownAt(d, xw, 390, 200);
    AskMaximized(d, xw, false);
    ASSERT_TRUE(settle([&] {
        RECT r;
        GetWindowRect(h, &r);
        return SameRect(r, restored) && frameAgrees();
    }));
    PumpFor(d, 300);
    GetWindowRect(h, &later);
    EXPECT_TRUE(SameRect(later, restored));

    // Another program's window takes the keyboard when the manager maps it; a click brings it back.
    Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 400, 300, 80, 60, 0, 0, 0);
    XMapWindow(d, other);
    XFlush(d);
    ASSERT_TRUE(settle([&] { return GetFocus() == nullptr; }));
    POINT at{150, 80};
    ClientToScreen(h, &at);
    RunXdotool(m_pServer->Name(), {"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
    EXPECT_TRUE(settle([&] { return GetFocus() == hChild; }));
    std::thread user([&] {
        CRemote remote(m_pServer->Name());
        if (Window w = remote.WaitForTitle("Managed box")) {
            // The manager gives the box the keyboard once it has framed and mapped it.
            Window f = 0;
            int revert = 0;
            for (int i = 0; i < 500 && f != w; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                XGetInputFocus(remote.Get(), &f, &revert);
            }
            remote.Key(w, XK_Return);
        }
    });
    MessageBox(h, "Go on?", "Managed box", MB_OK);
    user.join();
    EXPECT_TRUE(settle([&] { return GetFocus() == hChild; }));
    SetMessageSinkHeadless(bWasHeadless);
    XDestroyWindow(d, other);
    DestroyWindow(h);
}

TEST_F(X11SmokeTest, WithoutADesktopChooserOurOwnFileDialogAppearsAndTakesTypedNames)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    const auto dir = std::filesystem::temp_directory_path() / ("qn_x11dlg_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::fclose(std::fopen((dir / "b.fsm").c_str(), "w"));
    const bool bWasHeadless = IsMessageSinkHeadless();
    SetMessageSinkHeadless(false);
    // No session bus here, whatever the machine has: a desktop's own chooser would answer instead.
    const char* pszBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string oldBus = pszBus ? pszBus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    std::thread user([&] {
        CRemote remote(m_pServer->Name());
        if (Window w = remote.WaitForTitle("Open schematic")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (KeySym k : {XK_b, XK_period, XK_f, XK_s, XK_m, XK_Return})
                remote.Key(w, k);
        }
    });
    CommonDialogRecord r;
    r.kind = ECommonDialog::OpenFile;
    r.title = "Open schematic";
    r.filter = "Schematics|*.fsm||";
    r.initialFolder = dir.string();
    r.flags = OFN_FILEMUSTEXIST;
    const CommonDialogAnswer a = RunCommonDialog(r);
    user.join();
    if (pszBus)
        setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    SetMessageSinkHeadless(bWasHeadless);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(a.bOk);
    EXPECT_EQ(a.path.str(), (dir / "b.fsm").string());
}

TEST_F(X11SmokeTest, LargeClipboardTransfersGoInPiecesBothWays)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    RegisterTestClass("QnX11Red", 0, RedProc);
    HWND h = CreateWindowEx(0, "QnX11Red", "Clip", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 30, 100, 80, nullptr,
                            nullptr, nullptr, nullptr);
    // A picture of noise, whose PNG is larger than one property of the server.
    HDC hScreen = GetDC(nullptr);
    HBITMAP hOurs = CreateCompatibleBitmap(hScreen, 400, 400);
    ReleaseDC(nullptr, hScreen);
    Gdiplus::Bitmap* pOurs = BitmapImage(hOurs);
    unsigned seed = 12345;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            seed = seed * 1103515245u + 12345u;
            pOurs->SetPixel(x, y, Gdiplus::Color(255, static_cast<BYTE>(seed >> 8), static_cast<BYTE>(seed >> 16),
                                                 static_cast<BYTE>(seed >> 24)));
        }
    std::vector<BYTE> expectedPng;
    ASSERT_EQ(pOurs->SaveAsPng(expectedPng), Gdiplus::Ok);
    ASSERT_GT(expectedPng.size(), static_cast<size_t>(XMaxRequestSize(m_pServer->Get())) * 4);
    ASSERT_TRUE(OpenClipboard(h));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, hOurs);
    CloseClipboard();

    const std::string bigText(700000, 'q');
    std::atomic<bool> bRead{false}, bServing{false}, bStop{false};
    std::string gotPng;
    std::thread other([&] {
        Display* d = XOpenDisplay(m_pServer->Name().c_str());
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, w, PropertyChangeMask);
        const Atom clip = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
        const Atom incr = XInternAtom(d, "INCR", False), png = XInternAtom(d, "image/png", False);
        const Atom prop = XInternAtom(d, "TEST_PROP", False), targets = XInternAtom(d, "TARGETS", False);
        // Our picture read in pieces: each piece taken (deleted) brings the next, until an empty one.
        XConvertSelection(d, clip, png, prop, w, CurrentTime);
        XFlush(d);
        bool bIncr = false;
        for (int i = 0; i < 1000 && !bRead; ++i) {
            XEvent e;
            while (XPending(d) && !bRead) {
                XNextEvent(d, &e);
                const bool bNotify = e.type == SelectionNotify && e.xselection.property;
                const bool bPiece = bIncr && e.type == PropertyNotify && e.xproperty.atom == prop &&
                                    e.xproperty.state == PropertyNewValue;
                if (!bNotify && !bPiece)
                    continue;
                Atom type;
                int format;
                unsigned long n, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(d, w, prop, 0, 1 << 22, True, AnyPropertyType, &type, &format, &n, &after, &data);
                if (bNotify) {
                    bIncr = type == incr;
                } else if (n == 0) {
                    bRead = true;
                } else {
                    gotPng.append(reinterpret_cast<char*>(data), n);
                }
                if (data)
                    XFree(data);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Then a large text of ours offered in pieces of 64 KiB.
        XSetSelectionOwner(d, clip, w, CurrentTime);
        XSync(d, False);
        bServing = true;
        Window requestor = 0;
        Atom reqProp = 0;
        size_t sent = 0;
        bool bDone = false;
        while (!bStop) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == SelectionRequest) {
                    const XSelectionRequestEvent& r = e.xselectionrequest;
                    XEvent reply = RefusalOf(r);
                    if (r.target == utf8) {
                        XSelectInput(d, r.requestor, PropertyChangeMask);
                        const long size = static_cast<long>(bigText.size());
                        XChangeProperty(d, r.requestor, r.property, incr, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(&size), 1);
                        requestor = r.requestor;
                        reqProp = r.property;
                        sent = 0;
                        bDone = false;
                        reply.xselection.property = r.property;
                    } else if (r.target == targets) {
                        const Atom list[] = {targets, utf8};
                        XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(list), 2);
                        reply.xselection.property = r.property;
                    }
                    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                } else if (e.type == PropertyNotify && e.xproperty.window == requestor && e.xproperty.atom == reqProp &&
                           e.xproperty.state == PropertyDelete && !bDone) {
                    const size_t n = std::min<size_t>(65536, bigText.size() - sent);
                    XChangeProperty(d, requestor, reqProp, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(bigText.data() + sent), static_cast<int>(n));
                    sent += n;
                    bDone = n == 0;
                }
                XFlush(d);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        XCloseDisplay(d);
    });
    for (int i = 0; i < 600 && !bServing; ++i)
        PumpFor(m_pServer->Get(), 10);   // our side hands out the pieces meanwhile
    ASSERT_TRUE(bRead);
    EXPECT_EQ(gotPng.size(), expectedPng.size());
    EXPECT_TRUE(gotPng == std::string(expectedPng.begin(), expectedPng.end()));
    std::string back;
    EXPECT_TRUE(GetClipboardTextAnsi(h, back));
    EXPECT_EQ(back.size(), bigText.size());
    EXPECT_TRUE(back == bigText);
    bStop = true;
    other.join();
    DestroyWindow(h);
}

namespace {

// A private session bus (dbus-daemon of the test's own) and a stand-in for the desktop's file
// chooser portal on it, answering each request with the given response and URI.
class CPortalBus {
public:
    CPortalBus()
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"), const_cast<char*>("--nofork"),
                        const_cast<char*>("--print-address"), nullptr};
        if (posix_spawnp(&m_pid, "dbus-daemon", &fa, nullptr, argv, environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        std::string line;
        char ch;
        while (m_pid && read(out[0], &ch, 1) == 1 && ch != '\n')
            line += ch;
        close(out[0]);
        m_address = line;
        if (!m_address.empty()) {
            const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
            m_oldAddress = old ? old : "";
            m_bHadOld = old != nullptr;
            setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        }
    }
    ~CPortalBus()
    {
        StopPortal();
        if (m_bHadOld)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (m_pid) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Ok() const { return !m_address.empty(); }

    struct SCall {
        std::string method, parent, title, options;
    };
    // Serves the portal on its own thread and main context until StopPortal.
    void StartPortal(guint32 response, std::string uri)
    {
        m_response = response;
        m_uri = std::move(uri);
        std::atomic<bool> bReady{false};
        m_thread = std::thread([this, &bReady] {
            GMainContext* ctx = g_main_context_new();
            g_main_context_push_thread_default(ctx);
            GDBusConnection* c = g_dbus_connection_new_for_address_sync(
                m_address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            static const char kXml[] =
                "<node><interface name='org.freedesktop.portal.FileChooser'>"
                "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
                "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
                "</interface></node>";
            GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
            static const GDBusInterfaceVTable vt = {Call, nullptr, nullptr, {}};
            g_dbus_connection_register_object(c, "/org/freedesktop/portal/desktop", info->interfaces[0], &vt, this,
                                              nullptr, nullptr);
            GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (r)
                g_variant_unref(r);
            bReady = true;
            while (!m_bStop)
                if (!g_main_context_iteration(ctx, FALSE))
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            g_dbus_connection_close_sync(c, nullptr, nullptr);
            g_object_unref(c);
            g_dbus_node_info_unref(info);
            g_main_context_pop_thread_default(ctx);
            g_main_context_unref(ctx);
        });
        while (!bReady)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void StopPortal()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_bStop = false;
    }
    std::vector<SCall> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    static void Call(GDBusConnection* c, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* params, GDBusMethodInvocation* inv, gpointer user)
    {
        auto* self = static_cast<CPortalBus*>(user);
        const gchar *parent = nullptr, *title = nullptr;
        GVariant* options = nullptr;
        g_variant_get(params, "(&s&s@a{sv})", &parent, &title, &options);
        const gchar* token = "t";
        g_variant_lookup(options, "handle_token", "&s", &token);
        gchar* printed = g_variant_print(options, FALSE);
        std::string s = sender + 1;
        for (char& ch : s)
            if (ch == '.')
                ch = '_';
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + s + "/" + token;
        {
            std::lock_guard lock(self->m_mutex);
            self->m_calls.push_back(SCall{method, parent, title, printed});
        }
        g_free(printed);
        g_variant_unref(options);
        g_dbus_method_invocation_return_value(inv, g_variant_new("(o)", handle.c_str()));
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
        const gchar* uris[] = {self->m_uri.c_str(), nullptr};
        g_variant_builder_add(&b, "{sv}", "uris", g_variant_new_strv(uris, 1));
        g_dbus_connection_emit_signal(c, nullptr, handle.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", self->m_response, &b), nullptr);
    }

    pid_t m_pid = 0;
    std::string m_address, m_oldAddress;
    bool m_bHadOld = false;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::mutex m_mutex;
    std::vector<SCall> m_calls;
    guint32 m_response = 0;
    std::string m_uri;
};

}  // namespace

TEST_F(X11SmokeTest, TheDesktopsFileChooserPortalIsAskedWhenTheBusOffersOne)
{
    if (!StartServer())
        GTEST_SKIP() << kNoServer;
    CPortalBus bus;
    if (!bus.Ok())
        GTEST_SKIP() << "dbus-daemon could not start a private bus; the portal is not checked here";
    HWND h = ShowClientWindow(RedProc);
    const bool bWasHeadless = IsMessageSinkHeadless();
    SetMessageSinkHeadless(false);
    CommonDialogRecord r;
    r.kind = ECommonDialog::OpenFile;
    r.hWndOwner = h;
    r.title = "Open schematic";
    r.filter = "Schematics (*.fsm)|*.fsm;*.fsc|All|*.*||";
    r.initialFolder = "/tmp";
    struct Case {
        guint32 response;
        const char* uri;
        bool bOk;
        const char* path;
    } cases[] = {
        {0, "file:///tmp/two%20words.fsm", true, "/tmp/two words.fsm"},
        {1, "file:///tmp/x.fsm", false, ""},                    // cancelled by the user
        {0, "sftp://elsewhere/x.fsm", false, ""},               // not a local file: cancelled
    };
    for (const Case& c : cases) {
        bus.StartPortal(c.response, c.uri);
        const CommonDialogAnswer a = RunCommonDialog(r);
        bus.StopPortal();
        EXPECT_EQ(a.bOk, c.bOk) << c.uri;
        EXPECT_EQ(a.path.str(), c.path) << c.uri;
    }
    const auto calls = bus.Calls();
    ASSERT_EQ(calls.size(), 3u);
    char parent[32];
    std::snprintf(parent, sizeof parent, "x11:%lx", X11WindowOf(h));
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].parent, parent);
    EXPECT_EQ(calls[0].title, "Open schematic");
    EXPECT_NE(calls[0].options.find("'filters': <[('Schematics (*.fsm)', [(uint32 0, '*.fsm'), (0, '*.fsc')]), ('All', [(0, '*.*')])]>"), std::string::npos)
        << calls[0].options;
    EXPECT_NE(calls[0].options.find("'modal': <true>"), std::string::npos);

    // With nobody serving the portal on the bus, our own dialog appears.
    std::atomic<bool> bOwnShown{false};
    std::thread user([&] {
        CRemote remote(m_pServer->Name());
        if (Window w = remote.WaitForTitle("Open schematic")) {
            bOwnShown = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            remote.Key(w, XK_Escape);
        }
    });
    const CommonDialogAnswer own = RunCommonDialog(r);
    user.join();
    EXPECT_TRUE(bOwnShown);
    EXPECT_FALSE(own.bOk);
    EXPECT_EQ(bus.Calls().size(), 3u);
    SetMessageSinkHeadless(bWasHeadless);
    DestroyWindow(h);
}
