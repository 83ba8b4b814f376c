#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/mfc/CString.h"

TEST(CString, SlicesClampAsMfc)
{
    enum Op { MidFrom, MidCount, LeftN, RightN };
    struct Case {
        Op op;
        int a;
        int b;
        const char* expected;
    };
    const Case cases[] = {
        {MidFrom, 2, 0, "cde"},    {MidFrom, -2, 0, "abcde"}, {MidFrom, 5, 0, ""},      {MidFrom, 9, 0, ""},
        {MidCount, 1, 2, "bc"},    {MidCount, 3, 10, "de"},   {MidCount, -1, 2, "ab"},  {MidCount, 2, -1, ""},
        {MidCount, 7, 2, ""},      {MidCount, 0, INT_MAX, "abcde"},
        {LeftN, 3, 0, "abc"},      {LeftN, -1, 0, ""},        {LeftN, 99, 0, "abcde"},
        {RightN, 2, 0, "de"},      {RightN, -3, 0, ""},       {RightN, 99, 0, "abcde"},
    };
    const CString s("abcde");
    for (const Case& c : cases) {
        CString got = c.op == MidFrom    ? s.Mid(c.a)
                      : c.op == MidCount ? s.Mid(c.a, c.b)
                      : c.op == LeftN    ? s.Left(c.a)
                                         : s.Right(c.a);
        EXPECT_EQ(got, c.expected) << "op " << c.op << " (" << c.a << ", " << c.b << ")";
    }
}

TEST(CString, FindFamily)
{
    const CString s("abcabc");
    struct Case {
        int got;
        int expected;
        const char* what;
    };
    const Case cases[] = {
        {s.Find('c'), 2, "Find('c')"},
        {s.Find('c', 3), 5, "Find('c', 3)"},
        {s.Find('a', 6), -1, "Find('a', 6): start at the end"},
        {s.Find('a', 99), -1, "Find('a', 99)"},
        {s.Find('a', -1), -1, "Find('a', -1)"},
        {s.Find("ca"), 2, "Find(\"ca\")"},
        {s.Find("bc", 2), 4, "Find(\"bc\", 2)"},
        {s.Find("", 6), 6, "Find(\"\", 6): empty text at the end"},
        {s.Find("", 7), -1, "Find(\"\", 7)"},
        {s.Find("x"), -1, "Find(\"x\")"},
        {s.ReverseFind('a'), 3, "ReverseFind('a')"},
        {s.ReverseFind('z'), -1, "ReverseFind('z')"},
        {s.FindOneOf("xc"), 2, "FindOneOf(\"xc\")"},
        {s.FindOneOf(""), -1, "FindOneOf(\"\")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(CString, TokenizeSkipsLeadingDelimitersAndEndsAtMinusOne)
{
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
        std::vector<int> starts;   // iStart after each token
    };
    const Case cases[] = {
        {"  a, b,,c  ", " ,", {"a", "b", "c"}, {4, 7, 10}},
        {"a,b", ",", {"a", "b"}, {2, 4}},
        {",,,", ",", {}, {}},
        {"", ",", {}, {}},
        {"word", ",", {"word"}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CString s(c.text);
        int iStart = 0;
        for (size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(s.Tokenize(c.delimiters, iStart), c.tokens[i].c_str());
            EXPECT_EQ(iStart, c.starts[i]);
        }
        EXPECT_EQ(s.Tokenize(c.delimiters, iStart), "");
        EXPECT_EQ(iStart, -1);
        EXPECT_EQ(s.Tokenize(c.delimiters, iStart), "");   // stays done
        EXPECT_EQ(iStart, -1);
    }

    // No delimiters: the rest comes back and iStart does not move.
    CString s("abc");
    int iStart = 1;
    EXPECT_EQ(s.Tokenize("", iStart), "bc");
    EXPECT_EQ(iStart, 1);
}

TEST(CString, ReplaceRemoveInsertDelete)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"aaa", "aa", "b", "ba", 1},            // matches do not overlap
        {"abcabc", "bc", "", "aa", 2},
        {"abcabc", "bc", nullptr, "aa", 2},
        {"abc", "", "x", "abc", 0},             // an empty pattern replaces nothing
        {"abab", "ab", "abab", "abababab", 2},  // the replacement is not searched again
        {"abc", "x", "y", "abc", 0},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text << " " << c.from;
        EXPECT_EQ(s, c.expected) << c.text << " " << c.from;
    }

    CString s("banana");
    EXPECT_EQ(s.Replace('a', 'a'), 0);   // MFC counts no change
    EXPECT_EQ(s.Replace('a', 'o'), 3);
    EXPECT_EQ(s, "bonono");
    EXPECT_EQ(s.Remove('o'), 3);
    EXPECT_EQ(s, "bnn");

    struct Edit {
        bool bInsert;
        int index;
        int count;
        const char* insert;
        const char* expected;
        int length;
    };
    const Edit edits[] = {
        {false, 3, 10, nullptr, "abc", 3},   // delete beyond the end stops at the end
        {false, 9, 2, nullptr, "abcde", 5},
        {false, -1, 2, nullptr, "cde", 3},
        {false, 1, 0, nullptr, "abcde", 5},
        {false, 1, -4, nullptr, "abcde", 5},
        {true, -5, 0, "x", "xabcde", 6},
        {true, 99, 0, "yz", "abcdeyz", 7},
        {true, 2, 0, "", "abcde", 5},
    };
    for (const Edit& e : edits) {
        CString t("abcde");
        int length = e.bInsert ? t.Insert(e.index, e.insert) : t.Delete(e.index, e.count);
        EXPECT_EQ(t, e.expected) << e.index << " " << e.count;
        EXPECT_EQ(length, e.length) << e.index << " " << e.count;
    }
    CString t("ac");
    EXPECT_EQ(t.Insert(1, 'b'), 3);
    EXPECT_EQ(t, "abc");
}

