#include "platform/hw/Phidgets21.h"

#include <atomic>

#include "platform/hw/VendorSymbols.h"

namespace {

std::atomic<const SPhidgetsApi*> g_pOverride{nullptr};

} // namespace

const SPhidgetsApi* ResolvePhidgetsApi()
{
    return ResolveVendorApi<SPhidgetsApi>("libphidget21.so.0", [](HMODULE hLibrary, SPhidgetsApi& api) {
        bool bAll = true;
#define QN_PHIDGETS_CALL(name, params) bAll = ResolveVendorSymbol(hLibrary, #name, api.name) && bAll;
#include "platform/hw/Phidgets21Calls.inc"
#undef QN_PHIDGETS_CALL
        return bAll;
    });
}

void SetPhidgetsApiOverride(const SPhidgetsApi* pApi) { g_pOverride = pApi; }
const SPhidgetsApi* GetPhidgetsApiOverride() { return g_pOverride; }
