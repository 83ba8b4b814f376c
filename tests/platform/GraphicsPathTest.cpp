#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Matrix.h"
#include "platform/gdiplus/Pens.h"

using namespace Gdiplus;

namespace {

std::vector<BYTE> TypesOf(const GraphicsPath& path)
{
    std::vector<BYTE> types(static_cast<size_t>(path.GetPointCount()));
    if (!types.empty())
        path.GetPathTypes(types.data(), path.GetPointCount());
    return types;
}

std::vector<PointF> PointsOf(const GraphicsPath& path)
{
    std::vector<PointF> points(static_cast<size_t>(path.GetPointCount()));
    if (!points.empty())
        path.GetPathPoints(points.data(), path.GetPointCount());
    return points;
}

void ExpectRect(const RectF& expected, const RectF& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.X, actual.X, tolerance) << what;
    EXPECT_NEAR(expected.Y, actual.Y, tolerance) << what;
    EXPECT_NEAR(expected.Width, actual.Width, tolerance) << what;
    EXPECT_NEAR(expected.Height, actual.Height, tolerance) << what;
}

constexpr BYTE S = PathPointTypeStart;
constexpr BYTE L = PathPointTypeLine;
constexpr BYTE B = PathPointTypeBezier;
constexpr BYTE C = PathPointTypeCloseSubpath;

TEST(GraphicsPathTest, FiguresJoinContinueAndClose)
{
    struct Case {
        const char* name;
        void (*build)(GraphicsPath&);
        std::vector<BYTE> types;
    } cases[] = {
        {"lines sharing a point join",
         [](GraphicsPath& p) {
             p.AddLine(0, 0, 5, 0);
             p.AddLine(5, 0, 5, 5);
         },
         {S, L, L}},
        {"a gap between lines is bridged",
         [](GraphicsPath& p) {
             p.AddLine(0, 0, 5, 0);
             p.AddLine(6, 0, 6, 5);
         },
         {S, L, L, L}},
        {"start figure separates",
         [](GraphicsPath& p) {
             p.AddLine(0, 0, 5, 0);
             p.StartFigure();
             p.AddLine(6, 0, 6, 5);
         },
         {S, L, S, L}},
        {"close figure marks the last point",
         [](GraphicsPath& p) {
             const PointF pts[3] = {PointF(0, 0), PointF(4, 0), PointF(4, 4)};
             p.AddLines(pts, 3);
             p.CloseFigure();
             p.AddLine(9, 9, 10, 10);
         },
         {S, L, static_cast<BYTE>(L | C), S, L}},
        {"rectangle is a closed figure of its own",
         [](GraphicsPath& p) {
             p.AddLine(0, 0, 1, 1);
             p.AddRectangle(RectF(2, 2, 3, 3));
             p.AddLine(1, 1, 0, 0);
         },
         {S, L, S, L, L, static_cast<BYTE>(L | C), S, L}},
        {"ellipse is four closed Beziers",
         [](GraphicsPath& p) { p.AddEllipse(0, 0, 10, 6); },
         {S, B, B, B, B, B, B, B, B, B, B, B, static_cast<BYTE>(B | C)}},
        {"arc continues the figure",
         [](GraphicsPath& p) {
             p.AddLine(0, 5, 10, 5);
             p.AddArc(RectF(10, 0, 10, 10), 180, 90);
         },
         {S, L, B, B, B}},
        {"pie starts at the centre",
         [](GraphicsPath& p) { p.AddPie(RectF(0, 0, 10, 10), 0, 90); },
         {S, L, B, B, static_cast<BYTE>(B | C)}},
        {"close all figures",
         [](GraphicsPath& p) {
             p.AddLine(0, 0, 1, 0);
             p.StartFigure();
             p.AddLine(2, 0, 3, 0);
             p.CloseAllFigures();
         },
         {S, static_cast<BYTE>(L | C), S, static_cast<BYTE>(L | C)}},
        {"connected path continues the figure",
         [](GraphicsPath& p) {
             p.AddLine(0, 0, 1, 0);
             GraphicsPath other;
             other.AddLine(2, 0, 3, 0);
             p.AddPath(&other, TRUE);
         },
         {S, L, L, L}},
    };
    for (const Case& c : cases) {
        GraphicsPath path;
        c.build(path);
        EXPECT_EQ(c.types, TypesOf(path)) << c.name;
    }
}

