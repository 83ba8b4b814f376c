// The search, replace and cutting components, fed through links as in a schematic.
#include <gtest/gtest.h>

#include "components/maths/StringSearchComponents.h"
#include "tests/components/maths/TextComponentFixture.h"

namespace {

constexpr WORD kFindId = 435;
constexpr WORD kArrayFindId = 493;
constexpr WORD kReplaceId = 684;
constexpr WORD kSubStrId = 433;
constexpr WORD kSplitId = 436;
constexpr WORD kOverrideId = 437;

// A Boolean input left unlinked, or linked to false or true.
enum EFlag { kUnlinked, kFalse, kTrue };

class StringSearchComponentsTest : public TextComponentFixture {
protected:
    void FeedFlag(CInst* p, int input, EFlag flag)
    {
        if (flag != kUnlinked)
            FeedBool(p, input, flag == kTrue);
    }
};

TEST_F(StringSearchComponentsTest, FactoryBuildsTheRealClassesWithTheirConnectors)
{
    struct SCase {
        WORD typeId;
        int inputs;
        int outputs;
    };
    const SCase cases[] = {{kFindId, 4, 1},  {kArrayFindId, 4, 1}, {kReplaceId, 4, 1},
                           {kSubStrId, 3, 1}, {kSplitId, 2, 2},     {kOverrideId, 3, 1}};
    for (const SCase& c : cases) {
        CInst* p = Make(c.typeId);
        ASSERT_NE(dynamic_cast<CInstTextComponent*>(p), nullptr) << c.typeId;
        EXPECT_EQ(p->GetInputCount(), c.inputs) << c.typeId;
        EXPECT_EQ(p->GetOutputCount(), c.outputs) << c.typeId;
        EXPECT_FALSE(p->GetName().IsEmpty()) << c.typeId;
    }
}

TEST_F(StringSearchComponentsTest, FindGivesThePositionOrMinusOne)
{
    struct SCase {
        const char* text;
        const char* what;
        EFlag caseSensitive;
        EFlag fromEnd;
        int expected;
    };
    const SCase cases[] = {
        {"abcabc", "bc", kFalse, kFalse, 1},
        {"abcabc", "bc", kFalse, kTrue, 4},
        {"abcabc", "BC", kFalse, kFalse, 1},
        {"abcabc", "BC", kTrue, kFalse, -1},
        {"abcabc", "", kFalse, kFalse, -1},
        {"abcabc", "", kFalse, kTrue, -1},
        {"abcabc", "a", kFalse, kTrue, 3},
        {"abcabc", "x", kFalse, kTrue, -1},
        {"", "a", kFalse, kFalse, -1},
        // Unlinked flags: case does not matter and the search runs from the start.
        {"xABCabc", "abc", kUnlinked, kUnlinked, 1},
        {"caf\xC9 caf\xE9", "\xE9", kUnlinked, kUnlinked, 3},
    };
    for (const SCase& c : cases) {
        CInst* p = Make(kFindId);
        FeedText(p, 0, c.text);
        FeedText(p, 1, c.what);
        FeedFlag(p, 2, c.caseSensitive);
        FeedFlag(p, 3, c.fromEnd);
        EXPECT_EQ(p->R2L_GetInt(1, 0), c.expected) << c.text << " / " << c.what;
    }
}

TEST_F(StringSearchComponentsTest, ArrayFindComparesWholeElements)
{
    struct SCase {
        std::vector<CString> elements;
        const char* what;
        EFlag caseSensitive;
        EFlag fromEnd;
        int expected;
    };
    const std::vector<CString> words = {"one", "two", "one"};
    const SCase cases[] = {
        {words, "one", kFalse, kFalse, 0},
        {words, "one", kFalse, kTrue, 2},
        {words, "ONE", kFalse, kFalse, 0},
        {words, "ONE", kTrue, kFalse, -1},
        {words, "ONE", kUnlinked, kUnlinked, 0},
        {words, "on", kFalse, kFalse, -1},
        {{"a", "", "b", ""}, "", kFalse, kFalse, 1},
        {{"a", "", "b", ""}, "", kFalse, kTrue, 3},
        {{}, "one", kFalse, kFalse, -1},
    };
    for (const SCase& c : cases) {
        CInst* p = Make(kArrayFindId);
        FeedArray(p, 0, c.elements);
        FeedText(p, 1, c.what);
        FeedFlag(p, 2, c.caseSensitive);
        FeedFlag(p, 3, c.fromEnd);
        EXPECT_EQ(p->R2L_GetInt(1, 0), c.expected) << Slashed(c.elements) << " / " << c.what;
    }
    CInst* pUnlinked = Make(kArrayFindId);
    FeedText(pUnlinked, 1, "");
    EXPECT_EQ(pUnlinked->R2L_GetInt(1, 0), -1);
}

TEST_F(StringSearchComponentsTest, ReplaceIsCaseSensitive)
{
    struct SCase {
        const char* text;
        const char* what;
        const char* with;
        EFlag firstOnly;
        const char* expected;
    };
    const SCase cases[] = {
        {"aXbXc", "X", "YY", kFalse, "aYYbYYc"},
        {"aXbXc", "X", "YY", kTrue, "aYYbXc"},
        {"aXbXc", "x", "YY", kFalse, "aXbXc"},
        {"aXbXc", "", "YY", kFalse, "aXbXc"},
        {"", "X", "YY", kFalse, ""},
        {"aaa", "aa", "b", kFalse, "ba"},
        {"aXb", "X", "X", kFalse, "aXb"},
        {"aXb", "X", "", kUnlinked, "ab"},
    };
    for (const SCase& c : cases) {
        CInst* p = Make(kReplaceId);
        FeedText(p, 0, c.text);
        FeedText(p, 1, c.what);
        FeedText(p, 2, c.with);
        FeedFlag(p, 3, c.firstOnly);
        EXPECT_EQ(p->R2L_GetString(1, 0), c.expected) << c.text << " / " << c.what;
    }
}

TEST_F(StringSearchComponentsTest, SubstringSplitAndOverrideKeepToTheText)
{
    struct SCutCase {
        const char* text;
        int a;
        int b;
        const char* expected;
    };
    const SCutCase substrings[] = {
        {"hello", 1, 3, "ell"}, {"hello", 5, 3, ""},     {"hello", -1, 3, ""}, {"hello", 1, 100, "ello"},
        {"hello", 0, -1, ""},   {"hello", 0, 0, ""},     {"", 0, 1, ""},       {"hello", 4, 1, "o"},
    };
    for (const SCutCase& c : substrings)
        EXPECT_EQ(SubStringOf(c.text, c.a, c.b), c.expected) << c.text << " " << c.a << " " << c.b;

    struct SSplitCase {
        const char* text;
        int position;
        const char* before;
        const char* after;
    };
    const SSplitCase splits[] = {
        {"hello", 2, "he", "llo"}, {"hello", 0, "", "hello"}, {"hello", -3, "", "hello"},
        {"hello", 9, "hello", ""}, {"hello", 5, "hello", ""}, {"", 1, "", ""},
    };
    for (const SSplitCase& c : splits) {
        EXPECT_EQ(TextBefore(c.text, c.position), c.before) << c.text << " " << c.position;
        EXPECT_EQ(TextFrom(c.text, c.position), c.after) << c.text << " " << c.position;
    }

    struct SOverrideCase {
        const char* text;
        int position;
        const char* with;
        const char* expected;
    };
    const SOverrideCase overrides[] = {
        {"abcdef", 2, "XY", "abXYef"}, {"abcdef", 2, "XYZWV", "abXYZW"}, {"abcdef", 6, "XY", "abcdef"},
        {"abcdef", -1, "XY", "abcdef"}, {"abcdef", 2, "", "abcdef"},     {"abcdef", 0, "XYZWVUT", "XYZWVU"},
        {"abcdef", 5, "XY", "abcdeX"},  {"", 0, "XY", ""},
    };
    for (const SOverrideCase& c : overrides)
        EXPECT_EQ(OverwriteText(c.text, c.position, c.with), c.expected) << c.text << " " << c.position;
}

TEST_F(StringSearchComponentsTest, ComponentsReadTheirPositionInputs)
{
    CInst* pSub = Make(kSubStrId);
    FeedText(pSub, 0, "hello");
    FeedInt(pSub, 1, 1);
    FeedInt(pSub, 2, 3);
    EXPECT_EQ(pSub->R2L_GetString(1, 0), "ell");

    CInst* pSplit = Make(kSplitId);
    FeedText(pSplit, 0, "hello");
    FeedInt(pSplit, 1, 2);
    EXPECT_EQ(pSplit->R2L_GetString(1, 0), "he");
    EXPECT_EQ(pSplit->R2L_GetString(1, 1), "llo");
    EXPECT_EQ(pSplit->R2L_GetString(1, 7), "llo");

    CInst* pOverride = Make(kOverrideId);
    FeedText(pOverride, 0, "abcdef");
    FeedInt(pOverride, 1, 2);
    FeedText(pOverride, 2, "XY");
    EXPECT_EQ(pOverride->R2L_GetString(1, 0), "abXYef");

    // Unlinked: empty text and position 0.
    EXPECT_EQ(Make(kSplitId)->R2L_GetString(1, 1), "");
    EXPECT_EQ(Make(kFindId)->R2L_GetInt(1, 0), -1);
}

TEST_F(StringSearchComponentsTest, TriggersPassOnWithTheSameIdToEveryOutput)
{
    CInst* pSplit = Make(kSplitId);
    CTriggerRecorder* pRecorder = Watch(pSplit);
    pSplit->L2R_TriggerId(77, 1);
    const std::vector<std::pair<DWORD, int>> expected = {{77, 0}, {77, 1}};
    EXPECT_EQ(pRecorder->m_triggers, expected);

    CInst* pFind = Make(kFindId);
    CTriggerRecorder* pFindRecorder = Watch(pFind);
    pFind->L2R_TriggerId(5, 3);
    EXPECT_EQ(pFindRecorder->m_triggers, (std::vector<std::pair<DWORD, int>>{{5, 0}}));
}

} // namespace
