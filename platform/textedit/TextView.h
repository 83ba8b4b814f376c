#pragma once
// CTextView: a window that shows a CTextBuffer in a monospaced font, with a caret and a selection,
// vertical scrolling, a margin of line numbers and markers, and line marker flags with bookmarks.
// It also paints into a given device context and rectangle without a window (the client rectangle
// then comes from an override). Colours are asked by colour part; painting goes through virtual
// per-line, per-run and margin painters so that a derived class can colour spans.
// CTextEditView adds the editing: typing, deleting, the clipboard, undo and redo, auto-indent and
// the commands. User-interface thread.

#include "platform/mfc/Wnd.h"
#include "platform/textedit/TextBuffer.h"
#include "platform/textedit/TextEditCommands.h"

class CMenu;

// The window class of the text views (registered on first use).
const char* TextViewClassName();

// Colour parts the view asks through GetColor (the answer is a GDI colour, or kTextColorNone).
enum ETextColorPart : int {
    kColorBackground = 0,
    kColorText = 1,
    kColorMarginBackground = 2,
    kColorMarginText = 3,
    kColorMarginSeparator = 4,
    kColorSelectionBackground = 5,
    kColorSelectionText = 6,
    kColorBookmarkFill = 7,
    kColorBookmarkText = 8,
    kColorInfoFill = 9,
    kColorInfoText = 10,
    kColorWarningFill = 11,
    kColorWarningText = 12,
    kColorErrorFill = 13,
    kColorErrorText = 14,
    kColorCurrentLine = 15,
    kColorErrorLineBackground = 16,
    kColorErrorLineText = 17,
    kColorWarningLineBackground = 18,
    kColorWarningLineText = 19,
    kColorInfoLineBackground = 20,
    kColorInfoLineText = 21,
    kColorBookmarkLineBackground = 22,
    kColorBookmarkLineText = 23,
    kColorNrBookmarkLineBackground = 24,
    kColorNrBookmarkLineText = 25,
};
constexpr COLORREF kTextColorNone = 0xFFFFFFFF;

// Line marker flags.
constexpr DWORD kLineErrorMask = 0x000000FF;
constexpr DWORD kLineWarningMask = 0x0000FF00;
constexpr DWORD kLineInfoMask = 0x001F0000;
constexpr DWORD kLineNrBookmarkMask = 0x7FE00000;
constexpr DWORD kLineBookmark = 0x80000000;
constexpr DWORD kLineAnyBookmarkMask = kLineNrBookmarkMask | kLineBookmark;
constexpr DWORD LineNrBookmark(int n) { return DWORD(1) << (21 + n); }

class CTextView : public CWnd {
public:
    CTextView();
    ~CTextView() override;

    // The buffer shown; the view attaches itself to it. Null detaches.
    virtual CTextBuffer* LocateTextBuffer() { return m_pBuffer; }
    void AttachToBuffer(CTextBuffer* pBuffer);
    void DetachBuffer(CTextBuffer* pBuffer);

    // ---- what the buffer tells its views ----
    virtual void ResetView();
    virtual void OnBufferChanged(CTextView* pSource, int firstLine, bool bLinesChanged);
    virtual void OnLineFlagsChanged(int line);

    // ---- font, tabs, margin ----
    // A new normal-weight font; heights below 2 become 1. Metrics are taken again and all repaints.
    void SetFont(const char* pszFace, int height);
    int GetCharWidth() const { return m_charWidth; }
    int GetLineHeight() const { return m_lineHeight; }
    void SetTabSize(int tabSize);
    int GetTabSize() const { return m_tabSize; }
    void SetAutoIndent(bool bOn) { m_autoIndent = bOn; }
    bool GetAutoIndent() const { return m_autoIndent; }
    void SetSelectionMargin(bool bShow);
    bool GetSelectionMargin() const { return m_marginShown; }
    int GetMarginWidth() const;
    // Decimal digits of the line count, at least two.
    int GetLineNumberDigits() const;

    // ---- lines and scrolling ----
    int GetLineCount() const;
    int GetTopLine() const { return m_topLine; }
    int GetScreenLines() const;
    // Scrolls so that line is the first visible one (limited to the text).
    void ScrollToLine(int line);
    // Lines first..last (-1: to the last line of the text), the margin with them or not.
    void InvalidateLines(int first, int last, bool bMargin = true);

    // ---- caret and selection ----
    STextPos GetCursorPos() const { return m_caret; }
    void SetCursorPos(STextPos pos);
    void SetSelection(STextPos start, STextPos end);
    void GetSelection(STextPos& start, STextPos& end) const;
    bool IsSelection() const { return m_selStart != m_selEnd; }
    void EnsureVisible(STextPos pos);
    // The text position under a client point (the margin gives column 0).
    STextPos ClientToText(CPoint point) const;

    // ---- colours ----
    virtual COLORREF GetColor(int part);
    // The line's own colours; kTextColorNone where the flags give none.
    virtual void GetLineColors(int line, COLORREF& background, COLORREF& text);
    bool IsFocusedForPaint() const;

