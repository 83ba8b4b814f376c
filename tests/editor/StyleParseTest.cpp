#include <gtest/gtest.h>

#include <fstream>

#include "editor/support/StyleSet.h"
#include "platform/win32/Resources.h"
#include "support/TempDir.h"

namespace {

const CStyleKeyTable& TestKeys()
{
    static const CStyleKeyTable keys(
        {"Dummy", "ColorA", "ColorB", "ColorC", "FloatA", "FloatB", "FloatC", "TextA", "FlagA"});
    return keys;
}

TEST(StyleValueParseTest, PlainValuesAndWhatTheyLeaveBehind)
{
    constexpr int kUndefined = -1;
    struct Case {
        const char* pszText;
        int kind;            // kUndefined: nothing read, text unchanged
        DWORD color;
        float value;         // float, or the integer of a flag
        const char* pszString;
        const char* pszRest;
    } cases[] = {
        {"#7F", CStyleValue::kColor, 0xFF7F7F7F, 0, "", ""},
        {"#abc", CStyleValue::kColor, 0xFFAABBCC, 0, "", ""},
        {"#8abc", CStyleValue::kColor, 0x88AABBCC, 0, "", ""},
        {"#123456", CStyleValue::kColor, 0xFF123456, 0, "", ""},
        {"#80123456", CStyleValue::kColor, 0x80123456, 0, "", ""},
        {"#fff word", CStyleValue::kColor, 0xFFFFFFFF, 0, "", " word"},
        {"#1", kUndefined, 0, 0, "", "#1"},
        {"#12345", kUndefined, 0, 0, "", "#12345"},
        {"#1234567", kUndefined, 0, 0, "", "#1234567"},
        {"#", kUndefined, 0, 0, "", "#"},
        {"50%", CStyleValue::kFloat, 0xFF000000, 0.5f, "", ""},
        {"2.5e1", CStyleValue::kFloat, 0xFF000000, 25.0f, "", ""},
        {"-3", CStyleValue::kFloat, 0xFF000000, -3.0f, "", ""},
        {"5 %", CStyleValue::kFloat, 0xFF000000, 5.0f, "", " %"},
        {".5)", CStyleValue::kFloat, 0xFF000000, 0.5f, "", ")"},
        {"1e", CStyleValue::kFloat, 0xFF000000, 1.0f, "", "e"},
        {"0x10", CStyleValue::kFloat, 0xFF000000, 0.0f, "", "x10"},
        {"-", kUndefined, 0, 0, "", "-"},
        {"TRUE", CStyleValue::kInt, 0xFF000000, 1, "", ""},
        {"False", CStyleValue::kInt, 0xFF000000, 0, "", ""},
        {"trueish", CStyleValue::kInt, 0xFF000000, 1, "", "ish"},
        {"\"a\\\"b\" tail", CStyleValue::kText, 0xFF000000, 0, "a\"b", " tail"},
        {"\"t\\tr\\rn\\nb\\\\x\"", CStyleValue::kText, 0xFF000000, 0, "t\tr\rn\nb\\x", ""},
        {"\"a\\\\\"", kUndefined, 0, 0, "", "\"a\\\\\""},
        {"\"\"", CStyleValue::kText, 0xFF000000, 0, "", ""},
        {"\"open", kUndefined, 0, 0, "", "\"open"},
        {"\"", kUndefined, 0, 0, "", "\""},
        {"", kUndefined, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        CString text(c.pszText);
        CStyleValue value;
        ParseStyleValue(value, "Key", text);
        EXPECT_EQ(text, CString(c.pszRest));
        EXPECT_FALSE(value.m_isReference);
        if (c.kind == kUndefined) {
            EXPECT_FALSE(value.IsDefined());
            continue;
        }
        EXPECT_EQ(value.m_name, CString("Key"));
        ASSERT_EQ(value.m_kind, c.kind);
        EXPECT_EQ(value.m_color, c.color);
        if (c.kind == CStyleValue::kFloat) {
            EXPECT_FLOAT_EQ(value.m_float, c.value);
        }
        if (c.kind == CStyleValue::kInt) {
            EXPECT_EQ(value.m_int, static_cast<int>(c.value));
        }
        EXPECT_EQ(value.m_text, CString(c.pszString));
    }
}

TEST(StyleValueParseTest, ReferencesAndTheirOperationChains)
{
    struct Case {
        const char* pszText;
        const char* pszRefName;
        const char* pszOperations;   // names and argument counts, e.g. "alpha/1 mix/2"
        const char* pszOperationText;
        const char* pszRest;
    } cases[] = {
        {"ColorA", "ColorA", "", "", ""},
        {"ColorA  ", "ColorA", "", "", ""},
        {"ColorA.alpha(50%)", "ColorA", "alpha/1", ".alpha(50%)", ""},
        {"ColorA . ALPHA ( 50% ) x", "ColorA", "alpha/1", ". ALPHA ( 50% ) ", "x"},
        {"ColorA.mix(#fff 0.5).alpha(1)", "ColorA", "mix/2 alpha/1", ".mix(#fff 0.5).alpha(1)", ""},
        {"ColorA.mix(#fff, 0.5,)", "ColorA", "mix/2", ".mix(#fff, 0.5,)", ""},
        {"ColorA.mix(ColorB.alpha(0.5), 1)", "ColorA", "mix/2", ".mix(ColorB.alpha(0.5), 1)", ""},
        {"ColorA.alpha()", "ColorA", "alpha/0", ".alpha()", ""},
        {"ColorA.alpha", "ColorA", "", ".alpha", ""},
        {"ColorA.mul(2).alpha.add(#1)", "ColorA", "mul/1", ".mul(2).alpha.add(", "#1)"},
        {"ColorA.add(1", "ColorA", "", ".add(1", ""},
        {"ColorA.add(#12345)", "ColorA", "", ".add(", "#12345)"},
        {"Float_B", "Float", "", "", "_B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        CString text(c.pszText);
        CStyleValue value;
        ParseStyleValue(value, "Key", text);
        ASSERT_TRUE(value.m_isReference);
        EXPECT_EQ(value.m_kind, CStyleValue::kNone);
        EXPECT_EQ(value.m_color, 0xFF000000u);
        EXPECT_EQ(value.m_refId, -1);
        EXPECT_EQ(value.m_refPass, -1);
        EXPECT_EQ(value.m_name, CString("Key"));
        EXPECT_EQ(value.m_refName, CString(c.pszRefName));
        CString ops;
        for (const CStyleOperation& op : value.m_operations) {
            CString one;
            one.Format("%s/%d", op.m_name.GetString(), static_cast<int>(op.m_args.size()));
            ops += ops.IsEmpty() ? one : " " + one;
        }
        EXPECT_EQ(ops, CString(c.pszOperations));
        EXPECT_EQ(value.m_operationText, CString(c.pszOperationText));
        EXPECT_EQ(text, CString(c.pszRest));
    }
    CString text("ColorA.mix(ColorB.alpha(0.5), 25%)");
    CStyleValue value;
    ParseStyleValue(value, "Key", text);
    ASSERT_EQ(value.m_operations.size(), 1u);
    const std::vector<CStyleValue>& args = value.m_operations[0].m_args;
    ASSERT_EQ(args.size(), 2u);
    EXPECT_TRUE(args[0].m_isReference);
    EXPECT_TRUE(args[0].m_name.IsEmpty());
    EXPECT_EQ(args[0].m_refName, CString("ColorB"));
    ASSERT_EQ(args[0].m_operations.size(), 1u);
    EXPECT_FLOAT_EQ(args[1].m_float, 0.25f);
}

TEST(StyleValueParseTest, DeepNestingReadsAsUndefinedInsteadOfOverflowing)
{
    CString text("ColorA");
    for (int i = 0; i < 20000; ++i)
        text += ".add(ColorA";
    CStyleValue value;
    ParseStyleValue(value, "Key", text);
    EXPECT_TRUE(value.m_isReference);
    EXPECT_TRUE(value.m_operations.empty());
}

class StyleTextTest : public ::testing::Test {
protected:
    CStyleSet m_set{&TestKeys(), nullptr};
};

TEST_F(StyleTextTest, LinesCommentsAndKeys)
{
    constexpr int kMissing = -1;
    struct Case {
        const char* pszText;
        const char* pszKey;
        DWORD color;            // kMissing in kind: the key stays undefined
        int kind;
        bool bParsed;
    } cases[] = {
        {"ColorA = #102030", "ColorA", 0xFF102030, CStyleValue::kColor, true},
        {"ColorA=#102030\nColorA = #405060", "ColorA", 0xFF405060, CStyleValue::kColor, true},
        {"ColorA = #111\r\nColorB = #222\r\n", "ColorB", 0xFF222222, CStyleValue::kColor, true},
        {"ColorA = #111\nColorB = #222\n", "ColorB", 0xFF222222, CStyleValue::kColor, true},
        {"   ColorA = #333   ", "ColorA", 0xFF333333, CStyleValue::kColor, true},
        {"[ColorA] = #333", "ColorA", 0, kMissing, true},
        {"1ColorA = #333", "ColorA", 0, kMissing, true},
        {"ColorA #333", "ColorA", 0, kMissing, true},
        {"ColorA =", "ColorA", 0, kMissing, true},
        {"= #333", "ColorA", 0, kMissing, true},
        {"ColorA = #12345", "ColorA", 0, kMissing, false},
        {"ColorA = #444 // a note\nColorB = #555", "ColorB", 0xFF555555, CStyleValue::kColor, true},
        {"/* ColorA = #444\nColorB = #555 */ ColorC = #666", "ColorC", 0xFF666666, CStyleValue::kColor, true},
        {"/* ColorA = #444\nColorB = #555 */ ColorC = #666", "ColorB", 0, kMissing, true},
        {"ColorA = #777 /* runs to the end\nColorB = #888", "ColorB", 0, kMissing, true},
        {"ColorA = #777 /* runs to the end\nColorB = #888", "ColorA", 0xFF777777, CStyleValue::kColor, true},
        {"TextA = \"a // b\"", "TextA", 0, kMissing, false},
        {"TextA = \"a /* b\" */ \"\nColorA = #999", "TextA", 0xFF000000, CStyleValue::kText, true},
        {"FlagA = true", "FlagA", 0xFF000000, CStyleValue::kInt, true},
        {"colora = #123", "ColorA", 0, kMissing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        EXPECT_EQ(m_set.Parse(c.pszText), c.bParsed);
        const CStyleValue& value = m_set.Lookup(m_set.IdOfKey(c.pszKey));
        if (c.kind == kMissing) {
            EXPECT_FALSE(value.IsDefined());
            continue;
        }
        EXPECT_EQ(value.m_kind, c.kind);
        EXPECT_EQ(value.m_color, c.color);
    }
}

TEST_F(StyleTextTest, ParseStartsFromAnEmptySetAndNamesEveryId)
{
    m_set.Parse("ColorA = #111\nColorB = #222");
    m_set.Parse("ColorB = #333");
    EXPECT_FALSE(m_set.Lookup(1).IsDefined());
    EXPECT_EQ(m_set.Lookup(2).m_color, 0xFF333333u);
    ASSERT_EQ(m_set.GetEntryCount(), TestKeys().GetSize());
    for (int id = 0; id < TestKeys().GetSize(); ++id)
        EXPECT_EQ(m_set.Lookup(id).m_name, TestKeys().GetName(id)) << id;
}

TEST_F(StyleTextTest, OwnKeysTakeTheNextIdAndCanBeReferred)
{
    EXPECT_TRUE(m_set.Parse("ColorA = Accent.alpha(50%)\nAccent = #FF336699\nOther = 2\nFloatA = Other"));
    const int accent = m_set.IdOfKey("Accent");
    EXPECT_EQ(accent, TestKeys().GetSize());
    EXPECT_EQ(m_set.IdOfKey("Other"), TestKeys().GetSize() + 1);
    EXPECT_EQ(m_set.Lookup(accent).m_color, 0xFF336699u);
    EXPECT_EQ(m_set.Lookup(1).m_color, 0x7F336699u);
    EXPECT_EQ(m_set.Lookup(4).m_float, 2.0f);
    EXPECT_EQ(m_set.GetCount(), TestKeys().GetSize() + 2);
}

TEST_F(StyleTextTest, OperationsOnColoursAndFloats)
{
    struct Case {
        const char* pszText;   // the result is read from FloatC or ColorC
        DWORD color;
        float value;
        bool bColor;
    } cases[] = {
        {"ColorA = #FF336699\nColorC = ColorA.alpha(50%)", 0x7F336699, 0, true},
        {"ColorA = #FF336699\nColorC = ColorA.alpha(2)", 0xFF336699, 0, true},
        {"ColorA = #FF336699\nColorC = ColorA.alpha(-1)", 0x00336699, 0, true},
        {"ColorA = #E0102030\nColorC = ColorA.add(#40404040)", 0xFF506070, 0, true},
        {"ColorA = #FF102030\nColorC = ColorA.sub(#20FF0010)", 0xDF002020, 0, true},
        {"ColorA = #FF000000\nColorC = ColorA.mix(#FFFFFFFF, 0.5)", 0xFF7F7F7F, 0, true},
        {"ColorA = #FF000000\nColorC = ColorA.mix(#FFFFFFFF, 0)", 0xFF000000, 0, true},
        {"ColorA = #FF000000\nColorC = ColorA.mix(#FFFFFFFF, 2)", 0xFFFFFFFF, 0, true},
        {"ColorA = #80FF0000\nColorC = ColorA.mix(#00000000, 2)", 0x00000000, 0, true},
        {"ColorA = #FF336699\nColorC = ColorA.Alpha(50%).add(#00010101)", 0x7F34679A, 0, true},
        {"ColorA = #FF336699\nColorC = ColorA.mul(2).div(2).frob(1)", 0xFF336699, 0, true},
        {"ColorA = #FF336699\nColorC = ColorA.alpha(1, 2).mix(#fff)", 0xFF336699, 0, true},
        {"ColorA = #FF336699\nColorC = ColorA.alpha(#80000000)", 0x00336699, 0, true},
        {"FloatA = 1.5\nFloatC = FloatA.mul(2)", 0, 3.0f, false},
        {"FloatA = 1.5\nFloatC = FloatA.div(0)", 0, 1.5f, false},
        {"FloatA = 3\nFloatC = FloatA.div(2).add(1).sub(0.25)", 0, 2.25f, false},
        {"FloatA = 2\nFloatC = FloatA.mix(10, 0.25)", 0, 4.0f, false},
        {"FloatA = 2\nFloatC = FloatA.alpha(50%)", 0, 2.0f, false},
        {"FloatA = 2\nFloatB = 3\nFloatC = FloatA.mul(FloatB.add(1))", 0, 8.0f, false},
        {"FloatA = 2\nFloatC = FloatA.add(#FFFFFFFF)", 0, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        EXPECT_TRUE(m_set.Parse(c.pszText));
        if (c.bColor) {
            EXPECT_EQ(m_set.Lookup(3).m_kind, CStyleValue::kColor);
            EXPECT_EQ(m_set.Lookup(3).m_color, c.color);
        } else {
            EXPECT_EQ(m_set.Lookup(6).m_kind, CStyleValue::kFloat);
            EXPECT_FLOAT_EQ(m_set.Lookup(6).m_float, c.value);
        }
    }
}

TEST_F(StyleTextTest, ReferencesResolveInAnyOrderAndBrokenOnesStayBlack)
{
    struct Case {
        const char* pszText;
        int id;
        bool bResolved;
        DWORD color;
        bool bParsed;
    } cases[] = {
        {"ColorC = ColorB\nColorB = ColorA\nColorA = #123456", 3, true, 0xFF123456, true},
        {"ColorA = #123456\nColorC = ColorA.mix(ColorB, 50%)\nColorB = #FFFFFF", 3, true, 0xFF8899AA, true},
        {"ColorA = Nowhere", 1, false, 0xFF000000, false},
        {"ColorA = ColorB\nColorB = ColorA", 1, false, 0xFF000000, false},
        {"ColorA = ColorA.alpha(1)", 1, false, 0xFF000000, false},
        {"ColorA = ColorB", 1, false, 0xFF000000, false},
        {"ColorA = #101010\nColorB = ColorA.mix(Nowhere, 1)", 2, false, 0xFF000000, false},
        {"ColorA = #101010\nColorB = ColorA.mix(ColorB, 1)", 2, false, 0xFF000000, false},
        {"ColorA = #101010\nColorB = Colora", 2, false, 0xFF000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        EXPECT_EQ(m_set.Parse(c.pszText), c.bParsed);
        const CStyleValue& value = m_set.Lookup(c.id);
        EXPECT_TRUE(value.m_isReference);
        EXPECT_EQ(value.m_kind != CStyleValue::kNone, c.bResolved);
        EXPECT_EQ(value.m_color, c.color);
        EXPECT_EQ(value.m_float, 0.0f);
    }
}

TEST(StyleThemeTest, CopiedReferencesFollowTheThemesValues)
{
    CStyleSet defaults(&TestKeys(), nullptr);
    CStyleSet theme(&TestKeys(), &defaults);
    ASSERT_TRUE(defaults.Parse("ColorA = #FF112233\nColorC = ColorA.alpha(50%)\nFloatA = 1\nFloatB = FloatA.mul(2)"));
    ASSERT_TRUE(theme.Parse("ColorA = #FF445566\nFloatC = 7"));
    EXPECT_EQ(defaults.Lookup(3).m_color, 0x7F112233u);
    EXPECT_EQ(theme.Lookup(3).m_color, 0x7F445566u);
    EXPECT_EQ(theme.Lookup(5).m_float, 2.0f);
    EXPECT_EQ(theme.Lookup(6).m_float, 7.0f);
    EXPECT_FALSE(defaults.Lookup(6).IsDefined());
    // The theme holds its own copies: the defaults' entries are not returned.
    EXPECT_NE(&theme.Lookup(5), &defaults.Lookup(5));

    // A copied reference waits for its copied target to be recomputed in the theme, even when the
    // target comes later and still holds the default's result.
    ASSERT_TRUE(defaults.Parse("ColorA = #FF112233\nColorB = ColorC.alpha(50%)\nColorC = ColorA"));
    ASSERT_TRUE(theme.Parse("ColorA = #FF445566"));
    EXPECT_EQ(defaults.Lookup(2).m_color, 0x7F112233u);
    EXPECT_EQ(theme.Lookup(3).m_color, 0xFF445566u);
    EXPECT_EQ(theme.Lookup(2).m_color, 0x7F445566u);

    // A theme may refer to a name only the default text defined.
    ASSERT_TRUE(defaults.Parse("Base = #FF0000FF"));
    ASSERT_TRUE(theme.Parse("ColorB = Base.alpha(0)"));
    EXPECT_EQ(theme.Lookup(2).m_color, 0x000000FFu);
    EXPECT_EQ(theme.IdOfKey("Base"), defaults.IdOfKey("Base"));
}

TEST(StyleLoadTest, ResourcesAndFiles)
{
    static const char kText[] = "ColorA = #ABCDEF\0ColorB = #123456";
    RegisterResource("STYLETEST", 77, kText, sizeof kText);

    CStyleSet defaults(&TestKeys(), nullptr);
    CStyleSet theme(&TestKeys(), &defaults);
    ASSERT_TRUE(defaults.LoadFromResource(77, "STYLETEST"));
    EXPECT_EQ(defaults.Lookup(1).m_color, 0xFFABCDEFu);
    EXPECT_FALSE(defaults.Lookup(2).IsDefined());   // the text ends at the zero byte

    theme.Parse("ColorB = #010101");
    EXPECT_FALSE(theme.LoadFromResource(78, "STYLETEST"));
    EXPECT_EQ(theme.Lookup(2).m_color, 0xFF010101u);   // untouched

    TempDir dir;
    {
        std::ofstream out(dir.file("x.setting"), std::ios::binary);
        out << "ColorB = ColorA.alpha(0)\r\n";
    }
    EXPECT_TRUE(theme.LoadFromFile(dir.file("x.setting").c_str()));
    EXPECT_EQ(theme.Lookup(2).m_color, 0x00ABCDEFu);

    // A missing file reads as an empty text: the theme then copies its fallback.
    EXPECT_TRUE(theme.LoadFromFile(dir.file("missing.setting").c_str()));
    EXPECT_EQ(theme.GetEntryCount(), TestKeys().GetSize());
    EXPECT_EQ(theme.Lookup(1).m_color, 0xFFABCDEFu);
    EXPECT_FALSE(theme.Lookup(2).IsDefined());
}

} // namespace
