#include "editor/support/export/ExportModels.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "editor/support/export/ModuleTreeSearch.h"
#include "engine/Synth.h"
#include "platform/win32/Guid.h"
#include "plugin/AppInfo.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"

namespace {

PluginInfoOfInstProc s_pfnPluginInfoOfInst = nullptr;

CString LowerTrimmed(CString text)
{
    text.MakeLower();
    text.Trim();
    return text;
}

void TakeIfNotEmpty(CString& field, const CString& value)
{
    if (!value.IsEmpty())
        field = value;
}

void TakeVersionIfNotEmpty(int& field, const CString& text)
{
    if (!text.IsEmpty())
        field = std::atoi(text.GetString());
}

// The module's label, else the schematic file's name: a plug-in is named after what the user
// made, not after the product.
CString PluginNameOf(CInstCustom* pModule)
{
    if (!pModule->GetLabel().IsEmpty())
        return pModule->GetLabel();
    CSynth* pSynth = pModule->GetSynth();
    CString name = pSynth ? GetFileNamePart(pSynth->GetSchematicPath()) : CString();
    StripFileExtension(name);
    return name;
}

void InitVst2(CExportVst2Settings (&records)[2], CInstCustom* pModule, const IPluginInfo* pInfo)
{
    for (CExportVst2Settings& r : records) {
        TakeIfNotEmpty(r.m_pluginName, PluginNameOf(pModule));
        if (IsSynthesizerModule(pModule))
            r.m_nExportType = 1;
        if (!pInfo)
            continue;
        r.m_nExportType = IsEffectTypeText(pInfo->GetTypeText()) ? 0 : 1;
        TakeIfNotEmpty(r.m_pluginName, pInfo->GetPluginName());
        TakeIfNotEmpty(r.m_vendor, pInfo->GetVendorName());
        TakeVersionIfNotEmpty(r.m_nVersion, pInfo->GetVersionText());
        TakeIfNotEmpty(r.m_folder, pInfo->GetExportFolder());
        TakeIfNotEmpty(r.m_pluginId, pInfo->GetVst2UniqueId());
        r.m_bEmbedModules = pInfo->GetEmbedAllDlls() ? 1 : 0;
        r.m_bWaveTableFiles = pInfo->GetCreateWavetableFiles() ? 1 : 0;
    }
}

void InitVst3(CExportVst3Settings (&records)[2], CInstCustom* pModule, const IPluginInfo* pInfo)
{
    for (CExportVst3Settings& r : records) {
        TakeIfNotEmpty(r.m_pluginName, PluginNameOf(pModule));
        if (IsSynthesizerModule(pModule))
            r.m_nExportType = kVst3InstrumentCategory;
        if (!pInfo)
            continue;
        r.m_nExportType = static_cast<DWORD>(Vst3CategoryIndexOf(pInfo->GetTypeText()));
        TakeIfNotEmpty(r.m_pluginName, pInfo->GetPluginName());
        TakeIfNotEmpty(r.m_vendor, pInfo->GetVendorName());
        TakeVersionIfNotEmpty(r.m_nVersion, pInfo->GetVersionText());
        TakeIfNotEmpty(r.m_email, pInfo->GetEmail());
        TakeIfNotEmpty(r.m_url, pInfo->GetUrl());
        TakeIfNotEmpty(r.m_folder, pInfo->GetExportFolder());
        GUID classId{};
        if (ClassIdFromText(pInfo->GetClassIdText(), classId) && !IsZeroClassId(classId))
            r.m_classId = classId;
        r.m_bEmbedModules = pInfo->GetEmbedAllDlls() ? 1 : 0;
        r.m_bEditorResizing = pInfo->GetHostEditorResizing() ? 1 : 0;
        r.m_bWaveTableFiles = pInfo->GetCreateWavetableFiles() ? 1 : 0;
    }
}

template <class TRecord>
SExportControlStates StatesOf(const TRecord (&records)[2], CString TRecord::*pName)
{
    const BYTE bExport[2] = {records[0].m_bExport, records[1].m_bExport};
    const CString names[2] = {records[0].*pName, records[1].*pName};
    const CString folders[2] = {records[0].m_folder, records[1].m_folder};
    return GetExportControlStates(bExport, names, folders);
}

// A variant that is not offered is never exported; where older settings or a schematic's stored
// records ask for it, the offered 64-bit variant is exported instead.
template <class TRecord>
void DropUnofferedVariants(TRecord (&records)[2])
{
    static_assert(!kVariantOffered[0] && kVariantOffered[1]);
    if (records[0].m_bExport)
        records[1].m_bExport = 1;
    records[0].m_bExport = 0;
}

}  // namespace

