#pragma once
// The program's string table (plugin/StringTable.inc), registered with the resource table at start-up.
// One library serves every program, so what the plug-in build carries is decided by the run mode:
// in run modes 2 and 3 only the ids marked for the plug-in answer, every other id reads as missing.

#include <span>

#include "platform/win32/Types.h"

struct CAppStringEntry {
    UINT nID;
    bool bInPluginBuild;
    const char* pszText;
};

// Every entry, in ascending id order. Any thread.
std::span<const CAppStringEntry> GetAppStringTable();
// The entry of an id, or null when the table has none. Any thread.
const CAppStringEntry* FindAppString(UINT nID);
// True when the plug-in build carries a text for the id. Any thread.
bool IsStringInPluginBuild(UINT nID);
// Whether a string resource answers in the current run mode. Any thread.
bool IsStringResourceAvailable(UINT nID);
