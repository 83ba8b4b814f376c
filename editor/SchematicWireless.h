#pragma once
// Which wireless inputs an edit touches, and stepping through the partners of one wireless
// component. User-interface thread.

#include <vector>

#include "editor/SchematicItem.h"

class CInstWirelessIn;

// Appends to found the wireless inputs that the wireless outputs among items reach from module
// (and, for external outputs, from the module around it); an input may be appended more than once.
void RelinkWirelessInputs(const CSchematicItem& module, const std::vector<CSchematicItem>& items,
                          std::vector<CInstWirelessIn*>& found);
// The partner of wireless after current (reverse: before it); wireless itself after the last and for
// a current that is no partner; empty when wireless is not a wireless component.
CSchematicItem NextWirelessPartner(const CSchematicItem& wireless, const CSchematicItem& current, bool reverse);
// 0 for wireless itself, k + 1 for partner k, -1 for anything else and for a component that is not
// wireless (count 0 then).
int GetWirelessPartnerPosition(const CSchematicItem& wireless, const CSchematicItem& item, int& count,
                               bool& isInput);