const char kNo32BitReason[] = "32-bit targets are not offered: this system runs 64-bit programs and hosts only.";

void SetPluginInfoOfInst(PluginInfoOfInstProc pfn)
{
    s_pfnPluginInfoOfInst = pfn;
}

const IPluginInfo* FindPluginInfo(CInstCustom* pModule)
{
    CInst* pInst = pModule ? FindInstByTypeId(pModule, kPluginInfoTypeId) : nullptr;
    return pInst && s_pfnPluginInfoOfInst ? s_pfnPluginInfoOfInst(pInst) : nullptr;
}

bool IsSynthesizerModule(CInstCustom* pModule)
{
    if (pModule->IsMidiToStereoModule())
        return true;
    bool bMidi = false;
    for (int i = 0; i < pModule->GetInputCount(); ++i) {
        const int type = pModule->GetInput(i)->GetType();
        if (IsConnectorTypeInGroup(type, kGroupStream))
            return false;
        bMidi = bMidi || type == kConnectorMidi;
    }
    return bMidi;
}

bool IsEffectTypeText(const CString& typeText)
{
    CString lower = typeText;
    lower.MakeLower();
    return lower.Find("instrument") < 0;
}

int Vst3CategoryIndexOf(const CString& typeText)
{
    const CString wanted = LowerTrimmed(typeText);
    for (int i = 0; i < kVstCategoryCount; ++i) {
        CString name = GetVstCategoryName(i);
        name.MakeLower();
        if (name == wanted)
            return i;
    }
    return IsEffectTypeText(typeText) ? 0 : static_cast<int>(kVst3InstrumentCategory);
}

CString ClassIdToText(const GUID& classId)
{
    CString text = GuidToString(classId);
    text.TrimLeft('{');
    text.TrimRight('}');
    return text;
}

bool ClassIdFromText(const CString& text, GUID& classId)
{
    // A braced id as users copy it would otherwise get a second pair and never parse.
    CString inner = text;
    inner.Trim();
    inner.TrimLeft('{');
    inner.TrimRight('}');
    inner.Trim();
    const CString braced = "{" + inner + "}";
    return StringToGuid(braced.GetString(), classId);
}

bool IsZeroClassId(const GUID& classId)
{
    return classId == GUID_NULL;
}

GUID NewVst3ClassId()
{
    return NewGuid();
}

void StripTrailingBackslash(CString& path)
{
    if (!path.IsEmpty() && path.Right(1) == "\\")
        path.Truncate(path.GetLength() - 1);
}

CString GenerateVst2UniqueId(const SYSTEMTIME& utc)
{
    // The C library's generator, but an instance of our own: seeding the shared one would reset
    // every other user's sequence.
    char state[128] = {};
    random_data data;
    std::memset(&data, 0, sizeof data);
    const unsigned seed = static_cast<unsigned>(utc.wSecond) * 1000u + static_cast<unsigned>(utc.wMinute) * 100000u +
                          static_cast<unsigned>(utc.wMilliseconds);
    initstate_r(seed, state, sizeof state, &data);
    CString id;
    for (int i = 0; i < 4; ++i) {
        int code;
        do {
            int32_t value = 0;
            random_r(&data, &value);
            code = value % 93 + 32;
        } while (code == 32 || code == 33 || code == 34 || code == 37 || code == 38 || code == 60 || code == 62);
        id.AppendChar(static_cast<char>(code));
    }
    return id;
}

CString GenerateVst2UniqueId()
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return GenerateVst2UniqueId(now);
}

SExportControlStates GetExportControlStates(const BYTE bExport[2], const CString names[2], const CString folders[2])
{
    SExportControlStates states;
    bool bAny = false;
    bool bComplete = true;
    for (int i = 0; i < 2; ++i) {
        states.bVariant[i] = bExport[i] != 0;
        if (!states.bVariant[i])
            continue;
        bAny = true;
        bComplete = bComplete && !names[i].IsEmpty() && !folders[i].IsEmpty();
    }
    states.bFinish = bAny && bComplete;
    return states;
}

// ---- executable

CExeExportModel::CExeExportModel(CInstCustom* pModule) : m_pModule(pModule), m_records(GetAppSettings().m_exportExe)
{
    Init();
    DropUnofferedVariants(m_records.m_exe);
}

