#pragma once
// File and folder helpers and the program's folders. Paths that come in may use '\' or '/';
// paths built here use '/'. Names that are stored in files (bundle entries, library names) keep
// '\' and are made native only where the file system is asked. Any thread may call these.

#include <stdexcept>
#include <vector>

#include "platform/mfc/CString.h"

// A path that a caller was sure of turned out to be missing.
class CPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- files

// The path exists and is not a folder. Never fails loudly.
bool FileExists(const CString& path);
// Opens the file for reading with writers kept out, and closes it again: true when that worked.
// A cooperating writer holds a write lock, so an open that cannot take a read lock counts as failed.
// Throws CPathError("Assumed existing file, actually doesn't exist") for a missing path or a folder.
bool IsFileReadable(const CString& path);
// Appends the file's bytes in pieces of 100, each up to its own first zero byte. False, text
// unchanged, when it cannot be read.
bool ReadTextFile(const CString& path, CString& text);
// With a buffer and n > 0: reads min(file length, n) bytes and sets n to the count read.
// Otherwise, or when the file cannot be opened, n = -1.
void ReadFileToBuffer(const CString& path, void* pBuffer, int& n);
// Creates every missing folder along the path; true when the folder exists afterwards.
bool CreateFolderPath(const CString& folder);

// --- path text

// The text before the last separator; "" without one.
CString GetFolderPart(const CString& path);
// The text after the last separator; the whole text without one; "" when it ends with one.
CString GetFileNamePart(const CString& path);
// Removes the extension (from a dot after the last separator on) and returns it with its dot;
// without such a dot the path stays and the result is "".
CString StripFileExtension(CString& path);
void StripFileExtension(CString& path, CString& ext);
// The absolute form ('/' separators, "." and ".." resolved); the path unchanged when it cannot be had.
CString GetFullPath(const CString& path);
// Appends '/' unless the path ends with a separator. An empty path stays empty (it is not the root).
CString AddTrailingBackslash(const CString& path);

// --- file names

// Removes \ / : * ? " < > | from a name (export targets, unique names).
CString StripReservedFileNameChars(const CString& name);
// A device name as base name gets "fn_" in front; \ / : * ? " < > |, tab, LF, CR and zero bytes
// become '_', and so does a leading '.'; the extension is kept.
CString MakeSafeFileName(const CString& name);
// Strips the reserved characters from name, then tries name, name-1, name-2 ... until
// folder/name+ext is free; name gets the result, which is also returned. After 100,000 taken
// names both are "".
CString MakeUniqueFileName(const CString& folder, CString& name, const CString& ext);
// folder/name+suffix+ext with the reserved characters removed from name and suffix, "noname" for an
// empty name (the export records' target paths).
CString MakeExportTargetPath(const CString& folder, const CString& name, const CString& suffix, const char* pszExt);

// Module files: "User", "System" and "Deleted Modules" have fixed folders; other kinds use the
// folder registered for them, else the modules folder. The name ("noname" when empty) is made
// unique for ".hom". "" when the folder is unknown (no application or user data folder).
CString MakeModuleFilePath(const CString& name, const CString& folderKind);
// An empty folder removes the kind.
void RegisterModuleFolder(const CString& folderKind, const CString& folder);

// --- folder trees (symbolic links to folders are never followed)

// Appends every subfolder below folder, depth first in listing order, with its depth
// (direct subfolders depth + 1).
void CollectSubfolders(const CString& folder, std::vector<CString>& paths, std::vector<int>& depths, int depth = 0);
// Appends the files under base/subfolder whose extension (with its dot, any case) is listed,
// descending depth levels (negative: all). The results are relative to base with '\' between
// names, or absolute ('/') with bAbsolute.
void CollectFilesRecursive(const CString& base, std::vector<CString>& list, const std::vector<CString>& extensions,
                           bool bAbsolute, const CString& subfolder, int depth);
// Copies every file of source and its subfolders into destination (created as needed);
// existing files are replaced only with bOverwrite. Refuses (false, nothing written) a
// destination that is the source or lies inside it. True when every file was copied or kept.
bool CopyFolderRecursive(const CString& source, const CString& destination, bool bOverwrite);
// The space free for this user on the folder's file system: KiB (capped at 2147483647), MiB, GiB.
bool GetFreeDiskSpace(const CString& folder, int& nKiB, int& nMiB, float& fGiB);

// --- the program's folders (no trailing separator)

// The folder of the running program in run mode 0; "" in every other mode.
CString GetAppFolder();
// Tests only: another folder in the program's place (empty: the program's own again). Set the
// run mode to 0 afterwards for the template check to look there.
void SetAppFolderForTests(const CString& folder);
// The folder of the file that holds this code (the plug-in, or the program it is linked into).
CString GetPluginFolder();
// HOME, else the password database; "" when neither gives an absolute path.
CString GetHomeFolder();
// 5 documents, 26 roaming application data (created when missing); every other id "".
CString GetShellFolderPath(int id);
CString GetDocumentsPath();   // shell folder 5, else GetAppFolder
CString GetAppDataPath();     // shell folder 26, else GetAppFolder
// <app data>/<product name>, created on first use and remembered for the process; the application
// folder when that cannot be had, which outside run mode 0 is "".
CString GetUserDataFolder();
// False when GetUserDataFolder is "": callers then skip their file work instead of using the root.
bool HasUserDataFolder();
// Tests only: forget the remembered user data folder.
void ForgetUserDataFolder();
CString GetModulesFolder();       // <app>/Modules
CString GetUserModulesFolder();   // <user data>/Modules

// Files beside the program; "" when the application folder is "".
CString GetIconFilePath();
CString GetExeTemplatePath(bool b64);
CString GetVst2TemplatePath(bool b64);
CString GetVst3TemplatePath(bool b64);
CString GetPackerPath();
// The host tool for 64-bit targets; "" for 32-bit ones (none is built here).
CString GetHostProgramPath(bool b64);
