// Pan with and without the overview picture, the selection rectangle both ways and with SHIFT, and
// the single-item resize.
#include "tests/editor/SchematicWndEditFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

TEST_F(SchematicWndEditTest, PanUsesTheOverviewPictureOnlyAtSmallZooms)
{
    struct SCase {
        float zoom;
        int overview;   // side of the picture, 0 for none
    };
    for (const SCase& c : {SCase{8.0f, 0}, SCase{4.0f, 4108}}) {
        SCOPED_TRACE(c.zoom);
        m_pModule->SetZoom(c.zoom);
        CSchematicItem(m_pModule).SetScrollOffset(PointF(100, 100));
        CSchematicWnd& wnd = Open();
        Headless::MouseButton(Headless::Middle, true, 200, 150);
        Headless::RunUntilIdle();
        EXPECT_EQ(wnd.GetGestureMode(), kGesturePan);
        Gdiplus::Bitmap* pOverview = wnd.GetOverviewBitmap();
        EXPECT_EQ(pOverview ? static_cast<int>(pOverview->GetWidth()) : 0, c.overview);
        MoveTo(200, 150, 170, 130);
        EXPECT_EQ(wnd.GetViewport().GetScrollOffset().X, 130.0f);
        EXPECT_EQ(wnd.GetViewport().GetScrollOffset().Y, 120.0f);
        Headless::MouseButton(Headless::Middle, false, 170, 130);
        Headless::RunUntilIdle();
        EXPECT_EQ(wnd.GetGestureMode(), kGestureNone);
        EXPECT_EQ(wnd.GetOverviewBitmap(), nullptr);
        TearDown();
        SetUp();
    }
}

TEST_F(SchematicWndEditTest, PanPictureShowsTheModuleAtTheNewOffset)
{
    m_pModule->SetZoom(4.0f);
    CSchematicItem(m_pModule).SetScrollOffset(PointF(100, 100));
    auto* pPanel = new CPanelModule(m_pModule, RectF(45, 45, 10, 10), 0xFFCC2200);   // 80..120 in the window
    m_pModule->GetModuleContents().AddInst(pPanel);
    Open();
    EXPECT_EQ(Pixel(100, 100), 0x00CC2200u);
    Headless::MouseButton(Headless::Middle, true, 200, 150);
    MoveTo(200, 150, 240, 170);
    ASSERT_NE(m_pWnd->GetOverviewBitmap(), nullptr);
    EXPECT_EQ(m_pWnd->GetViewport().GetScrollOffset().X, 60.0f);
    EXPECT_EQ(m_pWnd->GetViewport().GetScrollOffset().Y, 80.0f);
    EXPECT_NE(Pixel(85, 85), 0x00CC2200u);
    EXPECT_EQ(Pixel(140, 120), 0x00CC2200u) << "drawn from the picture, moved with the pointer";
    Headless::MouseButton(Headless::Middle, false, 240, 170);
    Headless::RunUntilIdle();
}

TEST_F(SchematicWndEditTest, SelectionRectangleEnclosesRightwardsAndTouchesLeftwards)
{
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(10, 10, 4, 4));   // 80..112 in the window
    struct SCase {
        CPoint from, to;
        bool selected;
    };
    const SCase cases[] = {
        {CPoint(60, 90), CPoint(90, 120), false},
        {CPoint(90, 120), CPoint(60, 90), true},
        {CPoint(50, 50), CPoint(150, 150), true},
        {CPoint(150, 150), CPoint(130, 130), false},
    };
    CSchematicWnd& wnd = Open();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.from.x);
        Headless::Advance(1000);
        Drag(c.from.x, c.from.y, c.to.x, c.to.y);
        EXPECT_EQ(wnd.GetViewport().IsSelected(CSchematicItem(pBox)), c.selected);
        EXPECT_EQ(wnd.GetGestureMode(), kGestureNone);
    }
}

