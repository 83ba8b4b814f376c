// The schematic window's context menus: background (103), item (104) and link (105).
#include <algorithm>

#include "editor/SchematicWnd.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

namespace {

// The background menu's two lists take the toolbox's entry lists when the menu opens.
const char kBackgroundMenu[] = R"menu(BEGIN
POPUP "Schematic"
BEGIN
POPUP "&Favourites"
BEGIN
MENUITEM "(none)", 10300
END
POPUP "&Most Used"
BEGIN
MENUITEM "(none)", 10200
END
END
END
)menu";

// The application's main window carries these out.
const char kItemMenu[] = R"menu(BEGIN
POPUP "Item"
BEGIN
MENUITEM "&Set Name", 10064
MENUITEM "&Delete", 10059
MENUITEM SEPARATOR
MENUITEM "&Make Module", 10060
MENUITEM "Move &Into Module", 10061
MENUITEM "&Link Selected", 10043
MENUITEM "Add to &Toolbox", 10056
MENUITEM SEPARATOR
MENUITEM "Enable &Property", 10050
MENUITEM "Toggle &Front Panel", 10046
MENUITEM "Toggle Mi&nimize", 10045
MENUITEM "Toggle Show in &Parent", 10052
MENUITEM "Toggle &Edit Panel", 10044
MENUITEM "F&ocus Mode", 10083
MENUITEM SEPARATOR
MENUITEM "Create &VST/VSTi...", 10042
MENUITEM "Create St&andalone...", 10041
END
END
)menu";

const char kLinkMenu[] = R"menu(BEGIN
POPUP "Link"
BEGIN
MENUITEM "&Add Bend Point", 10020
MENUITEM "&Remove Bend Point", 10023
MENUITEM "Remove A&ll Bend Points", 10024
MENUITEM SEPARATOR
MENUITEM "&Curved", 10021
MENUITEM SEPARATOR
MENUITEM "&Delete Link", 10022
END
END
)menu";

const ResourceRegistrar g_backgroundMenu(RT_MENU, kBackgroundMenuId, kBackgroundMenu, sizeof kBackgroundMenu - 1);
const ResourceRegistrar g_itemMenu(RT_MENU, kItemMenuId, kItemMenu, sizeof kItemMenu - 1);
const ResourceRegistrar g_linkMenu(RT_MENU, kLinkMenuId, kLinkMenu, sizeof kLinkMenu - 1);

constexpr UINT kCreateStandaloneId = 10041;

// The list replaces the placeholder at position 0.
void FillEntryList(CMenu* pMenu, const std::vector<CString>& names, UINT firstId)
{
    if (!pMenu)
        return;
    pMenu->DeleteMenu(0, MF_BYPOSITION);
    const size_t count = std::min<size_t>(names.size(), kMaxMenuEntries);
    for (size_t k = 0; k < count; ++k)
        pMenu->AppendMenu(MF_STRING, firstId + k, names[k].GetString());
}

HWND MenuOwner(HWND hFallback)
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain && pMain->m_hWnd && ::IsWindow(pMain->m_hWnd) ? pMain->m_hWnd : hFallback;
}

} // namespace

bool CSchematicWndHooks::GetToolboxMenuEntries(Wnd& wnd, std::vector<CString>& favourites,
                                               std::vector<CString>& ranked)
{
    CToolboxWnd* pToolbox = wnd.GetToolbox();
    if (!pToolbox)
        return false;
    for (const CGOToolboxItem* pEntry : pToolbox->GetFavouriteEntries())
        favourites.push_back(pEntry->GetName());
    for (const CGOToolboxItem* pEntry : pToolbox->GetRecentEntries())
        ranked.push_back(pEntry->GetName());
    return true;
}

void CSchematicWnd::ShowContextMenu(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    (void)nFlags;
    if (!IsEditor() || !m_hWnd)
        return;
    m_lastPoint = point;
    const bool linkMenu = item.IsEmpty() && m_linkHover && !m_hoverLink.IsEmpty() && m_gestureMode != kGestureSyncPainter;
    UINT menuId = kBackgroundMenuId;
    if (!item.IsEmpty())
        menuId = kItemMenuId;
    else if (linkMenu)
        menuId = kLinkMenuId;
    CMenu menu;
    if (!menu.LoadMenu(menuId))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    if (!pPopup)
        return;
    HWND hOwner = MenuOwner(m_hWnd);
    if (menuId == kItemMenuId) {
        RedrawView(0);
        if (!ExeTemplatesPresent())
            pPopup->DeleteMenu(kCreateStandaloneId, MF_BYCOMMAND);
        // What the action bar does not offer for the selection is greyed.
        for (int code = 0; CSchematicViewport::GetActionCommand(code) != 0; ++code)
            pPopup->EnableMenuItem(static_cast<UINT>(CSchematicViewport::GetActionCommand(code)),
                                   MF_BYCOMMAND | (m_viewport.IsActionOffered(code) ? MF_ENABLED : MF_GRAYED));
    } else if (menuId == kLinkMenuId) {
        m_linkPhase = 0;
        m_linkHover = 0;
        const int bend = m_hoverLink.FindBendPointAt(ToModule(m_lastPoint), m_viewport.GetZoom());
        const bool bends = m_hoverLink.HasBendPoints();
        const auto enable = [&](UINT id, bool on) { pPopup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
        enable(kCmdAddBendPoint, bend == -1);
        enable(kCmdRemoveBendPoint, bend != -1);
        enable(kCmdRemoveAllBendPoints, bends);
        enable(kCmdToggleForcedStraight, bends);
        pPopup->CheckMenuItem(kCmdToggleForcedStraight,
                              MF_BYCOMMAND | (m_hoverLink.IsForcedStraight() ? MF_UNCHECKED : MF_CHECKED));
        hOwner = m_hWnd;
    } else {
        std::vector<CString> first, second;
        if (m_pHooks->GetToolboxMenuEntries(*this, first, second)) {
            FillEntryList(pPopup->GetSubMenu(1), second, kFirstRankedEntryCommand);
            FillEntryList(pPopup->GetSubMenu(0), first, kFirstFavouriteEntryCommand);
        }
        m_viewport.SetInsertPoint(Gdiplus::PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
    }
    m_menuShown = 1;
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    ::TrackPopupMenu(pPopup->m_hMenu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, hOwner, nullptr);
}
