#include "platform/win32/Registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"

namespace {

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxValueData = 16u << 20;    // per value
constexpr size_t kMaxFileSize = 256u << 20;    // the whole store
constexpr DWORD kDeleteAccess = 0x00010000;    // the standard right to delete a key
constexpr DWORD kAllAccess = 0xFFFFFFFF;

// The file: magic, version, payload size and CRC-32 of the payload, then the payload (all little-endian).
const char kMagic[8] = {'Q', 'N', 'R', 'E', 'G', 'D', 'A', 'T'};
constexpr DWORD kFileVersion = 1;
constexpr size_t kHeaderSize = 8 + 4 + 4 + 4;

// The predefined roots by their low 32 bits, less 0x80000000.
constexpr DWORD kRootIds[] = {0, 1, 2, 3, 5};
constexpr size_t kRootCount = sizeof kRootIds / sizeof kRootIds[0];

// Upper case in Windows-1252, so that names compare without regard to case.
char FoldChar(char ch)
{
    unsigned char b = static_cast<unsigned char>(ch);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 0x20);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A: return '\x8A';
    case 0x9C: return '\x8C';
    case 0x9E: return '\x8E';
    case 0xFF: return '\x9F';
    default: return ch;
    }
}

std::string Fold(std::string_view name)
{
    std::string s(name);
    for (char& c : s)
        c = FoldChar(c);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

ULONGLONG FileTimeNow()
{
    using namespace std::chrono;
    const ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;
    auto ticks = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return kUnixEpochAsFileTime + static_cast<ULONGLONG>(ticks);
}

FILETIME ToFileTime(ULONGLONG t)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

struct CRegValue {
    std::string m_name;
    DWORD m_type = REG_NONE;
    std::vector<BYTE> m_data;
};

struct CRegKey {
    std::string m_name;
    CRegKey* m_pParent = nullptr;
    std::map<std::string, std::shared_ptr<CRegKey>> m_subkeys;   // by folded name: case-blind order
    std::vector<CRegValue> m_values;                               // in the order first set
    ULONGLONG m_lastWrite = 0;
    size_t m_depth = 0;
    bool m_bVolatile = false;
    bool m_bDeleted = false;

    CRegValue* FindValue(std::string_view name)
    {
        for (CRegValue& v : m_values)
            if (SameName(v.m_name, name))
                return &v;
        return nullptr;
    }
    std::shared_ptr<CRegKey> FindSubkey(std::string_view name) const
    {
        auto it = m_subkeys.find(Fold(name));
        return it == m_subkeys.end() ? nullptr : it->second;
    }
};

void MarkDeleted(CRegKey& key)
{
    key.m_bDeleted = true;
    for (auto& [folded, pSub] : key.m_subkeys)
        MarkDeleted(*pSub);
}

// Splits "a\b\c" into its names; empty names (doubled or trailing separators) are skipped.
std::vector<std::string_view> SplitPath(const char* pszPath)
{
    std::vector<std::string_view> parts;
    std::string_view path = pszPath ? pszPath : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// ---- bytes in and out

class CWriter {
public:
    void U32(DWORD v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void U64(ULONGLONG v)
    {
        U32(static_cast<DWORD>(v));
        U32(static_cast<DWORD>(v >> 32));
    }
    void Bytes(const void* p, size_t n) { m_bytes.append(static_cast<const char*>(p), n); }
    void Text(const std::string& s)
    {
        U32(static_cast<DWORD>(s.size()));
        Bytes(s.data(), s.size());
    }
    std::string& Result() { return m_bytes; }

private:
    std::string m_bytes;
};

class CReader {
public:
    explicit CReader(std::string_view bytes) : m_bytes(bytes) {}
    size_t Left() const { return m_bytes.size() - m_pos; }
    bool U32(DWORD& v)
    {
        if (Left() < 4)
            return false;
        v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(m_bytes[m_pos + i]);
        m_pos += 4;
        return true;
    }
    bool U64(ULONGLONG& v)
    {
        DWORD lo, hi;
        if (!U32(lo) || !U32(hi))
            return false;
        v = (static_cast<ULONGLONG>(hi) << 32) | lo;
        return true;
    }
    bool Bytes(std::vector<BYTE>& out, size_t n)
    {
        if (n > Left())
            return false;
        out.assign(m_bytes.begin() + m_pos, m_bytes.begin() + m_pos + n);
        m_pos += n;
        return true;
    }
    // A length-prefixed run of bytes no longer than maxLength; the length is checked before anything is copied.
    bool Text(std::string& s, size_t maxLength)
    {
        DWORD n;
        if (!U32(n) || n > maxLength || n > Left())
            return false;
        s.assign(m_bytes.data() + m_pos, n);
        m_pos += n;
        return true;
    }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

DWORD Crc32(std::string_view bytes)
{
    static const std::array<DWORD, 256> kTable = [] {
        std::array<DWORD, 256> t{};
        for (DWORD i = 0; i < 256; ++i) {
            DWORD c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    DWORD crc = 0xFFFFFFFFu;
    for (char ch : bytes)
        crc = kTable[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void WriteKey(CWriter& w, const CRegKey& key)
{
    w.U64(key.m_lastWrite);
    w.U32(static_cast<DWORD>(key.m_values.size()));
    for (const CRegValue& v : key.m_values) {
        w.Text(v.m_name);
        w.U32(v.m_type);
        w.U32(static_cast<DWORD>(v.m_data.size()));
        w.Bytes(v.m_data.data(), v.m_data.size());
    }
    DWORD nSaved = 0;
    for (auto& [folded, pSub] : key.m_subkeys)
        nSaved += pSub->m_bVolatile ? 0 : 1;
    w.U32(nSaved);
    for (auto& [folded, pSub] : key.m_subkeys) {
        if (pSub->m_bVolatile)
            continue;
        w.Text(pSub->m_name);
        WriteKey(w, *pSub);
    }
}

// Fills key from the reader; false (with the reason) on anything out of shape.
bool ReadKey(CReader& r, CRegKey& key, const char*& pszWhy)
{
    if (!r.U64(key.m_lastWrite)) {
        pszWhy = "cut short";
        return false;
    }
    DWORD nValues;
    // Every value takes at least 12 bytes, so a count beyond that is damage, not a reason to allocate.
    if (!r.U32(nValues) || nValues > r.Left() / 12) {
        pszWhy = "bad value count";
        return false;
    }
    key.m_values.reserve(nValues);
    std::unordered_set<std::string> seen;
    for (DWORD i = 0; i < nValues; ++i) {
        CRegValue v;
        DWORD nData;
        if (!r.Text(v.m_name, kMaxValueNameLength) || !r.U32(v.m_type) || !r.U32(nData) || nData > r.Left() ||
            nData > kMaxValueData) {
            pszWhy = "bad value";
            return false;
        }
        if (!seen.insert(Fold(v.m_name)).second) {
            pszWhy = "value named twice";
            return false;
        }
        r.Bytes(v.m_data, nData);   // nData was checked against what is left
        key.m_values.push_back(std::move(v));
    }
    DWORD nSubkeys;
    // A subkey takes at least 21 bytes (name length, one character, time, two counts).
    if (!r.U32(nSubkeys) || nSubkeys > r.Left() / 21) {
        pszWhy = "bad subkey count";
        return false;
    }
    for (DWORD i = 0; i < nSubkeys; ++i) {
        auto pSub = std::make_shared<CRegKey>();
        if (!r.Text(pSub->m_name, kMaxKeyNameLength) || pSub->m_name.empty() ||
            pSub->m_name.find('\\') != std::string::npos) {
            pszWhy = "bad key name";
            return false;
        }
        pSub->m_pParent = &key;
        pSub->m_depth = key.m_depth + 1;
        if (pSub->m_depth > kMaxDepth) {
            pszWhy = "keys nested too deep";
            return false;
        }
        if (!key.m_subkeys.emplace(Fold(pSub->m_name), pSub).second) {
            pszWhy = "key named twice";
            return false;
        }
        if (!ReadKey(r, *pSub, pszWhy))
            return false;
    }
    return true;
}

// ---- the store

struct CRegHandle {
    std::shared_ptr<CRegKey> m_pKey;
    REGSAM m_access = 0;
};

class CRegistryStore {
public:
    // Changes made through handles that were never closed still reach the file.
    void SaveAtExit()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bExiting = true;
        if (m_bDirty)
            Save();
    }

    std::mutex& Mutex() { return m_mutex; }

    void EnsureLoaded()
    {
        if (m_bLoaded)
            return;
        if (!m_bPathChosen) {
            m_path = DefaultPath();
            m_bPathChosen = true;
            m_bDefaultPath = true;
        }
        Load();
    }

    void SetFile(const char* pszPath)
    {
        if (m_bLoaded && m_bDirty)
            Save();
        m_handles.clear();
        m_path = pszPath ? pszPath : "";
        m_bPathChosen = true;
        m_bDefaultPath = false;
        Load();
    }

    CString File()
    {
        EnsureLoaded();
        return CString(m_path);
    }

    // The key behind a handle; a predefined root always resolves.
    LONG Resolve(HKEY hKey, DWORD needed, CRegHandle*& pHandle)
    {
        EnsureLoaded();
        auto it = m_handles.find(reinterpret_cast<ULONG_PTR>(hKey));
        if (it == m_handles.end())
            return ERROR_INVALID_HANDLE;
        pHandle = &it->second;
        if (pHandle->m_pKey->m_bDeleted)
            return ERROR_KEY_DELETED;
        if ((pHandle->m_access & needed) != needed)
            return ERROR_ACCESS_DENIED;
        return ERROR_SUCCESS;
    }

    bool IsRoot(HKEY hKey) const
    {
        ULONG_PTR v = reinterpret_cast<ULONG_PTR>(hKey);
        for (DWORD id : kRootIds)
            if (v == RootValue(id))
                return true;
        return false;
    }

    HKEY NewHandle(std::shared_ptr<CRegKey> pKey, REGSAM access)
    {
        ULONG_PTR v = m_nextHandle;
        m_nextHandle += 4;
        m_handles[v] = CRegHandle{std::move(pKey), access & MAXIMUM_ALLOWED ? kAllAccess : access};
        return reinterpret_cast<HKEY>(v);
    }

    bool CloseHandle(HKEY hKey)
    {
        if (IsRoot(hKey))
            return true;
        return m_handles.erase(reinterpret_cast<ULONG_PTR>(hKey)) != 0;
    }

    // Notes a change made through hKey: the file is rewritten at once for a root key (nobody closes
    // those), otherwise when the key is closed or flushed.
    void Changed(HKEY hKey, CRegKey& key)
    {
        key.m_lastWrite = FileTimeNow();
        if (key.m_bVolatile)
            return;
        m_bDirty = true;
        if (IsRoot(hKey))
            Save();
    }

    void ChangedStructure() { m_bDirty = true; }

    bool SaveIfDirty() { return !m_bDirty || Save(); }

private:
    static ULONG_PTR RootValue(DWORD id)
    {
        return static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000000u + id)));
    }

    static std::string DefaultPath()
    {
        // Only the password database: the program reads no environment variables.
        const passwd* pw = getpwuid(getuid());
        if (!pw || !pw->pw_dir || !*pw->pw_dir)
            return {};
        return FromNativePath(std::string(pw->pw_dir) + "/.config/quarnel/registry.dat").str();
    }

    void Report(const std::string& text)
    {
        std::string line = "Registry: " + text + "\n";
        if (m_bExiting)
            std::fputs(line.c_str(), stderr);   // the debug sink may be gone at exit
        else
            OutputDebugString(line.c_str());
    }

    void Reset()
    {
        m_handles.clear();
        for (size_t i = 0; i < kRootCount; ++i) {
            m_roots[i] = std::make_shared<CRegKey>();
            m_handles[RootValue(kRootIds[i])] = CRegHandle{m_roots[i], kAllAccess};
        }
        m_bDirty = false;
    }

    void Load()
    {
        Reset();
        m_bLoaded = true;
        if (m_path.empty())
            return;
        std::string native = ToNativePath(m_path.c_str());
        std::FILE* pFile = std::fopen(native.c_str(), "rb");
        if (!pFile) {
            if (errno != ENOENT)
                Report("cannot read " + m_path + ": " + std::strerror(errno));
            return;
        }
        struct stat st;
        std::string bytes;
        bool bRead = fstat(fileno(pFile), &st) == 0 && S_ISREG(st.st_mode) &&
                     static_cast<unsigned long long>(st.st_size) <= kMaxFileSize;
        if (bRead) {
            bytes.resize(static_cast<size_t>(st.st_size));
            bRead = std::fread(bytes.data(), 1, bytes.size(), pFile) == bytes.size() && std::fgetc(pFile) == EOF;
        }
        std::fclose(pFile);
        if (!bRead) {
            Report("ignored " + m_path + ": not a readable file of at most 256 MiB");
            return;
        }
        const char* pszWhy = nullptr;
        if (!Parse(bytes, pszWhy)) {
            Reset();
            Report("ignored damaged file " + m_path + " (" + pszWhy + ")");
        }
    }

    bool Parse(std::string_view bytes, const char*& pszWhy)
    {
        if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
            pszWhy = "not a registry file";
            return false;
        }
        CReader header(bytes.substr(sizeof kMagic, kHeaderSize - sizeof kMagic));
        DWORD version, payloadSize, crc;
        header.U32(version);
        header.U32(payloadSize);
        header.U32(crc);
        if (version != kFileVersion) {
            pszWhy = "unknown version";
            return false;
        }
        std::string_view payload = bytes.substr(kHeaderSize);
        if (payloadSize != payload.size()) {
            pszWhy = "wrong length";
            return false;
        }
        if (Crc32(payload) != crc) {
            pszWhy = "checksum mismatch";
            return false;
        }
        CReader r(payload);
        DWORD nRoots;
        if (!r.U32(nRoots) || nRoots > kRootCount) {
            pszWhy = "bad root count";
            return false;
        }
        bool bSeen[kRootCount] = {};
        for (DWORD i = 0; i < nRoots; ++i) {
            DWORD id;
            size_t index = kRootCount;
            if (r.U32(id))
                for (size_t k = 0; k < kRootCount; ++k)
                    if (kRootIds[k] == id)
                        index = k;
            if (index == kRootCount || bSeen[index]) {
                pszWhy = "bad root";
                return false;
            }
            bSeen[index] = true;
            if (!ReadKey(r, *m_roots[index], pszWhy))
                return false;
        }
        if (r.Left()) {
            pszWhy = "bytes after the end";
            return false;
        }
        return true;
    }

    bool Save()
    {
        if (m_path.empty()) {
            Report("no file to save to");
            return false;
        }
        CWriter body;
        body.U32(static_cast<DWORD>(kRootCount));
        for (size_t i = 0; i < kRootCount; ++i) {
            body.U32(kRootIds[i]);
            WriteKey(body, *m_roots[i]);
        }
        const std::string& payload = body.Result();
        if (payload.size() > kMaxFileSize - kHeaderSize) {
            Report("not saved: the store has grown beyond 256 MiB");
            return false;
        }
        CWriter file;
        file.Bytes(kMagic, sizeof kMagic);
        file.U32(kFileVersion);
        file.U32(static_cast<DWORD>(payload.size()));
        file.U32(Crc32(payload));
        file.Bytes(payload.data(), payload.size());

        // Our own folder under the configuration folder may not exist yet; a folder given by the caller must.
        size_t slash = m_path.find_last_of("\\/");
        if (m_bDefaultPath && slash != std::string::npos && slash > 0)
            CreateDirectoryTree(m_path.substr(0, slash).c_str());
        if (!WriteFileAtomically(m_path.c_str(), file.Result().data(), file.Result().size())) {
            Report("cannot write " + m_path + " (error " + std::to_string(GetLastError()) + ")");
            return false;
        }
        m_bDirty = false;
        return true;
    }

    std::mutex m_mutex;
    std::string m_path;   // in the system's path form
    bool m_bPathChosen = false;
    bool m_bDefaultPath = false;
    bool m_bLoaded = false;
    bool m_bDirty = false;
    bool m_bExiting = false;
    std::shared_ptr<CRegKey> m_roots[kRootCount];
    std::unordered_map<ULONG_PTR, CRegHandle> m_handles;
    ULONG_PTR m_nextHandle = 0x1000;
};

// Never destroyed, so that destructors of other statics may still use the registry at exit; the
// exit handler only saves what is unsaved.
CRegistryStore& Store()
{
    static CRegistryStore* s_pStore = [] {
        auto* pStore = new CRegistryStore;
        std::atexit([] { Store().SaveAtExit(); });
        return pStore;
    }();
    return *s_pStore;
}

// Walks the names below key; ERROR_FILE_NOT_FOUND when one is missing.
LONG Walk(std::shared_ptr<CRegKey> pKey, const char* pszSubKey, std::shared_ptr<CRegKey>& pFound)
{
    for (std::string_view name : SplitPath(pszSubKey)) {
        pKey = pKey->FindSubkey(name);
        if (!pKey)
            return ERROR_FILE_NOT_FOUND;
    }
    pFound = std::move(pKey);
    return ERROR_SUCCESS;
}

// Copies a value's data in the way of RegQueryValueEx: size only, too small, or the bytes.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    if (!lpcbData)
        return ERROR_SUCCESS;
    LONG result = ERROR_SUCCESS;
    if (lpData) {
        if (*lpcbData < data.size())
            result = ERROR_MORE_DATA;
        else if (!data.empty())
            std::memcpy(lpData, data.data(), data.size());
    }
    *lpcbData = static_cast<DWORD>(data.size());
    return result;
}

// Copies a name with its terminator into a buffer of *lpcch characters; *lpcch becomes its length.
LONG CopyName(const std::string& name, LPSTR lpName, LPDWORD lpcch)
{
    if (!lpName || !lpcch)
        return ERROR_INVALID_PARAMETER;
    if (*lpcch < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

void EmptyClass(LPSTR lpClass, LPDWORD lpcchClass)
{
    if (lpcchClass) {
        if (lpClass && *lpcchClass)
            lpClass[0] = '\0';
        *lpcchClass = 0;
    }
}

// The RRF_RT_* bit of a stored type, 0 for the types only RRF_RT_ANY lets through.
DWORD RestrictionBit(DWORD type)
{
    switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    default: return 0;
    }
}

} // namespace
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, 0, pHandle))
        return r;
    std::shared_ptr<CRegKey> pKey;
    if (LONG r = Walk(pHandle->m_pKey, lpSubKey, pKey))
        return r;
    // A root opened with no subkey is handed back as it is.
    if (pKey == pHandle->m_pKey && store.IsRoot(hKey))
        *phkResult = hKey;
    else
        *phkResult = store.NewHandle(std::move(pKey), samDesired);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                     LPDWORD lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, 0, pHandle))
        return r;
    std::shared_ptr<CRegKey> pKey = pHandle->m_pKey;
    const REGSAM parentAccess = pHandle->m_access;
    const bool bVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
    const std::vector<std::string_view> names = SplitPath(lpSubKey);
    for (std::string_view name : names)
        if (name.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    if (pKey->m_depth + names.size() > kMaxDepth)
        return ERROR_INVALID_PARAMETER;

    bool bCreated = false;
    for (std::string_view name : names) {
        std::shared_ptr<CRegKey> pSub = pKey->FindSubkey(name);
        if (!pSub) {
            // Checked where the first key would be made, so a refusal leaves nothing half made.
            if (!(parentAccess & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            if (pKey->m_bVolatile && !bVolatile)
                return ERROR_CHILD_MUST_BE_VOLATILE;
            pSub = std::make_shared<CRegKey>();
            pSub->m_name = std::string(name);
            pSub->m_pParent = pKey.get();
            pSub->m_depth = pKey->m_depth + 1;
            pSub->m_bVolatile = bVolatile;
            pSub->m_lastWrite = FileTimeNow();
            pKey->m_subkeys.emplace(Fold(name), pSub);
            pKey->m_lastWrite = pSub->m_lastWrite;
            bCreated = true;
        }
        pKey = std::move(pSub);
    }
    if (bCreated && !bVolatile)
        store.ChangedStructure();
    if (lpdwDisposition)
        *lpdwDisposition = bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    if (names.empty() && store.IsRoot(hKey))
        *phkResult = hKey;
    else
        *phkResult = store.NewHandle(std::move(pKey), samDesired);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey)
{
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    store.EnsureLoaded();
    if (!store.CloseHandle(hKey))
        return ERROR_INVALID_HANDLE;
    store.SaveIfDirty();
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY hKey)
{
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, 0, pHandle))
        return r;
    return store.SaveIfDirty() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, KEY_QUERY_VALUE, pHandle))
        return r;
    const CRegValue* pValue = pHandle->m_pKey->FindValue(lpValueName ? lpValueName : "");
    if (!pValue)
        return ERROR_FILE_NOT_FOUND;
    if (lpType)
        *lpType = pValue->m_type;
    return CopyData(pValue->m_data, lpData, lpcbData);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    std::string_view name = lpValueName ? lpValueName : "";
    if ((!lpData && cbData) || name.size() > kMaxValueNameLength || cbData > kMaxValueData)
        return ERROR_INVALID_PARAMETER;
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, KEY_SET_VALUE, pHandle))
        return r;
    CRegKey& key = *pHandle->m_pKey;
    CRegValue* pValue = key.FindValue(name);
    if (!pValue) {
        key.m_values.push_back(CRegValue{std::string(name), dwType, {}});
        pValue = &key.m_values.back();
    }
    pValue->m_type = dwType;
    pValue->m_data.assign(lpData, lpData + cbData);
    store.Changed(hKey, key);
    return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, KEY_SET_VALUE, pHandle))
        return r;
    CRegKey& key = *pHandle->m_pKey;
    std::string_view name = lpValueName ? lpValueName : "";
    for (auto it = key.m_values.begin(); it != key.m_values.end(); ++it)
        if (SameName(it->m_name, name)) {
            key.m_values.erase(it);
            store.Changed(hKey, key);
            return ERROR_SUCCESS;
        }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, 0, pHandle))
        return r;
    std::shared_ptr<CRegKey> pKey;
    if (LONG r = Walk(pHandle->m_pKey, lpSubKey, pKey))
        return r;
    // An empty subkey names hKey's own key; roots and keys with subkeys stay.
    if (!pKey->m_pParent || !pKey->m_subkeys.empty())
        return ERROR_ACCESS_DENIED;
    CRegKey& parent = *pKey->m_pParent;
    MarkDeleted(*pKey);
    parent.m_subkeys.erase(Fold(pKey->m_name));
    store.Changed(hKey, parent);
    return ERROR_SUCCESS;
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey)
{
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    const bool bOwnKey = SplitPath(lpSubKey).empty();
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, bOwnKey ? kDeleteAccess | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE : 0, pHandle))
        return r;
    if (bOwnKey) {
        CRegKey& key = *pHandle->m_pKey;
        for (auto& [folded, pSub] : key.m_subkeys)
            MarkDeleted(*pSub);
        key.m_subkeys.clear();
        key.m_values.clear();
        store.Changed(hKey, key);
        return ERROR_SUCCESS;
    }
    std::shared_ptr<CRegKey> pKey;
    if (LONG r = Walk(pHandle->m_pKey, lpSubKey, pKey))
        return r;
    CRegKey& parent = *pKey->m_pParent;
    MarkDeleted(*pKey);
    parent.m_subkeys.erase(Fold(pKey->m_name));
    store.Changed(hKey, parent);
    return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, KEY_ENUMERATE_SUB_KEYS, pHandle))
        return r;
    const auto& subkeys = pHandle->m_pKey->m_subkeys;
    if (dwIndex >= subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const CRegKey& sub = *std::next(subkeys.begin(), dwIndex)->second;
    if (LONG r = CopyName(sub.m_name, lpName, lpcchName))
        return r;
    EmptyClass(lpClass, lpcchClass);
    if (lpftLastWriteTime)
        *lpftLastWriteTime = ToFileTime(sub.m_lastWrite);
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, KEY_QUERY_VALUE, pHandle))
        return r;
    const auto& values = pHandle->m_pKey->m_values;
    if (dwIndex >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const CRegValue& value = values[dwIndex];
    if (LONG r = CopyName(value.m_name, lpValueName, lpcchValueName))
        return r;
    if (lpType)
        *lpType = value.m_type;
    return CopyData(value.m_data, lpData, lpcbData);
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime)
{
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, KEY_QUERY_VALUE, pHandle))
        return r;
    const CRegKey& key = *pHandle->m_pKey;
    size_t maxSubKey = 0, maxValueName = 0, maxValue = 0;
    for (const auto& [folded, pSub] : key.m_subkeys)
        maxSubKey = std::max(maxSubKey, pSub->m_name.size());
    for (const CRegValue& v : key.m_values) {
        maxValueName = std::max(maxValueName, v.m_name.size());
        maxValue = std::max(maxValue, v.m_data.size());
    }
    EmptyClass(lpClass, lpcchClass);
    if (lpcSubKeys)
        *lpcSubKeys = static_cast<DWORD>(key.m_subkeys.size());
    if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSubKey);
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcValues)
        *lpcValues = static_cast<DWORD>(key.m_values.size());
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = static_cast<DWORD>(maxValueName);
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = static_cast<DWORD>(maxValue);
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = ToFileTime(key.m_lastWrite);
    return ERROR_SUCCESS;
}

