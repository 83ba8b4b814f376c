#pragma once
// CMultiLineEditor: the multi-line text editor of the components that hold text. Its owner gives it
// a font size, colours, a parser for colour spans and the context menu. One instance may get a
// window (shown while the user types); another never does and is drawn into a graphics with
// DrawToGraphics, so that a component's face shows its text as the editor would.
// User-interface thread only (the focused editor and the mouse hook are process-wide).

#include <map>

#include "codeeditor/ColourSpan.h"
#include "components/gui/BitmapBuffer.h"
#include "components/stream/MultiLineStateData.h"
#include "platform/textedit/TextView.h"

class CMultiLineEditor;

// Fills a line span table for an editor's current text.
class CMultiLineEditorParser {
public:
    virtual ~CMultiLineEditorParser() = default;
    // The table is empty on entry; one entry per line of the editor's text.
    virtual void Parse(CMultiLineEditor* pEditor, CLineSpanTable& table) = 0;
};

class IMultiLineEditorOwner {
public:
    virtual ~IMultiLineEditorOwner() = default;
    // Null: no colouring.
    virtual CMultiLineEditorParser* GetParser() { return nullptr; }
    // Font height in pixels of the windowed editor.
    virtual float GetFontSize() = 0;
    // After every edit that changed the text, and after Escape.
    virtual void OnTextChanged() = 0;
    // The edit ended: the state it began with and the state it ends with.
    virtual void OnEditorClosed(const CMultiLineStateData& oldState, const CMultiLineStateData& newState) = 0;
    // ARGB of a colour part 0..25; zero alpha gives no colour.
    virtual DWORD GetEditorColor(int part) = 0;
    // ARGB of a colour code's text or background; zero alpha keeps the colour there is.
    virtual DWORD GetSyntaxColor(int code, bool background)
    {
        (void)code, (void)background;
        return 0x00FFFFFF;
    }
    // Loads the context menu (submenu 0 is shown).
    virtual void OnContextMenu(CMenu* pMenu);
    // A command outside the text view's own ids.
    virtual void OnMenuCommand(UINT id) { (void)id; }
};

class CMultiLineEditor : public CTextEditView {
public:
    explicit CMultiLineEditor(IMultiLineEditorOwner* pOwner);
    ~CMultiLineEditor() override;

    // ---- the editor's own operations ----
    // Without a window: the visible lines and the margin into rect (pixels of the graphics),
    // cached in the back buffer until it is released or the size changes. Nothing with a window.
    virtual void DrawToGraphics(Gdiplus::Graphics* pGraphics, const RECT& rect, float zoom);
    // Replaces the whole text (flags and undo history go); the spans are not rebuilt.
    virtual void SetText(const CString& text);
    // Lines joined by CR LF; "" for an empty buffer.
    virtual CString GetText();
    // Text, line flags and top line from a record, then the editor's saved state taken anew and
    // the back buffer released. The spans are not rebuilt.
    virtual void RestoreState(const CMultiLineStateData& state);
    virtual void SaveState(CMultiLineStateData& state);
    // The line span table rebuilt through the owner's parser (emptied without one).
    virtual void Reparse();

    // map[line] = flags for every line whose flags are not zero (the map is not cleared first).
    void CollectLineFlags(std::map<int, int>& map);
    // All flags cleared, then those of the map set; lines outside the text are skipped.
    void RestoreLineFlags(const std::map<int, int>& map);
    void ResetBackBuffer() { m_backBuffer.Release(); }
    bool IsMoreBelow() const { return m_moreBelow; }
    // Whole lines that fit the area of the last DrawToGraphics rendering.
    int GetDrawnLines() const { return m_drawnLines; }

    CLineSpanTable& GetLineSpanTable() { return m_lineSpans; }
    // Takes the records of the table (the old ones are deleted).
    void SetLineSpanTable(CLineSpanTable&& table);
    IMultiLineEditorOwner* GetOwner() const { return m_pOwner; }
    CTextBuffer& GetTextBuffer() { return m_textBuffer; }
    const CMultiLineStateData& GetSavedState() const { return m_savedState; }
    CBitmapBuffer& GetBackBuffer() { return m_backBuffer; }

    // Focus back to the window that had it before the edit, else to the parent, else to none.
    void ReturnFocus();
    // The editor whose edit runs, or null.
    static CMultiLineEditor* GetFocusedEditor();
    // A child window over rect of the parent: the font at the owner's size, the tab preference,
    // the margin when there is room.
    BOOL CreateEditorWindow(CWnd* pParent, const RECT& rect, UINT nID, DWORD style = WS_CHILD | WS_BORDER);

    // ---- the view's slots ----
    CTextBuffer* LocateTextBuffer() override { return &m_textBuffer; }
    COLORREF GetColor(int part) override;
    void DrawLineText(CDC* pdc, CPoint& origin, const CRect& rcClip, int line) override;
    void OnEditOperation(int action, const char* pszText) override;
    void OnEditPaste() override;
    void OnEditCut() override;
    void OnEditUndo() override;
    void OnEditRedo() override;
    void OnEditorCommand(UINT id) override;
    void FillContextMenu(CMenu& menu) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;

private:
    void FreeSpans();
    void TextChangedFromBelow();

    IMultiLineEditorOwner* m_pOwner;
    CTextBuffer m_textBuffer;
    CLineSpanTable m_lineSpans;
    CMultiLineStateData m_savedState;
    bool m_moreBelow = false;
    int m_drawnLines = 0;
    CBitmapBuffer m_backBuffer;
    HWND m_hPrevFocus = nullptr;
    bool m_bDestroying = false;
};
