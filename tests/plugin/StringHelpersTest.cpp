#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/StringHelpers.h"

namespace {

using Texts = std::vector<std::string>;

Texts AsTexts(const std::vector<CString>& list)
{
    Texts texts;
    for (const CString& s : list)
        texts.push_back(s.str());
    return texts;
}

std::vector<CString> AsList(const Texts& texts) { return std::vector<CString>(texts.begin(), texts.end()); }

// Control characters shown as escapes, so that a failing case reads on one line.
std::string Shown(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\t' ? "<TAB>" : c == '\r' ? "<CR>" : c == '\n' ? "<LF>" : std::string(1, c);
    return out;
}

struct CTokenizeCase {
    const char* pszText;
    Texts delimiters;
    bool bSkipEmpty;
    bool bKeepDelimiters;
    Texts expected;
};

const CTokenizeCase kTokenizeCases[] = {
    {"A,B\r\nC", {",", "\r\n", "\n"}, false, false, {"A", "B", "C"}},
    {"A,B\r\nC\nD", {",", "\n", "\r\n"}, true, false, {"A", "B", "C", "D"}},
    {",a,,b,", {","}, true, false, {"a", "", "b"}},
    {",a,,b,", {","}, false, false, {"", "a", "", "b", ""}},
    {" x ,\ty ", {","}, false, false, {"x", "y"}},
    {"", {","}, false, false, {}},
    {"   ", {","}, true, false, {}},
    {"   ", {","}, false, false, {""}},
    // An empty piece between two different delimiters is dropped.
    {"a,\nb", {",", "\n"}, true, false, {"a", "b"}},
    {"a,\nb", {",", "\n"}, false, false, {"a", "", "b"}},
    // The nearest delimiter wins, and at one position the earlier listed one.
    {"a;b,c", {",", ";"}, false, false, {"a", "b", "c"}},
    {"xaby", {"ab", "a"}, false, false, {"x", "y"}},
    {"xaby", {"a", "ab"}, false, false, {"x", "by"}},
    // Delimiters as pieces of their own, also after a dropped piece; they are not trimmed.
    {",a", {","}, true, true, {",", "a"}},
    {"a,b", {","}, false, true, {"a", ",", "b"}},
    {"A\r\nB", {"\r\n"}, true, true, {"A", "\r\n", "B"}},
    {"a,,", {","}, true, true, {"a", ",", "", ","}},
    // An empty delimiter would match everywhere.
    {"a,b", {"", ","}, false, false, {"a", "b"}},
    {"a,b", {""}, true, true, {"a,b"}},
};

TEST(StringHelpersTest, TokenizeCutsAtTheNearestDelimiter)
{
    for (const CTokenizeCase& c : kTokenizeCases) {
        std::vector<CString> pieces;
        TokenizeByDelimiters(c.pszText, pieces, AsList(c.delimiters), c.bSkipEmpty, c.bKeepDelimiters);
        EXPECT_EQ(AsTexts(pieces), c.expected) << Shown(c.pszText) << " skip=" << c.bSkipEmpty << " keep=" << c.bKeepDelimiters;
    }
}

struct CSplitCase {
    const char* pszText;
    const char* pszSeparator;
    bool bTrim;
    bool bLineBreak;
    Texts expected;
};

const CSplitCase kSplitCases[] = {
    {"", ",", true, true, {}},
    {"", ",", false, false, {}},
    {"   ", ",", true, false, {}},
    {"   ", ",", false, false, {"   "}},
    {"x,", ",", true, false, {"x", ""}},
    {"a,,b", ",", true, false, {"a", "", "b"}},
    {" a , b ", ",", true, false, {"a", "b"}},
    {" a , b ", ",", false, false, {" a ", " b "}},
    {"a::b:c", "::", true, false, {"a", "b:c"}},
    // A line break after a separator is that separator; every other one is a separator too.
    {"a,\r\nb\r\nc", ",", true, true, {"a", "b", "c"}},
    {"a,\r\nb", ",", false, false, {"a", "\r\nb"}},
    {"a\r\n\r\nb", "\r\n", true, true, {"a", "", "b"}},
    {"a\nb", ",", true, true, {"a\nb"}},
    // An empty separator gives the whole text.
    {" a,b ", "", true, true, {"a,b"}},
    {"", "", true, false, {}},
};

TEST(StringHelpersTest, SplitStringKeepsEmptyPieces)
{
    for (const CSplitCase& c : kSplitCases) {
        std::vector<CString> list{"kept"};
        SplitString(c.pszText, list, c.pszSeparator, c.bTrim, c.bLineBreak);
        Texts expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(AsTexts(list), expected) << Shown(c.pszText) << " at '" << Shown(c.pszSeparator) << "'";
    }
}

TEST(StringHelpersTest, SplitAtFirstAndTakeFirstToken)
{
    struct {
        const char* pszText;
        const char* pszSeparator;
        const char* pszLeft;
        const char* pszRight;
    } const kCases[] = {
        {"key=value=more", "=", "key", "value=more"},
        {"=value", "=", "", "value"},
        {"no separator", "=", "no separator", ""},
        {"(1,2,3),solid", ")", "(1,2,3", ",solid"},
        {"a=b", "", "a=b", ""},
    };
    for (const auto& c : kCases) {
        CString left = "old", right = "old";
        SplitAtFirst(c.pszText, c.pszSeparator, left, right);
        EXPECT_EQ(left, c.pszLeft) << c.pszText;
        EXPECT_EQ(right, c.pszRight) << c.pszText;
    }
    // The text may be one of the outputs.
    CString text = "x;y", right;
    SplitAtFirst(text, ";", text, right);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(right, "y");

    CString filter = "Wave|*.wav||";
    EXPECT_EQ(TakeFirstToken(filter, '|'), "Wave");
    EXPECT_EQ(filter, "*.wav||");
    EXPECT_EQ(TakeFirstToken(filter, '|'), "*.wav");
    EXPECT_EQ(filter, "|");
    EXPECT_EQ(TakeFirstToken(filter, '|'), "");
    EXPECT_EQ(filter, "");
    CString last = "tail";
    EXPECT_EQ(TakeFirstToken(last, '|'), "tail");
    EXPECT_EQ(last, "");
}

TEST(StringHelpersTest, JoinStringsAppendsWithSeparatorsBetween)
{
    struct {
        const char* pszStart;
        Texts list;
        bool bSkipEmpty;
        const char* pszExpected;
    } const kCases[] = {
        {"", {"a", "", "b"}, false, "a,,b"},
        {"", {"a", "", "b"}, true, "a,b"},
        {"", {"", "a", ""}, true, "a"},
        {"", {"", ""}, false, ","},
        {"x", {"a", "b"}, false, "xa,b"},
        {"x", {}, false, "x"},
    };
    for (const auto& c : kCases) {
        CString text = c.pszStart;
        JoinStrings(AsList(c.list), text, ",", c.bSkipEmpty);
        EXPECT_EQ(text, c.pszExpected);
    }
}

TEST(StringHelpersTest, StartsWithIgnoresCaseAndNeverMatchesAnEmptyPrefix)
{
    struct {
        const char* pszText;
        const char* pszPrefix;
        bool bExpected;
    } const kCases[] = {
        {"Hidden", "hid", true},
        {"hidden", "HIDDEN", true},
        {"\xC9t\xE9", "\xE9T", true},   // e acute, in the ANSI code page
        {"hid", "hidden", false},
        {"abc", "abd", false},
        {"abc", "", false},
        {"", "", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(StartsWith(c.pszText, c.pszPrefix), c.bExpected) << c.pszText << " / " << c.pszPrefix;
}

TEST(StringHelpersTest, StripDelimitedRemovesEachKindInTurn)
{
    const CDelimitedSpan kBlock{"/*", "*/", false};
    const CDelimitedSpan kLine{"//", "\n", true};
    struct {
        const char* pszText;
        std::vector<CDelimitedSpan> spans;
        int nMaxCount;
        const char* pszExpected;
        int nRemoved;
    } const kCases[] = {
        {"a/* x */b/* y */c", {kBlock}, -1, "abc", 2},
        {"a/* open", {kBlock}, -1, "a", 1},
        {"a/*/b", {kBlock}, -1, "a", 1},   // the end marker is looked for after the start marker
        {"/*1*/a/*2*/b", {kBlock}, 1, "a/*2*/b", 1},
        {"x//c\ny//d", {kLine}, -1, "x\ny", 2},
        {"a//b/*c*/d", {kBlock, kLine}, -1, "a", 2},
        {"a//b/*c*/d", {kLine, kBlock}, -1, "a", 1},
        {"a;b", {{";", "", false}}, -1, "a", 1},
        {"abc", {{"", "c", false}}, -1, "abc", 0},
        {"no comment", {kBlock}, -1, "no comment", 0},
    };
    for (const auto& c : kCases) {
        CString text = c.pszText;
        EXPECT_EQ(StripDelimited(text, c.spans, c.nMaxCount), c.nRemoved) << c.pszText;
        EXPECT_EQ(text, c.pszExpected) << Shown(c.pszText);
    }
}

TEST(StringHelpersTest, EscapesAndUnescapesControlCharacters)
{
    struct {
        const char* pszPlain;
        const char* pszEscaped;
    } const kCases[] = {
        {"a\\b\tc\r\nd", "a\\\\b\\tc\\r\\nd"},
        {"\\n", "\\\\n"},   // a backslash before an n stays a backslash
        {"\\\t", "\\\\\\t"},
    };
    for (const auto& c : kCases) {
        CString text = c.pszPlain;
        EXPECT_TRUE(EscapeControlChars(text));
        EXPECT_EQ(text, c.pszEscaped) << Shown(c.pszPlain);
        EXPECT_TRUE(UnescapeControlChars(text));
        EXPECT_EQ(text, c.pszPlain) << Shown(c.pszEscaped);
    }
    // A backslash that starts no escape is left as it is.
    struct {
        const char* pszText;
        const char* pszExpected;
        bool bChanged;
    } const kUnescapes[] = {
        {"plain", "plain", false},
        {"\\x\\", "\\x\\", false},
        {"\\\\\\", "\\\\", true},
        {"C:\\temp", "C:\temp", true},
    };
    for (const auto& c : kUnescapes) {
        CString text = c.pszText;
        EXPECT_EQ(UnescapeControlChars(text), c.bChanged) << c.pszText;
        EXPECT_EQ(text, c.pszExpected) << c.pszText;
    }
    CString plain = "plain";
    EXPECT_FALSE(EscapeControlChars(plain));
}

TEST(StringHelpersTest, UnescapeUndoesEscapeForEveryShortText)
{
    const char kAlphabet[] = {'\\', 't', 'n', '\t', '\r', '\n'};
    const int nLetters = sizeof kAlphabet;
    std::vector<std::string> texts{""};
    for (size_t first = 0; texts[first].size() < 4; ++first)
        for (char c : kAlphabet)
            texts.push_back(texts[first] + c);
    ASSERT_EQ(texts.size(), 1u + nLetters + nLetters * nLetters + nLetters * nLetters * nLetters +
                                nLetters * nLetters * nLetters * nLetters);
    for (const std::string& s : texts) {
        CString text(s);
        EscapeControlChars(text);
        UnescapeControlChars(text);
        EXPECT_EQ(text.str(), s) << Shown(s);
    }
}

TEST(StringHelpersTest, AnsiToUtf8ConvertsOnlyTextOutsideAscii)
{
    EXPECT_EQ(AnsiToUtf8(CString("caf\xE9 \x80")).str(), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(AnsiToUtf8(CString("plain")).str(), "plain");
    // The platform's std::string form stays callable beside it.
    EXPECT_EQ(AnsiToUtf8(std::string("\xE9")), "\xC3\xA9");
}

TEST(StringHelpersTest, HexTextOfBytes)
{
    const std::vector<BYTE> bytes{0x00, 0x0F, 0x7F, 0xAB, 0xFF};
    EXPECT_EQ(HexEncodeBytes(bytes), "000f7fabff");
    EXPECT_EQ(HexEncodeBytes(nullptr, 3), "");
    EXPECT_EQ(HexDecodeText(HexEncodeBytes(bytes)), bytes);

    struct {
        const char* pszText;
        std::vector<BYTE> expected;
    } const kCases[] = {
        {"000F7FabFF", {0x00, 0x0F, 0x7F, 0xAB, 0xFF}},
        {"zz1g", {0x00, 0x10}},   // characters that are no digit count as 0
        {"abc", {0xAB}},
        {"", {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(HexDecodeText(c.pszText), c.expected) << c.pszText;
}

TEST(StringHelpersTest, FormatStringFormatsTheSystemsFormats)
{
    EXPECT_EQ(FormatString("%s%d", "Voice", 3), "Voice3");
    EXPECT_EQ(FormatString("%02X", 10), "0A");
    EXPECT_EQ(FormatString("%08d", -42), "-0000042");
    EXPECT_EQ(FormatString("%.10f", 0.1), "0.1000000000");
    EXPECT_EQ(FormatString("(%f, %f)\r\n", 1.5, -2.0), "(1.500000, -2.000000)\r\n");
    EXPECT_EQ(FormatString("1.%d.0.0", 12), "1.12.0.0");
    EXPECT_EQ(FormatString("+%d", 5), "+5");
    EXPECT_EQ(FormatString("%-30s\t//%s\r\n", "mov", " 8b"), "mov" + std::string(27, ' ') + "\t// 8b\r\n");
}

} // namespace
