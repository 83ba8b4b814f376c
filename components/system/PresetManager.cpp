#include "components/system/PresetManager.h"

#include <algorithm>
#include <climits>

#include "components/system/PresetBase.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"
#include "plugin/StringHelpers.h"
#include "plugin/VstPlugin.h"

namespace {

constexpr int kMaxPrograms = 9999;
constexpr int kMaxNameLength = 24;

// Inputs.
constexpr int kInProgramCount = 0;
constexpr int kInCurrentProgram = 1;
constexpr int kInProgramName = 2;
constexpr int kInLock = 3;
constexpr int kInStore = 4;
constexpr int kInProgramNames = 5;
constexpr int kInChangeFlags = 6;
constexpr int kInOldestVersion = 7;
constexpr int kInNewestVersion = 8;
constexpr int kInClearCurrent = 9;
constexpr int kInClearAll = 10;

// Outputs.
constexpr int kOutPreset = 0;
constexpr int kOutCurrentProgram = 1;
constexpr int kOutCurrentName = 2;
constexpr int kOutAllNames = 3;
constexpr int kOutBeforeChange = 4;
constexpr int kOutAfterChange = 5;
constexpr int kOutStateRead = 6;
constexpr int kOutStateRefused = 7;
constexpr int kOutStateVersion = 8;

// Change flags (input 6).
constexpr int kFlagKeepAudio = 1;
constexpr int kFlagKeepVoices = 2;
constexpr int kFlagNoRecompile = 4;

void ApplyProgramInputsThunk(CInstPresetManager* pManager, bool bNoForce)
{
    if (pManager)
        pManager->ApplyProgramInputs(bNoForce);
}

} // namespace

CInstPresetManager::CInstPresetManager(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetStorage(typeId, pParent, pPosition)
{
    GetComponentSeam().pfnApplyProgramInputs = &ApplyProgramInputsThunk;
    if (m_pParentInstCustom)
        m_pParentInstCustom->SetPresetManager(this);
    if (m_pSynth)
        m_pSynth->AddPresetManager(this);
    AddToAttachList();
    AddToSoundList();
}

CInstPresetManager::~CInstPresetManager()
{
    if (m_pParentInstCustom && m_pParentInstCustom->GetPresetManager() == this)
        m_pParentInstCustom->SetPresetManager(nullptr);
    if (m_pSynth)
        m_pSynth->RemovePresetManager(this);
}

CString CInstPresetManager::GetName() { return LoadResString(22960); }
CString CInstPresetManager::GetDescription() { return LoadResString(22961); }

// ---- connector helpers -----------------------------------------------------------------------------

bool CInstPresetManager::HasLinks(int input) const
{
    CConnectorIn* pIn = GetInput(input);
    return pIn && pIn->GetLinkCount() > 0;
}

int CInstPresetManager::ReadInt(int input)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetInt(NewTriggerId()) : 0;
}

bool CInstPresetManager::ReadBool(int input)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn && pIn->GetBoolean(NewTriggerId());
}

CString CInstPresetManager::ReadString(int input)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetString(NewTriggerId()) : CString();
}

void CInstPresetManager::Fire(int output) { Fire(output, NewTriggerId()); }

void CInstPresetManager::Fire(int output, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(id);
}

void CInstPresetManager::FireNames()
{
    Fire(kOutCurrentName);
    Fire(kOutAllNames);
}

int CInstPresetManager::GetRunningVersion() const
{
    const int mode = GetRunMode();
    if ((mode != kRunModeVst2 && mode != kRunModeVst3) || !m_pSynth || !m_pSynth->m_pVstPlugin)
        return 0;
    return std::max(m_pSynth->m_pVstPlugin->GetPluginVersion(), 0);
}

// ---- parameter table ---------------------------------------------------------------------------------

