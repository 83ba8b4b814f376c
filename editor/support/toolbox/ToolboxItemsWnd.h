#pragma once
// The toolbox's item list window: the listed entries top to bottom, the current entry with its
// insert count, the scroll offset with its animation, module previews kept only near the view, and
// painting through a back buffer made anew for each redraw. The toolbox owns the entries.
// User-interface thread.

#include <memory>
#include <vector>

#include "components/gui/BitmapBuffer.h"
#include "editor/support/controls/ToolTip.h"
#include "editor/support/toolbox/ListScrollBar.h"
#include "platform/mfc/Wnd.h"

class CGOToolboxItem;

// The list's header: the number of listed entries in a chip at the top right.
class CGOToolboxListCounter : public CGraphicsObj {
public:
    CGOToolboxListCounter();
    Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    void SetCount(int count) { m_count = count; }
    CString GetText() const;

private:
    int m_count = 0;
};

class CToolboxItemsWnd : public CWnd {
    DECLARE_DYNAMIC(CToolboxItemsWnd)

public:
    // How far an entry may lie from the view and keep its preview, in client heights.
    static constexpr float kPreviewPages = 1;
    static constexpr float kDefaultImageScale = 8;

    CToolboxItemsWnd();
    ~CToolboxItemsWnd() override;

    using CWnd::Create;
    bool Create(CWnd* pParent, UINT id, const CRect& rect);

    // Entries that leave the list release their loaded modules.
    void SetItems(const std::vector<CGOToolboxItem*>& items);
    const std::vector<CGOToolboxItem*>& GetItems() const { return m_items; }
    // The insert count becomes 1 whenever the current entry changes; an entry that is not listed
    // clears the current one.
    void SetCurrentItem(CGOToolboxItem* pEntry, bool bSmooth);
    CGOToolboxItem* GetCurrentItem() const { return m_pCurrent; }
    int GetInsertCount() const { return m_insertCount; }
    void SetInsertCount(int count) { m_insertCount = count; }

    // Kept between the lowest offset of the list and 0; the scroll bar follows.
    void SetScrollOffset(float offset);
    float GetScrollOffset() const { return m_scrollOffset; }
    // 0 for a list that fits, else offset / lowest offset within 0..1.
    float GetScrollFraction(float offset) const;
    // The entry's top or bottom brought to the window's edge; animated over more than 10 pixels.
    void ScrollToItem(CGOToolboxItem* pEntry, bool bSmooth);
    // Frames of two steps each, redrawn at once; answers the change of the offset.
    float AnimateScroll(float distance, float step);

    void Layout();
    void RefreshPreviews();
    // Whether the entry overlaps the view grown by the number of client heights above and below.
    bool IsNearView(const CGOToolboxItem* pEntry, float pages) const;
    void Redraw(bool bDiscardPreviews = false);
    virtual void Paint(Gdiplus::Graphics* pGraphics);
    void ResetHover();
    void ReleaseBuffers(bool bDiscardPreviews);
    void PostStatusText(const CString& first, const CString& second, bool bSend);

    float GetImageScale() const { return m_imageScale; }
    void SetImageScale(float scale) { m_imageScale = scale; }
    // Below 1 while the toolbox is still filling.
    float GetLoadProgress() const { return m_loadProgress; }
    void SetLoadProgress(float progress) { m_loadProgress = progress; }
    float GetEntriesPerPage() const { return m_entriesPerPage; }
    CListScrollBar& GetScrollBar() { return m_scrollBar; }
    CGOToolboxListCounter& GetHeader() { return m_header; }
    // The entry and part under the pointer; both null when cleared.
    void SetHover(CGOToolboxItem* pEntry, CGraphicsObj* pPart);
    CGOToolboxItem* GetHoverEntry() const { return m_pHoverEntry; }
    // The button held down by the mouse; released whenever the current entry changes.
    void SetPressedButton(CGOButton* pButton) { m_pPressed = pButton; }
    // The listed entry at a client point, or null.
    CGOToolboxItem* EntryAt(CPoint point) const;

protected:
    // A press makes the entry current; dragged onto the toolbox's schematic window and released
    // there, it is placed at that point. The wheel scrolls the list (ToolboxItemsInput.cpp).
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnCaptureChanged(CWnd* pWnd) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    bool IsListed(const CGOToolboxItem* pEntry) const;
    // min(0, client height - bottom of the last entry); 0 for an empty list.
    float GetLowestOffset() const;
    void ReleasePressedButton();

    CBitmapBuffer m_backBuffer;
    CToolTip m_tip;
    CGOToolboxListCounter m_header;
    CListScrollBar m_scrollBar;
    std::vector<CGOToolboxItem*> m_items;
    float m_scrollOffset = 0.0f;
    float m_clientWidth = 0.0f;
    float m_clientHeight = 0.0f;
    float m_entriesPerPage = 0.0f;
    float m_imageScale = kDefaultImageScale;
    float m_loadProgress = 1.0f;
    CGOToolboxItem* m_pHoverEntry = nullptr;
    CGraphicsObj* m_pHoverPart = nullptr;
    CGOToolboxItem* m_pCurrent = nullptr;
    CGOButton* m_pPressed = nullptr;
    int m_insertCount = 1;
    // The entry pressed for a drag, where the press was, and whether it has moved far enough.
    CGOToolboxItem* m_pDragEntry = nullptr;
    CPoint m_dragStart;
    bool m_bDragging = false;
    // Measures the rows' texts between paints.
    Gdiplus::Bitmap m_measureBitmap{1, 1, PixelFormat32bppPARGB};
};
