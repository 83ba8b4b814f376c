#pragma once
// Item paths: where an item sits below a root module, as child numbers, leaf first (entry 0 is the
// item's index in its parent, the last entry its outermost ancestor's index below the root). The
// empty path names the root itself. At a level whose module has c children, c to c + 4 name the
// hidden panel sets' parts (front-panel GUI, properties GUI, front-panel receiver and sender,
// properties sender). A property component's panel module adds no entry of its own: the property
// component's entry is followed by the entries inside its panel.
//
// Stored form (the plug-in archive's paths, a wireless sender's receivers): i32 n, then the n
// entries in the order above. A stored n of 0 means "no item" and is not resolved as the root.
// Main thread.

#include <vector>

class CArchive;
class CInst;
class CInstCustom;
class CPropertyLink;

using CItemPath = std::vector<int>;

// Fills path (emptied first) with the path from pRoot to pItem; false when pItem does not lie below
// pRoot. While the root's engine exports, modules excluded from export are not counted, and a path
// to one or into one fails. Sets the keep flag of each property panel the path passes through.
bool MakeItemPath(CInst* pItem, CInst* pRoot, CItemPath& path);
// The same, counting every child whatever the export state: the editor's retargeting onto a twin.
bool MakeItemPathAllChildren(CInst* pItem, CInst* pRoot, CItemPath& path);

// The property link of a panel module's property port (its first module input or output that is a
// property variant); null for a module that is no property panel.
CPropertyLink* FindPanelPropertyLink(CInstCustom& panel);

// Follows a counted path (pCounted[0] = n, then the n entries) from pRoot; false when it leads
// nowhere. n = 0 gives the root. With createPanels a property component without its panel module
// builds it, and the panel is then kept.
bool ResolveItemPath(CInst*& pItem, CInst* pRoot, const int* pCounted, bool createPanels);
// The same for a path held without its count.
bool ResolveItemPath(CInst*& pItem, CInst* pRoot, const CItemPath& path, bool createPanels);

// The stored form. Reading refuses a negative count, or one that the bytes left cannot hold, with
// CArchiveException before allocating.
void WriteItemPath(CArchive& ar, const CItemPath& path);
CItemPath ReadItemPath(CArchive& ar);
