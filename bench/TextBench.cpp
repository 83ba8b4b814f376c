// A schematic label measured and then drawn: 12 characters at 11 pixels with a font made once, on a
// premultiplied bitmap with anti-aliased text. Time per measure-and-draw pair.
#include <benchmark/benchmark.h>

#include "platform/gdiplus/Graphics.h"

namespace {

using namespace Gdiplus;

void BM_MeasureAndDrawLabel(benchmark::State& state)
{
    Bitmap bitmap(1920, 1080, PixelFormat32bppPARGB);
    Graphics g(&bitmap);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    const Font font(u"Arial", 11, FontStyleRegular, UnitPixel);
    SolidBrush brush{Color(255, 20, 20, 20)};
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    int i = 0;
    for (auto _ : state) {
        RectF box;
        g.MeasureString(u"Osc Freq (Hz", -1, &font, RectF(0, 0, 0, 0), &format, &box);
        const RectF at(REAL((i * 97) % 1800), REAL((i * 31) % 1050), box.Width, box.Height);
        g.DrawString(u"Osc Freq (Hz", -1, &font, at, &format, &brush);
        ++i;
    }
}
BENCHMARK(BM_MeasureAndDrawLabel)->Unit(benchmark::kMicrosecond);

} // namespace
