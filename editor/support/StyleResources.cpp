// The built-in setting texts, compiled in as resources of type "SETTING". The light texts give every
// key a value; the dark texts override only what differs from them.

#include "editor/support/Styles.h"
#include "platform/win32/Resources.h"

namespace {

#include "editor/support/StyleDefaults.inc"

const ResourceRegistrar g_uiLight(kStyleResourceType, kUiLightStylesId, kUiLightStyleText, sizeof kUiLightStyleText - 1);
const ResourceRegistrar g_schematicLight(kStyleResourceType, kSchematicLightStylesId, kSchematicLightStyleText,
                                         sizeof kSchematicLightStyleText - 1);
const ResourceRegistrar g_uiDark(kStyleResourceType, kUiDarkStylesId, kUiDarkStyleText, sizeof kUiDarkStyleText - 1);
const ResourceRegistrar g_schematicDark(kStyleResourceType, kSchematicDarkStylesId, kSchematicDarkStyleText,
                                        sizeof kSchematicDarkStyleText - 1);

} // namespace
