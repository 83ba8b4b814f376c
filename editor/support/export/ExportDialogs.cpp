#include "editor/support/export/ExportDialogs.h"

#include <cstdlib>

#include "platform/mfc/FileDialog.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Icons.h"
#include "plugin/AppInfo.h"
#include "plugin/Paths.h"

namespace {

// ---- executable dialog ids
enum {
    kIdExeExport = 8707,      // 8708: 64-bit
    kIdExeIcon = 8709,        // 8710
    kIdExeIconChoose = 8711,  // 8712
    kIdExeIconDefault = 8713, // 8714
    kIdExeFolder = 8715,      // 8716
    kIdExeBrowse = 8717,      // 8718
    kIdExeName = 8719,
    kIdExeFullScreen = 8720,
    kIdExeEscapeQuits = 8721,
    kIdExeContextMenu = 8722,
    kIdExeLaunch = 8723,      // 8724
    kIdExePack = 8725,
    kIdExeEmbedModules = 8726,
    kIdExeDeviceMenu = 8727,
    kIdExeWaveTables = 8728,
    kIdExeStartAudio = 8729,
    kIdExeLoadingScreen = 8730,
    kIdExeRubyCombo = 8731,
    kIdExeRubyCheck = 8732,
    kIdExeNo32Bit = 8733,
};

// ---- VST 2 page ids
enum {
    kIdV2RubyCombo = 8901,
    kIdV2RubyCheck = 8902,
    kIdV2Export = 8907,   // 8908
    kIdV2Name = 8909,
    kIdV2Kind = 8910,
    kIdV2Vendor = 8912,
    kIdV2Version = 8913,
    kIdV2Folder = 8914,   // 8915
    kIdV2Browse = 8916,   // 8917
    kIdV2Id = 8918,
    kIdV2Generate = 8919,
    kIdV2WaveTables = 8920,
    kIdV2EmbedModules = 8921,
    kIdV2Launch = 8922,   // 8923
    kIdV2Finish = 8924,
    kIdV2No32Bit = 8925,
};

// ---- VST 3 page ids
enum {
    kIdV3RubyCombo = 9001,
    kIdV3RubyCheck = 9002,
    kIdV3Export = 9007,   // 9008
    kIdV3Name = 9009,
    kIdV3Category = 9010,
    kIdV3Vendor = 9012,
    kIdV3Version = 9013,
    kIdV3Folder = 9014,   // 9015
    kIdV3Browse = 9016,   // 9017
    kIdV3Email = 9018,
    kIdV3Url = 9019,
    kIdV3ClassId = 9020,
    kIdV3NewClassId = 8921,
    kIdV3WaveTables = 9022,
    kIdV3EmbedModules = 9023,
    kIdV3Launch = 9024,   // 9025
    kIdV3Resizing = 9026,
    kIdV3Finish = 9027,
    kIdV3No32Bit = 9028,
};

const char kBrowseTitle[] = "Please select a folder and press 'OK'.";

void DDX_Flag(CDataExchange* pDX, int nID, BYTE& flag)
{
    int value = flag ? 1 : 0;
    DDX_Check(pDX, nID, value);
    flag = value ? 1 : 0;
}

// Decimal text; what does not read as a number is 0.
void DDX_IntText(CDataExchange* pDX, int nID, int& value)
{
    CString text;
    if (!pDX->m_bSaveAndValidate)
        text.Format("%d", value);
    DDX_Text(pDX, nID, text);
    if (pDX->m_bSaveAndValidate)
        value = std::atoi(text.GetString());
}

// The controls each target has of its own: export check, folder and launch check.
template <class TRecord>
void DDX_Variants(CDataExchange* pDX, TRecord (&records)[2], int nExport, int nFolder, int nLaunch)
{
    for (int v = 0; v < 2; ++v) {
        DDX_Flag(pDX, nExport + v, records[v].m_bExport);
        DDX_Text(pDX, nFolder + v, records[v].m_folder);
        DDX_Flag(pDX, nLaunch + v, records[v].m_bLaunch);
    }
}

void DDX_ComboIndex(CDataExchange* pDX, int nID, DWORD& value)
{
    int index = static_cast<int>(value);
    DDX_CBIndex(pDX, nID, index);
    if (pDX->m_bSaveAndValidate && index >= 0)
        value = static_cast<DWORD>(index);
}

void DDX_RubyLibraries(CDataExchange* pDX, int nCombo, int nCheck, int& value)
{
    int index = RubyLibrariesIndex(value);
    int check = RubyLibrariesCheck(value);
    DDX_CBIndex(pDX, nCombo, index);
    DDX_Check(pDX, nCheck, check);
    if (pDX->m_bSaveAndValidate)
        value = RubyLibrariesValue(index < 0 ? 0 : index, check);
}

void FillCombo(CWnd* pDlg, int nID, std::initializer_list<CString> entries)
{
    HWND hCombo = ::GetDlgItem(pDlg->m_hWnd, nID);
    ::SendMessage(hCombo, CB_RESETCONTENT, 0, 0);
    for (const CString& entry : entries)
        ::SendMessage(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.GetString()));
}

