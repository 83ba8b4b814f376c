// The reading primitives of the plain-text preset table: what each takes from the front of the
// text and what it leaves.
#include <gtest/gtest.h>

#include "components/system/PresetText.h"

namespace {

struct SCellCase {
    const char* text;
    const char* def;
    const char* cell;
    const char* rest;
};

const SCellCase kCellCases[] = {
    {"abc\tdef", "d", "abc", "\tdef"},
    {"  \t abc def\r\nx", "d", "abc def", "\r\nx"},
    {"\t\tabc", "d", "abc", ""},
    {"\r\nabc", "d", "d", "\r\nabc"},
    {" \t\nabc", "d", "d", "\nabc"},
    {"", "d", "", ""},
    {"   ", "d", "", ""},
    {"a\\tb\\\\n\\r\\n\tz", "", "a\tb\\n\r\n", "\tz"},
    {"back\\slash", "", "back\\slash", ""},
};

struct SNumberCase {
    const char* text;
    int intValue;
    const char* intRest;
    float floatValue;
    const char* floatRest;
};

// Defaults: 7 and 7.5.
const SNumberCase kNumberCases[] = {
    {"12\tx", 12, "\tx", 12.0f, "\tx"},
    {" \t-3.5e2 y", -3, ".5e2 y", -350.0f, " y"},
    {"+4", 4, "", 4.0f, ""},
    {"x12", 7, "x12", 7.5f, "x12"},
    {"", 7, "", 7.5f, ""},
    {"\r\n5", 7, "\r\n5", 7.5f, "\r\n5"},
    {"1-2", 1, "", 1.0f, ""},   // the run is taken whole, then converted as far as it goes
    {".25E1", 7, ".25E1", 2.5f, ""},
};

} // namespace

TEST(PresetTextTest, ReadTextCellTakesOneUnescapedCell)
{
    for (const SCellCase& c : kCellCases) {
        SCOPED_TRACE(c.text);
        CString text = c.text;
        EXPECT_EQ(ReadTextCell(text, c.def), c.cell);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(PresetTextTest, ParseTextIntAndFloatTakeTheirCharacterRuns)
{
    for (const SNumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.text);
        CString text = c.text;
        EXPECT_EQ(ParseTextInt(text, 7), c.intValue);
        EXPECT_EQ(text, c.intRest);
        text = c.text;
        EXPECT_EQ(ParseTextFloat(text, 7.5f), c.floatValue);
        EXPECT_EQ(text, c.floatRest);
    }
}

TEST(PresetTextTest, ParseTextBoolIsTrueAboveZero)
{
    struct SCase {
        const char* text;
        bool def;
        bool value;
    };
    const SCase cases[] = {{"1", false, true},   {"0", true, false}, {"0.01", false, true}, {"-1", true, false},
                           {"x", true, true},    {"x", false, false}, {"", true, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.def);
        CString text = c.text;
        EXPECT_EQ(ParseTextBool(text, c.def), c.value);
    }
}

TEST(PresetTextTest, SkipRestOfLineAndTrimTextStart)
{
    struct SCase {
        const char* text;
        const char* afterSkip;
        const char* afterTrim;
    };
    const SCase cases[] = {
        {"abc\r\ndef", "\r\ndef", "abc\r\ndef"},
        {"abc\ndef", "\ndef", "abc\ndef"},
        {"abc", "", "abc"},
        {" \t\r\n x\ty", "\r\n x\ty", "x\ty"},
        {"", "", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CString text = c.text;
        SkipRestOfLine(text);
        EXPECT_EQ(text, c.afterSkip);
        text = c.text;
        TrimTextStart(text);
        EXPECT_EQ(text, c.afterTrim);
    }
}
