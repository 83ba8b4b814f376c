// The editing half of the text view, and its find, replace and go-to dialogs.

#include <algorithm>
#include <cstdlib>

#include "platform/mfc/Dialog.h"
#include "platform/textedit/TextView.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kFindDialogId = 3200;
constexpr UINT kReplaceDialogId = 3201;
constexpr UINT kGoToDialogId = 3202;
constexpr int kWhatEdit = 1001;
constexpr int kWithEdit = 1002;
constexpr int kMatchCaseCheck = 1003;
constexpr int kUpCheck = 1004;
constexpr int kReplaceAllButton = 1005;
constexpr int kLineEdit = 1006;

const char kFindDialog[] = R"(DIALOG 0, 0, 220, 62
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
CAPTION "Find"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Find what:", -1, "Static", SS_LEFT, 7, 9, 40, 10
  CONTROL "", 1001, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 7, 105, 14
  CONTROL "Match case", 1003, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 28, 80, 10
  CONTROL "Search up", 1004, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 42, 80, 10
  CONTROL "Find Next", 1, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 163, 7, 50, 14
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 163, 25, 50, 14
END
)";
const char kReplaceDialog[] = R"(DIALOG 0, 0, 220, 80
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
CAPTION "Replace"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Find what:", -1, "Static", SS_LEFT, 7, 9, 40, 10
  CONTROL "", 1001, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 7, 105, 14
  CONTROL "Replace with:", -1, "Static", SS_LEFT, 7, 27, 40, 10
  CONTROL "", 1002, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 25, 105, 14
  CONTROL "Match case", 1003, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 46, 80, 10
  CONTROL "Replace", 1, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 163, 7, 50, 14
  CONTROL "Replace All", 1005, "Button", WS_TABSTOP | BS_PUSHBUTTON, 163, 25, 50, 14
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 163, 43, 50, 14
END
)";
const char kGoToDialog[] = R"(DIALOG 0, 0, 160, 44
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
CAPTION "Go To Line"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Line number:", -1, "Static", SS_LEFT, 7, 9, 45, 10
  CONTROL "", 1006, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 55, 7, 40, 14
  CONTROL "OK", 1, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 103, 7, 50, 14
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 103, 25, 50, 14
END
)";
const ResourceRegistrar g_findDialog(RT_DIALOG, kFindDialogId, kFindDialog, sizeof kFindDialog - 1);
const ResourceRegistrar g_replaceDialog(RT_DIALOG, kReplaceDialogId, kReplaceDialog, sizeof kReplaceDialog - 1);
const ResourceRegistrar g_goToDialog(RT_DIALOG, kGoToDialogId, kGoToDialog, sizeof kGoToDialog - 1);

// The find, replace and go-to dialogs share one class: the template says which controls exist.
class CTextSearchDialog : public CDialog {
public:
    CTextSearchDialog(UINT id, CWnd* pParent) : CDialog(id, pParent) {}
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (GetDlgItem(kWhatEdit))
            DDX_Text(pDX, kWhatEdit, m_what);
        if (GetDlgItem(kWithEdit))
            DDX_Text(pDX, kWithEdit, m_with);
        if (GetDlgItem(kLineEdit))
            DDX_Text(pDX, kLineEdit, m_line);
        if (GetDlgItem(kMatchCaseCheck))
            DDX_Check(pDX, kMatchCaseCheck, m_matchCase);
        if (GetDlgItem(kUpCheck))
            DDX_Check(pDX, kUpCheck, m_up);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == kReplaceAllButton) {
            UpdateData(TRUE);
            EndDialog(kReplaceAllButton);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    CString m_what;
    CString m_with;
    CString m_line;
    int m_matchCase = 0;
    int m_up = 0;
};

// Runs a dialog of the view with the view's modal flag set, then gives the focus back to it.
INT_PTR RunViewDialog(CTextView& view, bool& bFlag, CTextSearchDialog& dlg)
{
    bFlag = true;
    const INT_PTR result = dlg.DoModal();
    bFlag = false;
    if (::IsWindow(view.m_hWnd))
        ::SetFocus(view.m_hWnd);
    return result;
}

}  // namespace

void CTextView::RunFindDialog()
{
    CTextSearchDialog dlg(kFindDialogId, this);
    STextPos a, b;
    GetSelection(a, b);
    dlg.m_what = a.line == b.line && a != b && m_pBuffer ? m_pBuffer->GetText(a, b) : m_lastFind;
    dlg.m_matchCase = m_findMatchCase;
    if (RunViewDialog(*this, m_modalDialogOpen, dlg) == IDOK && !dlg.m_what.IsEmpty())
        FindText(dlg.m_what, dlg.m_matchCase != 0, dlg.m_up == 0, true);
}

