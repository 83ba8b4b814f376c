#include <benchmark/benchmark.h>

#include <memory>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "platform/mfc/CString.h"

namespace {

constexpr int kLines = 1000;

// A fixed text of typical generated lines: SSE arithmetic on declared variables, moves through
// registers, integer bookkeeping and x87 loads.
CString MakeText()
{
    static const char* const kBody[] = {
        "movaps xmm0,in0;",
        "mulps xmm0,gain;",
        "addps xmm0,in1[0];",
        "movaps xmm1,xmm0;",
        "cmpps xmm1,zero,1;",
        "andps xmm1,one;",
        "subps xmm0,xmm1;",
        "maxps xmm0,lo;",
        "minps xmm0,hi;",
        "cvtps2dq xmm2,xmm0;",
        "movaps tmp,xmm2;",
        "mov eax,tmp[1];",
        "and eax,2047;",
        "add eax,16;",
        "cmp eax,1024;",
        "mov ecx,[rbp+eax*4+16];",
        "fld tmp[2];",
        "fstp out0[2];",
        "shufps xmm0,xmm0,0x1b;",
        "movaps out0,xmm0;",
    };
    CString text = "streamin in0;streamin in1;streamout out0;float gain=0.5;float zero=0;float one=1;"
                   "float lo=-1;float hi=1;float tmp;\r\n";
    for (int i = 0; i < kLines; ++i) {
        text += kBody[i % (sizeof(kBody) / sizeof(kBody[0]))];
        text += "\r\n";
    }
    return text;
}

void BM_AssembleThousandLines(benchmark::State& state)
{
    const CString text = MakeText();
    {
        std::unique_ptr<CCodeModule> pCheck(AssembleCode(text, ARCH_X86_64));
        if (pCheck->m_failed || pCheck->GetSectionSize(1) == 0) {
            state.SkipWithError("the text does not assemble");
            return;
        }
    }
    for (auto _ : state) {
        std::unique_ptr<CCodeModule> pModule(AssembleCode(text, ARCH_X86_64));
        benchmark::DoNotOptimize(pModule.get());
    }
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(kLines),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_AssembleThousandLines)->Unit(benchmark::kMicrosecond);

}  // namespace
