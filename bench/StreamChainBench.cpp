// 64 chains of saw oscillator, biquad coefficients and biquad filter rendered by the real block loop
// for one second of 48 kHz audio, against a hand-written SSE loop of the same formulas in the same
// run; and the cost of one more instance of a class whose code is already in the module cache.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <xmmintrin.h>
#include <emmintrin.h>

#include "asm/AssemblerSeams.h"
#include "asm/WaveTables.h"
#include "components/stream/StreamFrame.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "engine/AudioOutput.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "tests/support/RealtimeProbe.h"

namespace {

constexpr int kChains = 64;
constexpr int kBlock = 256;
constexpr int kBlocksPerSecond = 48000 / kBlock + 1;
constexpr WORD kSinkId = 893;

// A consumer of one stream, as an audio output's input is.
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

class CChainOutput : public IAudioOutputProcessing {
public:
    CChainOutput(CSynth* pSynth, std::vector<CConnectorIn*> inputs) : IAudioOutputProcessing(pSynth)
    {
        m_streamInputs = std::move(inputs);
    }
};

template <class T> void PutLanes(BYTE* pBlock, int offset, float value)
{
    const T lanes[4] = {T(value), T(value), T(value), T(value)};
    std::memcpy(pBlock + offset, lanes, sizeof lanes);
}

// The chains in one module of one engine.
struct SChains {
    CSynth synth;
    CInstCustom module{0, nullptr, nullptr, &synth};
    std::vector<std::unique_ptr<CInst>> parts;
    std::unique_ptr<CChainOutput> pOutput;

    CInst* Add(CInst* p)
    {
        p->SetContentsIndex(static_cast<short>(module.GetContents().size()));
        module.GetContents().push_back(p);
        parts.emplace_back(p);
        return p;
    }
    void Link(CConnectorOut* pFrom, CConnectorIn* pTo) { module.AddLink(pFrom, pTo)->NotifyEnds(); }

