#include "editor/support/export/ExportCommands.h"

#include <memory>

#include "core/InstCustom.h"
#include "editor/FocusOnHover.h"
#include "editor/support/ExportChecks.h"
#include "editor/support/controls/ExportWindows.h"
#include "editor/support/controls/ShellOpen.h"
#include "editor/support/export/ExportDialogs.h"
#include "editor/support/export/ExportModels.h"
#include "engine/AudioDevices.h"
#include "engine/Synth.h"
#include "engine/Timers.h"
#include "platform/audio/AudioStream.h"
#include "platform/mfc/FileDialog.h"
#include "plugin/AppSettings.h"
#include "plugin/Export.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"

BYTE FocusOnHover = 1;

namespace {

// The tick timers skip while a command runs; the flag goes back to what it was on every way out.
class CTimersPausedScope {
public:
    CTimersPausedScope() : m_saved(TimersPaused) { TimersPaused = 1; }
    ~CTimersPausedScope() { TimersPaused = m_saved; }
    CTimersPausedScope(const CTimersPausedScope&) = delete;
    CTimersPausedScope& operator=(const CTimersPausedScope&) = delete;

private:
    BYTE m_saved;
};

// Focus on hover off and the wait cursor while the exports and launches run.
class CExportBusyScope {
public:
    CExportBusyScope() : m_saved(FocusOnHover)
    {
        FocusOnHover = 0;
        BeginWaitCursor();
    }
    ~CExportBusyScope()
    {
        EndWaitCursor();
        FocusOnHover = m_saved;
    }
    CExportBusyScope(const CExportBusyScope&) = delete;
    CExportBusyScope& operator=(const CExportBusyScope&) = delete;

private:
    BYTE m_saved;
};

const CString kSuffixes[2] = {CString(), CString(" (64)")};

// A VST 3 record must not be written with a zero class id: hosts tell plug-ins apart by it.
void EnsureVst3ClassId(CInstCustom* pModule)
{
    CExportVstSettingsSet& set = GetAppSettings().m_exportVst;
    if (!IsZeroClassId(set.m_vst3[0].m_classId) && !IsZeroClassId(set.m_vst3[1].m_classId))
        return;
    const GUID id = IsZeroClassId(set.m_vst3[0].m_classId) ? NewVst3ClassId() : set.m_vst3[0].m_classId;
    set.m_vst3[0].m_classId = id;
    set.m_vst3[1].m_classId = id;
    if (CSynth* pSynth = pModule->GetSynth())
        if (auto* pStored = dynamic_cast<CExportVstSettingsSet*>(pSynth->FindVstExportSettings(pModule))) {
            pStored->m_vst3[0].m_classId = id;
            pStored->m_vst3[1].m_classId = id;
        }
}

// The plug-in records of the chosen kind as the exports take them.
struct SPluginTargets {
    BYTE bExport[2] = {0, 0};
    BYTE bLaunch[2] = {0, 0};
    CString destination[2];
    CString checked[2];   // the file the overwrite check looks at
};

SPluginTargets PluginTargets(int nResult)
{
    const CExportVstSettingsSet& set = GetAppSettings().m_exportVst;
    SPluginTargets t;
    for (int v = 0; v < 2; ++v) {
        if (nResult == 1) {
            t.bExport[v] = set.m_vst2[v].m_bExport;
            t.bLaunch[v] = set.m_vst2[v].m_bLaunch;
            t.destination[v] = set.m_vst2[v].GetTargetPath(kSuffixes[v]);
            t.checked[v] = t.destination[v];
        } else {
            t.bExport[v] = set.m_vst3[v].m_bExport;
            t.bLaunch[v] = set.m_vst3[v].m_bLaunch;
            t.destination[v] = set.m_vst3[v].GetTargetPath(kSuffixes[v]);
            t.checked[v] = GetVst3BundleBinaryPath(t.destination[v]);
        }
    }
    return t;
}

// The audio output the editor plays to, as the test host names devices.
CString ChosenOutputDeviceName()
{
    const int nDevice = GetDirectSoundOutput().GetParams().nOutputDevice;
    for (const SAudioDeviceInfo& device : GetAudioDevices())
        if (device.nIndex == nDevice)
            return device.name;
    return "default";
}

// Where the made files went; an export that failed has said so itself.
void ReportMadeFiles(const char* pszWhat, const CString (&destination)[2], const bool (&bMade)[2])
{
    CString text;
    for (int v = 0; v < 2; ++v)
        if (bMade[v])
            text += "\n" + destination[v];
    if (text.IsEmpty())
        return;
    AfxMessageBox((CString(pszWhat) + " written to:" + text).GetString(), MB_OK | MB_ICONINFORMATION, 0);
}

}  // namespace

