#include "codeeditor/MultiLineEditor.h"

#include <cmath>

#include "platform/gdiplus/Matrix.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Threads.h"
#include "plugin/AppSettings.h"

namespace {

CMultiLineEditor* s_pFocusedEditor = nullptr;
HHOOK s_hMouseHook = nullptr;

bool IsButtonDown(WPARAM message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

// A press anywhere but in the editor (its scroll bar, a child of it, included) ends the edit.
LRESULT EditorMouseHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    const HHOOK hHook = s_hMouseHook;
    if (nCode >= 0 && s_pFocusedEditor && IsButtonDown(wParam) && !::GetCapture()) {
        const auto* pInfo = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        const HWND hEditor = s_pFocusedEditor->m_hWnd;
        const HWND hUnder = ::WindowFromPoint(pInfo->pt);
        if (hUnder != hEditor && !::IsChild(hEditor, hUnder))
            s_pFocusedEditor->ReturnFocus();
    }
    return ::CallNextHookEx(hHook, nCode, wParam, lParam);
}

void RemoveMouseHook()
{
    if (s_hMouseHook) {
        ::UnhookWindowsHookEx(s_hMouseHook);
        s_hMouseHook = nullptr;
    }
}

COLORREF GdiColorOf(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace

void FreeLineSpanTable(CLineSpanTable& table)
{
    for (CLineSpans& line : table)
        for (CColourSpan* pSpan : line)
            delete pSpan;
    table.clear();
}

void IMultiLineEditorOwner::OnContextMenu(CMenu* pMenu) { pMenu->LoadMenu(kTextEditContextMenuId); }

CMultiLineEditor::CMultiLineEditor(IMultiLineEditorOwner* pOwner) : m_pOwner(pOwner)
{
    AttachToBuffer(&m_textBuffer);
    m_lineSpans.reserve(1024);
}

CMultiLineEditor::~CMultiLineEditor()
{
    if (s_pFocusedEditor == this) {
        s_pFocusedEditor = nullptr;
        RemoveMouseHook();
    }
    FreeSpans();
    // The owner is being destroyed with us: an edit still open ends without telling it.
    m_bDestroying = true;
    if (m_hWnd)
        DestroyWindow();
    DetachBuffer(&m_textBuffer);
}

CMultiLineEditor* CMultiLineEditor::GetFocusedEditor() { return s_pFocusedEditor; }

void CMultiLineEditor::FreeSpans() { FreeLineSpanTable(m_lineSpans); }

void CMultiLineEditor::SetLineSpanTable(CLineSpanTable&& table)
{
    FreeSpans();
    m_lineSpans = std::move(table);
    table.clear();
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- text and state ----

void CMultiLineEditor::SetText(const CString& text) { m_textBuffer.SetText(text); }

CString CMultiLineEditor::GetText() { return m_textBuffer.GetText(); }

void CMultiLineEditor::CollectLineFlags(std::map<int, int>& map)
{
    const int count = LocateTextBuffer() ? m_textBuffer.GetLineCount() : 1;
    for (int line = 0; line < count; ++line)
        if (const DWORD flags = GetLineFlags(line))
            map[line] = static_cast<int>(flags);
}

void CMultiLineEditor::RestoreLineFlags(const std::map<int, int>& map)
{
    ClearAllLineFlags();
    bool bBookmarks = false;
    for (const auto& [line, flags] : map) {
        // Stored schematics may name lines the text no longer has.
        if (line < 0 || line >= m_textBuffer.GetLineCount())
            continue;
        SetLineFlag(line, static_cast<DWORD>(flags), true, false);
        if (static_cast<DWORD>(flags) > 0x1FFFFF)
            bBookmarks = true;
    }
    SetHasBookmarks(bBookmarks);
}

void CMultiLineEditor::SaveState(CMultiLineStateData& state)
{
    state.m_text = GetText();
    state.m_lineFlags.clear();
    CollectLineFlags(state.m_lineFlags);
    state.m_topLine = GetTopLine();
}

void CMultiLineEditor::RestoreState(const CMultiLineStateData& state)
{
    const CMultiLineStateData copy(state);   // state may be our own saved state
    SetText(copy.m_text);
    RestoreLineFlags(copy.m_lineFlags);
    ScrollToLine(copy.m_topLine);
    SaveState(m_savedState);
    ResetBackBuffer();
}

void CMultiLineEditor::Reparse()
{
    if (!LocateTextBuffer())
        return;
    FreeSpans();
    if (CMultiLineEditorParser* pParser = m_pOwner->GetParser())
        pParser->Parse(this, m_lineSpans);
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- colours and painting ----

COLORREF CMultiLineEditor::GetColor(int part)
{
    const DWORD argb = m_pOwner->GetEditorColor(part);
    return (argb >> 24) == 0 ? kTextColorNone : GdiColorOf(argb);
}

void CMultiLineEditor::DrawLineText(CDC* pdc, CPoint& origin, const CRect& rcClip, int line)
{
    if (line < 0 || line >= static_cast<int>(m_lineSpans.size())) {
        CTextView::DrawLineText(pdc, origin, rcClip, line);
        return;
    }
    const int n = m_textBuffer.GetLineLength(line);
    if (n <= 0)
        return;
    const char* pszLine = m_textBuffer.GetLineChars(line);
    for (const CColourSpan* pSpan : m_lineSpans[line]) {
        if (!pSpan)
            continue;
        // Spans may come from outside data: keep them inside the line.
        const int start = std::max(0, pSpan->start);
        const int count = std::min(pSpan->end - start + 1, n - start);
        if (count <= 0)
            continue;
        const COLORREF oldBk = pdc->GetBkColor();
        const COLORREF oldText = ::GetTextColor(pdc->m_hDC);
        if (pSpan->code >= 0) {
            const DWORD bk = m_pOwner->GetSyntaxColor(pSpan->code, true);
            if (bk >> 24)
                pdc->SetBkColor(GdiColorOf(bk));
            const DWORD text = m_pOwner->GetSyntaxColor(pSpan->code, false);
            if (text >> 24)
                pdc->SetTextColor(GdiColorOf(text));
        }
        origin.x = m_paintLineLeft + OffsetToColumn(line, start) * std::max(1, GetCharWidth());
        DrawLineRun(pdc, origin, rcClip, pszLine, start, count);
        pdc->SetBkColor(oldBk);
        pdc->SetTextColor(oldText);
    }
}

void CMultiLineEditor::DrawToGraphics(Gdiplus::Graphics* pGraphics, const RECT& rect, float zoom)
{
    if (m_hWnd || !pGraphics)
        return;
    Gdiplus::Matrix saved;
    pGraphics->GetTransform(&saved);
    pGraphics->TranslateTransform(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                  Gdiplus::MatrixOrderPrepend);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    m_backBuffer.SetSize(width, height);
    if (!m_backBuffer.Draw(pGraphics)) {
        Gdiplus::Graphics* pBuffer = m_backBuffer.GetGraphics();
        const HDC hdc = pBuffer ? pBuffer->GetHDC() : nullptr;
        if (hdc) {
            CDC dc;
            dc.Attach(hdc);
            SetSelectionMargin(width > zoom * 40 && height > zoom * 2);
            SetFont("Courier New", static_cast<int>(std::lround(zoom * 2)));
            SetTabSize(GetAppSettings().m_nTabIndent);
            const CRect rc(0, 0, width, height);
            SetClientRectOverride(rc);
            PaintInto(&dc, rc);
            m_drawnLines = GetScreenLines();
            m_moreBelow = GetTopLine() + m_drawnLines < GetLineCount();
            SetClientRectOverride(CRect());
            dc.SelectClipRgn(nullptr);
            dc.Detach();
            pBuffer->ReleaseHDC(hdc);
        }
        m_backBuffer.Draw(pGraphics);
    }
    pGraphics->SetTransform(&saved);
}

// ---- window ----

BOOL CMultiLineEditor::CreateEditorWindow(CWnd* pParent, const RECT& rect, UINT nID, DWORD style)
{
    return CreateEx(0, TextViewClassName(), "", style | WS_CHILD, rect, pParent, nID);
}

int CMultiLineEditor::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CTextEditView::OnCreate(lpCreateStruct) == -1)
        return -1;
    const float size = m_pOwner->GetFontSize();
    SetFont("Courier New", static_cast<int>(size + 0.5f));
    SetTabSize(GetAppSettings().m_nTabIndent);
    CRect rc;
    GetClientRect(&rc);
    SetSelectionMargin(static_cast<int>(size * 20) < rc.Width() && static_cast<int>(size) < rc.Height());
    return 0;
}

void CMultiLineEditor::OnSetFocus(CWnd* pOldWnd)
{
    CTextEditView::OnSetFocus(pOldWnd);
    if (s_pFocusedEditor && s_pFocusedEditor != this)
        s_pFocusedEditor->ReturnFocus();
    m_hPrevFocus = pOldWnd ? pOldWnd->m_hWnd : nullptr;
    s_pFocusedEditor = this;
    if (!s_hMouseHook)
        s_hMouseHook = ::SetWindowsHookEx(WH_MOUSE, EditorMouseHook, nullptr, ::GetCurrentThreadId());
}

void CMultiLineEditor::OnKillFocus(CWnd* pNewWnd)
{
    CTextEditView::OnKillFocus(pNewWnd);
    m_hPrevFocus = nullptr;
    if (s_pFocusedEditor == this)
        s_pFocusedEditor = nullptr;
    RemoveMouseHook();
    // The find, replace and go-to dialogs take the focus without ending the edit.
    if (IsModalDialogOpen() || m_bDestroying)
        return;
    const CMultiLineStateData oldState(m_savedState);
    CMultiLineStateData newState;
    SaveState(newState);
    m_pOwner->OnEditorClosed(oldState, newState);
}

void CMultiLineEditor::ReturnFocus()
{
    if (m_hPrevFocus && ::IsWindow(m_hPrevFocus))
        ::SetFocus(m_hPrevFocus);
    else if (m_hWnd && ::GetParent(m_hWnd))
        ::SetFocus(::GetParent(m_hWnd));
    else
        ::SetFocus(nullptr);
}

LRESULT CMultiLineEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A focused window destroyed with its parent hears no loss of focus: it stops being the
    // focused editor here, so that later editors never hand the focus to a window that is gone.
    if (message == WM_DESTROY && s_pFocusedEditor == this) {
        s_pFocusedEditor = nullptr;
        RemoveMouseHook();
    }
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        RestoreState(m_savedState);
        m_pOwner->OnTextChanged();
        ReturnFocus();
        return 0;
    }
    return CTextEditView::WindowProc(message, wParam, lParam);
}

void CMultiLineEditor::TextChangedFromBelow()
{
    m_pOwner->OnTextChanged();
    InvalidateLines(GetTopLine(), -1, true);
}

void CMultiLineEditor::OnEditOperation(int action, const char* pszText)
{
    CTextEditView::OnEditOperation(action, pszText);
    m_pOwner->OnTextChanged();
    if (action == kTextActionDelete)
        InvalidateLines(GetTopLine(), -1, true);
}

void CMultiLineEditor::OnEditPaste()
{
    CTextEditView::OnEditPaste();
    TextChangedFromBelow();
}

void CMultiLineEditor::OnEditCut()
{
    CTextEditView::OnEditCut();
    TextChangedFromBelow();
}

void CMultiLineEditor::OnEditUndo()
{
    CTextEditView::OnEditUndo();
    TextChangedFromBelow();
}

void CMultiLineEditor::OnEditRedo()
{
    CTextEditView::OnEditRedo();
    TextChangedFromBelow();
}

void CMultiLineEditor::OnEditorCommand(UINT id) { m_pOwner->OnMenuCommand(id); }

void CMultiLineEditor::FillContextMenu(CMenu& menu) { m_pOwner->OnContextMenu(&menu); }
