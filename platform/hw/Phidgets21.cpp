#include "platform/hw/Phidgets21.h"

#include <atomic>
#include <mutex>

#include "platform/win32/Library.h"

namespace {

std::atomic<const SPhidgetsApi*> g_pOverride{nullptr};

template <class T>
bool Resolve(HMODULE hLibrary, const char* pszName, T& function)
{
    function = reinterpret_cast<T>(GetProcAddress(hLibrary, pszName));
    return function != nullptr;
}

} // namespace

const SPhidgetsApi* ResolvePhidgetsApi()
{
    static std::mutex s_mutex;
    static SPhidgetsApi s_api;
    static bool s_resolved = false;
    std::lock_guard lock(s_mutex);
    if (s_resolved)
        return &s_api;
    HMODULE hLibrary = LoadLibrary("libphidget21.so.0");
    if (!hLibrary)
        return nullptr;
    SPhidgetsApi api{};
    bool bAll = true;
#define QN_PHIDGETS_CALL(name, params) bAll = Resolve(hLibrary, #name, api.name) && bAll;
#include "platform/hw/Phidgets21Calls.inc"
#undef QN_PHIDGETS_CALL
    if (!bAll)
        return nullptr;
    s_api = api;
    s_resolved = true;
    return &s_api;
}

void SetPhidgetsApiOverride(const SPhidgetsApi* pApi) { g_pOverride = pApi; }
const SPhidgetsApi* GetPhidgetsApiOverride() { return g_pOverride; }
