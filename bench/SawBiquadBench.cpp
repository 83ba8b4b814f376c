// A sawtooth into a biquad low-pass per voice, 1, 16 or 64 voices of a fixed table, summed to both
// host channels, rendered through the plug-in's process in 64-frame blocks: as DSP code components
// (four voices to the lanes of one, chained by a mix input), as one DSP code component per voice
// (chained the same way, every lane computing the same voice), as poly voices (one note per voice
// into a poly DSP code component whose stage 0 takes its voice's values, summed by the poly-to-mono
// end point), and as a hand-written SSE loop of the same patch. The plug-in's counter x_sse is its
// time per frame over the loop's, timed in the same run; the empty case is a module holding only
// its audio outputs.
//
// Instructions per frame (callgrind, see README.md): with BENCH_ITERATIONS=n each case runs
// exactly n iterations, and ProcessPluginBlock and ProcessSseBlock are the functions to collect.
#include <xmmintrin.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "asm/AssemblerSeams.h"
#include "tests/plugin/Vst3TestSchematic.h"

namespace {

constexpr int kBlock = 64;
constexpr double kRate = 44100.0;
constexpr int kLanes = 4;

// Voice v: a saw at 55 Hz times 2^(v/12), its low-pass (RBJ, Q 0.707) at three times that; each
// value to the six digits the DSP text keeps of a constant.
struct SVoice {
    float inc, b0, b1, b2, a1, a2;
};

float SixDigits(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::strtof(text, nullptr);
}

SVoice MakeVoice(int v)
{
    const double freq = 55.0 * std::pow(2.0, v / 12.0);
    const double w = 2.0 * M_PI * std::min(3.0 * freq, 0.45 * kRate) / kRate;
    const double alpha = std::sin(w) / (2.0 * 0.707);
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w);
    return {SixDigits(freq / kRate), SixDigits((1.0 - c) / 2.0 / a0), SixDigits((1.0 - c) / a0),
            SixDigits((1.0 - c) / 2.0 / a0), SixDigits(-2.0 * c / a0), SixDigits((1.0 - alpha) / a0)};
}

// The table, padded with silent voices to whole groups of four.
std::vector<SVoice> MakeVoices(int nVoices)
{
    std::vector<SVoice> voices((nVoices + kLanes - 1) / kLanes * kLanes, SVoice{});
    for (int v = 0; v < nVoices; ++v)
        voices[v] = MakeVoice(v);
    return voices;
}

std::string FloatText(float f)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
    return text;
}

const char* const kVoiceDeclarations = "float phase, inc, saw, y, x1, x2, y1, y2, b0, b1, b2, a1, a2; int k;\r\n";
const char* const kValueNames[] = {"inc", "b0", "b1", "b2", "a1", "a2"};

std::vector<float> ValuesOf(const SVoice& v) { return {v.inc, v.b0, v.b1, v.b2, v.a1, v.a2}; }

// Per sample, every lane its own voice.
const char* const kVoiceSampleText = "phase = phase + inc;\r\nk = phase;\r\nphase = phase - k;\r\nsaw = phase * 2 - 1;\r\n"
                                     "y = b0 * saw + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;\r\n"
                                     "x2 = x1;\r\nx1 = saw;\r\ny2 = y1;\r\ny1 = y;\r\n";

// The DSP text of one group: the init stage gives each lane its voice's values; the groups add
// lane by lane into the mix, and the last one sums its lanes.
std::string GroupText(const SVoice* pVoices, bool bLast)
{
    std::string text = std::string("streamin mix; streamout out;\r\n") + kVoiceDeclarations + "stage(0) {\r\n";
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::vector<float> values = ValuesOf(pVoices[lane]);
        for (int i = 0; i < 6; ++i)
            text += std::string(kValueNames[i]) + "{" + std::to_string(lane) + "} = " + FloatText(values[i]) + ";\r\n";
    }
    text += std::string("}\r\n") + kVoiceSampleText;
    text += bLast ? "y = mix + y;\r\nout = y(0) + y(1) + y(2) + y(3);\r\n" : "out = mix + y;\r\n";
    return text;
}

// The text of one voice alone, every lane the same; the components add into the mix.
std::string MonoText(const SVoice& voice)
{
    std::string text = std::string("streamin mix; streamout out;\r\n") + kVoiceDeclarations + "stage(0) {\r\n";
    const std::vector<float> values = ValuesOf(voice);
    for (int i = 0; i < 6; ++i)
        text += std::string(kValueNames[i]) + " = " + FloatText(values[i]) + ";\r\n";
    return text + "}\r\n" + kVoiceSampleText + "out = mix + y;\r\n";
}

