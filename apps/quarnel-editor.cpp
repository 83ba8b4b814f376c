// The editor application (built as build/bin/quarnel): the main window with the schematic window of
// one open schematic, on the X display or, with --headless, on the headless screen.
//
//   quarnel [FILE.qnm] [--headless] [--screenshot OUT.png] [--export-vst3 FOLDER] [--export-vst2 FOLDER]
//           [--export-exe OUT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/ToolScreen.h"
#include "core/InstCustom.h"
#include "editor/MainFrame.h"
#include "editor/support/export/ExportCommands.h"
#include "engine/Synth.h"
#include "platform/win32/Headless.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Window.h"
#include "plugin/AppStartup.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"

namespace {

const char kUsage[] =
    "usage: quarnel [FILE.qnm] [--headless] [--screenshot OUT.png] [--export-vst3 FOLDER] [--export-vst2 FOLDER]\n"
    "               [--export-exe OUT]\n"
    "Opens the schematic file (or a new schematic) in the editor's window on the X display.\n"
    "  --headless           no display: nothing is shown; messages go to standard error\n"
    "  --screenshot OUT.png the window as PNG once the schematic is loaded and painted\n"
    "  --export-vst3 FOLDER the root module as a VST 3 plug-in into FOLDER, with the export dialog's\n"
    "                       starting values (named after the schematic without a label)\n"
    "  --export-vst2 FOLDER the same as a VST 2 plug-in\n"
    "  --export-exe OUT     the root module as a program, with its stored settings\n"
    "  --hold MS            with a display, end after MS milliseconds\n"
    "  --hold-stdin         with a display, end once standard input closes\n"
    "With --headless and no other work, the editor loads the file and ends. Exit code 0 when all\n"
    "went well, else 1 (2 for a bad command line).\n";

struct SOptions {
    std::string file;
    bool headless = false;
    std::string screenshot;
    std::string vst3;
    std::string vst2;
    std::string exe;
    int holdMs = -1;
    bool holdStdin = false;
};

bool ExportRoot(CMainFrame& frame, const SOptions& o)
{
    CSynth& synth = frame.GetDocument().GetSynth();
    CInstCustom* pRoot = frame.GetDocument().GetRoot();
    bool ok = true;
    // Plug-ins as the export dialog would start them; the folder comes from the command line.
    if (!o.vst3.empty())
        ok = ExportPluginWithDefaults(pRoot, 3, o.vst3.c_str()) && ok;
    if (!o.vst2.empty())
        ok = ExportPluginWithDefaults(pRoot, 1, o.vst2.c_str()) && ok;
    // The settings the schematic keeps for its root (64-bit), else the target's defaults; the
    // path comes from the command line.
    if (!o.exe.empty()) {
        CExportExeSettings record(true);
        if (auto* pSet = dynamic_cast<CExportSettingsPair*>(synth.FindExeExportSettings(pRoot)))
            record = pSet->m_exe[1];
        ok = ExportExe(pRoot, o.exe.c_str(), record, true) && ok;
    }
    return ok;
}

bool Screenshot(CMainFrame& frame, const std::string& path)
{
    frame.GetSchematicWnd().RebuildView();
    PumpMessages();
    if (!Headless::SaveWindowPng(frame.m_hWnd, path)) {
        AfxMessageBox(("Could not write " + path).c_str(), MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--screenshot" && more) {
            o.screenshot = argv[++i];
        } else if (a == "--export-vst3" && more) {
            o.vst3 = argv[++i];
        } else if (a == "--export-vst2" && more) {
            o.vst2 = argv[++i];
        } else if (a == "--export-exe" && more) {
            o.exe = argv[++i];
        } else if (a == "--hold" && more) {
            o.holdMs = std::atoi(argv[++i]);
        } else if (a == "--hold-stdin") {
            o.holdStdin = true;
        } else if (a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            std::fprintf(stderr, "quarnel: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }

    StartApplication(kRunModeEditor);
    if (!StartToolScreen(!o.headless, "quarnel"))
        return 1;
    int rc = 0;
    {
        CMainFrame frame;
        if (!frame.Create(true, !o.headless)) {
            AfxMessageBox("The editor's window could not be made", MB_ICONERROR);
            rc = 1;
        } else {
            if (!o.file.empty() && !frame.OpenFile(o.file.c_str()))
                rc = 1;
            if (rc == 0 && !ExportRoot(frame, o))
                rc = 1;
            PumpMessages();
            if (rc == 0 && !o.screenshot.empty() && !Screenshot(frame, o.screenshot))
                rc = 1;
            // On a display the window stays until it is closed (or the hold ends).
            if (!o.headless && rc == 0)
                RunApplicationLoop(o.holdMs, o.holdStdin ? +[](void*) { return StdinClosed(); } : nullptr);
        }
    }
    if (!o.headless)
        StopX11Backend();
    return rc;
}