TEST(GraphicsPathTest, ArcEndsLieAtTheirAnglesClockwise)
{
    struct Case {
        REAL start, sweep;
        PointF first, last;
    } cases[] = {
        {0, 90, PointF(20, 10), PointF(10, 20)},
        {90, 90, PointF(10, 20), PointF(0, 10)},
        {0, -90, PointF(20, 10), PointF(10, 0)},
        {270, 180, PointF(10, 0), PointF(10, 20)},
        {45, 720, PointF(17.071f, 17.071f), PointF(17.071f, 17.071f)},
    };
    for (const Case& c : cases) {
        GraphicsPath path;
        ASSERT_EQ(Ok, path.AddArc(RectF(0, 0, 20, 20), c.start, c.sweep));
        std::vector<PointF> pts = PointsOf(path);
        ASSERT_GE(pts.size(), 4u);
        EXPECT_NEAR(c.first.X, pts.front().X, 1e-3) << c.start << "/" << c.sweep;
        EXPECT_NEAR(c.first.Y, pts.front().Y, 1e-3) << c.start << "/" << c.sweep;
        EXPECT_NEAR(c.last.X, pts.back().X, 1e-3) << c.start << "/" << c.sweep;
        EXPECT_NEAR(c.last.Y, pts.back().Y, 1e-3) << c.start << "/" << c.sweep;
    }
}

TEST(GraphicsPathTest, BoundsFollowTheCurvesAndTheMatrix)
{
    GraphicsPath ellipse;
    ellipse.AddEllipse(RectF(2, 3, 10, 6));
    RectF bounds;
    ASSERT_EQ(Ok, ellipse.GetBounds(&bounds));
    ExpectRect(RectF(2, 3, 10, 6), bounds, 1e-3f, "ellipse");

    Matrix scale(2, 0, 0, 3, 1, 1);
    ASSERT_EQ(Ok, ellipse.GetBounds(&bounds, &scale));
    ExpectRect(RectF(5, 10, 20, 18), bounds, 1e-3f, "scaled ellipse");
    Pen pen(Color(0xFF000000), 2);
    ASSERT_EQ(Ok, ellipse.GetBounds(&bounds, nullptr, &pen));
    ExpectRect(RectF(1, 2, 12, 8), bounds, 1e-3f, "with pen");

    // The quarter arc from the right to the bottom of a circle of radius 10 around (10, 10).
    GraphicsPath arc;
    arc.AddArc(RectF(0, 0, 20, 20), 0, 90);
    ASSERT_EQ(Ok, arc.GetBounds(&bounds));
    ExpectRect(RectF(10, 10, 10, 10), bounds, 1e-2f, "arc");

    GraphicsPath empty;
    ASSERT_EQ(Ok, empty.GetBounds(&bounds));
    ExpectRect(RectF(), bounds, 0, "empty");
}

TEST(GraphicsPathTest, HitTestsUseFillRuleAndPen)
{
    GraphicsPath path;
    path.AddRectangle(RectF(0, 0, 10, 10));
    path.AddRectangle(RectF(2, 2, 6, 6));
    EXPECT_TRUE(path.IsVisible(1, 1));
    EXPECT_FALSE(path.IsVisible(5, 5));
    path.SetFillMode(FillModeWinding);
    EXPECT_TRUE(path.IsVisible(5, 5));
    EXPECT_FALSE(path.IsVisible(11, 5));
    Pen pen(Color(0xFF000000), 2);
    EXPECT_TRUE(path.IsOutlineVisible(PointF(10.5f, 5), &pen));
    EXPECT_FALSE(path.IsOutlineVisible(PointF(5, 5), &pen));
}

TEST(GraphicsPathTest, BadInputIsRefusedAndLeavesThePath)
{
    GraphicsPath path;
    path.AddLine(0, 0, 1, 1);
    const PointF three[3] = {PointF(0, 0), PointF(1, 0), PointF(1, 1)};
    const PointF five[5] = {};
    EXPECT_EQ(InvalidParameter, path.AddLines(nullptr, 2));
    EXPECT_EQ(InvalidParameter, path.AddPolygon(three, 2));
    EXPECT_EQ(InvalidParameter, path.AddBeziers(five, 5));
    EXPECT_EQ(InvalidParameter, path.AddArc(RectF(0, 0, NAN, 1), 0, 90));
    EXPECT_EQ(InvalidParameter, path.AddPath(nullptr, FALSE));
    EXPECT_EQ(2, path.GetPointCount());
    PointF small[1];
    EXPECT_EQ(InsufficientBuffer, path.GetPathPoints(small, 1));
    const BYTE badTypes[2] = {PathPointTypeLine, PathPointTypeLine};
    GraphicsPath fromBad(three, badTypes, 2);
    EXPECT_EQ(InvalidParameter, fromBad.GetLastStatus());
    EXPECT_EQ(0, fromBad.GetPointCount());
}

