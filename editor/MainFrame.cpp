#include "editor/MainFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/InstCustom.h"
#include "editor/AudioDeviceDlg.h"
#include "editor/ComponentClipboard.h"
#include "editor/RuntimePanel.h"
#include "editor/SeqViewWnd.h"
#include "editor/support/export/ExportCommands.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "editor/support/undo/ActionManager.h"
#include "engine/AudioDeviceChoice.h"
#include "engine/DeviceStreams.h"
#include "engine/Synth.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"

namespace {

constexpr const char* kAppName = "Quarnel";
constexpr const char* kUntitled = "Untitled";
constexpr int kStatusHeight = 20;
// The toolbox pane beside the schematic window, and the splitter between them.
constexpr int kToolboxDefaultWidth = 260;
constexpr int kToolboxMinWidth = 140;
constexpr int kSchematicMinWidth = 200;
constexpr int kSplitterWidth = 5;
// The open and save dialogs' filter.
constexpr const char* kFileDialogFilter = "Schematic files (*.qnm)|*.qnm|All files (*.*)|*.*||";

struct SMenuEntry {
    UINT id;   // 0: a separator
    const char* pszText;
};

struct SMenuColumn {
    const char* pszTitle;
    std::vector<SMenuEntry> entries;
};

// The preferences that have a switch, under their own names: a check item each.
struct SPreferenceSwitch {
    const char* pszName;
    BYTE CAppSettings::*pByte;
    bool CAppSettings::*pBool;
    bool bToolbox;   // it decides which entries the toolbox lists
};
const SPreferenceSwitch kPreferenceSwitches[] = {
    {"Display exact floats", &CAppSettings::m_bDisplayExactFloats, nullptr, false},
    {"Save Positions as Bytes for conversion to V1", &CAppSettings::m_bSavePositionsAsBytes, nullptr, false},
    {"Animate modules", nullptr, &CAppSettings::m_bAnimateModules, false},
    {"Auto close properties", nullptr, &CAppSettings::m_bAutoCloseProperties, false},
    {"Warn Overwrites", &CAppSettings::m_bWarnOverwrites, nullptr, false},
    {"Enable Auto Recovery", nullptr, &CAppSettings::m_bEnableAutoRecovery, false},
    {"Show Experimental Components", &CAppSettings::m_bShowExperimental, nullptr, true},
    {"Show DMX in Toolbox", &CAppSettings::m_bShowDmx, nullptr, true},
    {"Show Gantrio in Toolbox", &CAppSettings::m_bShowGantrio, nullptr, true},
    {"Show iRacing in Toolbox", &CAppSettings::m_bShowIRacing, nullptr, true},
    {"Show LabJack in Toolbox", &CAppSettings::m_bShowLabJack, nullptr, true},
    {"Show Measurement Computing in Toolbox", &CAppSettings::m_bShowMeasurementComputing, nullptr, true},
    {"Show Netvox in Toolbox", &CAppSettings::m_bShowNetvox, nullptr, true},
    {"Show OWL in Toolbox", &CAppSettings::m_bShowOwl, nullptr, true},
    {"Show Phidgets in Toolbox", &CAppSettings::m_bShowPhidgets, nullptr, true},
    {"Show Wii in Toolbox", &CAppSettings::m_bShowWii, nullptr, true},
    {"Show XBox in Toolbox", &CAppSettings::m_bShowXBox, nullptr, true},
    {"Show Ximea in Toolbox", &CAppSettings::m_bShowXimea, nullptr, true},
};
constexpr UINT kPreferenceCount = static_cast<UINT>(std::size(kPreferenceSwitches));

const SPreferenceSwitch* FindPreference(UINT id)
{
    return id >= kCmdPreferenceFirst && id < kCmdPreferenceFirst + kPreferenceCount
               ? &kPreferenceSwitches[id - kCmdPreferenceFirst]
               : nullptr;
}

// The choices of "Recovery Save Frequency", a check item each.
struct SRecoveryFrequency {
    int seconds;
    const char* pszName;
};
const SRecoveryFrequency kRecoveryFrequencies[] = {
    {10, "Recovery Save Frequency: 10 seconds"},
    {30, "Recovery Save Frequency: 30 seconds"},
    {60, "Recovery Save Frequency: 1 minute"},
    {300, "Recovery Save Frequency: 5 minutes"},
};
constexpr UINT kRecoveryFrequencyCount = static_cast<UINT>(std::size(kRecoveryFrequencies));
static_assert(kCmdPreferenceFirst + kPreferenceCount <= kCmdRecoveryFrequencyFirst);

const SRecoveryFrequency* FindRecoveryFrequency(UINT id)
{
    return id >= kCmdRecoveryFrequencyFirst && id < kCmdRecoveryFrequencyFirst + kRecoveryFrequencyCount
               ? &kRecoveryFrequencies[id - kCmdRecoveryFrequencyFirst]
               : nullptr;
}

std::vector<SMenuEntry> OptionEntries()
{
    std::vector<SMenuEntry> entries = {{kCmdAudioDevice, "&Audio Device..."}, {0, nullptr}};
    for (UINT i = 0; i < kPreferenceCount; ++i) {
        // The toolbox's switches after the others.
        if (i > 0 && kPreferenceSwitches[i].bToolbox && !kPreferenceSwitches[i - 1].bToolbox)
            entries.push_back({0, nullptr});
        entries.push_back({kCmdPreferenceFirst + i, kPreferenceSwitches[i].pszName});
    }
    entries.push_back({0, nullptr});
    for (UINT i = 0; i < kRecoveryFrequencyCount; ++i)
        entries.push_back({kCmdRecoveryFrequencyFirst + i, kRecoveryFrequencies[i].pszName});
    return entries;
}

const std::vector<SMenuColumn>& MenuColumns()
{
    static const std::vector<SMenuColumn> columns = {
        {"&File",
         {{kCmdFileNew, "&New\tCtrl+N"},
          {kCmdFileOpen, "&Open...\tCtrl+O"},
          {kCmdFileSave, "&Save\tCtrl+S"},
          {kCmdFileSaveAs, "Save &As...\tCtrl+Shift+S"},
          {0, nullptr},
          {kCmdExportExe, "Export &Program...\tCtrl+E"},
          {kCmdExportVst, "Export &VST Plug-in...\tCtrl+Shift+E"},
          {0, nullptr},
          {kCmdAppExit, "E&xit\tAlt+F4"}}},
        {"&Edit",
         {{kCmdEditUndo, "&Undo\tCtrl+Z"},
          {kCmdEditRedo, "&Redo\tCtrl+Y"},
          {0, nullptr},
          {kCmdEditCut, "Cu&t\tCtrl+X"},
          {kCmdEditCopy, "&Copy\tCtrl+C"},
          {kCmdEditPaste, "&Paste\tCtrl+V"},
          {kCmdEditDelete, "&Delete\tDel"}}},
        {"&View",
         {{kCmdZoomIn, "Zoom &In\tCtrl++"},
          {kCmdZoomOut, "Zoom &Out\tCtrl+-"},
          {kCmdZoomReset, "&Reset Zoom\tCtrl+0"},
          {0, nullptr},
          {kCmdViewPanel, "Front &Panel"},
          {kCmdFocusMode, "Focus &Mode"},
          {kCmdViewSequencer, "&Sequencer"}}},
        {"&Options", OptionEntries()},
    };
    return columns;
}

// The shortcut keys of the menu commands: a virtual key with the modifiers it needs.
struct SShortcut {
    UINT vk;
    bool shift;
    UINT id;
};
constexpr SShortcut kShortcuts[] = {
    {'N', false, kCmdFileNew},       {'O', false, kCmdFileOpen},      {'S', false, kCmdFileSave},
    {'S', true, kCmdFileSaveAs},     {'E', false, kCmdExportExe},     {'E', true, kCmdExportVst},
    {'Z', false, kCmdEditUndo},      {'Y', false, kCmdEditRedo},      {'Z', true, kCmdEditRedo},
    {'X', false, kCmdEditCut},       {'C', false, kCmdEditCopy},      {'V', false, kCmdEditPaste},
    {VK_OEM_PLUS, false, kCmdZoomIn}, {VK_ADD, false, kCmdZoomIn},   {VK_OEM_MINUS, false, kCmdZoomOut},
    {VK_SUBTRACT, false, kCmdZoomOut}, {'0', false, kCmdZoomReset},
    // "+" is Shift with "=" on many layouts; "_" shares its key with "-".
    {VK_OEM_PLUS, true, kCmdZoomIn},  {VK_OEM_MINUS, true, kCmdZoomOut},
};

bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

SAudioDeviceChoice ChosenAudio()
{
    const CAppSettings& settings = GetAppSettings();
    SAudioDeviceChoice choice;
    choice.device = settings.m_audioDevice;
    choice.nSampleRate = settings.m_nAudioSampleRate;
    choice.nBufferFrames = settings.m_nAudioBufferSize;
    return choice;
}

} // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    if (m_bPanelView || m_pFocusModule)
        TogglePanelView();
    if (m_hWnd)
        SetRecoveryWriter(nullptr);
    CloseSequencerView();
    if (m_hWnd)
        DestroyWindow();
    if (AfxGetMainWnd() == this)
        AfxSetMainWnd(nullptr);
    m_toolbox.AttachSchematicWindow(nullptr);
    m_schematic.BindEngine(nullptr);
    m_pDocument.reset();
}

