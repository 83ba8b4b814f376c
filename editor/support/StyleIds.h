#pragma once
// Style ids: a key's position in its family's key table. Drawing code names styles by these ids only.

namespace SchematicStyle {
enum Id : int {
#define QN_SCHEMATIC_STYLE(name) name,
#include "editor/support/StyleSchematicKeys.inc"
#undef QN_SCHEMATIC_STYLE
    Count
};
}

namespace UiStyle {
enum Id : int {
#define QN_UI_STYLE(name) name,
#include "editor/support/StyleUiKeys.inc"
#undef QN_UI_STYLE
    Count
};
}

static_assert(SchematicStyle::Dummy == 0 && SchematicStyle::Count == 966, "schematic key table size");
static_assert(UiStyle::Dummy == 0 && UiStyle::Count == 921, "user-interface key table size");
static_assert(SchematicStyle::ColorLinkDefault == 749 && SchematicStyle::FloatLinkWidth == 750);
static_assert(UiStyle::ColorTooltipBackground == 623 && UiStyle::FloatSequencerClipCorner == 766);
