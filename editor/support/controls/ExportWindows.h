#pragma once
// The two small windows of an export: the question before a file is replaced and the modeless
// progress window whose Cancel stops the archive writer. User-interface thread.

#include "core/LoadProgress.h"
#include "editor/support/controls/SmallControls.h"

class CSynth;

enum {
    kIdOverwriteTemplate = 7200,
    kIdOverwriteText = 7201,
    kIdOverwriteDontAsk = 7202,
    kIdProgressTemplate = 7400,
    kIdProgressText = 7401,
    kIdProgressBar = 7402,
};

class COverwriteFileDlg : public CDialog {
public:
    explicit COverwriteFileDlg(const CString& text, CWnd* pParent = nullptr)
        : CDialog(kIdOverwriteTemplate, pParent), m_text(text)
    {
    }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_text;
    int m_nDontAsk = 0;
    CSectionHeader m_header;
};

// The overwrite question: true at once while "Warn Overwrites" is off; otherwise the dialog,
// whose box turns the setting off when confirmed with OK.
bool ConfirmOverwrite(const CString& path);

class CProgressDlg : public CDialog, public IProgressBarControl {
public:
    explicit CProgressDlg(CSynth* pSynth, CWnd* pParent = nullptr);
    ~CProgressDlg() override;

    // Made modeless from its template and shown, its bar moved by the engine's counter.
    BOOL Open(CLoadProgress& progress);
    void Close();

    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    void OnOK() override {}

    void SetPos(int pos) override;
    void SetRange32(int lower, int upper) override;

    CString m_text;
    CSynth* m_pSynth;

private:
    CLoadProgress* m_pProgress = nullptr;
    bool m_bPumpInstalled = false;
};
