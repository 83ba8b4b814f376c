#include "editor/support/Styles.h"

#include <vector>

#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "platform/win32/Resources.h"

namespace {

bool g_bSchematicLoaded = false;
bool g_bUiLoaded = false;

// A theme name is one folder name below the styles folder: nothing that would lead elsewhere.
bool IsSafeThemeName(const CString& name)
{
    if (name == "." || name == "..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] == '/' || name[i] == '\\' || name[i] == '\0')
            return false;
    return true;
}

// Loads one family for the current run mode: the light text into the default set, then the theme.
void LoadFamily(CStyleSet& defaults, CStyleSet& theme, UINT nLightId, UINT nDarkId,
                CString (*pThemePath)(const CString&))
{
    defaults.Clear();
    theme.Clear();
    if (GetRunMode() != kRunModeEditor)
        return;
    const CString themeName = GetAppSettings().m_styleName;
    defaults.LoadFromResource(nLightId, kStyleResourceType);
    if (themeName == "(default_dark)")
        theme.LoadFromResource(nDarkId, kStyleResourceType);
    else if (themeName != "(default)" && IsSafeThemeName(themeName))
        // Without a user data folder the path would point at the root: read nothing instead.
        theme.LoadFromFile(HasUserDataFolder() ? pThemePath(themeName) : CString());
}

} // namespace

const CStyleKeyTable& GetSchematicStyleKeys()
{
    static const CStyleKeyTable table(std::vector<CString>{
#define QN_SCHEMATIC_STYLE(name) CString(#name),
#include "editor/support/StyleSchematicKeys.inc"
#undef QN_SCHEMATIC_STYLE
    });
    return table;
}

const CStyleKeyTable& GetUiStyleKeys()
{
    static const CStyleKeyTable table(std::vector<CString>{
#define QN_UI_STYLE(name) CString(#name),
#include "editor/support/StyleUiKeys.inc"
#undef QN_UI_STYLE
    });
    return table;
}

CStyleSet& GetSchematicDefaultStyles()
{
    static CStyleSet set(&GetSchematicStyleKeys(), nullptr);
    return set;
}

CStyleSet& GetSchematicThemeStyles()
{
    static CStyleSet set(&GetSchematicStyleKeys(), &GetSchematicDefaultStyles());
    return set;
}

CStyleSet& GetUiDefaultStyles()
{
    static CStyleSet set(&GetUiStyleKeys(), nullptr);
    return set;
}

CStyleSet& GetUiThemeStyles()
{
    static CStyleSet set(&GetUiStyleKeys(), &GetUiDefaultStyles());
    return set;
}

void LoadSchematicStyles()
{
    LoadFamily(GetSchematicDefaultStyles(), GetSchematicThemeStyles(), kSchematicLightStylesId,
               kSchematicDarkStylesId, &GetSchematicStylePath);
    g_bSchematicLoaded = true;
}

void LoadUiStyles()
{
    LoadFamily(GetUiDefaultStyles(), GetUiThemeStyles(), kUiLightStylesId, kUiDarkStylesId, &GetUiStylePath);
    if (GetRunMode() != kRunModeEditor) {
        // Tooltips are drawn by the runtimes too; named from the key table by SetValue.
        CStyleSet& theme = GetUiThemeStyles();
        theme.SetValue(UiStyle::ColorTooltipBackground, CStyleValue(CString(), DWORD(0xFFF0F0F0)));
        theme.SetValue(UiStyle::ColorTooltipBorder, CStyleValue(CString(), DWORD(0xFF767676)));
        theme.SetValue(UiStyle::ColorTooltipText, CStyleValue(CString(), DWORD(0xFF202020)));
        theme.SetValue(UiStyle::ColorTooltipTitle, CStyleValue(CString(), DWORD(0xFF202020)));
    }
    g_bUiLoaded = true;
}

const CStyleValue& GetSchematicStyle(int id)
{
    if (!g_bSchematicLoaded)
        LoadSchematicStyles();
    return GetSchematicThemeStyles().Lookup(id);
}

const CStyleValue& GetUiStyle(int id)
{
    if (!g_bUiLoaded)
        LoadUiStyles();
    return GetUiThemeStyles().Lookup(id);
}

CString GetStylesFolder() { return GetUserDataFolder() + "/Styles"; }

CString GetSchematicStylePath(const CString& themeName)
{
    return GetStylesFolder() + "/" + themeName + "/schematic.setting";
}

CString GetUiStylePath(const CString& themeName) { return GetStylesFolder() + "/" + themeName + "/ui.setting"; }

void ResetStylesForTest()
{
    g_bSchematicLoaded = false;
    g_bUiLoaded = false;
}