TEST(GraphicsMatrixTest, OperationsComposeInTheirOrder)
{
    struct Case {
        const char* name;
        void (*build)(Matrix&);
        PointF in, out;
    } cases[] = {
        {"translate", [](Matrix& m) { m.Translate(3, 4); }, PointF(1, 1), PointF(4, 5)},
        {"scale then translate (prepend)",
         [](Matrix& m) {
             m.Translate(3, 4);
             m.Scale(2, 2);
         },
         PointF(1, 1), PointF(5, 6)},
        {"translate then scale (append)",
         [](Matrix& m) {
             m.Translate(3, 4);
             m.Scale(2, 2, MatrixOrderAppend);
         },
         PointF(1, 1), PointF(8, 10)},
        {"rotate turns x towards y", [](Matrix& m) { m.Rotate(90); }, PointF(1, 0), PointF(0, 1)},
        {"rotate at a centre", [](Matrix& m) { m.RotateAt(180, PointF(5, 5)); }, PointF(6, 5), PointF(4, 5)},
        {"shear", [](Matrix& m) { m.Shear(2, 0); }, PointF(1, 1), PointF(3, 1)},
        {"multiply prepend",
         [](Matrix& m) {
             m.Scale(2, 2);
             Matrix t(1, 0, 0, 1, 1, 0);
             m.Multiply(&t);
         },
         PointF(0, 0), PointF(2, 0)},
        {"invert", [](Matrix& m) {
             m.Translate(3, 4);
             m.Scale(2, 4);
             m.Invert();
         },
         PointF(5, 8), PointF(1, 1)},
        {"parallelogram",
         [](Matrix& m) {
             const PointF plg[3] = {PointF(10, 10), PointF(30, 10), PointF(10, 50)};
             m = Matrix(RectF(0, 0, 2, 4), plg);
         },
         PointF(1, 2), PointF(20, 30)},
    };
    for (const Case& c : cases) {
        Matrix m;
        c.build(m);
        PointF p = c.in;
        ASSERT_EQ(Ok, m.TransformPoints(&p));
        EXPECT_NEAR(c.out.X, p.X, 1e-4) << c.name;
        EXPECT_NEAR(c.out.Y, p.Y, 1e-4) << c.name;
    }
}

TEST(GraphicsMatrixTest, SingularMatricesAndVectors)
{
    Matrix singular(1, 2, 2, 4, 5, 5);
    EXPECT_FALSE(singular.IsInvertible());
    EXPECT_EQ(InvalidParameter, singular.Invert());
    REAL e[6];
    singular.GetElements(e);
    EXPECT_EQ(2, e[2]);

    Matrix m(2, 0, 0, 2, 10, 10);
    PointF v(1, 1);
    m.TransformVectors(&v);
    EXPECT_EQ(2, v.X);
    EXPECT_EQ(2, v.Y);
    EXPECT_FALSE(m.IsIdentity());
    m.Reset();
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_EQ(InvalidParameter, m.TransformPoints(nullptr, 1));
}

TEST(GraphicsPenTest, DashPatternsScaleWithStyle)
{
    struct Case {
        DashStyle style;
        std::vector<REAL> pattern;
    } cases[] = {
        {DashStyleSolid, {}},
        {DashStyleDash, {3, 1}},
        {DashStyleDot, {1, 1}},
        {DashStyleDashDot, {3, 1, 1, 1}},
        {DashStyleDashDotDot, {3, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Pen pen(Color(0xFF000000), 2);
        ASSERT_EQ(Ok, pen.SetDashStyle(c.style));
        ASSERT_EQ(static_cast<INT>(c.pattern.size()), pen.GetDashPatternCount());
        if (c.pattern.empty())
            continue;
        std::vector<REAL> got(c.pattern.size());
        ASSERT_EQ(Ok, pen.GetDashPattern(got.data(), static_cast<INT>(got.size())));
        EXPECT_EQ(c.pattern, got);
    }
    Pen pen(Color(0xFF000000), 1);
    const REAL custom[2] = {2, 0};
    EXPECT_EQ(InvalidParameter, pen.SetDashPattern(custom, 2));
    EXPECT_EQ(InvalidParameter, pen.SetWidth(-2));
    EXPECT_EQ(1, pen.GetWidth());
    SolidBrush brush{Color(0xFF102030)};
    Pen brushPen(&brush, 3);
    Color c;
    ASSERT_EQ(Ok, brushPen.GetColor(&c));
    EXPECT_EQ(0xFF102030u, c.GetValue());
    Pen nullBrushPen(static_cast<const Brush*>(nullptr));
    EXPECT_EQ(InvalidParameter, nullBrushPen.GetInitStatus());
}

} // namespace
