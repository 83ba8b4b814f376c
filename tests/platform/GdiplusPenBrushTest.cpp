#include <memory>

#include <gtest/gtest.h>

#include "platform/gdiplus/Graphics.h"
#include "support/ImageProbe.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kBlue = 0xFF0000FF;

// A horizontal line from (10, 20) to (40, 20) in the pen; the ink box of what it drew.
probe::Box LineInk(const Pen& pen)
{
    Bitmap bitmap(60, 40);
    Graphics g(&bitmap);
    EXPECT_EQ(Ok, g.DrawLine(&pen, 10, 20, 40, 20));
    return probe::PaintedBounds(bitmap);
}

} // namespace

TEST(GdiplusPenTest, StartAndEndCapsAreSeparate)
{
    struct Case {
        const char* name;
        LineCap start, end;
        INT left, right;   // ink box, right exclusive; the flat line alone is 10..40
    };
    const Case cases[] = {
        {"flat", LineCapFlat, LineCapFlat, 10, 40},
        {"round start only", LineCapRound, LineCapFlat, 7, 40},
        {"square end only", LineCapFlat, LineCapSquare, 10, 43},
        {"triangle both", LineCapTriangle, LineCapTriangle, 7, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pen pen(Color(kBlack), 6);
        pen.SetStartCap(c.start);
        pen.SetEndCap(c.end);
        const probe::Box ink = LineInk(pen);
        EXPECT_NEAR(ink.left, c.left, 1);
        EXPECT_NEAR(ink.right, c.right, 1);
        EXPECT_EQ(17, ink.top);
        EXPECT_EQ(23, ink.bottom);
    }
    // A triangle narrows to its tip: beside the axis beyond the end there is no ink.
    Pen pen(Color(kBlack), 6);
    pen.SetEndCap(LineCapTriangle);
    Bitmap bitmap(60, 40);
    Graphics g(&bitmap);
    g.DrawLine(&pen, 10, 20, 40, 20);
    EXPECT_EQ(kBlack, probe::At(bitmap, 41, 20));
    EXPECT_EQ(0u, probe::At(bitmap, 42, 22));
    EXPECT_EQ(kBlack, probe::At(bitmap, 39, 22));
}

TEST(GdiplusPenTest, AnchorCapsAreWiderThanThePen)
{
    Pen plain(Color(kBlack), 6), arrow(Color(kBlack), 6);
    arrow.SetEndCap(LineCapArrowAnchor);
    Bitmap a(60, 40), p(60, 40);
    Graphics ga(&a), gp(&p);
    ga.DrawLine(&arrow, 10, 20, 40, 20);
    gp.DrawLine(&plain, 10, 20, 40, 20);
    // Ten units before the tip the arrow is five wide either side; the pen three.
    EXPECT_EQ(kBlack, probe::At(a, 30, 24));
    EXPECT_EQ(0u, probe::At(p, 30, 24));
    EXPECT_EQ(0u, probe::At(a, 41, 20)) << "the tip is the end";
    EXPECT_EQ(0u, probe::At(a, 39, 23)) << "the arrow narrows to its tip";

    for (LineCap cap : {LineCapSquareAnchor, LineCapRoundAnchor, LineCapDiamondAnchor}) {
        Pen pen(Color(kBlack), 6);
        pen.SetStartCap(cap);
        const probe::Box ink = LineInk(pen);
        EXPECT_LT(ink.top, 16) << cap;
        EXPECT_LT(ink.left, 8) << cap;
        EXPECT_EQ(40, ink.right) << cap;
    }
    EXPECT_EQ(InvalidParameter, plain.SetEndCap(static_cast<LineCap>(7)));
}

TEST(GdiplusPenTest, CustomCapShowsItsPathTurnedWithTheLine)
{
    // A triangle two widths long, pointing out of the line end.
    GraphicsPath triangle;
    const PointF points[3] = {PointF(-1, 0), PointF(1, 0), PointF(0, 2)};
    triangle.AddPolygon(points, 3);
    CustomLineCap cap(&triangle, nullptr);
    ASSERT_EQ(Ok, cap.GetInitStatus());
    Pen pen(Color(kBlack), 4);
    ASSERT_EQ(Ok, pen.SetCustomEndCap(&cap));
    EXPECT_EQ(LineCapCustom, pen.GetEndCap());

    Bitmap across(60, 60), down(60, 60);
    Graphics ga(&across), gd(&down);
    ga.DrawLine(&pen, 10, 20, 40, 20);
    gd.DrawLine(&pen, 20, 10, 20, 40);
    // The tip lies eight units beyond the end, along the line.
    EXPECT_EQ(kBlack, probe::At(across, 45, 20));
    EXPECT_EQ(0u, probe::At(across, 45, 23));
    EXPECT_EQ(0u, probe::At(across, 49, 20));
    EXPECT_EQ(kBlack, probe::At(down, 20, 45));
    EXPECT_EQ(0u, probe::At(down, 23, 45));
    EXPECT_EQ(0u, probe::At(down, 45, 20));

    CustomLineCap none(nullptr, nullptr);
    EXPECT_EQ(InvalidParameter, none.GetInitStatus());
    EXPECT_EQ(InvalidParameter, pen.SetCustomStartCap(&none));
}

TEST(GdiplusPenTest, InsetPenStaysInsideTheRectangle)
{
    for (SmoothingMode smoothing : {SmoothingModeNone, SmoothingModeAntiAlias}) {
        SCOPED_TRACE(smoothing);
        Bitmap inset(40, 40), centred(40, 40);
        Graphics gi(&inset), gc(&centred);
        gi.SetSmoothingMode(smoothing);
        gc.SetSmoothingMode(smoothing);
        Pen pen(Color(kBlack), 4);
        gc.DrawRectangle(&pen, RectF(10, 10, 20, 20));
        pen.SetAlignment(PenAlignmentInset);
        gi.DrawRectangle(&pen, RectF(10, 10, 20, 20));
        for (INT y = 0; y < 40; ++y)
            for (INT x = 0; x < 40; ++x) {
                if (x <= 9 || x >= 31 || y <= 9 || y >= 31) {
                    EXPECT_EQ(0u, probe::At(inset, x, y)) << x << "," << y;
                }
            }
        EXPECT_EQ(kBlack, probe::At(inset, 11, 20));
        EXPECT_EQ(0u, probe::At(inset, 20, 20));
        EXPECT_NE(0u, probe::At(centred, 9, 20));
    }
}

TEST(GdiplusPenTest, PenTransformScalesTheWidth)
{
    Pen pen(Color(kBlack), 4);
    const probe::Box plain = LineInk(pen);
    ASSERT_EQ(Ok, pen.ScaleTransform(2, 2));
    const probe::Box scaled = LineInk(pen);
    EXPECT_EQ(2 * plain.Height(), scaled.Height());
    EXPECT_EQ(plain.left, scaled.left) << "the path does not move";
    EXPECT_EQ(plain.right, scaled.right);
    pen.ResetTransform();
    EXPECT_EQ(plain.Height(), LineInk(pen).Height());
    Matrix singular(1, 1, 1, 1, 0, 0);
    EXPECT_EQ(InvalidParameter, pen.SetTransform(&singular));
}

TEST(GdiplusPenTest, PenTypeFollowsWhatItPaintsWith)
{
    Pen pen(Color(kBlack), 1);
    EXPECT_EQ(PenTypeSolidColor, pen.GetPenType());
    LinearGradientBrush gradient(PointF(0, 0), PointF(10, 0), Color(kRed), Color(kBlue));
    pen.SetBrush(&gradient);
    EXPECT_EQ(PenTypeLinearGradient, pen.GetPenType());
    Color c;
    EXPECT_EQ(WrongState, pen.GetColor(&c));
    SolidBrush solid{Color(kRed)};
    pen.SetBrush(&solid);
    EXPECT_EQ(PenTypeSolidColor, pen.GetPenType());
    pen.SetColor(Color(kBlue));
    EXPECT_EQ(PenTypeSolidColor, pen.GetPenType());
}

TEST(GdiplusPenTest, TranslucentCapsBlendOnceWithTheirLine)
{
    Pen pen(Color(128, 0, 0, 0), 6);
    pen.SetStartCap(LineCapRound);
    pen.SetEndCap(LineCapArrowAnchor);
    Bitmap bitmap(60, 40);
    Graphics g(&bitmap);
    g.DrawLine(&pen, 10, 20, 40, 20);
    EXPECT_EQ(probe::At(bitmap, 25, 20), probe::At(bitmap, 10, 20));
    EXPECT_EQ(probe::At(bitmap, 25, 20), probe::At(bitmap, 32, 20));
}

// ---------------------------------------------------------------- brushes

namespace {

std::unique_ptr<Bitmap> Filled(const Brush& brush, INT w = 40, INT h = 40)
{
    auto pBitmap = std::make_unique<Bitmap>(w, h);
    Graphics g(pBitmap.get());
    g.FillRectangle(&brush, RectF(0, 0, REAL(w), REAL(h)));
    return pBitmap;
}

int Red(ARGB v) { return probe::Channel(v, 16); }
int Blue(ARGB v) { return probe::Channel(v, 0); }

} // namespace

TEST(GdiplusBrushTest, GradientAtAnAngleRunsAcrossTheRectangle)
{
    LinearGradientBrush down(RectF(0, 0, 40, 40), Color(kRed), Color(kBlue), 90.0f);
    ASSERT_EQ(Ok, down.GetInitStatus());
    const auto pB = Filled(down);
    const Bitmap& b = *pB;
    EXPECT_GT(Red(probe::At(b, 20, 0)), 240);
    EXPECT_GT(Blue(probe::At(b, 20, 39)), 240);
    EXPECT_EQ(probe::At(b, 0, 13), probe::At(b, 39, 13));
    for (INT y = 1; y < 40; ++y)
        EXPECT_GE(Blue(probe::At(b, 5, y)), Blue(probe::At(b, 5, y - 1)));

    // Scalable: 45 degrees on a wide rectangle follows its diagonal, so the far corners meet the colours.
    LinearGradientBrush diagonal(RectF(0, 0, 80, 20), Color(kRed), Color(kBlue), 45.0f, TRUE);
    const auto pD = Filled(diagonal, 80, 20);
    const Bitmap& d = *pD;
    EXPECT_GT(Red(probe::At(d, 0, 0)), 240);
    EXPECT_GT(Blue(probe::At(d, 79, 19)), 240);
    EXPECT_TRUE(probe::Near(probe::At(d, 79, 0), probe::At(d, 0, 19), 12));
}

TEST(GdiplusBrushTest, BlendsAndPresetColours)
{
    LinearGradientBrush brush(RectF(0, 0, 40, 10), Color(kRed), Color(kBlue), LinearGradientModeHorizontal);
    ASSERT_EQ(Ok, brush.SetBlendTriangularShape(0.5f));
    const auto pT = Filled(brush, 40, 10);
    const Bitmap& t = *pT;
    EXPECT_GT(Blue(probe::At(t, 20, 5)), 240);
    EXPECT_GT(Red(probe::At(t, 0, 5)), 240);
    EXPECT_GT(Red(probe::At(t, 39, 5)), 240);

    ASSERT_EQ(Ok, brush.SetBlendBellShape(0.5f));
    const auto pBell = Filled(brush, 40, 10);
    const Bitmap& bell = *pBell;
    EXPECT_GT(Blue(probe::At(bell, 20, 5)), 240);
    EXPECT_GT(Red(probe::At(bell, 5, 5)), Red(probe::At(t, 5, 5))) << "a bell stays near the ends longer";

    const Color colours[3] = {Color(kRed), Color(0xFF00FF00), Color(kBlue)};
    const REAL positions[3] = {0, 0.5f, 1};
    ASSERT_EQ(Ok, brush.SetInterpolationColors(colours, positions, 3));
    const auto pP = Filled(brush, 40, 10);
    const Bitmap& p = *pP;
    EXPECT_TRUE(probe::Near(probe::At(p, 0, 5), kRed, 16));
    EXPECT_TRUE(probe::Near(probe::At(p, 20, 5), 0xFF00FF00, 16));
    EXPECT_TRUE(probe::Near(probe::At(p, 39, 5), kBlue, 16));

    const REAL badPositions[3] = {0, 0.7f, 0.5f};
    const REAL factors[3] = {0, 1, 0};
    EXPECT_EQ(InvalidParameter, brush.SetBlend(factors, badPositions, 3));
    EXPECT_EQ(InvalidParameter, brush.SetBlend(factors, positions, 1));
    EXPECT_EQ(InvalidParameter, brush.SetBlendTriangularShape(1.5f));
    EXPECT_EQ(3, brush.GetInterpolationColorCount()) << "a refused blend changes nothing";
}

TEST(GdiplusBrushTest, BrushTransformAndWrapModes)
{
    LinearGradientBrush brush(RectF(0, 0, 40, 10), Color(kRed), Color(kBlue), LinearGradientModeHorizontal);
    const ARGB middle = probe::At(*Filled(brush, 40, 10), 20, 5);
    ASSERT_EQ(Ok, brush.ScaleTransform(2, 1));
    const auto pStretched = Filled(brush, 80, 10);
    const Bitmap& stretched = *pStretched;
    EXPECT_TRUE(probe::Near(probe::At(stretched, 40, 5), middle, 8));
    EXPECT_GT(Red(probe::At(stretched, 20, 5)), Red(middle) + 40);
    brush.ResetTransform();

    ASSERT_EQ(Ok, brush.SetWrapMode(WrapModeTileFlipX));
    EXPECT_EQ(InvalidParameter, brush.SetWrapMode(WrapModeClamp));
    EXPECT_EQ(WrapModeTileFlipX, brush.GetWrapMode());
    const auto pMirrored = Filled(brush, 80, 10);
    const Bitmap& mirrored = *pMirrored;
    EXPECT_TRUE(probe::Near(probe::At(mirrored, 50, 5), probe::At(mirrored, 29, 5), 8));
}
