#include "plugin/Export.h"

#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "components/gui/ColorComponents.h"
#include "components/system/PresetManager.h"
#include "core/GenericInsts.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ItemPath.h"
#include "core/LoadProgress.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "editor/support/controls/ExportWindows.h"
#include "engine/CodeBuffer.h"
#include "engine/Synth.h"
#include "platform/dynlib/DynLib.h"
#include "platform/mfc/File.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppSettings.h"
#include "plugin/BitmapStore.h"
#include "plugin/BundleWriter.h"
#include "plugin/ExeIcon.h"
#include "plugin/FontStore.h"
#include "plugin/PluginArchive.h"
#include "plugin/PluginHeader.h"
#include "plugin/Paths.h"
#include "plugin/ProcessCapture.h"
#include "plugin/SdkModules.h"
#include "platform/win32/Resources.h"
#include "plugin/StringTable.h"
#include "plugin/ZipContainer.h"

namespace {

constexpr WORD kArchiveVersion = 171;
constexpr WORD kDelayCompensationTypeId = 453;
constexpr UINT kIdsVst2Failed = 11199;
constexpr UINT kIdsVst3Failed = 11201;
constexpr UINT kIdsModulesNotEmbedded = 11205;
constexpr UINT kIdsCreatingVst2 = 11198;
constexpr UINT kIdsCreatingVst3 = 11200;
constexpr UINT kIdsCreatingExe = 11202;

SdkModuleOfInstProc s_pfnSdkModuleOfInst = nullptr;
RubyWorkItemRunner s_pfnRubyWorkItemRunner = nullptr;
RubyGlobalStringsReader s_pfnRubyGlobalReader = nullptr;

// A bundle entry name the runtime may unpack: relative, without empty, "." or ".." parts.
bool IsPlainRelativeName(const CString& name)
{
    if (name.IsEmpty() || name[0] == '\\' || name[0] == '/')
        return false;
    CString part;
    for (int i = 0; i <= name.GetLength(); ++i) {
        const char c = i < name.GetLength() ? name[i] : '/';
        if (c != '\\' && c != '/') {
            part.AppendChar(c);
            continue;
        }
        if (part.IsEmpty() || part == "." || part == "..")
            return false;
        part = CString();
    }
    return true;
}

void LeftOut(const char* pszWhat, const CString& name)
{
    CString line;
    line.Format("Export>%s left out: %s\r\n", pszWhat, name.GetString());
    OutputDebugString(line.GetString());
}

// Slashes to backslashes, then absolute when it names a folder part at all.
CString NormaliseRubyPath(CString path)
{
    path.Replace('/', '\\');
    if (path.Find('\\') >= 0)
        path = GetFullPath(path);
    return path;
}

void AddLoadedRubyFiles(CBundleWriter& writer)
{
    std::vector<CString> features, loadPath;
    // The item fills lists of its own: one that ran past the wait writes nothing of ours.
    auto pLists = std::make_shared<std::pair<std::vector<CString>, std::vector<CString>>>();
    if (s_pfnRubyWorkItemRunner &&
        s_pfnRubyWorkItemRunner("GetLoadedLibs", [pLists] { CollectLoadedRubyFiles(pLists->first, pLists->second); })) {
        features.swap(pLists->first);
        loadPath.swap(pLists->second);
    }
    for (CString& folder : loadPath) {
        folder = NormaliseRubyPath(folder);
        if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/")
            folder += "/";
    }
    for (const CString& feature : features) {
        CString extension = feature.Right(3);
        extension.MakeLower();
        if (feature.GetLength() < 3 || extension != ".rb")
            continue;
        const CString path = NormaliseRubyPath(feature);
        if (!FileExists(path))
            continue;
        for (const CString& folder : loadPath) {
            if (folder.IsEmpty() || path.GetLength() <= folder.GetLength() || path.Left(folder.GetLength()) != folder)
                continue;
            CString name = path.Mid(folder.GetLength());
            name.Replace('/', '\\');
            if (IsPlainRelativeName(name))
                writer.AddFileEntry(name, BundleType::File, BundleRole::Library, path);
            else
                LeftOut("Ruby file", path);
            break;
        }
    }
}

// The stored path to pTarget, made while the export flag is up so that excluded modules do not
// count; empty when there is no target or no path.
CItemPath PathTo(CInstCustom* pRoot, CInst* pTarget)
{
    CItemPath path;
    if (pTarget && pTarget != pRoot)
        MakeItemPath(pTarget, pRoot, path);
    return path;
}

CInst* FindDelayCompensation(CInstCustom* pModule)
{
    std::vector<CInst*> found;
    pModule->GetModuleContents().FindByType(found, kDelayCompensationTypeId, 1);
    return found.empty() ? nullptr : found.front();
}

// The stores of the module's engine; an engine without them saves empty blocks.
struct SStores {
    CFontStore* pFonts = nullptr;
    CBitmapStore* pBitmaps = nullptr;
    std::unique_ptr<CFontStore> pOwnFonts;
};

SStores GetStores(CInstCustom* pModule)
{
    SStores stores;
    CSynth* pSynth = pModule->GetSynth();
    stores.pFonts = pSynth ? pSynth->m_pFontStore : nullptr;
    stores.pBitmaps = pSynth && pSynth->m_pBitmapStore ? pSynth->m_pBitmapStore : &GetGlobalBitmapStore();
    if (!stores.pFonts) {
        stores.pOwnFonts = std::make_unique<CFontStore>();
        stores.pFonts = stores.pOwnFonts.get();
    }
    return stores;
}

// The engine's export and compiled-form flags and the global export target around a save; put
// back also when the save throws.
class CExportFlags {
public:
    CExportFlags(CInstCustom* pModule, bool b64Bit) : m_pSynth(pModule->GetSynth())
    {
        if (m_pSynth) {
            m_export = m_pSynth->m_export;
            m_compiled = m_pSynth->m_compiledForm;
            m_pSynth->m_export = 1;
            m_pSynth->m_compiledForm = 1;
        }
        ExportTarget = b64Bit ? 2 : 1;
    }
    ~CExportFlags()
    {
        ExportTarget = 2;
        if (m_pSynth) {
            m_pSynth->m_export = m_export;
            m_pSynth->m_compiledForm = m_compiled;
        }
    }
    CExportFlags(const CExportFlags&) = delete;
    CExportFlags& operator=(const CExportFlags&) = delete;

private:
    CSynth* m_pSynth;
    BYTE m_export = 0;
    BYTE m_compiled = 0;
};

void WritePluginArchiveOf(CInstCustom* pModule, CArchive& ar, const CPluginHeader& header)
{
    SStores stores = GetStores(pModule);
    CExportFlags flags(pModule, header.m_b64Bit);
    const CItemPath presetPath = PathTo(pModule, pModule->FindPresetManager());
    const CItemPath delayPath = PathTo(pModule, FindDelayCompensation(pModule));
    WritePluginArchive(ar, header, *stores.pFonts, *stores.pBitmaps, pModule, presetPath, delayPath);
}

float HolderZoom(CInstCustom* pModule)
{
    CInstCustom* pHolder = pModule->GetParent();
    return pHolder ? pHolder->GetZoom() : pModule->GetZoom();
}

int CountModules(CInstCustom* pModule)
{
    SModuleStatistics stats;
    pModule->GetModuleContents().GatherStatistics(stats, false);
    return stats.modules;
}

// The zipped archive the writer makes, in memory; false when the zip cannot be made.
bool MakeZippedArchive(CMemFile& file, const std::function<void(CArchive&)>& write)
{
    CZippedArchive zip(&file, CArchive::store, kZipDefaultLevel);
    write(zip.GetArchive());
    return zip.Close();
}

void ShowFailure(const CString& text) { AfxMessageBox(text, MB_ICONWARNING); }

// The counter of one export, sized by the engine's whole tree; registered with the engine while
// it lives, so a progress window (or a test) can cancel through the engine.
int ProgressTotal(CInstCustom* pModule)
{
    CSynth* pSynth = pModule->GetSynth();
    return CountModules(pSynth && pSynth->m_pTopModule ? pSynth->m_pTopModule : pModule);
}

// Steps shared by the exports after the archive: bundle, write. The bundle writer's result.
// The template's optional-library objects (in libFolder) go beside the written file.
int WriteBundleFile(CInstCustom* pModule, const CString& templatePath, const CString& destination,
                    const CString& folder, CMemFile& archive, BYTE bEmbedModules, int nRubyLibraries, bool b64Bit,
                    const CString& libFolder)
{
    if (!folder.IsEmpty())
        CreateFolderPath(folder);
    CBundleWriter writer(templatePath, GetUserDataFolder());
    archive.SeekToBegin();
    writer.AddEntry("mod.qns", BundleType::Memory, BundleRole::Schematic, &archive);
    if (bEmbedModules)
        AddSdkModuleEntries(pModule, writer, b64Bit);
    if (nRubyLibraries >= 16)
        AddRubyLibraryEntries(writer, GetAppFolder(), nRubyLibraries == 17, b64Bit);
    const int result = writer.Write(destination);
    if (result != CBundleWriter::writeOk)
        return result;
    return CopyDynLibs(libFolder, GetFolderPart(destination)) ? result : int(CBundleWriter::writeCopyFailed);
}

// Archive, then bundle over the template; false when either fails or the user cancelled.
// bCancelled tells the two failures apart: a cancel shows no message.
// The progress window of one export over its counter; Cancel in it stops the archive writer.
// Closed when the export ends, also by an exception.
class CExportProgress {
public:
    CExportProgress(CInstCustom* pModule, UINT nTextId)
        : m_progress(pModule->GetSynth(), ProgressTotal(pModule)), m_window(pModule->GetSynth())
    {
        m_window.m_text = LoadResString(nTextId);
        m_window.Open(m_progress);
    }
    ~CExportProgress() { m_window.Close(); }
    CExportProgress(const CExportProgress&) = delete;
    CExportProgress& operator=(const CExportProgress&) = delete;

