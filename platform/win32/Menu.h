#pragma once
// Menus: menu bars and popup menus as trees of items (text, command id, flags), loaded from the
// compiled-in resources or built by calls, and popup menus tracked modally. A tracked menu is a
// window of the layer drawn by it; headless the menu is recorded as shown and answered from a
// queue a test sets. Command ids keep 32 bits through TPM_RETURNCMD; WM_COMMAND carries the low
// 16 bits. User-interface thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_DEFAULT MF_DEFAULT

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
#define TPM_NOANIMATION 0x4000L

#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU hMenu);   // with its submenus
BOOL IsMenu(HMENU hMenu);
// The menu resource nID (RT_MENU, our text form; see MenuTemplate.h); null when missing or bad.
HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName);
// uIDNewItem is the submenu's handle with MF_POPUP.
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);   // destroys a submenu
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);   // keeps a submenu
// The previous state (MF_GRAYED, MF_DISABLED / MF_CHECKED bits), or -1 for a missing item.
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
HMENU GetSubMenu(HMENU hMenu, int nPos);
int GetMenuItemCount(HMENU hMenu);   // -1 for a bad handle
UINT GetMenuItemID(HMENU hMenu, int nPos);   // -1 for a submenu or a bad position
int GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);

// Tracks a popup menu at a screen point. With TPM_RETURNCMD the chosen id or 0; without it TRUE
// when an item was chosen, whose id reaches the owner as WM_COMMAND. Off the user-interface thread
// it answers 0 at once.
UINT_PTR TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS lptpm);
inline BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect)
{
    (void)nReserved;
    (void)prcRect;
    return static_cast<BOOL>(TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr));
}
BOOL EndMenu();

// The menu bar of a top-level window (drawn by the layer in its non-client area).
BOOL SetMenu(HWND hWnd, HMENU hMenu);
HMENU GetMenu(HWND hWnd);   // any thread
BOOL DrawMenuBar(HWND hWnd);

// A menu as it was shown: its items in order, with their column (menu breaks start a new one)
// and submenus one level deeper.
struct SShownMenuItem {
    std::string text;   // as given, '&' prefixes included
    UINT_PTR id = 0;    // 0 for separators and submenus
    UINT flags = 0;     // MF_* bits
    int column = 0;
    int depth = 0;
};
struct SShownMenu {
    HWND hOwner = nullptr;
    UINT trackFlags = 0;
    POINT pt{0, 0};
    std::vector<SShownMenuItem> items;
};

namespace Headless {
// Answers for tracked menus, one per menu in the order pushed; without one a menu closes with 0.
// A greyed or disabled id, or one the menu lacks, closes it with 0.
void PushMenuAnswer(UINT_PTR id);
// An action called with the menu's window once it is shown (to save a screenshot or send input);
// its answer is the choice, or kMenuRunLoop to let the menu take the input queued meanwhile.
constexpr UINT_PTR kMenuRunLoop = ~UINT_PTR(0);
void PushMenuAction(std::function<UINT_PTR(HWND hMenuWnd)> action);
std::vector<SShownMenu> TakeShownMenus();
void ClearMenuAnswers();
}  // namespace Headless
