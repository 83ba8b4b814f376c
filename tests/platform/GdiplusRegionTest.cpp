#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Region.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::Region;

TEST(GdiplusRegionTest, StepsNarrowThePlaneInOrder)
{
    Region region(RectF(0, 0, 40, 20));
    Gdiplus::GraphicsPath hole;
    hole.AddEllipse(RectF(10, 5, 10, 10));
    ASSERT_EQ(region.Exclude(&hole), Gdiplus::Ok);
    ASSERT_EQ(region.Intersect(RectF(5, 0, 100, 100)), Gdiplus::Ok);

    struct Case {
        PointF point;
        bool inside;
    };
    const Case cases[] = {
        {{30, 10}, true},
        {{15, 10}, false},   // in the hole
        {{2, 10}, false},    // cut by the last rectangle
        {{45, 10}, false},   // outside the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(region.IsVisible(c.point) != FALSE, c.inside) << c.point.X << "," << c.point.Y;

    RectF bounds;
    ASSERT_EQ(region.GetBounds(&bounds), Gdiplus::Ok);
    EXPECT_TRUE(bounds.Equals(RectF(5, 0, 35, 20)));

    std::unique_ptr<Region> pCopy(region.Clone());
    EXPECT_FALSE(pCopy->IsVisible(15, 10));
    pCopy->MakeInfinite();
    EXPECT_TRUE(pCopy->IsInfinite());
    EXPECT_TRUE(pCopy->IsVisible(15, 10));
    EXPECT_FALSE(region.IsInfinite()) << "the clone is a copy";
    pCopy->MakeEmpty();
    EXPECT_FALSE(pCopy->IsVisible(0, 0));
}

TEST(GdiplusRegionTest, BadInputGivesAStatusAndChangesNothing)
{
    Region region;
    EXPECT_EQ(region.Intersect(static_cast<const Gdiplus::GraphicsPath*>(nullptr)), Gdiplus::InvalidParameter);
    EXPECT_EQ(region.Exclude(RectF(0, 0, std::numeric_limits<float>::infinity(), 1)), Gdiplus::InvalidParameter);
    EXPECT_EQ(region.ApplyTo(nullptr, Gdiplus::CombineModeReplace), Gdiplus::InvalidParameter);
    EXPECT_TRUE(region.IsInfinite());
    EXPECT_EQ(region.GetLastStatus(), Gdiplus::InvalidParameter);
    EXPECT_EQ(region.GetLastStatus(), Gdiplus::Ok);

    const Region fromNull(static_cast<const Gdiplus::GraphicsPath*>(nullptr));
    EXPECT_FALSE(fromNull.IsVisible(0, 0));

    Gdiplus::Bitmap image(10, 10);
    Gdiplus::Graphics graphics(&image);
    EXPECT_EQ(region.ApplyTo(&graphics, static_cast<Gdiplus::CombineMode>(6)), Gdiplus::InvalidParameter);
}

TEST(GdiplusRegionTest, CombiningTwoShapesByEveryMode)
{
    // A (0..20) with B, a rectangle or the ellipse in 10..30.
    struct Case {
        Gdiplus::CombineMode mode;
        bool aOnly, bOnly, both, neither;
        RectF bounds;
    };
    const Case cases[] = {
        {Gdiplus::CombineModeUnion, true, true, true, false, RectF(0, 0, 30, 30)},
        {Gdiplus::CombineModeXor, true, true, false, false, RectF(0, 0, 30, 30)},
        {Gdiplus::CombineModeExclude, true, false, false, false, RectF(0, 0, 20, 20)},
        {Gdiplus::CombineModeComplement, false, true, false, false, RectF(10, 10, 20, 20)},
    };
    for (bool ellipse : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (ellipse ? "ellipse" : "rectangle") << " mode " << c.mode);
            Region region(RectF(0, 0, 20, 20));
            Gdiplus::GraphicsPath path;
            path.AddEllipse(RectF(10, 10, 20, 20));
            const Region other(ellipse ? Region(&path) : Region(RectF(10, 10, 20, 20)));
            ASSERT_EQ(Gdiplus::Ok, region.Combine(&other, c.mode));
            EXPECT_EQ(c.aOnly, region.IsVisible(5, 5) != FALSE);
            EXPECT_EQ(c.bOnly, region.IsVisible(25, 25) != FALSE);
            EXPECT_EQ(c.both, region.IsVisible(15, 15) != FALSE);
            EXPECT_EQ(c.neither, region.IsVisible(35, 5) != FALSE);
            RectF bounds;
            ASSERT_EQ(Gdiplus::Ok, region.GetBounds(&bounds));
            EXPECT_NEAR(bounds.X, c.bounds.X, 0.01);
            EXPECT_NEAR(bounds.Y, c.bounds.Y, 0.01);
            EXPECT_NEAR(bounds.Width, c.bounds.Width, 0.01);
            EXPECT_NEAR(bounds.Height, c.bounds.Height, 0.01);
        }
}

TEST(GdiplusRegionTest, RectangleRegionsStayExact)
{
    Region region(RectF(0, 0, 20, 20));
    region.Exclude(RectF(10, -5, 20, 30));
    region.Union(RectF(0, 30, 5, 5));
    region.Xor(RectF(0, 30, 5, 2));
    RectF bounds;
    region.GetBounds(&bounds);
    EXPECT_TRUE(bounds.Equals(RectF(0, 0, 10, 35)));
    region.Exclude(RectF(0, 20, 10, 20));
    region.GetBounds(&bounds);
    EXPECT_TRUE(bounds.Equals(RectF(0, 0, 10, 20)));
    region.Complement(RectF(-5, -5, 5, 5));
    EXPECT_TRUE(region.IsVisible(-1, -1));
    EXPECT_FALSE(region.IsVisible(1, 1));
    region.Intersect(RectF(100, 100, 1, 1));
    EXPECT_TRUE(region.IsEmpty());
}
