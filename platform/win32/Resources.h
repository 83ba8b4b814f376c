#pragma once
// String and binary resources, held in one table compiled into the program. Subsystems add their
// entries from static initialisers (ResourceRegistrar); lookups take the Win32 shapes, with a
// resource name or type given either as an integer id (MAKEINTRESOURCE) or as text.

#include <cstddef>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// An integer id travels in the low 16 bits of a name pointer.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#endif

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)

// Registration. The bytes are not copied: they must live as long as the program (a static array).
// Type and name are an integer id or text; text compares case-insensitively and "#123" means id 123.
// A second registration of the same type and name replaces the first. False for bad arguments.
// Any thread may call; normally called from static initialisers and tests.
bool RegisterNamedResource(LPCSTR lpType, LPCSTR lpName, const void* pData, size_t nSize);
bool RegisterResource(LPCSTR lpType, UINT nID, const void* pData, size_t nSize);
// The text is copied. Any thread may call.
bool RegisterStringResource(UINT nID, const char* pszText);

struct StringResourceEntry {
    UINT nID;
    const char* pszText;
};
// Registers every entry of a string table; false when any entry was refused. Any thread may call.
bool RegisterStringTable(const StringResourceEntry* pEntries, size_t nCount);

// Compiles an entry in: `static const ResourceRegistrar r("MODULE", 4000, bytes, sizeof bytes);`
class ResourceRegistrar {
public:
    ResourceRegistrar(LPCSTR lpType, UINT nID, const void* pData, size_t nSize)
    {
        RegisterResource(lpType, nID, pData, nSize);
    }
    ResourceRegistrar(LPCSTR lpType, LPCSTR lpName, const void* pData, size_t nSize)
    {
        RegisterNamedResource(lpType, lpName, pData, nSize);
    }
    template <size_t N>
    explicit ResourceRegistrar(const StringResourceEntry (&table)[N])
    {
        RegisterStringTable(table, N);
    }
};

// A filter that hides string resources: an id for which it answers false reads as missing.
// The owner of the program's string table installs it (one per process; null removes it).
// Any thread may call; the filter itself is called on every thread that loads a string.
using StringResourceFilter = bool (*)(UINT uID);
void SetStringResourceFilter(StringResourceFilter pFilter);

// Lookups. The module handle is ignored: the program and everything it loads share one table.
// Any thread may call.
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
inline HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) { return FindResource(hModule, lpName, lpType); }
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Resources are never unloaded; FALSE as Windows answers.
BOOL FreeResource(HGLOBAL hResData);

// Copies at most cchBufferMax - 1 characters and a terminating zero; returns the characters
// copied. A missing id gives 0 and an empty buffer. Any thread may call.
int LoadString(HINSTANCE hInstance, UINT uID, char* lpBuffer, int cchBufferMax);
inline int LoadStringA(HINSTANCE hInstance, UINT uID, char* lpBuffer, int cchBufferMax)
{
    return LoadString(hInstance, uID, lpBuffer, cchBufferMax);
}
// The text of a string resource; empty when it is missing. Any thread may call.
CString LoadResString(UINT uID);
// As CString::LoadString: TRUE and the text when the id exists; otherwise FALSE and str unchanged.
BOOL LoadStringInto(CString& str, UINT uID);
