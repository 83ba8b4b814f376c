// A 256 x 256 ellipse filled with a path-gradient brush: a surround colour per boundary point and
// focus scales of 0.3. Time per fill.
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/gdiplus/Graphics.h"

namespace {

using namespace Gdiplus;

void BM_PathGradientEllipse(benchmark::State& state)
{
    Bitmap bitmap(300, 300, PixelFormat32bppPARGB);
    Graphics g(&bitmap);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    GraphicsPath ellipse;
    ellipse.AddEllipse(20, 20, 256, 256);
    PathGradientBrush brush(&ellipse);
    brush.SetCenterColor(Color(255, 255, 255, 255));
    std::vector<Color> colours;
    for (INT i = 0; i < brush.GetPointCount(); ++i)
        colours.emplace_back(255, BYTE(i * 37), BYTE(255 - i * 11), BYTE(i * 5));
    INT count = static_cast<INT>(colours.size());
    brush.SetSurroundColors(colours.data(), &count);
    brush.SetFocusScales(0.3f, 0.3f);
    for (auto _ : state)
        g.FillPath(&brush, &ellipse);
}
BENCHMARK(BM_PathGradientEllipse)->Unit(benchmark::kMillisecond);

} // namespace