void FillRubyCombo(CWnd* pDlg, int nID)
{
    FillCombo(pDlg, nID, {"All library files", "Only the files in use"});
}

// The note under the targets says why the 32-bit variant is disabled.
void ShowNo32BitReason(CWnd* pDlg, int nID)
{
    if (!kVariantOffered[0])
        ::SetDlgItemText(pDlg->m_hWnd, nID, kNo32BitReason);
}

void Enable(CWnd* pDlg, int nID, bool bEnable)
{
    if (HWND h = ::GetDlgItem(pDlg->m_hWnd, nID))
        ::EnableWindow(h, bEnable ? TRUE : FALSE);
}

// The variant (0 or 1) of a paired control, or -1.
int VariantOf(int nID, int nFirst)
{
    return nID == nFirst ? 0 : nID == nFirst + 1 ? 1 : -1;
}

// The dialog's exchange, with its own notifications held off while the controls are filled.
void Fill(CDialog* pDlg, bool& bFilling)
{
    bFilling = true;
    pDlg->UpdateData(FALSE);
    bFilling = false;
}

}  // namespace

bool BrowseForFolder(CWnd* pOwner, CString& path)
{
    char name[MAX_PATH] = {};
    BROWSEINFO info{};
    info.hwndOwner = pOwner ? pOwner->m_hWnd : nullptr;
    info.pszDisplayName = name;
    info.lpszTitle = kBrowseTitle;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&info);
    if (!pidl)
        return false;
    char chosen[MAX_PATH] = {};
    const bool bOk = SHGetPathFromIDList(pidl, chosen) != FALSE;
    CoTaskMemFree(pidl);
    if (bOk)
        path = chosen;
    return bOk;
}

// ---- executable dialog

CExportExecutableDlg::CExportExecutableDlg(CInstCustom* pModule, CWnd* pParent)
    : CDialog(kIdExportExeTemplate, pParent), m_model(pModule)
{
}

CExportExecutableDlg::~CExportExecutableDlg()
{
    for (HICON& hIcon : m_hIcons) {
        if (hIcon)
            DestroyIcon(hIcon);
        hIcon = nullptr;
    }
}

BOOL CExportExecutableDlg::OnInitDialog()
{
    for (int i = 0; i < 6; ++i)
        m_headers[i].Attach(static_cast<UINT>(8701 + i), this);
    FillRubyCombo(this, kIdExeRubyCombo);
    ShowNo32BitReason(this, kIdExeNo32Bit);
    for (int v = 0; v < 2; ++v)
        SetExportIcon(v, m_model.m_records.m_exe[v].m_iconPath);
    Fill(this, m_bFilling);
    UpdateControlStates();
    return TRUE;
}

