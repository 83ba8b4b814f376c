// Builds the demo schematic with our own code and exports it as a plug-in file: a stereo module
// whose DSP code components play a short repeating tone sequence, pass it through a tremolo and a
// gain and mix it into the host's stereo input; the tremolo depth and the gain are preset Floats,
// so the host sees them as parameters. The same module is the root of the demo schematic, saved
// beside the plug-in as demo.qnm: there a device output plays the mix as well, so that the
// schematic also runs as a program. With --synth it makes the poly synthesizer instead, played by
// the host's MIDI notes, with its knobs and wave switch on its front panel (synth.qnm). With --vst2
// the plug-in file is a VST 2 plug-in (NAME.so) made from the VST 2 template.
// Usage: qn-demo [--synth] [--vst2] OUTPUT_FOLDER [TEMPLATE]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/InstCustom.h"
#include "engine/Synth.h"
#include "platform/win32/Guid.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/DemoSchematics.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"


// The export type hosts list as an instrument.
constexpr DWORD kSynthExportType = 24;

const char kUsage[] = "usage: qn-demo [--synth] [--vst2] OUTPUT_FOLDER [TEMPLATE]\n"
                      "Makes the demo plug-in file in OUTPUT_FOLDER (made when missing) from the plug-in\n"
                      "template (vst3_64.dll beside qn-demo) and prints its path; the demo schematic is\n"
                      "saved beside it as demo.qnm. With --synth it makes the poly synthesizer played by\n"
                      "MIDI notes instead, whose schematic is saved as synth.qnm. With --vst2 the file is\n"
                      "a VST 2 plug-in made from vst2_64.dll.\n";

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool bSynth = false, bVst2 = false;
    for (; argc > 1 && (!std::strcmp(argv[1], "--synth") || !std::strcmp(argv[1], "--vst2")); --argc, ++argv) {
        if (!std::strcmp(argv[1], "--synth"))
            bSynth = true;
        else
            bVst2 = true;
    }
    if (argc < 2 || argc > 3) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "qn-demo: unknown option %s\n%s", argv[i], kUsage);
            return 64;
        }
    }
    namespace fs = std::filesystem;
    const fs::path binFolder = fs::path(GetOwnBinaryPath().GetString()).parent_path();
    const std::string templatePath = argc == 3 ? argv[2] : (binFolder / (bVst2 ? "vst2_64.dll" : "vst3_64.dll")).string();
    std::error_code ec;
    std::string reason;
    if (!(bVst2 ? CheckVst2Template(templatePath.c_str(), &reason) : CheckVst3Template(templatePath.c_str(), &reason))) {
        std::fprintf(stderr, "qn-demo: %s is not a plug-in template: %s\n", templatePath.c_str(), reason.c_str());
        return 1;
    }
    if (fs::exists(argv[1], ec) && !fs::is_directory(argv[1], ec)) {
        std::fprintf(stderr, "qn-demo: %s is not a folder\n", argv[1]);
        return 1;
    }
    fs::create_directories(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "qn-demo: cannot make the folder %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    SetMessageSinkHeadless(true);
    InstallModuleSeams();
    EnsureModuleIoSymbols();

    CSchematicDocument document;
    CSynth& synth = document.GetSynth();
    CInstCustom* pModule = document.GetRoot();
    const std::string failure = bSynth ? BuildSynthDemo(pModule) : BuildToneDemo(pModule);
    if (!failure.empty()) {
        std::fprintf(stderr, "qn-demo: %s\n", failure.c_str());
        return 1;
    }
    CExportVst3Settings record(true);
    record.m_pluginName = bSynth ? "Quarnel Synth" : "Quarnel Demo";
    record.m_vendor = "Quarnel";
    record.m_nVersion = 1;
    // Fixed class ids, so a host that saw a demo once knows it again.
    StringToGuid(bSynth ? "{3D9B7C41-2E6F-4A85-B1C3-7F0E9D2A6B58}" : "{6A3E1F52-8C4D-4B7A-9E21-5D0C7B3A9F10}",
                 record.m_classId);
    if (bSynth)
        record.m_nExportType = kSynthExportType;
    record.m_nRubyLibraries = 0;
    record.m_folder = argv[1];
    CExportVst2Settings vst2(true);
    vst2.m_pluginName = record.m_pluginName;
    vst2.m_vendor = record.m_vendor;
    vst2.m_nVersion = record.m_nVersion;
    vst2.m_pluginId = bSynth ? "QnSy" : "QnDm";
    vst2.m_nExportType = bSynth ? 1 : 0;
    vst2.m_nRubyLibraries = 0;
    vst2.m_folder = record.m_folder;
    const CString target = bVst2 ? vst2.GetTargetPath("") : record.GetTargetPath("");
    if (!(bVst2 ? ExportVst2FromTemplate(pModule, templatePath.c_str(), target, vst2, true)
                : ExportVst3FromTemplate(pModule, templatePath.c_str(), target, record, true))) {
        for (const MessageBoxRecord& box : TakeMessageBoxes())
            std::fprintf(stderr, "qn-demo: %s\n", box.text.GetString());
        std::fprintf(stderr, "qn-demo: export failed\n");
        return 1;
    }
    // The schematic keeps both exports' settings, so that the editor exports it again as it is.
    auto pVst = std::make_unique<CExportVstSettingsSet>();
    pVst->m_vst3[1] = record;
    pVst->m_vst2[1] = vst2;
    synth.StoreVstExportSettings(pModule, std::move(pVst));
    auto pExe = std::make_unique<CExportSettingsPair>();
    pExe->m_exe[1].m_name = record.m_pluginName;
    pExe->m_exe[1].m_folder = record.m_folder;
    pExe->m_exe[1].m_nRubyLibraries = 0;
    pExe->m_exe[1].m_bPack = 0;
    synth.StoreExeExportSettings(pModule, std::move(pExe));
    CString error;
    if (!document.Save((std::filesystem::path(argv[1]) / (bSynth ? "synth.qnm" : "demo.qnm")).c_str(), error)) {
        std::fprintf(stderr, "qn-demo: %s\n", error.GetString());
        return 1;
    }
    std::printf("%s\n", target.GetString());
    return 0;
}
