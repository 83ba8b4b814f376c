#include "platform/hw/LabJackUD.h"

#include <atomic>

namespace {

std::atomic<const SLabJackApi*> g_pOverride{nullptr};

} // namespace

// There is no library to look the entry points up in; the loader tells the user so.
const SLabJackApi* ResolveLabJackApi() { return nullptr; }

void SetLabJackApiOverride(const SLabJackApi* pApi) { g_pOverride = pApi; }
const SLabJackApi* GetLabJackApiOverride() { return g_pOverride; }
