#include "editor/support/controls/EditStyled.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/mfc/Menu.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Resources.h"
#include "plugin/Cursors.h"

IMPLEMENT_DYNAMIC(CEditStyled, CEdit)
IMPLEMENT_DYNAMIC(CEditAutoClose, CEditStyled)

namespace {

const char kEditMenu[] = R"(BEGIN
POPUP "&Edit"
BEGIN
MENUITEM "&Undo\tCtrl+Z", 5101
MENUITEM SEPARATOR
MENUITEM "Cu&t\tCtrl+X", 5102
MENUITEM "&Copy\tCtrl+C", 5103
MENUITEM "&Paste\tCtrl+V", 5104
MENUITEM "&Delete\tDel", 5105
MENUITEM SEPARATOR
MENUITEM "Select &All\tCtrl+A", 5106
END
END
)";

const ResourceRegistrar g_editMenu(RT_MENU, kEditMenuId, kEditMenu, sizeof kEditMenu - 1);

constexpr UINT kIBeamCursorId = 32513;

COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

CEditAutoClose* s_pCurrentEdit = nullptr;
HHOOK s_hMouseHook = nullptr;

void RemoveMouseHook()
{
    if (s_hMouseHook)
        ::UnhookWindowsHookEx(s_hMouseHook);
    s_hMouseHook = nullptr;
}

} // namespace

// ---- CEditStyled --------------------------------------------------------------------------------

CEditStyled::~CEditStyled()
{
    if (m_hWnd)
        DestroyWindow();
    if (m_hFont)
        ::DeleteObject(m_hFont);
    if (m_hBrush)
        ::DeleteObject(m_hBrush);
}

void CEditStyled::SetBackColor(DWORD argb)
{
    m_backColour = argb;
    if (m_hBrush)
        ::DeleteObject(m_hBrush);
    m_hBrush = ::CreateSolidBrush(ToColorRef(argb));
}

void CEditStyled::SetEditFont(const CString& face, int style, float height)
{
    if (!m_hWnd)
        return;
    if (m_hFont)
        ::DeleteObject(m_hFont);
    int cell = static_cast<int>(height + 0.5f);
    if (height == 0.0f) {
        CRect client;
        GetClientRect(&client);
        cell = client.Height();
    }
    LOGFONT lf{};
    lf.lfHeight = cell;   // positive: the cell, so descenders fit the field
    lf.lfWeight = style == 1 ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style == 2 ? 1 : 0;
    std::strncpy(lf.lfFaceName, face.GetString(), sizeof lf.lfFaceName - 1);
    m_hFont = ::CreateFontIndirect(&lf);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
}

int CEditStyled::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    SetEditFont("Arial", 0, 0.0f);
    // The text fills the whole client rectangle.
    SetMargins(0, 0);
    SetBackColor(m_backColour);
    ::SetCursor(LoadAppCursor(kIBeamCursorId));
    return 0;
}

void CEditStyled::OnDestroy()
{
    if (m_hBrush)
        ::DeleteObject(m_hBrush);
    m_hBrush = nullptr;
    CEdit::OnDestroy();
}

bool CEditStyled::HasSelection() const
{
    int start = 0, end = 0;
    GetSel(start, end);
    return start != end;
}

bool CEditStyled::IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }

void CEditStyled::DeletePreviousWord()
{
    int start = 0, end = 0;
    GetSel(start, end);
    if (end > start) {
        ReplaceSel("", TRUE);
        return;
    }
    CString text;
    GetWindowText(text);
    int c = start;
    if (c <= 0 || text.IsEmpty())
        return;
    c = std::min(c, text.GetLength());
    const int last = c;
    const auto at = [&](int i) { return text.GetString()[i]; };
    while (c > 0 && IsSpace(at(c - 1)))
        --c;
    while (c > 0 && !IsSpace(at(c - 1)))
        --c;
    while (c > 0 && IsSpace(at(c - 1)))
        --c;
    SetSel(c, last);
    ReplaceSel("", TRUE);
}

bool CEditStyled::FilterKeyDown(UINT nChar)
{
    if (nChar == VK_BACK && (::GetKeyState(VK_CONTROL) & 0x8000)) {
        DeletePreviousWord();
        m_swallowDelChar = true;
        return true;
    }
    return false;
}

