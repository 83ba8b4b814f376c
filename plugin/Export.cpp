#include "plugin/Export.h"

#include <functional>
#include <memory>

#include "core/GenericInsts.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "engine/CodeBuffer.h"
#include "engine/Synth.h"
#include "platform/mfc/File.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppSettings.h"
#include "plugin/BitmapStore.h"
#include "plugin/BundleWriter.h"
#include "plugin/FontStore.h"
#include "plugin/PluginArchive.h"
#include "plugin/PluginHeader.h"
#include "plugin/Paths.h"
#include "platform/win32/Resources.h"
#include "plugin/StringTable.h"
#include "plugin/ZipContainer.h"

namespace {

constexpr WORD kArchiveVersion = 171;
constexpr WORD kDelayCompensationTypeId = 453;
constexpr UINT kIdsVst2Failed = 11199;
constexpr UINT kIdsVst3Failed = 11201;

// Child indices from pRoot down to pTarget; empty when it is not inside pRoot.
bool BuildPath(CInstCustom* pRoot, CInst* pTarget, std::vector<int>& path)
{
    const std::vector<CInst*>& insts = pRoot->GetModuleContents().GetInsts();
    for (size_t i = 0; i < insts.size(); ++i) {
        path.push_back(static_cast<int>(i));
        if (insts[i] == pTarget)
            return true;
        if (auto* pModule = dynamic_cast<CInstCustom*>(insts[i]); pModule && BuildPath(pModule, pTarget, path))
            return true;
        path.pop_back();
    }
    return false;
}

std::vector<int> PathTo(CInstCustom* pRoot, CInst* pTarget)
{
    std::vector<int> path;
    if (pTarget && !BuildPath(pRoot, pTarget, path))
        path.clear();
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
    const std::vector<int> presetPath = PathTo(pModule, pModule->FindPresetManager());
    const std::vector<int> delayPath = PathTo(pModule, FindDelayCompensation(pModule));
    CExportFlags flags(pModule, header.m_b64Bit);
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

// Steps shared by the plug-in exports: archive, bundle, write. The bundle writer's result.
int WriteBundleFile(const CString& templatePath, const CString& destination, const CString& folder,
                    CMemFile& archive, BYTE bEmbedModules, int nRubyLibraries, bool b64Bit)
{
    (void)bEmbedModules;   // SDK module entries need loaded SDK components; none are exported yet
    if (!folder.IsEmpty())
        CreateFolderPath(folder);
    CBundleWriter writer(templatePath, GetUserDataFolder());
    archive.SeekToBegin();
    writer.AddEntry("mod.qns", BundleType::Memory, BundleRole::Schematic, &archive);
    if (nRubyLibraries >= 16)
        AddRubyLibraryEntries(writer, GetAppFolder(), nRubyLibraries == 17, b64Bit);
    return writer.Write(destination);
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
    if (CInstModuleGui* pGui = pModule->GetCurrentGui()) {
        header.m_panelWidth = pGui->GetSize().Width * header.m_zoom;
        header.m_panelHeight = pGui->GetSize().Height * header.m_zoom;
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
    SStores stores = GetStores(pModule);
    const std::vector<int> presetPath = PathTo(pModule, pModule->FindPresetManager());
    CExportFlags flags(pModule, b64Bit);
    WriteExeArchive(ar, header, *stores.pFonts, *stores.pBitmaps, pModule, presetPath);
}

bool ExportVst3FromTemplate(CInstCustom* pModule, const CString& templatePath, const CString& destination,
                            const CExportVst3Settings& record, bool b64Bit)
{
    CMemFile archive;
    if (!MakeZippedArchive(archive, [&](CArchive& ar) { WriteVst3Archive(pModule, ar, record, b64Bit); }) ||
        WriteBundleFile(templatePath, destination, record.m_folder, archive, record.m_bEmbedModules,
                        record.m_nRubyLibraries, b64Bit) != CBundleWriter::writeOk) {
        ShowFailure(LoadResString(kIdsVst3Failed));
        return false;
    }
    return true;
}

bool ExportVst3(CInstCustom* pModule, const CString& destination, const CExportVst3Settings& record, bool b64Bit)
{
    return ExportVst3FromTemplate(pModule, GetVst3TemplatePath(b64Bit), destination, record, b64Bit);
}

bool ExportVst2(CInstCustom* pModule, const CString& destination, const CExportVst2Settings& record, bool b64Bit)
{
    CMemFile archive;
    if (!MakeZippedArchive(archive, [&](CArchive& ar) { WriteVst2Archive(pModule, ar, record, b64Bit); }) ||
        WriteBundleFile(GetVst2TemplatePath(b64Bit), destination, record.m_folder, archive, record.m_bEmbedModules,
                        record.m_nRubyLibraries, b64Bit) != CBundleWriter::writeOk) {
        ShowFailure(LoadResString(kIdsVst2Failed));
        return false;
    }
    return true;
}

bool ExportExe(CInstCustom* pModule, const CString& destination, const CExportExeSettings& record, bool b64Bit)
{
    CMemFile archive;
    bool bOk = MakeZippedArchive(archive, [&](CArchive& ar) { WriteExeArchive(pModule, ar, record, b64Bit); });
    // Without a user data folder there is no place for the working copy.
    bOk = bOk && HasUserDataFolder();
    if (bOk) {
        // The template is copied to a working copy first, so that icon and packer steps never touch it.
        const CString workCopy = GetUserDataFolder() + "/exesrc.dll";
        bOk = CopyFile(GetExeTemplatePath(b64Bit), workCopy, FALSE) &&
              WriteBundleFile(workCopy, destination, record.m_folder, archive, record.m_bEmbedModules,
                              record.m_nRubyLibraries, b64Bit) == CBundleWriter::writeOk;
        DeleteFile(workCopy);
    }
    if (!bOk)
        ShowFailure("Couldn't create Executable!");
    return bOk;
}

void AddRubyLibraryEntries(CBundleWriter& writer, const CString& appFolder, bool bLoadedOnly, bool b64Bit)
{
    // The loaded-files query goes to the interpreter thread; without an interpreter its lists stay
    // empty, which leaves the certificate alone.
    if (!bLoadedOnly) {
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
