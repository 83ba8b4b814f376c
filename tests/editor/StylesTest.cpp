#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ConnectorSymbol.h"
#include "editor/support/Styles.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "support/HomeScope.h"
#include "support/TempDir.h"

namespace {

// Each test chooses a run mode and a theme, and the families load again for it.
class StylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousMode = GetRunMode();
        ResetStylesForTest();
    }
    void TearDown() override
    {
        SetRunMode(m_previousMode);
        ResetAppSettingsForTest();
        ResetStylesForTest();
    }
    void UseEditorWithTheme(const char* pszTheme)
    {
        SetRunMode(kRunModeEditor);
        GetAppSettings().m_styleName = pszTheme;
    }
    void WriteTheme(const std::string& theme, const char* pszSchematic, const char* pszUi)
    {
        const std::filesystem::path folder = std::string(GetStylesFolder().GetString()) + "/" + theme;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "schematic.setting", std::ios::binary) << pszSchematic;
        std::ofstream(folder / "ui.setting", std::ios::binary) << pszUi;
    }

    TempDir m_dir;
    CHomeScope m_home{m_dir.path().string()};
    int m_previousMode = kRunModeUnset;
};

TEST_F(StylesTest, RuntimeModesLoadOnlyTheTooltipColours)
{
    for (int mode : {kRunModeExe, kRunModeVst2, kRunModeVst3}) {
        SCOPED_TRACE(mode);
        SetRunMode(mode);
        ResetStylesForTest();
        for (int id : {-1, 1, int(SchematicStyle::FloatPrimitiveCorner), 966}) {
            const CStyleValue& value = GetSchematicStyle(id);
            EXPECT_EQ(value.m_kind, CStyleValue::kNone) << id;
            EXPECT_EQ(value.m_color, 0xFF000000u) << id;
            EXPECT_EQ(value.m_float, 0.0f) << id;
            EXPECT_EQ(&value, &GetSchematicStyle(-1)) << id;
        }
        struct Case {
            int id;
            DWORD color;
        } tooltips[] = {
            {UiStyle::ColorTooltipBackground, 0xFFF0F0F0}, {UiStyle::ColorTooltipBorder, 0xFF767676},
            {UiStyle::ColorTooltipText, 0xFF202020},       {UiStyle::ColorTooltipTitle, 0xFF202020},
        };
        for (const Case& c : tooltips) {
            EXPECT_EQ(GetUiStyle(c.id).m_kind, CStyleValue::kColor) << c.id;
            EXPECT_EQ(GetUiStyle(c.id).m_color, c.color) << c.id;
        }
        EXPECT_EQ(GetUiThemeStyles().NameOfId(UiStyle::ColorTooltipBackground), CString("ColorTooltipBackground"));
        EXPECT_EQ(GetUiStyle(UiStyle::ColorTooltipBackground).m_name, CString("ColorTooltipBackground"));
        for (int id : {622, 700, 921, -1})
            EXPECT_EQ(GetUiStyle(id).m_kind, CStyleValue::kNone) << id;
        EXPECT_EQ(GetSchematicDefaultStyles().GetEntryCount(), 0);
        EXPECT_EQ(GetUiDefaultStyles().GetEntryCount(), 0);
    }
}

