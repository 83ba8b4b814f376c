#include "platform/win32/Resources.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <tuple>

namespace {

// A type or a name: an integer id, or upper-cased text.
struct ResKey {
    WORD id = 0;
    std::string text;   // empty for an integer id

    friend bool operator<(const ResKey& a, const ResKey& b)
    {
        return std::tie(a.text, a.id) < std::tie(b.text, b.id);
    }
};

struct ResEntry {
    const void* pData = nullptr;
    DWORD nSize = 0;
};

struct ResTable {
    std::shared_mutex mutex;
    std::map<std::pair<ResKey, ResKey>, ResEntry> binaries;   // (type, name)
    std::map<UINT, std::string> strings;
};

// Never destroyed, so that a lookup made while the program exits still finds its table.
ResTable& Table()
{
    static ResTable* pTable = new ResTable;
    return *pTable;
}

// Windows reads "#123" as the integer id 123.
bool ParseKey(LPCSTR p, ResKey& key)
{
    if (!p)
        return false;
    if (IS_INTRESOURCE(p)) {
        key.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
        key.text.clear();
        return true;
    }
    if (!*p)
        return false;
    if (p[0] == '#' && p[1]) {
        char* pEnd = nullptr;
        unsigned long n = std::strtoul(p + 1, &pEnd, 10);
        if (*pEnd == '\0' && p[1] >= '0' && p[1] <= '9' && n <= 0xFFFF) {
            key.id = static_cast<WORD>(n);
            key.text.clear();
            return true;
        }
    }
    CString upper(p);
    upper.MakeUpper();
    key.id = 0;
    key.text = upper.str();
    return true;
}

std::atomic<StringResourceFilter> g_stringFilter{nullptr};

const std::string* FindString(ResTable& table, UINT uID)
{
    StringResourceFilter pFilter = g_stringFilter.load(std::memory_order_acquire);
    if (pFilter && !pFilter(uID))
        return nullptr;
    auto it = table.strings.find(uID);
    return it == table.strings.end() ? nullptr : &it->second;
}

} // namespace

bool RegisterNamedResource(LPCSTR lpType, LPCSTR lpName, const void* pData, size_t nSize)
{
    ResKey type, name;
    if (!ParseKey(lpType, type) || !ParseKey(lpName, name))
        return false;
    if ((!pData && nSize) || nSize > 0xFFFFFFFFu)
        return false;
    ResTable& table = Table();
    std::unique_lock lock(table.mutex);
    table.binaries[{type, name}] = ResEntry{pData, static_cast<DWORD>(nSize)};
    return true;
}

bool RegisterResource(LPCSTR lpType, UINT nID, const void* pData, size_t nSize)
{
    if (nID > 0xFFFF)
        return false;
    return RegisterNamedResource(lpType, MAKEINTRESOURCE(nID), pData, nSize);
}

bool RegisterStringResource(UINT nID, const char* pszText)
{
    if (!pszText)
        return false;
    ResTable& table = Table();
    std::unique_lock lock(table.mutex);
    table.strings[nID] = pszText;
    return true;
}

bool RegisterStringTable(const StringResourceEntry* pEntries, size_t nCount)
{
    if (!pEntries)
        return nCount == 0;
    bool bAll = true;
    for (size_t i = 0; i < nCount; ++i)
        bAll = RegisterStringResource(pEntries[i].nID, pEntries[i].pszText) && bAll;
    return bAll;
}

void SetStringResourceFilter(StringResourceFilter pFilter)
{
    g_stringFilter.store(pFilter, std::memory_order_release);
}

HRSRC FindResource(HMODULE, LPCSTR lpName, LPCSTR lpType)
{
    ResKey type, name;
    if (!ParseKey(lpType, type) || !ParseKey(lpName, name))
        return nullptr;
    ResTable& table = Table();
    std::shared_lock lock(table.mutex);
    auto it = table.binaries.find({type, name});
    if (it == table.binaries.end())
        return nullptr;
    // Map nodes never move, and a replacement updates the entry in place.
    return reinterpret_cast<HRSRC>(const_cast<ResEntry*>(&it->second));
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo)
{
    if (!hResInfo)
        return nullptr;
    static const BYTE kEmpty[1] = {0};
    ResTable& table = Table();
    std::shared_lock lock(table.mutex);
    const ResEntry* pEntry = reinterpret_cast<const ResEntry*>(hResInfo);
    // An empty resource still loads: callers test the handle, not the size.
    return const_cast<void*>(pEntry->pData ? pEntry->pData : kEmpty);
}

LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo)
{
    if (!hResInfo)
        return 0;
    ResTable& table = Table();
    std::shared_lock lock(table.mutex);
    return reinterpret_cast<const ResEntry*>(hResInfo)->nSize;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}

int LoadString(HINSTANCE, UINT uID, char* lpBuffer, int cchBufferMax)
{
    if (!lpBuffer || cchBufferMax <= 0)
        return 0;
    ResTable& table = Table();
    std::shared_lock lock(table.mutex);
    const std::string* pText = FindString(table, uID);
    if (!pText) {
        lpBuffer[0] = '\0';
        return 0;
    }
    size_t n = pText->size();
    if (n > static_cast<size_t>(cchBufferMax - 1))
        n = static_cast<size_t>(cchBufferMax - 1);
    std::memcpy(lpBuffer, pText->data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}

CString LoadResString(UINT uID)
{
    CString str;
    LoadStringInto(str, uID);
    return str;
}

BOOL LoadStringInto(CString& str, UINT uID)
{
    ResTable& table = Table();
    std::shared_lock lock(table.mutex);
    const std::string* pText = FindString(table, uID);
    if (!pText)
        return FALSE;
    str = CString(*pText);
    return TRUE;
}
