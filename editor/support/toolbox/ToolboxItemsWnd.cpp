#include "editor/support/toolbox/ToolboxItemsWnd.h"

#include <algorithm>
#include <unordered_set>

#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"

void CToolboxItemsWnd::SetItems(const std::vector<CGOToolboxItem*>& items)
{
    const std::unordered_set<CGOToolboxItem*> kept(items.begin(), items.end());
    for (CGOToolboxItem* pOld : m_items)
        if (pOld->GetModule() && kept.count(pOld) == 0)
            pOld->GetModule()->ReleaseModule();
    m_items = items;
    if (m_pCurrent && std::find(m_items.begin(), m_items.end(), m_pCurrent) == m_items.end())
        SetCurrentItem(nullptr, false);
}

void CToolboxItemsWnd::SetCurrentItem(CGOToolboxItem* pEntry, bool bSmooth)
{
    (void)bSmooth;
    if (pEntry != m_pCurrent)
        m_insertCount = 1;
    m_pCurrent = pEntry;
}

void CToolboxItemsWnd::SetScrollOffset(float offset) { m_scrollOffset = std::min(offset, 0.0f); }

void CToolboxItemsWnd::Redraw(bool bDiscardPreviews)
{
    (void)bDiscardPreviews;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CToolboxItemsWnd::ResetHover() {}
