#include <gtest/gtest.h>

#include <vector>

#include "components/gui/FlickerFreeDC.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/Wnd.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr DWORD kGreen = 0x008000;
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kBlue = 0x0000FF;

// Paints green, then draws a red square through a flicker-free DC over part of the window whose
// background colour is blue, noting what the window shows meanwhile and afterwards.
class CPaintProbe : public CWnd {
public:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(0, 128, 0));
        dc.SetBkColor(RGB(0, 0, 255));
        {
            const CRect area(10, 10, 50, 40);
            Gdiplus::CFlickerFreeDC buffer(&dc, bWholeClip ? nullptr : &area);
            buffer.FillSolidRect(20, 20, 10, 10, RGB(255, 0, 0));
            during = {Headless::ClientPixel(m_hWnd, 25, 25), Headless::ClientPixel(m_hWnd, 12, 12),
                      Headless::ClientPixel(m_hWnd, 5, 5)};
        }
        after = {Headless::ClientPixel(m_hWnd, 25, 25), Headless::ClientPixel(m_hWnd, 12, 12),
                 Headless::ClientPixel(m_hWnd, 5, 5)};
    }
    bool bWholeClip = false;
    std::vector<DWORD> during, after;
};

class FlickerFreeDCTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("QnFlickerFreeTest", 0, DefWindowProc);
    }
};

} // namespace

TEST_F(FlickerFreeDCTest, AWindowShowsNothingOfTheDrawingUntilTheBufferEnds)
{
    struct Case {
        const char* what;
        bool wholeClip;
        std::vector<DWORD> after;
    };
    const Case cases[] = {
        {"a rectangle", false, {kRed, kBlue, kGreen}},
        {"the clip box", true, {kRed, kBlue, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPaintProbe wnd;
        wnd.bWholeClip = c.wholeClip;
        ASSERT_TRUE(wnd.CreateEx(0, "QnFlickerFreeTest", "w", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 50), nullptr, 0));
        Headless::RunUntilIdle();
        EXPECT_EQ(wnd.during, std::vector<DWORD>({kGreen, kGreen, kGreen}));
        EXPECT_EQ(wnd.after, c.after);
        wnd.DestroyWindow();
    }
}

TEST_F(FlickerFreeDCTest, APrintingTargetIsDrawnIntoStraight)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "QnFlickerFreeTest", "w", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 50), nullptr, 0));
    Headless::RunUntilIdle();
    CClientDC printer(&wnd);
    printer.m_bPrinting = TRUE;
    printer.FillSolidRect(0, 0, 60, 50, RGB(0, 128, 0));
    {
        const CRect area(10, 10, 50, 40);
        Gdiplus::CFlickerFreeDC buffer(&printer, &area);
        EXPECT_TRUE(buffer.IsPrinting());
        EXPECT_EQ(buffer.GetSafeHdc(), printer.GetSafeHdc());
        buffer.FillSolidRect(20, 20, 10, 10, RGB(255, 0, 0));
        EXPECT_EQ(Headless::ClientPixel(wnd.m_hWnd, 25, 25), kRed) << "drawn at once";
    }
    // The target's device context is still the target's.
    printer.FillSolidRect(0, 0, 5, 5, RGB(0, 0, 255));
    EXPECT_EQ(Headless::ClientPixel(wnd.m_hWnd, 2, 2), kBlue);
    wnd.DestroyWindow();
}
