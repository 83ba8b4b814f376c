#include "platform/win32/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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

#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"

namespace {

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxValueData = 16u << 20;    // per value
constexpr size_t kMaxFileSize = 256u << 20;    // the whole file
constexpr size_t kMaxPendingChanges = 4096;    // beyond this many unsaved changes the file is written anyway
constexpr DWORD kDeleteAccess = 0x00010000;    // the standard right to delete a key
constexpr DWORD kAllAccess = 0xFFFFFFFF;

constexpr std::string_view kFirstLine = "QNREG 1";
constexpr std::string_view kFileTag = "QNREG ";

// The predefined roots by their low 32 bits less 0x80000000, with their section names.
struct CRootInfo {
    DWORD id;
    const char* pszName;
};
constexpr CRootInfo kRoots[] = {
    {0, "HKEY_CLASSES_ROOT"}, {1, "HKEY_CURRENT_USER"}, {2, "HKEY_LOCAL_MACHINE"},
    {3, "HKEY_USERS"},        {5, "HKEY_CURRENT_CONFIG"},
};
constexpr size_t kRootCount = std::size(kRoots);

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

constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;

ULONGLONG FileTimeNow()
{
    using namespace std::chrono;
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

    bool operator==(const CRegValue&) const = default;
};

struct CRegKey {
    std::string m_name;
    CRegKey* m_pParent = nullptr;
    std::map<std::string, std::shared_ptr<CRegKey>> m_subkeys;   // by folded name: case-blind order
    std::vector<CRegValue> m_values;                               // in the order first set
    ULONGLONG m_lastWrite = 0;
    size_t m_depth = 0;
    size_t m_rootIndex = 0;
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
    // Replaces a value in place (its place in the order stays) or appends it.
    void SetValue(std::string_view name, DWORD type, std::vector<BYTE> data)
    {
        CRegValue* pValue = FindValue(name);
        if (!pValue) {
            m_values.push_back(CRegValue{std::string(name), type, {}});
            pValue = &m_values.back();
        }
        pValue->m_type = type;
        pValue->m_data = std::move(data);
    }
    bool EraseValue(std::string_view name)
    {
        for (auto it = m_values.begin(); it != m_values.end(); ++it)
            if (SameName(it->m_name, name)) {
                m_values.erase(it);
                return true;
            }
        return false;
    }
    std::shared_ptr<CRegKey> AddSubkey(std::string_view name, bool bVolatile, ULONGLONG stamp)
    {
        auto pSub = std::make_shared<CRegKey>();
        pSub->m_name = std::string(name);
        pSub->m_pParent = this;
        pSub->m_depth = m_depth + 1;
        pSub->m_rootIndex = m_rootIndex;
        pSub->m_bVolatile = bVolatile;
        pSub->m_lastWrite = stamp;
        m_subkeys.emplace(Fold(name), pSub);
        m_lastWrite = stamp;
        return pSub;
    }
};

using CRoots = std::array<std::shared_ptr<CRegKey>, kRootCount>;

CRoots MakeRoots()
{
    CRoots roots;
    for (size_t i = 0; i < kRootCount; ++i) {
        roots[i] = std::make_shared<CRegKey>();
        roots[i]->m_rootIndex = i;
    }
    return roots;
}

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

using CKeyPath = std::vector<std::string>;

CKeyPath PathOf(const CRegKey& key)
{
    CKeyPath names;
    for (const CRegKey* p = &key; p->m_pParent; p = p->m_pParent)
        names.push_back(p->m_name);
    std::reverse(names.begin(), names.end());
    return names;
}

CRegKey* FindPath(CRegKey& root, const CKeyPath& names)
{
    CRegKey* pKey = &root;
    for (const std::string& name : names) {
        auto it = pKey->m_subkeys.find(Fold(name));
        if (it == pKey->m_subkeys.end())
            return nullptr;
        pKey = it->second.get();
    }
    return pKey;
}

CRegKey* MakePath(CRegKey& root, const CKeyPath& names, ULONGLONG stamp)
{
    CRegKey* pKey = &root;
    for (const std::string& name : names) {
        std::shared_ptr<CRegKey> pSub = pKey->FindSubkey(name);
        pKey = pSub ? pSub.get() : pKey->AddSubkey(name, false, stamp).get();
    }
    return pKey;
}

// ---- the text file: "QNREG 1", then sections "[ROOT\key\path]" with lines "name<TAB>type<TAB>hex bytes"

bool NeedsEscape(unsigned char b) { return b == '%' || b == '\t' || b == ']' || b == '\n' || b < 0x20 || b > 0x7E; }

void AppendEscaped(std::string& out, std::string_view name)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (char ch : name) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (NeedsEscape(b)) {
            out += '%';
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        } else {
            out += ch;
        }
    }
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view text, std::string& out, size_t maxLength)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (out.size() >= maxLength)
            return false;
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        int hi = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
        if (lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool DecodeHex(std::string_view text, std::vector<BYTE>& data)
{
    if (text.size() % 2 || text.size() / 2 > kMaxValueData)
        return false;
    data.resize(text.size() / 2);
    for (size_t i = 0; i < data.size(); ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        data[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    return true;
}

bool ParseType(std::string_view text, DWORD& type)
{
    if (text.empty() || text.size() > 10)
        return false;
    ULONGLONG v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + static_cast<ULONGLONG>(ch - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    type = static_cast<DWORD>(v);
    return true;
}

// Fills empty roots from the file's text; false (with the reason) on anything out of shape.
bool ParseFile(std::string_view text, CRoots& roots, ULONGLONG stamp, const char*& pszWhy)
{
    if (text.empty() || text.back() != '\n') {
        pszWhy = text.empty() ? "empty" : "cut short";
        return false;
    }
    CRegKey* pSection = nullptr;
    bool bFirst = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);   // the text ends with one
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (bFirst) {
            bFirst = false;
            if (line == kFirstLine)
                continue;
            pszWhy = line.substr(0, kFileTag.size()) == kFileTag ? "unknown version" : "not a registry file";
            return false;
        }
        if (line.empty())
            continue;
        // Tabs are escaped in names, so a line with one holds a value.
        size_t tab = line.find('\t');
        if (tab != std::string_view::npos) {
            size_t tab2 = line.find('\t', tab + 1);
            std::string name;
            DWORD type = REG_NONE;
            std::vector<BYTE> data;
            if (!pSection || tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos ||
                !Unescape(line.substr(0, tab), name, kMaxValueNameLength) ||
                !ParseType(line.substr(tab + 1, tab2 - tab - 1), type) || !DecodeHex(line.substr(tab2 + 1), data)) {
                pszWhy = pSection ? "bad value line" : "value outside a key";
                return false;
            }
            pSection->SetValue(name, type, std::move(data));
            continue;
        }
        if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
            pszWhy = "bad line";
            return false;
        }
        std::string_view inner = line.substr(1, line.size() - 2);
        size_t sep = inner.find('\\');
        size_t rootIndex = kRootCount;
        for (size_t i = 0; i < kRootCount; ++i)
            if (SameName(inner.substr(0, sep), kRoots[i].pszName))
                rootIndex = i;
        if (rootIndex == kRootCount) {
            pszWhy = "unknown root";
            return false;
        }
        CKeyPath names;
        while (sep != std::string_view::npos) {
            size_t next = inner.find('\\', sep + 1);
            std::string_view part = inner.substr(sep + 1, next == std::string_view::npos ? next : next - sep - 1);
            std::string name;
            if (!Unescape(part, name, kMaxKeyNameLength) || name.empty() || name.find('\\') != std::string::npos ||
                names.size() >= kMaxDepth) {
                pszWhy = "bad key name";
                return false;
            }
            names.push_back(std::move(name));
            sep = next;
        }
        pSection = MakePath(*roots[rootIndex], names, stamp);
    }
    return true;
}

// A key gets a section of its own when it has values or when nothing below it would name it.
void AppendKey(std::string& out, const CRegKey& key, std::string& path)
{
    bool bSavedSubkeys = false;
    for (const auto& [folded, pSub] : key.m_subkeys)
        bSavedSubkeys |= !pSub->m_bVolatile;
    if (!key.m_values.empty() || (key.m_pParent && !bSavedSubkeys)) {
        out += "\n[";
        out += path;
        out += "]\n";
        static const char kDigits[] = "0123456789abcdef";
        for (const CRegValue& v : key.m_values) {
            AppendEscaped(out, v.m_name);
            out += '\t';
            out += std::to_string(v.m_type);
            out += '\t';
            for (BYTE b : v.m_data) {
                out += kDigits[b >> 4];
                out += kDigits[b & 15];
            }
            out += '\n';
        }
    }
    for (const auto& [folded, pSub] : key.m_subkeys) {
        if (pSub->m_bVolatile)
            continue;
        size_t length = path.size();
        path += '\\';
        AppendEscaped(path, pSub->m_name);
        AppendKey(out, *pSub, path);
        path.resize(length);
    }
}

std::string FormatFile(const CRoots& roots)
{
    std::string out(kFirstLine);
    out += '\n';
    for (size_t i = 0; i < kRootCount; ++i) {
        std::string path = kRoots[i].pszName;
        AppendKey(out, *roots[i], path);
    }
    return out;
}

// ---- unsaved changes, replayed onto a fresh read of the file before it is rewritten

enum class EChange { CreateKey, SetValue, DeleteValue, DeleteTree, ClearKey };

struct CRegChange {
    EChange m_kind;
    size_t m_root;
    CKeyPath m_path;
    std::string m_name;
    DWORD m_type = REG_NONE;
    std::vector<BYTE> m_data;
};

void ApplyChange(const CRegChange& c, CRoots& roots, ULONGLONG stamp)
{
    CRegKey& root = *roots[c.m_root];
    CRegKey* pKey = c.m_kind == EChange::CreateKey || c.m_kind == EChange::SetValue ? MakePath(root, c.m_path, stamp)
                                                                                     : FindPath(root, c.m_path);
    if (!pKey)
        return;
    switch (c.m_kind) {
    case EChange::CreateKey: break;
    case EChange::SetValue: pKey->SetValue(c.m_name, c.m_type, c.m_data); break;
    case EChange::DeleteValue: pKey->EraseValue(c.m_name); break;
    case EChange::DeleteTree:
        if (pKey->m_pParent)
            pKey->m_pParent->m_subkeys.erase(Fold(pKey->m_name));
        break;
    case EChange::ClearKey:
        pKey->m_values.clear();
        pKey->m_subkeys.clear();
        break;
    }
}

// Makes the cached key equal to the fresh one while keeping the cached nodes, so that open handles
// stay on their keys (or see them deleted), and keeping the cache's volatile keys.
void SyncKey(CRegKey& cached, CRegKey& fresh)
{
    if (cached.m_values != fresh.m_values) {
        cached.m_values = std::move(fresh.m_values);
        cached.m_lastWrite = fresh.m_lastWrite;
    }
    for (auto it = cached.m_subkeys.begin(); it != cached.m_subkeys.end();) {
        CRegKey& sub = *it->second;
        auto found = fresh.m_subkeys.find(it->first);
        if (sub.m_bVolatile) {
            ++it;
        } else if (found == fresh.m_subkeys.end()) {
            MarkDeleted(sub);
            it = cached.m_subkeys.erase(it);
        } else {
            sub.m_name = found->second->m_name;
            SyncKey(sub, *found->second);
            ++it;
        }
    }
    for (auto& [folded, pSub] : fresh.m_subkeys)
        if (!cached.m_subkeys.count(folded)) {
            pSub->m_pParent = &cached;
            cached.m_subkeys.emplace(folded, pSub);
        }
}

// ---- the file on disk

struct CFileState {
    bool m_bExists = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    off_t m_size = 0;
    long long m_mtimeNs = 0;

    static CFileState Of(const struct stat& st)
    {
        return CFileState{true, st.st_dev, st.st_ino, st.st_size,
                          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    }
    bool operator==(const CFileState&) const = default;
};

CFileState StatFile(const std::string& native)
{
    struct stat st;
    return stat(native.c_str(), &st) == 0 ? CFileState::Of(st) : CFileState{};
}

std::string HomeFolder()
{
    const char* pszHome = std::getenv("HOME");
    if (pszHome && *pszHome == '/')
        return pszHome;
    long n = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(n > 0 ? static_cast<size_t>(n) : 16384);
    passwd pw;
    passwd* pFound = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &pFound) == 0 && pFound && pFound->pw_dir &&
        *pFound->pw_dir)
        return pFound->pw_dir;
    return {};
}