TEST_F(SchematicWndEditTest, SelectionRectangleWithShiftTogglesAgainstTheSelectionBefore)
{
    CBox* pA = AddBox(m_pModule, 0, 0, RectF(10, 10, 4, 4));
    CBox* pB = AddBox(m_pModule, 0, 0, RectF(20, 10, 4, 4));
    CBox* pC = AddBox(m_pModule, 0, 0, RectF(30, 20, 4, 4));
    CSchematicWnd& wnd = Open();
    wnd.GetViewport().SetSelected(CSchematicItem(pA), true);
    wnd.GetViewport().SetSelected(CSchematicItem(pC), true);
    Headless::Key(VK_SHIFT, true);
    Drag(60, 60, 210, 130);
    Headless::Key(VK_SHIFT, false);
    EXPECT_FALSE(wnd.GetViewport().IsSelected(CSchematicItem(pA)));
    EXPECT_TRUE(wnd.GetViewport().IsSelected(CSchematicItem(pB)));
    EXPECT_TRUE(wnd.GetViewport().IsSelected(CSchematicItem(pC))) << "outside the rectangle, kept";
}

TEST_F(SchematicWndEditTest, SelectionRectangleDashesInTheColourOfItsDirection)
{
    SetTheme(SchematicStyle::ColorSelectionSharp, 0xFFFF0000);
    SetTheme(SchematicStyle::ColorSelectionUnsharp, 0xFF0000FF);
    CSchematicWnd& wnd = Open();
    // The top edge of the band, with the count of marked pixels and of the gaps between them.
    const auto edge = [&](int y, DWORD colour) {
        int marked = 0, gaps = 0;
        bool last = false;
        for (int x = 60; x < 200; ++x) {
            const bool on = Pixel(x, y) == colour;
            marked += on ? 1 : 0;
            gaps += last && !on ? 1 : 0;
            last = on;
        }
        return std::make_pair(marked, gaps);
    };
    Headless::MouseButton(Headless::Left, true, 50, 50);
    MoveTo(50, 50, 210, 150);
    ASSERT_EQ(wnd.GetGestureMode(), kGestureSelectRect);
    wnd.RedrawView(0);
    const auto sharp = edge(50, 0x00FF0000u);
    EXPECT_GT(sharp.first, 20);
    EXPECT_GT(sharp.second, 3) << "dashed";
    Headless::MouseButton(Headless::Left, false, 210, 150);
    Headless::RunUntilIdle();

    Headless::Advance(1000);
    Headless::MouseButton(Headless::Left, true, 210, 150);
    MoveTo(210, 150, 50, 50);
    wnd.RedrawView(0);
    const auto unsharp = edge(50, 0x000000FFu);
    EXPECT_GT(unsharp.first, 20);
    EXPECT_GT(unsharp.second, 3);
    EXPECT_EQ(edge(50, 0x00FF0000u).first, 0);
    Headless::MouseButton(Headless::Left, false, 50, 50);
    Headless::RunUntilIdle();
}

TEST_F(SchematicWndEditTest, ResizeGrowsOnlyPastTheEdgeAndUndoRestoresTheSize)
{
    auto* pBox = new CSizedBox(m_pModule, 0, 0, RectF(10, 10, 6, 4));   // 80..128 x 80..112
    m_pModule->GetModuleContents().AddInst(pBox);
    CSchematicWnd& wnd = Open();
    wnd.GetViewport().SetSelected(CSchematicItem(pBox), true);
    Headless::MouseButton(Headless::Left, true, 124, 108);
    Headless::RunUntilIdle();
    ASSERT_EQ(wnd.GetGestureMode(), kGestureResize);
    MoveTo(124, 108, 127, 108);
    EXPECT_EQ(pBox->m_body.Width, 6.0f) << "inside the right edge moving right";
    MoveTo(127, 108, 150, 125);
    EXPECT_EQ(pBox->m_body.Width, 9.0f);
    EXPECT_EQ(pBox->m_body.Height, 6.0f);
    Headless::MouseButton(Headless::Left, false, 150, 125);
    Headless::RunUntilIdle();
    EXPECT_EQ(wnd.GetGestureMode(), kGestureNone);
    EXPECT_EQ(Manager().GetUndoName(), "Resize Item");
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(pBox->m_body.Width, 6.0f);
    EXPECT_EQ(pBox->m_body.Height, 4.0f);
}
