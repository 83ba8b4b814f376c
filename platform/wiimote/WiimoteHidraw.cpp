#include "platform/wiimote/WiimoteHidraw.h"

std::unique_ptr<IWiimoteTransport> OpenHidrawWiimote(const std::function<bool(const std::string&)>&)
{
    return nullptr;
}