void CInstPresetManager::BuildParameterTable()
{
    const std::vector<CInstPresetBase*> presets = CollectPresetsInHostOrder();
    m_automatableCount = -1;
    int automatable = 0;
    int first = 0;
    std::vector<int> counts;
    counts.reserve(presets.size());
    for (CInstPresetBase* p : presets) {
        p->SetFirstFlatIndex(first);
        const int count = std::max(p->GetParameterCount(), 0);
        counts.push_back(count);
        first += count;
        if (p->IsAutomatable())
            automatable += count;
    }
    m_parameterTable.clear();
    m_parameterTable.reserve(static_cast<size_t>(first));
    for (size_t i = 0; i < presets.size(); ++i)
        m_parameterTable.insert(m_parameterTable.end(), static_cast<size_t>(counts[i]), presets[i]);
    m_automatableCount = automatable;
}

int CInstPresetManager::GetParameterCount()
{
    return m_automatableCount >= 0 ? m_automatableCount : CountAutomatableParameters();
}

float CInstPresetManager::GetParameterValue(int i)
{
    if (i < 0 || i >= m_automatableCount || i >= static_cast<int>(m_parameterTable.size()))
        return 0.0f;
    return m_parameterTable[static_cast<size_t>(i)]->GetHostValue(i);
}

CString CInstPresetManager::GetParameterTitle(int i)
{
    if (i < 0 || i >= m_automatableCount || i >= static_cast<int>(m_parameterTable.size()))
        return CString();
    return m_parameterTable[static_cast<size_t>(i)]->GetHostTitle(i);
}

CString CInstPresetManager::GetParameterUnits(int i)
{
    if (i < 0 || i >= m_automatableCount || i >= static_cast<int>(m_parameterTable.size()))
        return CString();
    return m_parameterTable[static_cast<size_t>(i)]->GetHostUnits(i);
}

int CInstPresetManager::GetParameterKind(int i)
{
    if (i < 0 || i >= m_automatableCount || i >= static_cast<int>(m_parameterTable.size()))
        return 0;
    return m_parameterTable[static_cast<size_t>(i)]->GetPresetKind();
}

void CInstPresetManager::SetParameterValue(int i, float value)
{
    if (i < 0 || i >= m_automatableCount || i >= static_cast<int>(m_parameterTable.size()))
        return;
    m_parameterTable[static_cast<size_t>(i)]->SetHostValue(i, value);
}

// ---- programs ------------------------------------------------------------------------------------------

CString CInstPresetManager::GetProgramName(int i)
{
    if (i >= 0 && i < static_cast<int>(m_programNames.size()) && !m_programNames[static_cast<size_t>(i)].IsEmpty())
        return m_programNames[static_cast<size_t>(i)];
    CString name;
    name.Format("Program %d", i + 1);
    return name;
}

CString CInstPresetManager::GetCurrentProgramName() { return GetProgramName(m_currentProgram); }

void CInstPresetManager::SetProgramName(int i, const CString& name)
{
    if (i < 0)
        return;
    const int index = std::min(i, m_programCount);
    if (index < 0)
        return;
    if (static_cast<int>(m_programNames.size()) <= index)
        m_programNames.resize(static_cast<size_t>(index) + 1);
    m_programNames[static_cast<size_t>(index)] = name;
}

void CInstPresetManager::SelectProgram(int n, bool bNotify, bool bRedraw)
{
    if (m_programCount < 1)
        return;
    const int program = std::min(n, m_programCount - 1);
    const int flags = ReadInt(kInChangeFlags);
    BYTE wasProgramChange = 0;
    if (m_pSynth) {
        wasProgramChange = m_pSynth->m_programChangeActive;
        m_pSynth->m_programChangeActive = 1;
        m_pSynth->BeginBulkChange(bNotify, !(flags & kFlagKeepAudio), !(flags & kFlagKeepVoices));
    }
    m_currentProgram = program;
    if (bNotify)
        Fire(kOutBeforeChange);
    if (CConnectorOut* pOut = GetOutput(kOutPreset))
        pOut->L2R_SetCurrentProg(program, true);
    if (bNotify) {
        Fire(kOutCurrentProgram);
        Fire(kOutCurrentName);
        CEngineLock lock(g_engineMutex);
        if (m_pSynth)
            m_pSynth->m_bulkChangeActive = 0;
        Fire(kOutAfterChange);
    }
    if (m_pSynth) {
        m_pSynth->EndBulkChange(bNotify, !(flags & kFlagKeepAudio), bRedraw, !(flags & kFlagNoRecompile));
        m_pSynth->m_programChangeActive = wasProgramChange;
    }
}

