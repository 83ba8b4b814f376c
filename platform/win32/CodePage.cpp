#include "platform/win32/CodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes that have no character.
const char16_t k1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

enum class Codec { Ansi, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, SingleByte, Iconv };

struct CodePageEntry {
    UINT cp;
    Codec codec;
    const char* pszIconv;
    bool bC1Fill;   // undefined bytes 0x80..0x9F stand for the C1 control of that value, as in Windows' tables
};

const CodePageEntry kCodePages[] = {
    {1252, Codec::Ansi, nullptr, false},
    {65001, Codec::Utf8, nullptr, false},
    {65000, Codec::Iconv, "UTF-7", false},
    {1200, Codec::Utf16LE, nullptr, false},
    {1201, Codec::Utf16BE, nullptr, false},
    {12000, Codec::Utf32LE, nullptr, false},
    {12001, Codec::Utf32BE, nullptr, false},
    {20127, Codec::SingleByte, "ANSI_X3.4-1968", false},
    {28591, Codec::SingleByte, "ISO-8859-1", false},
    {28592, Codec::SingleByte, "ISO-8859-2", false},
    {28593, Codec::SingleByte, "ISO-8859-3", false},
    {28594, Codec::SingleByte, "ISO-8859-4", false},
    {28595, Codec::SingleByte, "ISO-8859-5", false},
    {28596, Codec::SingleByte, "ISO-8859-6", false},
    {28597, Codec::SingleByte, "ISO-8859-7", false},
    {28598, Codec::SingleByte, "ISO-8859-8", false},
    {28599, Codec::SingleByte, "ISO-8859-9", false},
    {28603, Codec::SingleByte, "ISO-8859-13", false},
    {28605, Codec::SingleByte, "ISO-8859-15", false},
    {437, Codec::SingleByte, "CP437", false},
    {850, Codec::SingleByte, "CP850", false},
    {852, Codec::SingleByte, "CP852", false},
    {866, Codec::SingleByte, "CP866", false},
    {874, Codec::SingleByte, "WINDOWS-874", true},
    {1250, Codec::SingleByte, "CP1250", true},
    {1251, Codec::SingleByte, "CP1251", true},
    {1253, Codec::SingleByte, "CP1253", true},
    {1254, Codec::SingleByte, "CP1254", true},
    {1255, Codec::SingleByte, "CP1255", true},
    {1256, Codec::SingleByte, "CP1256", true},
    {1257, Codec::SingleByte, "CP1257", true},
    {1258, Codec::SingleByte, "CP1258", true},
    {10000, Codec::SingleByte, "MACINTOSH", false},
    {20866, Codec::SingleByte, "KOI8-R", false},
    {21866, Codec::SingleByte, "KOI8-U", false},
    {932, Codec::Iconv, "CP932", false},
    {936, Codec::Iconv, "CP936", false},
    {949, Codec::Iconv, "CP949", false},
    {950, Codec::Iconv, "CP950", false},
    {51932, Codec::Iconv, "EUC-JP", false},
    {54936, Codec::Iconv, "GB18030", false},
};

const CodePageEntry* FindCodePage(UINT cp)
{
    switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: cp = 1252; break;
    case CP_OEMCP: cp = 850; break;
    case CP_MACCP: cp = 10000; break;
    default: break;
    }
    for (const CodePageEntry& e : kCodePages)
        if (e.cp == cp)
            return &e;
    return nullptr;
}

enum class Conv { Ok, UnknownCodePage, Invalid };

constexpr char16_t kReplacement = 0xFFFD;
const char* const kIconvUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// Reads one code point at text[i]; a lone surrogate comes back as itself with bLone set.
char32_t NextCodePoint(std::u16string_view text, size_t& i, bool& bLone)
{
    char32_t c = text[i++];
    bLone = false;
    if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i]))
        return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    bLone = IsHighSurrogate(c) || IsLowSurrogate(c);
    return c;
}

// ---- Windows-1252

