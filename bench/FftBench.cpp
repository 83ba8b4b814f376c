// The forward FFT of the float-array FFT components on 65,536 points (they run it on arrays of up
// to 1,048,576). Each iteration transforms a fresh copy of one noise signal, so the input never
// degenerates; the copy is outside the timing.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "components/maths/Fft.h"

namespace {

void BM_ComputeFftForward(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> signal(static_cast<size_t>(n));
    for (double& x : signal)
        x = noise(random);
    std::vector<double> re(signal.size());
    std::vector<double> im(signal.size());
    for (auto _ : state) {
        state.PauseTiming();
        re = signal;
        std::fill(im.begin(), im.end(), 0.0);
        state.ResumeTiming();
        ComputeFFT(1, n, re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_ComputeFftForward)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
