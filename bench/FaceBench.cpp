// 500 standard faces (body with shadow, title and four labels) drawn into a 1920 x 1080 buffer at
// zoom 8: the cost of repainting a busy module. Time per full repaint; the target is under 25 ms.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Graphics.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

void BM_StandardFaces500(benchmark::State& state)
{
    LoadSchematicStyles();
    Gdiplus::Bitmap bitmap(1920, 1080, PixelFormat32bppPARGB);
    Gdiplus::Graphics g(&bitmap);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);

    CGOStdPrimitiveBackground body(RectF(0, 0, 9, 11));
    CGOStdPrimitiveTitle title(RectF(0, 0, 9, 1.5f), "Filter", 1);
    CGOStdPrimitiveInputLabel in0(0, "In", 0), in1(1, "Freq", 0);
    CGOStdPrimitiveOutputLabel out0(0, "Out", 0), out1(1, "Env", 0);
    in0.SetRect(RectF(0, 2.2f, 4, 1.6f));
    in1.SetRect(RectF(0, 4.2f, 4, 1.6f));
    out0.SetRect(RectF(5, 2.2f, 4, 1.6f));
    out1.SetRect(RectF(5, 4.2f, 4, 1.6f));
    std::vector<CGOPrimitiveElement*> face = {&body, &title, &in0, &in1, &out0, &out1};

    // 25 columns of 20 rows, 9.6 x 13.5 grid units apart.
    std::vector<PointF> origins;
    for (int i = 0; i < 500; ++i)
        origins.emplace_back(static_cast<float>(i % 25) * 9.6f, static_cast<float>(i / 25) * 6.75f);
    for (auto _ : state) {
        for (const PointF& origin : origins) {
            body.DrawShadowIfVisible(&g, 8, origin);
            for (CGOPrimitiveElement* pObject : face)
                pObject->Draw(&g, 8, origin);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_StandardFaces500)->Unit(benchmark::kMillisecond);

} // namespace
