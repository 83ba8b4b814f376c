#pragma once
// The window that shows a navigator or bookmark strip: sizes the strip to its client area, scrolls
// it (at once or in halving steps), keeps an item in view and paints through a back buffer. The
// viewport owns the strip; the panel only shows it. User-interface thread.

#include "components/gui/BitmapBuffer.h"
#include "editor/support/toolbox/ListScrollBar.h"
#include "platform/mfc/Wnd.h"

class CGOViewportItemList;
class CGOViewportItem;

class CItemListPanel : public CWnd {
public:
    // Scopes of Invalidate.
    enum EScope : int { kAllItems = 0, kCurrentItems = 1 };
    static constexpr DWORD kAnimationBudgetMs = 50;

    // The scroll bar's track and handle colours (the strip's own keys).
    CItemListPanel(int trackColourId, int handleColourId);
    ~CItemListPanel() override;

    using CWnd::Create;
    bool Create(CWnd* pParent, UINT id, const CRect& rect);

    // Null detaches.
    void AttachList(CGOViewportItemList* pList);
    CGOViewportItemList* GetList() const { return m_pList; }
    void UpdateLayout();
    // Within the strip's scroll range; the bar follows.
    void ScrollBy(float distance);
    // Moves by halves while more than a pixel is left and the budget lasts, then by the rest,
    // painting after each move.
    void AnimateScrollBy(float distance);
    // Null only repaints.
    void EnsureVisible(CGOViewportItem* pItem, bool bSmooth);
    void ShowSelectedItem(bool bSmooth);
    void Invalidate(int scope, bool bRelease);
    // Set while the back buffer exists.
    bool IsReady() const { return m_hWnd && m_backBuffer.GetWidth() > 0 && m_backBuffer.GetHeight() > 0; }
    // Off while a drag in the schematic would make every move repaint the strip.
    void SetRedrawEnabled(bool bEnabled) { m_redrawEnabled = bEnabled; }
    bool IsRedrawEnabled() const { return m_redrawEnabled; }

    // The strip is about to be replaced by pNew (may be null).
    virtual void OnListReplaced(CGOViewportItemList* pNew) { (void)pNew; }
    virtual void OnItemCountChanged(int count) { (void)count; }
    virtual CListScrollBar& GetScrollBar() { return m_scrollBar; }
    // The strip and the bar into the graphics.
    virtual void DrawContent(Gdiplus::Graphics* pGraphics);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    // The back buffer drawn anew and copied onto the window.
    void PaintBuffered();
    CSize GetClientSize() const;

    CGOViewportItemList* m_pList = nullptr;
    bool m_inLayout = false;
    bool m_redrawEnabled = true;
    CBitmapBuffer m_backBuffer;
    int m_lastItemCount = -1;
    CListScrollBar m_scrollBar;
};
