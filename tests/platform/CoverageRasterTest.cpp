// Our own anti-aliased coverage: exact areas, shapes that share an edge, strokes of curves beside
// cairo's, clipping, and the graphics' dashed lines that go through it.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/CoverageRaster.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/ImageProbe.h"

using namespace Gdiplus;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kInk = 0xFF000000u;

struct Canvas {
    int w = 40, h = 30;
    std::vector<uint32_t> px = std::vector<uint32_t>(static_cast<size_t>(w) * h, kWhite);
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(px.data()); }
    // Coverage of black ink on white, 0 to 255.
    int Ink(int x, int y) const { return 255 - static_cast<int>(px[static_cast<size_t>(y) * w + x] & 0xFF); }
    void Paint(CoverageRaster& raster, std::vector<int> rects = {})
    {
        if (rects.empty())
            rects = {0, 0, w, h};
        raster.Paint(Data(), w * 4, kInk, rects.data(), rects.size() / 4);
    }
};

std::vector<double> Box(double x0, double y0, double x1, double y1) { return {x0, y0, x1, y0, x1, y1, x0, y1}; }

} // namespace

TEST(CoverageRasterTest, PixelsTakeTheExactAreaInside)
{
    struct Probe {
        int x, y, ink;
    };
    struct Case {
        const char* name;
        std::vector<double> polygon;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"rectangle with fractional edges", Box(10.25, 10.5, 20.75, 15.5),
         {{10, 12, 191}, {12, 10, 128}, {10, 10, 96}, {20, 12, 191}, {15, 12, 255}, {9, 12, 0}, {15, 16, 0}}},
        {"the same drawn the other way round", {10.25, 10.5, 10.25, 15.5, 20.75, 15.5, 20.75, 10.5},
         {{10, 12, 191}, {12, 10, 128}, {15, 12, 255}}},
        // A right triangle over whole pixels: the diagonal halves the pixels it crosses.
        {"diagonal", {5, 5, 15, 5, 5, 15}, {{6, 6, 255}, {9, 5, 255}, {9, 4, 0}, {7, 7, 255}, {10, 10, 0}}},
        // Beyond the box on the left, the shape still fills the box from its edge.
        {"reaching out of the box", Box(-50, 2, 3.5, 4), {{0, 3, 255}, {3, 3, 128}, {4, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        CoverageRaster raster;
        raster.Begin(0, 0, canvas.w, canvas.h);
        raster.AddPolygon(c.polygon.data(), c.polygon.size() / 2);
        canvas.Paint(raster);
        for (const Probe& p : c.probes)
            EXPECT_NEAR(p.ink, canvas.Ink(p.x, p.y), 1) << p.x << "," << p.y;
    }
    // Pixels cut by the diagonal have half of their area inside.
    Canvas canvas;
    CoverageRaster raster;
    raster.Begin(0, 0, canvas.w, canvas.h);
    const double triangle[] = {5, 5, 15, 5, 5, 15};
    raster.AddPolygon(triangle, 3);
    canvas.Paint(raster);
    EXPECT_NEAR(128, canvas.Ink(14, 5), 1);
    EXPECT_NEAR(128, canvas.Ink(5, 14), 1);
}

// Two shapes of one coverage that meet along an edge are one shape: no lighter seam between them,
// whichever way each winds, and overlaps count once.
TEST(CoverageRasterTest, ShapesSharingAnEdgeLeaveNoSeam)
{
    Canvas canvas;
    CoverageRaster raster;
    raster.Begin(0, 0, canvas.w, canvas.h);
    const std::vector<double> left = Box(5, 5.3, 15.5, 12.7);
    const std::vector<double> right = {15.5, 5.3, 15.5, 12.7, 25, 12.7, 25, 5.3};   // the other winding
    const std::vector<double> over = Box(20, 8, 30, 10);
    for (const auto* p : {&left, &right, &over})
        raster.AddPolygon(p->data(), p->size() / 2);
    canvas.Paint(raster);
    for (int y = 6; y < 12; ++y) {
        EXPECT_EQ(255, canvas.Ink(15, y)) << y;
        EXPECT_EQ(255, canvas.Ink(22, y)) << y;
    }
    EXPECT_NEAR(179, canvas.Ink(15, 5), 1);
    EXPECT_EQ(255, canvas.Ink(27, 9));
}

TEST(CoverageRasterTest, PaintingStaysInsideTheRectanglesAndEmptiesTheCoverage)
{
    Canvas canvas;
    CoverageRaster raster;
    raster.Begin(0, 0, canvas.w, canvas.h);
    const std::vector<double> all = Box(0, 0, 40, 30);
    raster.AddPolygon(all.data(), 4);
    canvas.Paint(raster, {5, 5, 10, 10, 20, 5, 25, 8});
    for (int y = 0; y < canvas.h; ++y)
        for (int x = 0; x < canvas.w; ++x) {
            const bool inside = (x >= 5 && x < 10 && y >= 5 && y < 10) || (x >= 20 && x < 25 && y >= 5 && y < 8);
            ASSERT_EQ(inside ? 255 : 0, canvas.Ink(x, y)) << x << "," << y;
        }
    // Nothing is left over for the next painting, and a new box may have another shape.
    EXPECT_TRUE(raster.IsEmpty());
    Canvas next;
    raster.Begin(2, 2, 12, 12);
    const std::vector<double> small = Box(4, 4, 6, 6);
    raster.AddPolygon(small.data(), 4);
    next.Paint(raster);
    for (int y = 0; y < next.h; ++y)
        for (int x = 0; x < next.w; ++x)
            ASSERT_EQ(x >= 4 && x < 6 && y >= 4 && y < 6 ? 255 : 0, next.Ink(x, y)) << x << "," << y;
}

TEST(CoverageRasterTest, BadPointsAddNothing)
{
    Canvas canvas;
    CoverageRaster raster;
    raster.Begin(0, 0, canvas.w, canvas.h);
    const double nan = std::nan("");
    const double polygon[] = {1, 1, nan, 1, 5, 5};
    raster.AddPolygon(polygon, 3);
    const double line[] = {1, 1, 1e300, -1e300, 5, 5};
    raster.AddStroke(line, 3, 1);
    const double inf[] = {1, 1, 8, 8};
    raster.AddStroke(inf, 2, HUGE_VAL);
    raster.AddStroke(inf, 2, -1);
    const double far[] = {-1e9, 5, 1e9, 5.5};
    raster.AddStroke(far, 2, 0.5);   // finite: a thin line across
    canvas.Paint(raster);
    EXPECT_EQ(0, canvas.Ink(3, 1));
    EXPECT_GT(canvas.Ink(20, 5), 100);
}

// Strokes of curves and of tight turns, beside cairo's finest anti-aliasing of the same line.
TEST(CoverageRasterTest, StrokesMatchCairosLines)
{
    struct Case {
        const char* name;
        double width;
        std::vector<double> points;
    };
    std::vector<double> wave, arc, fold, zigzag;
    for (int i = 0; i <= 60; ++i)
        wave.insert(wave.end(), {10 + i * 3.0, 40 + 15 * std::sin(i * 0.2)});
    for (int i = 0; i <= 40; ++i) {
        // Short segments where the inner offsets meet; and a line wider than its curve, folding over.
        arc.insert(arc.end(), {100 + 4 * std::cos(i * 0.15), 40 + 4 * std::sin(i * 0.15)});
        fold.insert(fold.end(), {150 + 1.2 * std::cos(i * 0.15), 40 + 1.2 * std::sin(i * 0.15)});
    }
    for (int i = 0; i <= 20; ++i)
        zigzag.insert(zigzag.end(), {20 + i * 8.0, 70 + (i % 2 ? 1.5 : -1.5)});
    const Case cases[] = {
        {"wave", 2, wave}, {"tight arc", 3, arc}, {"folding arc", 3, fold}, {"shallow zigzag", 1.5, zigzag}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 200, h = 100;
        cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(pSurface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
        cairo_set_line_width(cr, c.width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        for (size_t i = 0; i < c.points.size(); i += 2)
            (i ? cairo_line_to : cairo_move_to)(cr, c.points[i], c.points[i + 1]);
        cairo_stroke(cr);
        cairo_destroy(cr);
        cairo_surface_flush(pSurface);

        std::vector<uint32_t> ours(static_cast<size_t>(w) * h, kWhite);
        CoverageRaster raster;
        raster.Begin(0, 0, w, h);
        raster.AddStroke(c.points.data(), c.points.size() / 2, c.width / 2);
        const int rect[] = {0, 0, w, h};
        raster.Paint(reinterpret_cast<uint8_t*>(ours.data()), w * 4, kInk, rect, 1);

        const uint8_t* theirs = cairo_image_surface_get_data(pSurface);
        const int stride = cairo_image_surface_get_stride(pSurface);
        long inkOurs = 0, inkTheirs = 0;
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int a = 255 - static_cast<int>(ours[static_cast<size_t>(y) * w + x] & 0xFF);
                const int b = 255 - theirs[y * stride + x * 4];
                inkOurs += a, inkTheirs += b;
                worst = std::max(worst, std::abs(a - b));
            }
        cairo_surface_destroy(pSurface);
        EXPECT_LE(worst, 24);
        EXPECT_NEAR(double(inkOurs), double(inkTheirs), 0.01 * double(inkTheirs));
    }
}

// The graphics draws opaque smooth dashed lines through the coverage: the clip of two rectangles
// holds, a translucent pen (which blends through cairo) lands on the same pixels, and a straight
// image gets the same pixels as a premultiplied one.
TEST(CoverageRasterTest, DashedLinesOfTheGraphicsKeepTheClipAndTheFormats)
{
    auto draw = [](PixelFormat format, BYTE alpha, bool clip) {
        auto pBitmap = std::make_unique<Bitmap>(240, 120, format);
        Graphics g(pBitmap.get());
        g.Clear(Color(255, 255, 255, 255));
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        if (clip) {
            g.SetClip(RectF(0, 0, 80, 120));
            g.SetClip(RectF(140, 0, 100, 120), CombineModeUnion);
        }
        Pen pen(Color(alpha, 30, 60, 200), 2);
        pen.SetDashStyle(DashStyleDash);
        pen.SetEndCap(LineCapArrowAnchor);
        const PointF points[] = {PointF(10, 60), PointF(80, 15), PointF(160, 105), PointF(225, 60)};
        EXPECT_EQ(Ok, g.DrawCurve(&pen, points, 4, 0.5f));
        return pBitmap;
    };
    auto whole = draw(PixelFormat32bppPARGB, 255, false);
    auto clipped = draw(PixelFormat32bppPARGB, 255, true);
    int inked = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x) {
            const ARGB c = probe::At(*clipped, x, y);
            if (x >= 80 && x < 140)
                ASSERT_EQ(0xFFFFFFFFu, c) << x << "," << y;
            else
                ASSERT_EQ(probe::At(*whole, x, y), c) << x << "," << y;
            inked += c != 0xFFFFFFFFu;
        }
    EXPECT_GT(inked, 200);
    EXPECT_TRUE(probe::SameImage(*draw(PixelFormat32bppARGB, 255, false), *whole, 0, 0));
    // Through cairo, nearly opaque: the same pixels, within the coarser sampling of its dash ends.
    EXPECT_TRUE(probe::SameImage(*draw(PixelFormat32bppPARGB, 254, false), *whole, 72, 20));
}

// Large fills and outlines of one opaque colour take the coverage too: the fill mode decides the
// middle of a star, and each join its own corners.
TEST(CoverageRasterTest, LargeFillsAndOutlinesKeepTheirModesAndJoins)
{
    constexpr ARGB kPaper = 0xFFFFFFFFu, kBlack = 0xFF000000u;
    PointF star[5];
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star[i] = PointF(REAL(120 + 100 * std::cos(a)), REAL(120 + 100 * std::sin(a)));
    }
    for (FillMode mode : {FillModeAlternate, FillModeWinding}) {
        SCOPED_TRACE(mode);
        Bitmap bitmap(240, 240, PixelFormat32bppPARGB);
        Graphics g(&bitmap);
        g.Clear(Color(kPaper));
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        SolidBrush brush{Color(kBlack)};
        EXPECT_EQ(Ok, g.FillPolygon(&brush, star, 5, mode));
        EXPECT_EQ(mode == FillModeWinding ? kBlack : kPaper, probe::At(bitmap, 120, 125));
        EXPECT_EQ(kBlack, probe::At(bitmap, 120, 40));   // in an arm
        EXPECT_EQ(kPaper, probe::At(bitmap, 5, 5));
    }
    struct Case {
        LineJoin join;
        bool cornerInked, cornerBlank;   // the pixel just inside the outer corner
    };
    for (const Case& c : {Case{LineJoinMiter, true, false}, Case{LineJoinBevel, false, true},
                          Case{LineJoinRound, false, false}}) {
        SCOPED_TRACE(c.join);
        Bitmap bitmap(240, 240, PixelFormat32bppPARGB);
        Graphics g(&bitmap);
        g.Clear(Color(kPaper));
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        Pen pen(Color(kBlack), 8);
        pen.SetLineJoin(c.join);
        EXPECT_EQ(Ok, g.DrawRectangle(&pen, 40.0f, 40.0f, 160.0f, 120.0f));
        // The outline runs 36..44 around the rectangle; its outer corner is the join's: all of it
        // for a miter, none of it beyond a bevel, part of it under a round join.
        const ARGB corner = probe::At(bitmap, 37, 37);
        EXPECT_EQ(c.cornerInked, corner == kBlack);
        EXPECT_EQ(c.cornerBlank, corner == kPaper);
        EXPECT_EQ(kBlack, probe::At(bitmap, 38, 100));
        EXPECT_EQ(kBlack, probe::At(bitmap, 120, 41));
        EXPECT_EQ(kPaper, probe::At(bitmap, 120, 100));   // the ring leaves the inside alone
        EXPECT_EQ(kPaper, probe::At(bitmap, 34, 100));
    }
}
