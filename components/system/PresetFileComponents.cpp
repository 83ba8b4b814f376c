#include "components/system/PresetFileComponents.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

#include "components/system/PresetBase.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/Paths.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr WORD kPresetFromPlainTextTypeId = 1159;
constexpr WORD kPresetToPlainTextTypeId = 1160;
constexpr WORD kPresetShowOrderTypeId = 1161;
constexpr WORD kPresetLoadTypeId = 1163;
constexpr WORD kPresetSaveTypeId = 1164;

// Change flags, as the preset manager reads them.
constexpr int kKeepAudioFlag = 1;
constexpr int kKeepVoicesFlag = 2;
constexpr int kSkipRecompileFlag = 4;

// ---- descriptors --------------------------------------------------------------------------------------

struct SConnectorRow {
    int type;
    const char* pszLabel;
    const char* pszDescription;
};

struct SPresetFileType {
    WORD typeId;
    UINT nameId;
    UINT descriptionId;
    std::vector<SConnectorRow> inputs;
    std::vector<SConnectorRow> outputs;
};

const std::vector<SPresetFileType>& GetPresetFileTypes()
{
    static const std::vector<SPresetFileType> s_types = {
        {kPresetLoadTypeId, 20366, 20367,
         {{kConnectorString, "Path", "File path"},
          {kConnectorInt, "Flags", "Change flags"},
          {kConnectorBoolean, "Cur", "Current program only"},
          {kConnectorString, "ID", "Plug-in id"},
          {kConnectorInt, "Min", "Oldest accepted version"},
          {kConnectorInt, "Max", "Newest accepted version"},
          {kConnectorTrigger, "Load", "Load"}},
         {{kConnectorPreset, "", "Presets"},
          {kConnectorString, "Names", "Program names"},
          {kConnectorTrigger, "Done", "Loaded"},
          {kConnectorTrigger, "Fail", "Failed"},
          {kConnectorInt, "Ver", "Version"},
          {kConnectorInt, "Prog", "Current program"}}},
        {kPresetSaveTypeId, 20389, 20390,
         {{kConnectorString, "Path", "File path"},
          {kConnectorString, "Names", "Program names"},
          {kConnectorBoolean, "Cur", "Current program only"},
          {kConnectorString, "ID", "Plug-in id"},
          {kConnectorInt, "Ver", "Version"},
          {kConnectorTrigger, "Save", "Save"}},
         {{kConnectorPreset, "", "Presets"},
          {kConnectorTrigger, "Done", "Saved"},
          {kConnectorTrigger, "Fail", "Failed"}}},
        {kPresetFromPlainTextTypeId, 23856, 23857,
         {{kConnectorString, "Text", "Preset table"},
          {kConnectorInt, "Flags", "Change flags"},
          {kConnectorBoolean, "Cur", "Current program only"},
          {kConnectorTrigger, "Apply", "Apply"}},
         {{kConnectorPreset, "", "Presets"},
          {kConnectorString, "Names", "Program names"},
          {kConnectorTrigger, "Done", "Applied"},
          {kConnectorTrigger, "Fail", "Failed"}}},
        {kPresetToPlainTextTypeId, 23873, 23874,
         {{kConnectorString, "Names", "Program names"},
          {kConnectorBoolean, "Cur", "Current program only"},
          {kConnectorTrigger, "Write", "Write"}},
         {{kConnectorPreset, "", "Presets"},
          {kConnectorString, "Text", "Preset table"},
          {kConnectorTrigger, "Done", "Written"}}},
        {kPresetShowOrderTypeId, 25710, 25711,
         {{kConnectorBoolean, "Host", "Host order"},
          {kConnectorTrigger, "List", "List"}},
         {{kConnectorPreset, "", "Presets"},
          {kConnectorString, "List", "Parameter names"}}},
    };
    return s_types;
}

const SPresetFileType* FindPresetFileType(WORD typeId)
{
    for (const SPresetFileType& type : GetPresetFileTypes())
        if (type.typeId == typeId)
            return &type;
    return nullptr;
}

// ---- preset files -------------------------------------------------------------------------------------

constexpr int kProgramHeaderSize = 60;
constexpr int kBankHeaderSize = 160;
constexpr int kProgramNameBytes = 28;
constexpr int kFileFormatVersion = 1;