const char* CMainFrame::WindowClass()
{
    return RegisterDefaultWindowClass("QnMainFrame");
}

bool CMainFrame::Create(bool bVisible, bool bAudio, int width, int height)
{
    m_bAudio = bAudio;
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (bVisible ? WS_VISIBLE : 0);
    if (!CreateEx(0, WindowClass(), kAppName, style, 0, 0, width, height, nullptr, nullptr))
        return false;
    AfxSetMainWnd(this);
    BuildMenu();
    // Auto recovery writes the open schematic as its file would be saved.
    SetRecoveryWriter([this](CSynth* pSynth, const CString& path) {
        CString error;
        return m_pDocument && &m_pDocument->GetSynth() == pSynth && m_pDocument->Save(path, error);
    });
    m_pDocument = std::make_unique<CSchematicDocument>();
    m_schematic.BindEngine(&m_pDocument->GetSynth());
    m_toolboxWidth = kToolboxDefaultWidth;
    if (!m_toolbox.CreateEx(0, RegisterDefaultWindowClass("QnToolboxPane"), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                            0, 0, 1, 1, m_hWnd, nullptr))
        return false;
    if (!m_schematic.CreateEx(0, CSchematicWnd::WindowClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1, 1,
                              m_hWnd, nullptr))
        return false;
    m_status.CreateEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, m_hWnd, nullptr);
    LayoutPanes();
    m_toolbox.FillEntries();
    m_toolbox.AttachSchematicWindow(&m_schematic);
    m_toolbox.RebuildList(true);
    MarkSaved();
    ::SetFocus(m_schematic.m_hWnd);
    return true;
}

