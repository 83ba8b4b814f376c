#pragma once
// Registry access by a remembered root and sub-key. No handle is kept between calls: each call
// opens the key, does its work and closes it again. The preferences and the scripts' Registry
// class use it. Any thread (the registry has its own lock); one object is not shared by threads.

#include "platform/mfc/CString.h"
#include "platform/win32/Registry.h"

class CRegistryKey {
public:
    // Texts of this many bytes or more (terminator included) are neither read nor written.
    static constexpr int kMaxStringBytes = 255;

    CRegistryKey() = default;

    // HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS; any other root is
    // refused (false) and the former one stays.
    bool SetRootKey(HKEY hRoot);
    HKEY GetRootKey() const { return m_hRootKey; }

    // With bCreate the key is created when missing; without, an existing key is opened for queries
    // (bReadOnly) or full access. Success remembers the sub-key, failure keeps the former one. An
    // empty sub-key forgets the remembered one and succeeds.
    bool Open(const CString& strSubKey, bool bCreate, bool bReadOnly);
    const CString& GetSubKey() const { return m_strSubKey; }

    // Up to 4 bytes of any type; the default when the key or value cannot be read or the value is longer.
    bool ReadBool(const char* pszName, bool bDefault);
    int ReadInt(const char* pszName, int nDefault);
    // As ReadInt with up to 8 bytes.
    double ReadDouble(const char* pszName, double dDefault);
    // Only values of type REG_SZ or REG_EXPAND_SZ (not expanded) of at most 255 bytes; else the default.
    CString ReadString(const char* pszName, const CString& strDefault);
    // The stored type, 0 when the value cannot be read.
    DWORD GetValueType(const char* pszName);

    // Into the remembered key, which must exist: 4 bytes (8 for the double) as REG_BINARY, little-endian.
    bool WriteInt(const char* pszName, int nValue);
    bool WriteDouble(const char* pszName, double dValue);
    // Only a text shorter than 255 bytes, as REG_SZ with its terminator; a longer one writes nothing.
    bool WriteString(const char* pszName, const CString& strValue);

    // Set from construction: changes wait in the registry's cache for a flush instead of each
    // call writing the file.
    void SetNoFlush(bool bNoFlush) { m_bNoFlush = bNoFlush; }
    bool GetNoFlush() const { return m_bNoFlush; }
    // The result of the last registry call, ERROR_SUCCESS or a Win32 error.
    LONG GetLastError() const { return m_nLastError; }

private:
    // Copies up to cbMax bytes of the value into pData; false when it cannot be read or is longer.
    bool Query(const char* pszName, DWORD* pType, void* pData, DWORD cbMax);
    bool Write(const char* pszName, DWORD type, const void* pData, DWORD cbData);

    LONG m_nLastError = ERROR_SUCCESS;
    HKEY m_hRootKey = HKEY_CURRENT_USER;
    bool m_bNoFlush = true;
    CString m_strSubKey;
};
