#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/GdiplusFlat.h"
#include "support/ImageProbe.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kBlue = 0xFF0000FF;

const PointF kPoints[] = {PointF(5, 30), PointF(15, 8), PointF(30, 25), PointF(45, 6), PointF(55, 28)};

struct Canvas {
    Bitmap bitmap{64, 40};
    Graphics graphics{&bitmap};
    Canvas() { graphics.SetSmoothingMode(SmoothingModeAntiAlias); }
};

} // namespace

TEST(GdiplusFlatTest, DrawingCallsDrawWhatTheClassesDraw)
{
    using Draw = std::function<Status(Graphics*, Pen*, Brush*)>;
    struct Case {
        const char* name;
        Draw flat, classes;
    };
    const Case cases[] = {
        {"line", [](Graphics* g, Pen* p, Brush*) { return GdipDrawLine(g, p, 3, 4, 50, 30); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawLine(p, 3, 4, 50, 30); }},
        {"lines", [](Graphics* g, Pen* p, Brush*) { return GdipDrawLines(g, p, kPoints, 5); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawLines(p, kPoints, 5); }},
        {"arc", [](Graphics* g, Pen* p, Brush*) { return GdipDrawArc(g, p, 5, 5, 40, 30, 30, 200); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawArc(p, 5, 5, 40, 30, 30, 200); }},
        {"beziers", [](Graphics* g, Pen* p, Brush*) { return GdipDrawBeziers(g, p, kPoints, 4); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawBeziers(p, kPoints, 4); }},
        {"curve", [](Graphics* g, Pen* p, Brush*) { return GdipDrawCurve(g, p, kPoints, 5); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawCurve(p, kPoints, 5); }},
        {"curve2", [](Graphics* g, Pen* p, Brush*) { return GdipDrawCurve2(g, p, kPoints, 5, 1.2f); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawCurve(p, kPoints, 5, 1.2f); }},
        {"curve3", [](Graphics* g, Pen* p, Brush*) { return GdipDrawCurve3(g, p, kPoints, 5, 1, 2, 0.7f); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawCurve(p, kPoints, 5, 1, 2, 0.7f); }},
        {"closed curve", [](Graphics* g, Pen* p, Brush*) { return GdipDrawClosedCurve(g, p, kPoints, 5); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawClosedCurve(p, kPoints, 5); }},
        {"closed curve2", [](Graphics* g, Pen* p, Brush*) { return GdipDrawClosedCurve2(g, p, kPoints, 5, 0.2f); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawClosedCurve(p, kPoints, 5, 0.2f); }},
        {"ellipse", [](Graphics* g, Pen* p, Brush*) { return GdipDrawEllipse(g, p, 4, 4, 50, 30); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawEllipse(p, 4, 4, 50, 30); }},
        {"pie", [](Graphics* g, Pen* p, Brush*) { return GdipDrawPie(g, p, 4, 4, 50, 30, 10, 100); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawPie(p, 4, 4, 50, 30, 10, 100); }},
        {"polygon", [](Graphics* g, Pen* p, Brush*) { return GdipDrawPolygon(g, p, kPoints, 5); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawPolygon(p, kPoints, 5); }},
        {"rectangle", [](Graphics* g, Pen* p, Brush*) { return GdipDrawRectangle(g, p, 4, 4, 50, 30); },
         [](Graphics* g, Pen* p, Brush*) { return g->DrawRectangle(p, 4, 4, 50, 30); }},
        {"fill closed curve", [](Graphics* g, Pen*, Brush* b) { return GdipFillClosedCurve(g, b, kPoints, 5); },
         [](Graphics* g, Pen*, Brush* b) { return g->FillClosedCurve(b, kPoints, 5); }},
        {"fill closed curve2",
         [](Graphics* g, Pen*, Brush* b) { return GdipFillClosedCurve2(g, b, kPoints, 5, 0.9f, FillModeWinding); },
         [](Graphics* g, Pen*, Brush* b) { return g->FillClosedCurve(b, kPoints, 5, FillModeWinding, 0.9f); }},
        {"fill ellipse", [](Graphics* g, Pen*, Brush* b) { return GdipFillEllipse(g, b, 4, 4, 50, 30); },
         [](Graphics* g, Pen*, Brush* b) { return g->FillEllipse(b, 4, 4, 50, 30); }},
        {"fill pie", [](Graphics* g, Pen*, Brush* b) { return GdipFillPie(g, b, 4, 4, 50, 30, -40, 100); },
         [](Graphics* g, Pen*, Brush* b) { return g->FillPie(b, 4, 4, 50, 30, -40, 100); }},
        {"fill polygon", [](Graphics* g, Pen*, Brush* b) { return GdipFillPolygon(g, b, kPoints, 5, FillModeWinding); },
         [](Graphics* g, Pen*, Brush* b) { return g->FillPolygon(b, kPoints, 5, FillModeWinding); }},
        {"fill rectangle", [](Graphics* g, Pen*, Brush* b) { return GdipFillRectangle(g, b, 4, 4, 50, 30); },
         [](Graphics* g, Pen*, Brush* b) { return g->FillRectangle(b, 4, 4, 50, 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas flat, classes;
        Pen pen(Color(kBlack), 2.5f);
        SolidBrush brush{Color(kRed)};
        ASSERT_EQ(Ok, c.flat(&flat.graphics, &pen, &brush));
        ASSERT_EQ(Ok, c.classes(&classes.graphics, &pen, &brush));
        EXPECT_TRUE(probe::PaintedBounds(flat.bitmap).found);
        EXPECT_TRUE(probe::SameImage(flat.bitmap, classes.bitmap, 0));
        EXPECT_EQ(InvalidParameter, c.flat(nullptr, &pen, &brush));
    }
    Canvas canvas;
    GraphicsPath path;
    path.AddEllipse(5, 5, 20, 20);
    EXPECT_EQ(InvalidParameter, GdipDrawPath(&canvas.graphics, nullptr, &path));
    EXPECT_EQ(InvalidParameter, GdipFillPath(&canvas.graphics, nullptr, &path));
}

TEST(GdiplusFlatTest, PathCallsBuildWhatTheClassesBuild)
{
    GpPath* flat = nullptr;
    ASSERT_EQ(Ok, GdipCreatePath(FillModeWinding, &flat));
    GraphicsPath classes(FillModeWinding);
    ASSERT_EQ(Ok, GdipAddPathRectangle(flat, 1, 2, 30, 20));
    classes.AddRectangle(RectF(1, 2, 30, 20));
    ASSERT_EQ(Ok, GdipAddPathLine(flat, 0, 0, 10, 5));
    classes.AddLine(0, 0, 10, 5);
    ASSERT_EQ(Ok, GdipAddPathLine2(flat, kPoints, 3));
    classes.AddLines(kPoints, 3);
    ASSERT_EQ(Ok, GdipAddPathArc(flat, 0, 0, 20, 10, 45, 120));
    classes.AddArc(0, 0, 20, 10, 45, 120);
    ASSERT_EQ(Ok, GdipClosePathFigure(flat));
    classes.CloseFigure();
    ASSERT_EQ(Ok, GdipAddPathEllipse(flat, 3, 3, 9, 7));
    classes.AddEllipse(3, 3, 9, 7);
    ASSERT_EQ(Ok, GdipAddPathPie(flat, 3, 3, 9, 7, 10, 80));
    classes.AddPie(3, 3, 9, 7, 10, 80);
    ASSERT_EQ(Ok, GdipAddPathCurve(flat, kPoints, 5));
    classes.AddCurve(kPoints, 5);
    ASSERT_EQ(Ok, GdipAddPathCurve2(flat, kPoints, 4, 0.3f));
    classes.AddCurve(kPoints, 4, 0.3f);
    ASSERT_EQ(Ok, GdipAddPathCurve3(flat, kPoints, 5, 2, 2, 0.8f));
    classes.AddCurve(kPoints, 5, 2, 2, 0.8f);
    ASSERT_EQ(Ok, GdipAddPathClosedCurve(flat, kPoints, 4));
    classes.AddClosedCurve(kPoints, 4);
    ASSERT_EQ(Ok, GdipAddPathClosedCurve2(flat, kPoints, 5, 0.1f));
    classes.AddClosedCurve(kPoints, 5, 0.1f);
    ASSERT_EQ(Ok, GdipAddPathBeziers(flat, kPoints, 4));
    classes.AddBeziers(kPoints, 4);
    ASSERT_EQ(Ok, GdipAddPathPolygon(flat, kPoints, 5));
    classes.AddPolygon(kPoints, 5);
    ASSERT_EQ(Ok, GdipAddPathPath(flat, &classes, TRUE));
    classes.AddPath(&classes, TRUE);

    INT count = 0;
    ASSERT_EQ(Ok, GdipGetPointCount(flat, &count));
    ASSERT_EQ(classes.GetPointCount(), count);
    std::vector<PointF> points(count);
    std::vector<BYTE> types(count);
    GpPathData data{count, points.data(), types.data()};
    ASSERT_EQ(Ok, GdipGetPathData(flat, &data));
    EXPECT_EQ(classes.Types(), types);
    for (INT i = 0; i < count; ++i)
        EXPECT_TRUE(points[i].Equals(classes.Points()[i])) << i;
    GpPathData tooSmall{count - 1, points.data(), types.data()};
    EXPECT_EQ(InsufficientBuffer, GdipGetPathData(flat, &tooSmall));

    GpMatrix* matrix = nullptr;
    ASSERT_EQ(Ok, GdipCreateMatrix(&matrix));
    ASSERT_EQ(Ok, GdipScaleMatrix(matrix, 2, 3, MatrixOrderPrepend));
    ASSERT_EQ(Ok, GdipTransformPath(flat, matrix));
    classes.Transform(matrix);
    RectF a, b;
    GpPen* pen = nullptr;
    ASSERT_EQ(Ok, GdipCreatePen1(kBlack, 4, UnitWorld, &pen));
    ASSERT_EQ(Ok, GdipGetPathWorldBounds(flat, &a, nullptr, pen));
    classes.GetBounds(&b, nullptr, pen);
    EXPECT_TRUE(a.Equals(b));
    BOOL inside = FALSE;
    ASSERT_EQ(Ok, GdipIsVisiblePathPoint(flat, 20, 20, nullptr, &inside));
    EXPECT_EQ(classes.IsVisible(20, 20), inside);
    ASSERT_EQ(Ok, GdipIsOutlineVisiblePathPoint(flat, 2, 6, pen, nullptr, &inside));
    EXPECT_EQ(classes.IsOutlineVisible(PointF(2, 6), pen), inside);

    GpPath* clone = nullptr;
    ASSERT_EQ(Ok, GdipClonePath(flat, &clone));
    ASSERT_EQ(Ok, GdipFlattenPath(clone, nullptr, 0.5f));
    classes.Flatten(nullptr, 0.5f);
    EXPECT_EQ(classes.Points().size(), clone->Points().size());
    ASSERT_EQ(Ok, GdipWidenPath(clone, pen, matrix, 0.5f));
    classes.Widen(pen, matrix, 0.5f);
    EXPECT_EQ(classes.Types(), clone->Types());

    EXPECT_EQ(InvalidParameter, GdipCreatePath(FillModeWinding, nullptr));
    EXPECT_EQ(InvalidParameter, GdipAddPathLine(nullptr, 0, 0, 1, 1));
    EXPECT_EQ(InvalidParameter, GdipGetPointCount(flat, nullptr));
    EXPECT_EQ(InvalidParameter, GdipWidenPath(flat, nullptr, nullptr, 0.25f));
    EXPECT_EQ(InvalidParameter, GdipDeletePath(nullptr));
    EXPECT_EQ(Ok, GdipDeletePath(clone));
    EXPECT_EQ(Ok, GdipDeletePath(flat));
    EXPECT_EQ(Ok, GdipDeletePen(pen));
    EXPECT_EQ(Ok, GdipDeleteMatrix(matrix));
}

TEST(GdiplusFlatTest, ClipAndRegionCalls)
{
    Canvas flat, classes;
    GpPath* ellipse = nullptr;
    ASSERT_EQ(Ok, GdipCreatePath(FillModeAlternate, &ellipse));
    GdipAddPathEllipse(ellipse, 10, 5, 30, 30);
    GpRegion* region = nullptr;
    ASSERT_EQ(Ok, GdipCreateRegion(&region));
    const RectF rect(0, 0, 30, 20);
    ASSERT_EQ(Ok, GdipCombineRegionRect(region, &rect, CombineModeIntersect));
    ASSERT_EQ(Ok, GdipSetClipRect(&flat.graphics, 20, 0, 40, 40, CombineModeReplace));
    ASSERT_EQ(Ok, GdipSetClipPath(&flat.graphics, ellipse, CombineModeXor));
    ASSERT_EQ(Ok, GdipSetClipRegion(&flat.graphics, region, CombineModeUnion));
    classes.graphics.SetClip(RectF(20, 0, 40, 40));
    classes.graphics.SetClip(ellipse, CombineModeXor);
    classes.graphics.SetClip(region, CombineModeUnion);
    SolidBrush brush{Color(kBlue)};
    flat.graphics.FillRectangle(&brush, RectF(0, 0, 64, 40));
    classes.graphics.FillRectangle(&brush, RectF(0, 0, 64, 40));
    EXPECT_TRUE(probe::SameImage(flat.bitmap, classes.bitmap, 0));

    GpRegion* clip = nullptr;
    ASSERT_EQ(Ok, GdipCreateRegion(&clip));
    ASSERT_EQ(Ok, GdipGetClip(&flat.graphics, clip));
    RectF a, b;
    ASSERT_EQ(Ok, GdipGetRegionBounds(clip, &flat.graphics, &a));
    Region expected;
    classes.graphics.GetClip(&expected);
    expected.GetBounds(&b);
    EXPECT_TRUE(a.Equals(b));
    BOOL empty = TRUE;
    ASSERT_EQ(Ok, GdipIsClipEmpty(&flat.graphics, &empty));
    EXPECT_FALSE(empty);

    EXPECT_EQ(InvalidParameter, GdipSetClipRect(nullptr, 0, 0, 1, 1, CombineModeReplace));
    EXPECT_EQ(InvalidParameter, GdipGetClip(&flat.graphics, nullptr));
    EXPECT_EQ(InvalidParameter, GdipIsClipEmpty(&flat.graphics, nullptr));
    EXPECT_EQ(InvalidParameter, GdipGetRegionBounds(clip, &flat.graphics, nullptr));
    EXPECT_EQ(Ok, GdipDeleteRegion(clip));
    EXPECT_EQ(Ok, GdipDeleteRegion(region));
    EXPECT_EQ(Ok, GdipDeletePath(ellipse));
}

TEST(GdiplusFlatTest, PenCapAndBrushCalls)
{
    GpPen* pen = nullptr;
    ASSERT_EQ(Ok, GdipCreatePen1(kBlack, 1, UnitWorld, &pen));
    EXPECT_EQ(Ok, GdipSetPenWidth(pen, 5));
    REAL width = 0;
    EXPECT_EQ(Ok, GdipGetPenWidth(pen, &width));
    EXPECT_EQ(5, width);
    EXPECT_EQ(Ok, GdipSetPenColor(pen, kRed));
    ARGB colour = 0;
    EXPECT_EQ(Ok, GdipGetPenColor(pen, &colour));
    EXPECT_EQ(kRed, colour);
    EXPECT_EQ(Ok, GdipSetPenDashStyle(pen, DashStyleDash));
    EXPECT_EQ(Ok, GdipSetPenDashCap197819(pen, DashCapTriangle));
    EXPECT_EQ(Ok, GdipSetPenStartCap(pen, LineCapRound));
    EXPECT_EQ(Ok, GdipSetPenLineJoin(pen, LineJoinBevel));
    EXPECT_EQ(Ok, GdipSetPenMiterLimit(pen, 3));
    EXPECT_EQ(Ok, GdipSetPenMode(pen, PenAlignmentCenter));
    EXPECT_EQ(Ok, GdipScalePenTransform(pen, 1.5f, 1.5f, MatrixOrderPrepend));

    GpPath* arrow = nullptr;
    GdipCreatePath(FillModeWinding, &arrow);
    const PointF tri[3] = {PointF(-1, -1), PointF(1, -1), PointF(0, 1)};
    GdipAddPathPolygon(arrow, tri, 3);
    GpCustomLineCap* cap = nullptr;
    ASSERT_EQ(Ok, GdipCreateCustomLineCap(arrow, nullptr, LineCapFlat, 0.5f, &cap));
    EXPECT_EQ(Ok, GdipSetCustomLineCapWidthScale(cap, 1.5f));
    EXPECT_EQ(Ok, GdipSetCustomLineCapStrokeCaps(cap, LineCapRound, LineCapFlat));
    EXPECT_EQ(Ok, GdipSetCustomLineCapStrokeJoin(cap, LineJoinRound));
    EXPECT_EQ(Ok, GdipSetPenCustomEndCap(pen, cap));

    Pen classes(Color(kRed), 5);
    classes.SetDashStyle(DashStyleDash);
    classes.SetDashCap(DashCapTriangle);
    classes.SetStartCap(LineCapRound);
    classes.SetLineJoin(LineJoinBevel);
    classes.SetMiterLimit(3);
    classes.ScaleTransform(1.5f, 1.5f);
    CustomLineCap classCap(arrow, nullptr, LineCapFlat, 0.5f);
    classCap.SetWidthScale(1.5f);
    classes.SetCustomEndCap(&classCap);
    Canvas a, b;
    a.graphics.DrawCurve(pen, kPoints, 5);
    b.graphics.DrawCurve(&classes, kPoints, 5);
    EXPECT_TRUE(probe::SameImage(a.bitmap, b.bitmap, 0));
    EXPECT_EQ(Ok, GdipResetPenTransform(pen));

    GpSolidFill* solid = nullptr;
    ASSERT_EQ(Ok, GdipCreateSolidFill(kBlue, &solid));
    EXPECT_EQ(Ok, GdipSetSolidFillColor(solid, kRed));
    EXPECT_EQ(Ok, GdipGetSolidFillColor(solid, &colour));
    EXPECT_EQ(kRed, colour);
    EXPECT_EQ(Ok, GdipSetPenBrushFill(pen, solid));
    GpPenType type = PenTypeUnknown;
    EXPECT_EQ(Ok, GdipGetPenFillType(pen, &type));
    EXPECT_EQ(PenTypeSolidColor, type);

    const RectF area(0, 0, 64, 40);
    GpLineGradient* gradient = nullptr;
    ASSERT_EQ(Ok, GdipCreateLineBrushFromRectWithAngle(&area, kRed, kBlue, 30, TRUE, WrapModeTile, &gradient));
    LinearGradientBrush classGradient(area, Color(kRed), Color(kBlue), 30.0f, TRUE);
    const REAL factors[3] = {0, 1, 0.5f}, positions[3] = {0, 0.4f, 1};
    EXPECT_EQ(Ok, GdipSetLineBlend(gradient, factors, positions, 3));
    classGradient.SetBlend(factors, positions, 3);
    EXPECT_EQ(Ok, GdipSetLineWrapMode(gradient, WrapModeTileFlipXY));
    classGradient.SetWrapMode(WrapModeTileFlipXY);
    EXPECT_EQ(InvalidParameter, GdipSetLineWrapMode(gradient, WrapModeClamp));
    EXPECT_EQ(Ok, GdipRotateLineTransform(gradient, 20, MatrixOrderPrepend));
    classGradient.RotateTransform(20);
    EXPECT_EQ(Ok, GdipScaleLineTransform(gradient, 0.5f, 1, MatrixOrderAppend));
    classGradient.ScaleTransform(0.5f, 1, MatrixOrderAppend);
    EXPECT_EQ(Ok, GdipTranslateLineTransform(gradient, 3, 1, MatrixOrderPrepend));
    classGradient.TranslateTransform(3, 1);
    Canvas c, d;
    c.graphics.FillRectangle(gradient, area);
    d.graphics.FillRectangle(&classGradient, area);
    EXPECT_TRUE(probe::SameImage(c.bitmap, d.bitmap, 0));
    EXPECT_EQ(Ok, GdipSetLineLinearBlend(gradient, 0.3f, 1));
    EXPECT_EQ(Ok, GdipSetLineSigmaBlend(gradient, 0.3f, 1));
    const ARGB preset[2] = {kRed, kBlue};
    const REAL ends[2] = {0, 1};
    EXPECT_EQ(Ok, GdipSetLinePresetBlend(gradient, preset, ends, 2));
    EXPECT_EQ(Ok, GdipResetLineTransform(gradient));
    EXPECT_EQ(Ok, GdipSetPenBrushFill(pen, gradient));
    EXPECT_EQ(Ok, GdipGetPenFillType(pen, &type));
    EXPECT_EQ(PenTypeLinearGradient, type);
    EXPECT_EQ(WrongState, GdipGetPenColor(pen, &colour));

    const RectF nothing(0, 0, 0, 10);
    GpLineGradient* refused = nullptr;
    EXPECT_EQ(InvalidParameter,
              GdipCreateLineBrushFromRectWithAngle(&nothing, kRed, kBlue, 0, FALSE, WrapModeTile, &refused));
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(InvalidParameter, GdipCreateCustomLineCap(nullptr, nullptr, LineCapFlat, 0, &cap));
    EXPECT_EQ(InvalidParameter, GdipSetPenWidth(nullptr, 1));
    EXPECT_EQ(InvalidParameter, GdipSetSolidFillColor(nullptr, 0));
    EXPECT_EQ(InvalidParameter, GdipSetLineBlend(nullptr, factors, positions, 3));
    EXPECT_EQ(InvalidParameter, GdipSetPenCustomEndCap(pen, nullptr));
    EXPECT_EQ(NotImplemented, GdipCreatePen1(kBlack, 1, UnitPoint, &pen));

    EXPECT_EQ(Ok, GdipDeleteBrush(gradient));
    EXPECT_EQ(Ok, GdipDeleteBrush(solid));
    EXPECT_EQ(Ok, GdipDeleteCustomLineCap(cap));
    EXPECT_EQ(Ok, GdipDeletePath(arrow));
    EXPECT_EQ(Ok, GdipDeletePen(pen));
}

TEST(GdiplusFlatTest, BadInputIsRefusedAndTheNextDrawingStillDraws)
{
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
    const PointF one(1, 1);
    using Attempt = std::function<Status(Graphics&, Pen&)>;
    struct Case {
        const char* name;
        Attempt attempt;
    };
    const Case cases[] = {
        {"NaN coordinate", [&](Graphics& g, Pen& p) { return g.DrawLine(&p, 0, 0, nan, 5); }},
        {"NaN curve point",
         [&](Graphics& g, Pen& p) {
             const PointF points[3] = {PointF(0, 0), PointF(nan, 1), PointF(5, 5)};
             return g.DrawCurve(&p, points, 3);
         }},
        {"NaN tension", [&](Graphics& g, Pen& p) { return g.DrawCurve(&p, kPoints, 5, nan); }},
        {"non-invertible world matrix",
         [](Graphics& g, Pen&) {
             Matrix singular(1, 2, 2, 4, 0, 0);
             return g.SetTransform(&singular);
         }},
        {"non-finite path matrix",
         [&](Graphics&, Pen&) {
             GraphicsPath path;
             path.AddLine(0, 0, 1, 1);
             Matrix bad(nan, 0, 0, 1, 0, 0);
             return GdipTransformPath(&path, &bad);
         }},
        {"non-invertible pen transform",
         [](Graphics&, Pen& p) {
             Matrix singular(0, 0, 0, 0, 0, 0);
             return p.SetTransform(&singular);
         }},
        {"zero dash", [](Graphics&, Pen& p) {
             const REAL dashes[2] = {2, 0};
             return p.SetDashPattern(dashes, 2);
         }},
        {"negative width", [](Graphics&, Pen& p) { return GdipSetPenWidth(&p, -2); }},
        {"count above the limit", [&](Graphics& g, Pen& p) { return g.DrawLines(&p, &one, kMaxPathPoints + 1); }},
        {"curve count above the limit",
         [&](Graphics& g, Pen& p) { return GdipDrawCurve(&g, &p, &one, kMaxPathPoints + 1); }},
        {"blend count mismatch", [](Graphics&, Pen&) {
             LinearGradientBrush brush(PointF(0, 0), PointF(1, 0), Color(kRed), Color(kBlue));
             const REAL factors[2] = {0, 1}, positions[2] = {0, 0.5f};
             return brush.SetBlend(factors, positions, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        Pen pen(Color(kBlack), 3);
        EXPECT_EQ(InvalidParameter, c.attempt(canvas.graphics, pen));
        EXPECT_FALSE(probe::PaintedBounds(canvas.bitmap).found);
        EXPECT_EQ(3, pen.GetWidth());
        EXPECT_EQ(DashStyleSolid, pen.GetDashStyle());
        ASSERT_EQ(Ok, canvas.graphics.DrawLine(&pen, 10, 10, 50, 10));
        EXPECT_EQ(kBlack, probe::At(canvas.bitmap, 30, 10));
    }
}
