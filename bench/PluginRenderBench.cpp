// Offline render of the demo plug-in as a host runs it: qn-demo exports the file, it is opened with
// dlopen and driven through its entry points in blocks of 256 frames at 44.1 kHz; the automated
// run moves the demo's gain parameter in every block. The counter realtime_factor is rendered
// seconds per CPU second.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/vst3/Vst3HostObjects.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/win32/FileSystem.h"
#include "plugin/BundleReader.h"
#include "plugin/Export.h"
#include "plugin/ProcessCapture.h"

namespace {

constexpr int kBlock = 256;
constexpr double kRate = 44100.0;
constexpr qvst::ParamID kGainParamId = 1048576;

// One queue of one point: the gain at the block's start.
class CGainChange : public qvst::CHostObject<qvst::IParameterChanges> {
public:
    CGainChange() { m_queue.m_points.emplace_back(0, 0.5); m_queue.m_id = kGainParamId; }
    int32_t getParameterCount() override { return 1; }
    qvst::IParamValueQueue* getParameterData(int32_t index) override { return index == 0 ? &m_queue : nullptr; }
    qvst::IParamValueQueue* addParameterData(const qvst::ParamID&, qvst::int32&) override { return nullptr; }
    double Value() const { return m_queue.m_points[0].second; }
    void SetValue(double v) { m_queue.m_points[0].second = v; }

private:
    qvst::CHostParamQueue m_queue;
};

// The demo file, made and opened once: every copy of the template stays loaded, so each run of
// the benchmark function goes through InitDll and ExitDll of the same copy.
struct SDemoFile {
    SDemoFile()
    {
        const std::filesystem::path bin = std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path();
        if (!CreateFreshTempFolder(folder))
            return;
        const CProcessOutput made = RunProcess((bin / "qn-demo").c_str(), {folder}, "", true, false);
        CString plugin = made.text;
        plugin.TrimRight();
        const CString binary = GetVst3BundleBinaryPath(plugin);
        void* pLib = made.nExitCode == 0 ? dlopen(binary.GetString(), RTLD_NOW | RTLD_LOCAL) : nullptr;
        pfnInit = pLib ? reinterpret_cast<PFN_InitDll>(dlsym(pLib, "InitDll")) : nullptr;
        pfnExit = pLib ? reinterpret_cast<PFN_ExitDll>(dlsym(pLib, "ExitDll")) : nullptr;
        pfnFactory = pLib ? reinterpret_cast<PFN_GetPluginFactory>(dlsym(pLib, "GetPluginFactory")) : nullptr;
    }
    ~SDemoFile()
    {
        if (!folder.IsEmpty())
            RemoveFolderTree(folder.GetString());
    }
    CString folder;
    PFN_InitDll pfnInit = nullptr;
    PFN_ExitDll pfnExit = nullptr;
    PFN_GetPluginFactory pfnFactory = nullptr;
};

void BM_DemoPluginRender(benchmark::State& state)
{
    const bool bAutomated = state.range(0) != 0;
    static SDemoFile demo;
    qvst::PClassInfo info{};
    void* pObject = nullptr;
    if (!demo.pfnInit || !demo.pfnExit || !demo.pfnFactory || !demo.pfnInit() || !demo.pfnFactory() ||
        demo.pfnFactory()->getClassInfo(0, &info) != qvst::kResultOk ||
        demo.pfnFactory()->createInstance(info.cid, qvst::IAudioProcessor::iid.bytes, &pObject) != qvst::kResultOk ||
        !pObject) {
        state.SkipWithError("the demo plug-in could not be made or loaded");
        if (demo.pfnExit)
            demo.pfnExit();
        return;
    }
    auto* pProcessor = static_cast<qvst::IAudioProcessor*>(pObject);
    qvst::ProcessSetup setup{qvst::kOffline, qvst::kSample32, kBlock, kRate};
    pProcessor->setupProcessing(setup);
    pProcessor->setProcessing(1);

    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[] = {left.data(), right.data()};
    qvst::AudioBusBuffers outBus{};
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outputs;
    qvst::ProcessContext context{};
    context.state = qvst::ProcessContext::kPlaying | qvst::ProcessContext::kTempoValid;
    context.sampleRate = kRate;
    context.tempo = 120.0;
    CGainChange gain;
    qvst::ProcessData data{};
    data.processMode = qvst::kOffline;
    data.symbolicSampleSize = qvst::kSample32;
    data.numSamples = kBlock;
    data.numOutputs = 1;
    data.outputs = &outBus;
    data.inputParameterChanges = bAutomated ? &gain : nullptr;
    data.processContext = &context;
    for (auto _ : state) {
        gain.SetValue(gain.Value() > 0.5 ? 0.25 : 0.75);
        pProcessor->process(data);
        context.projectTimeSamples += kBlock;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);

    pProcessor->setProcessing(0);
    pProcessor->release();
    demo.pfnExit();
}
BENCHMARK(BM_DemoPluginRender)->ArgName("automated")->Arg(0)->Arg(1);

} // namespace
