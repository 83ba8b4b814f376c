// The format-string component: which formats reach the formatter, which value they read, and when the
// text is made.
#include <gtest/gtest.h>

#include <string>

#include "components/maths/FormatStringComponent.h"
#include "tests/components/maths/TextComponentFixture.h"

namespace {

constexpr WORD kFormatStringId = 407;

using FormatStringComponentTest = TextComponentFixture;

TEST_F(FormatStringComponentTest, PlanSaysWhichValueAFormatReads)
{
    struct SCase {
        const char* format;
        EFormatValue value;
    };
    const SCase cases[] = {
        {"%d", EFormatValue::Int},          {"%-+08.3i", EFormatValue::Int},    {"%x", EFormatValue::Int},
        {"%ld", EFormatValue::Int},         {"%hd", EFormatValue::Int},         {"%hhu", EFormatValue::Int},
        {"%I32d", EFormatValue::Int},       {"%Ld", EFormatValue::Int},         {"%lld", EFormatValue::Int64},
        {"%I64x", EFormatValue::Int64},     {"%jd", EFormatValue::Int64},       {"%zu", EFormatValue::Int64},
        {"%td", EFormatValue::Int64},       {"%Id", EFormatValue::Int64},       {"%5.2f", EFormatValue::Float},
        {"%lf", EFormatValue::Float},       {"%a", EFormatValue::Float},        {"%G", EFormatValue::Float},
        {"%s", EFormatValue::String},       {"%S", EFormatValue::String},       {"%Z", EFormatValue::String},
        {"", EFormatValue::None},           {"plain 100%%", EFormatValue::None}, {"%%d", EFormatValue::Int},
        {"100%", EFormatValue::Invalid},    {"%d %d", EFormatValue::Invalid},   {"%c", EFormatValue::Invalid},
        {"%p", EFormatValue::Invalid},      {"%n", EFormatValue::Invalid},      {"%*d", EFormatValue::Invalid},
        {"%.*f", EFormatValue::Invalid},    {"%Lf", EFormatValue::Invalid},     {"%hf", EFormatValue::Invalid},
        {"%lls", EFormatValue::Invalid},    {"%%d%s", EFormatValue::Invalid},   {"%q", EFormatValue::Invalid},
        {"%", EFormatValue::Invalid},       {"%5", EFormatValue::Invalid},      {"%%%d", EFormatValue::Int},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(PlanFormat(c.format).value, c.value) << c.format;
}

TEST_F(FormatStringComponentTest, WideAndCountedStringConversionsPrintNarrowText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"%S", "%s"}, {"[%-6ls]", "[%-6s]"}, {"%ws", "%s"}, {"%.2Z!", "%.2s!"}, {"x%hs", "x%s"},
        // Inside a doubled percent sign it is no conversion and stays.
        {"%%S", "%%S"}};
    for (const auto& [format, planned] : cases)
        EXPECT_EQ(PlanFormat(format).format, planned) << format;
}

TEST_F(FormatStringComponentTest, FormatsTheValueTheConversionAsksFor)
{
    enum EKind { kText, kFloat, kInt };
    struct SCase {
        const char* format;
        EKind kind;
        const char* text;
        float f;
        int n;
        const char* expected;
    };
    const SCase cases[] = {
        {"%5.2f", kFloat, "", 3.14159f, 0, " 3.14"},
        {"%d", kInt, "", 0, 42, "42"},
        {"%s", kText, "abc", 0, 0, "abc"},
        {"Value: %s", kText, "abc", 0, 0, "Value: abc"},
        {"", kInt, "", 0, 42, ""},
        {"100%% sure", kInt, "", 0, 42, "100% sure"},
        {"100%", kInt, "", 0, 42, ""},
        {"%d %d", kInt, "", 0, 42, ""},
        {"%%d", kInt, "", 0, 42, "%d"},
        {"%%%d", kInt, "", 0, 7, "%7"},
        {"%x", kInt, "", 0, -1, "ffffffff"},
        {"%d", kInt, "", 0, -1, "-1"},
        {"%ld", kInt, "", 0, -1, "-1"},
        {"%lld", kInt, "", 0, -1, "4294967295"},
        {"%I64d", kInt, "", 0, -1, "4294967295"},
        {"%llx", kInt, "", 0, -2, "fffffffe"},
        {"%hd", kInt, "", 0, 70000, "4464"},
        {"%e", kFloat, "", 12345.678f, 0, "1.234568e+004"},
        {"%c", kInt, "", 0, 65, ""},
        {"%n", kInt, "", 0, 65, ""},
        {"%*d", kInt, "", 0, 65, ""},
        {"[%S]", kText, "wide", 0, 0, "[wide]"},
        {"[%-6ls]", kText, "ab", 0, 0, "[ab    ]"},
        {"%Z", kText, "counted", 0, 0, "counted"},
        // The value is text, never a format: its percent signs are printed as they are.
        {"%s", kText, "50% %s%n", 0, 0, "50% %s%n"},
        // The value input is asked as the conversion says, whatever its own type.
        {"%f", kText, "3.5", 0, 0, "3.500000"},
        {"%d", kText, "12", 0, 0, "12"},
    };
    for (const SCase& c : cases) {
        CInst* p = Make(kFormatStringId);
        switch (c.kind) {
        case kText:
            FeedText(p, 0, c.text);
            break;
        case kFloat:
            FeedFloat(p, 0, c.f);
            break;
        case kInt:
            FeedInt(p, 0, c.n);
            break;
        }
        FeedText(p, 1, c.format);
        p->L2R_TriggerId(3, 1);
        EXPECT_EQ(p->R2L_GetString(3, 0), c.expected) << c.format;
    }
}