void CInstPresetManager::ApplyProgramInputs(bool bNoForce)
{
    if (!m_pSynth)
        return;
    const int count = std::max(ReadInt(kInProgramCount), 1);
    m_programCount = count;
    if (count > kMaxPrograms)
        return;
    CConnectorOut* pOut = GetOutput(kOutPreset);
    if (pOut)
        pOut->L2R_SetNProgs(count, false);
    m_currentProgram = ReadInt(kInCurrentProgram);
    if (pOut && m_currentProgram >= 0 && m_currentProgram < count)
        pOut->L2R_SetCurrentProg(m_currentProgram, !bNoForce);
}

// ---- plug-in state -----------------------------------------------------------------------------------

int CInstPresetManager::WriteState(const BYTE*& pBytes, bool bCurrentOnly)
{
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        WriteVersionHeader(ar, GetRunningVersion());
        std::vector<CString> names;
        if (bCurrentOnly) {
            names.push_back(GetCurrentProgramName());
        } else {
            for (int i = 0; i < m_programCount; ++i)
                names.push_back(GetProgramName(i));
        }
        // Live values: what the host stores includes values changed while locked.
        WritePresetChunk(ar, names, bCurrentOnly, true);
        ar.Close();
    }
    const BYTE* pData = file.GetData();
    m_stateBuffer.assign(pData, pData + file.GetLength());
    pBytes = m_stateBuffer.data();
    return static_cast<int>(m_stateBuffer.size());
}

bool CInstPresetManager::ReadState(const BYTE* pBytes, int length, bool bCurrentOnly)
{
    if (m_pSynth)
        m_pSynth->RaiseBulkDepth();
    const int previous = m_currentProgram;
    int target = previous;
    bool bOk = false;
    {
        CEngineLock lock(g_engineMutex);
        const int running = GetRunningVersion();
        const int oldest = std::max(ReadInt(kInOldestVersion), 0);
        const int newest = HasLinks(kInNewestVersion) ? std::max(ReadInt(kInNewestVersion), oldest) : INT_MAX;
        m_storedVersion = 0;
        if (pBytes && length > 0) {
            // Read in place: the file only looks at the caller's bytes.
            CMemFile file(const_cast<BYTE*>(pBytes), static_cast<UINT>(length), 0);
            CArchive ar(&file, CArchive::load);
            int version = 0;
            const bool bHeader = ReadVersionHeader(ar, version);
            if (!bHeader || (version >= oldest && version <= newest) || version == running) {
                std::vector<CString> names;
                const int result = ReadPresetChunk(ar, names, bCurrentOnly);
                if (result >= 0) {
                    if (bCurrentOnly) {
                        if (!names.empty())
                            SetProgramName(m_currentProgram, names.front());
                    } else {
                        for (size_t i = 0; i < names.size(); ++i)
                            SetProgramName(static_cast<int>(i), names[i]);
                    }
                    bOk = true;
                    target = bCurrentOnly ? previous : result;
                    m_storedVersion = bHeader ? version : 0;
                }
            }
            ar.Abort();
        }
    }
    if (m_pSynth) {
        SelectProgram(target, true, true);
        Fire(kOutAllNames);
        const DWORD id = NewTriggerId();
        if (bOk) {
            Fire(kOutStateVersion, id);
            Fire(kOutStateRead, id);
        } else {
            Fire(kOutStateRefused, id);
        }
        m_pSynth->LowerBulkDepth();
        m_pSynth->RedrawItem(nullptr, nullptr, 0);
    }
    return bOk;
}

// ---- records -------------------------------------------------------------------------------------------

