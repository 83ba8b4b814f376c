#include "platform/win32/FileSystem.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/win32/CodePage.h"
#include "platform/win32/Guid.h"

std::string ToNativePath(const char* pszPath)
{
    std::string s = AnsiToUtf8(pszPath ? pszPath : "");
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

CString FromNativePath(const std::string& native) { return CString(Utf8ToAnsi(native)); }

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

BOOL Fail(DWORD err)
{
    SetLastError(err);
    return FALSE;
}

// Copies text out the Win32 way: the length without the zero, or the size needed with it.
DWORD CopyOut(const std::string& s, char* pBuf, DWORD n)
{
    if (!pBuf || n <= s.size())
        return static_cast<DWORD>(s.size() + 1);
    std::memcpy(pBuf, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

std::string StripTrailingSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string ParentOf(const std::string& native)
{
    std::string s = StripTrailingSlashes(native);
    size_t pos = s.rfind('/');
    if (pos == std::string::npos)
        return ".";
    return pos == 0 ? "/" : s.substr(0, pos);
}

std::string BaseOf(const std::string& native)
{
    std::string s = StripTrailingSlashes(native);
    size_t pos = s.rfind('/');
    return pos == std::string::npos ? s : s.substr(pos + 1);
}

bool IsDir(const std::string& native)
{
    struct stat st;
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows tells a missing last component (file not found) from a missing folder on the way.
DWORD MissingError(const std::string& native)
{
    return IsDir(ParentOf(native)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD PathError(int err, const std::string& native)
{
    if (err == ENOENT)
        return MissingError(native);
    return Win32ErrorFromErrno(err);
}

BOOL FailErrno(const std::string& native) { return Fail(PathError(errno, native)); }

bool IsReadOnlyFile(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

FILETIME ToFileTime(std::int64_t sec, std::int64_t nsec)
{
    const std::int64_t k1601To1970 = 11644473600LL;
    std::uint64_t ticks = 0;
    if (sec + k1601To1970 >= 0)
        ticks = static_cast<std::uint64_t>(sec + k1601To1970) * 10000000ULL + static_cast<std::uint64_t>(nsec / 100);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

struct CEntryInfo {
    DWORD dwAttributes = 0;
    FILETIME ftCreation{}, ftAccess{}, ftWrite{};
    ULONGLONG nSize = 0;
};

DWORD AttributesOf(mode_t mode, const std::string& name)
{
    DWORD attrs;
    if (S_ISDIR(mode))
        attrs = FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(mode))
        attrs = FILE_ATTRIBUTE_ARCHIVE;   // Windows sets it on every file written
    else
        attrs = FILE_ATTRIBUTE_NORMAL;
    if (!S_ISDIR(mode) && !(mode & S_IWUSR))
        attrs |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attrs |= FILE_ATTRIBUTE_HIDDEN;
    return attrs;
}

// Follows symbolic links; a dangling one is described by itself. name decides the hidden flag.
bool StatEntry(int atFd, const char* path, const std::string& name, CEntryInfo& info)
{
    struct statx sx;
    unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (statx(atFd, path, 0, mask, &sx) != 0 && statx(atFd, path, AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        return false;
    info.dwAttributes = AttributesOf(sx.stx_mode, name);
    info.ftAccess = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    info.ftWrite = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info.ftCreation = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : info.ftWrite;
    info.nSize = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    return true;
}

bool StatPath(const char* pszPath, CEntryInfo& info)
{
    if (!pszPath || !*pszPath) {
        SetLastError(pszPath ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string native = ToNativePath(pszPath);
    if (!StatEntry(AT_FDCWD, native.c_str(), BaseOf(native), info)) {
        SetLastError(PathError(errno, native));
        return false;
    }
    return true;
}

// The separator a path is written with: its first one ('\\' when it has none).
char SeparatorStyle(const char* p)
{
    for (; p && *p; ++p)
        if (IsSep(*p))
            return *p;
    return '\\';
}

// TMPDIR, else the system default; no other variable (TMP, TEMP) is consulted.
std::filesystem::path TempFolder(std::error_code& ec)
{
    const char* pszTmp = getenv("TMPDIR");
    std::filesystem::path temp = pszTmp && *pszTmp ? pszTmp : "/tmp";
    ec.clear();
    if (!IsDir(temp.string()))
        ec = std::make_error_code(std::errc::not_a_directory);
    return temp;
}

std::string RandomSuffix()
{
    GUID g{};
    if (FAILED(CoCreateGuid(&g)))
        g.Data1 = static_cast<DWORD>(getpid()) ^ static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(&g));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(g.Data1));
    return buf;
}

// A new file opened for writing beside target (same folder, so rename stays on one file system).
int CreateTempBeside(const std::string& target, mode_t mode, std::string& tempPath)
{
    std::string folder = ParentOf(target);
    std::string base = BaseOf(target).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/." + base + ".~" + RandomSuffix();
        int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}


void SyncFolderOf(const std::string& path)
{
    int fd = open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// rename(2) that refuses to replace; 0 or an errno value.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot do it atomically: a hard link can, for files.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat st;
    if (lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Copies a regular file to a temp name beside the target, then renames it into place.
BOOL CopyFileNative(const std::string& src, const std::string& dst, bool bFailIfExists)
{
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailErrno(src);
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat dstSt;
    if (lstat(dst.c_str(), &dstSt) == 0) {
        if (bFailIfExists) {
            close(in);
            return Fail(ERROR_FILE_EXISTS);
        }
        if (S_ISDIR(dstSt.st_mode) || (S_ISREG(dstSt.st_mode) && IsReadOnlyFile(dstSt))) {
            close(in);
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    std::string temp;
    int out = CreateTempBeside(dst, 0600, temp);
    if (out < 0) {
        DWORD err = PathError(errno, dst);
        close(in);
        return Fail(err == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : err);
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t r = read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        if (!WriteAllToFd(out, buf.data(), static_cast<size_t>(r))) {
            ok = false;
            break;
        }
    }
    int err = ok ? 0 : errno;
    close(in);
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        fchmod(out, st.st_mode & 07777);
        if (fsync(out) != 0) {
            ok = false;
            err = errno;
        }
    }
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        if (bFailIfExists)
            err = RenameNoReplace(temp, dst);
        else
            err = rename(temp.c_str(), dst.c_str()) == 0 ? 0 : errno;
        ok = err == 0;
    }
    if (!ok) {
        unlink(temp.c_str());
        return Fail(err == EEXIST && bFailIfExists ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(err));
    }
    SyncFolderOf(dst);
    return TRUE;
}

// Removes name (relative to parentFd) and all below it without following links; 0 or the first errno.
int RemoveTreeAt(int parentFd, const char* name, int depth)
{
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(parentFd, name, 0) == 0 ? 0 : errno;
    if (depth > 512)
        return ENAMETOOLONG;
    // A folder we may not read or write into is made so first: it is going anyway.
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR* d = fdopendir(fd);
    if (!d) {
        int e = errno;
        close(fd);
        return e;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    int first = 0;
    for (const std::string& child : names) {
        int e = RemoveTreeAt(dirfd(d), child.c_str(), depth + 1);
        if (e && e != ENOENT && !first)
            first = e;
    }
    closedir(d);
    if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && !first)
        first = errno;
    return first;
}

} // namespace

bool WriteAllToFd(int fd, const void* pData, size_t n)
{
    const char* p = static_cast<const char*>(pData);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// --- temporary files and folders

DWORD GetTempPath(DWORD nBufferLength, char* lpBuffer)
{
    std::error_code ec;
    std::filesystem::path temp = TempFolder(ec);
    if (ec) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    std::string native = StripTrailingSlashes(temp.string());
    if (native != "/")
        native += '/';
    return CopyOut(FromNativePath(native).str(), lpBuffer, nBufferLength);
}

UINT GetTempFileName(const char* lpPathName, const char* lpPrefixString, UINT uUnique, char* lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = lpPathName;
    if (!base.empty() && !IsSep(base.back()))
        base += SeparatorStyle(lpPathName);
    base += std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
    auto nameOf = [&base](UINT u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", u & 0xFFFF);
        return base + hex + ".TMP";
    };
    auto copyName = [lpTempFileName](const std::string& name) {
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    if (uUnique != 0)
        return copyName(nameOf(uUnique)) ? uUnique : 0;

    UINT start = static_cast<UINT>(std::strtoul(RandomSuffix().c_str(), nullptr, 16));
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT u = (start + i) & 0xFFFF;
        if (u == 0)
            continue;
        std::string name = nameOf(u);
        if (name.size() >= MAX_PATH) {
            copyName(name);
            return 0;
        }
        std::string native = ToNativePath(name.c_str());
        int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            copyName(name);
            return u;
        }
        if (errno != EEXIST) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : Win32ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL CreateFreshTempFolder(CString& out)
{
    std::error_code ec;
    std::filesystem::path temp = TempFolder(ec);
    if (ec)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string folder = StripTrailingSlashes(temp.string());
    if (folder != "/")
        folder += '/';
    for (int attempt = 0; attempt < 16; ++attempt) {
        GUID g;
        if (FAILED(CoCreateGuid(&g)))
            return Fail(ERROR_GEN_FAILURE);
        std::string path = folder + GuidToString(g, false).str();
        // mkdir is the atomic claim: an existing name, even ours, is never taken over.
        if (mkdir(path.c_str(), 0700) == 0) {
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && (st.st_mode & 07777) != 0700)
                chmod(path.c_str(), 0700);
            out = FromNativePath(path);
            return TRUE;
        }
        if (errno != EEXIST)
            return FailErrno(path);
    }
    return Fail(ERROR_ALREADY_EXISTS);
}

BOOL RemoveFolderTree(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return Fail(ERROR_INVALID_PARAMETER);
    // Without trailing slashes, so that a link at the path is removed rather than followed.
    std::string native = StripTrailingSlashes(ToNativePath(pszPath));
    if (native == "/")
        return Fail(ERROR_ACCESS_DENIED);
    int err = RemoveTreeAt(AT_FDCWD, native.c_str(), 0);
    if (err)
        return Fail(PathError(err, native));
    return TRUE;
}

// --- files and folders

BOOL CreateDirectory(const char* lpPathName, void* /*lpSecurityAttributes*/)
{
    if (!lpPathName || !*lpPathName)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string native = ToNativePath(lpPathName);
    if (mkdir(native.c_str(), 0777) == 0)
        return TRUE;
    if (errno == ENOENT || errno == ENOTDIR)
        return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(Win32ErrorFromErrno(errno));
}

int CreateDirectoryTree(const char* pszPath)
{
    if (!pszPath || !*pszPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    std::string native = ToNativePath(pszPath);
    DWORD result = ERROR_SUCCESS;
    size_t pos = 0;
    while (pos < native.size()) {
        size_t next = native.find('/', pos);
        if (next == std::string::npos)
            next = native.size();
        bool last = native.find_first_not_of('/', next) == std::string::npos;
        if (next > pos) {
            std::string prefix = native.substr(0, next);
            if (mkdir(prefix.c_str(), 0777) == 0) {
                result = ERROR_SUCCESS;
            } else if (errno == EEXIST || ((errno == EACCES || errno == EPERM || errno == EROFS) && IsDir(prefix))) {
                if (!IsDir(prefix)) {
                    result = last ? ERROR_FILE_EXISTS : ERROR_PATH_NOT_FOUND;
                    break;
                }
                result = ERROR_ALREADY_EXISTS;
            } else {
                result = Win32ErrorFromErrno(errno);
                if (result == ERROR_FILE_NOT_FOUND)
                    result = ERROR_PATH_NOT_FOUND;
                break;
            }
        }
        pos = next + 1;
    }
    SetLastError(result);
    return static_cast<int>(result);
}

BOOL RemoveDirectory(const char* lpPathName)
{
    if (!lpPathName || !*lpPathName)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string native = StripTrailingSlashes(ToNativePath(lpPathName));
    struct stat st;
    if (lstat(native.c_str(), &st) != 0)
        return FailErrno(native);
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder goes like a folder would; the folder it names stays.
        if (!IsDir(native))
            return Fail(ERROR_DIRECTORY);
        return unlink(native.c_str()) == 0 ? TRUE : FailErrno(native);
    }
    if (!S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    if (rmdir(native.c_str()) == 0)
        return TRUE;
    if (errno == ENOTEMPTY || errno == EEXIST)
        return Fail(ERROR_DIR_NOT_EMPTY);
    return FailErrno(native);
}

BOOL DeleteFile(const char* lpFileName)
{
    if (!lpFileName || !*lpFileName)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string native = ToNativePath(lpFileName);
    struct stat st;
    if (lstat(native.c_str(), &st) != 0)
        return FailErrno(native);
    // Windows refuses folders and read-only files.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnlyFile(st)))
        return Fail(ERROR_ACCESS_DENIED);
    return unlink(native.c_str()) == 0 ? TRUE : FailErrno(native);
}

BOOL MoveFileEx(const char* lpExistingFileName, const char* lpNewFileName, DWORD dwFlags)
{
    if (!lpExistingFileName || !lpNewFileName || !*lpExistingFileName || !*lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string src = StripTrailingSlashes(ToNativePath(lpExistingFileName));
    std::string dst = StripTrailingSlashes(ToNativePath(lpNewFileName));
    struct stat srcSt, dstSt;
    if (lstat(src.c_str(), &srcSt) != 0)
        return FailErrno(src);
    bool bReplace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    bool bTargetExists = lstat(dst.c_str(), &dstSt) == 0;
    if (bTargetExists && src != dst) {
        if (!bReplace)
            return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dstSt.st_mode) || S_ISDIR(srcSt.st_mode) || IsReadOnlyFile(dstSt))
            return Fail(ERROR_ACCESS_DENIED);
    }
    int err = bReplace ? (rename(src.c_str(), dst.c_str()) == 0 ? 0 : errno) : RenameNoReplace(src, dst);
    if (err == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(srcSt.st_mode)) {
        if (!CopyFileNative(src, dst, !bReplace))
            return FALSE;
        if (unlink(src.c_str()) != 0)
            return FailErrno(src);
        return TRUE;
    }
    if (err == 0) {
        if (dwFlags & MOVEFILE_WRITE_THROUGH)
            SyncFolderOf(dst);
        return TRUE;
    }
    if (err == EEXIST || err == ENOTEMPTY)
        return Fail(bReplace ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
    if (err == ENOENT || err == ENOTDIR)
        return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(Win32ErrorFromErrno(err));
}

BOOL MoveFile(const char* lpExistingFileName, const char* lpNewFileName)
{
    return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(const char* lpExistingFileName, const char* lpNewFileName, BOOL bFailIfExists)
{
    if (!lpExistingFileName || !lpNewFileName || !*lpExistingFileName || !*lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    return CopyFileNative(ToNativePath(lpExistingFileName), ToNativePath(lpNewFileName), bFailIfExists != FALSE);
}

BOOL WriteFileAtomically(const char* pszPath, const void* pData, size_t nBytes)
{
    if (!pszPath || !*pszPath || (!pData && nBytes > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string native = ToNativePath(pszPath);
    struct stat st;
    bool bExists = stat(native.c_str(), &st) == 0;
    if (bExists && (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)))
        return Fail(ERROR_ACCESS_DENIED);
    std::string temp;
    int fd = CreateTempBeside(native, 0666, temp);
    if (fd < 0) {
        DWORD err = PathError(errno, native);
        return Fail(err == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : err);
    }
    bool ok = WriteAllToFd(fd, pData, nBytes);
    int err = ok ? 0 : errno;
    if (ok && bExists)
        fchmod(fd, st.st_mode & 07777);   // the replacement keeps the permissions of the file it replaces
    if (ok && fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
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
        return Fail(Win32ErrorFromErrno(err));
    }
    SyncFolderOf(native);
    return TRUE;
}

DWORD GetFileAttributes(const char* lpFileName)
{
    CEntryInfo info;
    return StatPath(lpFileName, info) ? info.dwAttributes : INVALID_FILE_ATTRIBUTES;
}

BOOL SetFileAttributes(const char* lpFileName, DWORD dwFileAttributes)
{
    if (!lpFileName || !*lpFileName)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string native = ToNativePath(lpFileName);
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
        return FailErrno(native);
    // On folders Windows gives the read-only flag no force; keep them writable.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (wanted != mode && chmod(native.c_str(), wanted) != 0)
        return FailErrno(native);
    return TRUE;
}

BOOL GetFileAttributesEx(const char* lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, void* lpFileInformation)
{
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation)
        return Fail(ERROR_INVALID_PARAMETER);
    CEntryInfo info;
    if (!StatPath(lpFileName, info))
        return FALSE;
    auto* p = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    p->dwFileAttributes = info.dwAttributes;
    p->ftCreationTime = info.ftCreation;
    p->ftLastAccessTime = info.ftAccess;
    p->ftLastWriteTime = info.ftWrite;
    p->nFileSizeHigh = static_cast<DWORD>(info.nSize >> 32);
    p->nFileSizeLow = static_cast<DWORD>(info.nSize);
    return TRUE;
}

BOOL GetFileSizeByPath(const char* pszPath, ULONGLONG& nSize)
{
    CEntryInfo info;
    if (!StatPath(pszPath, info))
        return FALSE;
    nSize = info.nSize;
    return TRUE;
}

BOOL GetFileTimeByPath(const char* pszPath, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime,
                       FILETIME* lpLastWriteTime)
{
    CEntryInfo info;
    if (!StatPath(pszPath, info))
        return FALSE;
    if (lpCreationTime)
        *lpCreationTime = info.ftCreation;
    if (lpLastAccessTime)
        *lpLastAccessTime = info.ftAccess;
    if (lpLastWriteTime)
        *lpLastWriteTime = info.ftWrite;
    return TRUE;
}

BOOL PathFileExists(const char* pszPath) { return GetFileAttributes(pszPath) != INVALID_FILE_ATTRIBUTES; }

BOOL PathIsDirectory(const char* pszPath)
{
    DWORD attrs = GetFileAttributes(pszPath);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}

DWORD GetCurrentDirectory(DWORD nBufferLength, char* lpBuffer)
{
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) {
        SetLastError(Win32ErrorFromErrno(ec.value()));
        return 0;
    }
    return CopyOut(FromNativePath(cwd.string()).str(), lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectory(const char* lpPathName)
{
    if (!lpPathName || !*lpPathName)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string native = ToNativePath(lpPathName);
    if (chdir(native.c_str()) == 0)
        return TRUE;
    if (errno == ENOTDIR && !IsDir(native) && access(native.c_str(), F_OK) == 0)
        return Fail(ERROR_DIRECTORY);
    return FailErrno(native);
}

DWORD GetFullPathName(const char* lpFileName, DWORD nBufferLength, char* lpBuffer, char** lpFilePart)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string in = lpFileName;
    char sep = '/';
    size_t firstSep = in.find_first_of("\\/");
    if (firstSep != std::string::npos)
        sep = in[firstSep];
    std::string combined;
    if (IsSep(in[0])) {
        combined = in;
    } else {
        std::error_code ec;
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (ec) {
            SetLastError(Win32ErrorFromErrno(ec.value()));
            return 0;
        }
        combined = FromNativePath(cwd.string()).str() + "/" + in;
    }
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= combined.size()) {
        size_t next = combined.find_first_of("\\/", pos);
        if (next == std::string::npos)
            next = combined.size();
        std::string part = combined.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += sep + part;
    if (out.empty() || IsSep(in.back()))
        out += sep;
    DWORD n = CopyOut(out, lpBuffer, nBufferLength);
    if (n == out.size() && lpFilePart)
        *lpFilePart = IsSep(out.back()) ? nullptr : lpBuffer + (out.size() - parts.back().size());
    return n;
}

namespace {

DWORD CopyExistingPath(const char* pszIn, char* pszOut, DWORD cch)
{
    if (!pszIn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (GetFileAttributes(pszIn) == INVALID_FILE_ATTRIBUTES)
        return 0;
    std::string s = pszIn;   // a copy first: in and out may be the same buffer
    return CopyOut(s, pszOut, cch);
}

} // namespace

DWORD GetLongPathName(const char* lpszShortPath, char* lpszLongPath, DWORD cchBuffer)
{
    return CopyExistingPath(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD GetShortPathName(const char* lpszLongPath, char* lpszShortPath, DWORD cchBuffer)
{
    return CopyExistingPath(lpszLongPath, lpszShortPath, cchBuffer);
}

// --- folder listings

namespace {

// Windows-1252 upper case, for the case-insensitive name rules.
unsigned char FoldCase(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

// Windows reads a pattern with the old DOS rules: '*' before a dot stops at the name's last dot,
// '?' also matches nothing before a dot or at the end, and a dot before a wildcard or at the end
// also matches the end of a name without one.
enum class Tok { Char, Any, StarToLastDot, QuestionMark, DotOrEnd };
struct CPatternTok {
    Tok kind;
    unsigned char ch;
};

std::vector<CPatternTok> CompilePattern(const std::string& p)
{
    std::vector<CPatternTok> toks;
    if (p == "*.*" || p == "*") {
        toks.push_back({Tok::Any, 0});
        return toks;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        char next = i + 1 < p.size() ? p[i + 1] : '\0';
        if (c == '?')
            toks.push_back({Tok::QuestionMark, 0});
        else if (c == '*')
            toks.push_back({next == '.' ? Tok::StarToLastDot : Tok::Any, 0});
        else if (c == '.' && (next == '\0' || next == '?' || next == '*'))
            toks.push_back({Tok::DotOrEnd, 0});
        else
            toks.push_back({Tok::Char, FoldCase(static_cast<unsigned char>(c))});
    }
    return toks;
}

class CNameMatcher {
public:
    CNameMatcher(const std::vector<CPatternTok>& toks, const std::string& name)
        : m_toks(toks), m_name(name), m_memo((toks.size() + 1) * (name.size() + 1), -1)
    {
    }
    bool Match() { return At(0, 0); }

private:
    bool At(size_t pi, size_t ni)
    {
        signed char& memo = m_memo[pi * (m_name.size() + 1) + ni];
        if (memo < 0)
            memo = Compute(pi, ni) ? 1 : 0;
        return memo == 1;
    }

    bool Compute(size_t pi, size_t ni)
    {
        const size_t nEnd = m_name.size();
        if (pi == m_toks.size())
            return ni == nEnd;
        const CPatternTok& t = m_toks[pi];
        switch (t.kind) {
        case Tok::Any:
            for (size_t k = ni; k <= nEnd; ++k)
                if (At(pi + 1, k))
                    return true;
            return false;
        case Tok::StarToLastDot: {
            size_t lastDot = m_name.rfind('.');
            size_t limit = (lastDot == std::string::npos || lastDot < ni) ? nEnd : lastDot;
            for (size_t k = ni; k <= limit; ++k)
                if (At(pi + 1, k))
                    return true;
            return false;
        }
        case Tok::QuestionMark:
            if (ni == nEnd || m_name[ni] == '.') {
                size_t pj = pi;
                while (pj < m_toks.size() && m_toks[pj].kind == Tok::QuestionMark)
                    ++pj;
                return At(pj, ni);
            }
            return At(pi + 1, ni + 1);
        case Tok::DotOrEnd:
            if (ni == nEnd)
                return At(pi + 1, ni);
            return m_name[ni] == '.' && At(pi + 1, ni + 1);
        case Tok::Char:
            return ni < nEnd && FoldCase(static_cast<unsigned char>(m_name[ni])) == t.ch && At(pi + 1, ni + 1);
        }
        return false;
    }

    const std::vector<CPatternTok>& m_toks;
    const std::string& m_name;
    std::vector<signed char> m_memo;
};

bool MatchCompiled(const std::vector<CPatternTok>& toks, const std::string& name)
{
    return CNameMatcher(toks, name).Match();
}

// NTFS order: the dot entries first, then names compared in upper case.
bool NameLess(const std::string& a, const std::string& b)
{
    auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = FoldCase(static_cast<unsigned char>(a[i]));
        unsigned char cb = FoldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

struct CFindSearch {
    std::vector<WIN32_FIND_DATA> entries;
    size_t next = 0;
};

std::mutex g_findMutex;
std::unordered_set<CFindSearch*> g_findSearches;

CFindSearch* LookUpSearch(HANDLE h)
{
    auto* p = static_cast<CFindSearch*>(h);
    return g_findSearches.count(p) ? p : nullptr;
}

} // namespace

bool MatchFileNamePattern(const char* pszPattern, const char* pszName)
{
    if (!pszPattern || !pszName)
        return false;
    return MatchCompiled(CompilePattern(pszPattern), pszName);
}

HANDLE FindFirstFile(const char* lpFileName, WIN32_FIND_DATA* lpFindFileData)
{
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string pattern = lpFileName;
    if (pattern.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (pattern.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    size_t lastSep = pattern.find_last_of("\\/");
    std::string folder = lastSep == std::string::npos ? "." : lastSep == 0 ? "/" : pattern.substr(0, lastSep);
    std::string namePattern = lastSep == std::string::npos ? pattern : pattern.substr(lastSep + 1);
    if (folder.find_first_of("*?") != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string nativeFolder = ToNativePath(folder.c_str());
    DIR* d = opendir(nativeFolder.c_str());
    if (!d) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // The root has no dot entries on Windows.
    struct stat folderSt, rootSt;
    bool bRoot = fstat(dirfd(d), &folderSt) == 0 && stat("/", &rootSt) == 0 && folderSt.st_dev == rootSt.st_dev &&
                 folderSt.st_ino == rootSt.st_ino;
    std::vector<CPatternTok> toks = CompilePattern(namePattern);
    std::vector<std::pair<std::string, std::string>> names;   // ANSI, native
    while (dirent* e = readdir(d)) {
        bool bDot = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
        if (bDot && bRoot)
            continue;
        std::string ansi = Utf8ToAnsi(e->d_name);
        if (ansi.size() < MAX_PATH && MatchCompiled(toks, ansi))
            names.emplace_back(std::move(ansi), e->d_name);
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
    auto search = std::make_unique<CFindSearch>();
    for (const auto& [ansi, native] : names) {
        CEntryInfo info;
        if (!StatEntry(dirfd(d), native.c_str(), ansi, info))
            continue;   // gone since it was listed
        WIN32_FIND_DATA fd{};
        fd.dwFileAttributes = info.dwAttributes;
        fd.ftCreationTime = info.ftCreation;
        fd.ftLastAccessTime = info.ftAccess;
        fd.ftLastWriteTime = info.ftWrite;
        fd.nFileSizeHigh = static_cast<DWORD>(info.nSize >> 32);
        fd.nFileSizeLow = static_cast<DWORD>(info.nSize);
        std::memcpy(fd.cFileName, ansi.c_str(), ansi.size() + 1);
        search->entries.push_back(fd);
    }
    closedir(d);
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = search->entries[0];
    search->next = 1;
    std::lock_guard<std::mutex> lock(g_findMutex);
    CFindSearch* p = search.release();
    g_findSearches.insert(p);
    SetLastError(ERROR_SUCCESS);
    return p;
}

BOOL FindNextFile(HANDLE hFindFile, WIN32_FIND_DATA* lpFindFileData)
{
    std::lock_guard<std::mutex> lock(g_findMutex);
    CFindSearch* p = LookUpSearch(hFindFile);
    if (!p)
        return Fail(ERROR_INVALID_HANDLE);
    if (!lpFindFileData)
        return Fail(ERROR_INVALID_PARAMETER);
    if (p->next >= p->entries.size())
        return Fail(ERROR_NO_MORE_FILES);
    *lpFindFileData = p->entries[p->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    std::lock_guard<std::mutex> lock(g_findMutex);
    CFindSearch* p = LookUpSearch(hFindFile);
    if (!p)
        return Fail(ERROR_INVALID_HANDLE);
    g_findSearches.erase(p);
    delete p;
    return TRUE;
}

// --- modules

namespace {

struct link_map* ProgramLinkMap()
{
    static struct link_map* s_pMain = [] {
        struct link_map* lm = nullptr;
        void* h = dlopen(nullptr, RTLD_LAZY);
        if (h && dlinfo(h, RTLD_DI_LINKMAP, &lm) != 0)
            lm = nullptr;
        return lm;
    }();
    return s_pMain;
}

// The loader's entry for a handle, found by walking its list so that a stale or foreign
// value is refused instead of followed.
struct link_map* FindLinkMap(HMODULE h)
{
    struct link_map* lm = ProgramLinkMap();
    if (!lm)
        return nullptr;
    while (lm->l_prev)
        lm = lm->l_prev;
    for (; lm; lm = lm->l_next)
        if (reinterpret_cast<void*>(lm) == static_cast<void*>(h))
            return lm;
    return nullptr;
}

std::string ProgramPath()
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

} // namespace

DWORD GetModuleFileName(HMODULE hModule, char* lpFilename, DWORD nSize)
{
    if (!lpFilename && nSize > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string native;
    if (!hModule) {
        native = ProgramPath();
    } else {
        struct link_map* lm = FindLinkMap(hModule);
        if (!lm) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        if (!lm->l_name || !*lm->l_name || lm == ProgramLinkMap()) {
            native = ProgramPath();
        } else {
            native = lm->l_name;
            if (native[0] != '/') {
                char resolved[PATH_MAX];
                if (realpath(native.c_str(), resolved))
                    native = resolved;
            }
        }
    }
    if (native.empty()) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    std::string name = FromNativePath(native).str();
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (name.size() >= nSize) {
        std::memcpy(lpFilename, name.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, name.c_str(), name.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

HMODULE GetModuleHandle(const char* lpModuleName)
{
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(ProgramLinkMap());
    std::string native = ToNativePath(lpModuleName);
    void* h = dlopen(native.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(h);   // NOLOAD still counts a reference; Windows' call takes none
    return static_cast<HMODULE>(h);
}

HMODULE GetModuleHandleFromAddress(const void* p)
{
    Dl_info info;
    struct link_map* lm = nullptr;
    if (!p || !dladdr1(p, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP) || !lm) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (lm == ProgramLinkMap() || !lm->l_name || !*lm->l_name)
        return GetModuleHandle(nullptr);
    void* h = dlopen(lm->l_name, RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return reinterpret_cast<HMODULE>(lm);
    dlclose(h);
    return static_cast<HMODULE>(h);
}

bool PinModuleFromAddress(const void* p)
{
    Dl_info info;
    struct link_map* lm = nullptr;
    if (!p || !dladdr1(p, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP) || !lm)
        return false;
    if (lm == ProgramLinkMap() || !lm->l_name || !*lm->l_name)
        return true;
    // The reference this takes is never given back, and the flag outlasts every later dlclose.
    return dlopen(lm->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

// --- path text

namespace {

bool HasDrive(const char* p) { return p && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':'; }

// "C:\" or "C:" or the leading separators ("\" or the two of a network path).
size_t RootLength(const char* p)
{
    if (HasDrive(p))
        return IsSep(p[2]) ? 3 : 2;
    size_t n = 0;
    while (n < 2 && IsSep(p[n]))
        ++n;
    return n;
}

bool IsAbsolutePath(const char* p) { return p && (IsSep(p[0]) || HasDrive(p)); }

bool CopyToMaxPath(char* pszDest, const std::string& s)
{
    if (s.size() >= MAX_PATH)
        return false;
    std::memcpy(pszDest, s.c_str(), s.size() + 1);
    return true;
}

void CopyTruncated(char* pszDest, size_t cap, const std::string& s)
{
    if (!pszDest)
        return;
    size_t n = std::min(s.size(), cap - 1);
    std::memcpy(pszDest, s.data(), n);
    pszDest[n] = '\0';
}

} // namespace

char* PathFindFileName(const char* pszPath)
{
    if (!pszPath)
        return nullptr;
    const char* name = pszPath;
    for (const char* p = pszPath; *p; ++p)
        if ((IsSep(*p) || *p == ':') && p[1] && !IsSep(p[1]))
            name = p + 1;
    return const_cast<char*>(name);
}

char* PathFindExtension(const char* pszPath)
{
    if (!pszPath)
        return nullptr;
    const char* dot = nullptr;
    const char* p = pszPath;
    for (; *p; ++p) {
        if (IsSep(*p) || *p == ' ')
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return const_cast<char*>(dot ? dot : p);
}

BOOL PathRemoveFileSpec(char* pszPath)
{
    if (!pszPath)
        return FALSE;
    size_t n = std::strlen(pszPath);
    size_t root = RootLength(pszPath);
    const char* lastSep = nullptr;
    for (const char* p = pszPath; *p; ++p)
        if (IsSep(*p))
            lastSep = p;
    if (!lastSep || static_cast<size_t>(lastSep - pszPath) < root) {
        // Nothing but a root and a name: keep the root.
        size_t keep = lastSep ? root : (root == 2 && HasDrive(pszPath) ? 2 : 0);
        if (n <= keep)
            return FALSE;
        pszPath[keep] = '\0';
        return TRUE;
    }
    pszPath[lastSep - pszPath] = '\0';
    return TRUE;
}

void PathStripPath(char* pszPath)
{
    if (!pszPath)
        return;
    char* name = PathFindFileName(pszPath);
    std::memmove(pszPath, name, std::strlen(name) + 1);
}

void PathRemoveExtension(char* pszPath)
{
    if (pszPath)
        *PathFindExtension(pszPath) = '\0';
}

BOOL PathRenameExtension(char* pszPath, const char* pszExt)
{
    if (!pszPath || !pszExt)
        return FALSE;
    char* ext = PathFindExtension(pszPath);
    if (static_cast<size_t>(ext - pszPath) + std::strlen(pszExt) >= MAX_PATH)
        return FALSE;
    std::memcpy(ext, pszExt, std::strlen(pszExt) + 1);
    return TRUE;
}

char* PathAddBackslash(char* pszPath)
{
    if (!pszPath)
        return nullptr;
    size_t n = std::strlen(pszPath);
    if (n == 0 || IsSep(pszPath[n - 1]))
        return pszPath + n;
    if (n + 1 >= MAX_PATH)
        return nullptr;
    pszPath[n] = SeparatorStyle(pszPath);
    pszPath[n + 1] = '\0';
    return pszPath + n + 1;
}

char* PathRemoveBackslash(char* pszPath)
{
    if (!pszPath)
        return nullptr;
    size_t n = std::strlen(pszPath);
    if (n == 0)
        return pszPath;
    if (IsSep(pszPath[n - 1]) && n > RootLength(pszPath)) {
        pszPath[n - 1] = '\0';
        return pszPath + n - 1;
    }
    return pszPath + n - 1;
}

BOOL PathIsRelative(const char* pszPath) { return IsAbsolutePath(pszPath) ? FALSE : TRUE; }

BOOL PathCanonicalize(char* pszBuf, const char* pszPath)
{
    if (!pszBuf || !pszPath)
        return FALSE;
    size_t root = RootLength(pszPath);
    std::string rootText(pszPath, root);
    std::string rest = pszPath + root;
    char sep = SeparatorStyle(pszPath);
    std::vector<std::string> parts;
    size_t leadingUp = 0;   // ".." a relative path cannot resolve stays in front
    size_t pos = 0;
    while (pos <= rest.size()) {
        size_t next = rest.find_first_of("\\/", pos);
        if (next == std::string::npos)
            next = rest.size();
        std::string part = rest.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            else if (root == 0)
                ++leadingUp;
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::vector<std::string> tokens(leadingUp, "..");
    tokens.insert(tokens.end(), parts.begin(), parts.end());
    std::string out = rootText;
    for (size_t i = 0; i < tokens.size(); ++i)
        out += (i ? std::string(1, sep) : std::string()) + tokens[i];
    if (!tokens.empty() && !rest.empty() && IsSep(rest.back()))
        out += sep;
    if (!CopyToMaxPath(pszBuf, out)) {
        pszBuf[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

char* PathCombine(char* pszDest, const char* pszDir, const char* pszFile)
{
    if (!pszDest)
        return nullptr;
    std::string combined;
    bool bHasFile = pszFile && *pszFile;
    if (bHasFile && IsAbsolutePath(pszFile)) {
        // "\name" on a directory with a drive lands on that drive's root.
        if (IsSep(pszFile[0]) && !IsSep(pszFile[1]) && HasDrive(pszDir))
            combined = std::string(pszDir, 2) + pszFile;
        else
            combined = pszFile;
    } else if (pszDir && *pszDir) {
        combined = pszDir;
        if (bHasFile) {
            if (!IsSep(combined.back()))
                combined += SeparatorStyle(pszDir);
            combined += pszFile;
        }
    } else if (bHasFile) {
        combined = pszFile;
    } else {
        pszDest[0] = '\0';
        return nullptr;
    }
    if (!PathCanonicalize(pszDest, combined.c_str()))
        return nullptr;
    return pszDest;
}

BOOL PathAppend(char* pszPath, const char* pszMore)
{
    if (!pszPath || !pszMore)
        return FALSE;
    // What is appended is always relative to the path, even with a leading separator.
    while (IsSep(*pszMore) && !IsSep(pszMore[1]))
        ++pszMore;
    char buf[MAX_PATH];
    if (!PathCombine(buf, pszPath, pszMore))
        return FALSE;
    std::memcpy(pszPath, buf, std::strlen(buf) + 1);
    return TRUE;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    std::string s = path ? path : "";
    std::string d;
    if (HasDrive(s.c_str())) {
        d = s.substr(0, 2);
        s = s.substr(2);
    }
    size_t lastSep = s.find_last_of("\\/");
    std::string folder = lastSep == std::string::npos ? std::string() : s.substr(0, lastSep + 1);
    std::string name = lastSep == std::string::npos ? s : s.substr(lastSep + 1);
    size_t dot = name.rfind('.');
    std::string e = dot == std::string::npos ? std::string() : name.substr(dot);
    if (dot != std::string::npos)
        name.resize(dot);
    CopyTruncated(drive, _MAX_DRIVE, d);
    CopyTruncated(dir, _MAX_DIR, folder);
    CopyTruncated(fname, _MAX_FNAME, name);
    CopyTruncated(ext, _MAX_EXT, e);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    if (!path)
        return;
    std::string out;
    if (drive && *drive) {
        out += drive[0];
        out += ':';
    }
    if (dir && *dir) {
        out += dir;
        if (!IsSep(out.back()))
            out += SeparatorStyle(dir);
    }
    if (fname)
        out += fname;
    if (ext && *ext) {
        if (ext[0] != '.')
            out += '.';
        out += ext;
    }
    CopyTruncated(path, MAX_PATH, out);
}

std::string PathOfFileUri(const std::string& uri)
{
    const std::string prefix = "file://";
    if (uri.compare(0, prefix.size(), prefix) != 0)
        return {};
    std::string rest = uri.substr(prefix.size());
    if (rest.empty() || rest[0] != '/') {
        const size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        if (host != "localhost" || slash == std::string::npos)
            return {};   // another machine's file
        rest = rest.substr(slash);
    }
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += rest[i];
        }
    }
    return out.find('\0') == std::string::npos ? out : std::string();
}
