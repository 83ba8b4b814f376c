#include "platform/mfc/CString.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/CrtFormat.h"
#include "platform/win32/CodePage.h"

namespace {

bool IsSpace(char c)
{
    // The C runtime's isspace in the "C" locale: blank, tab, newline, vertical tab, form feed, return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Case in Windows-1252, as the runtime maps it for that code page: ASCII, the Latin-1 letters
// (not the multiplication and division signs), and the pairs S/Z/OE with caron and Y with diaeresis.
char ToUpper1252(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return static_cast<char>(u - 0x20);
    if (u == 0x9A || u == 0x9C || u == 0x9E)
        return static_cast<char>(u - 0x10);
    if (u == 0xFF)
        return static_cast<char>(0x9F);
    return c;
}

char ToLower1252(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    if (u == 0x8A || u == 0x8C || u == 0x8E)
        return static_cast<char>(u + 0x10);
    if (u == 0x9F)
        return static_cast<char>(0xFF);
    return c;
}

int Sign(int v) { return (v > 0) - (v < 0); }

} // namespace

size_t WideLength(const WCHAR* psz)
{
    size_t n = 0;
    if (psz)
        while (psz[n])
            ++n;
    return n;
}

CString::CString(const char* psz)
{
    if (psz)
        m_str = psz;
}

CString::CString(const char* pch, int nLength)
{
    if (pch && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString::CString(const unsigned char* psz)
{
    if (psz)
        m_str = reinterpret_cast<const char*>(psz);
}

CString::CString(const WCHAR* pwsz)
{
    if (pwsz)
        m_str = Utf16ToAnsi(std::u16string_view(pwsz, WideLength(pwsz)));
}

CString::CString(const CStringW& w) : m_str(Utf16ToAnsi(w.str())) {}

CStringW::CStringW(const char* psz)
{
    if (psz)
        m_str = AnsiToUtf16(psz);
}

CStringW::CStringW(const CString& s) : m_str(AnsiToUtf16(s.str())) {}

CStringW CString::ToWide() const { return CStringW(*this); }

char CString::GetAt(int i) const
{
    if (i < 0 || i >= GetLength())
        return 0;
    return m_str[static_cast<size_t>(i)];
}

void CString::SetAt(int i, char ch)
{
    if (i >= 0 && i < GetLength())
        m_str[static_cast<size_t>(i)] = ch;
}

char* CString::GetBuffer(int nMinLength)
{
    if (nMinLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinLength), '\0');
    return m_str.data();
}

char* CString::GetBufferSetLength(int nLength)
{
    m_str.resize(static_cast<size_t>(std::max(nLength, 0)), '\0');
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = static_cast<int>(strnlen(m_str.c_str(), m_str.size()));
    Truncate(nNewLength);
}

void CString::Truncate(int nNewLength)
{
    if (nNewLength >= 0 && nNewLength < GetLength())
        m_str.resize(static_cast<size_t>(nNewLength));
}

CString CString::Mid(int iFirst) const { return Mid(iFirst, GetLength() - std::max(iFirst, 0)); }

CString CString::Mid(int iFirst, int nCount) const
{
    if (iFirst < 0)
        iFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if (iFirst >= GetLength())
        return CString();
    nCount = std::min(nCount, GetLength() - iFirst);
    return CString(m_str.substr(static_cast<size_t>(iFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const
{
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_str.substr(0, static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const
{
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_str.substr(static_cast<size_t>(GetLength() - nCount)));
}

CString CString::SpanIncluding(const char* pszCharSet) const
{
    size_t n = pszCharSet ? strspn(m_str.c_str(), pszCharSet) : 0;
    return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(const char* pszCharSet) const
{
    size_t n = pszCharSet ? strcspn(m_str.c_str(), pszCharSet) : m_str.size();
    return Left(static_cast<int>(n));
}

int CString::Find(char ch, int iStart) const
{
    if (iStart < 0 || iStart >= GetLength())
        return -1;
    size_t p = m_str.find(ch, static_cast<size_t>(iStart));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* pszSub, int iStart) const
{
    if (!pszSub || iStart < 0 || iStart > GetLength())
        return -1;
    size_t p = m_str.find(pszSub, static_cast<size_t>(iStart));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* pszCharSet) const
{
    if (!pszCharSet || !*pszCharSet)
        return -1;
    size_t p = m_str.find_first_of(pszCharSet);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char chOld, char chNew)
{
    if (chOld == chNew)
        return 0;   // MFC counts nothing when nothing changes
    int n = 0;
    for (char& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    return n;
}

int CString::Replace(const char* pszOld, const char* pszNew)
{
    if (!pszOld || !*pszOld)
        return 0;
    const std::string from(pszOld);
    const std::string to(pszNew ? pszNew : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_str, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++n;
    }
    if (n) {
        out.append(m_str, pos, std::string::npos);
        m_str.swap(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int iIndex, char ch)
{
    iIndex = std::clamp(iIndex, 0, GetLength());
    m_str.insert(m_str.begin() + iIndex, ch);
    return GetLength();
}

int CString::Insert(int iIndex, const char* psz)
{
    iIndex = std::clamp(iIndex, 0, GetLength());
    if (psz)
        m_str.insert(static_cast<size_t>(iIndex), psz);
    return GetLength();
}

int CString::Delete(int iIndex, int nCount)
{
    if (iIndex < 0)
        iIndex = 0;
    if (nCount > 0 && iIndex < GetLength())
        m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(std::min(nCount, GetLength() - iIndex)));
    return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(const char* pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_str.size() && IsSpace(m_str[i]))
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(char chTarget)
{
    size_t i = 0;
    while (i < m_str.size() && m_str[i] == chTarget)
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const char* pszTargets)
{
    if (!pszTargets || !*pszTargets)
        return *this;
    size_t i = m_str.find_first_not_of(pszTargets);
    m_str.erase(0, i == std::string::npos ? m_str.size() : i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && IsSpace(m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(char chTarget)
{
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == chTarget)
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(const char* pszTargets)
{
    if (!pszTargets || !*pszTargets)
        return *this;
    size_t i = m_str.find_last_not_of(pszTargets);
    m_str.resize(i == std::string::npos ? 0 : i + 1);
    return *this;
}

CString& CString::MakeUpper()
{
    for (char& c : m_str)
        c = ToUpper1252(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_str)
        c = ToLower1252(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

int CString::Compare(const char* psz) const { return Sign(strcmp(m_str.c_str(), psz ? psz : "")); }

int CString::CompareNoCase(const char* psz) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(ToLower1252(static_cast<char>(*a)));
        int cb = static_cast<unsigned char>(ToLower1252(static_cast<char>(*b)));
        if (ca != cb)
            return Sign(ca - cb);
        if (!ca)
            return 0;
    }
}

CString CString::Tokenize(const char* pszTokens, int& iStart) const
{
    if (iStart < 0)
        return CString();
    if (!pszTokens || !*pszTokens) {
        if (iStart < GetLength())
            return Mid(iStart);
    } else if (iStart < GetLength()) {
        const char* p = m_str.c_str() + iStart;
        const char* end = m_str.c_str() + m_str.size();
        p += strspn(p, pszTokens);
        if (p < end) {
            size_t len = strcspn(p, pszTokens);
            int from = static_cast<int>(p - m_str.c_str());
            iStart = from + static_cast<int>(len) + 1;
            return Mid(from, static_cast<int>(len));
        }
    }
    iStart = -1;
    return CString();
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(const char* pszFormat, va_list args) { m_str = CrtVFormat(pszFormat, args); }

void CString::AppendFormatV(const char* pszFormat, va_list args) { m_str += CrtVFormat(pszFormat, args); }

CString& CString::operator=(const char* psz)
{
    if (psz)
        m_str = psz;
    else
        m_str.clear();
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    if (psz)
        m_str += psz;
    return *this;
}
