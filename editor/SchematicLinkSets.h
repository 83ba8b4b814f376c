#pragma once
// The link sets of a group of items, and pasting copies of items with the links among them.
// A link is "in" a list when the component at that end is. User-interface thread.

#include <vector>

#include "editor/SchematicItem.h"

class CInst;
class CLink;

// Every link of every item (inputs, then outputs), each once, in order of first appearance.
std::vector<CLink*> GetAllLinks(const std::vector<CSchematicItem>& items);
// Both ends in the list.
std::vector<CLink*> GetInnerLinks(const std::vector<CSchematicItem>& items);
// At least one end outside.
std::vector<CLink*> GetCrossingLinks(const std::vector<CSchematicItem>& items);
// Output end outside.
std::vector<CLink*> GetIncomingLinks(const std::vector<CSchematicItem>& items);
// Input end outside.
std::vector<CLink*> GetOutgoingLinks(const std::vector<CSchematicItem>& items);
// The first handle with the same component, -1 when none.
int FindItemIndex(const CSchematicItem& item, const std::vector<CSchematicItem>& items);
// Position in input n's list of pInst of the link from output i (combined) of from; -1 when none.
int FindLinkIndexFrom(CInst* pInst, int n, const CSchematicItem& from, int i);

// Copies of the items' components inside module with the inner links made again; a component that
// does not copy is left out, and so are its links.
std::vector<CSchematicItem> PasteItems(const std::vector<CSchematicItem>& items, const CSchematicItem& module);
// The inner links of items made again between their copies; clones[k] is the copy of items[k] and
// may be empty, which drops the links at that item.
void RecreateLinks(const std::vector<CSchematicItem>& items, const std::vector<CSchematicItem>& clones);
