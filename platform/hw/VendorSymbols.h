#pragma once
// Vendor device libraries are loaded at run time, so a machine without one still starts; their
// entry points are looked up by name into a table of functions.

#include <mutex>

#include "platform/win32/Library.h"

// Sets function to the library's entry point of that name; false when the library lacks it.
template <class T>
bool ResolveVendorSymbol(HMODULE hLibrary, const char* pszName, T& function)
{
    function = reinterpret_cast<T>(GetProcAddress(hLibrary, pszName));
    return function != nullptr;
}

// The table of a library, filled once by fill(library, table), which answers whether every entry
// point was found. Null while the library is missing or lacks one, and the next call tries again.
template <class TApi, class FFill>
const TApi* ResolveVendorApi(const char* pszLibrary, FFill fill)
{
    static std::mutex s_mutex;
    static TApi s_api;
    static bool s_resolved = false;
    std::lock_guard lock(s_mutex);
    if (s_resolved)
        return &s_api;
    HMODULE hLibrary = LoadLibrary(pszLibrary);
    if (!hLibrary)
        return nullptr;
    TApi api{};
    if (!fill(hLibrary, api))
        return nullptr;
    s_api = api;
    s_resolved = true;
    return &s_api;
}