void CMainFrame::BuildMenu()
{
    HMENU hBar = ::CreateMenu();
    for (const SMenuColumn& column : MenuColumns()) {
        HMENU hPopup = ::CreatePopupMenu();
        for (const SMenuEntry& entry : column.entries) {
            if (entry.id == 0)
                ::AppendMenu(hPopup, MF_SEPARATOR, 0, nullptr);
            else
                ::AppendMenu(hPopup, MF_STRING, entry.id, entry.pszText);
        }
        ::AppendMenu(hBar, MF_POPUP, reinterpret_cast<UINT_PTR>(hPopup), column.pszTitle);
    }
    ::SetMenu(m_hWnd, hBar);
}

// ---- documents -------------------------------------------------------------------------------------

void CMainFrame::Show(std::unique_ptr<CSchematicDocument> pDocument, const CString& path)
{
    if (m_bPanelView || m_pFocusModule)
        TogglePanelView();
    if (m_pDocument) {
        if (CInstDeviceStreamOut* pOut =
                dynamic_cast<CInstDeviceStreamOut*>(m_pDocument->GetSynth().GetActiveAudioOutput()))
            pOut->StopDevice();
    }
    CloseSequencerView();
    m_schematic.BindEngine(nullptr);
    m_pDocument = std::move(pDocument);
    m_path = path;
    m_pDocument->GetSynth().SetSchematicPath(path);
    m_schematic.BindEngine(&m_pDocument->GetSynth());
    m_schematic.GetViewport().ResetView();
    m_schematic.RebuildView();
    m_schematic.RedrawView(0);
    MarkSaved();
    StartAudio();
}

