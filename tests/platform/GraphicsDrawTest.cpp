#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/Graphics.h"
#include "platform/win32/CodePage.h"
#include "support/TempDir.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kBlue = 0xFF0000FF;

ARGB PixelOf(Bitmap& bitmap, INT x, INT y)
{
    Color c;
    EXPECT_EQ(Ok, bitmap.GetPixel(x, y, &c)) << x << "," << y;
    return c.GetValue();
}

BYTE AlphaOf(Bitmap& bitmap, INT x, INT y) { return static_cast<BYTE>(PixelOf(bitmap, x, y) >> 24); }

// Every pixel whose alpha is above the threshold.
std::vector<Point> Painted(Bitmap& bitmap, BYTE threshold = 0)
{
    std::vector<Point> out;
    for (INT y = 0; y < static_cast<INT>(bitmap.GetHeight()); ++y)
        for (INT x = 0; x < static_cast<INT>(bitmap.GetWidth()); ++x)
            if (AlphaOf(bitmap, x, y) > threshold)
                out.emplace_back(x, y);
    return out;
}

// The painted pixels as rows of '#' (opaque), '+' (partly covered) and '.' for failure messages.
std::string Picture(Bitmap& bitmap)
{
    std::string s;
    for (INT y = 0; y < static_cast<INT>(bitmap.GetHeight()); ++y) {
        for (INT x = 0; x < static_cast<INT>(bitmap.GetWidth()); ++x) {
            BYTE a = AlphaOf(bitmap, x, y);
            s += a == 255 ? '#' : a ? '+' : '.';
        }
        s += '\n';
    }
    return s;
}

// ---------------------------------------------------------------- fills and formats

class GraphicsFormatTest : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(GraphicsFormatTest, FilledRectangleCoversExactlyItsPixelsAndLeavesOthersExact)
{
    Bitmap bitmap(10, 10, GetParam());
    // A faint pixel next to the fill: converting it to premultiplied and back would change it.
    const ARGB faint = GetParam() == PixelFormat32bppRGB ? 0xFF123456 : 0x80654321;
    ASSERT_EQ(Ok, bitmap.SetPixel(1, 3, Color(faint)));
    const ARGB before = PixelOf(bitmap, 1, 3);
    Graphics g(&bitmap);
    SolidBrush brush{Color(kRed)};
    ASSERT_EQ(Ok, g.FillRectangle(&brush, RectF(2, 2, 4, 3)));
    for (INT y = 0; y < 10; ++y)
        for (INT x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
            if (inside) {
                EXPECT_EQ(kRed, PixelOf(bitmap, x, y)) << x << "," << y << "\n" << Picture(bitmap);
            } else if (x == 1 && y == 3) {
                EXPECT_EQ(before, PixelOf(bitmap, x, y));
            } else if (GetParam() != PixelFormat32bppRGB) {
                EXPECT_EQ(0u, PixelOf(bitmap, x, y)) << x << "," << y << "\n" << Picture(bitmap);
            }
        }
}

TEST_P(GraphicsFormatTest, PixelsSetBetweenCallsSurviveLaterDrawing)
{
    Bitmap bitmap(8, 8, GetParam());
    Graphics g(&bitmap);
    SolidBrush red{Color(kRed)};
    ASSERT_EQ(Ok, g.FillRectangle(&red, RectF(0, 0, 8, 8)));
    ASSERT_EQ(Ok, bitmap.SetPixel(4, 4, Color(kBlue)));
    const UINT stamp = bitmap.GetChangeStamp();
    ASSERT_EQ(Ok, g.FillRectangle(&red, RectF(0, 0, 2, 2)));
    EXPECT_EQ(kBlue, PixelOf(bitmap, 4, 4));
    EXPECT_GT(bitmap.GetChangeStamp(), stamp);
}

TEST_P(GraphicsFormatTest, SemiTransparentColourBlendsOverWhatIsThere)
{
    Bitmap bitmap(4, 4, GetParam());
    Graphics g(&bitmap);
    ASSERT_EQ(Ok, g.Clear(Color(0xFF0000FF)));
    SolidBrush half{Color(128, 255, 0, 0)};
    ASSERT_EQ(Ok, g.FillRectangle(&half, RectF(0, 0, 4, 4)));
    Color c(PixelOf(bitmap, 1, 1));
    EXPECT_EQ(255, c.GetA());
    EXPECT_NEAR(128, c.GetR(), 2);
    EXPECT_NEAR(127, c.GetB(), 2);
}

INSTANTIATE_TEST_SUITE_P(GraphicsFormats, GraphicsFormatTest,
                         ::testing::Values(PixelFormat32bppARGB, PixelFormat32bppPARGB, PixelFormat32bppRGB));

