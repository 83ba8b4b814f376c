#include <gtest/gtest.h>

#include "editor/support/StyleSet.h"

namespace {

// A small table standing in for a family's keys.
const CStyleKeyTable& TestKeys()
{
    static const CStyleKeyTable keys({"Dummy", "ColorA", "FloatB", "ColorC"});
    return keys;
}

class StyleSetTest : public ::testing::Test {
protected:
    CStyleSet m_defaults{&TestKeys(), nullptr};
    CStyleSet m_theme{&TestKeys(), &m_defaults};
};

TEST_F(StyleSetTest, LookupPrefersThemeThenDefaultThenSentinel)
{
    m_defaults.SetValue(1, CStyleValue("", DWORD(0xFF111111)));
    m_defaults.SetValue(2, CStyleValue("", 2.5f));
    m_theme.SetValue(1, CStyleValue("", DWORD(0xFF222222)));
    m_theme.SetValue(3, CStyleValue());   // an undefined placeholder is passed by
    CStyleValue ref("", DWORD(0xFF333333));
    ref.m_isReference = true;             // counts as defined even while unresolved
    ref.m_kind = CStyleValue::kNone;
    m_theme.SetValue(5, ref);

    struct Case {
        int id;
        const CStyleValue* pExpected;   // null: the default set's sentinel
    } cases[] = {
        {1, &m_theme.Lookup(1)},
        {2, &m_defaults.Lookup(2)},
        {3, nullptr},
        {4, nullptr},
        {5, &m_theme.Lookup(5)},
        {-1, nullptr},
        {1000, nullptr},
    };
    const CStyleValue& sentinel = m_defaults.Lookup(-1);
    EXPECT_EQ(sentinel.m_kind, CStyleValue::kNone);
    EXPECT_EQ(sentinel.m_color, 0xFF000000u);
    EXPECT_EQ(sentinel.m_float, 0.0f);
    EXPECT_EQ(sentinel.m_int, 0);
    EXPECT_TRUE(sentinel.m_text.IsEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(&m_theme.Lookup(c.id), c.pExpected ? c.pExpected : &sentinel);
    }
    EXPECT_EQ(m_theme.Lookup(1).m_color, 0xFF222222u);
    EXPECT_EQ(m_theme.Lookup(2).m_float, 2.5f);
    EXPECT_TRUE(m_theme.Lookup(5).m_isReference);
}

TEST_F(StyleSetTest, IdOfKeySearchesTableThenFallbackThenOwnNames)
{
    m_defaults.SetValue(6, CStyleValue("DefaultsOwn", 1.0f));
    m_theme.SetValue(9, CStyleValue("ThemeOwn", 1.0f));
    m_theme.SetValue(10, CStyleValue("ColorA", 1.0f));   // a table name wins over an entry's name
    struct Case {
        const char* pszName;
        int id;
    } cases[] = {
        {"Dummy", 0}, {"ColorA", 1}, {"ColorC", 3}, {"colora", -1}, {"ColorA ", -1},
        {"", -1},     {"DefaultsOwn", 6}, {"ThemeOwn", 9}, {"Missing", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_theme.IdOfKey(c.pszName), c.id) << c.pszName;
    EXPECT_EQ(m_defaults.IdOfKey("ThemeOwn"), -1);
}

TEST_F(StyleSetTest, NameOfIdTakesEntryThenFallbackThenTable)
{
    m_defaults.SetValue(6, CStyleValue("DefaultsOwn", 1.0f));
    m_theme.SetValue(7, CStyleValue("ThemeOwn", 1.0f));
    struct Case {
        int id;
        const char* pszName;
    } cases[] = {
        {-1, ""}, {0, "Dummy"}, {2, "FloatB"}, {6, "DefaultsOwn"}, {7, "ThemeOwn"}, {8, ""}, {100, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_theme.NameOfId(c.id), CString(c.pszName)) << c.id;
}

TEST_F(StyleSetTest, SetValueGrowsWithUndefinedEntriesAndNamesFromTheTable)
{
    m_theme.SetValue(-3, CStyleValue("", 1.0f));
    EXPECT_EQ(m_theme.GetEntryCount(), 0);
    m_defaults.SetValue(1, CStyleValue("", DWORD(0xFF010203)));

    m_theme.SetValue(700, CStyleValue("", 4.0f));
    EXPECT_EQ(m_theme.GetEntryCount(), 701);
    EXPECT_EQ(m_theme.GetCount(), 701);
    EXPECT_EQ(m_theme.Lookup(1).m_color, 0xFF010203u);   // still falls back
    EXPECT_EQ(m_theme.Lookup(699).m_kind, CStyleValue::kNone);
    EXPECT_EQ(m_theme.Lookup(700).m_float, 4.0f);

    m_theme.SetValue(3, CStyleValue("", 1.0f));
    EXPECT_EQ(m_theme.Lookup(3).m_name, CString("ColorC"));
    m_theme.SetValue(2, CStyleValue("Given", 1.0f));
    EXPECT_EQ(m_theme.Lookup(2).m_name, CString("Given"));

    // The count spans the key table, the fallback's count and the entries.
    CStyleSet bare(&TestKeys(), nullptr);
    EXPECT_EQ(bare.GetCount(), 4);
    m_defaults.SetValue(20, CStyleValue("", 1.0f));
    CStyleSet above(&TestKeys(), &m_defaults);
    EXPECT_EQ(above.GetCount(), 21);
}

TEST_F(StyleSetTest, SetValueCopiesAValueTakenFromTheSameSet)
{
    m_theme.SetValue(1, CStyleValue("", DWORD(0xFFABCDEF)));
    m_theme.SetValue(5000, m_theme.Lookup(1));   // the source entry moves when the entries grow
    EXPECT_EQ(m_theme.Lookup(5000).m_color, 0xFFABCDEFu);
}

} // namespace