LRESULT CEditStyled::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (FilterKeyDown(static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_CHAR:
        // Ctrl+Backspace also types the character 0x7F.
        if (wParam == 0x7F && (m_swallowDelChar || (::GetKeyState(VK_CONTROL) & 0x8000))) {
            m_swallowDelChar = false;
            return 0;
        }
        m_swallowDelChar = false;
        break;
    case WM_GETDLGCODE:
        return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == m_hWnd) {
            ::SetCursor(LoadAppCursor(kIBeamCursorId));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

BOOL CEditStyled::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    (void)lParam;
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        ::SetBkColor(hdc, ToColorRef(m_backColour));
        ::SetTextColor(hdc, ToColorRef(m_textColour));
        if (!m_hBrush)
            SetBackColor(m_backColour);
        *pResult = reinterpret_cast<LRESULT>(m_hBrush);
        return TRUE;
    }
    return FALSE;
}

void CEditStyled::OnContextMenu(CWnd* pWnd, CPoint pos)
{
    (void)pWnd;
    SetFocus();
    CMenu menu;
    if (!menu.LoadMenu(kEditMenuId))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    if (!pPopup)
        return;
    if (pos.x == -1 && pos.y == -1) {
        CRect client;
        GetClientRect(&client);
        POINT centre{client.Width() / 2, client.Height() / 2};
        ClientToScreen(&centre);
        pos = CPoint(centre.x, centre.y);
    }
    ::TrackPopupMenu(pPopup->m_hMenu, TPM_RIGHTBUTTON, pos.x, pos.y, 0, m_hWnd, nullptr);
}

void CEditStyled::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)nIndex;
    if (bSysMenu || !pPopupMenu)
        return;
    const struct {
        UINT id;
        bool (CEditStyled::*update)();
    } items[] = {
        {kEditUndoId, &CEditStyled::OnUpdateEditUndo},   {kEditCutId, &CEditStyled::OnUpdateEditCut},
        {kEditCopyId, &CEditStyled::OnUpdateEditCopy},   {kEditPasteId, &CEditStyled::OnUpdateEditPaste},
        {kEditClearId, &CEditStyled::OnUpdateEditClear}, {kEditSelectAllId, &CEditStyled::OnUpdateEditSelectAll},
    };
    for (const auto& item : items)
        pPopupMenu->EnableMenuItem(item.id, MF_BYCOMMAND | ((this->*item.update)() ? MF_ENABLED : MF_GRAYED));
}

BOOL CEditStyled::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kEditUndoId: OnEditUndo(); return TRUE;
    case kEditCutId: OnEditCut(); return TRUE;
    case kEditCopyId: OnEditCopy(); return TRUE;
    case kEditPasteId: OnEditPaste(); return TRUE;
    case kEditClearId: OnEditClear(); return TRUE;
    case kEditSelectAllId: OnEditSelectAll(); return TRUE;
    default: return CEdit::OnCommand(wParam, lParam);
    }
}

void CEditStyled::OnEditUndo() { Undo(); }
void CEditStyled::OnEditCut() { Cut(); }
void CEditStyled::OnEditCopy() { Copy(); }
void CEditStyled::OnEditPaste() { Paste(); }
void CEditStyled::OnEditClear() { Clear(); }
void CEditStyled::OnEditSelectAll() { SetSel(0, -1); }
bool CEditStyled::OnUpdateEditUndo() { return CanUndo() && !IsReadOnly(); }
bool CEditStyled::OnUpdateEditCut() { return HasSelection() && !IsReadOnly(); }
bool CEditStyled::OnUpdateEditCopy() { return HasSelection(); }
bool CEditStyled::OnUpdateEditPaste() { return ::IsClipboardFormatAvailable(CF_TEXT) && !IsReadOnly(); }

bool CEditStyled::OnUpdateEditSelectAll()
{
    const int length = static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
    int start = 0, end = 0;
    GetSel(start, end);
    return length > 0 && !(start == 0 && end == length);
}

// ---- CEditAutoClose -----------------------------------------------------------------------------

