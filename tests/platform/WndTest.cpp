#include <gtest/gtest.h>

#include "support/HeadlessFixture.h"

#include <cmath>
#include <mutex>
#include <thread>

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Controls.h"
#include "platform/win32/CursorPicture.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "plugin/Cursors.h"

namespace {

class WndTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("QnWndTest", CS_DBLCLKS, DefWindowProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    }
};

// A window object as the system's windows are written: handlers under their usual names.
class CTestWnd : public CWnd {
public:
    std::vector<std::string> calls;
    COLORREF fill = RGB(0, 128, 0);
    bool bSwallowF10 = false;
    int OnCreate(LPCREATESTRUCT cs) override
    {
        calls.push_back("create");
        return CWnd::OnCreate(cs);
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, fill);
        dc.Draw3dRect(&rc, RGB(255, 255, 255), RGB(0, 0, 0));
        calls.push_back("paint");
    }
    void OnLButtonDown(UINT, CPoint point) override
    {
        calls.push_back("down " + std::to_string(point.x) + "," + std::to_string(point.y));
        SetFocus();
    }
    void OnKeyDown(UINT nChar, UINT, UINT) override { calls.push_back("key " + std::to_string(nChar)); }
    void OnChar(UINT nChar, UINT, UINT) override { calls.push_back(std::string("char ") + static_cast<char>(nChar)); }
    void OnTimer(UINT_PTR id) override
    {
        calls.push_back("timer " + std::to_string(id));
        KillTimer(id);
    }
    void OnDestroy() override
    {
        calls.push_back("destroy");
        CWnd::OnDestroy();
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // System F10 becomes a plain key, as the schematic window wants it.
        if (bSwallowF10 && pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F10) {
            pMsg->message = WM_KEYDOWN;
            return FALSE;
        }
        return FALSE;
    }
};

TEST_F(WndTest, HandlersPaintInputTimersAndPreTranslate)
{
    CTestWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "QnWndTest", "wnd", WS_POPUP | WS_VISIBLE, CRect(100, 100, 300, 200), nullptr, 0));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::ClientPixel(wnd, 50, 50), 0x008000u);
    EXPECT_EQ(Headless::ClientPixel(wnd, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Headless::ClientPixel(wnd, 199, 99), 0x000000u);
    Headless::Click(Headless::Left, 110, 120);
    wnd.bSwallowF10 = true;
    Headless::TypeText("q");
    Headless::Key(VK_F10, true);
    Headless::Key(VK_F10, false);
    wnd.SetTimer(7, 50);
    Headless::Advance(200);
    const std::vector<std::string> want = {"create", "paint", "down 10,20", "key 81", "char q", "key 121", "timer 7"};
    EXPECT_EQ(wnd.calls, want);
    wnd.calls.clear();
    HWND h = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(wnd.calls, std::vector<std::string>{"destroy"});
}

TEST_F(WndTest, SubclassingAForeignProcedureAndTemporaryObjects)
{
    HWND h = CreateWindowEx(0, "QnWndTest", "plain", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                            nullptr);
    CWnd* pTemp = CWnd::FromHandle(h);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    {
        CTestWnd wnd;
        ASSERT_TRUE(wnd.SubclassWindow(h));
        Headless::RunUntilIdle();
        EXPECT_EQ(Headless::ClientPixel(h, 25, 25), 0x008000u);
        EXPECT_EQ(wnd.UnsubclassWindow(), h);
    }
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&DefWindowProc));
    DestroyWindow(h);
    EXPECT_EQ(CWnd::FromHandle(h), nullptr);
}

TEST_F(WndTest, GraphicsOnAPaintDcDrawsInsideTheUpdateAreaOnly)
{
    static RECT s_paint;
    struct CGraphicsWnd : CTestWnd {
        bool bGraphics = false;
        void OnPaint() override
        {
            if (!bGraphics)
                return CTestWnd::OnPaint();
            CPaintDC dc(this);
            s_paint = dc.m_ps.rcPaint;
            Gdiplus::Graphics g(dc.m_hDC);
            Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0));
            g.FillRectangle(&red, 0, 0, 1000, 1000);
        }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "QnWndTest", "g", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 100, 100),
                             nullptr, 0));
    CTestWnd child;
    child.fill = RGB(0, 0, 255);
    ASSERT_TRUE(child.Create("QnWndTest", "", WS_VISIBLE, CRect(50, 50, 60, 60), &wnd, 1));
    Headless::RunUntilIdle();
    wnd.bGraphics = true;
    CRect part(10, 10, 70, 70);
    wnd.InvalidateRect(&part, FALSE);
    Headless::RunUntilIdle();
    EXPECT_EQ(s_paint.left, 10);
    EXPECT_EQ(Headless::ClientPixel(wnd, 10, 10), 0xFF0000u);
    EXPECT_EQ(Headless::ClientPixel(wnd, 69, 30), 0xFF0000u);
    EXPECT_EQ(Headless::ClientPixel(wnd, 70, 30), 0x008000u);
    EXPECT_EQ(Headless::ClientPixel(wnd, 9, 30), 0x008000u);
    EXPECT_EQ(Headless::ClientPixel(wnd, 55, 55), 0x0000FFu);   // the child is clipped out
}