LONG RegGetValueA(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                  LPDWORD pcbData)
{
    const DWORD allowed = dwFlags & RRF_RT_ANY;
    // Windows asks for RRF_NOEXPAND with the expandable type.
    if (!allowed || (pvData && !pcbData) ||
        ((allowed & RRF_RT_REG_EXPAND_SZ) && allowed != RRF_RT_ANY && !(dwFlags & RRF_NOEXPAND)))
        return ERROR_INVALID_PARAMETER;
    const DWORD cbBuffer = pcbData ? *pcbData : 0;
    LONG result;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    {
        CRegistryStore& store = Store();
        std::lock_guard<std::mutex> lock(store.Mutex());
        const bool bOwnKey = SplitPath(lpSubKey).empty();
        CRegHandle* pHandle;
        std::shared_ptr<CRegKey> pKey;
        const CRegValue* pValue = nullptr;
        if (!(result = store.Resolve(hKey, bOwnKey ? KEY_QUERY_VALUE : 0, pHandle)) &&
            !(result = Walk(pHandle->m_pKey, lpSubKey, pKey))) {
            pValue = pKey->FindValue(lpValue ? lpValue : "");
            result = pValue ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        }
        if (pValue) {
            type = pValue->m_type;
            data = pValue->m_data;
        }
    }
    if (result == ERROR_SUCCESS) {
        // Never expanded: without RRF_NOEXPAND an expandable string is handed out as a plain one.
        if (type == REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND))
            type = REG_SZ;
        const DWORD bit = RestrictionBit(type);
        // RRF_RT_ANY restricts nothing, not even sizes.
        const bool bWrongSize = (type == REG_DWORD && (allowed & RRF_RT_REG_DWORD) && data.size() != 4) ||
                                (type == REG_QWORD && (allowed & RRF_RT_REG_QWORD) && data.size() != 8) ||
                                (type == REG_BINARY && allowed == RRF_RT_DWORD && data.size() != 4) ||
                                (type == REG_BINARY && allowed == RRF_RT_QWORD && data.size() != 8);
        if (allowed != RRF_RT_ANY && !(allowed & bit))
            result = ERROR_UNSUPPORTED_TYPE;
        else if (allowed != RRF_RT_ANY && bWrongSize)
            result = ERROR_DATATYPE_MISMATCH;
    }
    if (result == ERROR_SUCCESS) {
        // Strings come out terminated even when they were stored without.
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
            if (data.empty() || data.back() != 0)
                data.push_back(0);
            if (type == REG_MULTI_SZ && (data.size() < 2 || data[data.size() - 2] != 0))
                data.push_back(0);
        }
        if (pdwType)
            *pdwType = type;
        result = CopyData(data, static_cast<LPBYTE>(pvData), pcbData);
    }
    if (result != ERROR_SUCCESS && (dwFlags & RRF_ZEROONFAILURE) && pvData)
        std::memset(pvData, 0, cbBuffer);
    return result;
}

