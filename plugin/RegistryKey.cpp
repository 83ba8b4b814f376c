#include "plugin/RegistryKey.h"

#include <cstring>

bool CRegistryKey::SetRootKey(HKEY hRoot)
{
    if (hRoot != HKEY_CLASSES_ROOT && hRoot != HKEY_CURRENT_USER && hRoot != HKEY_LOCAL_MACHINE && hRoot != HKEY_USERS)
        return false;
    m_hRootKey = hRoot;
    return true;
}

bool CRegistryKey::Open(const CString& strSubKey, bool bCreate, bool bReadOnly)
{
    if (strSubKey.IsEmpty()) {
        m_strSubKey.Empty();
        return true;
    }
    HKEY hKey = nullptr;
    if (bCreate)
        m_nLastError = RegCreateKeyEx(m_hRootKey, strSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                      nullptr, &hKey, nullptr);
    else
        m_nLastError = RegOpenKeyEx(m_hRootKey, strSubKey, 0, bReadOnly ? KEY_QUERY_VALUE : KEY_ALL_ACCESS, &hKey);
    if (m_nLastError != ERROR_SUCCESS)
        return false;
    m_strSubKey = strSubKey;
    if (!m_bNoFlush)
        RegFlushKey(hKey);
    RegCloseKey(hKey);
    return true;
}

bool CRegistryKey::Query(const char* pszName, DWORD* pType, void* pData, DWORD cbMax)
{
    HKEY hKey = nullptr;
    m_nLastError = RegOpenKeyEx(m_hRootKey, m_strSubKey, 0, KEY_QUERY_VALUE, &hKey);
    if (m_nLastError != ERROR_SUCCESS)
        return false;
    DWORD cb = cbMax;
    m_nLastError = RegQueryValueEx(hKey, pszName, nullptr, pType, static_cast<BYTE*>(pData), pData ? &cb : nullptr);
    RegCloseKey(hKey);
    return m_nLastError == ERROR_SUCCESS;
}

bool CRegistryKey::ReadBool(const char* pszName, bool bDefault)
{
    DWORD value = 0;
    return Query(pszName, nullptr, &value, sizeof value) ? value != 0 : bDefault;
}

int CRegistryKey::ReadInt(const char* pszName, int nDefault)
{
    // A shorter value fills the low bytes (little-endian), as the Win32 call leaves it.
    BYTE bytes[4] = {};
    if (!Query(pszName, nullptr, bytes, sizeof bytes))
        return nDefault;
    return static_cast<int>(DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24);
}

double CRegistryKey::ReadDouble(const char* pszName, double dDefault)
{
    BYTE bytes[8] = {};
    if (!Query(pszName, nullptr, bytes, sizeof bytes))
        return dDefault;
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

DWORD CRegistryKey::GetValueType(const char* pszName)
{
    DWORD type = 0;
    return Query(pszName, &type, nullptr, 0) ? type : 0;
}

CString CRegistryKey::ReadString(const char* pszName, const CString& strDefault)
{
    DWORD type = GetValueType(pszName);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return strDefault;
    char buffer[kMaxStringBytes];
    DWORD cb = sizeof buffer;
    HKEY hKey = nullptr;
    m_nLastError = RegOpenKeyEx(m_hRootKey, m_strSubKey, 0, KEY_QUERY_VALUE, &hKey);
    if (m_nLastError != ERROR_SUCCESS)
        return strDefault;
    m_nLastError = RegQueryValueEx(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(hKey);
    if (m_nLastError != ERROR_SUCCESS)
        return strDefault;
    // The text runs to its terminator, or to the end of the data when it was stored without one.
    size_t length = strnlen(buffer, cb);
    return CString(buffer, static_cast<int>(length));
}

bool CRegistryKey::Write(const char* pszName, DWORD type, const void* pData, DWORD cbData)
{
    HKEY hKey = nullptr;
    m_nLastError = RegOpenKeyEx(m_hRootKey, m_strSubKey, 0, KEY_WRITE, &hKey);
    if (m_nLastError != ERROR_SUCCESS)
        return false;
    m_nLastError = RegSetValueEx(hKey, pszName, 0, type, static_cast<const BYTE*>(pData), cbData);
    if (m_nLastError == ERROR_SUCCESS && !m_bNoFlush)
        m_nLastError = RegFlushKey(hKey);
    RegCloseKey(hKey);
    return m_nLastError == ERROR_SUCCESS;
}

bool CRegistryKey::WriteInt(const char* pszName, int nValue)
{
    const DWORD v = static_cast<DWORD>(nValue);
    const BYTE bytes[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return Write(pszName, REG_BINARY, bytes, sizeof bytes);
}

bool CRegistryKey::WriteDouble(const char* pszName, double dValue)
{
    BYTE bytes[8];
    std::memcpy(bytes, &dValue, sizeof bytes);
    return Write(pszName, REG_BINARY, bytes, sizeof bytes);
}

bool CRegistryKey::WriteString(const char* pszName, const CString& strValue)
{
    if (strValue.GetLength() >= kMaxStringBytes)
        return false;
    return Write(pszName, REG_SZ, strValue.GetString(), static_cast<DWORD>(strValue.GetLength() + 1));
}
