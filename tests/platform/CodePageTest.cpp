#include <gtest/gtest.h>

#include <string>

#include "platform/win32/CodePage.h"
#include "platform/win32/LastError.h"

namespace {

std::string Hex(std::string_view bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        if (!s.empty())
            s += ' ';
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

std::string Hex(std::u16string_view text)
{
    std::string s;
    char unit[8];
    for (char16_t w : text) {
        snprintf(unit, sizeof unit, "%s%04X", s.empty() ? "" : " ", static_cast<unsigned>(w));
        s += unit;
    }
    return s;
}

} // namespace

TEST(CodePage, AnsiEAcuteToUtf8AndBack)
{
    EXPECT_EQ(Hex(AnsiToUtf8("\xE9")), "C3 A9");
    EXPECT_EQ(Hex(Utf8ToAnsi("\xC3\xA9")), "E9");

    // The same through the Win32 shapes, via UTF-16.
    WCHAR wide[4] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE9", 1, wide, 4), 1);
    EXPECT_EQ(wide[0], u'\u00E9');
    char utf8[4] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, 4, nullptr, nullptr), 2);
    EXPECT_EQ(Hex(std::string_view(utf8, 2)), "C3 A9");
}

// Each code page with a sample in it: decoding its bytes gives the text, encoding the text gives the bytes.
TEST(CodePage, KnownBytesRoundTrip)
{
    struct Case {
        UINT cp;
        const char* pszUtf8;
        std::string bytes;
    };
    const Case cases[] = {
        {1252, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
        {CP_ACP, "\xC5\x92", "\x8C"},
        {CP_OEMCP, "\xC3\x87\xC3\xA9", "\x80\x82"},
        {850, "\xC3\x87\xC3\xA9", "\x80\x82"},
        {437, "\xC3\xA9\xE2\x95\xAC", "\x82\xCE"},
        {852, "\xC5\x82", "\x88"},
        {866, "\xD0\x9C\xD0\xB8\xD1\x80", "\x8C\xA8\xE0"},
        {874, "\xE0\xB8\x81", "\xA1"},
        {932, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\x93\xFA\x96\x7B\x8C\xEA"},
        {932, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "\x83\x65\x83\x58\x83\x67"},
        {936, "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
        {949, "\xED\x95\x9C\xEA\xB5\xAD", "\xC7\xD1\xB1\xB9"},
        {950, "\xE4\xB8\xAD\xE6\x96\x87", "\xA4\xA4\xA4\xE5"},
        {1250, "\xC5\x81", "\xA3"},
        {1251, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {1253, "\xCE\xA9", "\xD9"},
        {1254, "\xC4\x9F", "\xF0"},
        {1255, "\xD7\x90", "\xE0"},
        {1256, "\xD8\xB9", "\xDA"},
        {1257, "\xC4\x85", "\xE0"},
        {1258, "\xE2\x82\xAB", "\xFE"},
        {10000, "\xC3\xA9", "\x8E"},
        {20127, "Az", "Az"},
        {20866, "\xD0\x9C\xD0\xB8\xD1\x80", "\xED\xC9\xD2"},
        {21866, "\xD1\x97", "\xA7"},
        {28591, "\xC3\xA9", "\xE9"},
        {28592, "\xC5\x81", "\xA3"},
        {28595, "\xD0\x96", "\xB6"},
        {28597, "\xCE\xA9", "\xD9"},
        {28605, "\xE2\x82\xAC", "\xA4"},
        {51932, "\xE6\x97\xA5\xE6\x9C\xAC", "\xC6\xFC\xCB\xDC"},
        {54936, "\xE4\xB8\xAD\xF0\x9F\x98\x80", std::string("\xD6\xD0\x94\x39\xFC\x36", 6)},
        {CP_UTF8, "\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {CP_UTF7, "A\xE2\x89\xA2\xCE\x91.", "A+ImIDkQ."},
        {1200, "A\xE2\x82\xAC", std::string("A\0\xAC\x20", 4)},
        {1201, "A\xE2\x82\xAC", std::string("\0A\x20\xAC", 4)},
        {12000, "\xF0\x9F\x98\x80", std::string("\x00\xF6\x01\x00", 4)},
        {12001, "\xF0\x9F\x98\x80", std::string("\x00\x01\xF6\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.cp);
        const std::u16string text = Utf8ToUtf16(c.pszUtf8);
        std::u16string decoded;
        ASSERT_TRUE(CodePageToUtf16(c.cp, c.bytes, decoded, true));
        EXPECT_EQ(Hex(decoded), Hex(text));
        std::string encoded;
        ASSERT_TRUE(Utf16ToCodePage(c.cp, text, encoded, true));
        EXPECT_EQ(Hex(encoded), Hex(c.bytes));
    }
}

// Windows gives the five bytes 1252 leaves unassigned the C1 control of the same value, both ways.
TEST(CodePage, AnsiUnassignedBytesAreC1Controls)
{
    for (unsigned b : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du}) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        std::u16string wide;
        ASSERT_TRUE(CodePageToUtf16(1252, byte, wide, true));
        EXPECT_EQ(wide, std::u16string(1, static_cast<char16_t>(b)));
        std::string back;
        ASSERT_TRUE(Utf16ToCodePage(1252, wide, back, true));
        EXPECT_EQ(back, byte);
    }
    // U+0080 is not 0x80: that byte is the euro sign.
    EXPECT_EQ(Utf16ToAnsi(u"\u0080\u20AC"), "?\x80");
}

TEST(CodePage, UnmappableCharactersBecomeTheDefault)
{
    struct Case {
        UINT cp;
        std::u16string text;
        const char* pszDefault;
        std::string expected;
    };
    const Case cases[] = {
        {1252, u"a\U0001F600b", nullptr, "a?b"},   // a surrogate pair is one character
        {1252, u"\u0416", "*", "*"},
        {1251, u"\u00E9\u0416", nullptr, "?\xC6"},
        {932, u"\u00E9x", nullptr, "?x"},
        {28591, u"\u20AC", nullptr, "?"},
        {20127, u"\u00E9", nullptr, "?"},
        {1252, u"a\xD800" u"b", nullptr, "a?b"},   // a lone surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.cp << " " << Hex(c.text));
        char buffer[16] = {};
        BOOL bUsedDefault = FALSE;
        int n = WideCharToMultiByte(c.cp, 0, c.text.data(), static_cast<int>(c.text.size()), buffer, sizeof buffer,
                                    c.pszDefault, &bUsedDefault);
        EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), c.expected);
        EXPECT_TRUE(bUsedDefault);
        std::string strict;
        EXPECT_FALSE(Utf16ToCodePage(c.cp, c.text, strict, true));
        EXPECT_TRUE(strict.empty());
    }

    BOOL bUsedDefault = TRUE;
    char buffer[4];
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"ok", 2, buffer, 4, nullptr, &bUsedDefault), 2);
    EXPECT_FALSE(bUsedDefault);
}

TEST(CodePage, InvalidInputFailsOnlyWhenAsked)
{
    struct Case {
        UINT cp;
        std::string bytes;
        std::u16string lenient;
    };
    const Case cases[] = {
        {932, "a\x81", u"a?"},                 // lead byte without its trail byte
        {936, "\xFF" "a", u"?a"},
        {20127, "\x80", u"?"},
        {1253, "\xAA", u"?"},                  // unassigned above the C1 range
        {CP_UTF8, "\xC0\x80", u"\uFFFD\uFFFD"},
        {1200, std::string("A\0B", 3), u"A\uFFFD"},   // odd byte count
        {12000, std::string("\x00\xD8\x00\x00", 4), u"\uFFFD"},   // a surrogate as a code point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.cp << " " << Hex(c.bytes));
        WCHAR wide[16] = {};
        int n = MultiByteToWideChar(c.cp, 0, c.bytes.data(), static_cast<int>(c.bytes.size()), wide, 16);
        EXPECT_EQ(Hex(std::u16string_view(wide, n > 0 ? n : 0)), Hex(c.lenient));
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                      wide, 16),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

// Overlong forms, encoded surrogates, values past U+10FFFF and cut sequences: one U+FFFD per
// maximal bad subsequence, and the byte that broke a sequence starts afresh.
TEST(CodePage, Utf8DecodingRejectsMalformedSequences)
{
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF5\x80", u"\uFFFD\uFFFD"},
        {"\xE2\x82" "A", u"\uFFFD" u"A"},
        {"x\xF0\x9F\x98", u"x\uFFFD"},
        {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d", u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        EXPECT_EQ(Hex(Utf8ToUtf16(c.bytes)), Hex(c.expected));
    }
}

TEST(CodePage, Utf8EncodingOfSurrogates)
{
    EXPECT_EQ(Hex(Utf16ToUtf8(u"\U0001F600")), "F0 9F 98 80");
    EXPECT_EQ(Hex(Utf16ToUtf8(u"\xDC00" u"a\xD800")), "EF BF BD 61 EF BF BD");

    const WCHAR lone[] = {u'a', 0xD800, u'b'};
    char buffer[8];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, buffer, 8, nullptr, nullptr), 5);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, buffer, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// -1 counts the terminator in; an explicit length does not add one.
TEST(CodePage, MinusOneLengthIncludesTheTerminator)
{
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "", -1, nullptr, 0), 1);
    WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
    ASSERT_EQ(MultiByteToWideChar(1252, 0, "ab\xE9", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"ab\u00E9\0", 4));
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
    char bytes[4] = {'x', 'x', 'x', 'x'};
    ASSERT_EQ(WideCharToMultiByte(932, 0, u"\u65E5", -1, bytes, 4, nullptr, nullptr), 3);
    EXPECT_EQ(Hex(std::string_view(bytes, 3)), "93 FA 00");
}

TEST(CodePage, TooSmallBufferFails)
{
    SetLastError(0);
    WCHAR wide[2];
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    SetLastError(0);
    char bytes[2];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, bytes, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePage, BadArgumentsAndUnknownCodePages)
{
    for (UINT cp : {5u, 1361u, 28600u, 12345u, 65002u}) {
        SCOPED_TRACE(cp);
        EXPECT_FALSE(IsValidCodePage(cp));
        std::u16string wide;
        EXPECT_FALSE(CodePageToUtf16(cp, "abc", wide));
        std::string bytes;
        EXPECT_FALSE(Utf16ToCodePage(cp, u"abc", bytes));
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(cp, 0, "abc", -1, nullptr, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(cp, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    for (UINT cp : {0u, 1u, 3u, 437u, 932u, 1252u, 54936u, 65000u, 65001u})
        EXPECT_TRUE(IsValidCodePage(cp)) << cp;

    WCHAR wide[4];
    EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 3, wide, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, wide, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 4), 0);
    // Windows takes no default character for UTF-8 and UTF-7.
    BOOL bUsedDefault;
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &bUsedDefault), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