TEST_F(WndTest, AGraphicsLendsADeviceContextOnItsTarget)
{
    Gdiplus::Bitmap bmp(40, 30, PixelFormat32bppARGB);
    auto at = [&](int x, int y) {
        Gdiplus::Color c;
        bmp.GetPixel(x, y, &c);
        return c.GetValue();
    };
    {
        // Device coordinates start at 5, 4; nothing is drawn outside 5, 4 to 25, 14.
        Gdiplus::Graphics g(&bmp, Gdiplus::Point(5, 4), Gdiplus::Rect(5, 4, 20, 10));
        Gdiplus::SolidBrush green(Gdiplus::Color(255, 0, 255, 0));
        g.FillRectangle(&green, 0, 0, 2, 2);
        HDC hdc = g.GetHDC();
        ASSERT_NE(hdc, nullptr);
        EXPECT_EQ(g.GetHDC(), nullptr);   // one at a time
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT part{2, 0, 4, 2};
        FillRect(hdc, &part, red);
        SetPixel(hdc, 30, 3, RGB(0, 0, 255));   // outside the clip
        g.ReleaseHDC(hdc);
        DeleteObject(red);
        g.FillRectangle(&green, 10, 0, 1, 1);   // drawing goes on over what the device context drew
    }
    EXPECT_EQ(at(5, 4), 0xFF00FF00u);
    EXPECT_EQ(at(7, 5), 0xFFFF0000u);
    EXPECT_EQ(at(9, 4), 0u);
    EXPECT_EQ(at(35, 7), 0u);
    EXPECT_EQ(at(15, 4), 0xFF00FF00u);
    EXPECT_EQ(at(7, 4), 0xFFFF0000u);
}

TEST_F(WndTest, BitmapsCrossToGdiAndBackWithTheSameOpaquePixels)
{
    Gdiplus::Bitmap src(8, 6, PixelFormat32bppARGB);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            src.SetPixel(x, y, x < 5 ? Gdiplus::Color(255, static_cast<BYTE>(x * 50), static_cast<BYTE>(y * 40), 200)
                                     : Gdiplus::Color(0, 0, 0, 0));
    HBITMAP hbm = nullptr;
    ASSERT_EQ(src.GetHBITMAP(Gdiplus::Color(255, 10, 20, 30), &hbm), Gdiplus::Ok);
    ASSERT_NE(hbm, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, hbm);
    EXPECT_EQ(GetPixel(mem, 2, 3), RGB(100, 120, 200));   // a GDI bitmap a device context reads
    EXPECT_EQ(GetPixel(mem, 6, 3), RGB(10, 20, 30));      // transparent parts on the background
    DeleteDC(mem);
    std::unique_ptr<Gdiplus::Bitmap> back(Gdiplus::Bitmap::FromHBITMAP(hbm, nullptr));
    ASSERT_EQ(back->GetLastStatus(), Gdiplus::Ok);
    int wrong = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            Gdiplus::Color a, b;
            src.GetPixel(x, y, &a);
            back->GetPixel(x, y, &b);
            wrong += (x < 5 ? b.GetValue() != a.GetValue() : b.GetValue() != 0xFF0A141Eu) ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
    DeleteObject(hbm);
    std::unique_ptr<Gdiplus::Bitmap> none(Gdiplus::Bitmap::FromHBITMAP(hbm, nullptr));   // deleted: no bitmap
    EXPECT_EQ(none->GetLastStatus(), Gdiplus::InvalidParameter);
}

