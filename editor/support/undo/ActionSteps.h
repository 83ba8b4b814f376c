#pragma once
// Steps the concrete actions share.

#include <vector>

#include "editor/SchematicItem.h"

class CSchematicViewport;

constexpr int kWirelessFlag = 0x10;
constexpr int kWirelessOutFlag = 0x02;
constexpr int kInternalWirelessOutFlags = 0x16;

bool HasWirelessFlags(const CSchematicItem& item, int flags);
// Out of their modules (kept alive, links detached), then the viewport's clean-up.
void TakeOutItems(CSchematicViewport& viewport, const std::vector<CSchematicItem>& items);
// The wireless links inside and at the item resolved again.
void RelinkItem(const CSchematicItem& item);
// The wireless inputs that listen to senders among the items fire again, with one trigger id.
void RefireWirelessInputs(const CSchematicItem& module, const std::vector<CSchematicItem>& items);