// A straight-alpha picture draws opaque areas in place and the rest through its premultiplied
// shadow; step by step it must hold what the same drawing leaves in a premultiplied picture,
// also when it turns translucent and opaque again, and when its pixels are set from outside.
TEST(GraphicsDrawTest, StraightPictureMatchesThePremultipliedOneThroughEveryStep)
{
    const Pen pen(Color(0xFF2060C0), 2.5f);
    const SolidBrush translucent{Color(0x80FF8000)};
    auto stroke = [&](Graphics& g, float y) {
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.DrawBezier(&pen, PointF(2, y), PointF(20, y - 30), PointF(40, y + 30), PointF(62, y));
        g.DrawLine(&pen, PointF(0, 0), PointF(63, 47));
    };
    const struct {
        const char* what;
        std::function<void(Graphics&, Bitmap&)> draw;
    } kSteps[] = {
        {"opaque clear of a transparent picture", [](Graphics& g, Bitmap&) { g.Clear(Color(0xFFFFFFFF)); }},
        {"strokes and a translucent fill on opaque pixels",
         [&](Graphics& g, Bitmap&) {
             stroke(g, 24);
             g.FillEllipse(&translucent, RectF(10, 8, 30, 20));
         }},
        {"fill under a clip that leaves out two ellipses",
         [&](Graphics& g, Bitmap&) {
             GraphicsPath pins;
             pins.AddEllipse(RectF(4, 20, 10, 8));
             pins.AddEllipse(RectF(48, 20, 10, 8));
             g.SetClip(&pins, CombineModeExclude);
             g.FillRectangle(&translucent, RectF(0, 16, 64, 16));
             stroke(g, 30);
             g.ResetClip();
         }},
        {"translucent copy makes pixels translucent",
         [](Graphics& g, Bitmap&) {
             g.SetCompositingMode(CompositingModeSourceCopy);
             const SolidBrush faint{Color(0x40FF0000)};
             g.FillRectangle(&faint, RectF(20, 10, 20, 20));
             g.SetCompositingMode(CompositingModeSourceOver);
         }},
        {"strokes over translucent pixels", [&](Graphics& g, Bitmap&) { stroke(g, 20); }},
        {"opaque clear, then strokes", [&](Graphics& g, Bitmap&) {
             g.Clear(Color(0xFFF0F0F0));
             stroke(g, 12);
         }},
        {"a translucent pixel set from outside, then strokes", [&](Graphics& g, Bitmap& bitmap) {
             bitmap.SetPixel(12, 12, Color(128, 255, 0, 0));
             stroke(g, 14);
         }},
        {"translucent clear inside a clip", [&](Graphics& g, Bitmap&) {
             g.Clear(Color(0xFFFFFFFF));
             g.SetClip(RectF(8, 8, 16, 16));
             g.Clear(Color(0x80000000));
             g.ResetClip();
             stroke(g, 40);
         }},
    };
    Bitmap straight(64, 48, PixelFormat32bppARGB), premultiplied(64, 48, PixelFormat32bppPARGB);
    Graphics gs(&straight), gp(&premultiplied);
    for (const auto& step : kSteps) {
        step.draw(gs, straight);
        step.draw(gp, premultiplied);
        int differing = 0;
        for (INT y = 0; y < 48; ++y)
            for (INT x = 0; x < 64; ++x)
                if (PixelOf(straight, x, y) != PixelOf(premultiplied, x, y) && differing++ == 0)
                    ADD_FAILURE() << step.what << ": first difference at " << x << "," << y << std::hex << ": "
                                  << PixelOf(straight, x, y) << " vs " << PixelOf(premultiplied, x, y);
        EXPECT_EQ(0, differing) << step.what;
    }
}

TEST(GraphicsDrawTest, ClearReplacesAlphaAndSourceCopyReplacesUnderTheShape)
{
    Bitmap bitmap(6, 6);
    Graphics g(&bitmap);
    ASSERT_EQ(Ok, g.Clear(Color(kRed)));
    ASSERT_EQ(Ok, g.Clear(Color(0x40112233)));
    Color cleared(PixelOf(bitmap, 5, 5));
    EXPECT_EQ(0x40, cleared.GetA());
    // A quarter alpha keeps colours to about four steps.
    EXPECT_NEAR(0x11, cleared.GetR(), 4);
    EXPECT_NEAR(0x33, cleared.GetB(), 4);
    ASSERT_EQ(Ok, g.SetCompositingMode(CompositingModeSourceCopy));
    SolidBrush clear{Color(0, 0, 0, 0)};
    ASSERT_EQ(Ok, g.FillRectangle(&clear, RectF(0, 0, 3, 6)));
    EXPECT_EQ(0u, AlphaOf(bitmap, 1, 1));
    EXPECT_EQ(0x40u, AlphaOf(bitmap, 4, 1));
}

TEST(GraphicsDrawTest, SmoothingDecidesBetweenHardAndSoftEdges)
{
    struct Case {
        SmoothingMode mode;
        bool soft;
    } cases[] = {
        {SmoothingModeDefault, false},   {SmoothingModeNone, false},     {SmoothingModeHighSpeed, false},
        {SmoothingModeAntiAlias, true}, {SmoothingModeHighQuality, true},
    };
    for (const Case& c : cases) {
        Bitmap bitmap(24, 24);
        Graphics g(&bitmap);
        ASSERT_EQ(Ok, g.SetSmoothingMode(c.mode));
        EXPECT_EQ(c.mode, g.GetSmoothingMode());
        SolidBrush brush{Color(kRed)};
        Pen pen(Color(kBlue), 1.5f);
        ASSERT_EQ(Ok, g.FillEllipse(&brush, RectF(2.3f, 2.3f, 19, 15)));
        ASSERT_EQ(Ok, g.DrawLine(&pen, PointF(1, 22), PointF(22, 19)));
        bool partial = false;
        for (INT y = 0; y < 24; ++y)
            for (INT x = 0; x < 24; ++x) {
                BYTE a = AlphaOf(bitmap, x, y);
                partial = partial || (a != 0 && a != 255);
            }
        EXPECT_EQ(c.soft, partial) << "mode " << c.mode << "\n" << Picture(bitmap);
        EXPECT_EQ(kRed, PixelOf(bitmap, 12, 10));
    }
    Bitmap bitmap(2, 2);
    Graphics g(&bitmap);
    EXPECT_EQ(InvalidParameter, g.SetSmoothingMode(SmoothingModeInvalid));
}

