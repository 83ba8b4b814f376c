#include "plugin/StringTable.h"

#include <algorithm>

#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

namespace {

constexpr CAppStringEntry kAppStrings[] = {
#define QN_STRING(id, inPluginBuild, text) {id, inPluginBuild, text},
#include "plugin/StringTable.inc"
#undef QN_STRING
};

constexpr bool IsStrictlyAscending()
{
    for (size_t i = 1; i < std::size(kAppStrings); ++i)
        if (kAppStrings[i - 1].nID >= kAppStrings[i].nID)
            return false;
    return true;
}
// Lookups search by halves; a repeated id would also hide which text wins.
static_assert(IsStrictlyAscending(), "StringTable.inc: ids must be unique and ascending");

bool IsPluginRunMode()
{
    int mode = GetRunMode();
    return mode == kRunModeVst2 || mode == kRunModeVst3;
}

bool RegisterAppStrings()
{
    bool bAll = true;
    for (const CAppStringEntry& entry : kAppStrings)
        bAll = RegisterStringResource(entry.nID, entry.pszText) && bAll;
    SetStringResourceFilter(&IsStringResourceAvailable);
    return bAll;
}

[[maybe_unused]] const bool g_registered = RegisterAppStrings();

} // namespace

std::span<const CAppStringEntry> GetAppStringTable()
{
    return kAppStrings;
}

const CAppStringEntry* FindAppString(UINT nID)
{
    const CAppStringEntry* pEnd = std::end(kAppStrings);
    const CAppStringEntry* p = std::lower_bound(std::begin(kAppStrings), pEnd, nID,
                                                [](const CAppStringEntry& e, UINT id) { return e.nID < id; });
    return p != pEnd && p->nID == nID ? p : nullptr;
}

bool IsStringInPluginBuild(UINT nID)
{
    const CAppStringEntry* pEntry = FindAppString(nID);
    return pEntry && pEntry->bInPluginBuild;
}

bool IsStringResourceAvailable(UINT nID)
{
    return !IsPluginRunMode() || IsStringInPluginBuild(nID);
}
