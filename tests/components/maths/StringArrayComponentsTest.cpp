// Texts to string arrays and back, and string arrays cut in two.
#include <gtest/gtest.h>

#include "components/maths/StringArrayComponents.h"
#include "tests/components/maths/TextComponentFixture.h"

namespace {

constexpr WORD kToBytesId = 438;
constexpr WORD kToArrayId = 572;
constexpr WORD kJoinId = 441;
constexpr WORD kJoinSeparatedId = 573;
constexpr WORD kArraySplitId = 494;

using StringArrayComponentsTest = TextComponentFixture;

TEST_F(StringArrayComponentsTest, SingleBytes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "/a/b/c/"}, {"", ""}, {"\x83\x5C", "/\x83/\x5C/"}};
    for (const auto& [text, expected] : cases) {
        CInst* p = Make(kToBytesId);
        FeedText(p, 0, text);
        const std::vector<CString>* pArray = p->R2L_GetStringArray(1, 0);
        ASSERT_NE(pArray, nullptr);
        EXPECT_EQ(Slashed(*pArray), expected) << text;
    }
}

TEST_F(StringArrayComponentsTest, DelimitedPiecesAreTrimmedAndCut)
{
    struct SCase {
        const char* text;
        const char* delimiter;
        int maxLength;
        const char* expected;
    };
    const SCase cases[] = {
        {"a; b;;c", ";", 0, "/a/b//c/"},
        {";a", ";", 0, "/a/"},
        {"a;", ";", 0, "/a/"},
        {";;a", ";", 0, "//a/"},
        {"a; ;b", ";", 0, "/a//b/"},
        {";", ";", 0, ""},
        {"", ";", 0, ""},
        {"a::b", "::", 0, "/a/b/"},
        {"a:b", "::", 0, "/a:b/"},
        {"abcde", "", 2, "/ab/cd/e/"},
        {"abc;d", ";", 2, "/ab/c/d/"},
        {"abcd", "", 4, "/abcd/"},
        {"abcd", "", -3, "/abcd/"},
        {" abc ", "", 0, "/ abc /"},
        {"", "", 0, "//"},
    };
    for (const SCase& c : cases) {
        CInst* p = Make(kToArrayId);
        FeedText(p, 0, c.text);
        FeedText(p, 1, c.delimiter);
        FeedInt(p, 2, c.maxLength);
        const std::vector<CString>* pArray = p->R2L_GetStringArray(1, 0);
        ASSERT_NE(pArray, nullptr);
        EXPECT_EQ(Slashed(*pArray), c.expected) << "'" << c.text << "' at '" << c.delimiter << "' max " << c.maxLength;
    }
}

TEST_F(StringArrayComponentsTest, ResultIsRefilledOnEveryRequest)
{
    CInst* p = Make(kToArrayId);
    CTextValueSource* pText = Feed(p, 0, kConnectorString);
    FeedText(p, 1, ",");
    pText->m_text = "a,b,c";
    EXPECT_EQ(Slashed(*p->R2L_GetStringArray(1, 0)), "/a/b/c/");
    pText->m_text = "x";
    EXPECT_EQ(Slashed(*p->R2L_GetStringArray(2, 0)), "/x/");
}

TEST_F(StringArrayComponentsTest, JoinsWithAndWithoutSeparator)
{
    struct SCase {
        std::vector<CString> elements;
        const char* separator;
        const char* plain;
        const char* separated;
    };
    const SCase cases[] = {
        {{"a", "b", "c"}, "-", "abc", "a-b-c"},
        {{"a", "", "c"}, "-", "ac", "a-c"},
        {{"", "a", ""}, ", ", "a", "a"},
        {{}, "-", "", ""},
        {{"a", "b"}, "", "ab", "ab"},
    };
    for (const SCase& c : cases) {
        CInst* pPlain = Make(kJoinId);
        FeedArray(pPlain, 0, c.elements);
        EXPECT_EQ(pPlain->R2L_GetString(1, 0), c.plain) << Slashed(c.elements);
        CInst* pSeparated = Make(kJoinSeparatedId);
        FeedArray(pSeparated, 0, c.elements);
        FeedText(pSeparated, 1, c.separator);
        EXPECT_EQ(pSeparated->R2L_GetString(1, 0), c.separated) << Slashed(c.elements);
    }
    EXPECT_EQ(Make(kJoinId)->R2L_GetString(1, 0), "");
    EXPECT_EQ(Make(kJoinSeparatedId)->R2L_GetString(1, 0), "");
}

TEST_F(StringArrayComponentsTest, ArraySplitAtAnIndex)
{
    const std::vector<CString> four = {"w", "x", "y", "z"};
    struct SCase {
        int index;
        const char* before;
        const char* after;
    };
    const SCase cases[] = {
        {1, "/w/", "/x/y/z/"}, {0, "", "/w/x/y/z/"}, {4, "/w/x/y/z/", ""},
        {-2, "", "/w/x/y/z/"}, {9, "/w/x/y/z/", ""}, {3, "/w/x/y/", "/z/"},
    };
    for (const SCase& c : cases) {
        CInst* p = Make(kArraySplitId);
        FeedArray(p, 0, four);
        FeedInt(p, 1, c.index);
        const std::vector<CString>* pBefore = p->R2L_GetStringArray(1, 0);
        const std::vector<CString>* pAfter = p->R2L_GetStringArray(1, 1);
        ASSERT_TRUE(pBefore && pAfter);
        // Each output owns its array: asking the second does not touch the first.
        EXPECT_EQ(Slashed(*pBefore), c.before) << c.index;
        EXPECT_EQ(Slashed(*pAfter), c.after) << c.index;
    }
    CInst* pUnlinked = Make(kArraySplitId);
    FeedInt(pUnlinked, 1, 1);
    EXPECT_EQ(pUnlinked->R2L_GetStringArray(1, 0), nullptr);
    EXPECT_EQ(pUnlinked->R2L_GetStringArray(1, 1), nullptr);
}

TEST_F(StringArrayComponentsTest, ChainedThroughLinksArraysAndTriggersPassOn)
{
    // text -> split at ";" -> array split at 1 -> join the rest with "+"
    CInst* pSplit = Make(kToArrayId);
    CTextValueSource* pText = Feed(pSplit, 0, kConnectorString);
    FeedText(pSplit, 1, ";");
    CInst* pCut = Make(kArraySplitId);
    m_root.AddLink(pSplit->GetOutput(0), pCut->GetInput(0));
    FeedInt(pCut, 1, 1);
    CInst* pJoin = Make(kJoinSeparatedId);
    m_root.AddLink(pCut->GetOutput(1), pJoin->GetInput(0));
    FeedText(pJoin, 1, "+");
    CTriggerRecorder* pRecorder = Watch(pJoin);

    pText->m_text = "a; b;;c ; d";
    EXPECT_EQ(pJoin->R2L_GetString(1, 0), "b+c+d");
    pText->m_text = "only";
    EXPECT_EQ(pJoin->R2L_GetString(2, 0), "");

    pSplit->L2R_TriggerId(40, 0);
    EXPECT_EQ(pRecorder->m_triggers, (std::vector<std::pair<DWORD, int>>{{40, 0}}));
}

TEST_F(StringArrayComponentsTest, ArraySplitFiresBothOutputs)
{
    CInst* p = Make(kArraySplitId);
    CTriggerRecorder* pRecorder = Watch(p);
    p->L2R_TriggerId(12, 0);
    EXPECT_EQ(pRecorder->m_triggers, (std::vector<std::pair<DWORD, int>>{{12, 0}, {12, 1}}));
}

} // namespace