TEST(GraphicsDrawTest, PixelOffsetModePlacesLinesOnPixelCentresOrCorners)
{
    // A one-unit horizontal line along y = 5.
    struct Case {
        PixelOffsetMode offset;
        SmoothingMode smoothing;
        std::vector<INT> opaqueRows;
        std::vector<INT> partialRows;
    } cases[] = {
        {PixelOffsetModeDefault, SmoothingModeNone, {5}, {}},
        {PixelOffsetModeDefault, SmoothingModeAntiAlias, {5}, {}},
        {PixelOffsetModeNone, SmoothingModeAntiAlias, {5}, {}},
        {PixelOffsetModeHalf, SmoothingModeAntiAlias, {}, {4, 5}},
        {PixelOffsetModeHighQuality, SmoothingModeAntiAlias, {}, {4, 5}},
    };
    for (const Case& c : cases) {
        Bitmap bitmap(12, 10);
        Graphics g(&bitmap);
        ASSERT_EQ(Ok, g.SetPixelOffsetMode(c.offset));
        ASSERT_EQ(Ok, g.SetSmoothingMode(c.smoothing));
        Pen pen(Color(kRed), 1);
        ASSERT_EQ(Ok, g.DrawLine(&pen, 2.0f, 5.0f, 9.0f, 5.0f));
        // The same line turned upright, along x = 5.
        Bitmap upright(10, 12);
        Graphics gu(&upright);
        gu.SetPixelOffsetMode(c.offset);
        gu.SetSmoothingMode(c.smoothing);
        ASSERT_EQ(Ok, gu.DrawLine(&pen, 5.0f, 2.0f, 5.0f, 9.0f));
        for (INT y = 0; y < 10; ++y) {
            EXPECT_EQ(AlphaOf(bitmap, 5, y), AlphaOf(upright, y, 5)) << "offset " << c.offset << " column " << y;
            const BYTE a = AlphaOf(bitmap, 5, y);
            const bool opaque = std::find(c.opaqueRows.begin(), c.opaqueRows.end(), y) != c.opaqueRows.end();
            const bool partial = std::find(c.partialRows.begin(), c.partialRows.end(), y) != c.partialRows.end();
            if (opaque)
                EXPECT_EQ(255, a) << "offset " << c.offset << " row " << y << "\n" << Picture(bitmap);
            else if (partial)
                EXPECT_TRUE(a > 60 && a < 200) << "offset " << c.offset << " row " << y << "\n" << Picture(bitmap);
            else
                EXPECT_EQ(0, a) << "offset " << c.offset << " row " << y << "\n" << Picture(bitmap);
        }
    }
}

TEST(GraphicsDrawTest, ThinAndZeroWidthPensStillDrawOnePixel)
{
    for (REAL width : {0.0f, 0.2f}) {
        Bitmap bitmap(10, 10);
        Graphics g(&bitmap);
        Pen pen(Color(kRed), width);
        ASSERT_EQ(Ok, g.DrawLine(&pen, 1.0f, 4.0f, 8.0f, 4.0f));
        EXPECT_EQ(kRed, PixelOf(bitmap, 4, 4)) << width << "\n" << Picture(bitmap);
        EXPECT_EQ(0u, AlphaOf(bitmap, 4, 3));
        EXPECT_EQ(0u, AlphaOf(bitmap, 4, 5));
    }
}

TEST(GraphicsDrawTest, PenWidthJoinAndDashes)
{
    Bitmap bitmap(40, 40);
    Graphics g(&bitmap);
    Pen wide(Color(kRed), 5);
    ASSERT_EQ(Ok, g.DrawLine(&wide, 2.0f, 10.0f, 30.0f, 10.0f));
    for (INT y = 6; y <= 14; ++y)
        EXPECT_EQ(y >= 8 && y <= 12 ? 255 : 0, AlphaOf(bitmap, 15, y)) << "row " << y << "\n" << Picture(bitmap);

    Pen dashed(Color(kBlue), 2);
    ASSERT_EQ(Ok, dashed.SetDashStyle(DashStyleDash));
    ASSERT_EQ(Ok, g.DrawLine(&dashed, 0.0f, 30.0f, 40.0f, 30.0f));
    // Dashes of 6 and gaps of 2 pixels along the row.
    std::string row;
    for (INT x = 0; x < 40; ++x)
        row += AlphaOf(bitmap, x, 30) ? '#' : '.';
    EXPECT_EQ("######..######..######..######..######..", row);

    Bitmap corner(20, 20);
    Graphics gc(&corner);
    Pen joinPen(Color(kRed), 6);
    const PointF elbow[3] = {PointF(2, 16), PointF(10, 4), PointF(18, 16)};
    ASSERT_EQ(Ok, joinPen.SetLineJoin(LineJoinMiter));
    ASSERT_EQ(Ok, gc.DrawLines(&joinPen, elbow, 3));
    const BYTE mitred = AlphaOf(corner, 10, 1);
    ASSERT_EQ(Ok, gc.Clear(Color(0, 0, 0, 0)));
    ASSERT_EQ(Ok, joinPen.SetLineJoin(LineJoinBevel));
    ASSERT_EQ(Ok, gc.DrawLines(&joinPen, elbow, 3));
    EXPECT_EQ(255, mitred);
    EXPECT_EQ(0, AlphaOf(corner, 10, 1)) << Picture(corner);
    // A dash that holds the corner joins as the pen says too, also where the layer cuts the dashes
    // itself (for the round end).
    const REAL longDash[2] = {10, 1};
    ASSERT_EQ(Ok, joinPen.SetDashPattern(longDash, 2));
    ASSERT_EQ(Ok, joinPen.SetEndCap(LineCapRound));
    for (LineJoin join : {LineJoinMiter, LineJoinBevel}) {
        ASSERT_EQ(Ok, gc.Clear(Color(0, 0, 0, 0)));
        ASSERT_EQ(Ok, joinPen.SetLineJoin(join));
        ASSERT_EQ(Ok, gc.DrawLines(&joinPen, elbow, 3));
        EXPECT_EQ(join == LineJoinMiter ? 255 : 0, AlphaOf(corner, 10, 1)) << join << "\n" << Picture(corner);
    }
}

