#include "plugin/Paths.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/win32/FileSystem.h"
#include "plugin/AppInfo.h"
#include "plugin/RunMode.h"

namespace {

const char kReservedNameChars[] = "\\/:*?\"<>|";
const int kMaxUniqueAttempts = 100000;

bool IsSep(char c) { return c == '\\' || c == '/'; }

int LastSep(const CString& path)
{
    size_t pos = path.str().find_last_of("\\/");
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// folder + '/' + name, without doubling a separator; an empty folder gives the name alone.
CString JoinPath(const CString& folder, const CString& name)
{
    if (folder.IsEmpty())
        return name;
    if (IsSep(folder.str().back()))
        return folder + name;
    return folder + "/" + name;
}

// A fixed name under a base folder that may be unknown: never a path at the root.
CString Below(const CString& base, const char* pszName) { return base.IsEmpty() ? CString() : JoinPath(base, pszName); }

CString Slashed(CString path)
{
    path.Replace('\\', '/');
    return path;
}

bool IsSymlink(const CString& path)
{
    struct stat st;
    return lstat(ToNativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Opens a regular file for reading and takes a shared lock on its open description, the nearest
// thing to a Windows deny-write open: a writer that holds a write lock makes it fail. The lock
// goes with the close. -1 when the file cannot be opened that way.
int OpenDenyWrite(const CString& path)
{
    std::string native = ToNativePath(path);
    // Non-blocking so that a FIFO in the path cannot hang the open.
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads up to n bytes; the count read, or -1 on a read error before anything arrived.
long ReadUpTo(int fd, char* p, size_t n)
{
    size_t total = 0;
    while (total < n) {
        ssize_t got = read(fd, p + total, n - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return total ? static_cast<long>(total) : -1;
        }
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    return static_cast<long>(total);
}

// The names in a folder in listing order, dot entries left out. False when the folder cannot
// be listed (missing, unreadable, or a path too long for the listing call).
template <class F>
bool ForEachEntry(const CString& folder, F&& fn)
{
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(JoinPath(folder, "*").GetString(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do {
        CString name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        fn(name, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFile(h, &fd));
    FindClose(h);
    return true;
}

// The real location of a path whose last parts may not exist yet: the deepest existing ancestor
// resolved, the rest appended as written. Empty when even that cannot be had.
std::string ResolveLoosely(const CString& path)
{
    CString full = GetFullPath(path);
    std::string native = ToNativePath(full);
    if (native.empty() || native[0] != '/')
        return std::string();
    std::string rest;
    std::string head = native;
    while (true) {
        char* pResolved = realpath(head.c_str(), nullptr);
        if (pResolved) {
            std::string out = pResolved;
            free(pResolved);
            if (!rest.empty())
                out += (out == "/" ? "" : "/") + rest;
            return out;
        }
        size_t slash = head.find_last_of('/');
        if (slash == std::string::npos)
            return std::string();
        std::string part = head.substr(slash + 1);
        if (!part.empty())
            rest = rest.empty() ? part : part + "/" + rest;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

bool CopyTree(const CString& source, const CString& destination, bool bOverwrite)
{
    if (!CreateFolderPath(destination))
        return false;
    bool bAllDone = true;
    bool bListed = ForEachEntry(source, [&](const CString& name, bool bFolder) {
        CString from = JoinPath(source, name);
        CString to = JoinPath(destination, name);
        if (bFolder) {
            if (!IsSymlink(from))
                bAllDone = CopyTree(from, to, bOverwrite) && bAllDone;
            return;
        }
        if (!bOverwrite && PathFileExists(to.GetString()))
            return;
        if (!CopyFile(from.GetString(), to.GetString(), FALSE))
            bAllDone = false;
    });
    return bListed && bAllDone;
}

bool HasListedExtension(const CString& name, const std::vector<CString>& extensions)
{
    CString stem = name;
    CString ext = StripFileExtension(stem);
    if (ext.IsEmpty())
        return false;
    for (const CString& wanted : extensions)
        if (ext.CompareNoCase(wanted) == 0)
            return true;
    return false;
}

// relative uses '\' (it names the file inside the program's own trees); absolute is a real path.
void CollectFilesBelow(const CString& folder, const CString& relative, std::vector<CString>& list,
                       const std::vector<CString>& extensions, bool bAbsolute, int depthLeft)
{
    ForEachEntry(folder, [&](const CString& name, bool bFolder) {
        CString path = JoinPath(folder, name);
        CString rel = relative.IsEmpty() ? name : relative + "\\" + name;
        if (bFolder) {
            if (depthLeft != 0 && !IsSymlink(path))
                CollectFilesBelow(path, rel, list, extensions, bAbsolute, depthLeft < 0 ? -1 : depthLeft - 1);
            return;
        }
        if (HasListedExtension(name, extensions))
            list.push_back(bAbsolute ? Slashed(path) : rel);
    });
}

std::mutex g_moduleFoldersMutex;
std::map<std::string, CString> g_moduleFolders;

std::mutex g_userDataMutex;
std::optional<CString> g_userDataFolder;

CString FolderOfFile(const char* pszFile, DWORD n)
{
    if (n == 0 || n >= MAX_PATH * 16)
        return CString();
    CString file(pszFile, static_cast<int>(n));
    int sep = LastSep(file);
    if (sep < 0)
        return CString();
    return sep == 0 ? CString("/") : file.Left(sep);
}

} // namespace

// --- files

bool FileExists(const CString& path)
{
    DWORD attrs = GetFileAttributes(path.GetString());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFileReadable(const CString& path)
{
    if (!FileExists(path))
        throw CPathError("Assumed existing file, actually doesn't exist");
    int fd = OpenDenyWrite(path);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool ReadTextFile(const CString& path, CString& text)
{
    int fd = OpenDenyWrite(path);
    if (fd < 0)
        return false;
    // The file is taken in pieces of 100 bytes, each up to its own first zero byte; a zero ends
    // its piece, not the file. The buffer holds whole pieces, and only the last read is short.
    constexpr size_t kPiece = 100;
    std::string bytes;
    char buffer[40 * kPiece];
    bool bOk = true;
    while (true) {
        long got = ReadUpTo(fd, buffer, sizeof buffer);
        if (got < 0) {
            bOk = false;
            break;
        }
        if (got == 0)
            break;
        const size_t n = static_cast<size_t>(got);
        for (size_t at = 0; at < n; at += kPiece) {
            const size_t size = std::min(kPiece, n - at);
            const void* pZero = memchr(buffer + at, 0, size);
            bytes.append(buffer + at, pZero ? static_cast<const char*>(pZero) - (buffer + at) : size);
        }
        if (n < sizeof buffer)
            break;
    }
    close(fd);
    if (!bOk)
        return false;
    text.str() += bytes;
    return true;
}

void ReadFileToBuffer(const CString& path, void* pBuffer, int& n)
{
    if (!pBuffer || n <= 0) {
        n = -1;
        return;
    }
    int fd = OpenDenyWrite(path);
    if (fd < 0) {
        n = -1;
        return;
    }
    long got = ReadUpTo(fd, static_cast<char*>(pBuffer), static_cast<size_t>(n));
    close(fd);
    n = static_cast<int>(got);
}

bool CreateFolderPath(const CString& folder)
{
    if (folder.IsEmpty())
        return false;
    CreateDirectoryTree(folder.GetString());
    return PathIsDirectory(folder.GetString()) != FALSE;
}

// --- path text

CString GetFolderPart(const CString& path)
{
    int sep = LastSep(path);
    return sep < 0 ? CString() : path.Left(sep);
}

CString GetFileNamePart(const CString& path)
{
    int sep = LastSep(path);
    return sep < 0 ? path : path.Mid(sep + 1);
}

CString StripFileExtension(CString& path)
{
    int dot = path.ReverseFind('.');
    if (dot < 0 || dot < LastSep(path))
        return CString();
    CString ext = path.Mid(dot);
    path.Truncate(dot);
    return ext;
}

void StripFileExtension(CString& path, CString& ext) { ext = StripFileExtension(path); }

CString GetFullPath(const CString& path)
{
    if (path.IsEmpty())
        return path;
    DWORD need = GetFullPathName(path.GetString(), 0, nullptr, nullptr);
    if (need == 0)
        return path;
    std::string buf(need, '\0');
    DWORD got = GetFullPathName(path.GetString(), need, buf.data(), nullptr);
    if (got == 0 || got >= need)
        return path;
    buf.resize(got);
    return Slashed(CString(buf));
}

CString AddTrailingBackslash(const CString& path)
{
    if (path.IsEmpty() || IsSep(path.str().back()))
        return path;
    return path + "/";
}

// --- file names

CString StripReservedFileNameChars(const CString& name)
{
    std::string out;
    out.reserve(name.str().size());
    for (char c : name.str())
        if (!std::strchr(kReservedNameChars, c) || c == '\0')
            out.push_back(c);
    return CString(std::move(out));
}

CString MakeSafeFileName(const CString& name)
{
    static const char* const kDevices[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                           "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                           "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    CString base = name;
    StripFileExtension(base);
    base.MakeLower();
    std::string out = name.str();
    for (const char* pszDevice : kDevices)
        if (base.str() == pszDevice) {   // whole text: a zero byte must not end the name here
            out = "fn_" + out;
            break;
        }
    for (char& c : out)
        if (c == '\0' || c == '\t' || c == '\n' || c == '\r' || std::strchr(kReservedNameChars, c))
            c = '_';
    // A leading dot would hide the file, or make "." and ".." of it.
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    return CString(std::move(out));
}

CString MakeUniqueFileName(const CString& folder, CString& name, const CString& ext)
{
    CString stem = StripReservedFileNameChars(name);
    for (int i = 0; i < kMaxUniqueAttempts; ++i) {
        CString candidate = stem;
        if (i > 0)
            candidate.AppendFormat("-%d", i);
        if (!PathFileExists(JoinPath(folder, candidate + ext).GetString())) {
            name = candidate;
            return name;
        }
    }
    name.Empty();
    return name;
}

CString MakeExportTargetPath(const CString& folder, const CString& name, const CString& suffix, const char* pszExt)
{
    CString cleanName = StripReservedFileNameChars(name);
    if (cleanName.IsEmpty())
        cleanName = "noname";
    return JoinPath(folder, cleanName + StripReservedFileNameChars(suffix) + (pszExt ? pszExt : ""));
}

void RegisterModuleFolder(const CString& folderKind, const CString& folder)
{
    std::lock_guard<std::mutex> lock(g_moduleFoldersMutex);
    if (folder.IsEmpty())
        g_moduleFolders.erase(folderKind.str());
    else
        g_moduleFolders[folderKind.str()] = folder;
}

CString MakeModuleFilePath(const CString& name, const CString& folderKind)
{
    CString folder;
    if (folderKind == "User") {
        folder = Below(GetUserModulesFolder(), "User");
    } else if (folderKind == "System") {
        folder = Below(GetModulesFolder(), "System");
    } else if (folderKind == "Deleted Modules") {
        folder = Below(GetUserModulesFolder(), "Deleted Modules");
    } else {
        std::lock_guard<std::mutex> lock(g_moduleFoldersMutex);
        auto it = g_moduleFolders.find(folderKind.str());
        folder = it != g_moduleFolders.end() ? it->second : GetModulesFolder();
    }
    if (folder.IsEmpty())
        return CString();
    CString unique = name.IsEmpty() ? CString("noname") : name;
    if (MakeUniqueFileName(folder, unique, ".hom").IsEmpty())
        return CString();
    return JoinPath(folder, unique + ".hom");
}

// --- folder trees

void CollectSubfolders(const CString& folder, std::vector<CString>& paths, std::vector<int>& depths, int depth)
{
    ForEachEntry(folder, [&](const CString& name, bool bFolder) {
        CString path = JoinPath(folder, name);
        if (!bFolder || IsSymlink(path))
            return;
        paths.push_back(path);
        depths.push_back(depth + 1);
        CollectSubfolders(path, paths, depths, depth + 1);
    });
}

void CollectFilesRecursive(const CString& base, std::vector<CString>& list, const std::vector<CString>& extensions,
                           bool bAbsolute, const CString& subfolder, int depth)
{
    CString relative = subfolder;
    relative.Replace('/', '\\');
    relative.Trim('\\');
    CString start = relative.IsEmpty() ? base : JoinPath(base, Slashed(relative));
    CollectFilesBelow(start, relative, list, extensions, bAbsolute, depth);
}

bool CopyFolderRecursive(const CString& source, const CString& destination, bool bOverwrite)
{
    if (!PathIsDirectory(source.GetString()) || destination.IsEmpty())
        return false;
    std::string from = ResolveLoosely(source);
    std::string to = ResolveLoosely(destination);
    if (from.empty() || to.empty())
        return false;
    // A copy into itself would find its own output and never end.
    if (to == from || (to.size() > from.size() && to.compare(0, from.size(), from) == 0 &&
                       (from == "/" || to[from.size()] == '/')))
        return false;
    return CopyTree(source, destination, bOverwrite);
}

bool GetFreeDiskSpace(const CString& folder, int& nKiB, int& nMiB, float& fGiB)
{
    if (folder.IsEmpty())
        return false;
    struct statvfs vfs;
    if (statvfs(ToNativePath(folder).c_str(), &vfs) != 0)
        return false;
    // What this user may still write, which is what a save needs (root's reserve left out).
    unsigned long long bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    unsigned long long kib = bytes / 1024;
    unsigned long long mib = bytes / (1024ULL * 1024);
    nKiB = kib > INT_MAX ? INT_MAX : static_cast<int>(kib);
    nMiB = mib > INT_MAX ? INT_MAX : static_cast<int>(mib);
    fGiB = static_cast<float>(static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    return true;
}

// --- the program's folders

namespace {
std::mutex g_appFolderMutex;
CString g_appFolderOverride;
}  // namespace

void SetAppFolderForTests(const CString& folder)
{
    std::lock_guard<std::mutex> lock(g_appFolderMutex);
    g_appFolderOverride = folder;
}

CString GetAppFolder()
{
    if (GetRunMode() != kRunModeEditor)
        return CString();
    {
        std::lock_guard<std::mutex> lock(g_appFolderMutex);
        if (!g_appFolderOverride.IsEmpty())
            return g_appFolderOverride;
    }
    char path[MAX_PATH * 16];
    return FolderOfFile(path, GetModuleFileName(nullptr, path, sizeof path));
}

CString GetPluginFolder()
{
    HMODULE h = GetModuleHandleFromAddress(reinterpret_cast<const void*>(&GetPluginFolder));
    if (!h)
        return CString();
    char path[MAX_PATH * 16];
    return FolderOfFile(path, GetModuleFileName(h, path, sizeof path));
}

CString GetHomeFolder()
{
    std::string home;
    if (const char* pszHome = getenv("HOME"))
        home = pszHome;
    if (home.empty() || home[0] != '/') {
        home.clear();
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::string buf(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
        struct passwd pw;
        struct passwd* pResult = nullptr;
        if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &pResult) == 0 && pResult && pResult->pw_dir)
            home = pResult->pw_dir;
        if (home.empty() || home[0] != '/')
            return CString();
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return FromNativePath(home);
}

CString GetShellFolderPath(int id)
{
    const char* pszBelowHome = nullptr;
    switch (id) {
    case 5: pszBelowHome = "Documents"; break;
    case 26: pszBelowHome = ".local/share"; break;
    default: return CString();   // program files (38, 42) have no per-user counterpart here
    }
    CString folder = Below(GetHomeFolder(), pszBelowHome);
    if (folder.IsEmpty() || !CreateFolderPath(folder))
        return CString();
    return folder;
}

CString GetDocumentsPath()
{
    CString folder = GetShellFolderPath(5);
    return folder.IsEmpty() ? GetAppFolder() : folder;
}

CString GetAppDataPath()
{
    CString folder = GetShellFolderPath(26);
    return folder.IsEmpty() ? GetAppFolder() : folder;
}

CString GetUserDataFolder()
{
    std::lock_guard<std::mutex> lock(g_userDataMutex);
    if (g_userDataFolder)
        return *g_userDataFolder;
    CString folder = Below(GetShellFolderPath(26), GetProductName().GetString());
    if (folder.IsEmpty() || !CreateFolderPath(folder))
        folder = GetAppFolder();
    // An empty answer is not kept: a later call, once the run mode or home is known, may do better.
    if (!folder.IsEmpty())
        g_userDataFolder = folder;
    return folder;
}

bool HasUserDataFolder() { return !GetUserDataFolder().IsEmpty(); }

void ForgetUserDataFolder()
{
    std::lock_guard<std::mutex> lock(g_userDataMutex);
    g_userDataFolder.reset();
}

CString GetModulesFolder() { return Below(GetAppFolder(), "Modules"); }
CString GetUserModulesFolder() { return Below(GetUserDataFolder(), "Modules"); }

CString GetIconFilePath() { return Below(GetAppFolder(), "icon.ico"); }
CString GetExeTemplatePath(bool b64) { return Below(GetAppFolder(), b64 ? "exe_64.dll" : "exe_32.dll"); }
CString GetVst2TemplatePath(bool b64) { return Below(GetAppFolder(), b64 ? "vst2_64.dll" : "vst2_32.dll"); }
CString GetVst3TemplatePath(bool b64) { return Below(GetAppFolder(), b64 ? "vst3_64.dll" : "vst3_32.dll"); }
CString GetPackerPath() { return Below(GetAppFolder(), "upx"); }
CString GetHostProgramPath(bool b64) { return b64 ? Below(GetAppFolder(), "quarnel-host") : CString(); }
