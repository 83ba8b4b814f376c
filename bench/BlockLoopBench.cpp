// The block loop's cost per sample frame: with a per-sample buffer that is only the engine's stubs
// (the loop's own overhead), and with 64 streams of a small add-and-store body.

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "asm/AssemblerSeams.h"
#include "core/StreamForwarding.h"
#include "engine/AudioOutput.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"

namespace {

using Bytes = std::vector<BYTE>;

// One stream: movaps xmm0,[rbp+a]; addps xmm0,[rbp+b]; movaps [rbp+c],xmm0 (16 bytes each slot).
void AppendStream(Bytes& code, int a, int b, int c)
{
    auto disp = [&code](int v) {
        for (int i = 0; i < 4; ++i)
            code.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    code.insert(code.end(), {0x0F, 0x28, 0x85});
    disp(a);
    code.insert(code.end(), {0x0F, 0x58, 0x85});
    disp(b);
    code.insert(code.end(), {0x0F, 0x29, 0x85});
    disp(c);
}

class CBenchOutput : public IAudioOutputProcessing {
public:
    CBenchOutput(CSynth* pSynth, int nStreams) : IAudioOutputProcessing(pSynth), m_nStreams(nStreams)
    {
        for (int i = 0; i < nStreams; ++i)
            AppendStream(m_body, 12608 + 32 * i, 12608 + 32 * i + 16, 12608 + 32 * i);
    }

protected:
    void AllocateInputOffsets(DWORD, int& offset) override { offset += 32 * m_nStreams; }
    void CompileOwnSection(DWORD, int section, CCodeSink& sink) override
    {
        if (section == 1)
            sink.AppendBytes(m_body.data(), static_cast<int>(m_body.size()));
    }

private:
    int m_nStreams;
    Bytes m_body;
};

void BM_BlockLoop(benchmark::State& state)
{
    InstallAssemblerSeams();
    const int nStreams = static_cast<int>(state.range(0));
    const int nFrames = 256;
    CSynth synth;
    CBenchOutput output(&synth, nStreams);
    synth.SetActiveAudioOutput(&output);
    output.Rebuild(synth.NewPassId());
    std::vector<float> left(nFrames), right(nFrames);
    float* outputs[] = {left.data(), right.data()};
    SBlockIO io;
    io.ppOutputs = outputs;
    io.nOutputs = 2;
    for (auto _ : state) {
        synth.RenderBlock(nFrames, &io, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * nFrames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * nFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ResetEngineSeams();
}
BENCHMARK(BM_BlockLoop)->Arg(0)->Arg(64);

// The same buffers called directly, without the loop: what the loop's overhead is measured against.
void BM_BareCalls(benchmark::State& state)
{
    InstallAssemblerSeams();
    const int nFrames = 256;
    CSynth synth;
    CBenchOutput output(&synth, static_cast<int>(state.range(0)));
    output.Rebuild(synth.NewPassId());
    const CodeFn pfn = output.GetSampleCode()->GetEntry();
    void* pBlock = output.GetProcess()->GetDataBlock();
    for (auto _ : state) {
        for (int i = 0; i < nFrames; ++i)
            pfn(i, pBlock);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * nFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ResetEngineSeams();
}
BENCHMARK(BM_BareCalls)->Arg(0)->Arg(64);

}  // namespace
