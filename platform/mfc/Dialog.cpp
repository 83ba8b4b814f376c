#include "platform/mfc/Dialog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/Check.h"
#include "platform/win32/DebugOutput.h"

// ---- data exchange ----
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (!h)
        Fail();
    return h;
}

namespace {

CString TextOf(HWND h)
{
    CString s;
    CWnd::FromHandle(h)->GetWindowText(s);
    return s;
}

// Reads a whole number; false (and the user told) for anything else.
template <class T>
bool ReadNumber(CDataExchange* pDX, HWND h, T& value, const char* pszPrompt)
{
    const std::string text = TextOf(h).str();
    const char* p = text.c_str();
    char* pEnd = nullptr;
    errno = 0;
    if constexpr (std::is_floating_point_v<T>) {
        const double d = std::strtod(p, &pEnd);
        while (pEnd && (*pEnd == ' ' || *pEnd == '\t'))
            ++pEnd;
        if (pEnd == p || *pEnd || errno == ERANGE) {
            AfxMessageBox(pszPrompt, MB_ICONEXCLAMATION);
            pDX->Fail();
            return false;
        }
        value = static_cast<T>(d);
    } else {
        BOOL bOk = FALSE;
        const UINT v = ::GetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, ::GetDlgCtrlID(h), &bOk, std::is_signed_v<T>);
        if (!bOk) {
            AfxMessageBox(pszPrompt, MB_ICONEXCLAMATION);
            pDX->Fail();
            return false;
        }
        value = std::is_signed_v<T> ? static_cast<T>(static_cast<int>(v)) : static_cast<T>(v);
    }
    return true;
}

void SetText(HWND h, const std::string& s) { ::SetWindowText(h, s.c_str()); }

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        value = TextOf(h);
    else
        ::SetWindowText(h, value.GetString());
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    if (HWND h = pDX->PrepareCtrl(nIDC))
        pDX->m_bSaveAndValidate ? (void)ReadNumber(pDX, h, value, "Please enter an integer.") : SetText(h, std::to_string(value));
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    if (HWND h = pDX->PrepareCtrl(nIDC))
        pDX->m_bSaveAndValidate ? (void)ReadNumber(pDX, h, value, "Please enter a positive integer.")
                                : SetText(h, std::to_string(value));
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    if (HWND h = pDX->PrepareCtrl(nIDC))
        pDX->m_bSaveAndValidate ? (void)ReadNumber(pDX, h, value, "Please enter an integer.") : SetText(h, std::to_string(value));
}

namespace {

std::string FormatFloat(double v, int digits)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    if (HWND h = pDX->PrepareCtrl(nIDC))
        pDX->m_bSaveAndValidate ? (void)ReadNumber(pDX, h, value, "Please enter a number.") : SetText(h, FormatFloat(value, 6));
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    if (HWND h = pDX->PrepareCtrl(nIDC))
        pDX->m_bSaveAndValidate ? (void)ReadNumber(pDX, h, value, "Please enter a number.") : SetText(h, FormatFloat(value, 15));
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    // The group runs from this button to the next control that starts a group.
    for (HWND c = h; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (c != h && (::GetWindowLongPtr(c, GWL_STYLE) & WS_GROUP))
            break;
        if (!(::SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessage(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(h);
        return;
    }
    // The item that starts with the text is selected; the text is kept in any case.
    const LRESULT i = ::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
    if (i == CB_ERR)
        ::SetWindowText(h, value.GetString());
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h && !rControl.SubclassWindow(h))
        pDX->Fail();
}

// ---- CDialog ----
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pParentWnd(pParentWnd)
{
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

bool CDialog::LoadTemplate()
{
    if (!m_bTemplateLoaded && m_lpszTemplateName)
        m_bTemplateLoaded = LoadDialogTemplate(m_lpszTemplateName, m_template);
    return m_bTemplateLoaded;
}

INT_PTR CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    // Bound here, so that OnInitDialog and every later message reach the object.
    auto* p = reinterpret_cast<CDialog*>(lParam);
    if (!CWnd::FromHandlePermanent(hWnd))
        p->SubclassWindow(hWnd);
    return p->OnInitDialog();
}

INT_PTR CDialog::DoModal()
{
    if (!IsUserInterfaceThread()) {
        OutputDebugString("CDialog::DoModal>on the user-interface thread\r\n");
        return IDCANCEL;
    }
    if (!LoadTemplate() || m_hWnd)
        return -1;
    HWND hOwner = SafeHwnd(m_pParentWnd);
    if (!hOwner)
        hOwner = ::GetActiveWindow();
    m_bModal = true;
    SDialogTemplate tpl = m_template;
    tpl.style &= ~WS_VISIBLE;   // shown by the modal loop
    HWND hDlg = CreateDialogFromTemplate(tpl, hOwner, &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    if (!hDlg) {
        m_bModal = false;
        return -1;
    }
    const INT_PTR r = RunModalDialog(hDlg, hOwner);
    m_bModal = false;
    if (::IsWindow(hDlg))
        ::DestroyWindow(hDlg);
    return r;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && !m_nIDHelp)
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    m_bTemplateLoaded = false;
    if (!LoadTemplate())
        return FALSE;
    return CreateIndirect(m_template, pParentWnd);
}

BOOL CDialog::CreateIndirect(const SDialogTemplate& tpl, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    m_pParentWnd = pParentWnd;
    m_template = tpl;
    m_bTemplateLoaded = true;
    return CreateDialogFromTemplate(tpl, SafeHwnd(pParentWnd), &CDialog::DialogProc, reinterpret_cast<LPARAM>(this)) !=
           nullptr;
}

void CDialog::EndDialog(int nResult)
{
    if (m_bModal)
        ::EndDialog(m_hWnd, nResult);
    else
        ShowWindow(SW_HIDE);   // a modeless dialog is hidden; its owner destroys it
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!m_hWnd)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl)
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}

void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam))
            return 0;
        const UINT code = HIWORD(wParam);
        if (code == BN_CLICKED || lParam == 0) {
            if (LOWORD(wParam) == IDOK) {
                OnOK();
                return 0;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                OnCancel();
                return 0;
            }
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || (GetStyle() & WS_CHILD))
        return FALSE;
    return ::IsDialogMessage(m_hWnd, pMsg);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    nStartChar = static_cast<int>(a);
    nEndChar = static_cast<int>(b);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    const int n = GetLBTextLen(nIndex);
    if (n < 0) {
        rString = CString();
        return;
    }
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    rString = CString(buf);
}

LONG CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(lpszItem);
    return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}
