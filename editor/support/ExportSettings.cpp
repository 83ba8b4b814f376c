#include "editor/support/ExportSettings.h"

#include "plugin/AppInfo.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"

namespace {

constexpr BYTE kOn = 1;
constexpr BYTE kOff = 0;
constexpr int kAllRubyLibraries = 16;

// Contact texts of a fresh VST 3 record, to be replaced by the exporting user.
constexpr const char* kPlaceholderEmail = "info@example.com";
constexpr const char* kPlaceholderUrl = "https://www.example.com";

constexpr auto kShared = EExportFieldKeep::Shared;
constexpr auto kPerTarget = EExportFieldKeep::PerTarget;

bool InEditor() { return GetRunMode() == kRunModeEditor; }

// Linux has no program-files plug-in folders; a plug-in goes into the user's own folder, where
// hosts look for it. Outside the editor nothing is exported, so nothing is looked up.
CString UserPluginFolder(const char* pszName)
{
    if (!InEditor())
        return CString();
    CString home = GetHomeFolder();
    return home.IsEmpty() ? home : home + "/" + pszName;
}

using CExeField = CExportField<CExportExeSettings>;
using CVst2Field = CExportField<CExportVst2Settings>;
using CVst3Field = CExportField<CExportVst3Settings>;
using E = CExportExeSettings;
using V2 = CExportVst2Settings;
using V3 = CExportVst3Settings;

const CExeField kExeFields[] = {
    {"Last Exe Name", kShared, &E::m_name},
    {"Icon Path", kPerTarget, &E::m_iconPath},
    {"Exe Folder", kPerTarget, &E::m_folder},
    {"Export Exe", kPerTarget, &E::m_bExport},
    {"Launch Exe on Completion", kPerTarget, &E::m_bLaunch},
    {"Start exe full screen", kShared, &E::m_bFullScreen},
    {"Show MIDI and Audio devices menu", kShared, &E::m_bDeviceMenu},
    {"Show the right click menu", kShared, &E::m_bContextMenu},
    {"Start the default audio on launch", kShared, &E::m_bStartAudio},
    {"Allow ESC key to quit exported exe", kShared, &E::m_bEscapeQuits},
    {"Show Exe loading screen", kShared, &E::m_bLoadingScreen},
    {"Apply UPX Compression to Exes", kShared, &E::m_bPack},
    {"EXE Embed all Dlls", kShared, &E::m_bEmbedModules},
    {"EXE Embed Ruby Libs", kShared, &E::m_nRubyLibraries},
    {"EXE Create wavetable dat files", kShared, &E::m_bWaveTableFiles},
};

const CVst2Field kVst2Fields[] = {
    {"VST Export Type", kShared, &V2::m_nExportType},
    {"Last Plugin Name", kShared, &V2::m_pluginName},
    {"Last Vendor Name", kShared, &V2::m_vendor},
    {"Plugins Folder", kPerTarget, &V2::m_folder},
    {"Last Plugins ID", kShared, &V2::m_pluginId},
    {"Last Plugin Version", kShared, &V2::m_nVersion},
    {"Export VST", kPerTarget, &V2::m_bExport},
    {"VST Embed all Dlls", kShared, &V2::m_bEmbedModules},
    {"VST Embed Ruby Libs", kShared, &V2::m_nRubyLibraries},
    {"VST Create wavetable dat files", kShared, &V2::m_bWaveTableFiles},
    {"Launch VST Host on Completion", kPerTarget, &V2::m_bLaunch},
};

const CVst3Field kVst3Fields[] = {
    {"VST3 Export Type", kShared, &V3::m_nExportType},
    {"Last VST3 Plugin Name", kShared, &V3::m_pluginName},
    {"Last VST3 Vendor Name", kShared, &V3::m_vendor},
    {"Last VST3 Email", kShared, &V3::m_email},
    {"Last VST3 URL", kShared, &V3::m_url},
    {"VST3 Plugins Folder", kPerTarget, &V3::m_folder},
    {"Last VST3 GUID", kShared, &V3::m_classId},
    {"Last VST3 Plugin Version", kShared, &V3::m_nVersion},
    {"Export VST3", kPerTarget, &V3::m_bExport},
    {"VST3 Embed all Dlls", kShared, &V3::m_bEmbedModules},
    {"VST3 Embed Ruby Libs", kShared, &V3::m_nRubyLibraries},
    {"VST3 Host editor resizing", kShared, &V3::m_bEditorResizing},
    {"VST3 Create wavetable dat files", kShared, &V3::m_bWaveTableFiles},
    {"Launch VST3 Host on Completion", kPerTarget, &V3::m_bLaunch},
};

} // namespace

CExportExeSettings::CExportExeSettings(bool b64Bit)
    : m_name(GetProductName() + " Application"),
      m_iconPath(GetIconFilePath()),
      m_folder(InEditor() ? GetDocumentsPath() : CString()),
      m_bExport(b64Bit ? kOn : kOff),
      m_bLaunch(kOn),
      m_bFullScreen(kOff),
      m_bDeviceMenu(kOff),
      m_bContextMenu(kOff),
      m_bStartAudio(kOn),
      m_bEscapeQuits(kOn),
      m_bLoadingScreen(kOn),
      m_bPack(kOn),
      m_bEmbedModules(kOff),
      m_nRubyLibraries(kAllRubyLibraries),
      m_bWaveTableFiles(kOn)
{
}

CString CExportExeSettings::GetTargetPath(const CString& suffix) const
{
    return MakeExportTargetPath(m_folder, m_name, suffix, ".exe");
}

std::span<const CExportField<CExportExeSettings>> CExportExeSettings::GetStoredFields() { return kExeFields; }

CExportVst2Settings::CExportVst2Settings(bool b64Bit)
    : m_nExportType(0),
      m_pluginName(GetProductName() + " VST"),
      m_vendor(GetProductName()),
      m_folder(UserPluginFolder(".vst")),
      m_nVersion(1),
      m_bExport(b64Bit ? kOn : kOff),
      m_bEmbedModules(kOff),
      m_nRubyLibraries(kAllRubyLibraries),
      m_bWaveTableFiles(kOn),
      m_bLaunch(kOn)
{
}

CString CExportVst2Settings::GetTargetPath(const CString& suffix) const
{
    // Linux hosts take a VST 2 plug-in only as a shared object named so.
    return MakeExportTargetPath(m_folder, m_pluginName, suffix, ".so");
}

std::span<const CExportField<CExportVst2Settings>> CExportVst2Settings::GetStoredFields() { return kVst2Fields; }

CExportVst3Settings::CExportVst3Settings(bool b64Bit)
    : m_nExportType(0),
      m_pluginName(GetProductName() + " VST"),
      m_vendor(GetProductName()),
      m_email(kPlaceholderEmail),
      m_url(kPlaceholderUrl),
      m_folder(UserPluginFolder(".vst3")),
      m_classId{},
      m_nVersion(1),
      m_bExport(b64Bit ? kOn : kOff),
      m_bEmbedModules(kOff),
      m_nRubyLibraries(kAllRubyLibraries),
      m_bEditorResizing(kOff),
      m_bWaveTableFiles(kOn),
      m_bLaunch(kOn)
{
}

CString CExportVst3Settings::GetTargetPath(const CString& suffix) const
{
    return MakeExportTargetPath(m_folder, m_pluginName, suffix, ".vst3");
}

std::span<const CExportField<CExportVst3Settings>> CExportVst3Settings::GetStoredFields() { return kVst3Fields; }
