// Shapes of the schematic view drawn on a 1920 x 1080 premultiplied bitmap: anti-aliased rounded
// rectangles (filled and outlined) as module bodies, and curved dashed links with arrow heads.
// Times are per shape. The BM_Cairo* cases draw the same shapes straight with cairo, with nothing of
// ours around it: the floor of what the layer can reach on the machine it runs on.
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "platform/gdiplus/Graphics.h"

namespace {

using namespace Gdiplus;

// With --benchmark_repetitions the fastest run is the one least disturbed by the machine's load.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void AddRoundedRect(GraphicsPath& path, const RectF& r, REAL radius)
{
    const REAL d = 2 * radius;
    path.AddArc(r.X, r.Y, d, d, 180, 90);
    path.AddArc(r.GetRight() - d, r.Y, d, d, 270, 90);
    path.AddArc(r.GetRight() - d, r.GetBottom() - d, d, d, 0, 90);
    path.AddArc(r.X, r.GetBottom() - d, d, d, 90, 90);
    path.CloseFigure();
}

void BM_RoundedRectangles(benchmark::State& state)
{
    Bitmap bitmap(1920, 1080, PixelFormat32bppPARGB);
    Graphics g(&bitmap);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    SolidBrush fill{Color(255, 200, 210, 230)};
    Pen outline(Color(255, 40, 40, 60), 1.5f);
    int i = 0;
    for (auto _ : state) {
        const RectF r(REAL((i * 47) % 1860), REAL((i * 31) % 1050), 40, 20);
        GraphicsPath path;
        AddRoundedRect(path, r, 4);
        g.FillPath(&fill, &path);
        g.DrawPath(&outline, &path);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundedRectangles)->Iterations(10000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

void BM_CurvedLinks(benchmark::State& state)
{
    Bitmap bitmap(1920, 1080, PixelFormat32bppPARGB);
    Graphics g(&bitmap);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    Pen pen(Color(255, 20, 20, 120), 2);
    pen.SetDashStyle(DashStyleDash);
    pen.SetEndCap(LineCapArrowAnchor);
    int i = 0;
    for (auto _ : state) {
        PointF points[8];
        const REAL x0 = REAL((i * 53) % 1500), y0 = REAL((i * 37) % 900);
        for (int k = 0; k < 8; ++k)
            points[k] = PointF(x0 + 50 * k, y0 + 60 * std::sin(REAL(k + i)));
        g.DrawCurve(&pen, points, 8, 0.5f);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurvedLinks)->Iterations(1000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

struct CairoCanvas {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    cairo_t* Begin()
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        cairo_set_tolerance(cr, 0.25);
        return cr;
    }
    ~CairoCanvas() { cairo_surface_destroy(surface); }
};

void BM_CairoRoundedRectangles(benchmark::State& state)
{
    CairoCanvas canvas;
    int i = 0;
    for (auto _ : state) {
        const double x = (i * 47) % 1860 + 0.5, y = (i * 31) % 1050 + 0.5, r = 4;
        cairo_t* cr = canvas.Begin();
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
        cairo_arc(cr, x + 40 - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
        cairo_arc(cr, x + 40 - r, y + 20 - r, r, 0, 0.5 * M_PI);
        cairo_arc(cr, x + r, y + 20 - r, r, 0.5 * M_PI, M_PI);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 200 / 255.0, 210 / 255.0, 230 / 255.0);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 40 / 255.0, 40 / 255.0, 60 / 255.0);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_destroy(cr);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CairoRoundedRectangles)->Iterations(10000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

// The same spline as Béziers (controls a sixth of the neighbours' chord along), cairo's own dashes, no arrow.
void BM_CairoCurvedLinks(benchmark::State& state)
{
    CairoCanvas canvas;
    const double dashes[2] = {6, 2};
    int i = 0;
    for (auto _ : state) {
        double x[8], y[8];
        const double x0 = (i * 53) % 1500 + 0.5, y0 = (i * 37) % 900 + 0.5;
        for (int k = 0; k < 8; ++k)
            x[k] = x0 + 50 * k, y[k] = y0 + 60 * std::sin(double(k + i));
        cairo_t* cr = canvas.Begin();
        cairo_move_to(cr, x[0], y[0]);
        for (int k = 0; k < 7; ++k) {
            const int a = k > 0 ? k - 1 : 0, b = k < 6 ? k + 2 : 7;
            cairo_curve_to(cr, x[k] + (x[k + 1] - x[a]) / 6, y[k] + (y[k + 1] - y[a]) / 6,
                           x[k + 1] - (x[b] - x[k]) / 6, y[k + 1] - (y[b] - y[k]) / 6, x[k + 1], y[k + 1]);
        }
        cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 120 / 255.0);
        cairo_set_line_width(cr, 2);
        cairo_set_dash(cr, dashes, 2, 0);
        cairo_stroke(cr);
        cairo_destroy(cr);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CairoCurvedLinks)->Iterations(1000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

} // namespace