Conv DecodeAnsi(std::string_view in, std::u16string& out)
{
    out.reserve(out.size() + in.size());
    for (char ch : in) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0 && k1252High[b - 0x80])
            out.push_back(k1252High[b - 0x80]);
        else
            out.push_back(char16_t(b));
    }
    return Conv::Ok;
}

int EncodeAnsiChar(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] ? k1252High[i] == c : c == char32_t(0x80 + i))
            return 0x80 + i;
    return -1;
}

// ---- UTF-8

// One U+FFFD per maximal subpart of a bad sequence, as Unicode recommends.
Conv DecodeUtf8(std::string_view in, std::u16string& out, bool bStrict, bool& bSubstituted)
{
    out.reserve(out.size() + in.size());
    size_t i = 0;
    while (i < in.size()) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        size_t n;
        char32_t c;
        unsigned char lo = 0x80, hi = 0xBF;   // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) { n = 2; c = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            c = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;        // overlong
            else if (b == 0xED) hi = 0x9F;   // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            c = b & 0x07;
            if (b == 0xF0) lo = 0x90;        // overlong
            else if (b == 0xF4) hi = 0x8F;   // beyond U+10FFFF
        } else {
            n = 0;
            c = 0;
        }
        size_t k = 1;
        if (n) {
            for (; k < n && i + k < in.size(); ++k) {
                unsigned char t = static_cast<unsigned char>(in[i + k]);
                if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF))
                    break;
                c = (c << 6) | (t & 0x3F);
            }
        }
        if (!n || k < n) {
            if (bStrict)
                return Conv::Invalid;
            bSubstituted = true;
            out.push_back(kReplacement);
            i += k;
            continue;
        }
        AppendUtf16(out, c);
        i += n;
    }
    return Conv::Ok;
}

