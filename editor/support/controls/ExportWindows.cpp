#include "editor/support/controls/ExportWindows.h"

#include "engine/Synth.h"
#include "plugin/AppSettings.h"

namespace {

HWND s_hPumpedDialog = nullptr;

// Keeps the progress window answering while the writer runs on this thread.
bool PumpProgressWindow()
{
    MSG m;
    if (!::PeekMessage(&m, nullptr, 0, WM_SYSCOMMAND, PM_REMOVE))
        return false;
    if (!s_hPumpedDialog || !::IsWindow(s_hPumpedDialog) || !::IsDialogMessage(s_hPumpedDialog, &m)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
    }
    return true;
}

}  // namespace

BOOL COverwriteFileDlg::OnInitDialog()
{
    m_header.Attach(kIdOverwriteText, this);
    return CDialog::OnInitDialog();
}

void COverwriteFileDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, kIdOverwriteText, m_text);
    DDX_Check(pDX, kIdOverwriteDontAsk, m_nDontAsk);
}

bool ConfirmOverwrite(const CString& path)
{
    CAppSettings& settings = GetAppSettings();
    if (!settings.m_bWarnOverwrites)
        return true;
    COverwriteFileDlg dlg(path);
    if (dlg.DoModal() != IDOK)
        return false;
    if (dlg.m_nDontAsk)
        settings.m_bWarnOverwrites = 0;
    return true;
}

CProgressDlg::CProgressDlg(CSynth* pSynth, CWnd* pParent) : CDialog(kIdProgressTemplate, pParent), m_pSynth(pSynth) {}

CProgressDlg::~CProgressDlg()
{
    Close();
}

BOOL CProgressDlg::Open(CLoadProgress& progress)
{
    if (!Create(kIdProgressTemplate, m_pParentWnd))
        return FALSE;
    UpdateData(FALSE);
    ShowWindow(SW_SHOW);
    UpdateWindow();
    m_pProgress = &progress;
    progress.SetProgressBar(this);
    // A pump already there (a host's, a test's) keeps its place.
    if (!GetProgressMessagePump()) {
        s_hPumpedDialog = m_hWnd;
        SetProgressMessagePump(&PumpProgressWindow);
        m_bPumpInstalled = true;
    }
    return TRUE;
}

void CProgressDlg::Close()
{
    if (m_bPumpInstalled) {
        SetProgressMessagePump(nullptr);
        s_hPumpedDialog = nullptr;
        m_bPumpInstalled = false;
    }
    if (m_pProgress) {
        m_pProgress->SetProgressBar(nullptr);
        m_pProgress = nullptr;
    }
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, kIdProgressText, m_text);
}

void CProgressDlg::OnCancel()
{
    if (m_pSynth && m_pSynth->m_pLoadProgress)
        m_pSynth->m_pLoadProgress->Cancel();
    ShowWindow(SW_HIDE);
}

void CProgressDlg::SetPos(int pos)
{
    SendDlgItemMessage(kIdProgressBar, PBM_SETPOS, static_cast<WPARAM>(pos));
}

void CProgressDlg::SetRange32(int lower, int upper)
{
    SendDlgItemMessage(kIdProgressBar, PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