    // ---- line flags and markers ----
    DWORD GetLineFlags(int line) const;
    void SetLineFlag(int line, DWORD mask, bool bSet, bool bExclusive);
    void SetErrorMarker(int line, int n, bool bExclusive);
    void ClearErrorMarker(int n);
    void SetWarningMarker(int line, int n, bool bExclusive);
    void ClearWarningMarker(int n);
    void SetInfoMarker(int line, int n, bool bExclusive);
    void ClearInfoMarker(int n);
    void ToggleBookmark(int line, int n);
    // The first line whose flags hold a bit of mask, from line on; -1 for none.
    int FindLineWithFlag(DWORD mask, int from = 0) const;
    bool HasBookmarks() const { return m_hasBookmarks; }
    void RecomputeHasBookmarks();
    // Every flag cleared, then the given ones set (lines outside the text are skipped).
    void ClearAllLineFlags();
    void SetHasBookmarks(bool b) { m_hasBookmarks = b; }

    // ---- painting ----
    // Every visible row and the margin into pdc within rc, without a window.
    void PaintInto(CDC* pdc, const CRect& rc);
    void SetClientRectOverride(const CRect& rc) { m_rcOverride = rc; }
    // The text area and margin (the client area less the scroll bar, or the override).
    void GetViewRect(CRect& rc) const;
    // One row: the line's background, its text (DrawLineText) and its margin (DrawMargin).
    virtual void DrawSingleLine(CDC* pdc, const CRect& rcLine, int line);
    // The characters of a line from origin on; the default paints them as one run.
    virtual void DrawLineText(CDC* pdc, CPoint& origin, const CRect& rcClip, int line);
    // count characters of the line from offset, tabs expanded, in the device context's colours
    // (the selection in its own); origin advances past them.
    virtual void DrawLineRun(CDC* pdc, CPoint& origin, const CRect& rcClip, const char* pszLine, int offset,
                             int count);
    virtual void DrawMargin(CDC* pdc, const CRect& rc, int line);
    // The visual column of a character offset of a line (tabs expanded).
    int OffsetToColumn(int line, int offset) const;
    int ColumnToOffset(int line, int column) const;

    // ---- commands ----
    // True while one of the view's own dialogs (find, replace, go to line) is open.
    bool IsModalDialogOpen() const { return m_modalDialogOpen; }
    // The view's commands (3000..3399); false for an id it does not know.
    virtual bool OnViewCommand(UINT id);
    // Commands outside the view's range.
    virtual void OnEditorCommand(UINT id) { (void)id; }
    // Fills the context menu; submenu 0 is shown. The default loads menu 3103.
    virtual void FillContextMenu(CMenu& menu);
    bool FindText(const CString& what, bool bMatchCase, bool bForward, bool bWrap);
    CString GetLastFind() const { return m_lastFind; }

    // ---- CWnd ----
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnContextMenu(CWnd* pWnd, CPoint pos) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;

    // The vertical scroll bar (a child control), null without a window.
    HWND GetScrollBarWnd() const { return m_hScrollBar; }

protected:
    // Key translation through accelerator table 3102; true when a command ran.
    bool TranslateAccelerator(UINT vk);
    void MoveCaret(STextPos pos, bool bExtend);
    void UpdateScrollBar();
    void RunFindDialog();
    void RunReplaceDialog();
    void RunGoToDialog();
    void CollapseSelection(STextPos pos);

    CTextBuffer* m_pBuffer = nullptr;
    HFONT m_hFont = nullptr;
    CString m_faceName = "Courier New";
    int m_fontHeight = 14;
    int m_charWidth = 8;
    int m_lineHeight = 14;
    int m_tabSize = 4;
    bool m_autoIndent = true;
    bool m_marginShown = true;
    bool m_hasBookmarks = false;
    bool m_modalDialogOpen = false;
    bool m_dragSelecting = false;
    int m_topLine = 0;
    int m_offsetChar = 0;
    STextPos m_caret;
    STextPos m_anchor;
    STextPos m_selStart;
    STextPos m_selEnd;
    int m_preferredColumn = -1;
    CRect m_rcOverride;
    HWND m_hScrollBar = nullptr;
    CString m_lastFind;
    bool m_findMatchCase = false;

    // A run's place in its line while a line is painted (tabs expand from the line's start).
    int m_paintLine = -1;
    int m_paintLineLeft = 0;
    COLORREF m_paintLineBk = 0;
};

class CTextEditView : public CTextView {
public:
    CTextEditView() = default;

    // ---- editing ----
    // Replaces the selection (if any) with the text at the caret, as one undo step.
    void ReplaceSelection(const char* pszText, int action);
    void DeleteSelection(int action);
    void Copy();
    // The after-edit notice, after every finished editing operation (auto-indent runs here).
    virtual void OnEditOperation(int action, const char* pszText);
    virtual void OnEditPaste();
    virtual void OnEditCut();
    virtual void OnEditUndo();
    virtual void OnEditRedo();

    bool OnViewCommand(UINT id) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void RunReplace(const CString& what, const CString& with, bool bMatchCase, bool bAll);

private:
    void TypeChar(char ch);
    void DeleteAtCaret(bool bBack);
};
