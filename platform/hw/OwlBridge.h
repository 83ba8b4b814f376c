#pragma once
// The energy monitor's bridge object, whose methods are called by name. Its maker ships it only
// as a .NET assembly reached through the Windows runtime host, which Linux does not have: here the
// bridge cannot be created, and tests stand in their own.

#include <memory>

#include "platform/mfc/CString.h"

class IOwlBridge {
public:
    virtual ~IOwlBridge() = default;
    // Calls a method without arguments for an integer or a text; false when the call failed.
    virtual bool CallInt(const char* pszMethod, int& result) = 0;
    virtual bool CallText(const char* pszMethod, CString& result) = 0;
};

enum class EOwlBridgeFailure { kNone, kHost, kClassMissing };

// Starts the runtime host and creates the bridge object; null with the reason when either fails.
using OwlBridgeFactory = std::unique_ptr<IOwlBridge> (*)(EOwlBridgeFailure& failure);
std::unique_ptr<IOwlBridge> CreateOwlBridge(EOwlBridgeFailure& failure);
// A factory that stands in for the runtime host (a test's monitor); null restores it. Main thread.
void SetOwlBridgeOverride(OwlBridgeFactory factory);
OwlBridgeFactory GetOwlBridgeOverride();
