#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor/support/toolbox/ShortcutKeys.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "support/HomeScope.h"
#include "support/TempDir.h"

namespace {

constexpr int kPlusKey = 0xBB;

CShortcutKey Key(int code, bool bShift = false, bool bControl = false, bool bAlt = false)
{
    CShortcutKey key;
    key.m_code = code;
    key.m_bShift = bShift;
    key.m_bControl = bControl;
    key.m_bAlt = bAlt;
    return key;
}

class ShortcutKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        ResetShortcutTableForTest();
    }
    void TearDown() override
    {
        SetRunMode(m_previousMode);
        ResetShortcutTableForTest();
    }
    void WriteQuickSetting(const std::string& text)
    {
        const std::filesystem::path folder = std::string(GetUserDataFolder().GetString()) + "/Settings";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "quick.setting", std::ios::binary) << text;
    }

    TempDir m_dir;
    CHomeScope m_home{m_dir.path().string()};
    int m_previousMode = kRunModeUnset;
};

TEST_F(ShortcutKeysTest, ParsesModifiersAndOneKey)
{
    struct Case {
        const char* text;
        CShortcutKey expected;
    };
    const Case cases[] = {
        {"CTRL+SHIFT+S", Key('S', true, true)},
        {"ALT + F5", Key(0x74, false, false, true)},
        {"CTRL++", Key(kPlusKey, false, true)},
        {"+", Key(kPlusKey)},
        {"A+B", Key(-1)},
        {"HANGUL", Key('H')},   // later names of a code are not in the map
        {"KANJI", Key('K')},
        {"KANA", Key(0x15)},
        {"OEM_FJ_JISHO", Key('O')},
        {"7", Key('7')},
        {"\xE9", Key(-1)},   // a character the layout cannot type
        {"SHIFT", Key(-1, true)},
    };
    for (const Case& c : cases) {
        const CShortcutKey key = ParseShortcut(c.text);
        EXPECT_EQ(key, c.expected) << c.text << " gave " << key.m_code;
    }
}

TEST_F(ShortcutKeysTest, FormatsNamesCharactersAndModifiers)
{
    struct Case {
        CShortcutKey key;
        const char* expected;
    };
    const Case cases[] = {
        {Key(0x41, false, true), "CTRL+A"},
        {Key(16, true), "SHIFT"},
        {Key(0xA3, false, true), "RCONTROL"},
        {Key('S', true, true, true), "ALT+CTRL+SHIFT+S"},
        {Key(kPlusKey, false, true), "CTRL+OEM_PLUS"},
        {Key(0x19), "HANJA"},
        {Key('4'), "4"},
        {Key(-1, true), ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatShortcut(c.key).GetString(), c.expected) << c.key.m_code;
    EXPECT_STREQ(GetKeyName(0x92).GetString(), "OEM_NEC_EQUAL");
    EXPECT_STREQ(GetKeyName('A').GetString(), "");
}

TEST_F(ShortcutKeysTest, WithoutFileTheLettersInsertTheirTypes)
{
    EXPECT_EQ(GetShortcutForType(88), Key('S'));
    EXPECT_EQ(GetTypeForShortcut(Key('Z')), 17);
    EXPECT_EQ(GetTypeForShortcut(Key('Z', true)), -1);
    EXPECT_EQ(GetShortcutForType(2), Key(-1));
    EXPECT_EQ(FindShortcutEntry(Key('N')), nullptr);
}

TEST_F(ShortcutKeysTest, TheFileReplacesTheDefaultsLineByLine)
{
    WriteQuickSetting("88 = ctrl+shift+s\r\n5000=X\nnothing here\n236=A+B\n22=\xE9\n 7 = q \n=W\n-3=V\n");
    EXPECT_EQ(GetShortcutForType(88), Key('S', true, true));
    EXPECT_EQ(GetShortcutForType(7), Key('Q'));
    EXPECT_EQ(GetShortcutForType(236), Key(-1));
    EXPECT_EQ(GetShortcutForType(22), Key(-1));
    EXPECT_EQ(GetTypeForShortcut(Key('M')), -1);   // the defaults are gone
    EXPECT_EQ(GetTypeForShortcut(Key('X')), -1);
}

TEST_F(ShortcutKeysTest, AnEmptyFileLeavesNoShortcut)
{
    WriteQuickSetting("");
    EXPECT_EQ(GetTypeForShortcut(Key('A')), -1);
    EXPECT_EQ(GetShortcutForType(236), Key(-1));
}

TEST_F(ShortcutKeysTest, PluginModesNeverFindOne)
{
    SetRunMode(kRunModeVst3);
    EXPECT_EQ(GetTypeForShortcut(Key('A')), -1);
    SetRunMode(kRunModeEditor);
    EXPECT_EQ(GetTypeForShortcut(Key('A')), -1);   // filled once per process
}

}   // namespace
