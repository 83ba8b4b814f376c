#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Matrix.h"
#include "platform/gdiplus/Pens.h"
#include "support/ImageProbe.h"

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

// ---------------------------------------------------------------- flatten, widen, outline

namespace {

int FigureCount(const Gdiplus::GraphicsPath& path)
{
    int n = 0;
    for (BYTE t : path.Types())
        n += (t & Gdiplus::PathPointTypePathTypeMask) == Gdiplus::PathPointTypeStart;
    return n;
}

} // namespace

TEST(GraphicsPathOutlineTest, FlattenedEllipseStaysWithinTheFlatness)
{
    Gdiplus::GraphicsPath path;
    path.AddEllipse(10, 10, 80, 60);
    ASSERT_EQ(Gdiplus::Ok, path.Flatten(nullptr, 0.25f));
    ASSERT_GT(path.GetPointCount(), 16);
    for (BYTE t : path.Types())
        EXPECT_NE(Gdiplus::PathPointTypeBezier, t & Gdiplus::PathPointTypePathTypeMask);
    // Distance to the true ellipse, sampled finely.
    std::vector<Gdiplus::PointF> ellipse;
    for (int i = 0; i < 20000; ++i) {
        const double a = 2 * std::numbers::pi * i / 20000;
        ellipse.emplace_back(float(50 + 40 * std::cos(a)), float(40 + 30 * std::sin(a)));
    }
    auto distance = [&](double x, double y) {
        double best = 1e9;
        for (const auto& e : ellipse)
            best = std::min(best, std::hypot(e.X - x, e.Y - y));
        return best;
    };
    const auto& p = path.Points();
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        EXPECT_LT(distance(a.X, a.Y), 0.05);
        EXPECT_LT(distance((a.X + b.X) / 2, (a.Y + b.Y) / 2), 0.25 + 0.02);
    }
    EXPECT_EQ(Gdiplus::InvalidParameter, path.Flatten(nullptr, 0));
}

TEST(GraphicsPathOutlineTest, WidenedLineIsOneFigureGrownByHalfTheWidth)
{
    Gdiplus::GraphicsPath path;
    path.AddLine(10, 20, 50, 20);
    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 0), 4);
    ASSERT_EQ(Gdiplus::Ok, path.Widen(&pen));
    EXPECT_EQ(1, FigureCount(path));
    EXPECT_NE(0, path.Types().back() & Gdiplus::PathPointTypeCloseSubpath);
    Gdiplus::RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_NEAR(bounds.X, 10, 1e-4);
    EXPECT_NEAR(bounds.Y, 18, 1e-4);
    EXPECT_NEAR(bounds.Width, 40, 1e-4);
    EXPECT_NEAR(bounds.Height, 4, 1e-4);
    EXPECT_TRUE(path.IsVisible(30, 21));
    EXPECT_FALSE(path.IsVisible(30, 23));

    // A closed figure widens to a band: the inside of a widened rectangle stays outside.
    Gdiplus::GraphicsPath rect;
    rect.AddRectangle(Gdiplus::RectF(10, 10, 40, 40));
    ASSERT_EQ(Gdiplus::Ok, rect.Widen(&pen));
    EXPECT_TRUE(rect.IsVisible(11, 30));
    EXPECT_TRUE(rect.IsVisible(9, 30));
    EXPECT_FALSE(rect.IsVisible(30, 30));
    EXPECT_EQ(Gdiplus::InvalidParameter, rect.Widen(nullptr));
}

// A dashed pen widens each dash on its own: the gaps stay outside, and the dash cap shapes the
// ends inside the line.
TEST(GraphicsPathOutlineTest, DashedPenWidensEachDash)
{
    struct SCase {
        Gdiplus::DashCap cap;
        bool bCapReach;   // the point just past the first dash's end is inside
    } const cases[] = {{Gdiplus::DashCapFlat, false}, {Gdiplus::DashCapRound, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cap));
        Gdiplus::GraphicsPath path;
        path.AddLine(0, 10, 40, 10);
        Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 0), 2);
        pen.SetDashStyle(Gdiplus::DashStyleDash);   // 3 on, 1 off, in widths: dashes 6 long, gaps 2
        pen.SetDashCap(c.cap);
        ASSERT_EQ(Gdiplus::Ok, path.Widen(&pen));
        EXPECT_EQ(5, FigureCount(path));
        EXPECT_TRUE(path.IsVisible(3, 10.5f));
        EXPECT_FALSE(path.IsVisible(7, 10.9f));
        EXPECT_TRUE(path.IsVisible(11, 10.5f));
        EXPECT_EQ(c.bCapReach, path.IsVisible(6.5f, 10));
    }
    Gdiplus::GraphicsPath rect;
    rect.AddRectangle(Gdiplus::RectF(0, 0, 16, 16));
    Gdiplus::Pen dotted(Gdiplus::Color(255, 0, 0, 0), 2);
    dotted.SetDashStyle(Gdiplus::DashStyleDot);   // 1 on, 1 off: 16 dots of 2 around 64 units
    ASSERT_EQ(Gdiplus::Ok, rect.Widen(&dotted));
    EXPECT_EQ(16, FigureCount(rect));
}

