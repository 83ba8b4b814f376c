#pragma once
// Files and paths: the system's paths are ANSI (Windows-1252) text with '\' or '/' separators.
// Every function accepts both separators. Paths that come from Linux (temp folder, current
// folder, module file names) are handed back with '/'; GetFullPathName keeps the caller's style.
// Return values and last errors (LastError.h) follow the Win32 calls of the same name.
// Any thread may call these; the current folder is one per process.

#include <cstddef>
#include <string>

#include "platform/mfc/CString.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

// The path as Linux wants it: separators made '/', text converted from the ANSI code page to UTF-8.
std::string ToNativePath(const char* pszPath);
// Back from a Linux path to the system's form (UTF-8 to ANSI; separators stay '/').
CString FromNativePath(const std::string& native);
// The Linux path of a local file:// URI (percent escapes decoded, "localhost" allowed); empty for
// anything else (other schemes, other machines' files, an escaped zero).
std::string PathOfFileUri(const std::string& uri);

#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

#ifndef _MAX_DRIVE
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#endif

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];   // always empty: Linux has no short names
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

// --- temporary files and folders
// The temp folder with a trailing '/'; the length without the zero, or the size needed (with the
// zero) when nBufferLength is too small; 0 on failure.
DWORD GetTempPath(DWORD nBufferLength, char* lpBuffer);
// "<path><up to 3 prefix chars><hex>.TMP" into a MAX_PATH buffer. uUnique 0: a new empty file is
// created under a free number, which is returned; otherwise only the name is made.
UINT GetTempFileName(const char* lpPathName, const char* lpPrefixString, UINT uUnique, char* lpTempFileName);
// A new private folder (mode 0700, never an existing one) under the temp folder, named by a fresh
// GUID without braces; out gets its path without a trailing separator.
BOOL CreateFreshTempFolder(CString& out);
// Deletes the path and, for a folder, everything under it; symbolic links are removed, never followed.
BOOL RemoveFolderTree(const char* pszPath);

// --- files and folders
// Writes all n bytes to a POSIX descriptor, retrying after signals; false on an error.
bool WriteAllToFd(int fd, const void* pData, size_t n);
// lpSecurityAttributes is ignored (the new folder gets the default mode).
BOOL CreateDirectory(const char* lpPathName, void* lpSecurityAttributes);
// Creates every missing folder along the path: ERROR_SUCCESS, ERROR_ALREADY_EXISTS when the folder
// was there, ERROR_FILE_EXISTS when a file is in its place, else the error; also the last error.
int CreateDirectoryTree(const char* pszPath);
BOOL RemoveDirectory(const char* lpPathName);
BOOL DeleteFile(const char* lpFileName);
// Files and folders; an existing target fails with ERROR_ALREADY_EXISTS. Files may cross file systems.
BOOL MoveFile(const char* lpExistingFileName, const char* lpNewFileName);
// MOVEFILE_REPLACE_EXISTING replaces a file atomically (rename); MOVEFILE_COPY_ALLOWED lets a file
// cross file systems.
BOOL MoveFileEx(const char* lpExistingFileName, const char* lpNewFileName, DWORD dwFlags);
// Copies bytes, read-only attribute and last write time; the target appears whole or not at all.
BOOL CopyFile(const char* lpExistingFileName, const char* lpNewFileName, BOOL bFailIfExists);
// Writes the bytes to a temporary name in the same folder and renames it over the path, so readers
// see the old file or the new one, never a part.
BOOL WriteFileAtomically(const char* pszPath, const void* pData, size_t nBytes);

DWORD GetFileAttributes(const char* lpFileName);
// Only FILE_ATTRIBUTE_READONLY has an effect (on files: the write permission bits).
BOOL SetFileAttributes(const char* lpFileName, DWORD dwFileAttributes);
BOOL GetFileAttributesEx(const char* lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, void* lpFileInformation);
BOOL GetFileSizeByPath(const char* pszPath, ULONGLONG& nSize);
// Times in 100 ns steps since 1601-01-01 UTC; any pointer may be null.
BOOL GetFileTimeByPath(const char* pszPath, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime,
                       FILETIME* lpLastWriteTime);
BOOL PathFileExists(const char* pszPath);
// FILE_ATTRIBUTE_DIRECTORY for a folder, else FALSE.
BOOL PathIsDirectory(const char* pszPath);

DWORD GetCurrentDirectory(DWORD nBufferLength, char* lpBuffer);
BOOL SetCurrentDirectory(const char* lpPathName);
// The absolute path with "." and ".." resolved; relative paths against the current folder.
// *lpFilePart (if given) points at the last component in the buffer, or is null after a trailing separator.
DWORD GetFullPathName(const char* lpFileName, DWORD nBufferLength, char* lpBuffer, char** lpFilePart);
// Linux names are already long and there are no short ones: both copy the path of an existing entry.
DWORD GetLongPathName(const char* lpszShortPath, char* lpszLongPath, DWORD cchBuffer);
DWORD GetShortPathName(const char* lpszLongPath, char* lpszShortPath, DWORD cchBuffer);

// --- folder listings
// lpFileName is a folder and a last component that may hold '*' and '?', matched case-insensitively
// with the Windows rules ("*.*" matches every name). Entries come sorted by name, "." and ".." first
// (except in the root). INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFile(const char* lpFileName, WIN32_FIND_DATA* lpFindFileData);
BOOL FindNextFile(HANDLE hFindFile, WIN32_FIND_DATA* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
// The wildcard rules FindFirstFile uses, on one name.
bool MatchFileNamePattern(const char* pszPattern, const char* pszName);

// --- modules
// hModule null: the running program; else a handle of a loaded shared object (dlopen). On a short
// buffer the name is cut, zero-terminated, nSize returned with ERROR_INSUFFICIENT_BUFFER. An unknown
// handle gives 0 with ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileName(HMODULE hModule, char* lpFilename, DWORD nSize);
// Null: the running program. A name: the loaded shared object of that name, without loading it.
HMODULE GetModuleHandle(const char* lpModuleName);
// The shared object (or the program) whose code or data holds the address; null if none does.
HMODULE GetModuleHandleFromAddress(const void* p);
// Keeps the shared object that holds p mapped for the rest of the process, whatever unloads it
// later; true also for the program itself, which never goes. Any thread.
bool PinModuleFromAddress(const void* p);

// --- path text (buffers of MAX_PATH where Windows assumes it). A separator a function adds, and
// those PathCanonicalize and PathCombine write, take the style of the path's first one ('\' if none).
char* PathFindFileName(const char* pszPath);
char* PathFindExtension(const char* pszPath);
BOOL PathRemoveFileSpec(char* pszPath);
void PathStripPath(char* pszPath);
void PathRemoveExtension(char* pszPath);
BOOL PathRenameExtension(char* pszPath, const char* pszExt);
char* PathAddBackslash(char* pszPath);
char* PathRemoveBackslash(char* pszPath);
BOOL PathIsRelative(const char* pszPath);
BOOL PathCanonicalize(char* pszBuf, const char* pszPath);
char* PathCombine(char* pszDest, const char* pszDir, const char* pszFile);
BOOL PathAppend(char* pszPath, const char* pszMore);
// Any output pointer may be null; buffers of _MAX_DRIVE, _MAX_DIR, _MAX_FNAME, _MAX_EXT.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);
