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

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/win32/FileSystem.h"
#include "plugin/BundleReader.h"
#include "plugin/ProcessCapture.h"

namespace {

using PFN_InitDll = bool (*)();
using PFN_ExitDll = bool (*)();
using PFN_GetPluginFactory = qvst::IPluginFactory* (*)();

constexpr int kBlock = 256;
constexpr double kRate = 44100.0;
constexpr qvst::ParamId kGainParamId = 1048576;

// One queue of one point: the gain at the block's start.
class CGainChange : public qvst::IParameterChanges, public qvst::IParamValueQueue {
public:
    int32_t getParameterCount() override { return 1; }
    qvst::IParamValueQueue* getParameterData(int32_t index) override { return index == 0 ? this : nullptr; }
    qvst::ParamId getParameterId() override { return kGainParamId; }
    int32_t getPointCount() override { return 1; }
    qvst::tresult getPoint(int32_t, int32_t& offset, double& value) override
    {
        offset = 0;
        value = m_value;
        return qvst::kResultOk;
    }
    double m_value = 0.5;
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
        void* pLib = made.nExitCode == 0 ? dlopen(plugin.GetString(), RTLD_NOW | RTLD_LOCAL) : nullptr;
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
    qvst::IPlugin* pPlugin = nullptr;
    qvst::SClassInfo info{};
    if (!demo.pfnInit || !demo.pfnExit || !demo.pfnFactory || !demo.pfnInit() || !demo.pfnFactory() ||
        demo.pfnFactory()->getClassInfo(0, &info) != qvst::kResultOk ||
        demo.pfnFactory()->createInstance(info.cid, &pPlugin) != qvst::kResultOk || !pPlugin) {
        state.SkipWithError("the demo plug-in could not be made or loaded");
        if (demo.pfnExit)
            demo.pfnExit();
        return;
    }
    pPlugin->initialize(nullptr);
    qvst::SProcessSetup setup{qvst::kOffline, kBlock, kRate};
    pPlugin->setupProcessing(setup);
    pPlugin->setActive(true);

    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[] = {left.data(), right.data()};
    qvst::SAudioBusBuffers outBus{2, outputs};
    qvst::SProcessContext context{qvst::SProcessContext::kPlaying, kRate, 0, 0.0, 120.0};
    CGainChange gain;
    qvst::SProcessData data{kBlock, 0, 1, nullptr, &outBus, bAutomated ? &gain : nullptr, nullptr, &context};
    for (auto _ : state) {
        gain.m_value = gain.m_value > 0.5 ? 0.25 : 0.75;
        pPlugin->process(data);
        context.projectTimeSamples += kBlock;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);

    pPlugin->setActive(false);
    pPlugin->terminate();
    pPlugin->release();
    demo.pfnExit();
}
BENCHMARK(BM_DemoPluginRender)->ArgName("automated")->Arg(0)->Arg(1);

} // namespace