// The poly voices' text: voice v plays note v, and its stage 0 picks its values from the table by
// the note (each value starts at 0, so OR-ing in the one matching entry gives it exactly).
std::string PolyText(int nVoices)
{
    std::string text = std::string("polyin note; polyout out;\r\n") + kVoiceDeclarations + "stage(0) {\r\n";
    const std::vector<SVoice> voices = MakeVoices(nVoices);
    for (int v = 0; v < nVoices; ++v) {
        const std::vector<float> values = ValuesOf(voices[v]);
        for (int i = 0; i < 6; ++i)
            text += std::string(kValueNames[i]) + " = " + kValueNames[i] + " | ((note == " + std::to_string(v) +
                    ") & " + FloatText(values[i]) + ");\r\n";
    }
    return text + "}\r\n" + kVoiceSampleText + "out = y;\r\n";
}

// The patch in the test schematic's module: components chained through their mix inputs, the last
// one at both module outputs; four voices to a component (packed) or one. nVoices 0 leaves the
// outputs unlinked.
bool BuildPatch(vst3_test::CRampSchematic& schematic, int nVoices, bool bPacked)
{
    CInstCustom* pModule = schematic.Module();
    CInst* pOuts[2] = {};
    for (CInst*& pOut : pOuts) {
        pOut = CreateInstById(kAllOutTypeId, pModule, nullptr);
        if (!pOut)
            return false;
        pModule->GetModuleContents().AddInst(pOut);
    }
    const std::vector<SVoice> voices = MakeVoices(nVoices);
    const size_t step = bPacked ? kLanes : 1;
    const size_t count = bPacked ? voices.size() : static_cast<size_t>(nVoices);
    CInstStreamCode* pLast = nullptr;
    for (size_t g = 0; g < count; g += step) {
        auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, pModule, nullptr));
        if (!pCode)
            return false;
        pModule->GetModuleContents().AddInst(pCode);
        CMultiLineStateData state;
        state.m_text = (bPacked ? GroupText(&voices[g], g + kLanes == voices.size()) : MonoText(voices[g])).c_str();
        pCode->SetData(&state);
        if (pCode->GetInputCount() < 1 || pCode->GetOutputCount() != 2)
            return false;
        if (pLast)
            pModule->AddLink(pLast->GetOutput(1), pCode->GetInput(0))->NotifyEnds();
        pLast = pCode;
    }
    for (CInst* pOut : pOuts)
        if (pLast)
            pModule->AddLink(pLast->GetOutput(1), pOut->GetInput(0))->NotifyEnds();
    return pModule->GetOutputCount() == 2;
}

// The hand-written loop: four voices to a register, the state kept in registers over the block.
struct SSseGroup {
    __m128 phase, inc, x1, x2, y1, y2, b0, b1, b2, a1, a2;
};

std::vector<SSseGroup> MakeSseGroups(int nVoices)
{
    const std::vector<SVoice> voices = MakeVoices(nVoices);
    std::vector<SSseGroup> groups(voices.size() / kLanes);
    for (size_t g = 0; g < groups.size(); ++g) {
        const SVoice* v = &voices[g * kLanes];
        auto lanes = [v](float SVoice::*field) {
            return _mm_setr_ps(v[0].*field, v[1].*field, v[2].*field, v[3].*field);
        };
        const __m128 zero = _mm_setzero_ps();
        groups[g] = {zero, lanes(&SVoice::inc), zero, zero, zero, zero, lanes(&SVoice::b0),
                     lanes(&SVoice::b1), lanes(&SVoice::b2), lanes(&SVoice::a1), lanes(&SVoice::a2)};
    }
    return groups;
}

__attribute__((noinline)) void ProcessSseBlock(std::vector<SSseGroup>& groups, float* pLeft, float* pRight)
{
    const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f);
    for (int n = 0; n < kBlock; ++n) {
        __m128 mix = _mm_setzero_ps();
        for (SSseGroup& s : groups) {
            s.phase = _mm_add_ps(s.phase, s.inc);
            s.phase = _mm_sub_ps(s.phase, _mm_cvtepi32_ps(_mm_cvttps_epi32(s.phase)));
            const __m128 saw = _mm_sub_ps(_mm_mul_ps(s.phase, two), one);
            const __m128 y = _mm_sub_ps(
                _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(s.b0, saw), _mm_mul_ps(s.b1, s.x1)), _mm_mul_ps(s.b2, s.x2)),
                           _mm_mul_ps(s.a1, s.y1)),
                _mm_mul_ps(s.a2, s.y2));
            s.x2 = s.x1;
            s.x1 = saw;
            s.y2 = s.y1;
            s.y1 = y;
            mix = _mm_add_ps(mix, y);
        }
        // The four lanes summed, in the DSP text's order.
        alignas(16) float lanes[kLanes];
        _mm_store_ps(lanes, mix);
        pLeft[n] = pRight[n] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
}

__attribute__((noinline)) void ProcessPluginBlock(CVst3Plugin& plugin, qvst::ProcessData& data)
{
    plugin.process(data);
}

// The plug-in over the patch, loaded from its exported archive; null when a part failed. The poly
// form's voices start with notes 0 to nVoices - 1 in the first block.
enum EForm { kPacked, kMono, kPoly };

