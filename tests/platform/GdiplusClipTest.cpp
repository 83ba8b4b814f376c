#include <gtest/gtest.h>

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Region.h"
#include "support/ImageProbe.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kRed = 0xFFFF0000;

// Paints the whole bitmap through whatever clip the graphics has.
void FillAll(Graphics& g, INT size = 64)
{
    SolidBrush brush{Color(kRed)};
    g.FillRectangle(&brush, RectF(-1, -1, REAL(size + 2), REAL(size + 2)));
}

enum Shape { kRect, kEllipse, kRegion };

// Rectangle A (10..39) first, shape B (25..54, a rectangle or the ellipse in it) combined second.
void ClipBy(Graphics& g, Shape shape, CombineMode mode)
{
    const RectF a(10, 10, 30, 30), b(25, 25, 30, 30);
    ASSERT_EQ(Ok, g.SetClip(a));
    GraphicsPath ellipse;
    ellipse.AddEllipse(b);
    switch (shape) {
    case kRect:
        ASSERT_EQ(Ok, g.SetClip(b, mode));
        break;
    case kEllipse:
        ASSERT_EQ(Ok, g.SetClip(&ellipse, mode));
        break;
    case kRegion: {
        const Region region(&ellipse);
        ASSERT_EQ(Ok, g.SetClip(&region, mode));
        break;
    }
    }
}

} // namespace

TEST(GdiplusClipTest, EveryCombineModeWithRectanglesPathsAndRegions)
{
    struct Case {
        CombineMode mode;
        bool aOnly, bOnly, both, neither;
    };
    const Case cases[] = {
        {CombineModeReplace, false, true, true, false},  {CombineModeIntersect, false, false, true, false},
        {CombineModeUnion, true, true, true, false},     {CombineModeXor, true, true, false, false},
        {CombineModeExclude, true, false, false, false}, {CombineModeComplement, false, true, false, false},
    };
    for (Shape shape : {kRect, kEllipse, kRegion})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " mode " << c.mode);
            Bitmap bitmap(64, 64);
            Graphics g(&bitmap);
            ClipBy(g, shape, c.mode);
            FillAll(g);
            EXPECT_EQ(c.aOnly, probe::At(bitmap, 15, 15) == kRed);
            EXPECT_EQ(c.bOnly, probe::At(bitmap, 50, 50) == kRed);
            EXPECT_EQ(c.both, probe::At(bitmap, 30, 30) == kRed);
            EXPECT_EQ(c.neither, probe::At(bitmap, 5, 5) == kRed);
            EXPECT_EQ(c.neither, probe::At(bitmap, 60, 12) == kRed);
            // What the clip answers agrees with what it lets through.
            EXPECT_EQ(c.bOnly, g.IsVisible(50, 50) != FALSE);
            EXPECT_EQ(c.both, g.IsVisible(30, 30) != FALSE);
        }
}

TEST(GdiplusClipTest, ClipStaysInDeviceSpaceAndGetClipAnswersInWorldCoordinates)
{
    Bitmap first(64, 64), second(64, 64);
    Graphics g(&first);
    ClipBy(g, kEllipse, CombineModeXor);
    ASSERT_EQ(Ok, g.TranslateTransform(5, 7));
    FillAll(g);   // the later transform does not move the clip

    Region clip;
    ASSERT_EQ(Ok, g.GetClip(&clip));
    RectF bounds;
    ASSERT_EQ(Ok, clip.GetBounds(&bounds));
    EXPECT_NEAR(bounds.X, 10 - 5, 0.01);
    EXPECT_NEAR(bounds.Y, 10 - 7, 0.01);
    EXPECT_NEAR(bounds.GetRight(), 55 - 5, 0.01);
    EXPECT_TRUE(clip.IsVisible(15 - 5, 15 - 7));
    EXPECT_FALSE(clip.IsVisible(30 - 5, 30 - 7));

    // Setting it back in the same coordinates gives the same pixels.
    Graphics h(&second);
    ASSERT_EQ(Ok, h.TranslateTransform(5, 7));
    ASSERT_EQ(Ok, h.SetClip(&clip, CombineModeReplace));
    FillAll(h);
    EXPECT_TRUE(probe::SameImage(second, first, 0));

    Region plane;
    Graphics unclipped(&second);
    ASSERT_EQ(Ok, unclipped.GetClip(&plane));
    EXPECT_TRUE(plane.IsInfinite());
}

