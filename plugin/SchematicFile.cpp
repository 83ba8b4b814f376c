#include "plugin/SchematicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "components/logic/TeachingGoal.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/ItemPath.h"
#include "core/ModuleContents.h"
#include "editor/support/ExportSettings.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "plugin/AppInfo.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontStore.h"
#include "plugin/GuidArchive.h"
#include "plugin/PluginArchive.h"
#include "plugin/ZipContainer.h"
#include "sequencer/SeqManager.h"

namespace {

// The oldest version whose opening holds the goal list.
constexpr WORD kFirstGoalListVersion = 136;

void WriteGoalList(CArchive& ar, const CSynth& synth)
{
    const std::vector<CInstAllTeachingGoal*>& goals = synth.GetTeachingGoals();
    ar << static_cast<int>(goals.size());
    for (size_t i = 0; i < goals.size(); ++i) {
        CInstAllTeachingGoal* pGoal = goals[i];
        CString name = pGoal->GetLabel();
        if (name.IsEmpty())
            name.Format("Goal%d", static_cast<int>(i + 1));
        const int flag = pGoal->IsCompleted() ? 1 : 0;
        ar << name << flag;
        if (flag == 1)
            ar << pGoal->GetSecondsToComplete();
    }
}

// Writes or reads the record's stored fields in their order, as the archive goes.
template <class TRecord>
void ExchangeRecord(CArchive& ar, TRecord& record)
{
    for (const CExportField<TRecord>& field : TRecord::GetStoredFields()) {
        std::visit(
            [&](auto pMember) {
                auto& value = record.*pMember;
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, GUID>)
                    ar.IsStoring() ? WriteGuid(ar, value) : ReadGuid(ar, value);
                else if (ar.IsStoring())
                    ar << value;
                else
                    ar >> value;
            },
            field.member);
    }
}

template <class TRecord>
void WriteRecord(CArchive& ar, const TRecord& record)
{
    ExchangeRecord(ar, const_cast<TRecord&>(record));
}

template <class TRecord>
void ReadRecord(CArchive& ar, TRecord& record)
{
    ExchangeRecord(ar, record);
}

void WriteSettings(CArchive& ar, const CExportSettingsPair& settings)
{
    for (const CExportExeSettings& record : settings.m_exe)
        WriteRecord(ar, record);
}

void WriteSettings(CArchive& ar, const CExportVstSettingsSet& settings)
{
    for (const CExportVst2Settings& record : settings.m_vst2)
        WriteRecord(ar, record);
    for (const CExportVst3Settings& record : settings.m_vst3)
        WriteRecord(ar, record);
}

void ReadSettings(CArchive& ar, CExportSettingsPair& settings)
{
    for (CExportExeSettings& record : settings.m_exe)
        ReadRecord(ar, record);
}

void ReadSettings(CArchive& ar, CExportVstSettingsSet& settings)
{
    for (CExportVst2Settings& record : settings.m_vst2)
        ReadRecord(ar, record);
    for (CExportVst3Settings& record : settings.m_vst3)
        ReadRecord(ar, record);
}

// The root and every module below it, depth first in contents order: the map's entries are written
// in the order of the tree, not of the module pointers, so that equal schematics give equal bytes.
void CollectModules(CInstCustom* pModule, std::vector<CInstCustom*>& out)
{
    out.push_back(pModule);
    for (CInst* pChild : pModule->GetContents())
        if (auto* pInner = dynamic_cast<CInstCustom*>(pChild))
            CollectModules(pInner, out);
}

template <class TSettings>
void WriteSettingsMap(CArchive& ar, CInstCustom* pRoot, const std::vector<CInstCustom*>& modules,
                      CModuleExportSettings* (CSynth::*find)(CInstCustom*) const, const CSynth& synth)
{
    std::vector<std::pair<CItemPath, const TSettings*>> entries;
    for (CInstCustom* pModule : modules) {
        const auto* pSettings = dynamic_cast<const TSettings*>((synth.*find)(pModule));
        CItemPath path;
        if (pSettings && (pModule == pRoot || MakeItemPath(pModule, pRoot, path)))
            entries.emplace_back(path, pSettings);
    }
    ar << static_cast<int>(entries.size());
    for (const auto& [path, pSettings] : entries) {
        WriteItemPath(ar, path);
        WriteSettings(ar, *pSettings);
    }
}

