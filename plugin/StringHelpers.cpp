#include "plugin/StringHelpers.h"

#include <cstdarg>
#include <string>

namespace {

CString Trimmed(const std::string& s, size_t first, size_t last)
{
    CString piece(std::string_view(s).substr(first, last - first));
    piece.Trim();
    return piece;
}

// Cuts s at every occurrence of sep (not empty), left to right, without overlaps.
void CutAt(const std::string& s, const std::string& sep, bool bTrim, std::vector<CString>& list)
{
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(sep, pos);
        size_t end = hit == std::string::npos ? s.size() : hit;
        CString piece(std::string_view(s).substr(pos, end - pos));
        if (bTrim)
            piece.Trim();
        list.push_back(std::move(piece));
        if (hit == std::string::npos)
            return;
        pos = hit + sep.size();
    }
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size())
        out.append(s, pos, hit - pos).append(to);
    out.append(s, pos, std::string::npos);
    s.swap(out);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

CString FormatString(const char* pszFormat, ...)
{
    CString text;
    va_list args;
    va_start(args, pszFormat);
    text.FormatV(pszFormat, args);
    va_end(args);
    return text;
}

void TokenizeByDelimiters(const CString& text, std::vector<CString>& pieces, const std::vector<CString>& delimiters,
                          bool bSkipEmpty, bool bKeepDelimiters)
{
    const std::string& s = text.str();
    if (s.empty())
        return;
    const CString* pStarted = nullptr;   // the delimiter before the current piece
    size_t pos = 0;
    for (;;) {
        const CString* pEnding = nullptr;
        size_t hit = std::string::npos;
        for (const CString& d : delimiters) {
            if (d.IsEmpty())
                continue;   // would match everywhere
            size_t p = s.find(d.str(), pos);
            if (p < hit) {
                hit = p;
                pEnding = &d;
            }
        }
        CString piece = Trimmed(s, pos, pEnding ? hit : s.size());
        bool bKeep = !bSkipEmpty || !piece.IsEmpty() || (pStarted && pEnding && *pStarted == *pEnding);
        if (bKeep)
            pieces.push_back(std::move(piece));
        if (!pEnding)
            return;
        if (bKeepDelimiters)
            pieces.push_back(*pEnding);
        pos = hit + pEnding->str().size();
        pStarted = pEnding;
    }
}

void SplitString(const CString& text, std::vector<CString>& list, const CString& separator, bool bTrim,
                 bool bLineBreak)
{
    CString whole(text);
    if (bTrim)
        whole.Trim();
    if (whole.IsEmpty())
        return;
    if (separator.IsEmpty()) {
        list.push_back(std::move(whole));
        return;
    }
    std::string& s = whole.str();
    const std::string& sep = separator.str();
    if (bLineBreak && sep != "\r\n") {
        ReplaceAll(s, sep + "\r\n", sep);
        ReplaceAll(s, "\r\n", sep);
    }
    CutAt(s, sep, bTrim, list);
}

void SplitAtFirst(const CString& text, const CString& separator, CString& left, CString& right)
{
    const std::string& s = text.str();
    size_t hit = separator.IsEmpty() ? std::string::npos : s.find(separator.str());
    if (hit == std::string::npos) {
        CString whole(text);   // text may be left or right
        right.Empty();
        left = std::move(whole);
        return;
    }
    CString before(std::string_view(s).substr(0, hit));
    CString after(std::string_view(s).substr(hit + separator.str().size()));
    left = std::move(before);
    right = std::move(after);
}

CString TakeFirstToken(CString& text, char separator)
{
    std::string& s = text.str();
    size_t hit = s.find(separator);
    if (hit == std::string::npos) {
        CString token(std::move(s));
        text.Empty();
        return token;
    }
    CString token(std::string_view(s).substr(0, hit));
    s.erase(0, hit + 1);
    return token;
}

void JoinStrings(const std::vector<CString>& list, CString& text, const CString& separator, bool bSkipEmpty)
{
    bool bFirst = true;
    for (const CString& entry : list) {
        if (bSkipEmpty && entry.IsEmpty())
            continue;
        if (!bFirst)
            text += separator;
        text += entry;
        bFirst = false;
    }
}

bool StartsWith(const CString& text, const CString& prefix)
{
    if (prefix.IsEmpty() || prefix.GetLength() > text.GetLength())
        return false;
    CString head(text.Left(prefix.GetLength()));
    CString want(prefix);
    return head.MakeLower().str() == want.MakeLower().str();
}

int StripDelimited(CString& text, const std::vector<CDelimitedSpan>& spans, int nMaxCount)
{
    std::string& s = text.str();
    int nRemoved = 0;
    for (const CDelimitedSpan& span : spans) {
        const std::string& start = span.strStart.str();
        const std::string& end = span.strEnd.str();
        if (start.empty())
            continue;
        // Each pass removes at least the start marker, so this ends.
        for (size_t at; (nMaxCount < 0 || nRemoved < nMaxCount) && (at = s.find(start)) != std::string::npos;) {
            size_t stop = end.empty() ? std::string::npos : s.find(end, at + start.size());
            if (stop == std::string::npos)
                stop = s.size();
            else if (!span.bKeepEnd)
                stop += end.size();
            s.erase(at, stop - at);
            ++nRemoved;
        }
    }
    return nRemoved;
}

bool EscapeControlChars(CString& text)
{
    std::string out;
    out.reserve(text.str().size());
    bool bChanged = false;
    for (char c : text.str()) {
        const char* pszEscape = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : nullptr;
        if (pszEscape) {
            out += pszEscape;
            bChanged = true;
        } else {
            out += c;
        }
    }
    if (bChanged)
        text.str().swap(out);
    return bChanged;
}

bool UnescapeControlChars(CString& text)
{
    const std::string& s = text.str();
    std::string out;
    out.reserve(s.size());
    bool bChanged = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char decoded = 0;
        if (s[i] == '\\' && i + 1 < s.size()) {
            switch (s[i + 1]) {
            case 't': decoded = '\t'; break;
            case 'r': decoded = '\r'; break;
            case 'n': decoded = '\n'; break;
            case '\\': decoded = '\\'; break;
            default: break;
            }
        }
        if (decoded) {
            out += decoded;
            ++i;
            bChanged = true;
        } else {
            out += s[i];
        }
    }
    if (bChanged)
        text.str().swap(out);
    return bChanged;
}

CString HexEncodeBytes(const void* pData, size_t nBytes)
{
    static const char kDigits[] = "0123456789abcdef";
    const BYTE* p = static_cast<const BYTE*>(pData);
    if (!p)
        return CString();
    std::string s;
    s.reserve(2 * nBytes);
    for (size_t i = 0; i < nBytes; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return CString(std::move(s));
}

CString HexEncodeBytes(const std::vector<BYTE>& bytes) { return HexEncodeBytes(bytes.data(), bytes.size()); }

std::vector<BYTE> HexDecodeText(const CString& text)
{
    const std::string& s = text.str();
    std::vector<BYTE> bytes;
    bytes.reserve(s.size() / 2);
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(HexDigit(s[i]) << 4 | HexDigit(s[i + 1])));
    return bytes;
}
