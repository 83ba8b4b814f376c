// Offline render of the demo plug-in as a host runs it: qn-demo exports the file, it is opened with
// dlopen and driven through its entry points in blocks of 256 frames at 44.1 kHz. The counter
// realtime_factor is rendered seconds per CPU second.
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

void BM_DemoPluginRender(benchmark::State& state)
{
    const std::filesystem::path bin = std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path();
    CString folder;
    if (!CreateFreshTempFolder(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const CProcessOutput made = RunProcess((bin / "qn-demo").c_str(), {folder}, "", true, false);
    CString plugin = made.text;
    plugin.TrimRight();
    void* pLib = made.nExitCode == 0 ? dlopen(plugin.GetString(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    auto pfnInit = pLib ? reinterpret_cast<PFN_InitDll>(dlsym(pLib, "InitDll")) : nullptr;
    auto pfnExit = pLib ? reinterpret_cast<PFN_ExitDll>(dlsym(pLib, "ExitDll")) : nullptr;
    auto pfnFactory = pLib ? reinterpret_cast<PFN_GetPluginFactory>(dlsym(pLib, "GetPluginFactory")) : nullptr;
    qvst::IPlugin* pPlugin = nullptr;
    qvst::SClassInfo info{};
    if (!pfnInit || !pfnExit || !pfnFactory || !pfnInit() || !pfnFactory() ||
        pfnFactory()->getClassInfo(0, &info) != qvst::kResultOk ||
        pfnFactory()->createInstance(info.cid, &pPlugin) != qvst::kResultOk || !pPlugin) {
        state.SkipWithError("the demo plug-in could not be made or loaded");
        RemoveFolderTree(folder.GetString());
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
    qvst::SProcessData data{kBlock, 0, 1, nullptr, &outBus, nullptr, nullptr, &context};
    for (auto _ : state) {
        pPlugin->process(data);
        context.projectTimeSamples += kBlock;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);

    pPlugin->setActive(false);
    pPlugin->terminate();
    pPlugin->release();
    pfnExit();
    RemoveFolderTree(folder.GetString());
}
BENCHMARK(BM_DemoPluginRender);

} // namespace