void PutBigEndian(BYTE* p, int value)
{
    const auto v = static_cast<DWORD>(value);
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

int GetBigEndian(const BYTE* p)
{
    return static_cast<int>((static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
                            (static_cast<DWORD>(p[2]) << 8) | static_cast<DWORD>(p[3]));
}

void PutTag(BYTE* p, const char* pszTag) { memcpy(p, pszTag, 4); }

// The id text padded with spaces to 4 characters; only the first 4 are used.
CString PadPluginId(CString id)
{
    while (id.GetLength() < 4)
        id += ' ';
    return id.Left(4);
}

std::vector<BYTE> MakeFileHeader(bool bCurrentOnly, const CString& pluginId, int version, int count,
                                 const CString& programName, int chunkLength)
{
    const int size = bCurrentOnly ? kProgramHeaderSize : kBankHeaderSize;
    std::vector<BYTE> header(static_cast<size_t>(size), 0);
    BYTE* p = header.data();
    PutTag(p, "CcnK");
    PutBigEndian(p + 4, chunkLength + size - 8);
    PutTag(p + 8, bCurrentOnly ? "FPCh" : "FBCh");
    PutBigEndian(p + 12, kFileFormatVersion);
    memcpy(p + 16, pluginId.GetString(), 4);
    PutBigEndian(p + 20, version);
    if (bCurrentOnly) {
        PutBigEndian(p + 24, 1);
        const int n = std::min(programName.GetLength(), kProgramNameBytes - 1);
        memcpy(p + 28, programName.GetString(), static_cast<size_t>(n));
        PutBigEndian(p + 56, chunkLength);
    } else {
        PutBigEndian(p + 24, count);
        // Current program 0 and the reserved bytes stay zero.
        PutBigEndian(p + 156, chunkLength);
    }
    return header;
}

// Magic words, format version and plug-in id of a file header; its plug-in version on success.
bool CheckFileHeader(const BYTE* p, bool bCurrentOnly, const CString& pluginId, int& version)
{
    if (memcmp(p, "CcnK", 4) != 0 || memcmp(p + 8, bCurrentOnly ? "FPCh" : "FBCh", 4) != 0)
        return false;
    if (GetBigEndian(p + 12) != kFileFormatVersion)
        return false;
    if (memcmp(p + 16, pluginId.GetString(), 4) != 0)
        return false;
    version = GetBigEndian(p + 20);
    return true;
}

CString JoinLines(const std::vector<CString>& names)
{
    CString text;
    JoinStrings(names, text, "\r\n", false);
    return text;
}

// Names separated by commas or line breaks, each trimmed.
std::vector<CString> SplitNames(const CString& text)
{
    std::vector<CString> names;
    SplitString(text, names, ",", true, true);
    return names;
}

} // namespace

// ---- the shared base ----------------------------------------------------------------------------------

CInstPresetFileBase::CInstPresetFileBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetStorage(typeId, pParent, pPosition)
{
}

CString CInstPresetFileBase::GetName()
{
    const SPresetFileType* pType = FindPresetFileType(GetTypeId());
    return pType ? LoadResString(pType->nameId) : CString();
}

CString CInstPresetFileBase::GetDescription()
{
    const SPresetFileType* pType = FindPresetFileType(GetTypeId());
    return pType ? LoadResString(pType->descriptionId) : CString();
}

CString CInstPresetFileBase::InputText(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn ? pIn->GetString(id) : CString();
}

int CInstPresetFileBase::InputInt(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn ? pIn->GetInt(id) : 0;
}

bool CInstPresetFileBase::InputBool(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn && pIn->GetBoolean(id);
}

bool CInstPresetFileBase::InputHasLinks(int index)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn && pIn->GetLinkCount() > 0;
}

void CInstPresetFileBase::Fire(int outputIndex, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(outputIndex))
        pOut->Trigger(id);
}

// ---- CInstPresetLoad ----------------------------------------------------------------------------------