    CLoadProgress& Counter() { return m_progress; }

private:
    CLoadProgress m_progress;
    CProgressDlg m_window;
};

bool ExportPlugin(CInstCustom* pModule, const CString& templatePath, const CString& destination,
                  const std::function<void(CArchive&)>& write, const CString& folder, BYTE bEmbedModules,
                  int nRubyLibraries, bool b64Bit, UINT nProgressText, bool& bCancelled)
{
    CExportProgress progress(pModule, nProgressText);
    CMemFile archive;
    const bool bZipped = MakeZippedArchive(archive, write);
    bCancelled = progress.Counter().IsCancelled();
    if (bCancelled)
        return false;
    const bool bOk = bZipped && WriteBundleFile(pModule, templatePath, destination, folder, archive, bEmbedModules,
                                                nRubyLibraries, b64Bit, GetFolderPart(templatePath)) ==
                                    CBundleWriter::writeOk;
    progress.Counter().Complete();
    return bOk;
}

} // namespace

CPluginHeader MakeModulePluginHeader(CInstCustom* pModule, bool bVst3, bool b64Bit)
{
    CPluginHeader header;
    header.m_version = kArchiveVersion;
    header.m_bVst3 = bVst3;
    header.m_b64Bit = b64Bit;
    header.m_nModuleCount = CountModules(pModule);
    header.m_zoom = HolderZoom(pModule);
    header.m_nCodeBufferSize = GetCodeBufferSize();
    header.m_nRubyTimeout = GetAppSettings().m_nRubyTimeout;
    header.m_backgroundColor = FindBackgroundColour(pModule, 0xFFFFFFFF);
    if (CInstModuleGui* pGui = pModule->GetCurrentGui()) {
        header.m_panelWidth = pGui->GetSize().Width * header.m_zoom;
        header.m_panelHeight = pGui->GetSize().Height * header.m_zoom;
    }
    if (CInstPresetManager* pManager = pModule->FindPresetManager()) {
        header.m_nProgramCount = static_cast<WORD>(pManager->GetProgramCount());
        header.m_nParameterCount = static_cast<WORD>(pManager->GetParameterCount());
    }
    return header;
}

