#pragma once
// Shared objects loaded at run time, from a file or from a block of memory. An HMODULE is the
// loader's handle. A failure answers null (or FALSE), sets the last error and leaves its reason
// for GetLibraryError; nothing here ends the process on bad input.

#include <cstddef>
#include <initializer_list>
#include <string>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// void(*)() rather than Windows' INT_PTR(*)(): the one function type a cast to any other
// function pointer type takes without a warning.
using FARPROC = void (*)();

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// The path in the system's form ('\' or '/', ANSI text); every symbol is bound at load. Any thread.
HMODULE LoadLibrary(const char* pszPath);
inline HMODULE LoadLibraryA(const char* pszPath) { return LoadLibrary(pszPath); }
// hFile must be null; LOAD_LIBRARY_AS_DATAFILE is not supported (fails), DONT_RESOLVE_DLL_REFERENCES
// binds symbols on first use. Any thread.
HMODULE LoadLibraryEx(const char* pszPath, HANDLE hFile, DWORD dwFlags);
inline HMODULE LoadLibraryExA(const char* pszPath, HANDLE hFile, DWORD dwFlags)
{
    return LoadLibraryEx(pszPath, hFile, dwFlags);
}
// Null for a missing name; ordinals are not supported. Any thread.
FARPROC GetProcAddress(HMODULE hModule, const char* pszProcName);
// Any thread.
BOOL FreeLibrary(HMODULE hModule);

// A shared object held in memory (an x86-64 ELF image), loaded without a file of its own; the name
// hint shows in the process's maps. A block that is not such an image fails. Any thread.
HMODULE LoadLibraryFromMemory(const void* pData, size_t nSize, const char* pszNameHint);

// True when the block is an x86-64 ELF shared object whose header, program headers and the file
// bytes of its segments all lie inside it; else false with the reason. Pure: any thread.
bool CheckElfImage(const void* pData, size_t nSize, std::string* pReason);
// CheckElfImage on the whole of a file (false with the reason when it cannot be read). Any thread.
bool CheckElfFile(const char* pszPath, std::string* pReason);
// CheckElfFile, and the file's dynamic symbol table defines each of the names (false with the
// missing ones as the reason). Any thread.
bool CheckElfExports(const char* pszPath, std::initializer_list<const char*> names, std::string* pReason);

// Why the calling thread's last load or lookup failed (the loader's own text where it gave one).
CString GetLibraryError();
