// One mouse move of an item drag in the schematic window on the headless screen: 50 selected
// components of a module with 1,000 components and 1,000 links, from the move message to the
// repainted union of the old and the new area. Target: under 8 ms, so that drags keep up with the
// display.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BoxChain.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/SchematicWnd.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/win32/Headless.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

namespace {

using Gdiplus::RectF;

struct SDragWindow {
    SDragWindow()
    {
        SetRunMode(kRunModeEditor);
        Headless::Reset(1920, 1080);
        InstallModuleSeams();
        GetAppSettings().m_bEnableAutoLink = false;
        pSynth = std::make_unique<CSynth>();
        pModule = new CInstCustom(kModuleTypeId, pSynth->m_pTopModule, nullptr);
        pSynth->m_pTopModule->GetModuleContents().AddInst(pModule);
        pSynth->m_pShownModule = pModule;
        pModule->SetZoom(8.0f);
        AddBoxChain(pModule, 1000, 40);
        // After the run mode is set: the window takes its editor mode when it is made.
        wnd = std::make_unique<CSchematicWnd>();
        wnd->BindEngine(pSynth.get());
        wnd->CreateEx(0, CSchematicWnd::WindowClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr);
        Headless::RunUntilIdle();
        const std::vector<CInst*>& insts = pModule->GetModuleContents().GetInsts();
        for (int i = 0; i < 50; ++i)
            wnd->GetViewport().SetSelected(CSchematicItem(insts[static_cast<size_t>(i)]), true);
        // The press on the first selected box's middle begins the drag.
        Headless::MouseButton(Headless::Left, true, x, y);
        Headless::RunUntilIdle();
    }

    std::unique_ptr<CSynth> pSynth;
    CInstCustom* pModule = nullptr;
    std::unique_ptr<CSchematicWnd> wnd;
    int x = 32, y = 32;
};

// Never destroyed: at exit the window layer's own state may already be gone.
SDragWindow& Window()
{
    static SDragWindow* s_pWindow = new SDragWindow;
    return *s_pWindow;
}

// A grid square right, then back: every move moves the selection.
void BM_ItemDragMove(benchmark::State& state)
{
    SDragWindow& w = Window();
    if (w.wnd->GetGestureMode() != kGestureDragItems) {
        state.SkipWithError(("the press began no item drag: mode " + std::to_string(w.wnd->GetGestureMode())).c_str());
        return;
    }
    int step = 8;
    for (auto _ : state) {
        w.x += step;
        step = -step;
        Headless::MouseMove(w.x, w.y);
        Headless::RunUntilIdle();
    }
}
BENCHMARK(BM_ItemDragMove)->Unit(benchmark::kMillisecond);

} // namespace
