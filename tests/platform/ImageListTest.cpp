#include <gtest/gtest.h>

#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/ImageList.h"
#include "platform/win32/Gdi.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr COLORREF kGrey = RGB(200, 200, 200);

// A strip of two 16 x 16 pictures: a red square inside a grey rim, then a blue square.
HBITMAP MakeStrip()
{
    HDC hScreen = GetDC(nullptr);
    HBITMAP h = CreateCompatibleBitmap(hScreen, 32, 16);
    ReleaseDC(nullptr, hScreen);
    Gdiplus::Bitmap* p = BitmapImage(h);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool bRim = x < 16 && (x < 4 || x >= 12 || y < 4 || y >= 12);
            p->SetPixel(x, y, x >= 16 ? Gdiplus::Color(255, 0, 0, 255)
                                      : bRim ? Gdiplus::Color(255, 200, 200, 200) : Gdiplus::Color(255, 255, 0, 0));
        }
    return h;
}

DWORD ScreenPixel(int x, int y)
{
    Gdiplus::Color c;
    Headless::CaptureScreen()->GetPixel(x, y, &c);
    return c.ToCOLORREF() & 0xFFFFFF;
}

class ImageListTest : public HeadlessTest {};

TEST_F(ImageListTest, ABitmapGivesImagesWithTheMaskColourTransparent)
{
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLORDDB | ILC_MASK, 0, 1));
    CBitmap strip;
    strip.Attach(MakeStrip());
    EXPECT_EQ(list.Add(&strip, kGrey), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    // A mask bitmap: its white pixels are transparent.
    CBitmap mask;
    mask.Attach(MakeStrip());
    EXPECT_EQ(list.Add(&strip, &mask), 2);
    EXPECT_EQ(list.GetImageCount(), 4);
    // Too narrow a bitmap and bad indexes fail.
    HDC hScreen = GetDC(nullptr);
    CBitmap narrow;
    narrow.Attach(CreateCompatibleBitmap(hScreen, 8, 16));
    ReleaseDC(nullptr, hScreen);
    EXPECT_EQ(list.Add(&narrow, kGrey), -1);
    EXPECT_FALSE(list.BeginDrag(4, CPoint(0, 0)));
    EXPECT_FALSE(list.BeginDrag(-1, CPoint(0, 0)));
    EXPECT_FALSE(CImageList::DragMove(CPoint(1, 1)));   // no drag
}

TEST_F(ImageListTest, TheDragImageShowsAboveTheWindowsFollowsAndGoes)
{
    RegisterTestClass("DragLock", 0, DefWindowProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HWND h = CreateWindowEx(0, "DragLock", "d", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr, nullptr,
                            nullptr);
    Headless::RunUntilIdle();
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLORDDB | ILC_MASK, 0, 1));
    CBitmap strip;
    strip.Attach(MakeStrip());
    ASSERT_EQ(list.Add(&strip, kGrey), 0);
    ASSERT_TRUE(list.BeginDrag(0, CPoint(4, 4)));
    EXPECT_EQ(ScreenPixel(150, 160), 0xFFFFFFu);   // nothing before the drag enters
    // Entered at (50, 60) of the window: the hot spot there, so the picture's top-left at (146, 156).
    ASSERT_TRUE(CImageList::DragEnter(CWnd::FromHandle(h), CPoint(50, 60)));
    struct Probe {
        int x, y;
        DWORD want;
    };
    auto check = [](const std::vector<Probe>& probes, const char* what) {
        for (const Probe& p : probes)
            EXPECT_EQ(ScreenPixel(p.x, p.y), p.want) << what << " at " << p.x << "," << p.y;
    };
    const DWORD red = 0x0000FF;   // COLORREF order: red in the low byte
    check({{146 + 8, 156 + 8, red}, {146 + 1, 156 + 1, 0xFFFFFF}}, "entered");   // the rim shows the window
    CImageList::DragMove(CPoint(80, 60));
    check({{176 + 8, 156 + 8, red}, {146 + 8, 156 + 8, 0xFFFFFF}}, "moved");
    CImageList::DragShowNolock(FALSE);
    check({{176 + 8, 156 + 8, 0xFFFFFF}}, "hidden");
    CImageList::DragShowNolock(TRUE);
    check({{176 + 8, 156 + 8, red}}, "shown again");
    CImageList::DragLeave(CWnd::FromHandle(h));
    check({{176 + 8, 156 + 8, 0xFFFFFF}}, "left");
    CImageList::EndDrag();
    EXPECT_FALSE(CImageList::DragEnter(CWnd::FromHandle(h), CPoint(50, 60)));   // ended: nothing to show
    DestroyWindow(h);
}

}  // namespace
