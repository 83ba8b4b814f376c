// Building the band-limited tables of a 2,048-sample wave (1,024 tables of 2,048 samples, one forward
// and 1,024 inverse transforms), as a schematic does for every wave-table maker when it starts.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "components/stream/WaveTables.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "engine/Synth.h"

namespace {

constexpr WORD kWaveSourceId = 899;

class CWaveSource : public CInst {
public:
    explicit CWaveSource(CInstCustom* pParent) : CInst(kWaveSourceId, pParent, nullptr) {}
    std::vector<float>* R2L_GetFloatArray(DWORD, int) override { return &m_wave; }
    std::vector<float> m_wave;
};

void BM_CreateWaveTable(benchmark::State& state)
{
    if (!GetInstSymbol(kWaveSourceId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kWaveSourceId);
        p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
        p->AddOutput(1, kConnectorFloatArray, "", "");
    }
    CSynth synth;
    CInstCustom module(0, nullptr, nullptr, &synth);
    CWaveSource source(&module);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        source.m_wave.push_back(std::sin(6.283185307f * float(i) / float(n)) + 0.3f * float(i % 7) / 7.0f);
    CInstCreateWaveTable maker(1178, &module, nullptr);
    CLink* pLink = module.AddLink(source.GetOutput(0), maker.GetInput(0));
    pLink->NotifyEnds();
    for (auto _ : state) {
        maker.L2R_TriggerId(maker.NewTriggerId(), 3);
        benchmark::DoNotOptimize(maker.R2L_GetMem(0, 0));
    }
    const CMemBlock* pBlock = maker.R2L_GetMem(0, 0);
    state.counters["tables"] = pBlock ? double(pBlock->m_nSize / 4 / n) : 0.0;
    module.GetContents().clear();
}

} // namespace

BENCHMARK(BM_CreateWaveTable)->Arg(2048)->Unit(benchmark::kMillisecond);
