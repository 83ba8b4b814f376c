#include "platform/mfc/FileDialog.h"

#include <vector>

#include "platform/mfc/Wnd.h"
#include "platform/win32/MessageSink.h"

namespace {

size_t NameStart(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog != FALSE), m_defExt(lpszDefExt ? lpszDefExt : ""),
      m_fileName(lpszFileName ? lpszFileName : ""), m_filter(lpszFilter ? lpszFilter : ""), m_pParent(pParentWnd)
{
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal()
{
    CommonDialogRecord r;
    r.kind = m_bOpen ? ECommonDialog::OpenFile : ECommonDialog::SaveFile;
    r.hWndOwner = SafeHwnd(m_pParent);
    r.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    r.filter = m_filter;
    r.defaultExt = m_defExt;
    r.initialFolder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
    r.initialName = m_fileName;
    r.flags = m_ofn.Flags;
    const CommonDialogAnswer a = RunCommonDialog(r);
    if (!a.bOk)
        return IDCANCEL;
    m_path = a.path;
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    const std::string& p = m_path.str();
    return CString(p.substr(NameStart(p)));
}

CString CFileDialog::GetFileExt() const
{
    const std::string name = GetFileName().str();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? CString() : CString(name.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const
{
    const std::string name = GetFileName().str();
    const size_t dot = name.rfind('.');
    return CString(dot == std::string::npos ? name : name.substr(0, dot));
}

CString CFileDialog::GetFolderPath() const
{
    const std::string& p = m_path.str();
    const size_t start = NameStart(p);
    return CString(start == 0 ? std::string() : p.substr(0, start > 1 ? start - 1 : start));
}

CFolderPickerDialog::CFolderPickerDialog(LPCSTR lpszFolder, DWORD dwFlags, CWnd* pParentWnd)
    : CFileDialog(TRUE, nullptr, nullptr, dwFlags, nullptr, pParentWnd)
{
    m_fileName = lpszFolder ? lpszFolder : "";
}

INT_PTR CFolderPickerDialog::DoModal()
{
    CommonDialogRecord r;
    r.kind = ECommonDialog::Folder;
    r.hWndOwner = SafeHwnd(m_pParent);
    r.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    r.initialFolder = m_fileName;
    r.flags = m_ofn.Flags;
    const CommonDialogAnswer a = RunCommonDialog(r);
    if (!a.bOk || a.path.IsEmpty())
        return IDCANCEL;
    m_path = a.path;
    return IDOK;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : m_pParent(pParentWnd)
{
    m_cc.rgbResult = clrInit;
    m_cc.Flags = dwFlags | CC_RGBINIT;
    m_cc.lpCustColors = GetSavedCustomColors();
}

COLORREF* CColorDialog::GetSavedCustomColors()
{
    static COLORREF s_colours[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                     0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    return s_colours;
}

INT_PTR CColorDialog::DoModal()
{
    CommonDialogRecord r;
    r.kind = ECommonDialog::Colour;
    r.hWndOwner = SafeHwnd(m_pParent);
    r.flags = m_cc.Flags;
    r.colour = m_cc.rgbResult & 0xFFFFFF;
    r.pCustomColours = m_cc.lpCustColors;
    const CommonDialogAnswer a = RunCommonDialog(r);
    if (!a.bOk)
        return IDCANCEL;
    m_cc.rgbResult = a.colour & 0xFFFFFF;
    return IDOK;
}

namespace {

std::vector<HCURSOR>& SavedCursors()
{
    static auto* s_p = new std::vector<HCURSOR>;
    return *s_p;
}

}  // namespace

void BeginWaitCursor() { SavedCursors().push_back(SetCursor(LoadCursor(nullptr, IDC_WAIT))); }

void EndWaitCursor()
{
    auto& saved = SavedCursors();
    if (saved.empty())
        return;
    SetCursor(saved.back());
    saved.pop_back();
}

CWaitCursor::CWaitCursor() { BeginWaitCursor(); }
CWaitCursor::~CWaitCursor() { EndWaitCursor(); }
void CWaitCursor::Restore() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