void CTextView::RunReplaceDialog()
{
    CTextSearchDialog dlg(kReplaceDialogId, this);
    dlg.m_what = m_lastFind;
    dlg.m_matchCase = m_findMatchCase;
    const INT_PTR result = RunViewDialog(*this, m_modalDialogOpen, dlg);
    if ((result == IDOK || result == kReplaceAllButton) && !dlg.m_what.IsEmpty())
        if (auto* pEdit = dynamic_cast<CTextEditView*>(this))
            pEdit->RunReplace(dlg.m_what, dlg.m_with, dlg.m_matchCase != 0, result == kReplaceAllButton);
}

void CTextView::RunGoToDialog()
{
    CTextSearchDialog dlg(kGoToDialogId, this);
    dlg.m_line.Format("%d", m_caret.line + 1);
    if (RunViewDialog(*this, m_modalDialogOpen, dlg) != IDOK)
        return;
    const int line = std::atoi(dlg.m_line);
    if (line > 0)
        MoveCaret({std::min(line, GetLineCount()) - 1, 0}, false);
}

// ---- editing ----

void CTextEditView::DeleteSelection(int action)
{
    if (!m_pBuffer || !IsSelection())
        return;
    const STextPos start = m_selStart;
    m_pBuffer->DeleteText(this, m_selStart, m_selEnd, action);
    CollapseSelection(start);
}

void CTextEditView::ReplaceSelection(const char* pszText, int action)
{
    if (!m_pBuffer)
        return;
    m_pBuffer->BeginUndoGroup(action);
    STextPos at = m_caret;
    if (IsSelection()) {
        at = m_selStart;
        m_pBuffer->DeleteText(this, m_selStart, m_selEnd, action);
    }
    const STextPos end = m_pBuffer->InsertText(this, at, pszText, action);
    m_pBuffer->FlushUndoGroup();
    CollapseSelection(end);
    EnsureVisible(end);
}

void CTextEditView::Copy()
{
    if (m_pBuffer && IsSelection())
        SetClipboardTextAnsi(m_hWnd, m_pBuffer->GetText(m_selStart, m_selEnd).str());
}

void CTextEditView::TypeChar(char ch)
{
    if (!m_pBuffer)
        return;
    const char text[2] = {ch, 0};
    if (IsSelection()) {
        ReplaceSelection(text, kTextActionTyping);
    } else {
        const STextPos end = m_pBuffer->InsertText(this, m_caret, text, kTextActionTyping);
        CollapseSelection(end);
        EnsureVisible(end);
    }
    m_preferredColumn = -1;
    OnEditOperation(kTextActionTyping, text);
}

void CTextEditView::DeleteAtCaret(bool bBack)
{
    if (!m_pBuffer)
        return;
    if (IsSelection()) {
        DeleteSelection(bBack ? kTextActionBackspace : kTextActionDelete);
    } else {
        STextPos a = m_caret, b = m_caret;
        if (bBack) {
            if (a.ch > 0)
                --a.ch;
            else if (a.line > 0)
                a = {a.line - 1, m_pBuffer->GetLineLength(a.line - 1)};
            else
                return;
        } else {
            if (b.ch < m_pBuffer->GetLineLength(b.line))
                ++b.ch;
            else if (b.line + 1 < m_pBuffer->GetLineCount())
                b = {b.line + 1, 0};
            else
                return;
        }
        m_pBuffer->DeleteText(this, a, b, bBack ? kTextActionBackspace : kTextActionDelete);
        CollapseSelection(a);
    }
    m_pBuffer->EndUndoGroup();
    EnsureVisible(m_caret);
    OnEditOperation(bBack ? kTextActionBackspace : kTextActionDelete, nullptr);
}

void CTextEditView::OnEditOperation(int action, const char* pszText)
{
    // A typed line break takes the previous line's indentation.
    if (!m_autoIndent || !m_pBuffer || action != kTextActionTyping || !pszText || (pszText[0] != '\r' && pszText[0] != '\n'))
        return;
    const int prev = m_caret.line - 1;
    if (prev < 0)
        return;
    const char* p = m_pBuffer->GetLineChars(prev);
    int n = 0;
    while (n < m_pBuffer->GetLineLength(prev) && (p[n] == ' ' || p[n] == '\t'))
        ++n;
    if (n == 0)
        return;
    const std::string indent(p, static_cast<size_t>(n));
    const STextPos end = m_pBuffer->InsertText(this, m_caret, indent.c_str(), kTextActionTyping);
    CollapseSelection(end);
}

void CTextEditView::OnEditPaste()
{
    std::string text;
    if (!m_pBuffer || !GetClipboardTextAnsi(m_hWnd, text) || text.empty())
        return;
    text = std::string(text.c_str());   // up to the first NUL
    ReplaceSelection(text.c_str(), kTextActionPaste);
    m_pBuffer->EndUndoGroup();
}

void CTextEditView::OnEditCut()
{
    if (!IsSelection())
        return;
    Copy();
    DeleteSelection(kTextActionCut);
    m_pBuffer->EndUndoGroup();
}