CInstPresetLoad::CInstPresetLoad(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstPresetFileBase(kPresetLoadTypeId, pParent, pPosition)
{
}

void CInstPresetLoad::L2R_TriggerId(DWORD, int index)
{
    if (index == 6)
        LoadPresetFile();
}

CString CInstPresetLoad::R2L_GetString(DWORD, int index)
{
    return index == 1 ? m_names : CString();
}

int CInstPresetLoad::R2L_GetInt(DWORD, int index)
{
    if (index == 4)
        return m_loadedVersion;
    if (index == 5)
        return m_loadedProgram;
    return 0;
}

bool CInstPresetLoad::ReadPresetFile(const CString& path, const CString& pluginId, bool bCurrentOnly, int minVersion,
                                     int maxVersion, std::vector<CString>& names, int& version, int& current)
{
    std::vector<BYTE> bytes;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
            return false;
        const ULONGLONG length = file.GetLength();
        // The archive below addresses the rest of the file with 32 bits.
        if (length > static_cast<ULONGLONG>(INT_MAX))
            return false;
        bytes.resize(static_cast<size_t>(length));
        if (length > 0 && file.Read(bytes.data(), static_cast<UINT>(length)) != length)
            return false;
        file.Close();
    } catch (const CException&) {
        return false;
    }

    const int headerSize = bCurrentOnly ? kProgramHeaderSize : kBankHeaderSize;
    if (bytes.size() < static_cast<size_t>(headerSize))
        return false;
    if (!CheckFileHeader(bytes.data(), bCurrentOnly, pluginId, version))
        return false;
    if (version < minVersion || version > maxVersion)
        return false;

    CMemFile memory(bytes.data() + headerSize, static_cast<UINT>(bytes.size() - static_cast<size_t>(headerSize)));
    try {
        CArchive ar(&memory, CArchive::load);
        int headerVersion = 0;
        if (ReadVersionHeader(ar, headerVersion)) {
            if (headerVersion < minVersion || headerVersion > maxVersion)
                return false;
            version = headerVersion;
        }
        current = ReadPresetChunk(ar, names, bCurrentOnly);
        ar.Close();
    } catch (const CException&) {
        return false;
    } catch (const CPresetValueError&) {
        return false;
    }
    return current >= 0;
}

bool CInstPresetLoad::LoadPresetFile()
{
    const DWORD id = NewTriggerId();
    const CString path = InputText(id, 0);
    const bool bCurrentOnly = InputBool(id, 2);
    const CString pluginId = PadPluginId(InputText(id, 3));
    const int minVersion = std::max(InputInt(id, 4), 0);
    const int maxVersion = InputHasLinks(5) ? std::max(InputInt(id, 5), minVersion) : INT_MAX;
    const int flags = InputInt(id, 1);

    CSynth* pSynth = GetSynth();
    if (pSynth)
        pSynth->BeginBulkChange(true, !(flags & kKeepAudioFlag), !(flags & kKeepVoicesFlag));
    bool bLoaded = false;
    {
        CEngineLock lock(g_engineMutex);
        m_names.Empty();
        std::vector<CString> names;
        int version = 0;
        int current = -1;
        bLoaded = ReadPresetFile(path, pluginId, bCurrentOnly, minVersion, maxVersion, names, version, current);
        if (bLoaded) {
            m_names = JoinLines(names);
            if (!bCurrentOnly)
                m_loadedProgram = current;
            m_loadedVersion = version;
        }
    }
    if (!pSynth)
        return bLoaded;

    // Whatever was read, every component makes its own current program live again.
    if (CConnectorOut* pPresets = GetOutput(0))
        pPresets->L2R_SetCurrentProg(-1, true);
    {
        CEngineLock lock(g_engineMutex);
        pSynth->m_bulkChangeActive = 0;
    }
    Fire(1, NewTriggerId());
    const DWORD doneId = NewTriggerId();
    if (bLoaded) {
        Fire(4, doneId);
        Fire(5, doneId);
        Fire(2, doneId);
    } else {
        Fire(3, doneId);
    }
    pSynth->EndBulkChange(true, !(flags & kKeepAudioFlag), true, !(flags & kSkipRecompileFlag));
    return bLoaded;
}

// ---- CInstPresetSave ----------------------------------------------------------------------------------