void CExportExecutableDlg::DoDataExchange(CDataExchange* pDX)
{
    CExportExeSettings (&r)[2] = m_model.m_records.m_exe;
    DDX_Variants(pDX, r, kIdExeExport, kIdExeFolder, kIdExeLaunch);
    DDX_Text(pDX, kIdExeName, r[0].m_name);
    DDX_Flag(pDX, kIdExeFullScreen, r[0].m_bFullScreen);
    DDX_Flag(pDX, kIdExeEscapeQuits, r[0].m_bEscapeQuits);
    DDX_Flag(pDX, kIdExeContextMenu, r[0].m_bContextMenu);
    DDX_Flag(pDX, kIdExePack, r[0].m_bPack);
    DDX_Flag(pDX, kIdExeEmbedModules, r[0].m_bEmbedModules);
    DDX_Flag(pDX, kIdExeDeviceMenu, r[0].m_bDeviceMenu);
    DDX_Flag(pDX, kIdExeWaveTables, r[0].m_bWaveTableFiles);
    DDX_Flag(pDX, kIdExeStartAudio, r[0].m_bStartAudio);
    DDX_Flag(pDX, kIdExeLoadingScreen, r[0].m_bLoadingScreen);
    DDX_RubyLibraries(pDX, kIdExeRubyCombo, kIdExeRubyCheck, r[0].m_nRubyLibraries);
    if (pDX->m_bSaveAndValidate)
        m_model.ShareFields();
}

void CExportExecutableDlg::UpdateControlStates()
{
    const SExportControlStates states = m_model.GetControlStates();
    for (int v = 0; v < 2; ++v) {
        Enable(this, kIdExeExport + v, states.bOffered[v]);
        for (int nID : {kIdExeFolder, kIdExeBrowse, kIdExeIconChoose, kIdExeIconDefault, kIdExeLaunch})
            Enable(this, nID + v, states.bVariant[v]);
    }
    Enable(this, IDOK, states.bFinish);
}

void CExportExecutableDlg::SetExportIcon(int nVariant, const CString& path)
{
    CExportExeSettings& record = m_model.m_records.m_exe[nVariant];
    record.m_iconPath = path.IsEmpty() ? GetIconFilePath() : path;
    HICON hIcon = record.m_iconPath.IsEmpty() ? nullptr : ExtractIcon(nullptr, record.m_iconPath.GetString(), 0);
    if (!hIcon) {
        record.m_iconPath = GetIconFilePath();
        hIcon = record.m_iconPath.IsEmpty() ? nullptr : ExtractIcon(nullptr, record.m_iconPath.GetString(), 0);
    }
    SendDlgItemMessage(kIdExeIcon + nVariant, STM_SETICON, reinterpret_cast<WPARAM>(hIcon));
    if (m_hIcons[nVariant])
        DestroyIcon(m_hIcons[nVariant]);
    m_hIcons[nVariant] = hIcon;
}

void CExportExecutableDlg::ChooseIcon(int nVariant)
{
    CFileDialog dlg(TRUE, ".ico", "myicon.ico", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING,
                    "Icon Files (*.ico)|*.ico||", this);
    dlg.m_ofn.lpstrTitle = "Select an icon for your application";
    if (dlg.DoModal() != IDOK)
        return;
    const CString path = dlg.GetPathName();
    if (FileExists(path))
        SetExportIcon(nVariant, path);
}

