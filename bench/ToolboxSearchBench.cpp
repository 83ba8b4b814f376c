// What one key typed into the toolbox's search field costs: filtering, scoring and sorting 1,200
// entries for a two-term search. Target: under 2 ms.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/InstFactory.h"
#include "core/SymbolTable.h"
#include "core/ToolboxListing.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "plugin/RunMode.h"

namespace {

constexpr size_t kEntries = 1200;

// Every listed component type, then module files with made-up names up to the count.
void FillToolbox(CToolboxWnd& toolbox)
{
    for (int typeId = 1; typeId < kInstCreatorCount && toolbox.GetEntries().size() < kEntries / 2; ++typeId)
        if (IsSymbolListedInToolbox(GetInstSymbol(typeId)))
            if (CInst* pSpecimen = CreateInstById(static_cast<DWORD>(typeId), nullptr, nullptr))
                toolbox.AddEntry(new CGOToolboxItem(&toolbox, pSpecimen));
    const char* const words[] = {"Sine", "Osc", "Filter", "Bank", "Delay", "Mixer", "Stereo", "Poly", "Env", "Lfo"};
    for (size_t k = 0; toolbox.GetEntries().size() < kEntries; ++k) {
        auto pModule = std::make_unique<CModule>();
        const std::string name =
            std::string(words[k % 10]) + " " + words[(k / 10) % 10] + " " + std::to_string(k);
        pModule->SetName(name.c_str());
        toolbox.AddEntry(new CGOToolboxItem(&toolbox, std::move(pModule)));
    }
}

void BM_ToolboxTwoTermSearch(benchmark::State& state)
{
    SetRunMode(kRunModeEditor);
    CToolboxWnd toolbox;
    FillToolbox(toolbox);
    toolbox.SetSortMode(kSortFavouritesFirst);
    toolbox.GetFilter().m_search = "osc sine";
    for (auto _ : state) {
        toolbox.RebuildList(true);
        benchmark::DoNotOptimize(toolbox.GetItemsWnd().GetItems().data());
    }
    state.counters["listed"] = static_cast<double>(toolbox.GetItemsWnd().GetItems().size());
}
BENCHMARK(BM_ToolboxTwoTermSearch)->Unit(benchmark::kMicrosecond);

} // namespace