void CInstPresetManager::LoadData(CArchive& ar, short version)
{
    m_programNames.clear();
    int count = 0;
    ar >> count;
    // Every name takes at least its length byte.
    ar.CheckAvailable(count < 0 ? ULLONG_MAX : static_cast<ULONGLONG>(count), 1);
    m_programNames.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CString name;
        ar >> name;
        m_programNames.push_back(name);
    }
    if (version >= 24) {
        BYTE locked = 0;
        ar >> locked;
        m_bLocked = locked != 0;
    }
    if (version >= 64)
        ar >> m_programCount;
}

void CInstPresetManager::SaveData(CArchive& ar)
{
    const int count = std::max(std::min(static_cast<int>(m_programNames.size()), m_programCount), 0);
    ar << count;
    for (int i = 0; i < count; ++i)
        ar << m_programNames[static_cast<size_t>(i)];
    ar << static_cast<BYTE>(m_bLocked ? 1 : 0);
    ar << m_programCount;
}

// ---- lifecycle -------------------------------------------------------------------------------------------

void CInstPresetManager::Detach(CInst* pArg)
{
    CInstPresetStorage::Detach(pArg);
    if (m_pParentInstCustom && m_pParentInstCustom->GetPresetManager() == this)
        m_pParentInstCustom->SetPresetManager(nullptr);
    if (m_pSynth)
        m_pSynth->RemovePresetManager(this);
}

void CInstPresetManager::Attach(CInst* pArg)
{
    CInstPresetStorage::Attach(pArg);
    if (m_pParentInstCustom)
        m_pParentInstCustom->SetPresetManager(this);
    if (m_pSynth)
        m_pSynth->AddPresetManager(this);
}

void CInstPresetManager::Init()
{
    CInstPresetStorage::Init();
    ApplyProgramInputs(true);
}

bool CInstPresetManager::IsInputLinked(int index)
{
    if (index == kInClearCurrent || index == kInClearAll)
        return false;
    return HasLinks(index);
}

void CInstPresetManager::OnOutputLinkChanged(int outputIndex)
{
    (void)outputIndex;
    CConnectorOut* pOut = GetOutput(kOutPreset);
    if (!pOut || pOut->GetLinkCount() == 0)
        return;
    pOut->L2R_SetNProgs(m_programCount, false);
    pOut->L2R_SetLock(m_bLocked);
}

// ---- values ----------------------------------------------------------------------------------------------

int CInstPresetManager::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case kOutPreset:
    case kOutCurrentProgram:
        return m_currentProgram;
    case kOutStateVersion:
        return m_storedVersion;
    default:
        return 0;
    }
}

CString CInstPresetManager::R2L_GetString(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case kOutPreset: {
        if (m_programCount < 1)
            return CString("PRESET no programs");
        CString text;
        text.Format("PRESET prog=%d/%d total=%d", m_currentProgram, m_programCount - 1, m_programCount);
        return text;
    }
    case kOutCurrentName:
        return GetCurrentProgramName();
    case kOutAllNames: {
        CString text;
        for (int i = 0; i < m_programCount; ++i) {
            if (i > 0)
                text += "\r\n";
            text += GetProgramName(i);
        }
        return text;
    }
    default:
        return CString();
    }
}

// ---- automation from the components ------------------------------------------------------------------

void CInstPresetManager::R2L_PresetFloatAutomation(int flatIndex, float value, int index)
{
    (void)index;
    if (flatIndex >= 0 && flatIndex < m_automatableCount && m_pSynth && m_pSynth->m_pVstPlugin)
        m_pSynth->m_pVstPlugin->SetParameterAutomated(flatIndex, value);
}

void CInstPresetManager::R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int index)
{
    (void)index;
    if (flatIndex >= 0 && flatIndex < m_automatableCount && m_pSynth && m_pSynth->m_pVstPlugin)
        m_pSynth->m_pVstPlugin->BeginEndParameterEdit(flatIndex, recording);
}

// ---- triggers --------------------------------------------------------------------------------------------

