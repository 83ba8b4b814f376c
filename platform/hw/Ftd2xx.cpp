#include "platform/hw/Ftd2xx.h"

#include <atomic>
#include <mutex>

#include "platform/win32/Library.h"

namespace {

std::atomic<const SFtd2xxApi*> g_pOverride{nullptr};

template <class T>
bool Resolve(HMODULE hLibrary, const char* pszName, T& function)
{
    function = reinterpret_cast<T>(GetProcAddress(hLibrary, pszName));
    return function != nullptr;
}

} // namespace

const SFtd2xxApi* ResolveFtd2xxApi()
{
    static std::mutex s_mutex;
    static SFtd2xxApi s_api;
    static bool s_resolved = false;
    std::lock_guard lock(s_mutex);
    if (s_resolved)
        return &s_api;
    HMODULE hLibrary = LoadLibrary("libftd2xx.so");
    if (!hLibrary)
        return nullptr;
    SFtd2xxApi api{};
    s_resolved = Resolve(hLibrary, "FT_Open", api.Open) && Resolve(hLibrary, "FT_Close", api.Close) &&
                 Resolve(hLibrary, "FT_Write", api.Write) && Resolve(hLibrary, "FT_ResetDevice", api.ResetDevice) &&
                 Resolve(hLibrary, "FT_SetDataCharacteristics", api.SetDataCharacteristics) &&
                 Resolve(hLibrary, "FT_SetFlowControl", api.SetFlowControl) && Resolve(hLibrary, "FT_ClrRts", api.ClrRts) &&
                 Resolve(hLibrary, "FT_Purge", api.Purge) && Resolve(hLibrary, "FT_SetBreakOn", api.SetBreakOn) &&
                 Resolve(hLibrary, "FT_SetBreakOff", api.SetBreakOff) && Resolve(hLibrary, "FT_SetDivisor", api.SetDivisor);
    if (!s_resolved)
        return nullptr;
    s_api = api;
    return &s_api;
}

void SetFtd2xxApiOverride(const SFtd2xxApi* pApi) { g_pOverride = pApi; }
const SFtd2xxApi* GetFtd2xxApiOverride() { return g_pOverride; }
