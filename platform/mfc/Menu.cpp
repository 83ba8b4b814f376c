#include "platform/mfc/Menu.h"

#include <map>
#include <memory>

#include "platform/mfc/Wnd.h"

namespace {

// Temporary objects for handles nobody wraps; stale ones are dropped on the next lookup.
std::map<HMENU, std::unique_ptr<CMenu>>& Temporary()
{
    static auto* s_p = new std::map<HMENU, std::unique_ptr<CMenu>>;
    return *s_p;
}

}  // namespace

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    auto& temp = Temporary();
    for (auto it = temp.begin(); it != temp.end();)
        it = ::IsMenu(it->first) ? std::next(it) : temp.erase(it);
    if (!hMenu || !::IsMenu(hMenu))
        return nullptr;
    auto& slot = temp[hMenu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = hMenu;
        slot->m_bOwned = false;   // borrowed: its owner destroys it
    }
    return slot.get();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    m_bOwned = true;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    const BOOL b = m_bOwned ? ::DestroyMenu(m_hMenu) : FALSE;
    m_hMenu = nullptr;
    return b;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    const int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    ::GetMenuString(m_hMenu, nIDItem, buf.data(), n + 1, nFlags);
    buf.resize(static_cast<size_t>(n));
    rString = CString(buf);
    return n;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT)
{
    return static_cast<BOOL>(::TrackPopupMenuEx(m_hMenu, nFlags, x, y, SafeHwnd(pWnd), nullptr));
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm)
{
    return static_cast<BOOL>(::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, SafeHwnd(pWnd), lptpm));
}
