#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/Graphics.h"
#include "support/ImageProbe.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kBlack = 0xFF000000;

const PointF kZigzag[] = {PointF(5, 30), PointF(15, 8), PointF(25, 30), PointF(35, 8), PointF(45, 30)};

} // namespace

TEST(GdiplusCurveTest, CardinalCurvePassesThroughItsPoints)
{
    Bitmap bitmap(50, 40);
    Graphics g(&bitmap);
    Pen pen(Color(kBlack), 1);
    ASSERT_EQ(Ok, g.DrawCurve(&pen, kZigzag, 5));
    for (const PointF& p : kZigzag)
        EXPECT_EQ(kBlack, probe::At(bitmap, INT(p.X), INT(p.Y))) << p.X << "," << p.Y;
    // Tension bends it: halfway between two points it leaves the straight line.
    Bitmap straight(50, 40);
    Graphics s(&straight);
    s.DrawLines(&pen, kZigzag, 5);
    EXPECT_GT(probe::Differences(bitmap, straight, 0), 10);
}

TEST(GdiplusCurveTest, TensionZeroDrawsTheSamePixelsAsLines)
{
    Bitmap curve(50, 40), lines(50, 40);
    Graphics c(&curve), l(&lines);
    Pen pen(Color(kBlack), 3);
    ASSERT_EQ(Ok, c.DrawCurve(&pen, kZigzag, 5, 0.0f));
    ASSERT_EQ(Ok, l.DrawLines(&pen, kZigzag, 5));
    EXPECT_TRUE(probe::SameImage(curve, lines, 0));
}

TEST(GdiplusCurveTest, OffsetFormDrawsOnlyItsSegments)
{
    Bitmap part(50, 40), whole(50, 40);
    Graphics g(&part), w(&whole);
    Pen pen(Color(kBlack), 1);
    ASSERT_EQ(Ok, g.DrawCurve(&pen, kZigzag, 5, 1, 2, 0.5f));
    ASSERT_EQ(Ok, w.DrawCurve(&pen, kZigzag, 5));
    const probe::Box ink = probe::InkBounds(part, kBlack);
    EXPECT_GE(ink.left, 14);
    EXPECT_LE(ink.right, 37);
    // The middle point is on the line; the ends are within the pixel beside them.
    EXPECT_EQ(kBlack, probe::At(part, INT(kZigzag[2].X), INT(kZigzag[2].Y)));
    EXPECT_LE(ink.left, INT(kZigzag[1].X) + 1);
    EXPECT_GE(ink.right, INT(kZigzag[3].X));
    // The same spline: every pixel of the part lies on the whole curve.
    for (INT y = 0; y < 40; ++y)
        for (INT x = 0; x < 50; ++x) {
            if (probe::At(part, x, y) == kBlack) {
                EXPECT_EQ(kBlack, probe::At(whole, x, y)) << x << "," << y;
            }
        }
    GraphicsPath path;
    EXPECT_EQ(InvalidParameter, path.AddCurve(kZigzag, 5, 3, 2, 0.5f));
    EXPECT_EQ(InvalidParameter, path.AddCurve(kZigzag, 5, -1, 1, 0.5f));
    EXPECT_EQ(0, path.GetPointCount());
}

TEST(GdiplusCurveTest, ClosedCurveFillRulesOnASelfCrossingStar)
{
    // A star visited every second point crosses itself; its middle is wound twice.
    std::vector<PointF> star;
    for (int i = 0; i < 5; ++i) {
        const double a = (-90 + 144.0 * i) * std::numbers::pi / 180;
        star.emplace_back(REAL(40 + 35 * std::cos(a)), REAL(40 + 35 * std::sin(a)));
    }
    SolidBrush brush{Color(kBlack)};
    Bitmap winding(80, 80), alternate(80, 80);
    Graphics w(&winding), a(&alternate);
    ASSERT_EQ(Ok, w.FillClosedCurve(&brush, star.data(), 5, FillModeWinding));
    ASSERT_EQ(Ok, a.FillClosedCurve(&brush, star.data(), 5, FillModeAlternate));
    EXPECT_EQ(kBlack, probe::At(winding, 40, 40));
    EXPECT_EQ(0u, probe::At(alternate, 40, 40));
    // A tip is wound once: filled either way.
    EXPECT_EQ(kBlack, probe::At(winding, 40, 12));
    EXPECT_EQ(kBlack, probe::At(alternate, 40, 12));

    Pen pen(Color(kBlack), 1);
    Bitmap outline(80, 80);
    Graphics o(&outline);
    ASSERT_EQ(Ok, o.DrawClosedCurve(&pen, star.data(), 5));
    for (const PointF& p : star)
        EXPECT_EQ(kBlack, probe::At(outline, INT(std::lround(p.X)), INT(std::lround(p.Y))));
    EXPECT_EQ(0u, probe::At(outline, 40, 40));
}
