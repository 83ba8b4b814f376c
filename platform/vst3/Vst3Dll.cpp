// The entry points of the plug-in template. The bundle an export appends to this file is read
// from the file this code was loaded from.

#include "platform/vst3/Vst3Interfaces.h"
#include "plugin/BundleReader.h"
#include "plugin/Vst3App.h"
#include "plugin/Vst3Factory.h"

extern "C" {

// Main thread. False for a file without a readable bundle; the reason went to the message sink.
__attribute__((visibility("default"))) bool InitDll() { return GetVst3App().Init(GetOwnBinaryPath()); }

// Main thread, after every plug-in object is gone.
__attribute__((visibility("default"))) bool ExitDll()
{
    GetVst3App().Shutdown();
    return true;
}

// The Linux host's entry points, called after dlopen and before dlclose; they nest.
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle)
{
    return GetVst3App().Enter(sharedLibraryHandle, GetOwnBinaryPath());
}

__attribute__((visibility("default"))) bool ModuleExit() { return GetVst3App().Leave(); }

// Null until the module started; a counted reference the host releases.
__attribute__((visibility("default"))) qvst::IPluginFactory* GetPluginFactory()
{
    CVst3Factory* pFactory = GetVst3App().GetFactory();
    if (pFactory)
        pFactory->addRef();
    return pFactory;
}
}