Conv EncodeUtf8(std::u16string_view in, std::string& out, bool bStrict, bool& bSubstituted)
{
    out.reserve(out.size() + in.size());
    size_t i = 0;
    while (i < in.size()) {
        bool bLone;
        char32_t c = NextCodePoint(in, i, bLone);
        if (bLone) {
            if (bStrict)
                return Conv::Invalid;
            bSubstituted = true;
            c = kReplacement;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return Conv::Ok;
}

// ---- UTF-16 and UTF-32 as bytes

char32_t ReadUnit(const char* p, int nBytes, bool bBig)
{
    char32_t c = 0;
    for (int k = 0; k < nBytes; ++k) {
        unsigned char b = static_cast<unsigned char>(p[bBig ? k : nBytes - 1 - k]);
        c = (c << 8) | b;
    }
    return c;
}

void WriteUnit(std::string& out, char32_t c, int nBytes, bool bBig)
{
    for (int k = 0; k < nBytes; ++k) {
        int shift = 8 * (bBig ? nBytes - 1 - k : k);
        out.push_back(static_cast<char>((c >> shift) & 0xFF));
    }
}

// UTF-16 units pass as they are (Windows does not check pairing); an odd last byte is invalid.
Conv DecodeUtf16Bytes(std::string_view in, std::u16string& out, bool bBig, bool bStrict, bool& bSubstituted)
{
    out.reserve(out.size() + in.size() / 2 + 1);
    size_t i = 0;
    for (; i + 2 <= in.size(); i += 2)
        out.push_back(static_cast<char16_t>(ReadUnit(in.data() + i, 2, bBig)));
    if (i < in.size()) {
        if (bStrict)
            return Conv::Invalid;
        bSubstituted = true;
        out.push_back(kReplacement);
    }
    return Conv::Ok;
}

Conv DecodeUtf32Bytes(std::string_view in, std::u16string& out, bool bBig, bool bStrict, bool& bSubstituted)
{
    out.reserve(out.size() + in.size() / 4 + 1);
    size_t i = 0;
    for (; i < in.size(); i += 4) {
        char32_t c = i + 4 <= in.size() ? ReadUnit(in.data() + i, 4, bBig) : 0xFFFFFFFF;
        if (c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            if (bStrict)
                return Conv::Invalid;
            bSubstituted = true;
            c = kReplacement;
        }
        AppendUtf16(out, c);
    }
    return Conv::Ok;
}

Conv EncodeUtf16Bytes(std::u16string_view in, std::string& out, bool bBig)
{
    out.reserve(out.size() + 2 * in.size());
    for (char16_t w : in)
        WriteUnit(out, w, 2, bBig);
    return Conv::Ok;
}

Conv EncodeUtf32Bytes(std::u16string_view in, std::string& out, bool bBig, bool bStrict, bool& bSubstituted)
{
    out.reserve(out.size() + 4 * in.size());
    size_t i = 0;
    while (i < in.size()) {
        bool bLone;
        char32_t c = NextCodePoint(in, i, bLone);
        if (bLone) {
            if (bStrict)
                return Conv::Invalid;
            bSubstituted = true;
            c = kReplacement;
        }
        WriteUnit(out, c, 4, bBig);
    }
    return Conv::Ok;
}

// ---- single-byte code pages: one table each, built once from iconv

struct CSingleByteTable {
    char16_t m_toWide[256] = {};
    bool m_bDefined[256] = {};
    std::unordered_map<char16_t, unsigned char> m_fromWide;
};

std::unique_ptr<CSingleByteTable> BuildSingleByteTable(const CodePageEntry& e)
{
    iconv_t cd = iconv_open(kIconvUtf16, e.pszIconv);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto pTable = std::make_unique<CSingleByteTable>();
    for (int b = 0; b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char16_t wide[4];
        char* pIn = &in;
        size_t inLeft = 1;
        char* pOut = reinterpret_cast<char*>(wide);
        size_t outLeft = sizeof wide;
        // Some converters hold a base letter back to compose it with a following mark: flush it out.
        if (iconv(cd, &pIn, &inLeft, &pOut, &outLeft) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &pOut, &outLeft) != static_cast<size_t>(-1) && outLeft == sizeof wide - 2) {
            pTable->m_toWide[b] = wide[0];
            pTable->m_bDefined[b] = true;
        } else if (e.bC1Fill && b >= 0x80 && b < 0xA0) {
            pTable->m_toWide[b] = static_cast<char16_t>(b);
            pTable->m_bDefined[b] = true;
        }
    }
    iconv_close(cd);
    for (int b = 0; b < 256; ++b)
        if (pTable->m_bDefined[b])
            pTable->m_fromWide.emplace(pTable->m_toWide[b], static_cast<unsigned char>(b));
    return pTable;
}

const CSingleByteTable* GetSingleByteTable(const CodePageEntry& e)
{
    static std::mutex s_mutex;
    static std::map<UINT, std::unique_ptr<CSingleByteTable>> s_tables;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_tables.find(e.cp);
    if (it == s_tables.end())
        it = s_tables.emplace(e.cp, BuildSingleByteTable(e)).first;
    return it->second.get();
}

Conv DecodeSingleByte(const CSingleByteTable& t, std::string_view in, std::u16string& out, bool bStrict,
                      bool& bSubstituted)
{
    out.reserve(out.size() + in.size());
    for (char ch : in) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (t.m_bDefined[b]) {
            out.push_back(t.m_toWide[b]);
            continue;
        }
        if (bStrict)
            return Conv::Invalid;
        bSubstituted = true;
        out.push_back(u'?');
    }
    return Conv::Ok;
}

// ---- multi-byte code pages through iconv, converted as one stream

