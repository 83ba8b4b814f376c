#pragma once
// Narrow 8-bit text (the ANSI code page is Windows-1252) and its UTF-16 twin.

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/win32/Types.h"

class CStringW;

class CString {
public:
    CString() = default;
    CString(const char* psz);
    CString(const char* pch, int nLength);
    CString(char ch, int nRepeat = 1);
    CString(const unsigned char* psz);
    CString(std::string_view s) : m_str(s) {}
    CString(const std::string& s) : m_str(s) {}
    CString(std::string&& s) : m_str(std::move(s)) {}
    explicit CString(const WCHAR* pwsz);     // converted from UTF-16 through the ANSI code page
    explicit CString(const CStringW& w);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int i) const;
    void SetAt(int i, char ch);
    char operator[](int i) const { return GetAt(i); }
    operator const char*() const { return m_str.c_str(); }
    const char* GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }

    // A writable buffer of at least nMinLength characters; ReleaseBuffer(-1) takes the length up to the first zero.
    char* GetBuffer(int nMinLength = 0);
    char* GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void Preallocate(int nLength) { m_str.reserve(nLength > 0 ? static_cast<size_t>(nLength) : 0); }
    void Truncate(int nNewLength);

    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(const char* pszCharSet) const;
    CString SpanExcluding(const char* pszCharSet) const;

    int Find(char ch, int iStart = 0) const;
    int Find(const char* pszSub, int iStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* pszCharSet) const;

    int Replace(char chOld, char chNew);
    int Replace(const char* pszOld, const char* pszNew);
    int Remove(char ch);
    int Insert(int iIndex, char ch);
    int Insert(int iIndex, const char* psz);
    int Delete(int iIndex, int nCount = 1);

    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(const char* pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(const char* pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(const char* pszTargets);

    // Case follows the ANSI code page: "\xE9" (e acute) upper-cases to "\xC9".
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Byte order (unsigned); CompareNoCase compares the lower-case forms. Both return -1, 0 or 1.
    int Compare(const char* psz) const;
    int CompareNoCase(const char* psz) const;
    int Collate(const char* psz) const { return Compare(psz); }
    int CollateNoCase(const char* psz) const { return CompareNoCase(psz); }

    // The token at or after iStart, leading delimiters skipped; iStart moves past the delimiter that
    // ends it, or becomes -1 when no token is left. With no delimiters the rest is returned and iStart
    // stays where it is (as MFC does).
    CString Tokenize(const char* pszTokens, int& iStart) const;

    // Formatting follows the Windows C runtime (see CrtFormat.h); no printf attribute, because
    // its %ld is 32-bit and %I64d is not a glibc conversion.
    void Format(const char* pszFormat, ...);
    void AppendFormat(const char* pszFormat, ...);
    void FormatV(const char* pszFormat, va_list args);
    void AppendFormatV(const char* pszFormat, va_list args);

    void Append(const char* psz, int nLength)
    {
        if (psz && nLength > 0)
            m_str.append(psz, static_cast<size_t>(nLength));
    }
    void Append(const char* psz) { *this += psz; }
    void Append(const CString& s) { m_str += s.m_str; }
    void AppendChar(char ch) { m_str.push_back(ch); }
    void SetString(const char* psz) { *this = psz; }
    void SetString(const char* pch, int nLength) { *this = CString(pch, nLength); }

    CStringW ToWide() const;

    CString& operator=(const char* psz);
    CString& operator=(char ch);
    CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
    CString& operator+=(const char* psz);
    CString& operator+=(char ch) { m_str.push_back(ch); return *this; }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
    friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
    friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_str > b.m_str; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_str <= b.m_str; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_str >= b.m_str; }

private:
    std::string m_str;
};

using CStringA = CString;

// UTF-16 text, for the places that hand text to wide interfaces.
class CStringW {
public:
    CStringW() = default;
    CStringW(const WCHAR* psz) { if (psz) m_str = psz; }
    CStringW(const WCHAR* pch, int nLength) : m_str(pch, pch + (nLength > 0 ? nLength : 0)) {}
    CStringW(std::u16string s) : m_str(std::move(s)) {}
    explicit CStringW(const char* psz);       // converted from the ANSI code page
    explicit CStringW(const CString& s);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    WCHAR operator[](int i) const { return (i >= 0 && i < GetLength()) ? m_str[static_cast<size_t>(i)] : 0; }
    operator const WCHAR*() const { return m_str.c_str(); }
    const WCHAR* GetString() const { return m_str.c_str(); }
    const std::u16string& str() const { return m_str; }
    std::u16string& str() { return m_str; }
    CStringW& operator+=(const CStringW& s) { m_str += s.m_str; return *this; }
    friend bool operator==(const CStringW& a, const CStringW& b) { return a.m_str == b.m_str; }
    friend bool operator!=(const CStringW& a, const CStringW& b) { return a.m_str != b.m_str; }

private:
    std::u16string m_str;
};

// Length of a zero-terminated UTF-16 text.
size_t WideLength(const WCHAR* psz);