// Our own folders are private: every missing one along the path is made with mode 0700.
void MakePrivateFolders(const std::string& native)
{
    for (size_t pos = native.find('/', 1); ; pos = native.find('/', pos + 1)) {
        std::string prefix = native.substr(0, pos);
        if (!prefix.empty())
            mkdir(prefix.c_str(), 0700);
        if (pos == std::string::npos)
            break;
    }
}

// Temp file beside the target (mode 0600), synced, renamed over it; state gets what was written.
bool WritePrivateFileAtomically(const std::string& native, const std::string& text, CFileState& state, int& err)
{
    std::string temp = native + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    bool ok = fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    struct stat st;
    ok = ok && fsync(fd) == 0 && fstat(fd, &st) == 0;
    err = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), native.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    state = CFileState::Of(st);
    size_t slash = native.find_last_of('/');
    int dirFd = open(slash == std::string::npos ? "." : (slash ? native.substr(0, slash).c_str() : "/"),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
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
    // Changes not yet saved still reach the file.
    void SaveAtExit()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bExiting = true;
        if (m_bLoaded)
            Flush();
    }

    std::mutex& Mutex() { return m_mutex; }

    // Reads the file at first use and again whenever another writer has replaced it.
    void EnsureCurrent()
    {
        if (!m_bPathChosen) {
            m_path = DefaultPath();
            m_bPathChosen = true;
            m_bDefaultPath = true;
        }
        if (!m_bLoaded) {
            Reset();
            m_bLoaded = true;
        }
        Refresh();
        // Bounds the memory held by a program that writes much and never flushes.
        if (m_changes.size() > kMaxPendingChanges && !m_path.empty())
            Flush();
    }

    // Null goes back to the default file, chosen at first use; "" keeps the store in memory only.
    void SetFile(const char* pszPath)
    {
        if (m_bLoaded)
            Flush();
        m_handles.clear();
        m_changes.clear();
        m_path = pszPath ? pszPath : "";
        m_bPathChosen = pszPath != nullptr;
        m_bDefaultPath = false;
        m_bLoaded = false;
    }

    CString File()
    {
        if (!m_bPathChosen) {
            m_path = DefaultPath();
            m_bPathChosen = true;
            m_bDefaultPath = true;
        }
        return CString(m_path);
    }

    // The key behind a handle; a predefined root always resolves.
    LONG Resolve(HKEY hKey, DWORD needed, CRegHandle*& pHandle)
    {
        EnsureCurrent();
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
        for (const CRootInfo& root : kRoots)
            if (v == RootValue(root.id))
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

    // Notes a change made to key (already done in the cache) for the next flush. Volatile keys are never saved.
    void Changed(CRegKey& key, EChange kind, std::string_view name = {}, DWORD type = REG_NONE,
                 const std::vector<BYTE>* pData = nullptr)
    {
        key.m_lastWrite = FileTimeNow();
        if (key.m_bVolatile)
            return;
        m_changes.push_back(CRegChange{kind, key.m_rootIndex, PathOf(key), std::string(name), type,
                                       pData ? *pData : std::vector<BYTE>()});
    }

    // Rewrites the file when there are unsaved changes: under the lock file, merged with a fresh read.
    bool Flush()
    {
        if (m_changes.empty())
            return true;
        if (m_path.empty()) {
            Report("no file to save to");
            return false;
        }
        const std::string native = ToNativePath(m_path.c_str());
        size_t slash = native.find_last_of('/');
        if (m_bDefaultPath && slash != std::string::npos && slash > 0)
            MakePrivateFolders(native.substr(0, slash));
        int lockFd = open((native + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd < 0) {
            Report("cannot lock " + m_path + ": " + std::strerror(errno));
            return false;
        }
        while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
        Refresh();
        const std::string text = FormatFile(m_roots);
        CFileState written;
        int err = 0;
        bool ok = text.size() <= kMaxFileSize && WritePrivateFileAtomically(native, text, written, err);
        if (ok) {
            m_state = written;
            m_bStateKnown = true;
            m_changes.clear();
        } else {
            Report("cannot write " + m_path + (err ? std::string(": ") + std::strerror(err) : ": beyond 256 MiB"));
        }
        flock(lockFd, LOCK_UN);
        close(lockFd);
        return ok;
    }

private:
    static ULONG_PTR RootValue(DWORD id)
    {
        return static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000000u + id)));
    }

    static std::string DefaultPath()
    {
        std::string home = HomeFolder();
        if (home.empty())
            return {};
        return FromNativePath(home + "/.config/Harrowind/Quarnel/registry.qnreg").str();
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
        m_changes.clear();
        m_roots = MakeRoots();
        for (size_t i = 0; i < kRootCount; ++i)
            m_handles[RootValue(kRoots[i].id)] = CRegHandle{m_roots[i], kAllAccess};
        m_bStateKnown = false;
    }

    // Re-reads the file when it is not the one last read or written; the unsaved changes are
    // replayed on top. A damaged or unreadable file is reported once and the cache kept.
    void Refresh()
    {
        if (m_path.empty())
            return;
        const std::string native = ToNativePath(m_path.c_str());
        CFileState now = StatFile(native);
        if (m_bStateKnown && now == m_state)
            return;
        m_bStateKnown = true;
        m_state = now;
        CRoots fresh = MakeRoots();
        if (now.m_bExists) {
            std::string text;
            int read = ReadWhole(native, text, m_state);
            if (read < 0)
                return;
            if (read == 0)
                text = std::string(kFirstLine) + "\n";   // gone between the look and the open
            const char* pszWhy = nullptr;
            ULONGLONG stamp = kUnixEpochAsFileTime + static_cast<ULONGLONG>(m_state.m_mtimeNs / 100);
            if (!ParseFile(text, fresh, stamp, pszWhy)) {
                Report("ignored damaged file " + m_path + " (" + pszWhy + ")");
                return;
            }
        }
        const ULONGLONG stamp = FileTimeNow();
        for (const CRegChange& change : m_changes)
            ApplyChange(change, fresh, stamp);
        for (size_t i = 0; i < kRootCount; ++i)
            SyncKey(*m_roots[i], *fresh[i]);
    }

    // 1 read, 0 missing, -1 unreadable. The size is checked before anything is allocated; state
    // gets what was read.
    int ReadWhole(const std::string& native, std::string& text, CFileState& state)
    {
        int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                return 0;
            Report("cannot read " + m_path + ": " + std::strerror(errno));
            return -1;
        }
        struct stat st;
        bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxFileSize;
        if (ok) {
            state = CFileState::Of(st);
            text.resize(static_cast<size_t>(st.st_size));
            size_t done = 0;
            while (done < text.size()) {
                ssize_t n = read(fd, text.data() + done, text.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ok = done == text.size();
        }
        close(fd);
        if (!ok)
            Report("ignored " + m_path + ": not a readable file of at most 256 MiB");
        return ok ? 1 : -1;
    }

    std::mutex m_mutex;
    std::string m_path;   // in the system's path form
    bool m_bPathChosen = false;
    bool m_bDefaultPath = false;
    bool m_bLoaded = false;
    bool m_bExiting = false;
    bool m_bStateKnown = false;
    CFileState m_state;   // of the file as last read or written
    CRoots m_roots;
    std::vector<CRegChange> m_changes;   // made since the file was last written
    std::unordered_map<ULONG_PTR, CRegHandle> m_handles;
    ULONG_PTR m_nextHandle = 0x1000;
};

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
            pSub = pKey->AddSubkey(name, bVolatile, FileTimeNow());
            bCreated = true;
        }
        pKey = std::move(pSub);
    }
    if (bCreated)
        store.Changed(*pKey, EChange::CreateKey);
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
    return store.CloseHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY hKey)
{
    CRegistryStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Mutex());
    CRegHandle* pHandle;
    if (LONG r = store.Resolve(hKey, 0, pHandle))
        return r;
    return store.Flush() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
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
    std::vector<BYTE> data(lpData, lpData + cbData);
    key.SetValue(name, dwType, data);
    store.Changed(key, EChange::SetValue, name, dwType, &data);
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
    if (!key.EraseValue(name))
        return ERROR_FILE_NOT_FOUND;
    store.Changed(key, EChange::DeleteValue, name);
    return ERROR_SUCCESS;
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
    store.Changed(*pKey, EChange::DeleteTree);
    CRegKey& parent = *pKey->m_pParent;
    MarkDeleted(*pKey);
    parent.m_subkeys.erase(Fold(pKey->m_name));
    parent.m_lastWrite = FileTimeNow();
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
        store.Changed(key, EChange::ClearKey);
        return ERROR_SUCCESS;
    }
    std::shared_ptr<CRegKey> pKey;
    if (LONG r = Walk(pHandle->m_pKey, lpSubKey, pKey))
        return r;
    store.Changed(*pKey, EChange::DeleteTree);
    CRegKey& parent = *pKey->m_pParent;
    MarkDeleted(*pKey);
    parent.m_subkeys.erase(Fold(pKey->m_name));
    parent.m_lastWrite = FileTimeNow();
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
    return store.Flush();
}
