// Shapes of the schematic view drawn on a 1920 x 1080 premultiplied bitmap: anti-aliased rounded
// rectangles (filled and outlined) as module bodies, and curved dashed links with arrow heads.
// Times are per shape.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/gdiplus/Graphics.h"

namespace {

using namespace Gdiplus;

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
BENCHMARK(BM_RoundedRectangles)->Iterations(10000)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_CurvedLinks)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