TEST_F(WndTest, ProgramCursorsHavePicturesAndHotSpots)
{
    for (UINT id : {5003u, 5004u, 5005u, 5006u, 5007u, 5008u, 5011u, 5012u, 5018u, 5021u, 5022u, 5023u, 32512u, 32513u}) {
        SCursorPicture pic;
        ASSERT_TRUE(GetCursorPicture(LoadAppCursor(id), pic)) << id;
        EXPECT_FALSE(pic.IsEmpty()) << id;
        ASSERT_GE(pic.hotX, 0);
        ASSERT_LT(pic.hotX, SCursorPicture::kSide);
        // The hot spot lies on or next to the ink.
        bool bNear = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = pic.hotX + dx, y = pic.hotY + dy;
                if (x >= 0 && y >= 0 && x < SCursorPicture::kSide && y < SCursorPicture::kSide)
                    bNear = bNear || pic.At(x, y) != SCursorPicture::Clear;
            }
        EXPECT_TRUE(bNear) << id;
    }
    SCursorPicture pointing;
    ASSERT_TRUE(GetCursorPicture(LoadAppCursor(5007), pointing));
    EXPECT_EQ(pointing.hotX, 10);
    EXPECT_EQ(pointing.hotY, 4);
    SCursorPicture hidden;
    ASSERT_TRUE(GetCursorPicture(LoadAppCursor(5019), hidden));
    EXPECT_TRUE(hidden.IsEmpty());
    SCursorPicture none;
    EXPECT_FALSE(GetCursorPicture(nullptr, none));
}

TEST_F(WndTest, SendMessageIntoALockCycleGivesUpAfterFiveSeconds)
{
    HWND h = CreateWindowEx(0, "QnWndTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::mutex engine;
    std::atomic<bool> bHolding{false};
    std::atomic<LRESULT> answer{-1};
    std::thread worker([&] {
        std::lock_guard<std::mutex> hold(engine);
        bHolding = true;
        answer = SendMessage(h, WM_USER, 0, 0);
    });
    while (!bHolding)
        std::this_thread::yield();
    { std::lock_guard<std::mutex> wait(engine); }   // the user-interface thread waits for the sender
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    bool bText = false;
    for (const CString& s : TakeDebugOutput())
        bText = bText || std::string(static_cast<const char*>(s)).find("CWnd::SendMessage>") != std::string::npos;
    EXPECT_TRUE(bText);
    PumpMessages();   // the late message is not delivered to anyone waiting
}

}  // namespace

namespace {

class GdiTextTest : public WndTest {
protected:
    // The ink box of what differs from white in a window's client area.
    static RECT Ink(HWND h, int cx, int cy)
    {
        RECT r{cx, cy, -1, -1};
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x)
                if (Headless::ClientPixel(h, x, y) != 0xFFFFFFu) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    HWND White(int cx, int cy)
    {
        HWND h = CreateWindowEx(0, "QnWndTest", "", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, nullptr, nullptr, nullptr,
                                nullptr);
        Headless::RunUntilIdle();
        return h;
    }
};

TEST_F(GdiTextTest, ArialEmAndExtentAgreeWithTheInk)
{
    HWND h = White(200, 60);
    CClientDC dc(CWnd::FromHandle(h));
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    for (const char* text : {"lg", "HHH"}) {
        SCOPED_TRACE(text);
        RECT all{0, 0, 200, 60};
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        ASSERT_TRUE(TextOut(dc, 10, 10, text, static_cast<int>(strlen(text))));
        const RECT ink = Ink(h, 200, 60);
        SIZE ext;
        ASSERT_TRUE(GetTextExtentPoint32(dc, text, static_cast<int>(strlen(text)), &ext));
        EXPECT_NEAR(ink.right - ink.left, ext.cx, 1);
        EXPECT_NEAR(ink.left, 10, 1);
        if (text[0] == 'l') {
            EXPECT_NEAR(ink.bottom - ink.top, 12, 1);   // ascender to descender: about the em
        }
    }
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmAscent, tm.tmHeight);
    // Centred in a rectangle; DT_CALCRECT measures without drawing.
    RECT all{0, 0, 200, 60};
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    RECT box{0, 0, 200, 60};
    DrawText(dc, "HHH", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const RECT ink = Ink(h, 200, 60);
    EXPECT_NEAR((ink.left + ink.right) / 2, 100, 2);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 30, 3);
    RECT calc{5, 5, 5, 5};
    DrawText(dc, "HHH\nHHH", -1, &calc, DT_CALCRECT);
    EXPECT_EQ(calc.bottom - calc.top, 2 * tm.tmHeight);
    EXPECT_NEAR(calc.right - calc.left, ink.right - ink.left, 1);
    dc.SelectObject(old);
    DeleteObject(font);
}

