#include "platform/win32/Menu.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/Check.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Menu_p.h"
#include "platform/win32/Resources.h"
#include "platform/win32/TemplateText_p.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window_p.h"

namespace {

struct SItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;
    HMENU hSub = nullptr;
};

struct SMenu {
    UINT gen = 0;
    bool bUsed = false;
    bool bPopup = false;
    std::vector<SItem> items;
};

struct SMenus {
    std::recursive_mutex mutex;
    std::vector<SMenu> menus = std::vector<SMenu>(1);
    std::deque<std::function<UINT_PTR(HWND)>> answers;
    std::vector<SShownMenu> shown;
    std::map<HWND, HMENU> bars;   // menu bars of top-level windows
};

SMenus& Menus()
{
    static auto* s_p = new SMenus;
    return *s_p;
}

constexpr UINT_PTR kMenuTag = UINT_PTR(0x4D) << 40;
constexpr int kIndexBits = 20;

HMENU MenuHandle(size_t index, UINT gen)
{
    return reinterpret_cast<HMENU>(kMenuTag | (UINT_PTR(gen) << kIndexBits) | index);
}

SMenu* FindMenu(HMENU h)
{
    const UINT_PTR v = reinterpret_cast<UINT_PTR>(h);
    if ((v & (UINT_PTR(0xFF) << 40)) != kMenuTag)
        return nullptr;
    const size_t index = v & ((UINT_PTR(1) << kIndexBits) - 1);
    const UINT gen = static_cast<UINT>((v >> kIndexBits) & 0xFFFFF);
    auto& t = Menus().menus;
    if (index == 0 || index >= t.size() || !t[index].bUsed || (t[index].gen & 0xFFFFF) != gen)
        return nullptr;
    return &t[index];
}

HMENU NewMenu(bool bPopup)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    size_t i = 1;
    while (i < m.menus.size() && m.menus[i].bUsed)
        ++i;
    if (i >= (size_t(1) << kIndexBits))
        return nullptr;
    if (i == m.menus.size())
        m.menus.emplace_back();
    SMenu& menu = m.menus[i];
    const UINT gen = menu.gen + 1;
    menu = SMenu{};
    menu.gen = gen;
    menu.bUsed = true;
    menu.bPopup = bPopup;
    return MenuHandle(i, gen & 0xFFFFF);
}

// The item an id or position names: the menu holding it and its index there.
bool Locate(HMENU hMenu, UINT uItem, UINT uFlags, SMenu*& pMenu, size_t& index, int depth = 0)
{
    SMenu* p = FindMenu(hMenu);
    if (!p || depth > 32)
        return false;
    if (uFlags & MF_BYPOSITION) {
        if (uItem >= p->items.size())
            return false;
        pMenu = p;
        index = uItem;
        return true;
    }
    for (size_t i = 0; i < p->items.size(); ++i) {
        const SItem& it = p->items[i];
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && static_cast<UINT>(it.id) == uItem) {
            pMenu = p;
            index = i;
            return true;
        }
    }
    for (size_t i = 0; i < p->items.size(); ++i)
        if (p->items[i].hSub && Locate(p->items[i].hSub, uItem, uFlags, pMenu, index, depth + 1))
            return true;
    return false;
}

// The stored part of an item's flags.
constexpr UINT kItemFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK |
                            MF_SEPARATOR | MF_DEFAULT | MF_RIGHTJUSTIFY | MF_OWNERDRAW | MF_BITMAP | MF_HILITE;

bool MakeItem(UINT uFlags, UINT_PTR uID, LPCSTR lpText, SItem& item)
{
    item.flags = uFlags & kItemFlags;
    if (uFlags & MF_POPUP) {
        HMENU hSub = reinterpret_cast<HMENU>(uID);
        if (!FindMenu(hSub))
            return false;
        item.hSub = hSub;
        item.id = 0;
    } else {
        item.id = (uFlags & MF_SEPARATOR) ? 0 : uID;
    }
    // Owner-drawn and bitmap items carry a value, not text; we show them as empty items.
    if (!(uFlags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)) && lpText)
        item.text = lpText;
    return true;
}

void DestroyTree(HMENU h, int depth)
{
    SMenu* p = FindMenu(h);
    if (!p || depth > 32)
        return;
    std::vector<HMENU> subs;
    for (const SItem& it : p->items)
        if (it.hSub)
            subs.push_back(it.hSub);
    p->bUsed = false;
    p->items.clear();
    for (HMENU s : subs)
        DestroyTree(s, depth + 1);
}

