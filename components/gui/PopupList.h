#pragma once
// The popup list (194): a one-line choice field on a front panel. A press on the field opens a
// borderless list window over it, the selected item on the field; the item under the pointer when
// the button is released is chosen. Long lists show a number of rows, with arrow marks on the sides
// where more items lie, and scroll while the pointer stays above or below the list.
// User-interface thread.

#include <vector>

#include "components/gui/MouseCursors.h"
#include "components/gui/ViewBase.h"
#include "platform/mfc/Wnd.h"

class CInstGuiPopupList;

// The list window, of class "QZPopupList"; it lives from Show to the button's release.
class CQZGuiPopupList : public CWnd {
public:
    explicit CQZGuiPopupList(CInstGuiPopupList* pOwner) : m_pOwner(pOwner) {}
    ~CQZGuiPopupList() override;

    void SetItems(const std::vector<CString>& items) { m_items = items; }
    // Marks the first item equal to the text and scrolls it to the middle; -1 when there is none.
    void SelectText(const CString& text);
    // rect: the field in the parent's client pixels. Style 1 bold, 2 italic.
    void Show(CWnd* pParent, const CRect& rect, const CString& face, int style);
    // The marked item's text, empty when none is marked.
    CString GetHoverText() const;

    void OnPaint() override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnTimer(UINT_PTR nIDEvent) override;

    std::vector<CString> m_items;
    HFONT m_hFont = nullptr;
    int m_rowHeight = 0;
    int m_maxRows = 8;
    int m_visibleRows = 8;
    int m_top = 0;
    int m_marked = -1;
    // Kept from one showing to the next: a release without a move after a release outside chooses nothing.
    bool m_bInside = true;
    int m_scrollStep = 0;
    COLORREF m_background = 0xFFFFFF;
    COLORREF m_markedBackground = 0xC36932;
    COLORREF m_text = 0;
    COLORREF m_markedText = 0xFFFFFF;

private:
    void Repaint();
    void DeleteFont();

    CInstGuiPopupList* m_pOwner;
};

class CInstGuiPopupList : public CInstViewBase {
public:
    CInstGuiPopupList(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstGuiPopupList() override;
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;

    void ShowList();
    // The list window's choice.
    void OnListChosen();

    const CString& GetSelectedText() const { return m_selected; }
    const std::vector<CString>& GetItems() const { return m_items; }
    CQZGuiPopupList& GetListWindow() { return m_list; }

private:
    void ReadItems();
    bool IsPointInArea(DWORD id, const Gdiplus::PointF& point);

    CMouseCursorInfo m_cursor;
    CQZGuiPopupList m_list;
    CString m_selected;
    std::vector<CString> m_items;
};
