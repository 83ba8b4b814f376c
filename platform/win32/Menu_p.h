#pragma once
// What the menu store shares with the tracking window and the menu bar.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Menu.h"

namespace wl {

struct SMenuEntry {
    std::string text;
    UINT_PTR id = 0;
    UINT flags = 0;
    HMENU hSub = nullptr;
};
// A copy of a menu's items; false for a bad handle.
bool SnapshotMenu(HMENU hMenu, std::vector<SMenuEntry>& out);
// The text form: BEGIN, MENUITEM "text", id[, GRAYED|INACTIVE|CHECKED|MENUBARBREAK|MENUBREAK|DEFAULT],
// MENUITEM SEPARATOR, POPUP "text" BEGIN ... END, END. Null for a fault in the text.
HMENU ParseMenuTemplate(std::string_view text);
bool TakeMenuAnswer(std::function<UINT_PTR(HWND)>& action);
void RecordShownMenu(SShownMenu shown);

}  // namespace wl
