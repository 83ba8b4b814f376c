// The navigator (the chain of modules down to the shown one, with forward history) and the bookmarks.

#include <algorithm>

#include "core/InstCustom.h"
#include "editor/SchematicViewport.h"
#include "editor/support/graphics/ItemLists.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"

namespace {

bool IsInside(CInst* pInst, const CInst* pModule)
{
    for (CInst* p = pInst; p; p = p->GetParent())
        if (p == pModule)
            return true;
    return false;
}

} // namespace

void CSchematicViewport::RebuildNavigator(bool scrollToShown, bool smooth)
{
    (void)scrollToShown, (void)smooth;
    if (GetRunMode() != kRunModeEditor)
        return;
    CGONavigatorItemList& list = *m_pNavigator;
    CInstCustom* pShown = ShownModule();
    if (!pShown) {
        list.DeleteAllItems();
        RefreshPanels(false, true);
        return;
    }
    if (list.FindIndexOfModule(pShown) >= 0) {
        RefreshPanels(true, false);
        return;
    }
    std::vector<CGOViewportItem*> chain;
    for (CInstCustom* pModule = pShown; pModule; pModule = pModule->GetParent()) {
        const int at = list.FindIndexOfModule(pModule);
        chain.insert(chain.begin(), at >= 0 ? list.TakeItem(static_cast<size_t>(at))
                                            : new CGONavigatorItem(this, pModule));
        if (pModule == m_pSynth->m_pRootModule)
            break;
    }
    list.DeleteAllItems();
    for (CGOViewportItem* pItem : chain)
        list.AddItem(pItem);
    RefreshPanels(false, true);
}

void CSchematicViewport::TrimNavigatorAt(const CSchematicItem& module)
{
    const int at = m_pNavigator->FindIndexOfModule(module.GetModule());
    if (at < 0)
        return;
    for (int i = static_cast<int>(m_pNavigator->GetItems().size()); i-- > at;)
        m_pNavigator->DeleteItem(static_cast<size_t>(i));
}

CSchematicItem CSchematicViewport::GetNavigatorModule(int index, bool relative) const
{
    const std::vector<CGOViewportItem*>& items = m_pNavigator->GetItems();
    if (relative)
        index += m_pNavigator->GetSelectedIndex();
    if (index < 0 || index >= static_cast<int>(items.size()))
        return CSchematicItem();
    return CSchematicItem(items[static_cast<size_t>(index)]->GetModule());
}

CString CSchematicViewport::GetBookmarkLabel(const CSchematicItem& module) const
{
    CGOBookmarkItem* pItem = m_pBookmarks->FindItemForModule(module);
    CString label;
    if (pItem && pItem->m_number >= 0)
        label.Format("F%d", pItem->m_number + 1);
    return label;
}

bool CSchematicViewport::SetBookmark(const CSchematicItem& module, int number)
{
    CInstCustom* pModule = module.GetModule();
    if (!pModule)
        return false;
    CGOBookmarkItem* pOwn = m_pBookmarks->FindItemForModule(module);
    bool removed = false;
    if (CGOBookmarkItem* pHolder = m_pBookmarks->FindItemByNumber(number)) {
        if (pHolder == pOwn)
            return false;
        m_pBookmarks->DeleteItem(static_cast<size_t>(m_pBookmarks->FindIndexOfModule(pHolder->GetModule())));
        removed = true;
    }
    if (pOwn) {
        pOwn->m_number = number;
        if (!removed)
            return true;
    } else {
        auto* pItem = new CGOBookmarkItem(this, pModule);
        pItem->m_number = number;
        m_pBookmarks->AddItem(pItem);
    }
    m_pBookmarks->Layout();
    RefreshPanels(false, true);
    return true;
}

bool CSchematicViewport::JumpToBookmark(int number)
{
    CGOBookmarkItem* pItem = m_pBookmarks->FindItemByNumber(number);
    if (!pItem)
        return false;
    CSchematicItem target(pItem->GetModule());
    const CSchematicItem shown = GetModuleItem();
    if (target == shown && !m_bookmarkReturn.IsEmpty())
        target = m_bookmarkReturn;
    m_bookmarkReturn = shown;
    return OpenModule(target, true);
}

void CSchematicViewport::RemoveBookmarksOf(const CSchematicItem& module)
{
    if (module.IsEmpty())
        return;
    const std::vector<CGOViewportItem*>& items = m_pBookmarks->GetItems();
    for (size_t i = items.size(); i-- > 0;)
        if (IsInside(items[i]->GetModule(), module.GetInst()))
            m_pBookmarks->DeleteItem(i);
}

void CSchematicViewport::ForgetRemovedModules(const std::vector<CSchematicItem>& items)
{
    for (const CSchematicItem& item : items) {
        if (!item.IsModule())
            continue;
        TrimNavigatorAt(item);
        RemoveBookmarksOf(item);
        if (m_bookmarkReturn == item)
            m_bookmarkReturn = CSchematicItem();
    }
}
