// The entry point of the VST 2 plug-in template, under the names Linux hosts look for. The bundle
// an export appends to this file is read from the file this code was loaded from, once; each call
// makes one plug-in instance.

#include "platform/vst2/Vst2Interfaces.h"
#include "plugin/BundleReader.h"
#include "plugin/RunMode.h"
#include "plugin/Vst2Effect.h"
#include "plugin/Vst3App.h"

namespace {

qvst2::SEffect* MakeEffect(qvst2::HostCallback pHost)
{
    if (!pHost)
        return nullptr;
    CVst3App& app = GetVst3App();
    if (!app.Init(GetOwnBinaryPath(), kRunModeVst2))
        return nullptr;
    CVst2Effect* pEffect = CVst2Effect::Create(pHost, app.GetSchematic());
    return pEffect ? pEffect->GetEffect() : nullptr;
}

} // namespace

extern "C" {

// Host main thread. Null for a file without a readable bundle or a schematic that does not load;
// the reason went to the message sink.
__attribute__((visibility("default"))) qvst2::SEffect* VSTPluginMain(qvst2::HostCallback pHost)
{
    return MakeEffect(pHost);
}

// The name older hosts look for.
__attribute__((visibility("default"))) qvst2::SEffect* main_plugin(qvst2::HostCallback pHost) __asm__("main");
qvst2::SEffect* main_plugin(qvst2::HostCallback pHost) { return MakeEffect(pHost); }
}