CEditAutoClose::~CEditAutoClose()
{
    if (s_pCurrentEdit == this) {
        s_pCurrentEdit = nullptr;
        RemoveMouseHook();
    }
}

CEditAutoClose* CEditAutoClose::GetCurrent() { return s_pCurrentEdit; }

int CEditAutoClose::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEditStyled::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_ended = 0;
    return 0;
}

void CEditAutoClose::OnSetFocus(CWnd* pOldWnd)
{
    CEditStyled::OnSetFocus(pOldWnd);
    if (s_pCurrentEdit && s_pCurrentEdit != this)
        s_pCurrentEdit->ReturnFocus();
    m_hPrevFocus = pOldWnd ? pOldWnd->m_hWnd : nullptr;
    s_pCurrentEdit = this;
    if (!s_hMouseHook)
        s_hMouseHook = ::SetWindowsHookEx(WH_MOUSE, &CEditAutoClose::MouseHookProc, nullptr, ::GetCurrentThreadId());
    GetWindowText(m_startText);
}

void CEditAutoClose::OnKillFocus(CWnd* pNewWnd)
{
    CEditStyled::OnKillFocus(pNewWnd);
    EndEdit(false, false);
}

BOOL CEditAutoClose::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    (void)nFlags, (void)zDelta, (void)pt;
    return TRUE;
}

void CEditAutoClose::ReturnFocus()
{
    if (m_hPrevFocus && ::IsWindow(m_hPrevFocus))
        ::SetFocus(m_hPrevFocus);
    else if (m_hWnd && ::GetParent(m_hWnd))
        ::SetFocus(::GetParent(m_hWnd));
    else
        ::SetFocus(nullptr);
}

bool CEditAutoClose::FilterKeyDown(UINT nChar)
{
    if ((nChar == VK_TAB || nChar == VK_RETURN) && !(GetStyle() & ES_MULTILINE)) {
        if (CanFinishEdit())
            EndEdit(nChar == VK_TAB, false);
        return true;
    }
    if (nChar == VK_ESCAPE) {
        SetWindowText(m_startText);
        EndEdit(false, false);
        return true;
    }
    return CEditStyled::FilterKeyDown(nChar);
}

LRESULT CEditAutoClose::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The characters of the keys that ended the edit are not typed into it.
    if (message == WM_CHAR && m_ended)
        return 0;
    return CEditStyled::WindowProc(message, wParam, lParam);
}

BOOL CEditAutoClose::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        OnTextChanged();
        *pResult = 0;
        return TRUE;
    }
    return CEditStyled::OnChildNotify(message, wParam, lParam, pResult);
}

void CEditAutoClose::OnTextChanged()
{
    if (!m_pOwner || !m_hWnd)
        return;
    CString text;
    GetWindowText(text);
    m_pOwner->OnEditChanged(text);
}

void CEditAutoClose::EndEdit(bool bTab, bool bSecond)
{
    m_hPrevFocus = nullptr;
    if (s_pCurrentEdit == this)
        s_pCurrentEdit = nullptr;
    RemoveMouseHook();
    if (m_ended)
        return;
    m_ended = 1;
    CString text;
    if (m_hWnd) {
        GetWindowText(text);
        DestroyWindow();
    }
    NotifyEditFinished(text, bTab, bSecond);
}

void CEditAutoClose::NotifyEditFinished(const CString& text, bool bTab, bool bSecond)
{
    if (m_pOwner)
        m_pOwner->OnEditFinished(m_startText, text, bTab, bSecond);
}

LRESULT CEditAutoClose::MouseHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    const bool press = wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_MBUTTONDOWN ||
                       wParam == WM_NCLBUTTONDOWN || wParam == WM_NCRBUTTONDOWN || wParam == WM_NCMBUTTONDOWN;
    const MOUSEHOOKSTRUCT* pInfo = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    if (nCode >= 0 && press && pInfo && s_pCurrentEdit && !::GetCapture()) {
        if (::WindowFromPoint(pInfo->pt) != s_pCurrentEdit->m_hWnd)
            s_pCurrentEdit->ReturnFocus();
    }
    return ::CallNextHookEx(s_hMouseHook, nCode, wParam, lParam);
}