TEST_F(GdiTextTest, PointFontsAreSizedAt96DotsAndWindowsKeepTheirFont)
{
    HWND h = White(200, 60);
    CFont small, large;
    ASSERT_TRUE(small.CreatePointFont(90, "Arial"));
    ASSERT_TRUE(large.CreatePointFont(240, "Arial"));
    LOGFONT lf{};
    ASSERT_EQ(large.GetLogFont(&lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -32);   // 24 points at 96 dots per inch
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    CClientDC dc(CWnd::FromHandle(h));
    dc.SetBkMode(TRANSPARENT);
    int inkHeight[2] = {0, 0};
    CFont* fonts[2] = {&small, &large};
    for (int k = 0; k < 2; ++k) {
        RECT all{0, 0, 200, 60};
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        HGDIOBJ old = dc.SelectObject(fonts[k]);
        TextOut(dc, 5, 5, "lg", 2);
        dc.SelectObject(old);
        const RECT ink = Ink(h, 200, 60);
        inkHeight[k] = ink.bottom - ink.top;
    }
    EXPECT_NEAR(inkHeight[0], 12, 1);
    EXPECT_NEAR(inkHeight[1], 32, 2);
    // A window's font is the one set, and its object stays the caller's.
    RegisterControlClasses();
    HWND hEdit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, h, nullptr, nullptr, nullptr);
    CWnd* pEdit = CWnd::FromHandle(hEdit);
    pEdit->SetFont(&large);
    ASSERT_NE(pEdit->GetFont(), nullptr);
    EXPECT_EQ(pEdit->GetFont()->GetSafeHandle(), large.GetSafeHandle());
    DestroyWindow(hEdit);
    EXPECT_EQ(GetObject(large, sizeof lf, &lf), static_cast<int>(sizeof lf));   // not deleted with the window
}

TEST_F(GdiTextTest, SymbolFaceArrowsPointUpAndDown)
{
    HWND h = White(40, 40);
    CClientDC dc(CWnd::FromHandle(h));
    HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
    HGDIOBJ old = dc.SelectObject(font);
    for (auto [ch, bUp] : {std::pair<const char*, bool>{"t", true}, {"u", false}}) {
        SCOPED_TRACE(ch);
        RECT all{0, 0, 40, 40};
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        TextOut(dc, 10, 10, ch, 1);
        const RECT ink = Ink(h, 40, 40);
        ASSERT_LT(ink.left, ink.right);
        auto rowWidth = [&](int y) {
            int n = 0;
            for (int x = 0; x < 40; ++x)
                n += Headless::ClientPixel(h, x, y) != 0xFFFFFFu;
            return n;
        };
        const int top = rowWidth(ink.top), bottom = rowWidth(ink.bottom - 1);
        if (bUp)
            EXPECT_LT(top, bottom);
        else
            EXPECT_GT(top, bottom);
        EXPECT_GE(ink.right - ink.left, 6);
    }
    dc.SelectObject(old);
    DeleteObject(font);
}

// The installed stand-in for Arial keeps 1854 and 434 units of 2048 clear above and below the baseline.
TEST_F(GdiTextTest, MetricsAreTheFacesAndTheCellHoldsTheInk)
{
    HWND h = White(200, 80);
    CClientDC dc(CWnd::FromHandle(h));
    dc.SetBkMode(TRANSPARENT);
    for (LONG height : {-12, -40, 44}) {
        SCOPED_TRACE(height);
        HFONT font = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = dc.SelectObject(font);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        // A positive height is the cell's; the em follows from the face.
        const double em = height < 0 ? -height : height * 2048.0 / (1854 + 434);
        EXPECT_EQ(tm.tmAscent, std::lround(em * 1854 / 2048));
        EXPECT_EQ(tm.tmDescent, std::lround(em * 434 / 2048));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        if (height > 0) {
            EXPECT_EQ(tm.tmHeight, height);
        }
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - std::lround(em));
        // The letter-weighed average of the face's advances, as the classic faces give it (Arial: 904 units).
        EXPECT_NEAR(tm.tmAveCharWidth, em * 904 / 2048, 1);
        SIZE w, line;
        ASSERT_TRUE(GetTextExtentPoint32(dc, "W", 1, &w));
        EXPECT_GE(tm.tmMaxCharWidth, w.cx);
        ASSERT_TRUE(GetTextExtentPoint32(dc, "Hg", 2, &line));
        EXPECT_EQ(line.cy, tm.tmHeight);
        // The cell holds the ink (its rounding may leave out a row of a descender's fringe), and the
        // baseline lies at its ascent.
        for (const char* text : {"H", "Hg"}) {
            RECT all{0, 0, 200, 80};
            dc.FillSolidRect(&all, RGB(255, 255, 255));
            ASSERT_TRUE(TextOut(dc, 10, 10, text, static_cast<int>(strlen(text))));
            const RECT ink = Ink(h, 200, 80);
            EXPECT_GE(ink.top, 10);
            EXPECT_LE(ink.bottom, 10 + tm.tmHeight + 1);
            if (text[1] == 0) {
                EXPECT_NEAR(ink.bottom, 10 + tm.tmAscent, 1);
            }
        }
        dc.SelectObject(old);
        DeleteObject(font);
    }
}