struct SPatchPlugin {
    SPatchPlugin(int nVoices, EForm form)
    {
        const bool bPoly = form == kPoly;
        // The poly-to-mono end point takes its code from the assembler's cache, as at start-up.
        InstallAssemblerSeams();
        if (bPoly ? !schematic.AddPolyNotes(PolyText(nVoices).c_str())
                  : !BuildPatch(schematic, nVoices, form == kPacked))
            return;
        pPlugin = vst3_test::LoadPlugin(schematic);
        if (pPlugin && !pPlugin->GetSynth()->GetActiveAudioOutput())
            pPlugin.reset();
        if (bPoly)
            for (int v = 0; v < nVoices; ++v)
                notes.AddNote(true, 0, 0, static_cast<qvst::int16>(v), 1.0f);
    }
    vst3_test::CRampSchematic schematic;
    std::unique_ptr<CVst3Plugin> pPlugin;
    qvst::CHostEventList notes;
};

// Per-frame seconds of the loop over a fixed count of blocks, timed on the spot.
double SseSecondsPerFrame(int nVoices)
{
    constexpr int kBlocks = 4000;
    std::vector<SSseGroup> groups = MakeSseGroups(nVoices);
    std::vector<float> left(kBlock), right(kBlock);
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < kBlocks; ++b) {
        ProcessSseBlock(groups, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / (static_cast<double>(kBlocks) * kBlock);
}

void SetFrameCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RenderPatch(benchmark::State& state, EForm form)
{
    const int nVoices = static_cast<int>(state.range(0));
    SPatchPlugin patch(nVoices, form);
    if (!patch.pPlugin) {
        state.SkipWithError("the patch could not be built or loaded");
        return;
    }
    CVst3Plugin& plugin = *patch.pPlugin;
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[] = {left.data(), right.data()};
    qvst::AudioBusBuffers outBus = vst3_test::MakeBus(2, outputs);
    qvst::ProcessData data = vst3_test::MakeProcessData(kBlock, &outBus, nullptr, &patch.notes);
    // The first block against the loop's: the patch must sound like its reference.
    plugin.process(data);
    data.inputEvents = nullptr;
    if (nVoices > 0) {
        std::vector<SSseGroup> groups = MakeSseGroups(nVoices);
        std::vector<float> refLeft(kBlock), refRight(kBlock);
        ProcessSseBlock(groups, refLeft.data(), refRight.data());
        for (int n = 0; n < kBlock; ++n)
            if (std::fabs(left[n] - refLeft[n]) > 1e-4f * (1.0f + std::fabs(refLeft[n])) || right[n] != left[n]) {
                state.SkipWithError("the patch's output differs from the loop's");
                return;
            }
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ProcessPluginBlock(plugin, data);
        benchmark::DoNotOptimize(left.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    SetFrameCounters(state);
    if (nVoices > 0 && state.iterations() > 0)
        state.counters["x_sse"] =
            elapsed.count() / (static_cast<double>(state.iterations()) * kBlock) / SseSecondsPerFrame(nVoices);
}

void BM_SawBiquadPlugin(benchmark::State& state) { RenderPatch(state, kPacked); }

void BM_SawBiquadMono(benchmark::State& state) { RenderPatch(state, kMono); }

void BM_SawBiquadPoly(benchmark::State& state) { RenderPatch(state, kPoly); }

void BM_SawBiquadSse(benchmark::State& state)
{
    std::vector<SSseGroup> groups = MakeSseGroups(static_cast<int>(state.range(0)));
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        ProcessSseBlock(groups, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    SetFrameCounters(state);
}

// BENCH_ITERATIONS fixes the iteration count, so that a callgrind run counts known frames.
void Register()
{
    const char* pszIterations = std::getenv("BENCH_ITERATIONS");
    const long iterations = pszIterations ? std::strtol(pszIterations, nullptr, 10) : 0;
    auto fix = [iterations](benchmark::internal::Benchmark* p) {
        if (iterations > 0)
            p->Iterations(iterations);
    };
    auto* pPlugin = benchmark::RegisterBenchmark("BM_SawBiquadPlugin", BM_SawBiquadPlugin);
    pPlugin->ArgName("voices")->Arg(0)->Arg(1)->Arg(16)->Arg(64);
    fix(pPlugin);
    auto* pMono = benchmark::RegisterBenchmark("BM_SawBiquadMono", BM_SawBiquadMono);
    pMono->ArgName("voices")->Arg(1)->Arg(16)->Arg(64);
    fix(pMono);
    auto* pPoly = benchmark::RegisterBenchmark("BM_SawBiquadPoly", BM_SawBiquadPoly);
    pPoly->ArgName("voices")->Arg(1)->Arg(16)->Arg(64);
    fix(pPoly);
    auto* pSse = benchmark::RegisterBenchmark("BM_SawBiquadSse", BM_SawBiquadSse);
    pSse->ArgName("voices")->Arg(1)->Arg(16)->Arg(64);
    fix(pSse);
}

const bool g_registered = (Register(), true);

}  // namespace
