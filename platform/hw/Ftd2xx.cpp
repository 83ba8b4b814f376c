#include "platform/hw/Ftd2xx.h"

#include <atomic>

#include "platform/hw/VendorSymbols.h"

namespace {

std::atomic<const SFtd2xxApi*> g_pOverride{nullptr};

} // namespace

const SFtd2xxApi* ResolveFtd2xxApi()
{
    return ResolveVendorApi<SFtd2xxApi>("libftd2xx.so", [](HMODULE hLibrary, SFtd2xxApi& api) {
        return ResolveVendorSymbol(hLibrary, "FT_Open", api.Open) &&
               ResolveVendorSymbol(hLibrary, "FT_Close", api.Close) &&
               ResolveVendorSymbol(hLibrary, "FT_Write", api.Write) &&
               ResolveVendorSymbol(hLibrary, "FT_ResetDevice", api.ResetDevice) &&
               ResolveVendorSymbol(hLibrary, "FT_SetDataCharacteristics", api.SetDataCharacteristics) &&
               ResolveVendorSymbol(hLibrary, "FT_SetFlowControl", api.SetFlowControl) &&
               ResolveVendorSymbol(hLibrary, "FT_ClrRts", api.ClrRts) &&
               ResolveVendorSymbol(hLibrary, "FT_Purge", api.Purge) &&
               ResolveVendorSymbol(hLibrary, "FT_SetBreakOn", api.SetBreakOn) &&
               ResolveVendorSymbol(hLibrary, "FT_SetBreakOff", api.SetBreakOff) &&
               ResolveVendorSymbol(hLibrary, "FT_SetDivisor", api.SetDivisor);
    });
}

void SetFtd2xxApiOverride(const SFtd2xxApi* pApi) { g_pOverride = pApi; }
const SFtd2xxApi* GetFtd2xxApiOverride() { return g_pOverride; }
