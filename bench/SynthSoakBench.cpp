// A soak of the poly synthesizer as a plug-in: blocks of 256 frames at 44.1 kHz on an audio thread
// paced as a sound card calls (at real-time priority where the system allows it), random notes and
// random host parameter changes in them, and every second a code edit (the volume's or the voice
// level's code, the sound recompiled as the editor does while the user types) on the thread that
// stands in for the host's main thread. Each block is timed against its budget (its own length);
// resident memory is read every second and must stay flat after the warm-up (the first minute, or a
// third of a shorter run). QUARNEL_SOAK_SECONDS sets the length (20 seconds unless told).
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "components/stream/MultiLineStateData.h"
#include "asm/AssemblerSeams.h"
#include "asm/CodeModule.h"
#include "components/stream/StreamCode.h"
#include "plugin/AppSettings.h"
#include "plugin/DemoSchematics.h"
#include "plugin/Vst3TimerThread.h"
#include "tests/plugin/Vst3TestSchematic.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlock = 256;
constexpr double kRate = 44100.0;
// Resident memory may move by this much after the warm-up (pages the allocator returns and takes).
constexpr long long kFlatBytes = 1 << 20;

long long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The synthesizer's code components of two inputs: the voice level's, inside the voice module, then
// the volume's, in the root. An exported schematic keeps no code text, so they are known by their shape.
void CollectTwoInputCodes(CInstCustom* pModule, std::vector<CInstStreamCode*>& inner, std::vector<CInstStreamCode*>& own)
{
    for (CInst* p : pModule->GetContents()) {
        if (auto* pModuleInside = dynamic_cast<CInstCustom*>(p))
            CollectTwoInputCodes(pModuleInside, inner, inner);
        else if (auto* pCode = dynamic_cast<CInstStreamCode*>(p); pCode && pCode->GetInputCount() == 2)
            own.push_back(pCode);
    }
}

std::vector<CInstStreamCode*> EditedCodes(CInstCustom* pRoot)
{
    std::vector<CInstStreamCode*> codes, rootCodes;
    CollectTwoInputCodes(pRoot, codes, rootCodes);
    codes.insert(codes.end(), rootCodes.begin(), rootCodes.end());
    return codes;
}

const char kLevelCode[] = "polyin x; polyin level; polyout y; y = x * level * ";
const char kVolumeCode[] = "streamin x; streamin volume; streamout outl; streamout outr;\r\n"
                           "outl = x * volume * volume * ";