template <class TSettings>
void ReadSettingsMap(CArchive& ar, CInstCustom* pRoot, CSynth& synth,
                     void (CSynth::*store)(CInstCustom*, std::unique_ptr<CModuleExportSettings>))
{
    int count = 0;
    ar >> count;
    // Each entry takes at least its path's count.
    if (count < 0 || static_cast<ULONGLONG>(count) * 4 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (int i = 0; i < count; ++i) {
        const CItemPath path = ReadItemPath(ar);
        auto pSettings = std::make_unique<TSettings>();
        ReadSettings(ar, *pSettings);
        CInst* pItem = nullptr;
        // The writer names only modules of the tree: anything else is damage.
        if (!ResolveItemPath(pItem, pRoot, path, false) || !dynamic_cast<CInstCustom*>(pItem))
            AfxThrowArchiveException(CArchiveException::badIndex);
        (synth.*store)(static_cast<CInstCustom*>(pItem), std::move(pSettings));
    }
}

CString SystemErrorText(const char* pszWhat, const CString& path, int error)
{
    CString text;
    text.Format("%s %s: %s", pszWhat, path.GetString(), std::strerror(error));
    return text;
}

bool WriteAll(int fd, const BYTE* pData, size_t nSize)
{
    while (nSize > 0) {
        const ssize_t n = ::write(fd, pData, nSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pData += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

// The mode a new file gets: the old file's when there is one, else what the process mask leaves.
mode_t TargetMode(const CString& path)
{
    struct stat st {};
    if (::stat(path.GetString(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool ReadZippedGoals(const CString& path, std::vector<CString>& lines)
{
    try {
        CFile file(path.GetString(), CFile::modeRead | CFile::shareDenyNone);
        std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
        if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
            return false;
        CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()));
        CZippedArchive zip(&memory, CArchive::load);
        WORD version = 0;
        lines = ReadSchematicGoalList(zip.GetArchive(), version);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void InstallSchematicFileSeams() { GetHostSeam().pfnReadZippedGoals = &ReadZippedGoals; }

void WriteSchematicFile(CArchive& ar, CSynth& synth, CInstCustom* pRoot)
{
    ar << static_cast<WORD>(kCurrentFileVersion);
    WriteGoalList(ar, synth);
    CFontStore noFonts;
    CBitmapStore noBitmaps;
    const CFontStore& fonts = synth.m_pFontStore ? *synth.m_pFontStore : noFonts;
    CBitmapStore& bitmaps = synth.m_pBitmapStore ? *synth.m_pBitmapStore : noBitmaps;
    fonts.Save(ar);
    CSeqManager* pSequencer = synth.GetSeqManager();
    if (pSequencer)
        pSequencer->PrepareForSave();
    // The editor's form: the flags an export raises stay down.
    const BYTE savedExport = synth.m_export, savedCompiled = synth.m_compiledForm;
    synth.m_export = synth.m_compiledForm = 0;
    try {
        WriteBitmapsAndRoot(ar, bitmaps, pRoot, nullptr);
    } catch (...) {
        synth.m_export = savedExport;
        synth.m_compiledForm = savedCompiled;
        throw;
    }
    synth.m_export = savedExport;
    synth.m_compiledForm = savedCompiled;
    std::vector<CInstCustom*> modules;
    if (pRoot)
        CollectModules(pRoot, modules);
    WriteSettingsMap<CExportSettingsPair>(ar, pRoot, modules, &CSynth::FindExeExportSettings, synth);
    WriteSettingsMap<CExportVstSettingsSet>(ar, pRoot, modules, &CSynth::FindVstExportSettings, synth);
    // The sequencer's shared media, which the clips of the track components name by index.
    if (pSequencer)
        pSequencer->SaveMedia(ar);
    else
        ar << 0;
}

CSchematicDocument::CSchematicDocument()
    : m_pFonts(std::make_unique<CFontStore>()), m_pBitmaps(std::make_unique<CBitmapStore>()),
      m_pSynth(std::make_unique<CSynth>())
{
    CSynth& synth = *m_pSynth;
    synth.m_pFontStore = m_pFonts.get();
    synth.m_pBitmapStore = m_pBitmaps.get();
    if (!synth.m_pTopModule) {
        synth.m_pTopModule = new CInstCustom(0, nullptr, nullptr, &synth);
        synth.m_pRootModule = synth.m_pShownModule = synth.m_pTopModule;
    }
    m_pRoot = new CInstCustom(1, synth.m_pTopModule, nullptr);
    synth.m_pTopModule->GetModuleContents().AddInst(m_pRoot);
    synth.m_pRootModule = synth.m_pShownModule = m_pRoot;
}

CSchematicDocument::~CSchematicDocument()
{
    // The engine goes first: its components still name the stores while they are destroyed.
    m_pSynth.reset();
}

void CSchematicDocument::Read(CArchive& ar)
{
    CSynth& synth = *m_pSynth;
    CInstCustom* pTop = synth.m_pTopModule;
    // The empty root of a new document gives way to the file's.
    std::vector<CInst*>& contents = pTop->GetContents();
    std::erase(contents, m_pRoot);
    synth.m_pRootModule = synth.m_pShownModule = pTop;
    delete m_pRoot;
    m_pRoot = nullptr;

    synth.m_loading = 1;
    synth.m_reading = 1;
    WORD version = 0;
    ReadSchematicGoalList(ar, version);
    if (version < kFirstGoalListVersion || version > kCurrentFileVersion)
        AfxThrowArchiveException(CArchiveException::badSchema);
    std::unique_ptr<CInst> pRead(ReadBlocksAndRoot(ar, *m_pFonts, *m_pBitmaps, pTop, version));
    synth.m_reading = 0;
    auto* pRoot = dynamic_cast<CInstCustom*>(pRead.get());
    if (!pRoot)
        throw CInstLoadError("The schematic's root is not a module");
    pRead.release();
    pRoot->SetContentsIndex(static_cast<short>(contents.size()));
    contents.push_back(pRoot);
    m_pRoot = pRoot;
    synth.m_pRootModule = synth.m_pShownModule = pRoot;
    ReadSettingsMap<CExportSettingsPair>(ar, pRoot, synth, &CSynth::StoreExeExportSettings);
    ReadSettingsMap<CExportVstSettingsSet>(ar, pRoot, synth, &CSynth::StoreVstExportSettings);
    // Files written before the sequencer's media were kept end here.
    if (ar.GetBytesLeft() > 0)
        if (CSeqManager* pSequencer = synth.GetSeqManager())
            pSequencer->LoadMedia(ar, version);
    synth.ResolveAllWireless();
    synth.FinishLoad();
}

std::unique_ptr<CSchematicDocument> CSchematicDocument::Load(const CString& path, CString& error)
{
    std::vector<BYTE> bytes;
    try {
        CFile file(path.GetString(), CFile::modeRead | CFile::shareDenyWrite);
        bytes.resize(static_cast<size_t>(file.GetLength()));
        if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
            AfxThrowFileException(CFileException::endOfFile, -1, path.GetString());
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    auto pDocument = std::unique_ptr<CSchematicDocument>(new CSchematicDocument());
    try {
        CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()));
        CZippedArchive zip(&memory, CArchive::load);
        pDocument->Read(zip.GetArchive());
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    return pDocument;
}

bool CSchematicDocument::Save(const CString& path, CString& error)
{
    // Made in memory first: a failing writer touches no file.
    CMemFile memory;
    try {
        CArchive ar(&memory, CArchive::store);
        WriteSchematicFile(ar, *m_pSynth, m_pRoot);
        ar.Close();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    std::string temp = std::string(path.GetString()) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = SystemErrorText("Could not save", path, errno);
        return false;
    }
    const BYTE* pData = memory.GetData();
    bool ok = WriteAll(fd, pData, static_cast<size_t>(memory.GetLength())) && ::fchmod(fd, TargetMode(path)) == 0 &&
              ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temp.c_str(), path.GetString()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = SystemErrorText("Could not save", path, failure);
    }
    return ok;
}
