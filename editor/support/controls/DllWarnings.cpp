#include "editor/support/controls/DllWarnings.h"

#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "plugin/AppSettings.h"

BOOL CDLLWarningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_link.Attach(kIdDllLink, this);
    return TRUE;
}

void CDLLWarningDlg::OnOK()
{
    m_nDontShow = IsDlgButtonChecked(kIdDllDontShow) == BST_CHECKED ? 1 : 0;
    EndDialog(IDOK);
}

BOOL CDLLWarningDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kIdDllLink && HIWORD(wParam) == STN_CLICKED) {
        m_link.OnClicked();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

HBRUSH CDLLWarningDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (pWnd && m_link.m_hWnd && pWnd->m_hWnd == m_link.m_hWnd) {
        if (HBRUSH hBrush = m_link.CtlColor(pDC))
            return hBrush;
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CollectDllWarnings(CInstCustom* pModule, int& shown, int& switchedOff)
{
    if (!pModule || pModule->GetModuleContents().GetInstCount() == 0)
        return;
    // A copy: a notice runs a message loop, and nothing may change the list under the walk.
    const std::vector<CInst*> insts = pModule->GetModuleContents().GetInsts();
    for (CInst* pInst : insts) {
        if ((shown & kDllKindMask) == kDllKindMask)
            return;
        if (!pInst)
            continue;
        if (pInst->IsModule()) {
            CollectDllWarnings(static_cast<CInstCustom*>(pInst), shown, switchedOff);
            continue;
        }
        const int kinds = pInst->GetDeviceQuery() & kDllKindMask & ~shown;
        for (int bit = 0; bit < 9; ++bit) {
            if (!(kinds & (1 << bit)))
                continue;
            CDLLWarningDlg notice(kDllNoticeTemplates[bit]);
            if (notice.DoModal() == IDOK && notice.m_nDontShow)
                switchedOff |= 1 << bit;
            shown |= 1 << bit;
        }
    }
}

bool CInstCustom::ShowDllWarnings()
{
    CAppSettings& settings = GetAppSettings();
    int shown = settings.m_nHideDllWarning;
    int switchedOff = settings.m_nHideDllWarning;
    CollectDllWarnings(this, shown, switchedOff);
    if (switchedOff != settings.m_nHideDllWarning) {
        settings.m_nHideDllWarning = switchedOff;
        settings.Save();
    }
    return shown != 0;
}
