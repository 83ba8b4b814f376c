// Repaints of the schematic window on the headless screen: a whole 1280 × 800 client (both back
// buffers released and redrawn), a rebuild of a module with 500 components and 500 links, and the
// engine's redraw of one component. Targets: under 10 ms, under 30 ms and under 0.5 ms. And the
// hit test a mouse move makes over named components.

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/BoxChain.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/SchematicWnd.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/win32/Headless.h"
#include "plugin/RunMode.h"

namespace {

using Gdiplus::RectF;

struct SBenchWindow {
    SBenchWindow()
    {
        SetRunMode(kRunModeEditor);
        Headless::Reset(1920, 1080);
        InstallModuleSeams();
        pSynth = std::make_unique<CSynth>();
        pModule = new CInstCustom(kModuleTypeId, pSynth->m_pTopModule, nullptr);
        pSynth->m_pTopModule->GetModuleContents().AddInst(pModule);
        pSynth->m_pShownModule = pModule;
        pModule->SetZoom(8.0f);
        pFirst = AddBoxChain(pModule, 500, 25);
        wnd.BindEngine(pSynth.get());
        wnd.CreateEx(0, CSchematicWnd::WindowClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr);
        Headless::RunUntilIdle();
    }

    std::unique_ptr<CSynth> pSynth;
    CInstCustom* pModule = nullptr;
    CChainBox* pFirst = nullptr;
    CSchematicWnd wnd;
};

// Never destroyed: at exit the window layer's own state may already be gone.
SBenchWindow& Window()
{
    static SBenchWindow* s_pWindow = new SBenchWindow;
    return *s_pWindow;
}

void BM_RedrawView(benchmark::State& state)
{
    SBenchWindow& w = Window();
    for (auto _ : state)
        w.wnd.RedrawView(0);
}
BENCHMARK(BM_RedrawView)->Unit(benchmark::kMillisecond);

void BM_RebuildView(benchmark::State& state)
{
    SBenchWindow& w = Window();
    for (auto _ : state)
        w.wnd.RebuildView();
}
BENCHMARK(BM_RebuildView)->Unit(benchmark::kMillisecond);

void BM_RedrawItem(benchmark::State& state)
{
    SBenchWindow& w = Window();
    const CSchematicItem item(w.pFirst);
    for (auto _ : state)
        w.wnd.RedrawItem(item);
}
BENCHMARK(BM_RedrawItem)->Unit(benchmark::kMicrosecond);

// The hit test of one mouse move over empty space of a module whose 500 components have names:
// every component is asked, its name label measured.
void BM_ItemAtNamedComponents(benchmark::State& state)
{
    SBenchWindow& w = Window();
    for (CInst* p : w.pModule->GetModuleContents().GetInsts())
        p->SetLabel("Oscillator");
    CSchematicItem item;
    const Gdiplus::PointF empty(-100, -100);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.wnd.GetViewport().ItemAt(empty, item, false));
}
BENCHMARK(BM_ItemAtNamedComponents)->Unit(benchmark::kMicrosecond);

} // namespace
