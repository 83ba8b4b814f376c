// DSP translator speed: translating and assembling a fixed text, and the per-sample cost of the
// code it makes against C++ loops of the same shape.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "dsp/DspTranslator.h"
#include "platform/win32/ExecMemory.h"
#include "platform/win32/FaultGuard.h"

namespace {

CString ArithmeticText(int lines)
{
    CString text = "streamin a, b; streamout y; float c, d, e[8]; int i, j; double p, q;\r\n";
    const char* const kLines[] = {
        "y = (a + b) * c - d / 2;", "c = c * 0.99 + a * 0.01;", "i = i + j * 3;",  "p = p * q + a;",
        "d = e[3] - e[i] + b{0,1};", "e[2] = y(1) * 0.5;",     "j = (i << 2) >> 1;", "q = -p + c;",
    };
    for (int n = 0; n < lines; ++n) {
        text += kLines[n % 8];
        text += "\r\n";
    }
    return text;
}

void BM_TranslateAndAssemble200Lines(benchmark::State& state)
{
    const CString text = ArithmeticText(200);
    for (auto _ : state) {
        CString code = TranslateDspCode(text);
        std::unique_ptr<CCodeModule> pModule(AssembleCode(code, ARCH_X86_64));
        benchmark::DoNotOptimize(pModule->m_sections[1].data());
    }
}
BENCHMARK(BM_TranslateAndAssemble200Lines)->Unit(benchmark::kMillisecond);

// The translation's share of the above.
void BM_Translate200Lines(benchmark::State& state)
{
    const CString text = ArithmeticText(200);
    for (auto _ : state)
        benchmark::DoNotOptimize(TranslateDspCode(text).GetLength());
}
BENCHMARK(BM_Translate200Lines)->Unit(benchmark::kMillisecond);

// A saw oscillator and a one-pole low-pass over four lanes.
const char kSawOnePole[] =
    "float phase, inc, cut, saw, out; int k;\r\n"
    "phase = phase + inc;\r\n"
    "k = phase;\r\n"
    "phase = phase - k;\r\n"
    "saw = phase * 2 - 1;\r\n"
    "out = out + cut * (saw - out);\r\n";

// The code's variables laid out in a private block, the per-sample section between a small entry
// and exit (rbp = the block, xmm6/xmm7 kept).
class CCompiledText {
public:
    bool Build(const char* pszSource)
    {
        m_pModule.reset(AssembleCode(TranslateDspCode(pszSource), ARCH_X86_64));
        if (m_pModule->m_failed)
            return false;
        m_storage.assign(kBlockSize + 16, 0);
        m_pBlock = m_storage.data() + (16 - reinterpret_cast<uintptr_t>(m_storage.data()) % 16) % 16;
        int offset = 8192;
        for (CVar* pVar : m_pModule->m_variables) {
            m_pModule->SetVariableOffset(pVar->m_name, offset);
            BYTE* pBlock = m_pBlock;
            pVar->WriteLanes(0, pBlock);
            offset += (pVar->GetDataSize() + 15) / 16 * 16;
            if (offset > kBlockSize)
                return false;
        }
        const BYTE prologue[] = {0x55, 0x48, 0x89, 0xD5, 0x0F, 0x11, 0xB5, 0x70, 0x10, 0x00, 0x00,
                                 0x0F, 0x11, 0xBD, 0x80, 0x10, 0x00, 0x00};
        const BYTE epilogue[] = {0x0F, 0x10, 0xB5, 0x70, 0x10, 0x00, 0x00, 0x0F, 0x10, 0xBD,
                                 0x80, 0x10, 0x00, 0x00, 0x5D, 0xC3};
        const std::vector<BYTE>& body = m_pModule->m_sections[1];
        if (!m_code.Allocate(sizeof prologue + body.size() + sizeof epilogue))
            return false;
        std::memcpy(m_code.Data(), prologue, sizeof prologue);
        std::memcpy(m_code.Data() + sizeof prologue, body.data(), body.size());
        std::memcpy(m_code.Data() + sizeof prologue + body.size(), epilogue, sizeof epilogue);
        return m_code.Seal();
    }

