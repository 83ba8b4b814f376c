#pragma once
// Copied components on the clipboard, in a format of their own whose bytes are the schematic's own
// records: the file version, then a module holding copies of the components with the links among
// them (pictures inline, as module files hold them). So they paste into another module, another
// schematic or another running editor. User-interface thread.

#include <vector>

#include "editor/SchematicItem.h"
#include "platform/mfc/CString.h"

constexpr const char* kComponentClipboardFormatName = "Quarnel Components";
// The registered format's number.
UINT GetComponentClipboardFormat();

// The items' record; empty for no items. An error of a component's own record passes on.
std::vector<BYTE> WriteComponentRecord(const std::vector<CSchematicItem>& items);
// Copies of the record's components put into module at their stored places, with the links among
// them; components the module may not hold are left out. A damaged record puts nothing in and
// answers the error.
std::vector<CSchematicItem> ReadComponentRecord(const std::vector<BYTE>& bytes, const CSchematicItem& module,
                                                CString& error);

// The clipboard's record (open, read, close); false when it holds none.
bool GetComponentRecordFromClipboard(HWND hOwner, std::vector<BYTE>& bytes);
bool PutComponentRecordOnClipboard(HWND hOwner, const std::vector<BYTE>& bytes);
// Whether the clipboard holds a record; it is opened, so that another program's offer is seen.
bool ClipboardHasComponents(HWND hOwner);