TEST_F(FormatStringComponentTest, HostileFormatsGiveEmptyTextWithoutHarm)
{
    const std::string longLiteral = std::string(200000, 'a') + "%d";
    const std::string longConversion = "%" + std::string(kMaxFormatConversionLength + 1, '0') + "d";
    const std::string manyPercents = std::string(100000, '%') + "%d";
    const std::string manyDigits = std::string(99999, '%') + std::string(100000, '9');
    struct SCase {
        std::string format;
        std::string expected;
    };
    const SCase cases[] = {
        {longLiteral, std::string(200000, 'a') + "5"},
        {longConversion, ""},
        {manyPercents, std::string(50000, '%') + "5"},
        {manyDigits, ""},
        {"%0000010d", "0000000005"},
    };
    for (const SCase& c : cases) {
        CInst* p = Make(kFormatStringId);
        FeedInt(p, 0, 5);
        FeedText(p, 1, CString(c.format));
        p->L2R_TriggerId(4, 0);
        EXPECT_EQ(p->R2L_GetString(4, 0).str(), c.expected) << c.format.substr(0, 40);
    }
}

TEST_F(FormatStringComponentTest, OnlyTriggersFormatAgain)
{
    CInst* p = Make(kFormatStringId);
    CTextValueSource* pValue = Feed(p, 0, kConnectorInt);
    FeedText(p, 1, "n=%d");
    CTriggerRecorder* pRecorder = Watch(p);

    pValue->m_int = 1;
    EXPECT_EQ(p->R2L_GetString(1, 0), "n=1");   // the first request formats
    pValue->m_int = 2;
    EXPECT_EQ(p->R2L_GetString(2, 0), "n=1");   // later ones give the kept text
    EXPECT_TRUE(pRecorder->m_triggers.empty());

    p->L2R_TriggerId(9, 0);
    EXPECT_EQ(p->R2L_GetString(10, 0), "n=2");
    EXPECT_EQ(pRecorder->m_triggers, (std::vector<std::pair<DWORD, int>>{{9, 0}}));
}

TEST_F(FormatStringComponentTest, AnInvalidFormatEmptiesTheTextAndStillFires)
{
    CInst* p = Make(kFormatStringId);
    FeedInt(p, 0, 5);
    CTextValueSource* pFormat = Feed(p, 1, kConnectorString);
    CTriggerRecorder* pRecorder = Watch(p);
    pFormat->m_text = "%d";
    p->L2R_TriggerId(1, 1);
    EXPECT_EQ(p->R2L_GetString(1, 0), "5");
    pFormat->m_text = "%d%%%";
    p->L2R_TriggerId(2, 1);
    EXPECT_EQ(p->R2L_GetString(2, 0), "");
    EXPECT_EQ(pRecorder->m_triggers.size(), 2u);
    EXPECT_EQ(p->GetName(), "Format String");
    EXPECT_EQ(Make(kFormatStringId)->R2L_GetString(1, 0), "");
}

} // namespace
