#include "editor/support/export/ExportCommands.h"

#include <memory>

#include "core/InstCustom.h"
#include "editor/FocusOnHover.h"
#include "editor/support/ExportChecks.h"
#include "editor/support/controls/ExportWindows.h"
#include "editor/support/controls/ShellOpen.h"
#include "editor/support/export/ExportDialogs.h"
#include "engine/Synth.h"
#include "engine/Timers.h"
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
}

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
    if (nResult != 1 && nResult != 3)
        return;
    pModule->ShowDllWarnings();
    if (nResult == 3)
        EnsureVst3ClassId(pModule);
    const SPluginTargets t = PluginTargets(nResult);
    if (t.bExport[0] ? !CheckPluginTarget(t.checked[0]) : !t.bExport[1])
        return;
    if (t.bExport[1] && !CheckPluginTarget(t.checked[1]))
        return;
    CExportBusyScope busy;
    const CExportVstSettingsSet records = GetAppSettings().m_exportVst;
    bool bMade[2] = {false, false};
    for (int v = 0; v < 2; ++v) {
        if (!t.bExport[v])
            continue;
        bMade[v] = nResult == 1 ? pModule->ExportVst2(t.destination[v], records.m_vst2[v], v == 1)
                                : pModule->ExportVst3(t.destination[v], records.m_vst3[v], v == 1);
    }
    // The path goes to the host as one argument; the 32-bit host does not exist here.
    for (int v = 0; v < 2; ++v)
        if (bMade[v] && t.bLaunch[v])
            StartProgram(GetHostProgramPath(v == 1), {t.destination[v]});
}
