#include "platform/hw/XimeaApi.h"

#include <atomic>

#include "platform/hw/VendorSymbols.h"

namespace {

std::atomic<const SXimeaApi*> g_pOverride{nullptr};

} // namespace

const SXimeaApi* ResolveXimeaApi()
{
    return ResolveVendorApi<SXimeaApi>("libm3api.so.2", [](HMODULE hLibrary, SXimeaApi& api) {
        return ResolveVendorSymbol(hLibrary, "xiOpenDevice", api.OpenDevice) &&
               ResolveVendorSymbol(hLibrary, "xiCloseDevice", api.CloseDevice) &&
               ResolveVendorSymbol(hLibrary, "xiSetParam", api.SetParam) &&
               ResolveVendorSymbol(hLibrary, "xiGetImage", api.GetImage);
    });
}

void SetXimeaApiOverride(const SXimeaApi* pApi) { g_pOverride = pApi; }
const SXimeaApi* GetXimeaApiOverride() { return g_pOverride; }
