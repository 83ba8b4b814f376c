#pragma once
// The two style families (schematic and user interface) and the only way drawing code reaches them.
// Each family is a default set and a theme set above it, filled once at the first request: in run mode 0
// from the built-in setting texts and the chosen theme, in the other run modes not at all (apart from
// the tooltip colours). User-interface thread; nothing here locks.

#include "editor/support/StyleIds.h"
#include "editor/support/StyleSet.h"
#include "editor/support/StyleValue.h"
#include "platform/mfc/CString.h"

// Resource type and ids of the built-in setting texts.
constexpr const char* kStyleResourceType = "SETTING";
constexpr UINT kUiLightStylesId = 12000;
constexpr UINT kSchematicLightStylesId = 12001;
constexpr UINT kUiDarkStylesId = 12002;
constexpr UINT kSchematicDarkStylesId = 12003;

// The style of an id (SchematicStyle::Id / UiStyle::Id); an id that nothing defines gives an opaque
// black, zero-valued value. The reference stays valid for the life of the process.
const CStyleValue& GetSchematicStyle(int id);
const CStyleValue& GetUiStyle(int id);

// The key tables (966 and 921 names, in id order).
const CStyleKeyTable& GetSchematicStyleKeys();
const CStyleKeyTable& GetUiStyleKeys();

// The first-use loaders; each clears its family's two sets and fills them for the current run mode.
void LoadSchematicStyles();
void LoadUiStyles();

// The four sets; lookups start at the theme sets.
CStyleSet& GetSchematicDefaultStyles();
CStyleSet& GetSchematicThemeStyles();
CStyleSet& GetUiDefaultStyles();
CStyleSet& GetUiThemeStyles();

// <user data>/Styles, and the two files of a theme folder below it.
CString GetStylesFolder();
CString GetSchematicStylePath(const CString& themeName);
CString GetUiStylePath(const CString& themeName);

// Tests only: both families count as not loaded, so the next request loads them again.
void ResetStylesForTest();