TEST(GdiplusClipTest, ClipBoundsFollowTheCombinedShape)
{
    Bitmap bitmap(64, 64);
    Graphics g(&bitmap);
    RectF bounds;
    ClipBy(g, kRect, CombineModeUnion);
    ASSERT_EQ(Ok, g.GetClipBounds(&bounds));
    EXPECT_TRUE(bounds.Equals(RectF(10, 10, 45, 45)));
    // A minus B, then minus the left: what is left is 30..39 by 10..24, bounded exactly.
    ClipBy(g, kRect, CombineModeExclude);
    g.SetClip(RectF(0, 0, 30, 64), CombineModeExclude);
    ASSERT_EQ(Ok, g.GetClipBounds(&bounds));
    EXPECT_TRUE(bounds.Equals(RectF(30, 10, 10, 15)));
    ClipBy(g, kRect, CombineModeComplement);
    ASSERT_EQ(Ok, g.GetClipBounds(&bounds));
    EXPECT_TRUE(bounds.Equals(RectF(25, 25, 30, 30)));
    g.SetClip(RectF(0, 0, 64, 64), CombineModeExclude);
    EXPECT_TRUE(g.IsClipEmpty());
    EXPECT_EQ(InvalidParameter, g.SetClip(RectF(0, 0, 1, 1), static_cast<CombineMode>(-1)));
}

TEST(GdiplusClipTest, GraphicsOverAPartOfABitmap)
{
    Bitmap bitmap(64, 64);
    Graphics g(&bitmap, Point(10, 20), Rect(10, 20, 30, 15));
    RectF bounds;
    ASSERT_EQ(Ok, g.GetClipBounds(&bounds));
    EXPECT_TRUE(bounds.Equals(RectF(0, 0, 30, 15)));
    EXPECT_TRUE(g.IsVisible(29, 14));
    EXPECT_FALSE(g.IsVisible(30, 5));
    EXPECT_FALSE(g.IsVisible(-1, 5));

    // The origin stays below the world transform.
    g.TranslateTransform(100, 100);
    g.ResetTransform();
    SolidBrush brush{Color(kRed)};
    ASSERT_EQ(Ok, g.FillRectangle(&brush, RectF(0, 0, 1, 1)));
    EXPECT_EQ(kRed, probe::At(bitmap, 10, 20));
    EXPECT_EQ(0u, probe::At(bitmap, 9, 19));

    // A clip of its own stays inside the device clip, and ResetClip gives the device clip back.
    g.SetClip(RectF(-5, -5, 10, 10));
    ASSERT_EQ(Ok, g.GetClipBounds(&bounds));
    EXPECT_TRUE(bounds.Equals(RectF(0, 0, 5, 5)));
    g.ResetClip();
    g.FillRectangle(&brush, RectF(-50, -50, 200, 200));
    const probe::Box ink = probe::InkBounds(bitmap, kRed);
    EXPECT_EQ(10, ink.left);
    EXPECT_EQ(20, ink.top);
    EXPECT_EQ(40, ink.right);
    EXPECT_EQ(35, ink.bottom);
}

// A scene of the layer's shapes, checked by probes, then against the image kept from its first run.
TEST(GdiplusSceneTest, SchematicShapesMatchTheirGoldenImage)
{
    Bitmap bitmap(120, 80, PixelFormat32bppPARGB);
    Graphics g(&bitmap);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.Clear(Color(255, 255, 255, 255));
    LinearGradientBrush body(RectF(10, 10, 40, 30), Color(255, 200, 220, 255), Color(255, 80, 120, 200), 90.0f);
    GraphicsPath outline;
    outline.AddArc(10, 10, 8, 8, 180, 90);
    outline.AddArc(42, 10, 8, 8, 270, 90);
    outline.AddArc(42, 32, 8, 8, 0, 90);
    outline.AddArc(10, 32, 8, 8, 90, 90);
    outline.CloseFigure();
    g.FillPath(&body, &outline);
    Pen border(Color(255, 30, 30, 60), 2);
    border.SetAlignment(PenAlignmentInset);
    g.DrawPath(&border, &outline);
    GraphicsPath hole;
    hole.AddEllipse(70, 20, 40, 40);
    g.SetClip(&hole, CombineModeXor);
    SolidBrush shade{Color(255, 240, 200, 120)};
    g.FillRectangle(&shade, RectF(60, 10, 30, 60));
    g.ResetClip();
    Pen link(Color(255, 160, 0, 0), 2);
    link.SetDashStyle(DashStyleDash);
    link.SetEndCap(LineCapArrowAnchor);
    const PointF points[4] = {PointF(50, 25), PointF(70, 60), PointF(90, 20), PointF(112, 70)};
    g.DrawCurve(&link, points, 4);

    EXPECT_TRUE(probe::Near(probe::At(bitmap, 30, 14), 0xFFC8DCFF, 40)) << "the gradient's top colour";
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 30, 37), 0xFF5078C8, 40)) << "and its bottom";
    EXPECT_EQ(0xFF1E1E3Cu, probe::At(bitmap, 30, 11)) << "the inset border inside the body";
    EXPECT_EQ(0xFFFFFFFFu, probe::At(bitmap, 30, 8)) << "and nothing outside it";
    EXPECT_EQ(0xFFF0C878u, probe::At(bitmap, 65, 40)) << "the rectangle outside the ellipse";
    EXPECT_EQ(0xFFFFFFFFu, probe::At(bitmap, 85, 40)) << "not where both are";
    EXPECT_TRUE(probe::MatchesGolden(bitmap, "schematic-shapes", 8, 12));
}