void ExportExeCommand(CInstCustom* pModule)
{
    if (!pModule || !ExeTemplatesPresent())
        return;
    SetOverwriteDialog(&ConfirmOverwrite);
    CTimersPausedScope paused;
    {
        CExportExecutableDlg dlg(pModule);
        if (dlg.DoModal() != IDOK)
            return;
    }
    pModule->ShowDllWarnings();
    const CExportSettingsPair records = GetAppSettings().m_exportExe;
    CString destination[2];
    for (int v = 0; v < 2; ++v)
        destination[v] = records.m_exe[v].GetTargetPath(kSuffixes[v]);
    if (!records.m_exe[0].m_bExport && !records.m_exe[1].m_bExport)
        return;
    for (int v = 0; v < 2; ++v)
        if (records.m_exe[v].m_bExport && !CheckExecutableTarget(destination[v]))
            return;
    CExportBusyScope busy;
    bool bMade[2] = {false, false};
    for (int v = 0; v < 2; ++v)
        if (records.m_exe[v].m_bExport)
            bMade[v] = pModule->ExportExe(destination[v], records.m_exe[v], v == 1);
    for (int v = 0; v < 2; ++v)
        if (bMade[v] && records.m_exe[v].m_bLaunch)
            StartProgram(destination[v], {});
    ReportMadeFiles("The program was", destination, bMade);
}

namespace {

// After the dialog: the notices, the overwrite checks, the exports of the chosen kind (1 VST 2,
// 3 VST 3), the launches and the report. True when every export asked for was made.
bool RunPluginExports(CInstCustom* pModule, int nResult, bool bMayLaunch)
{
    pModule->ShowDllWarnings();
    if (nResult == 3)
        EnsureVst3ClassId(pModule);
    const SPluginTargets t = PluginTargets(nResult);
    if (t.bExport[0] ? !CheckPluginTarget(t.checked[0]) : !t.bExport[1])
        return false;
    if (t.bExport[1] && !CheckPluginTarget(t.checked[1]))
        return false;
    CExportBusyScope busy;
    const CExportVstSettingsSet records = GetAppSettings().m_exportVst;
    bool bMade[2] = {false, false};
    bool bAll = true;
    for (int v = 0; v < 2; ++v) {
        if (!t.bExport[v])
            continue;
        bMade[v] = nResult == 1 ? pModule->ExportVst2(t.destination[v], records.m_vst2[v], v == 1)
                                : pModule->ExportVst3(t.destination[v], records.m_vst3[v], v == 1);
        bAll = bAll && bMade[v];
    }
    // The host shows the plug-in's editor and plays it to the device the editor plays to; the
    // path goes to it as one argument. The 32-bit host does not exist here.
    for (int v = 0; v < 2; ++v)
        if (bMade[v] && t.bLaunch[v] && bMayLaunch)
            StartProgram(GetHostProgramPath(v == 1),
                         {"--editor-window", "3600", "--play", ChosenOutputDeviceName(), t.destination[v]});
    ReportMadeFiles(nResult == 1 ? "The VST2 plug-in was" : "The VST3 plug-in was", t.destination, bMade);
    return bAll;
}

}  // namespace

void ExportVstCommand(CInstCustom* pModule)
{
    if (!pModule)
        return;
    SetOverwriteDialog(&ConfirmOverwrite);
    CTimersPausedScope paused;
    int nResult = 0;
    {
        CExportVst dlg(pModule);
        if (dlg.DoModal() != IDOK)
            return;
        nResult = dlg.GetResultCode();
    }
    if (nResult == 1 || nResult == 3)
        RunPluginExports(pModule, nResult, true);
}

bool ExportPluginWithDefaults(CInstCustom* pModule, int nKind, const CString& folder)
{
    if (!pModule || (nKind != 1 && nKind != 3))
        return false;
    CTimersPausedScope paused;
    // What the dialog starts with and what its pages fill in at once, into the given folder.
    CVstExportModel model(pModule);
    if (model.m_records.m_vst2[0].m_pluginId.IsEmpty())
        model.GenerateVst2Id();
    if (IsZeroClassId(model.m_records.m_vst3[0].m_classId))
        model.NewClassId();
    CString target = folder;
    StripTrailingBackslash(target);
    for (int v = 0; v < 2; ++v) {
        model.m_records.m_vst2[v].m_folder = target;
        model.m_records.m_vst3[v].m_folder = target;
    }
    // The exports read the application settings; the user's remembered values come back after.
    CAppSettings& settings = GetAppSettings();
    const CExportVstSettingsSet saved = settings.m_exportVst;
    settings.m_exportVst = model.m_records;
    const bool bMade = RunPluginExports(pModule, nKind, false);
    settings.m_exportVst = saved;
    return bMade;
}
