#include "platform/win32/Guid.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

namespace {

const char kHex[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads n hex digits at p into v; false on a non-digit.
bool ReadHex(const char* p, int n, std::uint64_t& v)
{
    v = 0;
    for (int i = 0; i < n; ++i) {
        int d = HexValue(p[i]);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    return true;
}

// The 36 characters between the braces.
bool ParseBare(const char* p, GUID& g)
{
    static const int kDash[] = {8, 13, 18, 23};
    for (int pos : kDash)
        if (p[pos] != '-')
            return false;
    std::uint64_t v;
    if (!ReadHex(p, 8, v))
        return false;
    g.Data1 = static_cast<DWORD>(v);
    if (!ReadHex(p + 9, 4, v))
        return false;
    g.Data2 = static_cast<WORD>(v);
    if (!ReadHex(p + 14, 4, v))
        return false;
    g.Data3 = static_cast<WORD>(v);
    for (int i = 0; i < 8; ++i) {
        const char* q = p + (i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2));
        if (!ReadHex(q, 2, v))
            return false;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    return true;
}

bool ParseGuid(const char* psz, GUID& guid)
{
    guid = GUID_NULL;
    if (!psz || std::strlen(psz) != 38 || psz[0] != '{' || psz[37] != '}')
        return false;
    GUID g{};
    if (!ParseBare(psz + 1, g))
        return false;
    guid = g;
    return true;
}

// Wide text that is plain ASCII, narrowed; anything else becomes a character the parser rejects.
std::string NarrowAscii(const WCHAR* p)
{
    std::string s;
    for (; *p && s.size() < 64; ++p)
        s.push_back(*p < 0x80 ? static_cast<char>(*p) : '\x7f');
    return s;
}

} // namespace

HRESULT CoCreateGuid(GUID* pguid)
{
    if (!pguid)
        return E_INVALIDARG;
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return E_FAIL;
        }
        got += static_cast<size_t>(n);
    }
    GUID g;
    std::memcpy(&g, bytes, sizeof g);
    g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);       // version 4
    g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);     // RFC 4122 variant
    *pguid = g;
    return S_OK;
}

GUID NewGuid()
{
    GUID g;
    if (SUCCEEDED(CoCreateGuid(&g)))
        return g;
    static std::atomic<std::uint64_t> s_counter{0};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::uint64_t count = s_counter.fetch_add(1, std::memory_order_relaxed);
    g.Data1 = static_cast<DWORD>(ts.tv_nsec) ^ static_cast<DWORD>(count);
    g.Data2 = static_cast<WORD>(getpid());
    g.Data3 = static_cast<WORD>(0x4000 | ((count >> 32) & 0x0FFF));
    std::uint64_t seconds = static_cast<std::uint64_t>(ts.tv_sec);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<BYTE>((i < 4 ? seconds >> (8 * i) : count >> (8 * (i - 4))) & 0xFF);
    g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

CString GuidToString(REFGUID guid, bool bBraces)
{
    std::string s;
    s.reserve(38);
    auto put = [&s](std::uint64_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            s.push_back(kHex[(v >> (4 * i)) & 0xF]);
    };
    if (bBraces)
        s.push_back('{');
    put(guid.Data1, 8);
    s.push_back('-');
    put(guid.Data2, 4);
    s.push_back('-');
    put(guid.Data3, 4);
    s.push_back('-');
    put(guid.Data4[0], 2);
    put(guid.Data4[1], 2);
    s.push_back('-');
    for (int i = 2; i < 8; ++i)
        put(guid.Data4[i], 2);
    if (bBraces)
        s.push_back('}');
    return CString(std::move(s));
}

int StringFromGUID2(REFGUID rguid, WCHAR* lpsz, int cchMax)
{
    if (!lpsz || cchMax < 39)
        return 0;
    CString text = GuidToString(rguid);
    for (int i = 0; i < 38; ++i)
        lpsz[i] = static_cast<WCHAR>(text[i]);
    lpsz[38] = 0;
    return 39;
}

bool StringToGuid(const char* psz, GUID& guid) { return ParseGuid(psz, guid); }

HRESULT CLSIDFromString(const char* psz, CLSID* pclsid)
{
    if (!pclsid)
        return E_INVALIDARG;
    if (!psz) {
        *pclsid = CLSID_NULL;
        return S_OK;
    }
    return ParseGuid(psz, *pclsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(const WCHAR* lpsz, CLSID* pclsid)
{
    if (!lpsz)
        return CLSIDFromString(static_cast<const char*>(nullptr), pclsid);
    return CLSIDFromString(NarrowAscii(lpsz).c_str(), pclsid);
}

HRESULT IIDFromString(const WCHAR* lpsz, IID* piid)
{
    if (!piid)
        return E_INVALIDARG;
    if (!lpsz) {
        *piid = IID_NULL;
        return E_INVALIDARG;
    }
    return ParseGuid(NarrowAscii(lpsz).c_str(), *piid) ? S_OK : E_INVALIDARG;
}
