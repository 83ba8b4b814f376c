// Searching, case folding and replacing that keep to character starts in double-byte code pages.
#include <gtest/gtest.h>

#include "components/maths/TextSearch.h"

namespace {

struct SFindCase {
    const char* text;
    const char* what;
    UINT codePage;
    int first;
    int last;
};

TEST(TextSearchTest, FindsFirstAndLastAtCharacterStarts)
{
    const SFindCase cases[] = {
        {"abcabc", "bc", 0, 1, 4},
        {"abcabc", "c", 0, 2, 5},
        {"abcabc", "", 0, -1, -1},
        {"", "a", 0, -1, -1},
        {"abc", "abcd", 0, -1, -1},
        {"aXbXc", "X", 0, 1, 3},
        // The last occurrence overlaps a later false start.
        {"aaX", "aa", 0, 0, 0},
        {"abab", "aba", 0, 0, 0},
        // 0x83 0x5C is one Shift-JIS character whose second byte is a backslash.
        {"\x83\x5C\x5C", "\\", 932, 2, 2},
        {"\x5C\x83\x5C", "\\", 932, 0, 0},
        {"\x83\x5C", "\\", 932, -1, -1},
        {"\x83\x5C", "\\", 1252, 1, 1},
        // A lone lead byte at the end is a character of its own.
        {"ab\x83", "\x83", 932, 2, 2},
        {"\xB0\xA1\xA1", "\xA1", 936, 2, 2},
    };
    for (const SFindCase& c : cases) {
        EXPECT_EQ(FindTextFrom(c.text, c.what, 0, c.codePage), c.first) << c.text << " / " << c.what;
        EXPECT_EQ(FindLastText(c.text, c.what, c.codePage), c.last) << c.text << " / " << c.what;
    }
    EXPECT_EQ(FindTextFrom("abcabc", "bc", 2), 4);
    EXPECT_EQ(FindTextFrom("abcabc", "bc", 5), -1);
    EXPECT_EQ(FindTextFrom("abcabc", "bc", -1), -1);
}

TEST(TextSearchTest, UpperCaseKeepsTrailBytes)
{
    EXPECT_EQ(UpperCaseText("abc\xE9", 0), "ABC\xC9");
    // 0x83 0x61 is one character: its 'a' trail byte stays, the single 'a' after it does not.
    EXPECT_EQ(UpperCaseText("\x83\x61\x61", 932), "\x83\x61\x41");
    EXPECT_EQ(UpperCaseText("", 932), "");
}

TEST(TextSearchTest, ReplacesWithoutOverlapOrRescanning)
{
    struct SCase {
        const char* text;
        const char* what;
        const char* with;
        bool bFirstOnly;
        const char* expected;
    };
    const SCase cases[] = {
        {"aXbXc", "X", "YY", false, "aYYbYYc"},
        {"aXbXc", "X", "YY", true, "aYYbXc"},
        {"aaa", "aa", "b", false, "ba"},
        {"abc", "", "x", false, "abc"},
        {"abc", "b", "bb", false, "abbc"},
        {"abc", "z", "y", false, "abc"},
        {"XX", "X", "", false, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ReplaceText(c.text, c.what, c.with, c.bFirstOnly), c.expected) << c.text;
    EXPECT_EQ(ReplaceText("\x83\x5C\\", "\\", "/", false, 932), "\x83\x5C/");
}

} // namespace