void CExeExportModel::Init()
{
    CSynth* pSynth = m_pModule ? m_pModule->GetSynth() : nullptr;
    if (pSynth) {
        if (auto* pStored = dynamic_cast<CExportSettingsPair*>(pSynth->FindExeExportSettings(m_pModule))) {
            m_records = *pStored;
            return;
        }
    }
    if (!m_pModule)
        return;
    const IPluginInfo* pInfo = FindPluginInfo(m_pModule);
    for (CExportExeSettings& r : m_records.m_exe) {
        TakeIfNotEmpty(r.m_name, m_pModule->GetLabel());
        if (pInfo) {
            TakeIfNotEmpty(r.m_name, pInfo->GetPluginName());
            TakeIfNotEmpty(r.m_folder, pInfo->GetExportFolder());
        }
    }
}

void CExeExportModel::ShareFields()
{
    CopySharedExportFields(m_records.m_exe[1], m_records.m_exe[0]);
    DropUnofferedVariants(m_records.m_exe);
}

SExportControlStates CExeExportModel::GetControlStates() const
{
    return StatesOf(m_records.m_exe, &CExportExeSettings::m_name);
}

void CExeExportModel::StripFolders()
{
    for (CExportExeSettings& r : m_records.m_exe)
        StripTrailingBackslash(r.m_folder);
}

void CExeExportModel::Confirm()
{
    if (CSynth* pSynth = m_pModule ? m_pModule->GetSynth() : nullptr)
        pSynth->StoreExeExportSettings(m_pModule, std::make_unique<CExportSettingsPair>(m_records));
    GetAppSettings().m_exportExe = m_records;
}

// ---- plug-ins

CVstExportModel::CVstExportModel(CInstCustom* pModule) : m_pModule(pModule), m_records(GetAppSettings().m_exportVst)
{
    Init();
    DropUnofferedVariants(m_records.m_vst2);
    DropUnofferedVariants(m_records.m_vst3);
}

void CVstExportModel::Init()
{
    CSynth* pSynth = m_pModule ? m_pModule->GetSynth() : nullptr;
    if (pSynth) {
        if (auto* pStored = dynamic_cast<CExportVstSettingsSet*>(pSynth->FindVstExportSettings(m_pModule))) {
            m_records = *pStored;
            return;
        }
    }
    if (!m_pModule)
        return;
    const IPluginInfo* pInfo = FindPluginInfo(m_pModule);
    InitVst2(m_records.m_vst2, m_pModule, pInfo);
    InitVst3(m_records.m_vst3, m_pModule, pInfo);
}

void CVstExportModel::ShareFields()
{
    CopySharedExportFields(m_records.m_vst2[1], m_records.m_vst2[0]);
    CopySharedExportFields(m_records.m_vst3[1], m_records.m_vst3[0]);
    DropUnofferedVariants(m_records.m_vst2);
    DropUnofferedVariants(m_records.m_vst3);
}

SExportControlStates CVstExportModel::GetVst2States() const
{
    return StatesOf(m_records.m_vst2, &CExportVst2Settings::m_pluginName);
}

SExportControlStates CVstExportModel::GetVst3States() const
{
    return StatesOf(m_records.m_vst3, &CExportVst3Settings::m_pluginName);
}

int CVstExportModel::GetInitialPage() const
{
    return GetAppSettings().m_bExportedVst3Last ? 1 : 0;
}

void CVstExportModel::GenerateVst2Id()
{
    m_records.m_vst2[0].m_pluginId = GenerateVst2UniqueId();
    m_records.m_vst2[1].m_pluginId = m_records.m_vst2[0].m_pluginId;
}

void CVstExportModel::NewClassId()
{
    m_records.m_vst3[0].m_classId = NewVst3ClassId();
    m_records.m_vst3[1].m_classId = m_records.m_vst3[0].m_classId;
}

void CVstExportModel::FinishExport(int nResult, int nShownPage)
{
    m_nResult = nResult;
    if (CSynth* pSynth = m_pModule ? m_pModule->GetSynth() : nullptr)
        pSynth->StoreVstExportSettings(m_pModule, std::make_unique<CExportVstSettingsSet>(m_records));
    CAppSettings& settings = GetAppSettings();
    settings.m_exportVst = m_records;
    settings.m_bExportedVst3Last = nShownPage == 1;
}
