// What one repaint of the toolbox list costs: laying out and painting a visible page of 30 rows
// with their pictures, labels, shortcuts and tags. Target: under 5 ms.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/InstFactory.h"
#include "core/SymbolTable.h"
#include "core/ToolboxListing.h"
#include "editor/support/Styles.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxItemsWnd.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Headless.h"
#include "plugin/RunMode.h"

namespace {

constexpr size_t kRows = 30;

void BM_ToolboxPageLayoutAndPaint(benchmark::State& state)
{
    SetRunMode(kRunModeEditor);
    Headless::Reset(1920, 1080);
    LoadUiStyles();
    CToolboxWnd toolbox;
    for (int typeId = 1; typeId < kInstCreatorCount && toolbox.GetEntries().size() < kRows; ++typeId)
        if (IsSymbolListedInToolbox(GetInstSymbol(typeId)))
            if (CInst* pSpecimen = CreateInstById(static_cast<DWORD>(typeId), nullptr, nullptr))
                toolbox.AddEntry(new CGOToolboxItem(&toolbox, pSpecimen));
    CToolboxItemsWnd list;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "QnToolboxPageBench";
    RegisterClassEx(&wc);
    CWnd parent;
    parent.CreateEx(0, "QnToolboxPageBench", "", WS_POPUP | WS_VISIBLE, 0, 0, 260, 3000, nullptr, nullptr);
    // Tall enough that all 30 rows, pictures included, are on the page.
    list.Create(&parent, 1, CRect(0, 0, 260, 3000));
    list.SetItems(toolbox.GetEntries());
    Gdiplus::Bitmap page(260, 3000, PixelFormat32bppPARGB);
    Gdiplus::Graphics graphics(&page);
    for (auto _ : state) {
        list.Layout();
        list.Paint(&graphics);
        benchmark::DoNotOptimize(page.GetPixelData());
    }
    state.counters["rows"] = static_cast<double>(list.GetItems().size());
    list.SetItems({});
    list.DestroyWindow();
    parent.DestroyWindow();
}
BENCHMARK(BM_ToolboxPageLayoutAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