void WriteVst3Archive(CInstCustom* pModule, CArchive& ar, const CExportVst3Settings& record, bool b64Bit)
{
    CPluginHeader header = MakeModulePluginHeader(pModule, true, b64Bit);
    header.m_bWaveTableFiles = record.m_bWaveTableFiles != 0;
    header.m_bEditorResizing = record.m_bEditorResizing != 0;
    header.m_info.m_exportType = static_cast<BYTE>(record.m_nExportType);
    header.m_info.m_name = record.m_pluginName;
    header.m_info.m_vendor = record.m_vendor;
    header.m_info.m_email = record.m_email;
    header.m_info.m_url = record.m_url;
    header.m_nPluginVersion = record.m_nVersion;
    header.m_classId = record.m_classId;
    WritePluginArchiveOf(pModule, ar, header);
}

void WriteVst2Archive(CInstCustom* pModule, CArchive& ar, const CExportVst2Settings& record, bool b64Bit)
{
    CPluginHeader header = MakeModulePluginHeader(pModule, false, b64Bit);
    header.m_bWaveTableFiles = record.m_bWaveTableFiles != 0;
    header.m_info.m_exportType = static_cast<BYTE>(record.m_nExportType);
    header.m_info.m_pluginId = record.m_pluginId;
    header.m_info.m_name = record.m_pluginName;
    header.m_info.m_vendor = record.m_vendor;
    header.m_nPluginVersion = record.m_nVersion;
    WritePluginArchiveOf(pModule, ar, header);
}