class CIconv {
public:
    CIconv(const char* pszTo, const char* pszFrom) : m_cd(iconv_open(pszTo, pszFrom)) {}
    ~CIconv()
    {
        if (IsOpen())
            iconv_close(m_cd);
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    enum Stop { kDone, kBadSequence, kCutShort, kFailed };

    // Converts as much as it can, appending to out; pIn/inLeft show where it stopped.
    // A null pIn flushes the converter's shift state.
    Stop Run(char*& pIn, size_t& inLeft, std::string& out)
    {
        char buffer[1024];
        for (;;) {
            char* pOut = buffer;
            size_t outLeft = sizeof buffer;
            size_t r = pIn ? iconv(m_cd, &pIn, &inLeft, &pOut, &outLeft) : iconv(m_cd, nullptr, nullptr, &pOut, &outLeft);
            int err = errno;
            out.append(buffer, pOut - buffer);
            if (r != static_cast<size_t>(-1))
                return kDone;
            if (err == E2BIG)
                continue;
            if (err == EILSEQ)
                return kBadSequence;
            if (err == EINVAL)
                return kCutShort;
            return kFailed;
        }
    }

private:
    iconv_t m_cd;
};

std::u16string BytesToUtf16(const std::string& bytes)
{
    std::u16string out(bytes.size() / 2, u'\0');
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

Conv DecodeIconv(const CodePageEntry& e, std::string_view in, std::u16string& out, bool bStrict, bool& bSubstituted)
{
    CIconv conv(kIconvUtf16, e.pszIconv);
    if (!conv.IsOpen())
        return Conv::UnknownCodePage;
    const char16_t substitute = e.cp == CP_UTF7 ? kReplacement : u'?';
    std::string wideBytes;
    char* pIn = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft) {
        CIconv::Stop stop = conv.Run(pIn, inLeft, wideBytes);
        if (stop == CIconv::kDone)
            break;
        if (stop == CIconv::kFailed || bStrict)
            return Conv::Invalid;
        bSubstituted = true;
        wideBytes.append(reinterpret_cast<const char*>(&substitute), 2);
        if (stop == CIconv::kCutShort)
            break;
        ++pIn;
        --inLeft;
    }
    char* pFlush = nullptr;
    size_t flushLeft = 0;
    if (conv.Run(pFlush, flushLeft, wideBytes) != CIconv::kDone)
        return Conv::Invalid;
    out += BytesToUtf16(wideBytes);
    return Conv::Ok;
}

Conv EncodeIconv(const CodePageEntry& e, std::u16string_view in, std::string& out, bool bStrict,
                 std::string_view defaultChar, bool& bSubstituted)
{
    CIconv conv(e.pszIconv, kIconvUtf16);
    if (!conv.IsOpen())
        return Conv::UnknownCodePage;
    const bool bUnicode = e.cp == CP_UTF7;
    char* pIn = reinterpret_cast<char*>(const_cast<char16_t*>(in.data()));
    size_t inLeft = in.size() * 2;
    while (inLeft) {
        CIconv::Stop stop = conv.Run(pIn, inLeft, out);
        if (stop == CIconv::kDone)
            break;
        if (stop == CIconv::kFailed || bStrict)
            return Conv::Invalid;
        bSubstituted = true;
        // Skip the whole character the converter refused: a pair counts as one.
        const char16_t* pUnit = reinterpret_cast<const char16_t*>(pIn);
        size_t skip = inLeft >= 4 && IsHighSurrogate(pUnit[0]) && IsLowSurrogate(pUnit[1]) ? 4 : 2;
        if (stop == CIconv::kCutShort || skip > inLeft)
            skip = inLeft;
        pIn += skip;
        inLeft -= skip;
        if (bUnicode) {
            // A stateful encoder must write the substitute itself.
            char16_t replacement = kReplacement;
            char* pRep = reinterpret_cast<char*>(&replacement);
            size_t repLeft = 2;
            if (conv.Run(pRep, repLeft, out) != CIconv::kDone)
                return Conv::Invalid;
        } else {
            out.append(defaultChar);
        }
    }
    char* pFlush = nullptr;
    size_t flushLeft = 0;
    if (conv.Run(pFlush, flushLeft, out) != CIconv::kDone)
        return Conv::Invalid;
    return Conv::Ok;
}

// ---- dispatch

Conv Decode(UINT cp, std::string_view in, std::u16string& out, bool bStrict, bool& bSubstituted)
{
    const CodePageEntry* pEntry = FindCodePage(cp);
    if (!pEntry)
        return Conv::UnknownCodePage;
    switch (pEntry->codec) {
    case Codec::Ansi: return DecodeAnsi(in, out);
    case Codec::Utf8: return DecodeUtf8(in, out, bStrict, bSubstituted);
    case Codec::Utf16LE: return DecodeUtf16Bytes(in, out, false, bStrict, bSubstituted);
    case Codec::Utf16BE: return DecodeUtf16Bytes(in, out, true, bStrict, bSubstituted);
    case Codec::Utf32LE: return DecodeUtf32Bytes(in, out, false, bStrict, bSubstituted);
    case Codec::Utf32BE: return DecodeUtf32Bytes(in, out, true, bStrict, bSubstituted);
    case Codec::SingleByte: {
        const CSingleByteTable* pTable = GetSingleByteTable(*pEntry);
        if (!pTable)
            return Conv::UnknownCodePage;
        return DecodeSingleByte(*pTable, in, out, bStrict, bSubstituted);
    }
    case Codec::Iconv: return DecodeIconv(*pEntry, in, out, bStrict, bSubstituted);
    }
    return Conv::UnknownCodePage;
}

// defaultChar: the bytes written for a character the code page lacks (not used by the Unicode encodings).
Conv Encode(UINT cp, std::u16string_view in, std::string& out, bool bStrict, std::string_view defaultChar,
            bool& bSubstituted)
{
    const CodePageEntry* pEntry = FindCodePage(cp);
    if (!pEntry)
        return Conv::UnknownCodePage;
    switch (pEntry->codec) {
    case Codec::Utf8: return EncodeUtf8(in, out, bStrict, bSubstituted);
    case Codec::Utf16LE: return EncodeUtf16Bytes(in, out, false);
    case Codec::Utf16BE: return EncodeUtf16Bytes(in, out, true);
    case Codec::Utf32LE: return EncodeUtf32Bytes(in, out, false, bStrict, bSubstituted);
    case Codec::Utf32BE: return EncodeUtf32Bytes(in, out, true, bStrict, bSubstituted);
    case Codec::Iconv: return EncodeIconv(*pEntry, in, out, bStrict, defaultChar, bSubstituted);
    case Codec::Ansi:
    case Codec::SingleByte: {
        const CSingleByteTable* pTable = nullptr;
        if (pEntry->codec == Codec::SingleByte && !(pTable = GetSingleByteTable(*pEntry)))
            return Conv::UnknownCodePage;
        out.reserve(out.size() + in.size());
        size_t i = 0;
        while (i < in.size()) {
            bool bLone;
            char32_t c = NextCodePoint(in, i, bLone);
            int b = -1;
            if (!pTable) {
                b = EncodeAnsiChar(c);
            } else if (c < 0x10000) {
                auto it = pTable->m_fromWide.find(static_cast<char16_t>(c));
                if (it != pTable->m_fromWide.end())
                    b = it->second;
            }
            if (b >= 0) {
                out.push_back(static_cast<char>(b));
                continue;
            }
            if (bStrict)
                return Conv::Invalid;
            bSubstituted = true;
            out.append(defaultChar);
        }
        return Conv::Ok;
    }
    }
    return Conv::UnknownCodePage;
}

bool IsUnicodeCodePage(UINT cp)
{
    return cp == CP_UTF7 || cp == CP_UTF8 || cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001;
}

bool IsDoubleByteCodePage(UINT cp)
{
    const CodePageEntry* pEntry = FindCodePage(cp);
    return pEntry && pEntry->codec == Codec::Iconv && !IsUnicodeCodePage(pEntry->cp);
}

} // namespace