TEST_F(StylesTest, LightDefaultsDefineEveryKeyAndTheThemeSetStaysEmpty)
{
    UseEditorWithTheme("(default)");
    const CStyleValue& wireless = GetSchematicStyle(SchematicStyle::ColorWirelessPrimitiveSymbol);
    EXPECT_EQ(GetSchematicThemeStyles().GetEntryCount(), 0);
    EXPECT_EQ(&wireless, &GetSchematicDefaultStyles().Lookup(SchematicStyle::ColorWirelessPrimitiveSymbol));

    // Both built-in light texts read without a failed line or an unresolved reference.
    CStyleSet schematic(&GetSchematicStyleKeys(), nullptr);
    EXPECT_TRUE(schematic.LoadFromResource(kSchematicLightStylesId, kStyleResourceType));
    CStyleSet ui(&GetUiStyleKeys(), nullptr);
    EXPECT_TRUE(ui.LoadFromResource(kUiLightStylesId, kStyleResourceType));

    // Every key has a value of the kind its readers take from it (the prefix, but for the connector
    // type icons' opacities and desaturations, read as floats), and no text defines names of its own.
    struct Family {
        const CStyleKeyTable& keys;
        const CStyleValue& (*pGet)(int);
        int count;
        int firstFloatColor, lastFloatColor;
    } families[] = {{GetSchematicStyleKeys(), &GetSchematicStyle, 966, -1, -1},
                    {GetUiStyleKeys(), &GetUiStyle, 921, UiStyle::ColorIOModifierModifierTypeSelAlpha,
                     UiStyle::ColorIOModifierModifierTypeDesat}};
    for (const Family& f : families) {
        ASSERT_EQ(f.keys.GetSize(), f.count);
        for (int id = 1; id < f.count; ++id) {
            const CString& name = f.keys.GetName(id);
            const CStyleValue& value = f.pGet(id);
            const bool bReadAsFloat = id >= f.firstFloatColor && id <= f.lastFloatColor;
            const int expected = bReadAsFloat              ? CStyleValue::kFloat
                                 : name.Left(5) == "Color" ? CStyleValue::kColor
                                 : name.Left(4) == "Bool"  ? CStyleValue::kInt
                                                           : CStyleValue::kFloat;
            EXPECT_EQ(value.m_kind, expected) << name.GetString();
            EXPECT_EQ(value.m_name, name);
        }
        EXPECT_EQ(f.pGet(f.count).m_kind, CStyleValue::kNone);
    }
    static_assert(UiStyle::ColorIOModifierModifierTypeSelAlpha == 466 &&
                  UiStyle::ColorIOModifierModifierTypeDesat == 475);
    // The icons of the connector editing buttons are visible in every state.
    for (int id = UiStyle::ColorIOModifierModifierTypeSelAlpha; id <= UiStyle::ColorIOModifierModifierTypeAlpha; ++id)
        EXPECT_GT(GetUiStyle(id).m_float, 0.0f) << id;
    EXPECT_NE(GetSchematicStyle(SchematicStyle::ColorWirelessPrimitiveSymbol).m_color,
              GetSchematicStyle(SchematicStyle::ColorWirelessPrimitiveSymbolActive).m_color);
    EXPECT_GT(GetSchematicStyle(SchematicStyle::FloatLinkWidth).m_float, 0.0f);
}

TEST_F(StylesTest, LightDefaultsGiveTheConnectorColoursTheSymbolsDrawWith)
{
    UseEditorWithTheme("(default)");
    for (int typeId : {1, 2, 3, 9, 23, 35, 45, 52}) {
        SCOPED_TRACE(typeId);
        CGOConnectorSymbol symbol(typeId, "");
        const CConnectorStyleKeys& keys = symbol.GetStyleKeys();
        EXPECT_EQ(GetSchematicStyle(keys.background).m_color, symbol.GetBackgroundColor().GetValue());
        EXPECT_EQ(GetSchematicStyle(keys.border).m_color, symbol.GetBorderColor().GetValue());
        EXPECT_EQ(GetSchematicStyle(keys.shadow).m_color, symbol.GetShadowColor().GetValue());
        EXPECT_EQ(GetSchematicStyle(keys.icon).m_color, symbol.GetIconColor().GetValue());
        EXPECT_EQ(GetSchematicStyle(keys.link).m_color, symbol.GetLinkColor(0).GetValue());
        EXPECT_EQ(GetSchematicStyle(keys.linkHighlight).m_color, symbol.GetLinkColor(1).GetValue());
        EXPECT_EQ(GetSchematicStyle(keys.linkContrast).m_color, symbol.GetLinkContrastColor(1).GetValue());
    }
}

TEST_F(StylesTest, DarkThemeOverridesSomeKeysAndKeepsTheRest)
{
    UseEditorWithTheme("(default)");
    const DWORD lightGrid = GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color;
    const DWORD lightLink = GetSchematicStyle(SchematicStyle::ColorLinkFloat).m_color;
    const DWORD lightTooltip = GetUiStyle(UiStyle::ColorTooltipBackground).m_color;
    ResetStylesForTest();

    UseEditorWithTheme("(default_dark)");
    EXPECT_NE(GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color, lightGrid);
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorLinkFloat).m_color, lightLink);
    EXPECT_NE(GetUiStyle(UiStyle::ColorTooltipBackground).m_color, lightTooltip);
    EXPECT_GT(GetSchematicThemeStyles().GetEntryCount(), 0);

    // Both dark texts read cleanly above their light texts and define no names of their own.
    struct Family {
        const CStyleKeyTable& keys;
        UINT lightId;
        UINT darkId;
    } families[] = {{GetSchematicStyleKeys(), kSchematicLightStylesId, kSchematicDarkStylesId},
                    {GetUiStyleKeys(), kUiLightStylesId, kUiDarkStylesId}};
    for (const Family& f : families) {
        CStyleSet defaults(&f.keys, nullptr);
        CStyleSet theme(&f.keys, &defaults);
        EXPECT_TRUE(defaults.LoadFromResource(f.lightId, kStyleResourceType));
        EXPECT_TRUE(theme.LoadFromResource(f.darkId, kStyleResourceType)) << f.darkId;
        EXPECT_EQ(theme.GetCount(), f.keys.GetSize()) << f.darkId;
    }
}