bool ParseMenuItems(wl::CTemplateReader& r, HMENU hMenu, int depth)
{
    if (!r.TakeWord("BEGIN") || depth > 16)
        return false;
    while (r.Ok() && !r.AtEnd()) {
        if (r.TakeWord("END"))
            return true;
        if (r.TakeWord("MENUITEM")) {
            if (r.TakeWord("SEPARATOR")) {
                AppendMenu(hMenu, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            std::string text;
            long long id = 0;
            if (!r.TakeString(text) || !r.TakeComma() || !r.TakeValue(id))
                return false;
            UINT flags = MF_STRING;
            while (r.TakeComma()) {
                static const std::pair<const char*, UINT> kOptions[] = {
                    {"GRAYED", MF_GRAYED},         {"INACTIVE", MF_DISABLED}, {"CHECKED", MF_CHECKED},
                    {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"DEFAULT", MF_DEFAULT}};
                bool bKnown = false;
                for (const auto& [word, bit] : kOptions)
                    if (r.TakeWord(word)) {
                        flags |= bit;
                        bKnown = true;
                        break;
                    }
                if (!bKnown)
                    return false;
            }
            AppendMenu(hMenu, flags, static_cast<UINT_PTR>(static_cast<UINT>(id)), text.c_str());
        } else if (r.TakeWord("POPUP")) {
            std::string text;
            if (!r.TakeString(text))
                return false;
            HMENU hSub = CreatePopupMenu();
            if (!ParseMenuItems(r, hSub, depth + 1)) {
                DestroyMenu(hSub);
                return false;
            }
            AppendMenu(hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(hSub), text.c_str());
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace

namespace wl {

HMENU ParseMenuTemplate(std::string_view text)
{
    CTemplateReader r(text);
    if (!r.Ok())
        return nullptr;
    HMENU h = CreateMenu();
    if (!ParseMenuItems(r, h, 0) || !r.Ok() || !r.AtEnd()) {
        DestroyMenu(h);
        return nullptr;
    }
    return h;
}

bool SnapshotMenu(HMENU hMenu, std::vector<SMenuEntry>& out)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* p = FindMenu(hMenu);
    if (!p)
        return false;
    out.clear();
    for (const SItem& it : p->items)
        out.push_back(SMenuEntry{it.text, it.id, it.flags, it.hSub});
    return true;
}

}  // namespace wl

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU hMenu)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    if (!FindMenu(hMenu))
        return FALSE;
    DestroyTree(hMenu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    return FindMenu(hMenu) != nullptr;
}

HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName)
{
    HRSRC hRes = FindResource(hInstance, lpMenuName, RT_MENU);
    if (!hRes)
        return nullptr;
    const char* p = static_cast<const char*>(LockResource(LoadResource(hInstance, hRes)));
    return wl::ParseMenuTemplate(std::string_view(p, SizeofResource(hInstance, hRes)));
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* p = FindMenu(hMenu);
    SItem item;
    if (!p || !MakeItem(uFlags, uIDNewItem, lpNewItem, item) || item.hSub == hMenu)
        return FALSE;
    p = FindMenu(hMenu);
    p->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SItem item;
    if (!FindMenu(hMenu) || !MakeItem(uFlags, uIDNewItem, lpNewItem, item) || item.hSub == hMenu)
        return FALSE;
    SMenu* pAt = nullptr;
    size_t index = 0;
    if ((uFlags & MF_BYPOSITION) && uPosition == static_cast<UINT>(-1)) {
        FindMenu(hMenu)->items.push_back(std::move(item));
        return TRUE;
    }
    if (!Locate(hMenu, uPosition, uFlags, pAt, index)) {
        // Win32 appends when a position is past the end.
        if (!(uFlags & MF_BYPOSITION))
            return FALSE;
        FindMenu(hMenu)->items.push_back(std::move(item));
        return TRUE;
    }
    pAt->items.insert(pAt->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return TRUE;
}

BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* pAt = nullptr;
    size_t index = 0;
    SItem item;
    if (!Locate(hMnu, uPosition, uFlags, pAt, index) || !MakeItem(uFlags, uIDNewItem, lpNewItem, item))
        return FALSE;
    SItem& old = pAt->items[index];
    // A submenu replaced by something else is destroyed, as Win32 does.
    if (old.hSub && old.hSub != item.hSub)
        DestroyTree(old.hSub, 0);
    old = std::move(item);
    return TRUE;
}

static BOOL RemoveItem(HMENU hMenu, UINT uPosition, UINT uFlags, bool bDestroy)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* pAt = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uPosition, uFlags, pAt, index))
        return FALSE;
    HMENU hSub = pAt->items[index].hSub;
    pAt->items.erase(pAt->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (bDestroy && hSub)
        DestroyTree(hSub, 0);
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return RemoveItem(hMenu, uPosition, uFlags, true); }
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return RemoveItem(hMenu, uPosition, uFlags, false); }

