// The cost of the fault guard around a call of generated code, against the bare call, and the cost
// of the two ways of taking a jump buffer (with the signal mask saved, a system call each time).

#include <csetjmp>
#include <cstring>

#include <benchmark/benchmark.h>

#include "platform/win32/ExecMemory.h"
#include "platform/win32/FaultGuard.h"

namespace {

using AddProc = Win64Proc<int, int, int>;

const CExecutableBuffer& AddCode()
{
    static const CExecutableBuffer s_code = [] {
        static const BYTE kAdd[] = {0x8D, 0x04, 0x11, 0xC3};   // lea eax,[rcx+rdx]; ret
        CExecutableBuffer code;
        code.Allocate(sizeof(kAdd));
        std::memcpy(code.Data(), kAdd, sizeof(kAdd));
        code.Seal();
        return code;
    }();
    return s_code;
}

void BM_UnguardedCall(benchmark::State& state)
{
    AddProc pAdd = AddCode().Entry<AddProc>();
    int x = 0;
    for (auto _ : state) {
        x = pAdd(x, 1);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_UnguardedCall);

void BM_GuardedCall(benchmark::State& state)
{
    AddProc pAdd = AddCode().Entry<AddProc>();
    int x = 0;
    FaultInfo fault{};
    for (auto _ : state) {
        GuardedCall([&] { x = pAdd(x, 1); }, &fault);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_GuardedCall);

void BM_GuardedWin64Call(benchmark::State& state)
{
    AddProc pAdd = AddCode().Entry<AddProc>();
    FaultInfo fault{};
    for (auto _ : state)
        benchmark::DoNotOptimize(GuardedWin64Call(pAdd, &fault, 1, 2));
}
BENCHMARK(BM_GuardedWin64Call);

void BM_SigsetjmpSavingMask(benchmark::State& state)
{
    sigjmp_buf env;
    for (auto _ : state) {
        if (sigsetjmp(env, 1) == 0)
            benchmark::DoNotOptimize(env);
    }
}
BENCHMARK(BM_SigsetjmpSavingMask);

void BM_SigsetjmpWithoutMask(benchmark::State& state)
{
    sigjmp_buf env;
    for (auto _ : state) {
        if (sigsetjmp(env, 0) == 0)
            benchmark::DoNotOptimize(env);
    }
}
BENCHMARK(BM_SigsetjmpWithoutMask);

}  // namespace
