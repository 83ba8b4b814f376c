#pragma once
// The editor's edit controls. CEditStyled: an edit control with its own font and colours, a
// right-click edit menu (resource 5100) enabled by the edit's state, and Ctrl+Backspace deleting the
// word before the caret. CEditAutoClose: the in-place editor over an item; it ends itself on Return,
// Tab, Escape, a loss of focus or a click elsewhere and tells its owner once. User-interface thread.

#include "platform/mfc/CString.h"
#include "platform/mfc/Dialog.h"

// The owner of an in-place edit.
class IEditorOwner {
public:
    virtual ~IEditorOwner() = default;
    virtual void OnEditChanged(const CString& text) = 0;
    // bTab: Tab ended the edit; the second flag is always false.
    virtual void OnEditFinished(const CString& previous, const CString& text, bool bTab, bool bSecond) = 0;
};

// The edit menu and its commands.
constexpr UINT kEditMenuId = 5100;
constexpr UINT kEditUndoId = 5101;
constexpr UINT kEditCutId = 5102;
constexpr UINT kEditCopyId = 5103;
constexpr UINT kEditPasteId = 5104;
constexpr UINT kEditClearId = 5105;
constexpr UINT kEditSelectAllId = 5106;

class CEditStyled : public CEdit {
    DECLARE_DYNAMIC(CEditStyled)

public:
    CEditStyled() = default;
    ~CEditStyled() override;

    void SetBackColor(DWORD argb);
    // Style 1 bold, 2 italic; the height rounded to whole pixels, 0 the client height.
    void SetEditFont(const CString& face, int style, float height);
    void DeletePreviousWord();
    HFONT GetFont() const { return m_hFont; }
    HBRUSH GetBackBrush() const { return m_hBrush; }

    DWORD m_backColour = 0xFFFFFFFFu;
    DWORD m_textColour = 0xFF000000u;

    virtual void OnEditUndo();
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditClear();
    virtual void OnEditSelectAll();
    // Whether each menu item is enabled now.
    virtual bool OnUpdateEditUndo();
    virtual bool OnUpdateEditCut();
    virtual bool OnUpdateEditCopy();
    virtual bool OnUpdateEditPaste();
    virtual bool OnUpdateEditClear() { return OnUpdateEditCut(); }
    virtual bool OnUpdateEditSelectAll();

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnDestroy() override;
    void OnContextMenu(CWnd* pWnd, CPoint pos) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The reflected colour request.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // The key filter; true when the key was consumed.
    virtual bool FilterKeyDown(UINT nChar);

private:
    bool HasSelection() const;
    bool IsReadOnly() const;
    HFONT m_hFont = nullptr;
    HBRUSH m_hBrush = nullptr;
    bool m_swallowDelChar = false;
};

class CEditAutoClose : public CEditStyled {
    DECLARE_DYNAMIC(CEditAutoClose)

public:
    explicit CEditAutoClose(IEditorOwner* pOwner = nullptr) : m_pOwner(pOwner) {}
    ~CEditAutoClose() override;

    void SetOwner(IEditorOwner* pOwner) { m_pOwner = pOwner; }
    void ReturnFocus();
    void EndEdit(bool bTab, bool bSecond);
    bool HasEnded() const { return m_ended != 0; }
    const CString& GetStartText() const { return m_startText; }
    // The in-place edit that has the focus, or null.
    static CEditAutoClose* GetCurrent();

    virtual void NotifyEditFinished(const CString& text, bool bTab, bool bSecond);
    virtual void OnTextChanged();
    virtual bool CanFinishEdit() { return true; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    bool FilterKeyDown(UINT nChar) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The reflected change notice.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    static LRESULT MouseHookProc(int nCode, WPARAM wParam, LPARAM lParam);
    IEditorOwner* m_pOwner;
    CString m_startText;
    BYTE m_ended = 0;
    HWND m_hPrevFocus = nullptr;
};