void CMainFrame::StartAudio(bool bAsked)
{
    CInstDeviceStreamOut* pOut = dynamic_cast<CInstDeviceStreamOut*>(m_pDocument->GetSynth().GetActiveAudioOutput());
    if (!m_bAudio || !pOut)
        return;
    const SAudioDeviceChoice choice = ChosenAudio();
    CString error;
    if (StartChosenAudio(*pOut, choice, error))
        return;
    if (bAsked) {
        AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A machine without a sound card meets this at every open: a word once, no box to dismiss.
    if (choice.IsNamedDevice())
        std::fprintf(stderr, "quarnel: the sound output device \"%s\" failed: %s\n", choice.device.GetString(),
                     error.GetString());
    if (m_bAudioNoticeGiven)
        return;
    m_bAudioNoticeGiven = true;
    ShowNotice("No sound:", error + ". Options > Audio Device... chooses the output.");
}

void CMainFrame::ShowNotice(const CString& title, const CString& text)
{
    m_notice = text;
    ShowStatus(title, text);
}

void CMainFrame::ShowStatus(const CString& title, const CString& text)
{
    m_statusTitle = title;
    m_statusText = text;
    if (m_status.m_hWnd)
        m_status.SetWindowText(m_statusTitle.IsEmpty() ? m_statusText : m_statusTitle + "   " + m_statusText);
}

void CMainFrame::ChooseAudioDevice()
{
    CAudioDeviceDlg dialog(ChosenAudio(), ListAudioOutputDevices(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const SAudioDeviceChoice& choice = dialog.GetChoice();
    CAppSettings& settings = GetAppSettings();
    settings.m_audioDevice = choice.device;
    settings.m_nAudioSampleRate = choice.nSampleRate;
    settings.m_nAudioBufferSize = choice.nBufferFrames;
    settings.Save();
    if (CInstDeviceStreamOut* pOut = dynamic_cast<CInstDeviceStreamOut*>(m_pDocument->GetSynth().GetActiveAudioOutput()))
        pOut->StopDevice();
    StartAudio(true);
}

CSeqViewWnd* CMainFrame::GetSequencerView() const
{
    return m_pSeqView && m_pSeqView->m_hWnd ? m_pSeqView.get() : nullptr;
}

void CMainFrame::ToggleSequencerView()
{
    if (GetSequencerView()) {
        CloseSequencerView();
        return;
    }
    // A view the user closed by its frame leaves the object behind.
    m_pSeqView = std::make_unique<CSeqViewWnd>(&m_pDocument->GetSynth());
    if (!m_pSeqView->Create(m_hWnd, true))
        m_pSeqView.reset();
}

void CMainFrame::CloseSequencerView() { m_pSeqView.reset(); }

void CMainFrame::TogglePanelView()
{
    // The Front Panel command leaves focus mode for the schematic.
    if (m_pFocusModule) {
        ToggleFocusMode();
        return;
    }
    CSynth& synth = m_pDocument->GetSynth();
    CInstCustom* pRoot = m_pDocument->GetRoot();
    if (!m_bPanelView) {
        // A root of modules with panels shows them on its hidden panel, as the exported program does.
        m_bHiddenPanelTurnedOn = pRoot && synth.m_pTopModule && pRoot->ShowInnerPanelsOnImplicitGui();
        if (!pRoot || !pRoot->HasFrontPanelGui() || !synth.m_pTopModule) {
            ShowNotice("Front Panel:", "the schematic has no front panel to show");
            return;
        }
        m_pShownBeforePanel = synth.m_pShownModule;
        m_bPanelTurnedOn = pRoot->GetCurrentGui() != pRoot->GetFrontPanelGui();
        if (m_bPanelTurnedOn)
            pRoot->ToggleFrontPanel();
        synth.m_pShownModule = synth.m_pTopModule;
        ScrollToRootPanel(m_schematic, pRoot);
    } else {
        synth.m_pShownModule = m_pShownBeforePanel ? m_pShownBeforePanel : pRoot;
        if (m_bPanelTurnedOn && pRoot)
            pRoot->ToggleFrontPanel();
        if (m_bHiddenPanelTurnedOn && pRoot)
            pRoot->DisableImplicitGui();
        m_bHiddenPanelTurnedOn = false;
        m_pShownBeforePanel = nullptr;
        m_bPanelTurnedOn = false;
    }
    m_bPanelView = !m_bPanelView;
    ShowRuntimeView(m_bPanelView);
}

void CMainFrame::ShowRuntimeView(bool on)
{
    m_schematic.SetEditorMode(!on);
    // The toolbox places into the shown module: not while a panel is shown.
    if (m_toolbox.m_hWnd)
        m_toolbox.EnableWindow(!on);
    m_schematic.RebuildView();
    m_schematic.RedrawView(0);
}

void CMainFrame::ToggleFocusMode()
{
    CSchematicViewport& viewport = m_schematic.GetViewport();
    if (m_pFocusModule) {
        viewport.SetSoloItem(CSchematicItem());
        if (m_bFocusPanelTurnedOn)
            m_pFocusModule->ToggleFrontPanel();
        m_pFocusModule = nullptr;
        SetFocusModeFlag(0);
        if (viewport.GetZoom() != m_focusZoom)
            viewport.SetZoom(m_focusZoom);
        viewport.SetScrollOffset(m_focusScroll, false);
        ShowRuntimeView(false);
        for (const CSchematicItem& item : m_focusSelection)
            viewport.SetSelected(item, true);
        m_focusSelection.clear();
        m_schematic.RedrawView(0);
        return;
    }
    const std::vector<CSchematicItem>& selection = viewport.Selection();
    CInstCustom* pModule = selection.size() == 1 ? selection.front().GetModule() : nullptr;
    if (m_bPanelView || !pModule || !pModule->HasFrontPanelGui())
        return;
    m_focusSelection = selection;
    m_focusScroll = viewport.GetScrollOffset();
    m_focusZoom = viewport.GetZoom();
    m_bFocusPanelTurnedOn = pModule->GetCurrentGui() != pModule->GetFrontPanelGui();
    if (m_bFocusPanelTurnedOn)
        pModule->ToggleFrontPanel();
    m_pFocusModule = pModule;
    SetFocusModeFlag(1);
    viewport.SetSoloItem(CSchematicItem(pModule));
    ScrollToRootPanel(m_schematic, pModule);
    ShowRuntimeView(true);
    // The keys go to the panel, not to the toolbox it turned off.
    ::SetFocus(m_schematic.m_hWnd);
}

void CMainFrame::NewDocument() { Show(std::make_unique<CSchematicDocument>(), CString()); }

bool CMainFrame::OpenFile(const CString& path)
{
    CString error;
    std::unique_ptr<CSchematicDocument> pDocument = CSchematicDocument::Load(path, error);
    if (!pDocument) {
        CString text;
        text.Format("Could not open %s: %s", path.GetString(), error.GetString());
        AfxMessageBox(text, MB_ICONERROR);
        return false;
    }
    Show(std::move(pDocument), path);
    return true;
}

bool CMainFrame::SaveFile(const CString& path)
{
    CString error;
    if (!m_pDocument->Save(path, error)) {
        AfxMessageBox(error, MB_ICONERROR);
        return false;
    }
    m_path = path;
    m_pDocument->GetSynth().SetSchematicPath(path);
    MarkSaved();
    return true;
}

void CMainFrame::MarkSaved()
{
    const CActionManager* pManager = m_pDocument ? m_pDocument->GetSynth().m_pActionManager : nullptr;
    m_nSavedSteps = pManager ? pManager->GetUndoList().size() : 0;
    m_pSavedStep = m_nSavedSteps ? pManager->GetUndoList().back() : nullptr;
    UpdateTitle();
}

bool CMainFrame::IsModified() const
{
    const CActionManager* pManager = m_pDocument ? m_pDocument->GetSynth().m_pActionManager : nullptr;
    if (!pManager)
        return false;
    const CActionBatch& undo = pManager->GetUndoList();
    return undo.size() != m_nSavedSteps || (!undo.empty() && undo.back() != m_pSavedStep);
}

CString CMainFrame::GetTitleText() const
{
    CString name = m_path.IsEmpty() ? CString(kUntitled) : GetFileNamePart(m_path);
    if (IsModified())
        name += "*";
    return name + " - " + kAppName;
}

void CMainFrame::UpdateTitle()
{
    if (m_hWnd)
        SetWindowText(GetTitleText());
}

// ---- commands --------------------------------------------------------------------------------------

bool CMainFrame::QuerySaveChanges()
{
    if (!IsModified())
        return true;
    CString text;
    text.Format("Save the changes to %s?",
                m_path.IsEmpty() ? kUntitled : GetFileNamePart(m_path).GetString());
    switch (::MessageBox(m_hWnd, text, kAppName, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return OnFileSave();
    case IDNO:
        return true;
    default:
        return false;
    }
}

CommonDialogRecord CMainFrame::FileDialog(ECommonDialog kind, const char* pszTitle, DWORD flags) const
{
    CommonDialogRecord record;
    record.kind = kind;
    record.hWndOwner = m_hWnd;
    record.title = pszTitle;
    record.filter = kFileDialogFilter;
    record.defaultExt = "qnm";
    record.initialFolder = m_path.IsEmpty() ? CString() : GetFolderPart(m_path);
    record.flags = flags | OFN_HIDEREADONLY;
    return record;
}

void CMainFrame::OnFileNew()
{
    if (QuerySaveChanges())
        NewDocument();
}

void CMainFrame::OnFileOpen()
{
    if (!QuerySaveChanges())
        return;
    CommonDialogRecord record = FileDialog(ECommonDialog::OpenFile, "Open", OFN_FILEMUSTEXIST);
    const CommonDialogAnswer answer = RunCommonDialog(record);
    if (answer.bOk && !answer.path.IsEmpty())
        OpenFile(answer.path);
}

bool CMainFrame::OnFileSave()
{
    if (m_path.IsEmpty())
        return OnFileSaveAs();
    return SaveFile(m_path);
}

bool CMainFrame::OnFileSaveAs()
{
    CommonDialogRecord record = FileDialog(ECommonDialog::SaveFile, "Save As", OFN_OVERWRITEPROMPT);
    record.initialName = m_path.IsEmpty() ? CString("Untitled.qnm") : GetFileNamePart(m_path);
    const CommonDialogAnswer answer = RunCommonDialog(record);
    if (!answer.bOk || answer.path.IsEmpty())
        return false;
    CString path = answer.path;
    if (GetFileNamePart(path).Find('.') < 0)
        path += kSchematicFileExtension;
    return SaveFile(path);
}

bool CMainFrame::IsCommandEnabled(UINT id) const
{
    const CActionManager* pManager = m_pDocument ? m_pDocument->GetSynth().m_pActionManager : nullptr;
    switch (id) {
    case kCmdEditUndo:
        return IsEditing() && pManager && pManager->CanUndo();
    case kCmdEditRedo:
        return IsEditing() && pManager && pManager->CanRedo();
    case kCmdEditCut:
    case kCmdEditCopy:
    case kCmdEditDelete:
        return IsEditing() && !m_schematic.GetViewport().Selection().empty();
    case kCmdEditPaste:
        return IsEditing() && ClipboardHasComponents(m_hWnd);
    case kCmdFocusMode:
        if (m_pFocusModule)
            return true;
        [[fallthrough]];
    default: {
        // The item menu's commands: what the action bar offers for the selection.
        const int action = CSchematicViewport::FindActionByCommand(id);
        return action < 0 || (IsEditing() && m_schematic.GetViewport().IsActionOffered(action));
    }
    }
}

bool CMainFrame::IsPreferenceOn(UINT id) const
{
    const CAppSettings& settings = GetAppSettings();
    if (const SRecoveryFrequency* pFrequency = FindRecoveryFrequency(id))
        return settings.m_nRecoverySaveFrequency == pFrequency->seconds;
    const SPreferenceSwitch* p = FindPreference(id);
    if (!p)
        return false;
    return p->pByte ? settings.*(p->pByte) != 0 : settings.*(p->pBool);
}

bool CMainFrame::TogglePreference(UINT id)
{
    CAppSettings& settings = GetAppSettings();
    if (const SRecoveryFrequency* pFrequency = FindRecoveryFrequency(id)) {
        settings.m_nRecoverySaveFrequency = pFrequency->seconds;
        settings.Save();
        // The next edit starts the timer again with the new period.
        if (CActionManager* pManager = m_pDocument->GetSynth().m_pActionManager)
            pManager->GetAutoRecovery()->StopTimer();
        return true;
    }
    const SPreferenceSwitch* p = FindPreference(id);
    if (!p)
        return false;
    const bool on = !IsPreferenceOn(id);
    if (p->pByte)
        settings.*(p->pByte) = on ? 1 : 0;
    else
        settings.*(p->pBool) = on;
    settings.Save();
    if (p->bToolbox)
        m_toolbox.RebuildList(false);
    else
        m_schematic.RedrawView(0);
    return true;
}

void CMainFrame::Zoom(int step)
{
    CSchematicViewport& viewport = m_schematic.GetViewport();
    const float z = viewport.GetZoom();
    // As the wheel zooms: by 1.2 to a whole value, about the window's centre.
    float next = step > 0 ? std::ceil(z * 1.2f - 1e-3f) : step < 0 ? std::floor(z / 1.2f + 1e-3f) : 8.0f;
    next = std::clamp(next, 1.0f, 200.0f);
    if (next == z)
        return;
    CRect client;
    m_schematic.CWnd::GetClientRect(&client);
    const float cx = static_cast<float>(client.Width()) / 2, cy = static_cast<float>(client.Height()) / 2;
    const Gdiplus::PointF o = viewport.GetScrollOffset();
    const auto r = [](float v) { return static_cast<float>(std::lround(v)); };
    viewport.ZoomTo(Gdiplus::PointF(std::max(0.0f, r((cx + o.X) * next / z) - cx), std::max(0.0f, r((cy + o.Y) * next / z) - cy)),
                    next);
    m_schematic.RedrawView(0);
}

void CMainFrame::RunCommand(UINT id)
{
    if (!IsCommandEnabled(id))
        return;
    CActionManager* pManager = m_pDocument->GetSynth().m_pActionManager;
    switch (id) {
    case kCmdFileNew:
        OnFileNew();
        break;
    case kCmdFileOpen:
        OnFileOpen();
        break;
    case kCmdFileSave:
        OnFileSave();
        break;
    case kCmdFileSaveAs:
        OnFileSaveAs();
        break;
    case kCmdExportExe:
        ExportExeCommand(m_pDocument->GetRoot());
        break;
    case kCmdExportVst:
        ExportVstCommand(m_pDocument->GetRoot());
        break;
    case kCmdAppExit:
        // Exit quits: in focus mode the window's close only leaves the mode.
        if (m_pFocusModule)
            ToggleFocusMode();
        PostMessage(WM_CLOSE, 0, 0);
        break;
    case kCmdEditUndo:
        if (pManager && pManager->Undo())
            m_schematic.RedrawView(0);
        break;
    case kCmdEditRedo:
        if (pManager && pManager->Redo())
            m_schematic.RedrawView(0);
        break;
    case kCmdEditCut:
        m_schematic.CutSelection();
        break;
    case kCmdEditCopy:
        m_schematic.CopySelection();
        break;
    case kCmdEditPaste:
        m_schematic.PasteComponents();
        break;
    case kCmdEditDelete:
        m_schematic.DeleteSelection();
        break;
    case kCmdZoomIn:
        Zoom(1);
        break;
    case kCmdZoomOut:
        Zoom(-1);
        break;
    case kCmdZoomReset:
        Zoom(0);
        break;
    case kCmdViewSequencer:
        ToggleSequencerView();
        break;
    case kCmdAudioDevice:
        ChooseAudioDevice();
        break;
    case kCmdViewPanel:
        TogglePanelView();
        break;
    case kCmdFocusMode:
        ToggleFocusMode();
        break;
    default:
        if (TogglePreference(id))
            break;
        // The schematic's own menus are the schematic window's.
        m_schematic.SendMessage(WM_COMMAND, id, 0);
        break;
    }
    UpdateTitle();
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    RunCommand(LOWORD(wParam));
    return TRUE;
}

BOOL CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (wParam == kUndoStateNotifyId) {
        UpdateTitle();
        *pResult = 0;
        return TRUE;
    }
    if (wParam == kStatusTextNotifyId && lParam) {
        auto* pRecord = reinterpret_cast<CStatusTextRecord*>(lParam);
        // A notice stands until a window has something to say.
        if (!pRecord->first.IsEmpty() || !pRecord->second.IsEmpty() || m_notice.IsEmpty()) {
            m_notice.Empty();
            ShowStatus(pRecord->first, pRecord->second);
        }
        // A posted record is the receiver's to delete.
        if (pRecord->deleteFlag)
            delete pRecord;
        *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

void CMainFrame::OnNcDestroy()
{
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, WM_NOTIFY, WM_NOTIFY, PM_REMOVE))
        if (msg.wParam == kStatusTextNotifyId && msg.lParam) {
            auto* pRecord = reinterpret_cast<CStatusTextRecord*>(msg.lParam);
            if (pRecord->deleteFlag)
                delete pRecord;
        }
    CWnd::OnNcDestroy();
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    // Escape leaves focus mode, unless a field of the panel has the key.
    if (m_pFocusModule && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE &&
        !::IsChild(m_schematic.m_hWnd, ::GetFocus())) {
        ToggleFocusMode();
        return TRUE;
    }
    if (pMsg->message != WM_KEYDOWN || !KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
        return CWnd::PreTranslateMessage(pMsg);
    const bool shift = KeyDown(VK_SHIFT);
    // In an edit field (the toolbox's search, a rename) the clipboard keys are the field's.
    const HWND hFocus = ::GetFocus();
    const bool bFieldKeys = hFocus && hFocus != m_hWnd && hFocus != m_schematic.m_hWnd;
    for (const SShortcut& s : kShortcuts) {
        if (bFieldKeys && (s.id == kCmdEditCut || s.id == kCmdEditCopy || s.id == kCmdEditPaste))
            continue;
        if (s.vk == pMsg->wParam && s.shift == shift) {
            RunCommand(s.id);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CMainFrame::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (!pPopupMenu)
        return;
    for (UINT i = 0; i < pPopupMenu->GetMenuItemCount(); ++i) {
        const UINT id = pPopupMenu->GetMenuItemID(static_cast<int>(i));
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        pPopupMenu->EnableMenuItem(id, MF_BYCOMMAND | (IsCommandEnabled(id) ? MF_ENABLED : MF_GRAYED));
        if (FindPreference(id) || FindRecoveryFrequency(id))
            pPopupMenu->CheckMenuItem(id, MF_BYCOMMAND | (IsPreferenceOn(id) ? MF_CHECKED : MF_UNCHECKED));
        if (id == kCmdViewSequencer)
            pPopupMenu->CheckMenuItem(id, MF_BYCOMMAND | (GetSequencerView() ? MF_CHECKED : MF_UNCHECKED));
        if (id == kCmdViewPanel)
            pPopupMenu->CheckMenuItem(id, MF_BYCOMMAND | (m_bPanelView ? MF_CHECKED : MF_UNCHECKED));
        if (id == kCmdFocusMode)
            pPopupMenu->CheckMenuItem(id, MF_BYCOMMAND | (m_pFocusModule ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CMainFrame::OnClose()
{
    // A schematic's leave button closes the window in focus mode: the schematic comes back.
    if (m_pFocusModule) {
        ToggleFocusMode();
        return;
    }
    if (!QuerySaveChanges())
        return;
    if (CInstDeviceStreamOut* pOut = dynamic_cast<CInstDeviceStreamOut*>(m_pDocument->GetSynth().GetActiveAudioOutput()))
        pOut->StopDevice();
    if (m_bPanelView)
        TogglePanelView();
    CloseSequencerView();
    DestroyWindow();
    ::PostQuitMessage(0);
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    LayoutPanes();
}

int CMainFrame::ClampToolboxWidth(int width) const
{
    CRect client;
    CWnd::GetClientRect(&client);
    // A narrow window shrinks the schematic to its least first, then the toolbox.
    const int most = std::max(kToolboxMinWidth, client.Width() - kSplitterWidth - kSchematicMinWidth);
    return std::clamp(width, kToolboxMinWidth, most);
}

void CMainFrame::SetToolboxWidth(int width)
{
    m_toolboxWidth = width;
    LayoutPanes();
}

CRect CMainFrame::GetSplitterRect() const
{
    CRect client;
    CWnd::GetClientRect(&client);
    const int left = std::min(ClampToolboxWidth(m_toolboxWidth), std::max(0, client.Width() - kSplitterWidth));
    return CRect(left, 0, left + kSplitterWidth, std::max(1, client.Height() - kStatusHeight));
}

void CMainFrame::LayoutPanes()
{
    if (!m_hWnd)
        return;
    CRect client;
    CWnd::GetClientRect(&client);
    const CRect splitter = GetSplitterRect();
    const int height = splitter.Height();
    if (m_toolbox.m_hWnd)
        m_toolbox.MoveWindow(0, 0, std::max(1, splitter.left), height, TRUE);
    if (m_schematic.m_hWnd)
        m_schematic.MoveWindow(splitter.right, 0, std::max(1, client.Width() - splitter.right), height, TRUE);
    if (m_status.m_hWnd)
        m_status.MoveWindow(0, height, std::max(1, client.Width()), kStatusHeight, TRUE);
    InvalidateRect(&splitter, FALSE);
}

BOOL CMainFrame::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return TRUE;   // the children cover all but the splitter, which OnPaint fills
}

void CMainFrame::OnPaint()
{
    CPaintDC dc(this);
    dc.FillSolidRect(GetSplitterRect(), ::GetSysColor(COLOR_BTNFACE));
}

void CMainFrame::OnLButtonDown(UINT nFlags, CPoint point)
{
    const CRect splitter = GetSplitterRect();
    if (!splitter.PtInRect(point))
        return CWnd::OnLButtonDown(nFlags, point);
    m_bSplitterDrag = true;
    m_splitterGrip = point.x - splitter.left;
    SetCapture();
}

void CMainFrame::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bSplitterDrag)
        return CWnd::OnMouseMove(nFlags, point);
    const int width = ClampToolboxWidth(point.x - m_splitterGrip);
    if (width != m_toolboxWidth)
        SetToolboxWidth(width);
}

void CMainFrame::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_bSplitterDrag)
        return CWnd::OnLButtonUp(nFlags, point);
    OnMouseMove(nFlags, point);
    m_bSplitterDrag = false;
    ::ReleaseCapture();
}

void CMainFrame::OnCaptureChanged(CWnd* pWnd)
{
    m_bSplitterDrag = false;
    CWnd::OnCaptureChanged(pWnd);
}

BOOL CMainFrame::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    if (pWnd == this && nHitTest == HTCLIENT && (m_bSplitterDrag || GetSplitterRect().PtInRect(point))) {
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CMainFrame::OnSetFocus(CWnd* pOldWnd)
{
    (void)pOldWnd;
    if (m_schematic.m_hWnd)
        ::SetFocus(m_schematic.m_hWnd);
}
