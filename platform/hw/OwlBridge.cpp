#include "platform/hw/OwlBridge.h"

#include <atomic>

namespace {

std::atomic<OwlBridgeFactory> g_override{nullptr};

} // namespace

std::unique_ptr<IOwlBridge> CreateOwlBridge(EOwlBridgeFailure& failure)
{
    if (OwlBridgeFactory factory = g_override)
        return factory(failure);
    // No .NET runtime host to bind to on this system.
    failure = EOwlBridgeFailure::kHost;
    return nullptr;
}

void SetOwlBridgeOverride(OwlBridgeFactory factory) { g_override = factory; }
OwlBridgeFactory GetOwlBridgeOverride() { return g_override; }
