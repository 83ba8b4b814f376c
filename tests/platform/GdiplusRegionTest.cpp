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
