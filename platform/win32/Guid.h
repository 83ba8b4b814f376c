#pragma once
// GUIDs: fresh version-4 identifiers and their registry text form "{8-4-4-4-12}".

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)

inline constexpr GUID GUID_NULL{};
inline constexpr GUID CLSID_NULL{};
inline constexpr GUID IID_NULL{};

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualCLSID(REFGUID a, REFGUID b) { return a == b; }

// A random (version 4) GUID from the kernel's random source; E_FAIL when that source fails. Any thread.
HRESULT CoCreateGuid(GUID* pguid);
// The same as a value. Should the random source fail, the GUID is made from the clock, the process
// id and a counter, so that two calls still differ. Any thread.
GUID NewGuid();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; returns 39 (characters with the zero),
// or 0 when cchMax is below 39.
int StringFromGUID2(REFGUID rguid, WCHAR* lpsz, int cchMax);

// The same text, narrow; without the braces when bBraces is false.
CString GuidToString(REFGUID guid, bool bBraces = true);

// Parses "{8-4-4-4-12}" hex digits of any case; the braces are required and nothing may stand around
// them. On failure returns false and sets guid to all zero.
bool StringToGuid(const char* psz, GUID& guid);

// Braces required. CLSIDFromString: null text gives CLSID_NULL; malformed text CO_E_CLASSSTRING.
// IIDFromString: malformed or null text E_INVALIDARG.
HRESULT CLSIDFromString(const WCHAR* lpsz, CLSID* pclsid);
HRESULT CLSIDFromString(const char* psz, CLSID* pclsid);
HRESULT IIDFromString(const WCHAR* lpsz, IID* piid);
