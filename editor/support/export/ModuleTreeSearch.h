#pragma once
// Walks over a module tree that the export writers, the export dialogs, the wireless linking and the
// property panels share. Main thread.

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CInst;
class CInstCustom;
class CInstWirelessIn;
class CInstWirelessOut;

// The first component of the type id, depth first in contents order (a nested module is searched
// whole before its next sibling); a component without descriptor counts as type id 0.
CInst* FindInstByTypeId(CInstCustom* pModule, WORD typeId);

// Appends the senders in scope of pModule that match pInst (a sender, or null) or the pair
// (connector type, name): the nearest level with any match, in contents order, after the senders of
// the hidden properties set and of the hidden front-panel set.
void FindWirelessMatches(CInstCustom* pModule, CInst* pInst, std::vector<CInstWirelessOut*>& found,
                         int connectorType, const CString& name);

// The senders that can feed pIn (or null) or that match the pair, over every level from pModule up
// to the top; outer levels come first.
void FindWirelessOutsForIn(CInstCustom* pModule, CInstWirelessIn* pIn, std::vector<CInstWirelessOut*>& found,
                           int connectorType, const CString& name);
