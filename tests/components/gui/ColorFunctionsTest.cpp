// The shared geometry and colour functions: placement, unions, polygon hits, scaling and the
// ARGB / AHSV conversions.
#include <gtest/gtest.h>

#include <vector>

#include "components/gui/ColorFunctions.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/Wnd.h"
#include "support/HeadlessFixture.h"
#include "tests/support/RectExpect.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::Rect;
using Gdiplus::RectF;

TEST(ColorFunctionsTest, AlignSizeInRectPlacesByAlignment)
{
    struct Case { int h, v; float x, y; };
    const Case cases[] = {{0, 0, 0, 0}, {2, 1, 90, 8}, {1, 2, 45, 16}, {7, -1, 45, 8}};
    for (const Case& c : cases) {
        const RectF r = AlignSizeInRect(RectF(3, 3, 10, 4), RectF(0, 0, 100, 20), c.h, c.v);
        ExpectRect(r, c.x, c.y, 10, 4, "alignment");
    }
    ExpectRect(AlignSizeInRect(RectF(0, 0, 10, 4), RectF(5, 6, 100, 20), 2, 2), 95, 22, 10, 4, "offset box");
}

TEST(ColorFunctionsTest, NormalizeFlipsNegativeExtents)
{
    ExpectRect(NormalizeRectF(RectF(10, 10, -4, -6)), 6, 4, 4, 6, "both negative");
    ExpectRect(NormalizeRectF(RectF(10, 10, 4, -6)), 10, 4, 4, 6, "height only");
    const Rect r = NormalizeRect(Rect(10, 10, -4, 3));
    EXPECT_EQ(r.X, 6);
    EXPECT_EQ(r.Y, 10);
    EXPECT_EQ(r.Width, 4);
    EXPECT_EQ(r.Height, 3);
}

TEST(ColorFunctionsTest, UnionsSkipEmptyRectanglesButNotWithAPoint)
{
    const Rect a = UnionRects(Rect(50, 50, 0, 0), Rect(0, 0, 10, 10));
    EXPECT_EQ(a.X, 0);
    EXPECT_EQ(a.Width, 10);
    const Rect b = UnionRects(Rect(0, 0, 10, 10), Rect(50, 50, 0, 0));
    EXPECT_EQ(b.X, 0);
    EXPECT_EQ(b.Height, 10);
    const Rect c = UnionRects(Rect(0, 0, 10, 10), Rect(5, -5, 20, 5));
    EXPECT_EQ(c.X, 0);
    EXPECT_EQ(c.Y, -5);
    EXPECT_EQ(c.Width, 25);
    EXPECT_EQ(c.Height, 15);
    // Only width and height both 0 counts as empty: a line takes part.
    ExpectRect(UnionRectFs(RectF(20, 0, 0, 5), RectF(0, 0, 10, 10)), 0, 0, 20, 10, "line");

    ExpectRect(UnionRectFPoint(RectF(0, 0, 0, 0), PointF(5, 5)), 0, 0, 5, 5, "empty with point");
    ExpectRect(UnionRectFPoint(RectF(0, 0, 10, 10), PointF(-2, 3)), -2, 0, 12, 10, "point left");
}

TEST(ColorFunctionsTest, BoundsOfPoints)
{
    ExpectRect(BoundsOfPoints({}), 0, 0, 0, 0, "none");
    ExpectRect(BoundsOfPoints({PointF(3, 4)}), 3, 4, 0, 0, "one");
    ExpectRect(BoundsOfPoints({PointF(3, 4), PointF(-1, 8), PointF(5, 6)}), -1, 4, 6, 4, "three");
}

