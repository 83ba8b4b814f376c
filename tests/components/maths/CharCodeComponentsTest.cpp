// Code-page conversion, special characters and single character codes.
#include <gtest/gtest.h>

#include "components/maths/CharCodeComponents.h"
#include "tests/components/maths/TextComponentFixture.h"

namespace {

constexpr WORD kCharsetId = 685;
constexpr WORD kSpecialId = 249;
constexpr WORD kAsciiToStringId = 431;
constexpr WORD kStringToAsciiId = 432;

using CharCodeComponentsTest = TextComponentFixture;

TEST_F(CharCodeComponentsTest, CodePageTextsByNameOrNumber)
{
    const std::pair<const char*, UINT> cases[] = {
        {"", 0},           {"   ", 0},          {"utf-8", 65001},      {"  WINDOWS-1252 ", 1252},
        {"1252", 1252},    {"65001x", 65001},   {"shift_jis", 932},    {"Koi8-R", 20866},
        {"nonsense", 0},   {"-5", 0},           {"99999999999", 4294967295u}, {"euc-jp", 20932},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CodePageOfText(text), expected) << "'" << text << "'";
}

TEST_F(CharCodeComponentsTest, CharsetConvertsBetweenCodePages)
{
    struct SCase {
        const char* text;
        const char* source;   // null: unlinked
        const char* target;
        std::string expected;
    };
    const SCase cases[] = {
        {"\xE9", "windows-1252", "utf-8", "\xC3\xA9"},
        {"\xE9", "1252", "utf-8", "\xC3\xA9"},
        {"\xE9", " WINDOWS-1252 ", "UTF-8", "\xC3\xA9"},
        {"\xC3\xA9", "utf-8", "", "\xE9"},
        {"\xE9", "utf-8", "utf-8", ""},
        {"\xE9", nullptr, nullptr, ""},
        {"", "windows-1252", "utf-8", ""},
        // Double-byte code pages: one Shift-JIS character to UTF-8 and back.
        {"\x83\x41", "shift_jis", "utf-8", "\xE3\x82\xA2"},
        {"\xE3\x82\xA2", "65001", "932", "\x83\x41"},
        // A character the target lacks becomes a question mark.
        {"\xE3\x82\xA2", "utf-8", "windows-1252", "?"},
        // A code page the platform does not know gives no text.
        {"abc", "12345", "utf-8", ""},
        {"abc", "99999999999", "utf-8", ""},
    };
    for (const SCase& c : cases) {
        CInst* p = Make(kCharsetId);
        FeedText(p, 0, c.text);
        if (c.source)
            FeedText(p, 1, c.source);
        if (c.target)
            FeedText(p, 2, c.target);
        EXPECT_EQ(p->R2L_GetString(1, 0).str(), c.expected)
            << c.text << " from " << (c.source ? c.source : "-") << " to " << (c.target ? c.target : "-");
    }
}

TEST_F(CharCodeComponentsTest, SpecialCharactersBySelector)
{
    const std::pair<int, const char*> cases[] = {{1, "\n"}, {2, "\r"}, {3, "\t"}, {0, "\r\n"}, {4, "\r\n"}, {-1, "\r\n"}};
    for (const auto& [selector, expected] : cases) {
        CInst* p = Make(kSpecialId);
        FeedInt(p, 0, selector);
        EXPECT_EQ(p->R2L_GetString(1, 0), expected) << selector;
    }
    EXPECT_EQ(Make(kSpecialId)->R2L_GetString(1, 0), "\r\n");
}

TEST_F(CharCodeComponentsTest, CodesAndBytes)
{
    const std::pair<int, std::string> toText[] = {{65, "A"}, {321, "A"}, {0, std::string(1, '\0')}, {-23, "\xE9"}};
    for (const auto& [code, expected] : toText) {
        CInst* p = Make(kAsciiToStringId);
        FeedInt(p, 0, code);
        EXPECT_EQ(p->R2L_GetString(1, 0).str(), expected) << code;
    }
    const std::pair<const char*, int> toCode[] = {{"A", 65}, {"\xE9xyz", 233}, {"", 0}, {"\xFF", 255}};
    for (const auto& [text, expected] : toCode) {
        CInst* p = Make(kStringToAsciiId);
        FeedText(p, 0, text);
        EXPECT_EQ(p->R2L_GetInt(1, 0), expected) << text;
    }
}

} // namespace
