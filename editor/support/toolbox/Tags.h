#pragma once
// The tag files: one file per tag under the user data folder's "Tags", naming the module files
// (by path) and the component types (by type id) that carry it. User-interface thread.

#include <vector>

#include "platform/mfc/CString.h"

class CGOToolboxItem;

// Rewrites the tag folder from the entries' module tags and every descriptor's tags; files of tags
// nobody carries any more are deleted. A file that cannot be written costs only its own tag.
void SaveAllTags(const std::vector<CGOToolboxItem*>& entries);
// Gives the module entries (by path) and the descriptors (by type id) the tags of the tag files. A
// record naming a module the entries do not hold is ignored; a malformed file costs only itself.
void ReadAllTags(const std::vector<CGOToolboxItem*>& entries);

// The folder of the tag files ("" without a user data folder).
CString GetTagsFolder();
