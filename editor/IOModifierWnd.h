#pragma once
// CIOModifierWnd, the small popup beside a template connector: a column of list-edit buttons
// (rename, add, delete, move up, move down) where they apply and a grid of the connector types the
// connector can take. It changes nothing itself: a release on a button hands the choice to the
// schematic window's connector commands, then the popup destroys its window and deletes itself.
// User-interface thread only.

#include <vector>

#include "editor/SchematicItem.h"
#include "editor/support/controls/ToolTip.h"
#include "platform/mfc/Wnd.h"

class CSchematicWnd;
class CGOIOModifierBtn;

class CIOModifierWnd : public CWnd {
public:
    CIOModifierWnd(const CSchematicItem& item, int connector);
    ~CIOModifierWnd() override;

    // At the screen point, kept wholly on the virtual screen, as a child of the schematic window.
    bool CreatePopup(CSchematicWnd* pOwner, CPoint screenPoint);
    void SetCurrentType(int type);
    void UpdateHover(CPoint point);
    // Through the owner; nothing without one.
    void PostStatusTexts(const CString& message, const CString& title, bool bSend);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    bool HasEditColumn() const { return m_hasEditColumn != 0; }
    const std::vector<CGOIOModifierBtn*>& GetButtons() const { return m_buttons; }
    const std::vector<float>& GetSeparators() const { return m_separators; }
    int GetCurrentType() const { return m_currentType; }
    CSize GetPopupSize() const;

protected:
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void PostNcDestroy() override { delete this; }

private:
    CGOIOModifierBtn* ButtonAt(CPoint point) const;
    void Close() { DestroyWindow(); }

    CSchematicWnd* m_pOwner = nullptr;
    CSchematicItem m_item;
    int m_connector;
    BYTE m_hasEditColumn = 0;
    std::vector<CGOIOModifierBtn*> m_buttons;
    std::vector<float> m_separators;
    int m_currentType = 20;
    CToolTip m_toolTip;
    CGOIOModifierBtn* m_pPressed = nullptr;
    CPoint m_lastPoint{-999, -999};
    BYTE m_trackingLeave = 0;
};

// A popup for the connector; it takes the focus and the capture once made, else it is deleted.
void OpenConnectorTypePopup(CSchematicWnd& wnd, CPoint screenPoint, const CSchematicItem& item, int connector);
