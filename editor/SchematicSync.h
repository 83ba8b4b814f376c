#pragma once
// Synchronised modules: the nearest synchronised module around an item, and fresh sync ids for
// pasted modules so that they are synchronised with each other but not with their originals.
// User-interface thread.

#include <map>
#include <vector>

#include "editor/SchematicItem.h"

// The item itself when it is a synchronised module, else its nearest synchronised ancestor; empty
// when there is none.
CSchematicItem FindSyncedAncestor(const CSchematicItem& item);

// After a paste: ids that no other pasted module shares are dropped, the rest renewed together.
void RenewSyncIds(const std::vector<CSchematicItem>& pasted);
// The module and every module inside it lose an id that no pasted module elsewhere carries.
void DropUnsharedSyncIds(const CSchematicItem& item, const std::vector<CSchematicItem>& pasted);
// Every id > 0 in the tree is replaced by its mapped id, a new one from the engine when unmapped.
void AssignFreshSyncIds(const CSchematicItem& item, std::map<short, short>& renewed);
// A pasted module other than this one, or one nested in a pasted module, carries this module's id.
bool IsSyncedWithin(const CSchematicItem& item, const std::vector<CSchematicItem>& pasted);
