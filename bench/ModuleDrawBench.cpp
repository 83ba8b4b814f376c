// Module drawing: a full redraw of a module of 300 catalogue components and 400 links at zoom 8 into a
// 1920 x 1080 picture, and the redraw of a cached 800 x 600 front panel, with no dirty area and with a
// 50 x 50 dirty area. Targets: the full redraw under 50 ms; the cached panel under 1 ms, and under 2 ms
// plus the panel components' own drawing with the dirty area.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/RunMode.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

// Common catalogue components with inputs and outputs.
constexpr WORD kTypeIds[] = {8, 27, 40, 41};

struct SBenchModule {
    SBenchModule()
    {
        SetRunMode(kRunModeEditor);
        InstallModuleSeams();
        InstallModuleGuiSeams();
        pSynth = std::make_unique<CSynth>();
        pModule = new CInstCustom(kModuleTypeId, pSynth->m_pTopModule, nullptr);
        pSynth->m_pTopModule->GetModuleContents().AddInst(pModule);
        for (int i = 0; i < 300; ++i) {
            const float at[2] = {static_cast<float>(2 + 12 * (i % 20)), static_cast<float>(2 + 9 * (i / 20))};
            CInst* p = CreateInstById(kTypeIds[i % 4], pModule, at);
            if (!p)
                continue;
            pModule->GetModuleContents().AddInst(p);
            insts.push_back(p);
        }
        // Each to the next, and a hundred more to the one after.
        for (size_t step : {1u, 2u})
            for (size_t i = 0; i + step < insts.size() && links < 400; i += step == 1 ? 1 : 3)
                if (insts[i]->GetOutputCount() > 0 && insts[i + step]->GetInputCount() > 0 &&
                    pModule->AddLink(insts[i]->GetOutput(0), insts[i + step]->GetInput(0)))
                    ++links;
    }
    ~SBenchModule() { pSynth.reset(); }

    std::unique_ptr<CSynth> pSynth;
    CInstCustom* pModule = nullptr;
    std::vector<CInst*> insts;
    int links = 0;
};

void BM_DrawContentsFull(benchmark::State& state)
{
    SBenchModule bench;
    Gdiplus::Bitmap picture(1920, 1080, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&picture);
    for (auto _ : state) {
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        bench.pModule->DrawContents(&g, PointF(0, 0), 8, nullptr, 0, {}, {});
    }
    state.counters["components"] = static_cast<double>(bench.insts.size());
    state.counters["links"] = bench.links;
}
BENCHMARK(BM_DrawContentsFull)->Unit(benchmark::kMillisecond);

// A view that fills its panel.
class CBenchView : public CInst {
public:
    explicit CBenchView(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorView);
    }
    void L2R_Draw(DWORD, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale, const RectF*, int,
                  int) override
    {
        Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF3060A0)};
        pGraphics->FillRectangle(&brush, -origin.X, -origin.Y, 100 * scale, 75 * scale);
    }
};

// range(0): the side of the dirty square, 0 for none.
void BM_CachedPanelRedraw(benchmark::State& state)
{
    SBenchModule bench;
    CInstCustom* pModule = new CInstCustom(kModuleTypeId, bench.pSynth->m_pTopModule, nullptr);
    bench.pSynth->m_pTopModule->GetModuleContents().AddInst(pModule);
    auto* pGui = new CInstModuleGui(kFrontPanelGuiTypeId, pModule, nullptr, true);
    pModule->GetModuleContents().AddInst(pGui);
    pModule->AddModuleGui(pGui);
    pGui->SetSize(Gdiplus::SizeF(102, 77));
    pGui->SetPanelRect(RectF(1, 1, 100, 75), true);
    pModule->SetCurrentGui(pGui);
    auto* pView = new CBenchView(pModule);
    pModule->GetModuleContents().AddInst(pView);
    pModule->AddLink(pGui->GetOutput(0), pView->GetInput(0));

    Gdiplus::Bitmap picture(1920, 1080, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&picture);
    // The plug-in keeps the image of a panel on the shown module's face.
    bench.pSynth->m_pShownModule = bench.pSynth->m_pTopModule;
    SetRunMode(kRunModeVst3);
    pModule->Draw(&g, PointF(0, 0), 8, nullptr, 0);   // builds the image
    const float side = static_cast<float>(state.range(0));
    const RectF dirty(200, 200, side, side);
    for (auto _ : state) {
        if (side > 0)
            pModule->Draw(&g, PointF(0, 0), 8, &dirty, kPanelRedrawFlag);
        else
            pModule->Draw(&g, PointF(0, 0), 8, nullptr, 0);
    }
    SetRunMode(kRunModeEditor);
}
BENCHMARK(BM_CachedPanelRedraw)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
