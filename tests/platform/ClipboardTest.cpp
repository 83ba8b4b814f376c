#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "support/HeadlessFixture.h"

namespace {

class ClipboardTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("ClipTest", 0, DefWindowProc);
        m_hA = CreateWindowEx(0, "ClipTest", "a", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        m_hB = CreateWindowEx(0, "ClipTest", "b", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    }
    HWND m_hA = nullptr, m_hB = nullptr;
};

HGLOBAL TextBlock(const std::string& s) { return GlobalFromBytes(s.c_str(), s.size() + 1); }

TEST_F(ClipboardTest, TextIsReadBackAsWideTextAndFormatsAreListed)
{
    ASSERT_TRUE(OpenClipboard(m_hA));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_TEXT, TextBlock("caf\xE9")), nullptr);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), m_hA);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(CountClipboardFormats(), 3);

    ASSERT_TRUE(OpenClipboard(m_hB));
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(h, nullptr);
    const char16_t* p = static_cast<const char16_t*>(GlobalLock(h));
    EXPECT_EQ(std::u16string(p), u"caf\u00e9");
    GlobalUnlock(h);
    EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), UINT(CF_UNICODETEXT));
    CloseClipboard();

    // Wide text set is read as Windows-1252 bytes.
    ASSERT_TRUE(OpenClipboard(m_hB));
    EmptyClipboard();
    const std::u16string wide = u"\u00e9t\u20ac";
    SetClipboardData(CF_UNICODETEXT, GlobalFromBytes(wide.c_str(), (wide.size() + 1) * 2));
    CloseClipboard();
    std::string ansi;
    ASSERT_TRUE(GetClipboardTextAnsi(m_hA, ansi));
    EXPECT_EQ(ansi, "\xE9t\x80");
}

TEST_F(ClipboardTest, OpenHeldByAnotherWindowFailsAndDataNeedsAnOpenEmptiedClipboard)
{
    ASSERT_TRUE(OpenClipboard(m_hA));
    EXPECT_FALSE(OpenClipboard(m_hB));
    EXPECT_EQ(GetOpenClipboardWindow(), m_hA);
    HGLOBAL h = TextBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);   // not emptied: not the owner
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);   // not open
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    GlobalFree(h);
    EXPECT_TRUE(OpenClipboard(m_hB));
    CloseClipboard();
}

TEST_F(ClipboardTest, TextWithoutTerminatorStopsAtTheBlockEnd)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(h), "abc", 3);
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(m_hA));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    std::string text;
    ASSERT_TRUE(GetClipboardTextAnsi(m_hB, text));
    EXPECT_EQ(text, "abc");
}

TEST_F(ClipboardTest, BitmapIsReadBackWithEqualPixels)
{
    HDC hScreen = GetDC(nullptr);
    HDC hMem = CreateCompatibleDC(hScreen);
    HBITMAP hbm = CreateCompatibleBitmap(hScreen, 4, 3);
    HGDIOBJ hOld = SelectObject(hMem, hbm);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(hMem, x, y, RGB(x * 60, y * 80, 7));
    SelectObject(hMem, hOld);
    ASSERT_TRUE(OpenClipboard(m_hA));
    EmptyClipboard();
    ASSERT_EQ(SetClipboardData(CF_BITMAP, hbm), hbm);
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(m_hB));
    HBITMAP hGot = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(hGot, nullptr);
    hOld = SelectObject(hMem, hGot);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(hMem, x, y), RGB(x * 60, y * 80, 7)) << x << "," << y;
    SelectObject(hMem, hOld);
    CloseClipboard();
    DeleteDC(hMem);
    ReleaseDC(nullptr, hScreen);
}

TEST_F(ClipboardTest, RegisteredFormatsAndGlobalBlocks)
{
    const UINT a = RegisterClipboardFormat("Quarnel Test Format");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("quarnel test FORMAT"), a);
    EXPECT_NE(RegisterClipboardFormat("Another"), a);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);

    HGLOBAL h = GlobalAlloc(GHND, 10);
    EXPECT_EQ(GlobalSize(h), 10u);
    EXPECT_EQ(static_cast<BYTE*>(GlobalLock(h))[9], 0);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T(1) << 40), nullptr);
}

}  // namespace
