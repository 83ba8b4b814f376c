#pragma once
// The toolbox's search field: an edit control in a rounded field with a clear button that shows
// while there is text. Each change of the text goes to the parent as EN_CHANGE of this window's id,
// unless the change is the window's own quiet Clear. User-interface thread.

#include "components/gui/BitmapBuffer.h"
#include "editor/support/toolbox/ToolboxIcons.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/Wnd.h"

class CToolboxSearchWnd : public CWnd {
public:
    static constexpr UINT kEditId = 1;

    CToolboxSearchWnd();
    ~CToolboxSearchWnd() override;

    using CWnd::Create;
    bool Create(CWnd* pParent, UINT id, const CRect& rect);

    // Empties the text; with bNotify off the parent is not told.
    void Clear(bool bNotify);
    // Shows the edit control with its text selected (unless it has the focus already) and focuses it.
    void Activate();
    const CString& GetText() const { return m_text; }
    CEdit& GetEdit() { return m_edit; }
    CGraphicsObj& GetClearButton() { return m_clearButton; }
    void Paint(Gdiplus::Graphics* pGraphics);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;

private:
    void Layout();
    Gdiplus::RectF GetFieldRect() const;

    CEdit m_edit;
    CGOIconRemoveConnector m_clearButton;
    CString m_text;
    BYTE m_notify = 1;
    CBitmapBuffer m_backBuffer;
};