void WriteExeArchive(CInstCustom* pModule, CArchive& ar, const CExportExeSettings& record, bool b64Bit)
{
    CExeArchiveHeader header;
    header.m_name = record.m_name;
    header.m_zoom = HolderZoom(pModule);
    if (CInstModuleGui* pGui = pModule->GetCurrentGui()) {
        header.m_panelWidth = pGui->GetSize().Width * header.m_zoom;
        header.m_panelHeight = pGui->GetSize().Height * header.m_zoom;
    }
    header.m_nOptionBits = (record.m_bDeviceMenu ? kExeOptionDevicesMenu : 0) |
                           (record.m_bContextMenu ? kExeOptionRightClickMenu : 0) |
                           (record.m_bStartAudio ? kExeOptionStartAudio : 0) |
                           (record.m_bEscapeQuits ? kExeOptionEscQuits : 0) |
                           (record.m_bFullScreen ? kExeOptionFullScreen : 0) |
                           (record.m_bLoadingScreen ? kExeOptionLoadingScreen : 0);
    header.m_nModuleCount = CountModules(pModule);
    header.m_bWaveTableFiles = record.m_bWaveTableFiles != 0;
    header.m_nCodeBufferSize = GetCodeBufferSize();
    header.m_nRubyTimeout = GetAppSettings().m_nRubyTimeout;
    header.m_backgroundColor = FindBackgroundColour(pModule, 0xFFFFFFFF);
    SStores stores = GetStores(pModule);
    CExportFlags flags(pModule, b64Bit);
    const CItemPath presetPath = PathTo(pModule, pModule->FindPresetManager());
    WriteExeArchive(ar, header, *stores.pFonts, *stores.pBitmaps, pModule, presetPath);
}

CString GetVst3BundleBinaryPath(const CString& bundle)
{
    CString folder = bundle;
    while (folder.GetLength() > 1 && (folder.Right(1) == "/" || folder.Right(1) == "\\"))
        folder = folder.Left(folder.GetLength() - 1);
    CString name = GetFileNamePart(folder);
    if (name.GetLength() > 5 && name.Right(5).CompareNoCase(".vst3") == 0)
        name = name.Left(name.GetLength() - 5);
    return AddTrailingBackslash(folder) + "Contents/x86_64-linux/" + name + ".so";
}

bool ExportVst3FromTemplate(CInstCustom* pModule, const CString& templatePath, const CString& destination,
                            const CExportVst3Settings& record, bool b64Bit)
{
    // Linux hosts load a module only from its bundle folder, so the destination is that folder. A
    // plain file in its place is an export of the older one-file layout: it steps aside while the
    // bundle is written, and comes back if that fails.
    const CString binary = GetVst3BundleBinaryPath(destination);
    const DWORD attributes = GetFileAttributes(destination);
    const bool bHadBundle = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    const CString aside = destination + "~";
    const bool bMovedAside = attributes != INVALID_FILE_ATTRIBUTES && !bHadBundle && MoveFile(destination, aside);
    bool bCancelled = false;
    if (ExportPlugin(pModule, templatePath, binary,
                     [&](CArchive& ar) { WriteVst3Archive(pModule, ar, record, b64Bit); }, GetFolderPart(binary),
                     record.m_bEmbedModules, record.m_nRubyLibraries, b64Bit, kIdsCreatingVst3, bCancelled)) {
        if (bMovedAside)
            DeleteFile(aside);
        return true;
    }
    // A failed export leaves no bundle folder of its own making behind.
    if (!bHadBundle)
        RemoveFolderTree(destination.GetString());
    if (bMovedAside)
        MoveFile(aside, destination);
    if (!bCancelled)
        ShowFailure(LoadResString(kIdsVst3Failed));
    return false;
}

