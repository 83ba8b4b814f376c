// The entry points of the plug-in template. The bundle an export appends to this file is read
// from the file this code was loaded from.

#include "platform/vst3/Vst3Interfaces.h"
#include "plugin/BundleReader.h"
#include "plugin/Vst3App.h"

extern "C" {

// Main thread. False for a file without a readable bundle; the reason went to the message sink.
__attribute__((visibility("default"))) bool InitDll() { return GetVst3App().Init(GetOwnBinaryPath()); }

// Main thread, after every plug-in object is gone.
__attribute__((visibility("default"))) bool ExitDll()
{
    GetVst3App().Exit();
    return true;
}

// Null until InitDll succeeded.
__attribute__((visibility("default"))) qvst::IPluginFactory* GetPluginFactory() { return GetVst3App().GetFactory(); }
}
