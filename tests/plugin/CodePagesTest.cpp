#include <set>
#include <string>

#include <gtest/gtest.h>

#include "plugin/CodePages.h"

namespace {

TEST(CodePagesTest, NameTableHoldsTheWholeListOnce)
{
    size_t nCount = 0;
    const CodePageName* pNames = GetCodePageNames(nCount);
    ASSERT_EQ(nCount, 139u);
    std::set<std::string> names;
    std::set<int> numbers;
    for (size_t i = 0; i < nCount; ++i) {
        std::string name = pNames[i].pszName;
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ \t"), std::string::npos) << name;
        EXPECT_TRUE(numbers.insert(pNames[i].nCodePage).second) << pNames[i].nCodePage;
        names.insert(name);
    }
    // Only "euc-jp" and "iso-2022-jp" are listed twice.
    EXPECT_EQ(names.size(), 137u);
    EXPECT_EQ(numbers.count(1361), 0u);
}

TEST(CodePagesTest, NamesGiveTheirNumbers)
{
    struct {
        const char* pszName;
        int nCodePage;
    } const kCases[] = {
        {"ibm037", 37},
        {"ibm437", 437},
        {" UTF-8 ", 65001},
        {"utf-7", 65000},
        {"euc-jp", 20932},
        {"iso-2022-jp", 50220},
        {"Windows-1252", 1252},
        {"\tShift_JIS\r\n", 932},
        {"iso-8859-15", 28605},
        {"koi8-u", 21866},
        {"us-ascii", 20127},
        {"utf-32", 12000},
        {"johab", -1},
        {"utf8", -1},
        {"", -1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CodePageFromName(c.pszName), c.nCodePage) << c.pszName;
}

TEST(CodePagesTest, ConvertsThroughUtf16)
{
    struct {
        const char* pszText;
        int nSource;
        int nTarget;
        std::string expected;
    } const kCases[] = {
        {"\xE9", 1252, 65001, "\xC3\xA9"},
        {"\xC3\xA9", 65001, 1252, "\xE9"},
        {"\xE9", 0, 65001, "\xC3\xA9"},           // 0 is the ANSI code page
        {"\x80", 1252, 28591, "?"},               // the euro sign has no Latin-1 byte
        {"\xE9", 1252, 437, "\x82"},
        {"a", 1252, 1200, "a"},                   // the result ends at its first zero
        {"", 1252, 65001, ""},
    };
    for (const auto& c : kCases) {
        CString result = "old";
        EXPECT_TRUE(ConvertCodePage(c.pszText, c.nSource, c.nTarget, result)) << c.nSource << " to " << c.nTarget;
        EXPECT_EQ(result.str(), c.expected) << c.nSource << " to " << c.nTarget;
    }
    CString text = "caf\xE9";
    ASSERT_TRUE(ConvertCodePage(text, 1252, 65001, text));
    EXPECT_EQ(text.str(), "caf\xC3\xA9");
}

TEST(CodePagesTest, UnknownCodePagesFailWithoutThrowing)
{
    const int kPairs[][2] = {{1252, 99999}, {99999, 1252}, {1252, -1}, {-1, 65001}, {1252, 12345}};
    for (const auto& pair : kPairs) {
        CString result = "old";
        bool bOk = true;
        EXPECT_NO_THROW(bOk = ConvertCodePage("\xE9", pair[0], pair[1], result));
        EXPECT_FALSE(bOk) << pair[0] << " to " << pair[1];
        EXPECT_EQ(result, "") << pair[0] << " to " << pair[1];
    }
}

} // namespace