CInstPresetSave::CInstPresetSave(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstPresetFileBase(kPresetSaveTypeId, pParent, pPosition)
{
}

void CInstPresetSave::L2R_TriggerId(DWORD, int index)
{
    if (index == 5)
        SavePresetFile();
}

bool CInstPresetSave::SavePresetFile()
{
    const DWORD id = NewTriggerId();
    const CString path = InputText(id, 0);
    std::vector<CString> names = SplitNames(InputText(id, 1));
    const bool bCurrentOnly = InputBool(id, 2);
    const CString pluginId = PadPluginId(InputText(id, 3));
    const int version = std::max(InputInt(id, 4), 0);

    bool bSaved = false;
    try {
        const CString folder = GetFolderPart(path);
        if (!folder.IsEmpty())
            CreateFolderPath(folder);
        CFile file;
        if (file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
            CMemFile memory;
            int count = 0;
            {
                CArchive ar(&memory, CArchive::store);
                WriteVersionHeader(ar, version);
                // The stored programs, not values changed only live while locked.
                count = WritePresetChunk(ar, names, bCurrentOnly, false);
                ar.Close();
            }
            const int chunkLength = static_cast<int>(memory.GetLength());
            const CString programName = names.empty() ? CString() : names[0];
            const std::vector<BYTE> header =
                MakeFileHeader(bCurrentOnly, pluginId, version, count, programName, chunkLength);
            file.Write(header.data(), static_cast<UINT>(header.size()));
            if (chunkLength > 0)
                file.Write(memory.GetData(), static_cast<UINT>(chunkLength));
            file.Close();
            bSaved = true;
        }
    } catch (const CException&) {
        bSaved = false;
    }
    Fire(bSaved ? 1 : 2, NewTriggerId());
    return bSaved;
}

// ---- CInstPresetFromPlainText -------------------------------------------------------------------------

CInstPresetFromPlainText::CInstPresetFromPlainText(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstPresetFileBase(kPresetFromPlainTextTypeId, pParent, pPosition)
{
}

void CInstPresetFromPlainText::L2R_TriggerId(DWORD, int index)
{
    if (index != 3)
        return;
    const DWORD id = NewTriggerId();
    CString text = InputText(id, 0);
    const int flags = InputInt(id, 1);
    const bool bCurrentOnly = InputBool(id, 2);

    CSynth* pSynth = GetSynth();
    if (pSynth)
        pSynth->BeginBulkChange(true, !(flags & kKeepAudioFlag), !(flags & kKeepVoicesFlag));
    bool bRead = false;
    {
        CEngineLock lock(g_engineMutex);
        m_names.Empty();
        std::vector<CString> names;
        bRead = ReadPresetTable(text, names, bCurrentOnly);
        if (bRead)
            m_names = JoinLines(names);
    }
    if (!pSynth)
        return;

    if (CConnectorOut* pPresets = GetOutput(0))
        pPresets->L2R_SetCurrentProg(-1, true);
    {
        CEngineLock lock(g_engineMutex);
        pSynth->m_bulkChangeActive = 0;
    }
    Fire(1, NewTriggerId());
    Fire(bRead ? 2 : 3, NewTriggerId());
    pSynth->EndBulkChange(true, !(flags & kKeepAudioFlag), true, !(flags & kSkipRecompileFlag));
}

CString CInstPresetFromPlainText::R2L_GetString(DWORD, int index)
{
    return index == 1 ? m_names : CString();
}

// ---- CInstPresetToPlainText ---------------------------------------------------------------------------

CInstPresetToPlainText::CInstPresetToPlainText(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstPresetFileBase(kPresetToPlainTextTypeId, pParent, pPosition)
{
}

void CInstPresetToPlainText::L2R_TriggerId(DWORD, int index)
{
    if (index != 2)
        return;
    const DWORD id = NewTriggerId();
    std::vector<CString> names = SplitNames(InputText(id, 0));
    const bool bCurrentOnly = InputBool(id, 1);
    WritePresetTable(m_table, names, bCurrentOnly);
    Fire(1, NewTriggerId());
    Fire(2, NewTriggerId());
}

CString CInstPresetToPlainText::R2L_GetString(DWORD, int index)
{
    return index == 1 ? m_table : CString();
}

// ---- CInstPresetShowOrder -----------------------------------------------------------------------------

CInstPresetShowOrder::CInstPresetShowOrder(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstPresetFileBase(kPresetShowOrderTypeId, pParent, pPosition)
{
}

void CInstPresetShowOrder::L2R_TriggerId(DWORD, int index)
{
    if (index != 1)
        return;
    const bool bHostOrder = InputBool(NewTriggerId(), 0);
    const std::vector<CInstPresetBase*> list = bHostOrder ? CollectPresetsInHostOrder() : CollectPresetsInOrder();
    std::vector<CString> names;
    names.reserve(list.size());
    for (CInstPresetBase* pPreset : list)
        names.push_back(pPreset->GetParameterName());
    m_list = JoinLines(names);
    Fire(1, NewTriggerId());
}

CString CInstPresetShowOrder::R2L_GetString(DWORD, int index)
{
    return index == 1 ? m_list : CString();
}

void BuildPresetFileSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId)
{
    for (const SPresetFileType& type : GetPresetFileTypes()) {
        if (type.typeId < firstId || type.typeId > lastId)
            continue;
        CInstSymbol* p = CreateInstSymbol(table, type.typeId);
        CInstSymbolLayoutGuard layout(pMeasure, p);
        p->SetTitle(LoadResString(type.nameId), true);
        int row = 1;
        for (const SConnectorRow& c : type.inputs)
            p->AddLabelledInput(row++, c.type, c.pszLabel, c.pszDescription, 0.0f);
        row = 1;
        for (const SConnectorRow& c : type.outputs)
            p->AddLabelledOutput(row++, c.type, c.pszLabel, c.pszDescription, 0.0f);
    }
}
