// What one mouse move asks of the schematic view: the item and connector under the pointer in a
// module of 2,000 components, and a hit test of every one of 2,000 curved links with three bend
// points each. Targets: under 50 µs for each component test, under 1 ms for the link sweep.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/SchematicLink.h"
#include "editor/SchematicViewport.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

// A 4 × 4 body with two inputs and two outputs.
class CBenchBox : public CInst {
public:
    CBenchBox(CInstCustom* pParent, int x, int y) : CInst(0, pParent, nullptr)
    {
        m_x = static_cast<WORD>(x);
        m_y = static_cast<WORD>(y);
        for (int i = 0; i < 2; ++i) {
            m_inputs.push_back(new CConnectorIn(this, i, 0, static_cast<SHORT>(1 + i)));
            m_inputs.back()->SetType(kConnectorFloat);
            m_outputs.push_back(new CConnectorOut(this, i, 4, static_cast<SHORT>(1 + i)));
            m_outputs.back()->SetType(kConnectorFloat);
        }
    }
    RectF GetBodyRect(float scale) override { return RectF(m_x * scale, m_y * scale, 4 * scale, 4 * scale); }
};

class CNoWindow : public ISchematicViewportWindow {
public:
    void OnSelectionChanged() override {}
    bool GetClientRect(CRect&) override { return false; }
};

// 2,000 boxes on a 50 × 40 grid, each linked to the next with three bend points.
struct SBenchSchematic {
    SBenchSchematic()
    {
        SetRunMode(kRunModeEditor);
        InstallModuleSeams();
        pSynth = std::make_unique<CSynth>();
        pModule = new CInstCustom(kModuleTypeId, pSynth->m_pTopModule, nullptr);
        pSynth->m_pTopModule->GetModuleContents().AddInst(pModule);
        pSynth->m_pShownModule = pModule;
        std::vector<CBenchBox*> boxes;
        for (int i = 0; i < 2000; ++i) {
            auto* p = new CBenchBox(pModule, 2 + 6 * (i % 50), 2 + 6 * (i / 50));
            pModule->GetModuleContents().AddInst(p);
            boxes.push_back(p);
        }
        for (size_t i = 0; i + 1 < boxes.size(); ++i) {
            CLink* pLink = pModule->AddLink(boxes[i]->GetOutput(0), boxes[i + 1]->GetInput(1));
            const float x = static_cast<float>(boxes[i]->GetX()) * 8, y = static_cast<float>(boxes[i]->GetY()) * 8;
            std::vector<PointF> bends = {PointF(x + 40, y + 4), PointF(x + 44, y + 30), PointF(x + 46, y + 12)};
            CSchematicLink(pLink).SetBendPoints(bends, 8);
            links.emplace_back(pLink);
        }
        links.emplace_back(pModule->AddLink(boxes.back()->GetOutput(0), boxes.front()->GetInput(0)));
        viewport.BindEngine(pSynth.get());
    }

    std::unique_ptr<CSynth> pSynth;
    CInstCustom* pModule = nullptr;
    std::vector<CSchematicLink> links;
    CNoWindow window;
    CSchematicViewport viewport{&window};
};

SBenchSchematic& Schematic()
{
    static SBenchSchematic s_schematic;
    return s_schematic;
}

// Between the boxes, so that every candidate is tried.
const PointF kMissPoint(1, 1);

void BM_ItemAtMiss(benchmark::State& state)
{
    SBenchSchematic& s = Schematic();
    for (auto _ : state) {
        CSchematicItem item;
        benchmark::DoNotOptimize(s.viewport.ItemAt(kMissPoint, item));
    }
}
BENCHMARK(BM_ItemAtMiss)->Unit(benchmark::kMicrosecond);

void BM_ConnectorAtMiss(benchmark::State& state)
{
    SBenchSchematic& s = Schematic();
    for (auto _ : state) {
        CSchematicItem item;
        int connector = -1;
        benchmark::DoNotOptimize(s.viewport.ConnectorAt(kMissPoint, item, connector));
    }
}
BENCHMARK(BM_ConnectorAtMiss)->Unit(benchmark::kMicrosecond);

void BM_LinkHitSweep(benchmark::State& state)
{
    SBenchSchematic& s = Schematic();
    const PointF p(150 * 8 + 3, 120 * 8 + 5);
    for (auto _ : state) {
        int hits = 0;
        for (const CSchematicLink& link : s.links)
            hits += link.HitTest(p, 8, 4) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["links"] = static_cast<double>(s.links.size());
}
BENCHMARK(BM_LinkHitSweep)->Unit(benchmark::kMicrosecond);

} // namespace