bool CheckVst3Template(const char* pszPath, std::string* pReason)
{
    return CheckElfExports(pszPath, {"ModuleEntry", "ModuleExit", "GetPluginFactory"}, pReason);
}

bool ExportVst3(CInstCustom* pModule, const CString& destination, const CExportVst3Settings& record, bool b64Bit)
{
    return ExportVst3FromTemplate(pModule, GetVst3TemplatePath(b64Bit), destination, record, b64Bit);
}

bool CheckVst2Template(const char* pszPath, std::string* pReason)
{
    return CheckElfExports(pszPath, {"VSTPluginMain", "main"}, pReason);
}

bool ExportVst2FromTemplate(CInstCustom* pModule, const CString& templatePath, const CString& destination,
                            const CExportVst2Settings& record, bool b64Bit)
{
    std::string reason;
    bool bCancelled = false;
    if (!CheckVst2Template(templatePath.GetString(), &reason)) {
        OutputDebugString(("Export>VST 2 template " + templatePath + ": " + reason.c_str() + "\r\n").GetString());
    } else if (ExportPlugin(pModule, templatePath, destination,
                            [&](CArchive& ar) { WriteVst2Archive(pModule, ar, record, b64Bit); }, record.m_folder,
                            record.m_bEmbedModules, record.m_nRubyLibraries, b64Bit, kIdsCreatingVst2, bCancelled)) {
        return true;
    }
    if (!bCancelled)
        ShowFailure(LoadResString(kIdsVst2Failed));
    return false;
}

bool ExportVst2(CInstCustom* pModule, const CString& destination, const CExportVst2Settings& record, bool b64Bit)
{
    return ExportVst2FromTemplate(pModule, GetVst2TemplatePath(b64Bit), destination, record, b64Bit);
}

CExeExportFiles GetExeExportFiles(bool b64Bit)
{
    return {GetExeTemplatePath(b64Bit), GetPackerPath(), GetAppFolder()};
}

namespace {

// A working copy of its own for each export: two editors exporting at once must not write into
// each other's. Empty when the folder refuses a new file.
CString MakeExeWorkCopyPath()
{
    std::string path = ToNativePath((GetUserDataFolder() + "/exesrc-XXXXXX.dll").GetString());
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        return CString();
    close(fd);
    return CString(path.c_str());
}

}  // namespace

bool ExportExeFromFiles(CInstCustom* pModule, const CExeExportFiles& files, const CString& destination,
                        const CExportExeSettings& record, bool b64Bit)
{
    CExportProgress progress(pModule, kIdsCreatingExe);
    CMemFile archive;
    bool bOk = MakeZippedArchive(archive, [&](CArchive& ar) { WriteExeArchive(pModule, ar, record, b64Bit); });
    if (progress.Counter().IsCancelled())
        return false;
    // Without a user data folder there is no place for the working copy.
    bOk = bOk && HasUserDataFolder();
    if (bOk) {
        // The template is copied to a working copy first, so that icon and packer steps never touch it.
        const CString workCopy = MakeExeWorkCopyPath();
        const bool bCopied = !workCopy.IsEmpty() && CopyFile(files.templatePath, workCopy, FALSE);
        if (bCopied) {
            if (!record.m_iconPath.IsEmpty() && FileExists(record.m_iconPath))
                ReplaceExeIcon(workCopy, record.m_iconPath);
            // The packer's answer is not looked at: the export goes on with whatever it left.
            if (record.m_bPack && !files.packerPath.IsEmpty())
                RunProcessCapture(files.packerPath, {CString("--compress-resources=0"), workCopy}, files.packerFolder,
                                  true, true);
        }
        bOk = bCopied &&
              WriteBundleFile(pModule, workCopy, destination, record.m_folder, archive, record.m_bEmbedModules,
                              record.m_nRubyLibraries, b64Bit, GetFolderPart(files.templatePath)) ==
                  CBundleWriter::writeOk;
        if (!workCopy.IsEmpty())
            DeleteFile(workCopy);
    }
    progress.Counter().Complete();
    if (!bOk)
        ShowFailure("Couldn't create Executable!");
    return bOk;
}

