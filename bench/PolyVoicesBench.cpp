// A poly voice render: 64 voices (16 voice processes) of saw oscillator, biquad coefficients and
// biquad filter summed by a poly-to-mono end point, rendered by the real block loop at 48 kHz in
// 256-frame blocks.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "asm/AssemblerSeams.h"
#include "asm/WaveTables.h"
#include "components/stream/StreamPolyToMono.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "engine/AudioOutput.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "engine/VoicesComponents.h"
#include "engine/EngineMutex.h"
#include "tests/support/RealtimeProbe.h"

namespace {

constexpr int kVoices = 64;
constexpr int kBlock = 256;
constexpr WORD kSinkId = 893;

class CSink : public CInst {
public:
    explicit CSink(CInstCustom* pParent) : CInst(Register(), pParent, nullptr) {}
    bool L2R_StreamIsActive(DWORD, int) override { return true; }

private:
    static WORD Register()
    {
        if (!GetInstSymbol(kSinkId)) {
            CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSinkId);
            p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
            p->AddInput(1, kConnectorStream, "", "");
        }
        return kSinkId;
    }
};

class CVoicesOutput : public IAudioOutputProcessing {
public:
    CVoicesOutput(CSynth* pSynth, CConnectorIn* pInput) : IAudioOutputProcessing(pSynth) { m_streamInputs = {pInput}; }
};

void BM_PolyVoicesInTheBlockLoop(benchmark::State& state)
{
    InstallAssemblerSeams();
    GetSawtoothTable(true);
    {
        CSynth synth;
        CInstCustom module{0, nullptr, nullptr, &synth};
        std::vector<std::unique_ptr<CInst>> parts;
        auto add = [&](CInst* p) {
            p->SetContentsIndex(static_cast<short>(module.GetContents().size()));
            module.GetContents().push_back(p);
            parts.emplace_back(p);
            return p;
        };
        auto link = [&](CConnectorOut* pFrom, CConnectorIn* pTo) { module.AddLink(pFrom, pTo)->NotifyEnds(); };
        auto* pVoices = static_cast<CInstVoicesToPoly*>(add(CreateInstById(610, &module, nullptr)));
        CInst* pSaw = add(CreateInstById(27, &module, nullptr));
        CInst* pCoefs = add(CreateInstById(41, &module, nullptr));
        CInst* pFilter = add(CreateInstById(40, &module, nullptr));
        CInst* pSum = add(CreateInstById(8, &module, nullptr));
        CInst* pSink = add(new CSink(&module));
        link(pVoices->GetOutput(2), pSaw->GetInput(0));
        link(pSaw->GetOutput(0), pFilter->GetInput(0));
        for (int i = 0; i < 5; ++i)
            link(pCoefs->GetOutput(i), pFilter->GetInput(1 + i));
        link(pFilter->GetOutput(0), pSum->GetInput(0));
        link(pSum->GetOutput(0), pSink->GetInput(0));
        CVoicesOutput output(&synth, pSink->GetInput(0));
        synth.SetActiveAudioOutput(&output);
        synth.CompileSound();
        for (int v = 0; v < kVoices; ++v)
            pVoices->GetVoicePool().AcquireVoice(nullptr);
        if (pVoices->GetVoicePool().GetProcessCount() != kVoices / 4 || !pVoices->EndPointsWroteCode()) {
            state.SkipWithError("the voices did not compile or start");
        }

        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[] = {left.data(), right.data()};
        SBlockIO io;
        io.ppOutputs = outputs;
        io.nOutputs = 2;
        CRealtimeProbe::AllowLock(g_engineMutex.native_handle());
        CRealtimeProbe::Reset();
        {
            CAudioThreadMark mark;
            for (auto _ : state) {
                synth.RenderBlock(kBlock, &io, false);
                benchmark::ClobberMemory();
            }
        }
        const SRealtimeCounts counts = CRealtimeProbe::GetCounts();
        CRealtimeProbe::ClearAllowedLocks();
        const auto perBlock = [&state](long long n) { return static_cast<double>(n) / static_cast<double>(state.iterations()); };
        state.counters["allocs_per_block"] = perBlock(counts.m_allocations);
        state.counters["locks_per_block"] = perBlock(counts.m_locks + counts.m_allowedLocks);
        // Locks other than the global engine mutex.
        state.counters["other_locks_per_block"] = perBlock(counts.m_locks);
        const double frames = static_cast<double>(state.iterations()) * kBlock;
        state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["ns_per_voice_sample"] =
            benchmark::Counter(frames * kVoices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        synth.SetActiveAudioOutput(nullptr);
        pVoices->ReleaseVoices();
        parts.clear();
        module.GetContents().clear();
    }
    ResetEngineSeams();
}
BENCHMARK(BM_PolyVoicesInTheBlockLoop);

} // namespace