TEST(GraphicsPathOutlineTest, OutlineOfOverlappingCirclesIsOneFigureWithoutInnerArcs)
{
    Gdiplus::GraphicsPath circles(Gdiplus::FillModeWinding);
    for (float cy : {30.0f, 50.0f})
        for (float cx : {30.0f, 50.0f})
            circles.AddEllipse(cx - 15, cy - 15, 30, 30);
    Gdiplus::GraphicsPath outline = circles;
    ASSERT_EQ(Gdiplus::Ok, outline.Outline(nullptr, 0.25f));
    EXPECT_EQ(1, FigureCount(outline));

    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 0), 1);
    Gdiplus::Bitmap before(80, 80), after(80, 80);
    Gdiplus::Graphics b(&before), a(&after);
    b.DrawPath(&pen, &circles);
    a.DrawPath(&pen, &outline);
    // (45, 30) lies on the first circle inside the second one.
    EXPECT_EQ(0xFF000000, probe::At(before, 45, 30));
    EXPECT_EQ(0u, probe::At(after, 45, 30));
    EXPECT_EQ(0xFF000000, probe::At(after, 15, 30));
    EXPECT_EQ(0xFF000000, probe::At(after, 65, 50));
}

TEST(GraphicsPathOutlineTest, TypeSequencesArePathsCouldHold)
{
    const Gdiplus::PointF points[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}};
    struct Case {
        const char* name;
        std::vector<BYTE> types;
        bool accepted;
    };
    const Case cases[] = {
        {"lines closed", {0, 1, 1, 0x81}, true},
        {"one Bezier", {0, 3, 3, 3}, true},
        {"marker and a second figure", {0, 0x21, 0, 1, 0x81}, true},
        {"no start", {1, 1, 1}, false},
        {"Bezier run of two", {0, 3, 3}, false},
        {"Bezier run of two then a line", {0, 3, 3, 1}, false},
        {"closed inside a Bezier run", {0, 3, 0x83, 3}, false},
        {"unknown kind", {0, 2}, false},
        {"unknown bit", {0, 0x41}, false},
        {"dash mode bit", {0, 0x11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gdiplus::GraphicsPath path(points, c.types.data(), static_cast<INT>(c.types.size()));
        EXPECT_EQ(c.accepted ? Gdiplus::Ok : Gdiplus::InvalidParameter, path.GetLastStatus());
        EXPECT_EQ(c.accepted ? INT(c.types.size()) : 0, path.GetPointCount());
    }
}

TEST(GraphicsPathOutlineTest, PathDataIsThePointsAndTypes)
{
    Gdiplus::GraphicsPath path;
    path.AddLine(1, 2, 3, 4);
    path.AddEllipse(0, 0, 10, 10);
    const Gdiplus::PointF curve[] = {{0, 0}, {5, 9}, {9, 2}};
    path.AddCurve(curve, 3);
    Gdiplus::PathData data;
    ASSERT_EQ(Gdiplus::Ok, path.GetPathData(&data));
    ASSERT_EQ(path.GetPointCount(), data.Count);
    std::vector<Gdiplus::PointF> points(data.Count);
    std::vector<BYTE> types(data.Count);
    path.GetPathPoints(points.data(), data.Count);
    path.GetPathTypes(types.data(), data.Count);
    EXPECT_EQ(types, data.Types);
    for (INT i = 0; i < data.Count; ++i)
        EXPECT_TRUE(points[i].Equals(data.Points[i])) << i;
}

TEST(GraphicsPathOutlineTest, CountsAboveTheLimitAreRefused)
{
    // Refused before the points are read: the array is only one point long.
    const Gdiplus::PointF one(1, 1);
    Gdiplus::GraphicsPath path;
    EXPECT_EQ(Gdiplus::InvalidParameter, path.AddLines(&one, Gdiplus::kMaxPathPoints + 1));
    EXPECT_EQ(Gdiplus::InvalidParameter, path.AddPolygon(&one, Gdiplus::kMaxPathPoints + 1));
    EXPECT_EQ(Gdiplus::InvalidParameter, path.AddCurve(&one, Gdiplus::kMaxPathPoints + 1));
    EXPECT_EQ(Gdiplus::InvalidParameter, path.AddBeziers(&one, Gdiplus::kMaxPathPoints + 1));
    EXPECT_EQ(0, path.GetPointCount());
}