    // Null for a name the code does not have.
    float* Lanes(const char* pszName) const
    {
        CVar* pVar = m_pModule->FindVariable(pszName);
        return pVar ? reinterpret_cast<float*>(m_pBlock + pVar->m_offset) : nullptr;
    }

    typedef void(WIN64_ABI* Proc)(long long, BYTE*);
    Proc Entry() const { return m_code.Entry<Proc>(); }
    BYTE* Block() const { return m_pBlock; }

private:
    static constexpr int kBlockSize = 1 << 14;
    std::unique_ptr<CCodeModule> m_pModule;
    std::vector<BYTE> m_storage;
    BYTE* m_pBlock = nullptr;
    CExecutableBuffer m_code;
};

void BM_SawOnePoleCompiled(benchmark::State& state)
{
    CCompiledText compiled;
    if (!compiled.Build(kSawOnePole) || !compiled.Lanes("inc") || !compiled.Lanes("cut") || !compiled.Lanes("out")) {
        state.SkipWithError("the text did not compile");
        return;
    }
    for (int lane = 0; lane < 4; ++lane) {
        compiled.Lanes("inc")[lane] = 0.001f * (lane + 1);
        compiled.Lanes("cut")[lane] = 0.1f;
    }
    CCompiledText::Proc pfn = compiled.Entry();
    BYTE* pBlock = compiled.Block();
    long long sample = 0;
    for (auto _ : state)
        pfn(sample++, pBlock);
    benchmark::DoNotOptimize(compiled.Lanes("out")[0]);
}
BENCHMARK(BM_SawOnePoleCompiled);

struct SSawState {
    alignas(16) float phase[4], inc[4], cut[4], saw[4], out[4];
    alignas(16) int k[4];
};

// One call per frame, each statement loading and storing its variables, as the generated code does.
__attribute__((noinline)) void SawOnePoleFrame(SSawState& s)
{
    for (int l = 0; l < 4; ++l)
        s.phase[l] = s.phase[l] + s.inc[l];
    benchmark::ClobberMemory();
    for (int l = 0; l < 4; ++l)
        s.k[l] = static_cast<int>(s.phase[l]);
    benchmark::ClobberMemory();
    for (int l = 0; l < 4; ++l)
        s.phase[l] = s.phase[l] - static_cast<float>(s.k[l]);
    benchmark::ClobberMemory();
    for (int l = 0; l < 4; ++l)
        s.saw[l] = s.phase[l] * 2 - 1;
    benchmark::ClobberMemory();
    for (int l = 0; l < 4; ++l)
        s.out[l] = s.out[l] + s.cut[l] * (s.saw[l] - s.out[l]);
}

SSawState MakeSawState()
{
    SSawState s{};
    for (int l = 0; l < 4; ++l) {
        s.inc[l] = 0.001f * (l + 1);
        s.cut[l] = 0.1f;
    }
    return s;
}

void BM_SawOnePolePerFrameCpp(benchmark::State& state)
{
    SSawState s = MakeSawState();
    for (auto _ : state)
        SawOnePoleFrame(s);
    benchmark::DoNotOptimize(s.out[0]);
}
BENCHMARK(BM_SawOnePolePerFrameCpp);

// Block-wise: the state stays in registers across a block of frames; reported per frame.
void BM_SawOnePoleBlockCpp(benchmark::State& state)
{
    constexpr int kFrames = 256;
    SSawState s = MakeSawState();
    for (auto _ : state) {
        float phase[4], out[4];
        for (int l = 0; l < 4; ++l)
            phase[l] = s.phase[l], out[l] = s.out[l];
        for (int n = 0; n < kFrames; ++n)
            for (int l = 0; l < 4; ++l) {
                phase[l] += s.inc[l];
                phase[l] -= static_cast<float>(static_cast<int>(phase[l]));
                out[l] += s.cut[l] * (phase[l] * 2 - 1 - out[l]);
            }
        for (int l = 0; l < 4; ++l)
            s.phase[l] = phase[l], s.out[l] = out[l];
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    benchmark::DoNotOptimize(s.out[0]);
}
BENCHMARK(BM_SawOnePoleBlockCpp);

}  // namespace