UINT GetACP() { return 1252; }
UINT GetOEMCP() { return 850; }

BOOL IsValidCodePage(UINT codePage)
{
    const CodePageEntry* pEntry = FindCodePage(codePage);
    if (!pEntry)
        return FALSE;
    if (pEntry->codec == Codec::SingleByte)
        return GetSingleByteTable(*pEntry) ? TRUE : FALSE;
    if (pEntry->codec == Codec::Iconv)
        return CIconv(kIconvUtf16, pEntry->pszIconv).IsOpen() ? TRUE : FALSE;
    return TRUE;
}

std::u16string AnsiToUtf16(std::string_view text)
{
    std::u16string out;
    DecodeAnsi(text, out);
    return out;
}

std::string Utf16ToAnsi(std::u16string_view text)
{
    std::string out;
    bool bSubstituted = false;
    Encode(1252, text, out, false, "?", bSubstituted);
    return out;
}

bool CodePageToUtf16(UINT codePage, std::string_view bytes, std::u16string& out, bool bStrict)
{
    out.clear();
    bool bSubstituted = false;
    if (Decode(codePage, bytes, out, bStrict, bSubstituted) == Conv::Ok)
        return true;
    out.clear();
    return false;
}

bool Utf16ToCodePage(UINT codePage, std::u16string_view text, std::string& out, bool bStrict)
{
    out.clear();
    bool bSubstituted = false;
    if (Encode(codePage, text, out, bStrict, "?", bSubstituted) == Conv::Ok)
        return true;
    out.clear();
    return false;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    bool bSubstituted = false;
    EncodeUtf8(text, out, false, bSubstituted);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    bool bSubstituted = false;
    DecodeUtf8(text, out, false, bSubstituted);
    return out;
}

