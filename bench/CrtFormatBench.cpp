#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/mfc/CString.h"
#include "platform/mfc/CrtFormat.h"

namespace {

const double kValues[] = {0.0, 1.0, 3.14159265358979, 10000.0, 1e6, 1e-5, -2.5e-300, 440.0};

void BM_CrtFormatG(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        std::string s = CrtFormat("%g", kValues[i++ % std::size(kValues)]);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_CrtFormatG);

// glibc on the same values, as the yardstick.
void BM_SnprintfG(benchmark::State& state)
{
    size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        int n = snprintf(buf, sizeof buf, "%g", kValues[i++ % std::size(kValues)]);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_SnprintfG);

void BM_CStringFormatInt(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        CString s;
        s.Format("%d", n++);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_CStringFormatInt);

void BM_CStringFormatLabel(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        CString s;
        s.Format("%s %d: %.2f%s", "Knob", n++ & 63, 0.125 * n, " dB");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_CStringFormatLabel);

void BM_CStringFormatHexDump(benchmark::State& state)
{
    const unsigned char bytes[] = {0x48, 0x8B, 0x05, 0x00, 0x10, 0x00, 0x00, 0xC3};
    for (auto _ : state) {
        CString s;
        for (unsigned char b : bytes)
            s.AppendFormat("%02X ", b);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_CStringFormatHexDump);

void BM_CStringFormatValue(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        CString s;
        s.Format("%.8g", kValues[i++ % std::size(kValues)]);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_CStringFormatValue);

} // namespace