TEST(CString, TrimWhitespaceCharAndSet)
{
    enum Op { Both, LeftWs, RightWs, BothChar, LeftChar, RightSet, BothSet };
    struct Case {
        Op op;
        const char* text;
        const char* arg;
        const char* expected;
    };
    const Case cases[] = {
        {Both, " \t\r\n x y \v\f", nullptr, "x y"},
        {Both, "   ", nullptr, ""},
        {Both, "\xA0x\xA0", nullptr, "\xA0x\xA0"},   // no-break space is not white space here
        {LeftWs, "  x  ", nullptr, "x  "},
        {RightWs, "  x  ", nullptr, "  x"},
        {BothChar, "xxaxx", "x", "a"},
        {LeftChar, "xxaxx", "x", "axx"},
        {RightSet, "abxyyx", "xy", "ab"},
        {BothSet, "xyx", "xy", ""},
        {BothSet, " ab ", "", " ab "},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        switch (c.op) {
        case Both: s.Trim(); break;
        case LeftWs: s.TrimLeft(); break;
        case RightWs: s.TrimRight(); break;
        case BothChar: s.Trim(c.arg[0]); break;
        case LeftChar: s.TrimLeft(c.arg[0]); break;
        case RightSet: s.TrimRight(c.arg); break;
        case BothSet: s.Trim(c.arg); break;
        }
        EXPECT_EQ(s, c.expected) << "op " << c.op << " on \"" << c.text << "\"";
    }
}

TEST(CString, CaseFollowsWindows1252)
{
    CString s("abc \xE9\xFF\x9A\xDF\xF7 XYZ");
    s.MakeUpper();
    EXPECT_EQ(s, "ABC \xC9\x9F\x8A\xDF\xF7 XYZ");   // sharp s and the division sign have no upper case
    s.MakeLower();
    EXPECT_EQ(s, "abc \xE9\xFF\x9A\xDF\xF7 xyz");

    struct Case {
        const char* a;
        const char* b;
        int compare;
        int noCase;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"ABC", "abc", -1, 0},
        {"a", "B", 1, -1},
        {"_", "a", -1, -1},          // lower-case forms: '_' sorts before letters
        {"\xE9", "z", 1, 1},         // bytes compare unsigned
        {"\xC9T\xC9", "\xE9t\xE9", -1, 0},
        {"ab", "abc", -1, -1},
        {"", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.a).Compare(c.b), c.compare) << c.a;
        EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.noCase) << c.a;
    }
}

TEST(CString, SpanIncludingExcluding)
{
    const CString s("123ab;c");
    EXPECT_EQ(s.SpanIncluding("0123456789"), "123");
    EXPECT_EQ(s.SpanIncluding("x"), "");
    EXPECT_EQ(s.SpanIncluding(""), "");
    EXPECT_EQ(s.SpanExcluding(",;"), "123ab");
    EXPECT_EQ(s.SpanExcluding(""), "123ab;c");
}

TEST(CString, FormatUsesRuntimeFormatter)
{
    CString s;
    s.Format("%g", 10000.0);
    EXPECT_EQ(s, "10000");
    s.Format("%g", 1e6);
    EXPECT_EQ(s, "1e+006");
    s.Format("%p", reinterpret_cast<void*>(uintptr_t(0xABC)));
    EXPECT_EQ(s, "0000000000000ABC");
    s.Format("%s=%d", "n", 3);
    s.AppendFormat(", %.2f", 0.125);
    EXPECT_EQ(s, "n=3, 0.13");
    s.Format("%c%c", 'a', 0);   // an embedded zero counts, as in MFC
    EXPECT_EQ(s.GetLength(), 2);
}

TEST(CString, WideRoundTrip)
{
    struct Case {
        const char* ansi;
        std::u16string wide;
    };
    const Case cases[] = {
        {"\xE9", u"\u00E9"},
        {"caf\xE9 \x80", u"caf\u00E9 \u20AC"},
        {"\x81", u"\u0081"},   // unassigned bytes map to the control of the same value
        {"", u""},
    };
    for (const Case& c : cases) {
        CStringW w(c.ansi);
        EXPECT_EQ(w.str(), c.wide) << c.ansi;
        EXPECT_EQ(CString(w), c.ansi);
        EXPECT_EQ(CString(CString(c.ansi).ToWide().GetString()), c.ansi);
    }
    EXPECT_EQ(CString(CStringW(u"\u4E2D!")), "?!");   // not in the code page
}

TEST(CString, BufferAndJoins)
{
    CString s("xyz");
    char* p = s.GetBuffer(10);
    std::strcpy(p, "hi");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hi");
    EXPECT_EQ(s.GetLength(), 2);

    p = s.GetBufferSetLength(4);
    std::memcpy(p, "abcd", 4);
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "abc");

    s += "d";
    s += 'e';
    s.Append("fg", 1);
    s.Append("xyz", -1);
    EXPECT_EQ(s, "abcdef");
    EXPECT_EQ("<" + s + '>', "<abcdef>");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s.GetAt(99), '\0');
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_EQ(CString('-', 3), "---");
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), "");
}