// ---------------------------------------------------------------- arcs

// The angle of a pixel centre as seen from (cx, cy), clockwise from the x axis with y down, 0..360.
double AngleOf(const Point& p, double cx, double cy)
{
    double a = std::atan2(p.Y + 0.5 - cy, p.X + 0.5 - cx) * 180 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

// Whether angle a lies on the arc from start sweeping sweep (either direction), with slack.
bool OnArc(double a, double start, double sweep, double slack)
{
    double from = sweep >= 0 ? start : start + sweep;
    double rel = std::fmod(a - from + 720 + slack, 360.0);
    return rel <= std::fabs(sweep) + 2 * slack;
}

TEST(GraphicsDrawTest, ArcPixelsLieOnTheCircleBetweenTheirAngles)
{
    struct Case {
        REAL start, sweep;
    } cases[] = {{0, 90}, {100, 160}, {280, 160}, {-45, 90}, {180, -90}, {95, 170}, {30, 360}};
    const double cx = 30, cy = 30, r = 20;
    for (const Case& c : cases) {
        Bitmap bitmap(60, 60);
        Graphics g(&bitmap);
        Pen pen(Color(kRed), 1);
        ASSERT_EQ(Ok, g.SetPixelOffsetMode(PixelOffsetModeHalf));
        ASSERT_EQ(Ok, g.DrawArc(&pen, RectF(10, 10, 40, 40), c.start, c.sweep));
        const std::vector<Point> painted = Painted(bitmap);
        ASSERT_FALSE(painted.empty());
        bool nearStart = false, nearEnd = false;
        for (const Point& p : painted) {
            const double d = std::hypot(p.X + 0.5 - cx, p.Y + 0.5 - cy);
            EXPECT_NEAR(r, d, 1.5) << c.start << "/" << c.sweep << " at " << p.X << "," << p.Y;
            const double a = AngleOf(p, cx, cy);
            EXPECT_TRUE(OnArc(a, c.start, c.sweep, 4)) << c.start << "/" << c.sweep << " angle " << a;
            nearStart = nearStart || std::fabs(std::remainder(a - c.start, 360.0)) < 4;
            nearEnd = nearEnd || std::fabs(std::remainder(a - (c.start + c.sweep), 360.0)) < 4;
        }
        EXPECT_TRUE(nearStart && nearEnd) << c.start << "/" << c.sweep << "\n" << Picture(bitmap);
    }
}

TEST(GraphicsDrawTest, ArcAnglesOnAnEllipseAreAnglesOfTheRay)
{
    // 60 x 30 around (40, 25): the ray at 45 degrees meets the ellipse 13.4 along each axis.
    Bitmap bitmap(80, 50);
    Graphics g(&bitmap);
    Pen pen(Color(kRed), 1);
    ASSERT_EQ(Ok, g.SetPixelOffsetMode(PixelOffsetModeHalf));
    ASSERT_EQ(Ok, g.DrawArc(&pen, RectF(10, 10, 60, 30), 44, 2));
    const std::vector<Point> painted = Painted(bitmap);
    ASSERT_FALSE(painted.empty());
    for (const Point& p : painted) {
        EXPECT_NEAR(53.4, p.X + 0.5, 1.5);
        EXPECT_NEAR(38.4, p.Y + 0.5, 1.5);
    }
}

TEST(GraphicsDrawTest, PieFillsTheSectorOnly)
{
    Bitmap bitmap(40, 40);
    Graphics g(&bitmap);
    SolidBrush brush{Color(kRed)};
    ASSERT_EQ(Ok, g.FillPie(&brush, RectF(0, 0, 40, 40), 0, 90));
    EXPECT_EQ(kRed, PixelOf(bitmap, 28, 28));   // below right of the centre
    EXPECT_EQ(0u, AlphaOf(bitmap, 12, 28));
    EXPECT_EQ(0u, AlphaOf(bitmap, 28, 12));
    EXPECT_EQ(0u, AlphaOf(bitmap, 12, 12));
}

TEST(GraphicsDrawTest, PolygonFillModesAndBezier)
{
    // A pentagram: the alternate rule leaves its centre empty, the winding rule fills it.
    PointF star[5];
    for (int i = 0; i < 5; ++i) {
        double a = (-90 + i * 144) * std::numbers::pi / 180;
        star[i] = PointF(static_cast<REAL>(20 + 18 * std::cos(a)), static_cast<REAL>(20 + 18 * std::sin(a)));
    }
    for (FillMode mode : {FillModeAlternate, FillModeWinding}) {
        Bitmap bitmap(40, 40);
        Graphics g(&bitmap);
        SolidBrush brush{Color(kRed)};
        ASSERT_EQ(Ok, g.FillPolygon(&brush, star, 5, mode));
        EXPECT_EQ(mode == FillModeWinding ? 255 : 0, AlphaOf(bitmap, 20, 21)) << Picture(bitmap);
        EXPECT_EQ(255, AlphaOf(bitmap, 20, 5));
    }
    Bitmap bitmap(40, 40);
    Graphics g(&bitmap);
    Pen pen(Color(kRed), 1);
    ASSERT_EQ(Ok, g.DrawBezier(&pen, PointF(2, 30), PointF(2, 2), PointF(38, 2), PointF(38, 30)));
    // The curve's top lies at three quarters of the control height: y = 30 - 0.75 * 28 = 9.
    EXPECT_EQ(255, AlphaOf(bitmap, 20, 9)) << Picture(bitmap);
    EXPECT_EQ(0, AlphaOf(bitmap, 20, 20));
    EXPECT_EQ(InvalidParameter, g.DrawBeziers(&pen, star, 5));
}

// ---------------------------------------------------------------- transforms and clip

TEST(GraphicsDrawTest, TransformsMoveTheDrawing)
{
    struct Case {
        const char* name;
        void (*setup)(Graphics&);
        RectF rect;
        Rect expected;   // the pixels the fill covers
    } cases[] = {
        {"translate", [](Graphics& g) { g.TranslateTransform(10, 5); }, RectF(0, 0, 4, 4), Rect(10, 5, 4, 4)},
        {"scale", [](Graphics& g) { g.ScaleTransform(2, 3); }, RectF(1, 1, 2, 2), Rect(2, 3, 4, 6)},
        {"rotate", [](Graphics& g) { g.RotateTransform(90); }, RectF(2, -6, 4, 4), Rect(2, 2, 4, 4)},
        {"scale prepended to translate",
         [](Graphics& g) {
             g.TranslateTransform(10, 0);
             g.ScaleTransform(2, 1);
         },
         RectF(0, 0, 2, 2), Rect(10, 0, 4, 2)},
        {"scale appended to translate",
         [](Graphics& g) {
             g.TranslateTransform(10, 0);
             g.ScaleTransform(2, 1, MatrixOrderAppend);
         },
         RectF(0, 0, 2, 2), Rect(20, 0, 4, 2)},
        {"reset",
         [](Graphics& g) {
             g.TranslateTransform(10, 10);
             g.ResetTransform();
         },
         RectF(1, 1, 2, 2), Rect(1, 1, 2, 2)},
        {"set",
         [](Graphics& g) {
             Matrix m(1, 0, 0, 1, 7, 8);
             g.SetTransform(&m);
         },
         RectF(0, 0, 3, 3), Rect(7, 8, 3, 3)},
        {"singular set is refused",
         [](Graphics& g) {
             g.TranslateTransform(3, 3);
             Matrix m(0, 0, 0, 0, 1, 1);
             EXPECT_EQ(InvalidParameter, g.SetTransform(&m));
         },
         RectF(0, 0, 2, 2), Rect(3, 3, 2, 2)},
    };
    for (const Case& c : cases) {
        Bitmap bitmap(32, 24);
        Graphics g(&bitmap);
        c.setup(g);
        SolidBrush brush{Color(kRed)};
        ASSERT_EQ(Ok, g.FillRectangle(&brush, c.rect));
        for (INT y = 0; y < 24; ++y)
            for (INT x = 0; x < 32; ++x) {
                const bool inside = x >= c.expected.X && x < c.expected.X + c.expected.Width && y >= c.expected.Y &&
                                    y < c.expected.Y + c.expected.Height;
                ASSERT_EQ(inside ? 255 : 0, AlphaOf(bitmap, x, y))
                    << c.name << " at " << x << "," << y << "\n" << Picture(bitmap);
            }
    }
}

TEST(GraphicsDrawTest, GetTransformGivesWhatWasComposed)
{
    Bitmap bitmap(4, 4);
    Graphics g(&bitmap);
    g.TranslateTransform(5, 6);
    g.ScaleTransform(2, 3);
    Matrix m;
    ASSERT_EQ(Ok, g.GetTransform(&m));
    REAL e[6];
    m.GetElements(e);
    const REAL expected[6] = {2, 0, 0, 3, 5, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(expected[i], e[i]) << i;
}

TEST(GraphicsDrawTest, ClipLimitsDrawing)
{
    struct Case {
        const char* name;
        void (*setup)(Graphics&);
        std::vector<Point> inside, outside;
    } cases[] = {
        {"rect", [](Graphics& g) { g.SetClip(RectF(2, 2, 4, 4)); }, {{2, 2}, {5, 5}}, {{1, 2}, {6, 5}, {2, 6}}},
        {"intersect",
         [](Graphics& g) {
             g.SetClip(RectF(2, 2, 6, 6));
             g.IntersectClip(RectF(4, 0, 10, 5));
         },
         {{4, 2}, {7, 4}},
         {{3, 3}, {4, 5}, {8, 3}}},
        {"exclude",
         [](Graphics& g) {
             g.SetClip(RectF(0, 0, 10, 10));
             g.ExcludeClip(RectF(3, 3, 4, 4));
         },
         {{2, 2}, {7, 7}, {3, 7}},
         {{3, 3}, {6, 6}, {11, 11}}},
        {"replace", [](Graphics& g) {
             g.SetClip(RectF(0, 0, 2, 2));
             g.SetClip(RectF(8, 8, 2, 2), CombineModeReplace);
         },
         {{8, 8}, {9, 9}},
         {{0, 0}, {10, 10}}},
        {"reset", [](Graphics& g) {
             g.SetClip(RectF(0, 0, 2, 2));
             g.ResetClip();
         },
         {{0, 0}, {11, 11}},
         {}},
        {"set under a transform",
         [](Graphics& g) {
             g.TranslateTransform(5, 5);
             g.SetClip(RectF(0, 0, 2, 2));
             g.ResetTransform();
         },
         {{5, 5}, {6, 6}},
         {{0, 0}, {7, 7}}},
        {"kept in device space",
         [](Graphics& g) {
             g.SetClip(RectF(0, 0, 3, 3));
             g.TranslateTransform(4, 4);
         },
         {{0, 0}, {2, 2}},
         {{3, 3}, {6, 6}}},
        {"path",
         [](Graphics& g) {
             GraphicsPath path;
             path.AddEllipse(RectF(0, 0, 12, 12));
             g.SetClip(&path);
         },
         {{6, 6}, {6, 1}},
         {{0, 0}, {11, 11}}},
        {"translated", [](Graphics& g) {
             g.SetClip(RectF(0, 0, 2, 2));
             g.TranslateClip(3, 4);
         },
         {{3, 4}, {4, 5}},
         {{0, 0}, {5, 6}}},
    };
    for (const Case& c : cases) {
        Bitmap bitmap(12, 12);
        Graphics g(&bitmap);
        c.setup(g);
        SolidBrush brush{Color(kRed)};
        Matrix saved;
        g.GetTransform(&saved);
        g.ResetTransform();
        ASSERT_EQ(Ok, g.FillRectangle(&brush, RectF(0, 0, 12, 12)));
        g.SetTransform(&saved);
        for (const Point& p : c.inside) {
            EXPECT_EQ(kRed, PixelOf(bitmap, p.X, p.Y)) << c.name << " " << p.X << "," << p.Y << "\n" << Picture(bitmap);
            EXPECT_TRUE(g.IsVisible(static_cast<REAL>(p.X) + 0.5f - saved.OffsetX(),
                                    static_cast<REAL>(p.Y) + 0.5f - saved.OffsetY()))
                << c.name;
        }
        for (const Point& p : c.outside) {
            if (p.X < 12 && p.Y < 12) {
                EXPECT_EQ(0u, AlphaOf(bitmap, p.X, p.Y)) << c.name << " " << p.X << "," << p.Y << "\n" << Picture(bitmap);
            }
        }
    }
}

TEST(GraphicsDrawTest, ClipBoundsAndEmptyClip)
{
    Bitmap bitmap(20, 10);
    Graphics g(&bitmap);
    RectF bounds;
    ASSERT_EQ(Ok, g.GetClipBounds(&bounds));
    EXPECT_TRUE(bounds.Equals(RectF(0, 0, 20, 10)));
    g.SetClip(RectF(2, 3, 5, 4));
    g.TranslateTransform(1, 1);
    ASSERT_EQ(Ok, g.GetClipBounds(&bounds));
    EXPECT_TRUE(bounds.Equals(RectF(1, 2, 5, 4))) << bounds.X << "," << bounds.Y << " " << bounds.Width;
    EXPECT_FALSE(g.IsClipEmpty());
    g.IntersectClip(RectF(10, 10, 3, 3));
    EXPECT_TRUE(g.IsClipEmpty());
    SolidBrush brush{Color(kRed)};
    ASSERT_EQ(Ok, g.FillRectangle(&brush, RectF(-5, -5, 40, 40)));
    EXPECT_TRUE(Painted(bitmap).empty());
    EXPECT_EQ(InvalidParameter, g.SetClip(RectF(0, 0, 1, 1), static_cast<CombineMode>(6)));
}

TEST(GraphicsDrawTest, SaveAndRestoreBringBackTransformClipAndModes)
{
    Bitmap bitmap(16, 16);
    Graphics g(&bitmap);
    g.TranslateTransform(2, 2);
    const GraphicsState outer = g.Save();
    g.SetClip(RectF(0, 0, 3, 3));
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    const GraphicsState inner = g.Save();
    g.TranslateTransform(5, 5);
    g.ResetClip();
    ASSERT_EQ(Ok, g.Restore(inner));
    EXPECT_EQ(SmoothingModeAntiAlias, g.GetSmoothingMode());
    SolidBrush brush{Color(kRed)};
    ASSERT_EQ(Ok, g.FillRectangle(&brush, RectF(0, 0, 16, 16)));
    EXPECT_EQ(kRed, PixelOf(bitmap, 4, 4));
    EXPECT_EQ(0u, AlphaOf(bitmap, 5, 5));
    EXPECT_EQ(InvalidParameter, g.Restore(inner));
    const GraphicsState later = g.Save();
    ASSERT_EQ(Ok, g.Restore(outer));
    EXPECT_EQ(SmoothingModeDefault, g.GetSmoothingMode());
    // Restoring the outer state dropped the one saved after it.
    EXPECT_EQ(InvalidParameter, g.Restore(later));
    ASSERT_EQ(Ok, g.FillRectangle(&brush, RectF(6, 6, 2, 2)));
    EXPECT_EQ(kRed, PixelOf(bitmap, 9, 9));
}

// ---------------------------------------------------------------- images

std::unique_ptr<Bitmap> Checker(INT w, INT h, PixelFormat format = PixelFormat32bppARGB)
{
    auto p = std::make_unique<Bitmap>(w, h, format);
    for (INT y = 0; y < h; ++y)
        for (INT x = 0; x < w; ++x)
            p->SetPixel(x, y, Color(255, static_cast<BYTE>(x * 40), static_cast<BYTE>(y * 40), 7));
    return p;
}

TEST(GraphicsDrawTest, DrawImageCopiesScalesAndCropsPixels)
{
    struct Case {
        const char* name;
        Status (*draw)(Graphics&, Bitmap*);
        // Destination pixel -> source pixel.
        Point (*map)(INT x, INT y);
        Rect covered;
    } cases[] = {
        {"at a point", [](Graphics& g, Bitmap* p) { return g.DrawImage(p, 3.0f, 2.0f); },
         [](INT x, INT y) { return Point(x - 3, y - 2); }, Rect(3, 2, 4, 4)},
        {"stretched", [](Graphics& g, Bitmap* p) { return g.DrawImage(p, RectF(0, 0, 8, 8)); },
         [](INT x, INT y) { return Point(x / 2, y / 2); }, Rect(0, 0, 8, 8)},
        {"part", [](Graphics& g, Bitmap* p) { return g.DrawImage(p, RectF(5, 5, 2, 3), 1, 0, 2, 3, UnitPixel); },
         [](INT x, INT y) { return Point(x - 5 + 1, y - 5); }, Rect(5, 5, 2, 3)},
        {"transformed",
         [](Graphics& g, Bitmap* p) {
             g.TranslateTransform(1, 1);
             return g.DrawImage(p, 0.0f, 0.0f);
         },
         [](INT x, INT y) { return Point(x - 1, y - 1); }, Rect(1, 1, 4, 4)},
    };
    // Premultiplied sources are read in place, the others converted.
    for (const PixelFormat format : {PixelFormat32bppARGB, PixelFormat32bppPARGB})
    for (const Case& c : cases) {
        auto pSource = Checker(4, 4, format);
        Bitmap target(10, 10);
        Graphics g(&target);
        g.SetInterpolationMode(InterpolationModeNearestNeighbor);
        ASSERT_EQ(Ok, c.draw(g, pSource.get())) << c.name;
        for (INT y = 0; y < 10; ++y)
            for (INT x = 0; x < 10; ++x) {
                const bool inside = x >= c.covered.X && x < c.covered.X + c.covered.Width && y >= c.covered.Y &&
                                    y < c.covered.Y + c.covered.Height;
                if (!inside) {
                    EXPECT_EQ(0u, AlphaOf(target, x, y)) << c.name << " " << x << "," << y;
                    continue;
                }
                Point s = c.map(x, y);
                EXPECT_EQ(PixelOf(*pSource, s.X, s.Y), PixelOf(target, x, y)) << c.name << " " << x << "," << y;
            }
    }
}

TEST(GraphicsDrawTest, DrawImageOntoItselfReadsThePixelsFromBefore)
{
    auto pBitmap = Checker(4, 1, PixelFormat32bppPARGB);
    const ARGB first = PixelOf(*pBitmap, 0, 0), second = PixelOf(*pBitmap, 1, 0);
    Graphics g(pBitmap.get());
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    ASSERT_EQ(Ok, g.DrawImage(pBitmap.get(), RectF(1, 0, 3, 1), 0, 0, 3, 1, UnitPixel));
    EXPECT_EQ(first, PixelOf(*pBitmap, 0, 0));
    EXPECT_EQ(first, PixelOf(*pBitmap, 1, 0));
    EXPECT_EQ(second, PixelOf(*pBitmap, 2, 0));
}

TEST(GraphicsDrawTest, DrawImageOfTranslucentPixelsKeepsTheirColour)
{
    Bitmap source(2, 1);
    source.SetPixel(0, 0, Color(0x80FF8000));
    source.SetPixel(1, 0, Color(0x00000000));
    Bitmap target(2, 1);
    Graphics g(&target);
    ASSERT_EQ(Ok, g.DrawImage(&source, 0.0f, 0.0f));
    Color c(PixelOf(target, 0, 0));
    EXPECT_EQ(0x80, c.GetA());
    EXPECT_NEAR(255, c.GetR(), 1);
    EXPECT_NEAR(128, c.GetG(), 2);
    EXPECT_EQ(0u, PixelOf(target, 1, 0));
    EXPECT_EQ(NotImplemented, g.DrawImage(&source, RectF(0, 0, 1, 1), 0, 0, 1, 1, UnitPoint));
    EXPECT_EQ(InvalidParameter, g.DrawImage(nullptr, 0.0f, 0.0f));
}

TEST(GraphicsDrawTest, ColorMatrixRecoloursDrawnPixels)
{
    const ColorMatrix identity = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
    struct Case {
        const char* name;
        ColorMatrix matrix;
        ColorMatrixFlags flags;
        ARGB expectedColour, expectedGrey;   // for 0xFFC08040 and 0xFF808080
    } cases[] = {
        {"identity", identity, ColorMatrixFlagsDefault, 0xFFC08040, 0xFF808080},
        {"half alpha",
         {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}},
         ColorMatrixFlagsDefault, 0x80C08040, 0x80808080},
        // Red takes blue's value, blue takes red's, green is lifted by a quarter.
        {"swap and offset",
         {{{0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0.25f, 0, 0, 1}}},
         ColorMatrixFlagsDefault, 0xFF40C0C0, 0xFF80C080},
        {"swap skipping greys",
         {{{0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0.25f, 0, 0, 1}}},
         ColorMatrixFlagsSkipGrays, 0xFF40C0C0, 0xFF808080},
    };
    Bitmap source(2, 1);
    source.SetPixel(0, 0, Color(0xFFC08040));
    source.SetPixel(1, 0, Color(0xFF808080));
    for (const Case& c : cases) {
        ImageAttributes attributes;
        ASSERT_EQ(Ok, attributes.SetColorMatrix(&c.matrix, c.flags));
        Bitmap target(2, 1);
        Graphics g(&target);
        ASSERT_EQ(Ok, g.DrawImage(&source, RectF(0, 0, 2, 1), 0, 0, 2, 1, UnitPixel, &attributes));
        for (int x = 0; x < 2; ++x) {
            Color got(PixelOf(target, x, 0)), want(x == 0 ? c.expectedColour : c.expectedGrey);
            EXPECT_EQ(want.GetA(), got.GetA()) << c.name << " " << x;
            EXPECT_NEAR(want.GetR(), got.GetR(), 2) << c.name << " " << x;
            EXPECT_NEAR(want.GetG(), got.GetG(), 2) << c.name << " " << x;
            EXPECT_NEAR(want.GetB(), got.GetB(), 2) << c.name << " " << x;
        }
    }
    ImageAttributes attributes;
    EXPECT_EQ(InvalidParameter, attributes.SetColorMatrix(nullptr));
    EXPECT_EQ(NotImplemented, attributes.SetColorMatrix(&identity, ColorMatrixFlagsAltGray));
}

TEST(GraphicsDrawTest, LinearGradientRunsBetweenItsColours)
{
    Bitmap bitmap(21, 3);
    Graphics g(&bitmap);
    LinearGradientBrush brush(RectF(0, 0, 21, 3), Color(kRed), Color(kBlue), LinearGradientModeHorizontal);
    ASSERT_EQ(Ok, g.SetPixelOffsetMode(PixelOffsetModeHalf));
    ASSERT_EQ(Ok, g.FillRectangle(&brush, RectF(0, 0, 21, 3)));
    Color left(PixelOf(bitmap, 0, 1)), mid(PixelOf(bitmap, 10, 1)), right(PixelOf(bitmap, 20, 1));
    EXPECT_GT(left.GetR(), 240);
    EXPECT_GT(right.GetB(), 240);
    EXPECT_NEAR(128, mid.GetR(), 8);
    EXPECT_NEAR(128, mid.GetB(), 8);

    Bitmap vertical(3, 21);
    Graphics gv(&vertical);
    LinearGradientBrush down(RectF(0, 0, 3, 21), Color(kRed), Color(kBlue), LinearGradientModeVertical);
    gv.SetPixelOffsetMode(PixelOffsetModeHalf);
    ASSERT_EQ(Ok, gv.FillRectangle(&down, RectF(0, 0, 3, 21)));
    EXPECT_GT(Color(PixelOf(vertical, 1, 0)).GetR(), 240);
    EXPECT_GT(Color(PixelOf(vertical, 1, 20)).GetB(), 240);
}

// ---------------------------------------------------------------- failures

TEST(GraphicsDrawTest, FailedObjectsDrawNothing)
{
    Bitmap bitmap(8, 8);
    Graphics g(&bitmap);
    Pen badPen(Color(kRed), -1);
    EXPECT_EQ(InvalidParameter, badPen.GetLastStatus());
    LinearGradientBrush badBrush(PointF(1, 1), PointF(1, 1), Color(kRed), Color(kBlue));
    SolidBrush good{Color(kRed)};
    Pen goodPen(Color(kRed), 1);
    struct Case {
        const char* name;
        Status status;
    } cases[] = {
        {"failed pen", g.DrawLine(&badPen, 0.0f, 4.0f, 8.0f, 4.0f)},
        {"null pen", g.DrawRectangle(nullptr, RectF(1, 1, 4, 4))},
        {"failed brush", g.FillRectangle(&badBrush, RectF(0, 0, 8, 8))},
        {"null brush", g.FillEllipse(nullptr, RectF(0, 0, 8, 8))},
        {"null path", g.FillPath(&good, nullptr)},
        {"too few points", g.DrawLines(&goodPen, nullptr, 0)},
        {"not a number", g.FillRectangle(&good, RectF(NAN, 0, 4, 4))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InvalidParameter, c.status) << c.name;
    EXPECT_TRUE(Painted(bitmap).empty()) << Picture(bitmap);
}

TEST(GraphicsDrawTest, GraphicsWithoutUsableImageRefusesEverything)
{
    Bitmap broken(0, 0);
    for (Image* pImage : {static_cast<Image*>(nullptr), static_cast<Image*>(&broken)}) {
        std::unique_ptr<Graphics> g(Graphics::FromImage(pImage));
        ASSERT_NE(nullptr, g);
        EXPECT_EQ(InvalidParameter, g->GetLastStatus());
        SolidBrush brush{Color(kRed)};
        EXPECT_EQ(InvalidParameter, g->FillRectangle(&brush, RectF(0, 0, 1, 1)));
        EXPECT_EQ(InvalidParameter, g->Clear(Color(kRed)));
        EXPECT_FALSE(g->IsVisible(0, 0));
    }
}

TEST(GraphicsDrawTest, LockedBitmapIsNotDrawnOn)
{
    Bitmap bitmap(4, 4);
    Graphics g(&bitmap);
    BitmapData data;
    ASSERT_EQ(Ok, bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data));
    SolidBrush brush{Color(kRed)};
    EXPECT_EQ(WrongState, g.FillRectangle(&brush, RectF(0, 0, 4, 4)));
    ASSERT_EQ(Ok, bitmap.UnlockBits(&data));
    EXPECT_TRUE(Painted(bitmap).empty());
    EXPECT_EQ(Ok, g.FillRectangle(&brush, RectF(0, 0, 4, 4)));
    EXPECT_EQ(kRed, PixelOf(bitmap, 3, 3));
}

// ---------------------------------------------------------------- PNG

TEST(GraphicsDrawTest, DrawingSavedAsPngReadsBackTheSame)
{
    TempDir dir;
    Bitmap bitmap(32, 24);
    {
        Graphics g(&bitmap);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.Clear(Color(0xFFFFFFFF));
        SolidBrush fill{Color(0xC0208040)};
        Pen pen(Color(kBlue), 2);
        g.FillEllipse(&fill, RectF(3, 3, 20, 14));
        g.DrawArc(&pen, RectF(8, 4, 20, 16), 200, 250);
        g.DrawRectangle(&pen, RectF(1, 1, 30, 22));
    }
    const std::string file = dir.file("drawing.png");
    ASSERT_EQ(Ok, bitmap.SaveAsPng(Utf8ToUtf16(file).c_str()));
    std::unique_ptr<Bitmap> pBack(Bitmap::FromFile(Utf8ToUtf16(file).c_str()));
    ASSERT_EQ(Ok, pBack->GetLastStatus());
    ASSERT_EQ(32u, pBack->GetWidth());
    ASSERT_EQ(24u, pBack->GetHeight());
    for (INT y = 0; y < 24; ++y)
        for (INT x = 0; x < 32; ++x)
            ASSERT_EQ(PixelOf(bitmap, x, y), PixelOf(*pBack, x, y)) << x << "," << y;
    EXPECT_EQ(kBlue, PixelOf(*pBack, 1, 12));
}

} // namespace