namespace {

bool ReadValue(HKEY hRoot, const char* pszSubKey, const char* pszName, DWORD& type, std::vector<BYTE>& data)
{
    HKEY hKey;
    if (RegOpenKeyExA(hRoot, pszSubKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return false;
    LONG r;
    DWORD cb = 0;
    // Another thread may grow the value between the size and the read: ask again.
    while ((r = RegQueryValueExA(hKey, pszName, nullptr, &type, nullptr, &cb)) == ERROR_SUCCESS) {
        data.resize(cb);
        r = RegQueryValueExA(hKey, pszName, nullptr, &type, data.data(), &cb);
        if (r != ERROR_MORE_DATA)
            break;
    }
    RegCloseKey(hKey);
    if (r != ERROR_SUCCESS)
        return false;
    data.resize(cb);
    return true;
}

bool WriteValue(HKEY hRoot, const char* pszSubKey, const char* pszName, DWORD type, const void* pData, DWORD cbData)
{
    HKEY hKey;
    if (RegCreateKeyExA(hRoot, pszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueExA(hKey, pszName, 0, type, static_cast<const BYTE*>(pData), cbData);
    RegCloseKey(hKey);
    return r == ERROR_SUCCESS && RegistryFlush();
}

} // namespace

bool RegistryReadString(HKEY hRoot, const char* pszSubKey, const char* pszName, CString& strValue)
{
    DWORD type;
    std::vector<BYTE> data;
    if (!ReadValue(hRoot, pszSubKey, pszName, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    size_t length = 0;
    while (length < data.size() && data[length])
        ++length;
    strValue = CString(std::string(reinterpret_cast<const char*>(data.data()), length));
    return true;
}

bool RegistryWriteString(HKEY hRoot, const char* pszSubKey, const char* pszName, const char* pszValue)
{
    std::string_view text = pszValue ? pszValue : "";
    if (text.size() >= kMaxValueData)
        return false;
    return WriteValue(hRoot, pszSubKey, pszName, REG_SZ, pszValue ? pszValue : "", static_cast<DWORD>(text.size() + 1));
}

bool RegistryReadDword(HKEY hRoot, const char* pszSubKey, const char* pszName, DWORD& dwValue)
{
    DWORD type;
    std::vector<BYTE> data;
    if (!ReadValue(hRoot, pszSubKey, pszName, type, data) || (type != REG_DWORD && type != REG_BINARY) ||
        data.size() != 4)
        return false;
    dwValue = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    return true;
}

bool RegistryWriteDword(HKEY hRoot, const char* pszSubKey, const char* pszName, DWORD dwValue)
{
    const BYTE bytes[4] = {BYTE(dwValue), BYTE(dwValue >> 8), BYTE(dwValue >> 16), BYTE(dwValue >> 24)};
    return WriteValue(hRoot, pszSubKey, pszName, REG_DWORD, bytes, 4);
}

bool RegistryReadBinary(HKEY hRoot, const char* pszSubKey, const char* pszName, std::vector<BYTE>& data)
{
    DWORD type;
    std::vector<BYTE> read;
    if (!ReadValue(hRoot, pszSubKey, pszName, type, read))
        return false;
    data = std::move(read);
    return true;
}

bool RegistryWriteBinary(HKEY hRoot, const char* pszSubKey, const char* pszName, const void* pData, DWORD cbData)
{
    return WriteValue(hRoot, pszSubKey, pszName, REG_BINARY, pData, cbData);
}

void SetRegistryFile(const char* pszPath)
{
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    store.SetFile(pszPath);
}

CString GetRegistryFile()
{
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    return store.File();
}

bool RegistryFlush()
{
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    store.EnsureLoaded();
    return store.SaveIfDirty();
}