TEST(ColorFunctionsTest, PointInPolygon)
{
    const std::vector<PointF> square = {PointF(0, 0), PointF(10, 0), PointF(10, 10), PointF(0, 10)};
    const std::vector<PointF> triangle = {PointF(0, 0), PointF(10, 0), PointF(0, 10)};
    struct Case { const std::vector<PointF>* pPolygon; PointF p; bool bInside; };
    const std::vector<PointF> two = {PointF(0, 0), PointF(10, 10)};
    const Case cases[] = {
        {&square, PointF(5, 5), true},     {&square, PointF(15, 5), false},  {&square, PointF(5, -1), false},
        {&triangle, PointF(2, 2), true},   {&triangle, PointF(8, 8), false}, {&two, PointF(5, 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPointInPolygon(c.p, *c.pPolygon), c.bInside) << c.p.X << "," << c.p.Y;
}

TEST(ColorFunctionsTest, Scaling)
{
    const PointF p = ScalePointF(PointF(2, -3), 2.5f);
    EXPECT_FLOAT_EQ(p.X, 5);
    EXPECT_FLOAT_EQ(p.Y, -7.5f);
    std::vector<PointF> points = {PointF(1, 2), PointF(3, 4)};
    ScalePoints(points, 2);
    EXPECT_FLOAT_EQ(points[1].X, 6);
    EXPECT_FLOAT_EQ(points[1].Y, 8);
    ExpectRect(ScaleRectF(RectF(1, 2, 3, 4), 2, false), 1, 2, 6, 8, "size only");
    ExpectRect(ScaleRectF(RectF(1, 2, 3, 4), 2, true), 2, 4, 6, 8, "with position");
}

TEST(ColorFunctionsTest, BlendColorsPerChannelLimitedAndTruncated)
{
    struct Case { ARGB a, b; float t; ARGB expected; };
    const Case cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0.5f, 0xFF7F7F7F}, {0xFF000000, 0xFFFFFFFF, 2.0f, 0xFFFFFFFF},
        {0x10203040, 0x80A0C0E0, 0.0f, 0x10203040}, {0x10203040, 0x80A0C0E0, 1.0f, 0x80A0C0E0},
        {0xFF808080, 0xFFFFFFFF, -1.0f, 0xFF010101}, {0x00FF0000, 0xFF00FF00, 0.25f, 0x3FBF3F00},
        {0xFFFFFFFF, 0x00000000, 3.0f, 0x00000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendColors(c.a, c.b, c.t), c.expected) << std::hex << c.a << " " << c.b << " " << c.t;
}

TEST(ColorFunctionsTest, AhsvToArgb)
{
    struct Case { int h, s, v, a; ARGB expected; };
    const Case cases[] = {
        {0, 255, 255, 255, 0xFFFF0000},   {120, 255, 255, 255, 0xFF00FF00}, {240, 255, 255, 255, 0xFF0000FF},
        {480, 255, 255, 255, 0xFF00FF00}, {-240, 255, 255, 255, 0xFF00FF00}, {60, 255, 255, 255, 0xFFFFFF00},
        {180, 255, 255, 128, 0x8000FFFF}, {300, 255, 255, 255, 0xFFFF00FF}, {77, 0, 128, 255, 0xFF808080},
        {0, 255, 255, 256, 0x00FF0000},   {30, 255, 255, 255, 0xFFFF7F00},  {0, 255, 510, 255, 0xFFFE0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AhsvToArgb(c.h, c.s, c.v, c.a), c.expected) << c.h << " " << c.s << " " << c.v << " " << c.a;
}

TEST(ColorFunctionsTest, ArgbToAhsv)
{
    struct Case { ARGB colour; int h, s, v, a; };
    const Case cases[] = {
        {0xFFFFFF00, 60, 255, 255, 255}, {0xFF00FFFF, 180, 255, 255, 255}, {0xFFFF00FF, 300, 255, 255, 255},
        {0xFF808080, 0, 0, 128, 255},    {0xFF000000, 0, 0, 0, 255},       {0x40FF0000, 0, 255, 255, 0x40},
        {0xFF00FF00, 120, 255, 255, 255}, {0xFF0000FF, 240, 255, 255, 255}, {0xFFFF8000, 30, 255, 255, 255},
        {0xFF804040, 0, 128, 128, 255},  {0xFFFF0080, 330, 255, 255, 255},
    };
    for (const Case& c : cases) {
        int h = -1, s = -1, v = -1, a = -1;
        ArgbToAhsv(c.colour, h, s, v, a);
        EXPECT_EQ(h, c.h) << std::hex << c.colour;
        EXPECT_EQ(s, c.s) << std::hex << c.colour;
        EXPECT_EQ(v, c.v) << std::hex << c.colour;
        EXPECT_EQ(a, c.a) << std::hex << c.colour;
    }
}

} // namespace

class ClientRectTest : public HeadlessTest {};

TEST_F(ClientRectTest, ClientRectOfAWindowOrNone)
{
    RegisterTestClass("QnClientRectTest", 0, DefWindowProc);
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "QnClientRectTest", "w", WS_POPUP | WS_VISIBLE, CRect(10, 20, 130, 70), nullptr, 0));
    const RECT r = GetClientRectOf(&wnd);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 50);
    wnd.DestroyWindow();
    const CWnd unbound;
    for (const CWnd* pWnd : {static_cast<const CWnd*>(nullptr), &unbound, static_cast<const CWnd*>(&wnd)}) {
        const RECT none = GetClientRectOf(pWnd);
        EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
    }
}