void BM_SynthSoak(benchmark::State& state)
{
    const char* pszSeconds = std::getenv("QUARNEL_SOAK_SECONDS");
    const int seconds = std::max(3, pszSeconds ? std::atoi(pszSeconds) : 20);
    const int warmSeconds = std::min(60, seconds / 3);
    // The code components compile to machine code, as in a loaded plug-in, and an edit recompiles
    // the sound at once, as the editor does while the user types.
    InstallAssemblerSeams();
    GetAppSettings().m_bCompileAsYouType = 1;
    vst3_test::CRampSchematic schematic;
    if (!BuildSynthDemo(schematic.Module()).empty()) {
        state.SkipWithError("the synthesizer was not built");
        return;
    }
    std::unique_ptr<CVst3Plugin> pPlugin = vst3_test::LoadPlugin(schematic.Module());
    const std::vector<CInstStreamCode*> codes = pPlugin ? EditedCodes(pPlugin->GetRoot()) : std::vector<CInstStreamCode*>();
    if (codes.size() != 2) {
        state.SkipWithError("the plug-in or its code components were not found");
        return;
    }
    CRunModeScope mode;
    qvst::ProcessSetup setup{qvst::kRealtime, qvst::kSample32, kBlock, kRate};
    pPlugin->setupProcessing(setup);
    pPlugin->setActive(1);
    pPlugin->setProcessing(1);
    std::vector<qvst::ParamID> params;
    for (qvst::int32 i = kMidiParamCount + 1; i < pPlugin->getParameterCount(); ++i) {
        qvst::ParameterInfo info{};
        if (pPlugin->getParameterInfo(i, info) == qvst::kResultOk)
            params.push_back(info.id);
    }

    const auto budget = std::chrono::duration<double>(kBlock / kRate);
    std::atomic<bool> bStop{false}, bEditing{false};
    long long blocks = 0, overBudget = 0, overDuringEdits = 0, notes = 0, changes = 0;
    double worstMs = 0;
    float peak = 0;
    long long residentGrowth = 0;
    std::atomic<bool> bRealtime{false};
    for (auto _ : state) {
        std::thread audio([&] {
            // As hosts run their audio threads, where the system lets a program.
            sched_param priority{};
            priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
            bRealtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
            std::mt19937 random(1);
            std::vector<float> left(kBlock), right(kBlock);
            float* outs[] = {left.data(), right.data()};
            std::vector<qvst::AudioBusBuffers> buses(1);
            buses[0].numChannels = 2;
            buses[0].channelBuffers32 = outs;
            std::vector<int> held;
            Clock::time_point due = Clock::now();
            while (!bStop) {
                std::this_thread::sleep_until(due);
                qvst::CHostProcessCall call(qvst::kRealtime, kRate, blocks * kBlock);
                if (random() % 8 == 0 && held.size() < 12) {
                    held.push_back(36 + static_cast<int>(random() % 48));
                    call.events.AddNote(true, static_cast<qvst::int32>(random() % kBlock), 0,
                                        static_cast<qvst::int16>(held.back()), 0.3f + 0.1f * (random() % 7));
                    ++notes;
                }
                if (!held.empty() && random() % 10 == 0) {
                    call.events.AddNote(false, kBlock - 1, 0, static_cast<qvst::int16>(held.front()), 0.0f);
                    held.erase(held.begin());
                }
                if (random() % 4 == 0 && !params.empty()) {
                    call.changes.Add(params[random() % params.size()], static_cast<qvst::int32>(random() % kBlock),
                                     static_cast<double>(random() % 1001) / 1000.0);
                    ++changes;
                }
                const bool bEdit = bEditing;
                const Clock::time_point start = Clock::now();
                pPlugin->process(call.Block(kBlock, nullptr, &buses, true));
                const auto took = Clock::now() - start;
                worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(took).count());
                overBudget += took > budget ? 1 : 0;
                overDuringEdits += took > budget && (bEdit || bEditing) ? 1 : 0;
                for (float v : left)
                    peak = std::max(peak, std::fabs(v));
                ++blocks;
                due += std::chrono::duration_cast<Clock::duration>(budget);
                // Behind after a slow block, as a device that drops a period: no catching up.
                due = std::max(due, Clock::now());
            }
        });
        long long residentAtWarm = 0, residentMax = 0;
        int edits = 0, failedEdits = 0;
        for (int second = 1; second <= seconds; ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            {
                // The plug-in's timers run on the thread this edit stands in for.
                CVst3TimerThread::CHold hold;
                bEditing = true;
                const size_t which = static_cast<size_t>(second) % codes.size();
                const std::string factor = std::to_string(1.0 - 0.001 * (second % 10));
                CMultiLineStateData edited;
                edited.m_text = (which == 0 ? kLevelCode + factor + ";\r\n"
                                            : kVolumeCode + factor + ";\r\noutr = outl;\r\n").c_str();
                codes[which]->OnTextChanged(edited);
                failedEdits += codes[which]->GetCodeModule() && !codes[which]->GetCodeModule()->m_failed ? 0 : 1;
                ++edits;
                bEditing = false;
            }
            const long long resident = ResidentBytes();
            if (second == warmSeconds)
                residentAtWarm = resident;
            if (second >= warmSeconds)
                residentMax = std::max(residentMax, resident);
        }
        bStop = true;
        audio.join();
        state.counters["edits"] = edits;
        state.counters["failed_edits"] = failedEdits;
        state.counters["resident_mb"] = static_cast<double>(residentMax) / (1 << 20);
        state.counters["resident_growth_kb"] = static_cast<double>(residentMax - residentAtWarm) / 1024;
        residentGrowth = residentMax - residentAtWarm;
    }
    pPlugin->setProcessing(0);
    pPlugin->setActive(0);
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["over_budget"] = static_cast<double>(overBudget);
    state.counters["worst_block_ms"] = worstMs;
    state.counters["budget_ms"] = budget.count() * 1000.0;
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["param_changes"] = static_cast<double>(changes);
    state.counters["peak"] = peak;
    state.counters["over_budget_in_edits"] = static_cast<double>(overDuringEdits);
    state.counters["realtime_priority"] = bRealtime ? 1 : 0;
    // An error hides the counters: the figures go out first.
    std::printf("%lld of %lld blocks over the budget of %.3f ms (%lld while an edit compiled), the worst %.3f ms; "
                "resident memory %+lld kB after the warm-up; %s\n",
                overBudget, blocks, budget.count() * 1000.0, overDuringEdits, worstMs, residentGrowth / 1024,
                bRealtime ? "the audio thread at real-time priority" : "the audio thread at normal priority");
    if (overBudget > 0)
        state.SkipWithError("a block took longer than its budget");
    else if (residentGrowth > kFlatBytes)
        state.SkipWithError("resident memory grew after the warm-up");
}
BENCHMARK(BM_SynthSoak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