TEST_F(StylesTest, AThemeFolderOverridesBothFamilies)
{
    WriteTheme("Mine", "ColorGridBackground = #010203\nColorGridMajor = ColorGridBackground.add(#00010101)\n",
               "ColorTooltipText = #040506\n");
    UseEditorWithTheme("(default)");
    const DWORD lightLinkDefault = GetSchematicStyle(SchematicStyle::ColorLinkDefault).m_color;
    const DWORD lightTooltipTitle = GetUiStyle(UiStyle::ColorTooltipTitle).m_color;
    ResetStylesForTest();

    UseEditorWithTheme("Mine");
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color, 0xFF010203u);
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorGridMajor).m_color, 0xFF020304u);
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorLinkDefault).m_color, lightLinkDefault);
    EXPECT_EQ(GetUiStyle(UiStyle::ColorTooltipText).m_color, 0xFF040506u);
    EXPECT_EQ(GetUiStyle(UiStyle::ColorTooltipTitle).m_color, lightTooltipTitle);
    EXPECT_EQ(GetSchematicStylePath("Mine"), GetStylesFolder() + "/Mine/schematic.setting");
    EXPECT_EQ(GetUiStylePath("Mine"), GetStylesFolder() + "/Mine/ui.setting");
    EXPECT_EQ(GetStylesFolder(), GetUserDataFolder() + "/Styles");
}

TEST_F(StylesTest, ThemeNamesAreCaseSensitiveAndAMissingThemeLooksLikeTheDefaults)
{
    WriteTheme("(Default)", "ColorGridBackground = #0A0B0C\n", "");
    UseEditorWithTheme("(default)");
    const DWORD lightGrid = GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color;
    ResetStylesForTest();

    UseEditorWithTheme("(Default)");
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color, 0xFF0A0B0Cu);
    ResetStylesForTest();

    UseEditorWithTheme("NoSuchTheme");
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color, lightGrid);
    EXPECT_EQ(GetSchematicThemeStyles().GetEntryCount(), 966);   // its own copies of the defaults
}

TEST_F(StylesTest, ThemeNamesThatLeadOutOfTheirFolderReadNoFile)
{
    UseEditorWithTheme("(default)");
    const DWORD lightGrid = GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color;
    const DWORD lightTooltip = GetUiStyle(UiStyle::ColorTooltipText).m_color;
    // Each name with the folder (below the styles folder) that its unsafe path would read.
    struct Case {
        std::string name;
        std::string planted;
    } cases[] = {
        {"../x", "../x"}, {"a/b", "a/b"}, {".", "."}, {"..", ".."}, {"a\\b", "a\\b"}, {std::string("a\0b", 3), "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        WriteTheme(c.planted, "ColorGridBackground = #0A0B0C\n", "ColorTooltipText = #0D0E0F\n");
        ResetStylesForTest();
        SetRunMode(kRunModeEditor);
        GetAppSettings().m_styleName = CString(c.name.data(), static_cast<int>(c.name.size()));
        EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color, lightGrid);
        EXPECT_EQ(GetUiStyle(UiStyle::ColorTooltipText).m_color, lightTooltip);
        EXPECT_EQ(GetSchematicThemeStyles().GetEntryCount(), 0);
        EXPECT_EQ(GetUiThemeStyles().GetEntryCount(), 0);
    }
    // A name with dots inside is an ordinary folder.
    WriteTheme("my..theme", "ColorGridBackground = #0A0B0C\n", "");
    ResetStylesForTest();
    UseEditorWithTheme("my..theme");
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color, 0xFF0A0B0Cu);
}

TEST_F(StylesTest, AFamilyLoadsOnceUntilReset)
{
    WriteTheme("Mine", "ColorGridBackground = #010203\n", "");
    UseEditorWithTheme("Mine");
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color, 0xFF010203u);
    GetAppSettings().m_styleName = "(default)";
    EXPECT_EQ(GetSchematicStyle(SchematicStyle::ColorGridBackground).m_color, 0xFF010203u);
}

} // namespace