    SChains()
    {
        std::vector<CConnectorIn*> sinks;
        std::vector<CInstStreamBase*> saws, coefs;
        for (int c = 0; c < kChains; ++c) {
            auto* pSaw = static_cast<CInstStreamBase*>(Add(CreateInstById(27, &module, nullptr)));
            auto* pCoefs = static_cast<CInstStreamBase*>(Add(CreateInstById(41, &module, nullptr)));
            CInst* pFilter = Add(CreateInstById(40, &module, nullptr));
            CInst* pSink = Add(new CSink(&module));
            Link(pSaw->GetOutput(0), pFilter->GetInput(0));
            for (int i = 0; i < 5; ++i)
                Link(pCoefs->GetOutput(i), pFilter->GetInput(1 + i));
            Link(pFilter->GetOutput(0), pSink->GetInput(0));
            sinks.push_back(pSink->GetInput(0));
            saws.push_back(pSaw);
            coefs.push_back(pCoefs);
        }
        pOutput = std::make_unique<CChainOutput>(&synth, sinks);
        synth.SetActiveAudioOutput(pOutput.get());
        pOutput->Rebuild(synth.NewPassId());
        // Unlinked inputs keep the lanes written into their slots.
        BYTE* pBlock = pOutput->GetProcess()->GetDataBlock();
        for (int c = 0; c < kChains; ++c) {
            PutLanes<float>(pBlock, saws[c]->GetInputOffsets()[0], 0.01f + 0.001f * c);
            PutLanes<float>(pBlock, coefs[c]->GetInputOffsets()[0], 0.2f + 0.005f * c);
            PutLanes<float>(pBlock, coefs[c]->GetInputOffsets()[1], 0.707f);
        }
    }
    ~SChains()
    {
        synth.SetActiveAudioOutput(nullptr);
        pOutput.reset();
        parts.clear();
        module.GetContents().clear();
    }
};

void BM_ChainsInTheBlockLoop(benchmark::State& state)
{
    InstallAssemblerSeams();
    GetSawtoothTable(true);
    {
        SChains chains;
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[] = {left.data(), right.data()};
        SBlockIO io;
        io.ppOutputs = outputs;
        io.nOutputs = 2;
        CRealtimeProbe::Reset();
        {
            CAudioThreadMark mark;
            for (auto _ : state) {
                for (int b = 0; b < kBlocksPerSecond; ++b)
                    chains.synth.RenderBlock(kBlock, &io, false);
                benchmark::ClobberMemory();
            }
        }
        state.counters["allocs_per_block"] = static_cast<double>(CRealtimeProbe::GetCounts().m_allocations) /
                                             (static_cast<double>(state.iterations()) * kBlocksPerSecond);
        state.counters["ns_per_frame"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * kBlocksPerSecond * kBlock,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    ResetEngineSeams();
}
BENCHMARK(BM_ChainsInTheBlockLoop)->Unit(benchmark::kMillisecond);

// One chain's four lanes, with the state the templates keep.
struct SChainState {
    __m128 freq, cutoff, q;
    __m128 ramp = _mm_setzero_ps();
    __m128 b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), a1 = _mm_setzero_ps(),
           a2 = _mm_setzero_ps();
    __m128 d1 = _mm_setzero_ps(), d2 = _mm_setzero_ps();
};

inline __m128 Gather(const float* pTable, __m128i index)
{
    alignas(16) int i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_ps(pTable[i[0]], pTable[i[1]], pTable[i[2]], pTable[i[3]]);
}

// The same formulas as the three templates: band-limited saw row by 1/f with interpolation, the
// low-pass coefficients from the sine table every 4th sample, the direct-form recursion.
void RenderReference(std::vector<SChainState>& chains, const float* pSaw, const float* pSine, int counter,
                     float* pOut)
{
    const __m128 half = _mm_set1_ps(0.5f), samples = _mm_set1_ps(2048.0f), lastWave = _mm_set1_ps(1023.0f);
    const __m128 one = _mm_set1_ps(1.0f), quarter = _mm_set1_ps(16384.0f), minQ = _mm_set1_ps(1e-30f);
    const __m128 maxCut = _mm_set1_ps(0.997f), minCut = _mm_set1_ps(0.01f), denorm = _mm_set1_ps(1e-18f);
    const __m128i waveMask = _mm_set1_epi32(1023), sampleMask = _mm_set1_epi32(2047), ione = _mm_set1_epi32(1);
    __m128 sum = _mm_setzero_ps();
    for (SChainState& s : chains) {
        // Saw.
        __m128i row = _mm_slli_epi32(_mm_and_si128(_mm_cvttps_epi32(_mm_min_ps(_mm_rcp_ps(s.freq), lastWave)), waveMask), 11);
        __m128 ramp = _mm_add_ps(_mm_mul_ps(s.freq, half), s.ramp);
        ramp = _mm_sub_ps(ramp, _mm_cvtepi32_ps(_mm_cvttps_epi32(ramp)));
        s.ramp = ramp;
        const __m128 pos = _mm_mul_ps(ramp, samples);
        const __m128 frac = _mm_sub_ps(_mm_cvtepi32_ps(_mm_cvtps_epi32(pos)), pos);
        __m128i i1 = _mm_cvtps_epi32(pos);
        const __m128 s1 = Gather(pSaw, _mm_add_epi32(_mm_and_si128(i1, sampleMask), row));
        const __m128 s2 = Gather(pSaw, _mm_add_epi32(_mm_and_si128(_mm_add_epi32(i1, ione), sampleMask), row));
        const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(s1, s2), frac), s1);
        // Coefficients.
        if ((counter & 3) == 0) {
            const __m128i k = _mm_cvtps_epi32(_mm_mul_ps(_mm_max_ps(_mm_min_ps(s.cutoff, maxCut), minCut), quarter));
            const __m128 sn = Gather(pSine, k);
            const __m128 cs = Gather(pSine, _mm_add_epi32(k, _mm_set1_epi32(16384)));
            __m128 kk = _mm_div_ps(sn, cs);
            const __m128 k2 = _mm_mul_ps(kk, kk);
            kk = _mm_div_ps(kk, _mm_max_ps(s.q, minQ));
            const __m128 t = _mm_add_ps(k2, one);
            const __m128 n = _mm_rcp_ps(_mm_add_ps(t, kk));
            s.a2 = _mm_mul_ps(_mm_sub_ps(t, kk), n);
            s.b0 = s.b2 = _mm_mul_ps(k2, n);
            s.b1 = _mm_add_ps(s.b0, s.b0);
            s.a1 = _mm_sub_ps(_mm_sub_ps(s.b1, n), n);
        }
        // Filter.
        __m128 w = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(s.a1, s.d1)), _mm_mul_ps(s.a2, s.d2));
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w, s.b0), _mm_mul_ps(s.b1, s.d1)), _mm_mul_ps(s.b2, s.d2));
        s.d2 = _mm_sub_ps(_mm_add_ps(s.d1, denorm), denorm);
        s.d1 = w;
        sum = _mm_add_ps(sum, y);
    }
    _mm_store_ss(pOut, sum);
}

void BM_HandWrittenSseLoop(benchmark::State& state)
{
    const float* pSaw = GetSawtoothTable(true);
    const float* pSine = GetSineTable();
    std::vector<SChainState> chains(kChains);
    for (int c = 0; c < kChains; ++c) {
        chains[c].freq = _mm_set1_ps(0.01f + 0.001f * c);
        chains[c].cutoff = _mm_set1_ps(0.2f + 0.005f * c);
        chains[c].q = _mm_set1_ps(0.707f);
    }
    std::vector<float> out(kBlock);
    int counter = 0;
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond; ++b)
            for (int i = 0; i < kBlock; ++i)
                RenderReference(chains, pSaw, pSine, ++counter, &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlocksPerSecond * kBlock,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandWrittenSseLoop)->Unit(benchmark::kMillisecond);

// A further biquad once its class is in the module cache: a clone of the cached module, no assembly.
void BM_ConstructCachedInstance(benchmark::State& state)
{
    InstallAssemblerSeams();
    {
        CSynth synth;
        CInstCustom module{0, nullptr, nullptr, &synth};
        delete CreateInstById(40, &module, nullptr);
        for (auto _ : state) {
            CInst* p = CreateInstById(40, &module, nullptr);
            benchmark::DoNotOptimize(p);
            state.PauseTiming();
            delete p;
            state.ResumeTiming();
        }
    }
    ResetEngineSeams();
}
BENCHMARK(BM_ConstructCachedInstance)->Unit(benchmark::kMicrosecond);

} // namespace