void CInstPresetManager::OnProgramCountInput()
{
    if (!HasLinks(kInProgramCount))
        return;
    const int count = ReadInt(kInProgramCount);
    const int previous = m_programCount;
    m_programCount = count;
    if (count < 1 || count > kMaxPrograms || count == previous)
        return;
    const int target = std::min(std::max(m_currentProgram, 0), count - 1);
    if (CConnectorOut* pOut = GetOutput(kOutPreset))
        pOut->L2R_SetNProgs(count, false);
    if (target != m_currentProgram)
        SelectProgram(target, true, true);
    Fire(kOutCurrentProgram);
    FireNames();
}

void CInstPresetManager::OnLockInput()
{
    const bool bLock = ReadBool(kInLock);
    CConnectorOut* pOut = GetOutput(kOutPreset);
    if (!bLock && m_bLocked) {
        if (pOut)
            pOut->L2R_SaveCurrentProg();
        if (HasLinks(kInProgramName) && m_currentProgram >= 0) {
            SetProgramName(m_currentProgram, ReadString(kInProgramName));
            FireNames();
        }
    }
    if (pOut)
        pOut->L2R_SetLock(bLock);
    m_bLocked = bLock;
}

void CInstPresetManager::OnStoreInput(DWORD id)
{
    // Two links from one source deliver the same trigger twice: store once.
    if (id == m_lastStoreTriggerId)
        return;
    m_lastStoreTriggerId = id;
    if (CConnectorOut* pOut = GetOutput(kOutPreset))
        pOut->L2R_SaveCurrentProg();
    if (!HasLinks(kInProgramName))
        return;
    const CString name = ReadString(kInProgramName);
    if (name != GetCurrentProgramName() && m_currentProgram >= 0) {
        SetProgramName(m_currentProgram, name);
        FireNames();
    }
}

void CInstPresetManager::OnClearCurrentInput()
{
    const int flags = ReadInt(kInChangeFlags);
    if (m_pSynth)
        m_pSynth->BeginBulkChange(true, !(flags & kFlagKeepAudio), !(flags & kFlagKeepVoices));
    Fire(kOutBeforeChange);
    if (CConnectorOut* pOut = GetOutput(kOutPreset))
        pOut->L2R_ClearCurrentProg(true);
    {
        CEngineLock lock(g_engineMutex);
        if (m_pSynth)
            m_pSynth->m_bulkChangeActive = 0;
        Fire(kOutAfterChange);
    }
    if (m_pSynth)
        m_pSynth->EndBulkChange(true, !(flags & kFlagKeepAudio), true, !(flags & kFlagNoRecompile));
}

void CInstPresetManager::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case kInProgramCount:
        OnProgramCountInput();
        break;
    case kInCurrentProgram:
        if (HasLinks(kInCurrentProgram)) {
            const int program = ReadInt(kInCurrentProgram);
            if (program >= 0 && program < m_programCount && program != m_currentProgram)
                SelectProgram(program, true, true);
        }
        break;
    case kInProgramName:
        if (HasLinks(kInProgramName) && m_currentProgram != -1) {
            const CString name = ReadString(kInProgramName).Left(kMaxNameLength);
            const bool bChanged = name != GetCurrentProgramName();
            if (m_currentProgram >= 0)
                SetProgramName(m_currentProgram, name);
            if (bChanged)
                FireNames();
        }
        break;
    case kInLock:
        OnLockInput();
        break;
    case kInStore:
        OnStoreInput(id);
        break;
    case kInProgramNames:
        if (HasLinks(kInProgramNames)) {
            m_programNames.clear();
            TokenizeByDelimiters(ReadString(kInProgramNames), m_programNames, {",", "\r\n", "\n"}, true);
            FireNames();
        }
        break;
    case kInClearCurrent:
        OnClearCurrentInput();
        break;
    case kInClearAll:
        if (CConnectorOut* pOut = GetOutput(kOutPreset))
            pOut->L2R_SetNProgs(m_programCount, true);
        SelectProgram(m_currentProgram, true, true);
        break;
    default:
        break;
    }
}
