#pragma once
// Two static controls of the editor's dialogs: a caption drawn in its own font and colours, and a
// text that behaves like a hyperlink. Both are attached to a dialog's control by subclassing.
// User-interface thread.

#include "platform/mfc/Dialog.h"

class CSectionHeader : public CStatic {
public:
    CSectionHeader() = default;
    ~CSectionHeader() override;

    // Subclasses the dialog's control and gives it the caption font ("Tahoma", 13 px).
    BOOL Attach(UINT nID, CWnd* pParent);

    BYTE m_bBold = 1;
    BYTE m_bTransparent = 1;
    COLORREF m_background = RGB(84, 84, 84);
    COLORREF m_text = RGB(64, 64, 64);

    void OnPaint() override;
    HFONT GetCaptionFont() const { return m_hFont; }

private:
    HFONT m_hFont = nullptr;
};

class CStaticLink : public CStatic {
public:
    CStaticLink() = default;
    ~CStaticLink() override;

    BOOL Attach(UINT nID, CWnd* pParent) { return SubclassDlgItem(nID, pParent); }

    // The parent's colour request for this control: the hollow brush with the link's colours, or
    // null for a static that is not of a text kind (the default drawing applies).
    HBRUSH CtlColor(CDC* pDC);
    // The parent's click notice: opens the target (the window text when none was set).
    void OnClicked();

    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;

    COLORREF m_link = RGB(0, 0, 255);
    COLORREF m_visited = RGB(128, 0, 128);
    int m_bVisited = 0;
    CString m_target;

private:
    HFONT m_hUnderlined = nullptr;
};

// Only these targets are opened, should a target ever come from data rather than a template.
bool IsOpenableLinkTarget(const CString& target);
