#pragma once
// The toolbox's item list window: the listed entries top to bottom, the current entry with its
// insert count, and the scroll offset. The toolbox owns the entries. User-interface thread.

#include <vector>

#include "platform/mfc/Wnd.h"

class CGOToolboxItem;

class CToolboxItemsWnd : public CWnd {
public:
    CToolboxItemsWnd() = default;
    ~CToolboxItemsWnd() override = default;

    // Entries that leave the list release their loaded modules.
    void SetItems(const std::vector<CGOToolboxItem*>& items);
    const std::vector<CGOToolboxItem*>& GetItems() const { return m_items; }
    // The insert count becomes 1 whenever the current entry changes.
    void SetCurrentItem(CGOToolboxItem* pEntry, bool bSmooth);
    CGOToolboxItem* GetCurrentItem() const { return m_pCurrent; }
    int GetInsertCount() const { return m_insertCount; }
    void SetInsertCount(int count) { m_insertCount = count; }
    // Kept between the lowest offset of the list and 0.
    void SetScrollOffset(float offset);
    float GetScrollOffset() const { return m_scrollOffset; }
    void Redraw(bool bDiscardPreviews = false);
    void ResetHover();

private:
    std::vector<CGOToolboxItem*> m_items;
    float m_scrollOffset = 0.0f;
    CGOToolboxItem* m_pCurrent = nullptr;
    int m_insertCount = 0;
};
