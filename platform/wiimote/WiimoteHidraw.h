#pragma once
// Remotes among the system's hidraw devices.

#include <functional>
#include <memory>
#include <string>

#include "platform/wiimote/Wiimote.h"

// The first Wii remote (Bluetooth, vendor 057E, product 0306 or 0330) whose node inUse does not
// name; null when there is none or it cannot be opened.
std::unique_ptr<IWiimoteTransport> OpenHidrawWiimote(const std::function<bool(const std::string&)>& inUse);
