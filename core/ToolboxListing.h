#pragma once
// The toolbox rule of a descriptor's flags (IsListedInToolbox in core/InstSymbol.h) read against the
// user's "Show ... in Toolbox" and "Show Experimental Components" preferences.
//
// Main thread: the preferences belong to it.

#include "platform/win32/Types.h"

class CAppSettings;
class CInstSymbol;

// Whether the preference of one flag bit is on: kSymbolFlagExperimental or a vendor bit 0x20 to
// 0x8000. Any other bit has no preference and answers false.
bool IsToolboxFlagShown(const CAppSettings& settings, DWORD flagBit);

// The rule with the given preferences, or with the process-wide ones (GetAppSettings).
bool IsListedInToolbox(DWORD flags, const CAppSettings& settings);
bool IsListedInToolbox(DWORD flags);
// False for a null descriptor.
bool IsSymbolListedInToolbox(const CInstSymbol* pSymbol);