static UINT ChangeFlags(HMENU hMenu, UINT uItem, UINT uFlags, UINT mask, UINT bits)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* pAt = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uItem, uFlags, pAt, index))
        return static_cast<UINT>(-1);
    SItem& it = pAt->items[index];
    const UINT old = it.flags & mask;
    it.flags = (it.flags & ~mask) | (bits & mask);
    return old;
}

UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    return ChangeFlags(hMenu, uIDEnableItem, uEnable, MF_GRAYED | MF_DISABLED, uEnable);
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    return ChangeFlags(hMenu, uIDCheckItem, uCheck, MF_CHECKED, uCheck);
}

BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags)
{
    if (first > last || check < first || check > last)
        return FALSE;
    bool bFound = false;
    for (UINT i = first; i <= last && i - first < 4096; ++i) {
        const UINT r = ChangeFlags(hmenu, i, flags, MF_CHECKED, i == check ? MF_CHECKED : 0);
        bFound = bFound || (i == check && r != static_cast<UINT>(-1));
    }
    return bFound;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* pAt = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uId, uFlags, pAt, index))
        return static_cast<UINT>(-1);
    const SItem& it = pAt->items[index];
    if (it.hSub) {
        // A submenu's state has its item count in the high byte.
        SMenu* pSub = FindMenu(it.hSub);
        return (it.flags & 0xFF) | (static_cast<UINT>(pSub ? pSub->items.size() : 0) << 8);
    }
    return it.flags;
}

HMENU GetSubMenu(HMENU hMenu, int nPos)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* p = FindMenu(hMenu);
    if (!p || nPos < 0 || static_cast<size_t>(nPos) >= p->items.size())
        return nullptr;
    return p->items[static_cast<size_t>(nPos)].hSub;
}

int GetMenuItemCount(HMENU hMenu)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* p = FindMenu(hMenu);
    return p ? static_cast<int>(p->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* p = FindMenu(hMenu);
    if (!p || nPos < 0 || static_cast<size_t>(nPos) >= p->items.size())
        return static_cast<UINT>(-1);
    const SItem& it = p->items[static_cast<size_t>(nPos)];
    return it.hSub ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

int GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    SMenu* pAt = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uIDItem, flags, pAt, index)) {
        if (lpString && cchMax > 0)
            lpString[0] = '\0';
        return 0;
    }
    const std::string& text = pAt->items[index].text;
    if (!lpString || cchMax <= 0)
        return static_cast<int>(text.size());
    const int n = std::min(static_cast<int>(text.size()), cchMax - 1);
    std::memcpy(lpString, text.data(), static_cast<size_t>(n));
    lpString[n] = '\0';
    return n;
}

namespace Headless {

void PushMenuAnswer(UINT_PTR id)
{
    PushMenuAction([id](HWND) { return id; });
}

void PushMenuAction(std::function<UINT_PTR(HWND)> action)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    m.answers.push_back(std::move(action));
}

std::vector<SShownMenu> TakeShownMenus()
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    std::vector<SShownMenu> out;
    out.swap(m.shown);
    return out;
}

void ClearMenuAnswers()
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    m.answers.clear();
    m.shown.clear();
}

}  // namespace Headless

namespace wl {

bool TakeMenuAnswer(std::function<UINT_PTR(HWND)>& action)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    if (m.answers.empty())
        return false;
    action = std::move(m.answers.front());
    m.answers.pop_front();
    return true;
}

void RecordShownMenu(SShownMenu shown)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    if (m.shown.size() >= 1000)
        m.shown.erase(m.shown.begin());
    m.shown.push_back(std::move(shown));
}

}  // namespace wl

BOOL SetMenu(HWND hWnd, HMENU hMenu)
{
    if (!IsWindow(hWnd) || (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD) || (hMenu && !IsMenu(hMenu)))
        return FALSE;
    SMenus& m = Menus();
    {
        std::lock_guard lock(m.mutex);
        for (auto it = m.bars.begin(); it != m.bars.end();)
            it = IsWindow(it->first) ? std::next(it) : m.bars.erase(it);
        if (hMenu)
            m.bars[hWnd] = hMenu;
        else
            m.bars.erase(hWnd);
    }
    wl::SetMenuBarRoom(hWnd, hMenu != nullptr);
    return DrawMenuBar(hWnd);
}

HMENU GetMenu(HWND hWnd)
{
    SMenus& m = Menus();
    std::lock_guard lock(m.mutex);
    auto it = m.bars.find(hWnd);
    return it != m.bars.end() && IsWindow(hWnd) && FindMenu(it->second) ? it->second : nullptr;
}

BOOL DrawMenuBar(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return FALSE;
    return RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}