void CTextEditView::OnEditUndo()
{
    STextPos caret;
    if (m_pBuffer && m_pBuffer->Undo(this, caret)) {
        CollapseSelection(caret);
        EnsureVisible(caret);
    }
}

void CTextEditView::OnEditRedo()
{
    STextPos caret;
    if (m_pBuffer && m_pBuffer->Redo(this, caret)) {
        CollapseSelection(caret);
        EnsureVisible(caret);
    }
}

void CTextEditView::RunReplace(const CString& what, const CString& with, bool bMatchCase, bool bAll)
{
    if (!m_pBuffer)
        return;
    if (!bAll) {
        const CString selected = IsSelection() ? m_pBuffer->GetText(m_selStart, m_selEnd) : CString();
        const bool bSelectedMatches = bMatchCase ? selected == what : selected.CompareNoCase(what) == 0;
        if (bSelectedMatches) {
            ReplaceSelection(with, kTextActionReplace);
            OnEditOperation(kTextActionReplace, with);
        }
        FindText(what, bMatchCase, true, true);
        return;
    }
    CollapseSelection({0, 0});
    m_pBuffer->BeginUndoGroup(kTextActionReplace);
    bool bAny = false;
    while (FindText(what, bMatchCase, true, false)) {
        ReplaceSelection(with, kTextActionReplace);
        bAny = true;
    }
    m_pBuffer->FlushUndoGroup();
    m_pBuffer->EndUndoGroup();
    if (bAny)
        OnEditOperation(kTextActionReplace, with);
}

void CTextEditView::OnChar(UINT nChar, UINT, UINT)
{
    // Control characters come as commands (line break, tab, backspace) through the key table.
    if (nChar < 0x20 || nChar == 0x7F || nChar > 0xFF)
        return;
    if (::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_MENU) >= 0)
        return;
    TypeChar(static_cast<char>(nChar));
}

void CTextEditView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { CTextView::OnKeyDown(nChar, nRepCnt, nFlags); }

bool CTextEditView::OnViewCommand(UINT id)
{
    if (!m_pBuffer)
        return false;
    switch (id) {
    case ID_TEXTEDIT_COPY:
        Copy();
        return true;
    case ID_TEXTEDIT_PASTE:
        OnEditPaste();
        return true;
    case ID_TEXTEDIT_CUT:
        OnEditCut();
        return true;
    case ID_TEXTEDIT_UNDO:
        OnEditUndo();
        return true;
    case ID_TEXTEDIT_REDO:
        OnEditRedo();
        return true;
    case ID_TEXTEDIT_DELETE:
        DeleteAtCaret(false);
        return true;
    case ID_TEXTEDIT_BACKSPACE:
        DeleteAtCaret(true);
        return true;
    case ID_TEXTEDIT_DELETE_WORD:
    case ID_TEXTEDIT_DELETE_WORD_BACK: {
        if (!IsSelection()) {
            const STextPos from = m_caret;
            CTextView::OnViewCommand(id == ID_TEXTEDIT_DELETE_WORD ? ID_TEXTEDIT_WORD_RIGHT : ID_TEXTEDIT_WORD_LEFT);
            m_anchor = from;
            SetSelection(from, m_caret);
        }
        DeleteAtCaret(id == ID_TEXTEDIT_DELETE_WORD_BACK);
        return true;
    }
    case ID_TEXTEDIT_NEWLINE:
        TypeChar('\n');
        return true;
    case ID_TEXTEDIT_TAB:
    case ID_TEXTEDIT_UNTAB:
        if (IsSelection() && m_selStart.line != m_selEnd.line) {
            // Indents or outdents the selected lines as one step.
            const int last = m_selEnd.ch == 0 ? m_selEnd.line - 1 : m_selEnd.line;
            m_pBuffer->BeginUndoGroup(kTextActionIndent);
            for (int line = m_selStart.line; line <= last; ++line) {
                if (id == ID_TEXTEDIT_TAB) {
                    m_pBuffer->InsertText(this, {line, 0}, "\t", kTextActionIndent);
                } else {
                    const char* p = m_pBuffer->GetLineChars(line);
                    int n = 0;
                    if (p[0] == '\t')
                        n = 1;
                    else
                        while (n < m_tabSize && p[n] == ' ')
                            ++n;
                    if (n > 0)
                        m_pBuffer->DeleteText(this, {line, 0}, {line, n}, kTextActionIndent);
                }
            }
            m_pBuffer->FlushUndoGroup();
            m_pBuffer->EndUndoGroup();
            m_anchor = {m_selStart.line, 0};
            SetCursorPos({last + 1 < GetLineCount() ? last + 1 : last, 0});
            SetSelection(m_anchor, m_caret);
            OnEditOperation(kTextActionIndent, nullptr);
        } else if (id == ID_TEXTEDIT_TAB) {
            TypeChar('\t');
        }
        return true;
    default:
        return CTextView::OnViewCommand(id);
    }
}