bool ExportExe(CInstCustom* pModule, const CString& destination, const CExportExeSettings& record, bool b64Bit)
{
    return ExportExeFromFiles(pModule, GetExeExportFiles(b64Bit), destination, record, b64Bit);
}

void AddSdkModuleFileEntries(CBundleWriter& writer, const std::vector<CSdkModuleEmbed>& modules, bool b64Bit)
{
    const CString extension = b64Bit ? ".qn64" : ".qn32";
    CString missing;
    for (const CSdkModuleEmbed& module : modules) {
        const CString entryName = module.name + extension;
        // The name becomes a file name where the runtime unpacks it.
        if (MakeSafeFileName(entryName) != entryName || !IsPlainRelativeName(entryName)) {
            LeftOut("SDK module", module.name);
            continue;
        }
        if (module.embedKind != 2) {
            const char* pszPath = module.path.GetString();
            const CString stem = module.path.Left(static_cast<int>(PathFindExtension(pszPath) - pszPath));
            const CString file = stem + extension;
            if (!module.path.IsEmpty() && FileExists(file)) {
                if (module.embedKind == 0)
                    writer.AddFileEntry(entryName, BundleType::Memory, BundleRole::SdkModuleImage, file);
                else
                    writer.AddFileEntry(entryName, BundleType::File, BundleRole::SdkModuleFile, file);
                continue;
            }
        }
        if (!missing.IsEmpty())
            missing += "\n";
        missing += entryName;
    }
    if (!missing.IsEmpty())
        AfxMessageBox((LoadResString(kIdsModulesNotEmbedded) + missing).GetString(), MB_OK);
}

void SetRubyWorkItemRunner(RubyWorkItemRunner pfn)
{
    s_pfnRubyWorkItemRunner = pfn;
}

void SetRubyGlobalStringsReader(RubyGlobalStringsReader pfn)
{
    s_pfnRubyGlobalReader = pfn;
}

void CollectLoadedRubyFiles(std::vector<CString>& features, std::vector<CString>& loadPath)
{
    if (!s_pfnRubyGlobalReader)
        return;
    s_pfnRubyGlobalReader("$LOADED_FEATURES", features);
    s_pfnRubyGlobalReader("$LOAD_PATH", loadPath);
}

void SetSdkModuleOfInst(SdkModuleOfInstProc pfn)
{
    s_pfnSdkModuleOfInst = pfn;
}

void AddSdkModuleEntries(CInstCustom* pModule, CBundleWriter& writer, bool b64Bit)
{
    std::vector<CInst*> components;
    pModule->GetModuleContents().FindByType(components, kSdkModuleTypeId, 0);
    std::vector<CSdkModuleEmbed> modules;
    for (CInst* pInst : components) {
        const CSdkModule* pSdk = s_pfnSdkModuleOfInst ? s_pfnSdkModuleOfInst(pInst) : nullptr;
        if (pSdk)
            modules.push_back({pSdk->GetName(), pSdk->GetPath(), pSdk->GetEmbedKind()});
    }
    AddSdkModuleFileEntries(writer, modules, b64Bit);
}

void AddRubyLibraryEntries(CBundleWriter& writer, const CString& appFolder, bool bLoadedOnly, bool b64Bit)
{
    if (bLoadedOnly) {
        AddLoadedRubyFiles(writer);
    } else {
        const CString base = AddTrailingBackslash(appFolder);
        for (const char* pszFolder : {"RubyInc", b64Bit ? "RubyBin64" : "RubyBin32"}) {
            std::vector<CString> files;
            CollectFilesRecursive(base, files, {CString(".rb")}, false, pszFolder, -1);
            for (const CString& name : files)
                writer.AddFileEntry(name, BundleType::File, BundleRole::Library, base + name);
        }
    }
    writer.AddFileEntry("cert.pem", BundleType::File, BundleRole::Certificate, AddTrailingBackslash(appFolder) + "cert.pem");
}