BOOL CExportExecutableDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (m_bFilling)
        return CDialog::OnCommand(wParam, lParam);
    if (code == EN_CHANGE && (nID == kIdExeName || VariantOf(nID, kIdExeFolder) >= 0)) {
        UpdateData(TRUE);
        UpdateControlStates();
        return TRUE;
    }
    if (code == EN_KILLFOCUS && VariantOf(nID, kIdExeFolder) >= 0) {
        UpdateData(TRUE);
        StripTrailingBackslash(m_model.m_records.m_exe[VariantOf(nID, kIdExeFolder)].m_folder);
        Fill(this, m_bFilling);
        UpdateControlStates();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    if (VariantOf(nID, kIdExeExport) >= 0) {
        UpdateData(TRUE);
        UpdateControlStates();
        return TRUE;
    }
    if (int v = VariantOf(nID, kIdExeIconChoose); v >= 0) {
        ChooseIcon(v);
        return TRUE;
    }
    if (int v = VariantOf(nID, kIdExeIconDefault); v >= 0) {
        SetExportIcon(v, CString());
        return TRUE;
    }
    if (int v = VariantOf(nID, kIdExeBrowse); v >= 0) {
        UpdateData(TRUE);
        if (BrowseForFolder(this, m_model.m_records.m_exe[v].m_folder)) {
            Fill(this, m_bFilling);
            UpdateControlStates();
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CExportExecutableDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_model.StripFolders();
    Fill(this, m_bFilling);
    UpdateData(TRUE);
    // A disabled OK button can still be reached by Enter.
    if (!m_model.GetControlStates().bFinish)
        return;
    m_model.Confirm();
    EndDialog(IDOK);
}

// ---- plug-in pages

void CExportVstTabBase::UpdateStates(const SExportControlStates& states)
{
    const SPageIds& ids = Ids();
    for (int v = 0; v < 2; ++v) {
        Enable(this, ids.exportCheck[v], states.bOffered[v]);
        Enable(this, ids.folder[v], states.bVariant[v]);
        Enable(this, ids.browse[v], states.bVariant[v]);
        Enable(this, ids.launch[v], states.bVariant[v]);
    }
    Enable(this, ids.exportButton, states.bFinish);
}

BOOL CExportVstTabBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (m_bFilling)
        return CDialog::OnCommand(wParam, lParam);
    const SPageIds& ids = Ids();
    const int nFolder = VariantOf(nID, ids.folder[0]);
    if (code == EN_CHANGE && (nID == ids.name || nFolder >= 0)) {
        UpdateData(TRUE);
        UpdateControlStates();
        return TRUE;
    }
    if (code == EN_KILLFOCUS && nFolder >= 0) {
        UpdateData(TRUE);
        StripTrailingBackslash(*Folders(nFolder));
        m_pOwner->m_model.ShareFields();
        Fill(this, m_bFilling);
        UpdateControlStates();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    if (VariantOf(nID, ids.exportCheck[0]) >= 0) {
        UpdateData(TRUE);
        UpdateControlStates();
        return TRUE;
    }
    if (int v = VariantOf(nID, ids.browse[0]); v >= 0) {
        UpdateData(TRUE);
        if (BrowseForFolder(this, *Folders(v))) {
            Fill(this, m_bFilling);
            UpdateControlStates();
        }
        return TRUE;
    }
    if (nID == ids.exportButton) {
        FinishPage();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

HBRUSH CExportVstTabBase::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_DLG && nCtlColor != CTLCOLOR_STATIC && nCtlColor != CTLCOLOR_BTN)
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkColor(::GetSysColor(COLOR_WINDOW));
    return ::GetSysColorBrush(COLOR_WINDOW);
}

void CExportVstTabBase::OnCancel()
{
    m_pOwner->OnCancel();
}

void CExportVstTabBase::FinishPage()
{
    if (!UpdateData(TRUE))
        return;
    for (int v = 0; v < 2; ++v)
        StripTrailingBackslash(*Folders(v));
    Fill(this, m_bFilling);
    UpdateData(TRUE);
    UpdateControlStates();
    HWND hButton = ::GetDlgItem(m_hWnd, Ids().exportButton);
    if (hButton && !::IsWindowEnabled(hButton))
        return;
    m_pOwner->FinishExport(Ids().resultCode);
}

const CExportVstTabBase::SPageIds& CExportVst2Tab::Ids() const
{
    static const SPageIds ids{{kIdV2Export, kIdV2Export + 1}, {kIdV2Folder, kIdV2Folder + 1},
                              {kIdV2Browse, kIdV2Browse + 1}, {kIdV2Launch, kIdV2Launch + 1},
                              kIdV2Name, kIdV2Finish, 1};
    return ids;
}

CString* CExportVst2Tab::Folders(int nVariant)
{
    return &m_pOwner->m_model.m_records.m_vst2[nVariant].m_folder;
}

BOOL CExportVst2Tab::OnInitDialog()
{
    for (int i = 0; i < 4; ++i)
        m_headers[i].Attach(static_cast<UINT>(8903 + i), this);
    FillCombo(this, kIdV2Kind, {"Fx", "Instrument"});
    FillRubyCombo(this, kIdV2RubyCombo);
    ShowNo32BitReason(this, kIdV2No32Bit);
    Fill(this, m_bFilling);
    if (m_pOwner->m_model.m_records.m_vst2[0].m_pluginId.IsEmpty())
        GenerateVst2UniqueId();
    UpdateControlStates();
    return TRUE;
}

void CExportVst2Tab::DoDataExchange(CDataExchange* pDX)
{
    CExportVst2Settings (&r)[2] = m_pOwner->m_model.m_records.m_vst2;
    DDX_Variants(pDX, r, kIdV2Export, kIdV2Folder, kIdV2Launch);
    DDX_Text(pDX, kIdV2Name, r[0].m_pluginName);
    DDX_ComboIndex(pDX, kIdV2Kind, r[0].m_nExportType);
    DDX_Text(pDX, kIdV2Vendor, r[0].m_vendor);
    DDX_IntText(pDX, kIdV2Version, r[0].m_nVersion);
    DDX_Text(pDX, kIdV2Id, r[0].m_pluginId);
    DDX_Flag(pDX, kIdV2WaveTables, r[0].m_bWaveTableFiles);
    DDX_Flag(pDX, kIdV2EmbedModules, r[0].m_bEmbedModules);
    DDX_RubyLibraries(pDX, kIdV2RubyCombo, kIdV2RubyCheck, r[0].m_nRubyLibraries);
    if (pDX->m_bSaveAndValidate)
        m_pOwner->m_model.ShareFields();
}

BOOL CExportVst2Tab::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!m_bFilling && LOWORD(wParam) == kIdV2Generate && HIWORD(wParam) == BN_CLICKED) {
        GenerateVst2UniqueId();
        return TRUE;
    }
    return CExportVstTabBase::OnCommand(wParam, lParam);
}