std::string AnsiToUtf8(std::string_view text) { return Utf16ToUtf8(AnsiToUtf16(text)); }
std::string Utf8ToAnsi(std::string_view text) { return Utf16ToAnsi(Utf8ToUtf16(text)); }

int MultiByteToWideChar(UINT codePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        WCHAR* lpWideCharStr, int cchWideChar)
{
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::u16string wide;
    bool bSubstituted = false;
    switch (Decode(codePage, std::string_view(lpMultiByteStr, length), wide, (dwFlags & MB_ERR_INVALID_CHARS) != 0,
                   bSubstituted)) {
    case Conv::Ok: break;
    case Conv::UnknownCodePage: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    case Conv::Invalid: SetLastError(ERROR_NO_UNICODE_TRANSLATION); return 0;
    }
    if (wide.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (cchWideChar == 0)
        return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar)
{
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const CodePageEntry* pEntry = FindCodePage(codePage);
    const UINT cp = pEntry ? pEntry->cp : codePage;
    // Windows refuses a default character for the encodings that can express every character.
    if ((cp == CP_UTF7 || cp == CP_UTF8) && (lpDefaultChar || lpUsedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = static_cast<size_t>(cchWideChar);
    if (cchWideChar == -1) {
        length = 0;
        while (lpWideCharStr[length])
            ++length;
        ++length;
    }
    // One character: a lead byte and its trail byte in a double-byte code page.
    size_t defaultLength = 1;
    if (lpDefaultChar && IsDoubleByteCodePage(cp) && static_cast<unsigned char>(lpDefaultChar[0]) >= 0x80 &&
        lpDefaultChar[1])
        defaultLength = 2;
    const std::string_view defaultChar = lpDefaultChar ? std::string_view(lpDefaultChar, defaultLength) : "?";
    std::string bytes;
    bool bSubstituted = false;
    bool bStrict = cp == CP_UTF8 && (dwFlags & WC_ERR_INVALID_CHARS);
    switch (Encode(cp, std::u16string_view(lpWideCharStr, length), bytes, bStrict, defaultChar, bSubstituted)) {
    case Conv::Ok: break;
    case Conv::UnknownCodePage: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    case Conv::Invalid: SetLastError(ERROR_NO_UNICODE_TRANSLATION); return 0;
    }
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = bSubstituted ? TRUE : FALSE;
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (cbMultiByte == 0)
        return static_cast<int>(bytes.size());
    if (bytes.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}
