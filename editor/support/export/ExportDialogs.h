#pragma once
// The two export dialogs over their models: the executable's (one page) and the plug-ins' (a tab
// control with a VST 2 and a VST 3 page). Modal, user-interface thread.

#include <vector>

#include "editor/support/controls/SmallControls.h"
#include "editor/support/export/ExportModels.h"

enum {
    kIdExportExeTemplate = 8700,
    kIdExportVstTemplate = 8800,
    kIdExportVst2Template = 8900,
    kIdExportVst3Template = 9000,
    kIdExportVstTab = 8801,
};

// The system's folder browser; on success the chosen folder is written to path.
bool BrowseForFolder(CWnd* pOwner, CString& path);

class CExportExecutableDlg : public CDialog {
public:
    explicit CExportExecutableDlg(CInstCustom* pModule, CWnd* pParent = nullptr);
    ~CExportExecutableDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

    void UpdateControlStates();
    // The record's icon (the default icon for an empty path or a file without icons) into its preview.
    void SetExportIcon(int nVariant, const CString& path);
    HICON GetPreviewIcon(int nVariant) const { return m_hIcons[nVariant]; }

    CExeExportModel m_model;

private:
    void ChooseIcon(int nVariant);
    bool m_bFilling = false;
    HICON m_hIcons[2] = {nullptr, nullptr};
    CSectionHeader m_headers[6];
};

class CExportVst;

class CExportVstTabBase : public CDialog {
public:
    CExportVstTabBase(CExportVst* pOwner, UINT nIDTemplate) : CDialog(nIDTemplate), m_pOwner(pOwner), m_nTemplate(nIDTemplate) {}
    // The page as a modeless child of the parent window.
    virtual BOOL CreatePage(CWnd* pParent) { return Create(m_nTemplate, pParent); }
    virtual void UpdateControlStates() = 0;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The page is drawn like the selected tab it belongs to, and so are its statics and buttons.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;
    void OnOK() override {}
    void OnCancel() override;

    CExportVst* m_pOwner;
    UINT m_nTemplate;

protected:
    // The page's ids: export checks, folder edits, browse buttons, launch checks, name edit and
    // the export button.
    struct SPageIds {
        int exportCheck[2], folder[2], browse[2], launch[2];
        int name;
        int exportButton;
        int resultCode;
    };
    virtual const SPageIds& Ids() const = 0;
    virtual CString* Folders(int nVariant) = 0;
    void UpdateStates(const SExportControlStates& states);
    void FinishPage();
    bool m_bFilling = false;
    CSectionHeader m_headers[4];
};

class CExportVst2Tab : public CExportVstTabBase {
public:
    explicit CExportVst2Tab(CExportVst* pOwner) : CExportVstTabBase(pOwner, kIdExportVst2Template) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateControlStates() override;
    void GenerateVst2UniqueId();

protected:
    const SPageIds& Ids() const override;
    CString* Folders(int nVariant) override;
};

class CExportVst3Tab : public CExportVstTabBase {
public:
    explicit CExportVst3Tab(CExportVst* pOwner) : CExportVstTabBase(pOwner, kIdExportVst3Template) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateControlStates() override;
    void NewVst3ClassId();

protected:
    const SPageIds& Ids() const override;
    CString* Folders(int nVariant) override;
};

class CExportVst : public CDialog {
public:
    explicit CExportVst(CInstCustom* pModule, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // The pages end the dialog; Enter does not.
    void OnOK() override {}
    void OnCancel() override;

    void AddPage(CExportVstTabBase* pPage, const char* pszCaption);
    void ShowPage(int nIndex);
    void FinishExport(int nResult);
    int GetShownPage() const { return m_nShown; }
    int GetResultCode() const { return m_model.m_nResult; }

    CVstExportModel m_model;
    CTabCtrl m_tab;
    CExportVst2Tab m_vst2;
    CExportVst3Tab m_vst3;

private:
    std::vector<CExportVstTabBase*> m_pages;
    int m_nShown = 0;
};