void CExportVst2Tab::UpdateControlStates()
{
    UpdateStates(m_pOwner->m_model.GetVst2States());
}

void CExportVst2Tab::GenerateVst2UniqueId()
{
    UpdateData(TRUE);
    m_pOwner->m_model.GenerateVst2Id();
    Fill(this, m_bFilling);
}

const CExportVstTabBase::SPageIds& CExportVst3Tab::Ids() const
{
    static const SPageIds ids{{kIdV3Export, kIdV3Export + 1}, {kIdV3Folder, kIdV3Folder + 1},
                              {kIdV3Browse, kIdV3Browse + 1}, {kIdV3Launch, kIdV3Launch + 1},
                              kIdV3Name, kIdV3Finish, 3};
    return ids;
}

CString* CExportVst3Tab::Folders(int nVariant)
{
    return &m_pOwner->m_model.m_records.m_vst3[nVariant].m_folder;
}

BOOL CExportVst3Tab::OnInitDialog()
{
    for (int i = 0; i < 4; ++i)
        m_headers[i].Attach(static_cast<UINT>(9003 + i), this);
    HWND hCategory = ::GetDlgItem(m_hWnd, kIdV3Category);
    ::SendMessage(hCategory, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kVstCategoryCount; ++i)
        ::SendMessage(hCategory, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetVstCategoryName(i).GetString()));
    FillRubyCombo(this, kIdV3RubyCombo);
    ShowNo32BitReason(this, kIdV3No32Bit);
    Fill(this, m_bFilling);
    if (IsZeroClassId(m_pOwner->m_model.m_records.m_vst3[0].m_classId))
        NewVst3ClassId();
    UpdateControlStates();
    return TRUE;
}

