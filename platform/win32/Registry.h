#pragma once
// A registry of our own with the Win32 calls' shapes and return codes. Names are ANSI text,
// compared without regard to case and kept as written; value data are stored as given (type and
// bytes). The whole store is one per-user text file, by default
// $HOME/.config/Harrowind/Quarnel/registry.qnreg (mode 0600), cached per process and read again
// whenever another process has replaced it. Changes stay in the cache until a flush (RegFlushKey,
// RegistryFlush, the Registry* writes below, or the end of the process), which rewrites the file
// atomically under a lock on "<file>.lock", merged with what other processes saved meanwhile.
// Every function may be called from any thread: one mutex guards the store.

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018L
#endif
#ifndef ERROR_CHILD_MUST_BE_VOLATILE
#define ERROR_CHILD_MUST_BE_VOLATILE 1021L
#endif
#ifndef ERROR_UNSUPPORTED_TYPE
#define ERROR_UNSUPPORTED_TYPE 1630L
#endif
#ifndef ERROR_DATATYPE_MISMATCH
#define ERROR_DATATYPE_MISMATCH 1629L
#endif
#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29L
#endif

using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;
using PHKEY = HKEY*;
using PFILETIME = FILETIME*;
struct SECURITY_ATTRIBUTES;   // accepted and ignored
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// The predefined roots keep their Windows numbers, sign-extended as a 32-bit LONG would be.
#define QN_PREDEFINED_HKEY(n) (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(n)))))
#define HKEY_CLASSES_ROOT QN_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER QN_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE QN_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS QN_PREDEFINED_HKEY(0x80000003u)
#define HKEY_CURRENT_CONFIG QN_PREDEFINED_HKEY(0x80000005u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000
#endif

#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_OPTION_VOLATILE 0x0001
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000FFFF
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000

// Subkey paths use '\' between names. Handles of keys opened below a root must be closed.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Creates the missing keys along the path; lpClass and lpSecurityAttributes are ignored.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
// Closing saves nothing; closing a root key succeeds and does nothing.
LONG RegCloseKey(HKEY hKey);
// Writes every unsaved change of the store (not only hKey's) to the file.
LONG RegFlushKey(HKEY hKey);
// Null lpData with lpcbData: the size; a buffer too small: ERROR_MORE_DATA and the size needed.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
// Strings are stored as given: pass the terminator in cbData, as Windows asks.
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Fails with ERROR_ACCESS_DENIED on a key that has subkeys.
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// With a subkey: that key and all below it. Without: everything below hKey, which stays.
LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);
// Subkeys come in case-blind alphabetical order, values in the order they were first set.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime);
// Type restriction by RRF_RT_*; strings come back terminated. REG_EXPAND_SZ is never expanded (the
// program reads no environment variables).
LONG RegGetValueA(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                  LPDWORD pcbData);

// The system is built with narrow text: the plain names are the ANSI calls.
inline LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    return RegOpenKeyExA(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}
inline LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                           REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                           LPDWORD lpdwDisposition)
{
    return RegCreateKeyExA(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired, lpSecurityAttributes, phkResult,
                           lpdwDisposition);
}
inline LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                            LPDWORD lpcbData)
{
    return RegQueryValueExA(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
}
inline LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                          DWORD cbData)
{
    return RegSetValueExA(hKey, lpValueName, Reserved, dwType, lpData, cbData);
}
inline LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) { return RegDeleteValueA(hKey, lpValueName); }
inline LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) { return RegDeleteKeyA(hKey, lpSubKey); }
inline LONG RegDeleteTree(HKEY hKey, LPCSTR lpSubKey) { return RegDeleteTreeA(hKey, lpSubKey); }
inline LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                         LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    return RegEnumKeyExA(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
}
inline LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                         LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    return RegEnumValueA(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
}
inline LONG RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                            LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                            LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                            PFILETIME lpftLastWriteTime)
{
    return RegQueryInfoKeyA(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen,
                            lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
}
inline LONG RegGetValue(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                        LPDWORD pcbData)
{
    return RegGetValueA(hKey, lpSubKey, lpValue, dwFlags, pdwType, pvData, pcbData);
}

// Convenience over the calls above: the key is opened (created for writes) below the root, used and
// closed; the Write functions save the store before they return. They return true on success.
// ReadString takes REG_SZ and REG_EXPAND_SZ (unexpanded) without their terminator; ReadDword takes
// REG_DWORD and a 4-byte REG_BINARY; ReadBinary takes any type.
bool RegistryReadString(HKEY hRoot, const char* pszSubKey, const char* pszName, CString& strValue);
bool RegistryWriteString(HKEY hRoot, const char* pszSubKey, const char* pszName, const char* pszValue);
bool RegistryReadDword(HKEY hRoot, const char* pszSubKey, const char* pszName, DWORD& dwValue);
bool RegistryWriteDword(HKEY hRoot, const char* pszSubKey, const char* pszName, DWORD dwValue);
bool RegistryReadBinary(HKEY hRoot, const char* pszSubKey, const char* pszName, std::vector<BYTE>& data);
bool RegistryWriteBinary(HKEY hRoot, const char* pszSubKey, const char* pszName, const void* pData, DWORD cbData);

// Points the registry at another file (in the system's path form; null: the default file, ""
// none, changes then stay in memory): unsaved changes go to the old file first, every open key
// below a root is closed, and the new file is read at the next call (a missing file gives empty
// roots; a damaged one is ignored with a debug message and replaced at the next flush).
void SetRegistryFile(const char* pszPath);
// The file's path; reads nothing.
CString GetRegistryFile();
// Saves unsaved changes now; false when the file could not be written.
bool RegistryFlush();