TEST_F(GdiTextTest, AWidthStretchesTheFaceAcross)
{
    HWND h = White(300, 60);
    CClientDC dc(CWnd::FromHandle(h));
    dc.SetBkMode(TRANSPARENT);
    auto measure = [&](LONG width, TEXTMETRIC& tm, SIZE& ext, RECT& ink) {
        HFONT font = CreateFont(-20, width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = dc.SelectObject(font);
        GetTextMetrics(dc, &tm);
        GetTextExtentPoint32(dc, "HHHH", 4, &ext);
        RECT all{0, 0, 300, 60};
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        TextOut(dc, 10, 10, "HHHH", 4);
        ink = Ink(h, 300, 60);
        dc.SelectObject(old);
        DeleteObject(font);
    };
    TEXTMETRIC natural;
    SIZE naturalExt;
    RECT naturalInk;
    measure(0, natural, naturalExt, naturalInk);
    for (double factor : {2.0, 0.5}) {
        SCOPED_TRACE(factor);
        const LONG width = std::lround(natural.tmAveCharWidth * factor);
        const double actual = double(width) / natural.tmAveCharWidth;
        TEXTMETRIC tm;
        SIZE ext;
        RECT ink;
        measure(width, tm, ext, ink);
        EXPECT_EQ(tm.tmAveCharWidth, width);
        EXPECT_EQ(tm.tmHeight, natural.tmHeight);
        EXPECT_NEAR(ext.cx, naturalExt.cx * actual, 2);
        EXPECT_NEAR(ink.right - ink.left, (naturalInk.right - naturalInk.left) * actual, 3);
        EXPECT_NEAR(ink.left, 10 + (naturalInk.left - 10) * actual, 1);
        EXPECT_EQ(ink.top, naturalInk.top);
        EXPECT_EQ(ink.bottom, naturalInk.bottom);
    }
}

// Escapement in tenths of a degree, anticlockwise, about the text's top left.
TEST_F(GdiTextTest, EscapementTurnsTheLineAboutItsStart)
{
    HWND h = White(240, 240);
    CClientDC dc(CWnd::FromHandle(h));
    dc.SetBkMode(TRANSPARENT);
    struct Case {
        LONG escapement;
        int dx, dy;   // where the line runs
    };
    for (const Case& c : {Case{0, 1, 0}, Case{900, 0, -1}, Case{1800, -1, 0}, Case{2700, 0, 1}, Case{-900, 0, 1},
                          Case{4500, 0, -1}}) {
        SCOPED_TRACE(c.escapement);
        HFONT font = CreateFont(-16, 0, c.escapement, c.escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = dc.SelectObject(font);
        TEXTMETRIC tm;
        SIZE ext;
        GetTextMetrics(dc, &tm);
        GetTextExtentPoint32(dc, "HHHHH", 5, &ext);
        RECT all{0, 0, 240, 240};
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        TextOut(dc, 120, 120, "HHHHH", 5);
        const RECT ink = Ink(h, 240, 240);
        dc.SelectObject(old);
        DeleteObject(font);
        // Along the line: from the start to about the extent; across it: within the cell, on the
        // side the glyphs' feet point to (to the right of the line's direction).
        const int along = c.dx ? ink.right - ink.left : ink.bottom - ink.top;
        const int across = c.dx ? ink.bottom - ink.top : ink.right - ink.left;
        EXPECT_NEAR(along, ext.cx, 3);
        EXPECT_LE(across, tm.tmHeight);
        EXPECT_GE(across, tm.tmAscent / 2);
        const RECT cell = c.dx > 0   ? RECT{120, 120, 120 + ext.cx, 120 + tm.tmHeight}
                          : c.dx < 0 ? RECT{120 - ext.cx, 120 - tm.tmHeight, 120, 120}
                          : c.dy < 0 ? RECT{120, 120 - ext.cx, 120 + tm.tmHeight, 120}
                                     : RECT{120 - tm.tmHeight, 120, 120, 120 + ext.cx};
        EXPECT_GE(ink.left, cell.left - 1);
        EXPECT_GE(ink.top, cell.top - 1);
        EXPECT_LE(ink.right, cell.right + 1);
        EXPECT_LE(ink.bottom, cell.bottom + 1);
    }
}

}  // namespace