void CExportVst3Tab::DoDataExchange(CDataExchange* pDX)
{
    CExportVst3Settings (&r)[2] = m_pOwner->m_model.m_records.m_vst3;
    DDX_Variants(pDX, r, kIdV3Export, kIdV3Folder, kIdV3Launch);
    DDX_Text(pDX, kIdV3Name, r[0].m_pluginName);
    DDX_ComboIndex(pDX, kIdV3Category, r[0].m_nExportType);
    DDX_Text(pDX, kIdV3Vendor, r[0].m_vendor);
    DDX_IntText(pDX, kIdV3Version, r[0].m_nVersion);
    DDX_Text(pDX, kIdV3Email, r[0].m_email);
    DDX_Text(pDX, kIdV3Url, r[0].m_url);
    CString classId = ClassIdToText(r[0].m_classId);
    DDX_Text(pDX, kIdV3ClassId, classId);
    if (pDX->m_bSaveAndValidate)
        ClassIdFromText(classId, r[0].m_classId);
    DDX_Flag(pDX, kIdV3WaveTables, r[0].m_bWaveTableFiles);
    DDX_Flag(pDX, kIdV3EmbedModules, r[0].m_bEmbedModules);
    DDX_Flag(pDX, kIdV3Resizing, r[0].m_bEditorResizing);
    DDX_RubyLibraries(pDX, kIdV3RubyCombo, kIdV3RubyCheck, r[0].m_nRubyLibraries);
    if (pDX->m_bSaveAndValidate)
        m_pOwner->m_model.ShareFields();
}

BOOL CExportVst3Tab::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!m_bFilling && LOWORD(wParam) == kIdV3NewClassId && HIWORD(wParam) == BN_CLICKED) {
        NewVst3ClassId();
        return TRUE;
    }
    return CExportVstTabBase::OnCommand(wParam, lParam);
}

void CExportVst3Tab::UpdateControlStates()
{
    UpdateStates(m_pOwner->m_model.GetVst3States());
}

void CExportVst3Tab::NewVst3ClassId()
{
    UpdateData(TRUE);
    m_pOwner->m_model.NewClassId();
    Fill(this, m_bFilling);
}

// ---- plug-in dialog

CExportVst::CExportVst(CInstCustom* pModule, CWnd* pParent)
    : CDialog(kIdExportVstTemplate, pParent), m_model(pModule), m_vst2(this), m_vst3(this)
{
}

BOOL CExportVst::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tab.SubclassDlgItem(kIdExportVstTab, this);
    m_nShown = m_model.GetInitialPage();
    AddPage(&m_vst2, "VST2");
    AddPage(&m_vst3, "VST3");
    m_tab.SetCurSel(m_nShown);
    return TRUE;
}

void CExportVst::AddPage(CExportVstTabBase* pPage, const char* pszCaption)
{
    m_pages.push_back(pPage);
    const int nIndex = static_cast<int>(m_pages.size()) - 1;
    m_tab.InsertItem(m_tab.GetItemCount(), pszCaption);
    RECT rc;
    m_tab.GetWindowRect(&rc);
    m_tab.ScreenToClient(&rc);
    m_tab.AdjustRect(FALSE, &rc);
    pPage->CreatePage(&m_tab);
    pPage->MoveWindow(&rc);
    pPage->ShowWindow(nIndex == m_nShown ? SW_SHOW : SW_HIDE);
}

void CExportVst::ShowPage(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_pages.size()) || nIndex == m_nShown)
        return;
    m_pages[static_cast<size_t>(nIndex)]->ShowWindow(SW_SHOW);
    m_pages[static_cast<size_t>(m_nShown)]->ShowWindow(SW_HIDE);
    m_nShown = nIndex;
}

BOOL CExportVst::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    if (pHeader && static_cast<int>(wParam) == kIdExportVstTab && pHeader->code == TCN_SELCHANGE) {
        ShowPage(m_tab.GetCurSel());
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CExportVst::OnCancel()
{
    m_model.m_nResult = 0;
    EndDialog(IDCANCEL);
}

void CExportVst::FinishExport(int nResult)
{
    m_model.FinishExport(nResult, m_nShown);
    EndDialog(IDOK);
}
