#include "engine/StreamBase.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/StreamForwarding.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/PolyCodeSet.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"

namespace {

constexpr int kSectionCount = 4;

// "prefix" followed by one or more digits and nothing else.
bool IsPrefixAndDigits(const CString& name, const char* pszPrefix)
{
    const int n = static_cast<int>(std::strlen(pszPrefix));
    if (name.GetLength() <= n || name.Left(n) != pszPrefix)
        return false;
    for (int i = n; i < name.GetLength(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

int RoundUp16(int n) { return (n + 15) / 16 * 16; }

// The read-only variables placed so far in one layout of a data block, by cache key and name. A
// layout begins with BeginDataBlockLayout; a change of pass id or running offset also starts one.
// Under the global engine mutex, like every layout.
class CSharedVariables {
public:
    // The offset placed for an equal variable of the key in this layout, or -1.
    int Find(DWORD id, const int* pCounter, const CString& key, CVar* pVar)
    {
        Begin(id, pCounter);
        auto it = m_placed.find(Key(key, pVar));
        if (it == m_placed.end() || it->second.size != pVar->GetDataSize() || it->second.lanes != Lanes(pVar))
            return -1;
        return it->second.offset;
    }
    void Add(DWORD id, const int* pCounter, const CString& key, CVar* pVar, int offset)
    {
        Begin(id, pCounter);
        m_placed[Key(key, pVar)] = SPlaced{offset, pVar->GetDataSize(), Lanes(pVar)};
    }
    void Reset()
    {
        m_id = 0;
        m_pCounter = nullptr;
        m_placed.clear();
    }

private:
    struct SPlaced {
        int offset;
        int size;
        std::array<BYTE, 32> lanes;
    };
    // Not a pair of CStrings: their comparison would fall back on the text pointers.
    static std::string Key(const CString& key, CVar* pVar)
    {
        return std::string(key.GetString()) + '\n' + pVar->m_name.GetString();
    }
    // The starting values, so that two variables share a place only when they hold the same.
    static std::array<BYTE, 32> Lanes(CVar* pVar)
    {
        std::array<BYTE, 32> lanes{};
        if (auto* pFloat = dynamic_cast<CVarFloat*>(pVar))
            std::memcpy(lanes.data(), pFloat->m_values, sizeof pFloat->m_values);
        else if (auto* pInt = dynamic_cast<CVarInt*>(pVar))
            std::memcpy(lanes.data(), pInt->m_values, sizeof pInt->m_values);
        else if (auto* pDouble = dynamic_cast<CVarDouble*>(pVar))
            std::memcpy(lanes.data(), pDouble->m_values, sizeof pDouble->m_values);
        return lanes;
    }
    void Begin(DWORD id, const int* pCounter)
    {
        if (id == m_id && pCounter == m_pCounter)
            return;
        Reset();
        m_id = id;
        m_pCounter = pCounter;
    }

    DWORD m_id = 0;
    const int* m_pCounter = nullptr;
    std::map<std::string, SPlaced> m_placed;
};

CSharedVariables& SharedVariables()
{
    static CSharedVariables shared;
    return shared;
}

}  // namespace

void BeginDataBlockLayout() { SharedVariables().Reset(); }

int GetStreamSlotSize(int connectorType)
{
    if (IsConnectorTypeInGroup(connectorType, kGroupDoubleStream))
        return 32;
    return IsConnectorTypeInGroup(connectorType, kGroupStream) ? 16 : 0;
}

CInstStreamBase::CInstStreamBase(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth)
    : CInst(typeId, pParent, pPosition, pSynth)
{
    m_inputOffsets.assign(static_cast<size_t>(GetInputCount()), -1);
    m_outputOffsets.assign(static_cast<size_t>(GetOutputCount()), -1);
}

CInstStreamBase::~CInstStreamBase() { SetCodeModule(nullptr); }

void CInstStreamBase::SetCodeModule(CCodeModule* pModule)
{
    if (pModule == m_pCodeModule)
        return;
    if (m_pCodeModule) {
        m_pCodeModule->DetachAll();
        delete m_pCodeModule;
    }
    m_pCodeModule = pModule;
    m_codeKey.Empty();
}

void CInstStreamBase::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    NotifyStreamCodeChanged();
}

void CInstStreamBase::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    NotifyStreamCodeChanged();
    if (m_pCodeModule)
        m_pCodeModule->DetachAll();
}

bool CInstStreamBase::IsOutputVariable(const CString& name) const { return IsPrefixAndDigits(name, "out"); }
bool CInstStreamBase::IsInputStreamVariable(const CString& name) const { return IsPrefixAndDigits(name, "in"); }

CString CInstStreamBase::InputVariableName(int index) const
{
    CConnectorIn* pIn = GetInput(index);
    CString name = pIn ? pIn->GetLabel() : CString();
    if (name.IsEmpty())
        name.Format("in%d", index);
    return name;
}

CString CInstStreamBase::OutputVariableName(int index) const
{
    CConnectorOut* pOut = GetOutput(index);
    CString name = pOut ? pOut->GetLabel() : CString();
    if (name.IsEmpty())
        name.Format("out%d", index);
    return name;
}

void CInstStreamBase::R2L_AllocateOffsets(DWORD id, int& offset, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastAllocId)
        return;
    m_lastAllocId = static_cast<int>(id);
    const int nInputs = GetInputCount();
    const int nOutputs = GetOutputCount();
    m_inputOffsets.assign(static_cast<size_t>(nInputs), -1);
    m_outputOffsets.assign(static_cast<size_t>(nOutputs), -1);
    for (int i = 0; i < nInputs; ++i)
        GetInput(i)->R2L_AllocateOffsets(id, offset);
    std::vector<CString> fed;
    for (int i = 0; i < nInputs; ++i) {
        m_inputOffsets[i] = GetInput(i)->GetOffset(id);
        fed.push_back(InputVariableName(i));
        if (m_pCodeModule)
            m_pCodeModule->SetVariableOffset(fed.back(), m_inputOffsets[i]);
    }
    for (int i = 0; i < nOutputs; ++i) {
        const int size = GetStreamSlotSize(GetOutput(i)->GetType());
        m_outputOffsets[i] = offset;
        fed.push_back(OutputVariableName(i));
        if (m_pCodeModule)
            m_pCodeModule->SetVariableOffset(fed.back(), offset);
        offset += size > 0 ? size : DataBlock::kCaptureEntryBytesFloat;
    }
    if (!m_pCodeModule)
        return;
    // The module's own variables follow its outputs; the connectors' and the fixed fields stay.
    const bool bShare = SharesReadOnlyVariables() && !m_codeKey.IsEmpty();
    for (CVar* pVar : m_pCodeModule->m_variables) {
        if (IsInputStreamVariable(pVar->m_name) || IsOutputVariable(pVar->m_name) ||
            LookupStreamFieldOffset(pVar->m_name) >= 0)
            continue;
        bool bFed = false;
        for (const CString& name : fed)
            bFed = bFed || name == pVar->m_name;
        if (bFed)
            continue;
        // The class's constants: one place per block keeps the block small enough for the cache.
        const bool bShared = bShare && !pVar->m_pConnector && m_pCodeModule->m_readOnlyVariables.count(pVar->m_name);
        if (bShared) {
            const int placed = SharedVariables().Find(id, &offset, m_codeKey, pVar);
            if (placed >= 0) {
                m_pCodeModule->SetVariableOffset(pVar->m_name, placed);
                continue;
            }
            SharedVariables().Add(id, &offset, m_codeKey, pVar, offset);
        }
        m_pCodeModule->SetVariableOffset(pVar->m_name, offset);
        offset += RoundUp16(pVar->GetDataSize() > 0 ? pVar->GetDataSize() : 16);
    }
}

void CInstStreamBase::R2L_Compile(DWORD id, int section, CCodeSink& sink, int index)
{
    (void)index;
    if (section < 0 || section >= kSectionCount || static_cast<int>(id) == m_lastCompileIds[section])
        return;
    m_lastCompileIds[section] = static_cast<int>(id);
    for (int i = 0; i < GetInputCount(); ++i)
        GetInput(i)->R2L_Compile(id, section, sink);
    // Bounded: the section is copied only when it fits, but its length always counts.
    AppendModuleSection(m_pCodeModule, section, sink);
    if (section == 0 || !KeepsVariablesToItself())
        return;
    CollectFixedSlots(m_pCodeModule, DataBlock::kStreamDataStart, sink.FixedSlots());
    std::vector<int32_t> slots;
    CollectPrivateSlots(m_pCodeModule, DataBlock::kStreamDataStart, slots);
    std::erase_if(slots, [this](int32_t disp) {
        const auto near = [disp](int offset) { return offset >= 0 && disp < offset + 32 && offset < disp + 16; };
        return std::any_of(m_inputOffsets.begin(), m_inputOffsets.end(), near) ||
               std::any_of(m_outputOffsets.begin(), m_outputOffsets.end(), near);
    });
    std::vector<int32_t>& privateSlots = sink.PrivateSlots();
    for (int32_t disp : slots)
        if (std::find(privateSlots.begin(), privateSlots.end(), disp) == privateSlots.end())
            privateSlots.push_back(disp);
}

void CInstStreamBase::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index)
{
    (void)index;
    SetMonoSoundProcess(pProcess);
    if (static_cast<int>(id) == m_lastInitDataId)
        return;
    m_lastInitDataId = static_cast<int>(id);
    for (int i = 0; i < GetInputCount(); ++i)
        GetInput(i)->R2L_InitData(id, pProcess);
    if (!m_pCodeModule || !pProcess)
        return;
    m_pCodeModule->AddSoundProcess(pProcess);
    BYTE* pBlock = pProcess->GetDataBlock();
    for (CVar* pVar : m_pCodeModule->m_variables) {
        if (IsInputStreamVariable(pVar->m_name) || LookupStreamFieldOffset(pVar->m_name) >= 0)
            continue;
        if (pVar->m_offset < 0 || pVar->m_offset + pVar->GetDataSize() > pProcess->GetBlockSize())
            continue;
        pVar->WriteLanes(id, pBlock);
    }
}

void CInstStreamBase::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastInitSoundId)
        return;
    m_lastInitSoundId = static_cast<int>(id);
    for (int i = 0; i < GetInputCount(); ++i)
        GetInput(i)->R2L_InitSound(id, pCodeSet);
    if (!m_pCodeModule || !pCodeSet)
        return;
    // New voices start from the same values the main process gets.
    for (CVar* pVar : m_pCodeModule->m_variables) {
        if (IsInputStreamVariable(pVar->m_name) || LookupStreamFieldOffset(pVar->m_name) >= 0)
            continue;
        pCodeSet->AddCodePart(pVar);
    }
}

int CInstStreamBase::R2L_GetOffset(DWORD id, int index)
{
    (void)id;
    if (index < 0 || index >= static_cast<int>(m_outputOffsets.size()))
        return 0;
    return m_outputOffsets[index];
}

void CInstStreamBase::L2R_ReLink(DWORD id, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastReLinkId)
        return;
    m_lastReLinkId = static_cast<int>(id);
    for (int i = 0; i < GetOutputCount(); ++i)
        GetOutput(i)->L2R_ReLink(id);
}

void CInstStreamBase::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastPolyEndPointsId)
        return;
    m_lastPolyEndPointsId = static_cast<int>(id);
    for (int i = 0; i < GetOutputCount(); ++i)
        GetOutput(i)->L2R_GetPolyStreamEndPoints(id, endPoints);
    for (int i = 0; i < GetInputCount(); ++i)
        GetInput(i)->R2L_GetPolyStreamEndPoints(id, endPoints);
}

void CInstStreamBase::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastPolyEndPointsId)
        return;
    m_lastPolyEndPointsId = static_cast<int>(id);
    for (int i = 0; i < GetInputCount(); ++i)
        GetInput(i)->R2L_GetPolyStreamEndPoints(id, endPoints);
    for (int i = 0; i < GetOutputCount(); ++i)
        GetOutput(i)->L2R_GetPolyStreamEndPoints(id, endPoints);
}

bool CInstStreamBase::L2R_StreamIsActive(DWORD id, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastActiveId)
        return m_bStreamActive;
    m_lastActiveId = static_cast<int>(id);
    m_bStreamActive = false;
    for (int i = 0; i < GetOutputCount() && !m_bStreamActive; ++i)
        m_bStreamActive = GetOutput(i)->L2R_StreamIsActive(id);
    return m_bStreamActive;
}

void CInstStreamBase::L2R_OffsetChange(DWORD id, CInst* pOrigin, int index)
{
    (void)pOrigin;
    CConnectorIn* pIn = GetInput(index);
    if (!pIn)
        return;
    const int offset = pIn->GetOffset(id);
    if (index < static_cast<int>(m_inputOffsets.size()))
        m_inputOffsets[index] = offset;
    if (m_pCodeModule)
        m_pCodeModule->SetVariableOffset(InputVariableName(index), offset);
}

bool CInstStreamBase::UseCachedAsm(const CString& key)
{
    if (!GetSynth())
        return false;
    CEngineLock lock(g_engineMutex);
    auto pfnFind = GetCodeSeam().pfnFindCachedCodeModule;
    CCodeModule* pCached = pfnFind ? pfnFind(key, false) : nullptr;
    if (!pCached)
        return false;
    SetCodeModule(pCached->Clone());
    m_codeKey = key;
    return true;
}

void CInstStreamBase::CompileAsm(const CString& key, const CString& text)
{
    if (!GetSynth())
        return;
    CEngineLock lock(g_engineMutex);
    const SCodeSeam& seam = GetCodeSeam();
    CCodeModule* pCached = seam.pfnFindCachedCodeModule ? seam.pfnFindCachedCodeModule(key, false) : nullptr;
    if (!pCached && seam.pfnAssembleCachedCodeModule)
        pCached = seam.pfnAssembleCachedCodeModule(key, text, 2);
    SetCodeModule(pCached ? pCached->Clone() : nullptr);
    if (m_pCodeModule)
        m_codeKey = key;
}

int CInstStreamBase::AdaptedType(int incomingType, int declaredType)
{
    enum { kPoly, kMono, kStream, kNone } kind = kNone;
    if (IsConnectorTypeInGroup(incomingType, kGroupPolyStream))
        kind = kPoly;
    else if (IsConnectorTypeInGroup(incomingType, kGroupMonoStream))
        kind = kMono;
    else if (IsConnectorTypeInGroup(incomingType, kGroupStream))
        kind = kStream;
    if (kind == kNone)
        return -1;
    const bool bMono4 = incomingType == kConnectorMono4 || incomingType == kConnectorMono4Double;
    switch (declaredType) {
    case kConnectorStreamBoolean:
        return kind == kPoly ? kConnectorPolyBoolean : kind == kMono ? kConnectorMonoBoolean : kConnectorStreamBoolean;
    case kConnectorStreamDouble:
        if (bMono4)
            return kConnectorMono4Double;
        return kind == kPoly ? kConnectorPolyDouble : kind == kMono ? kConnectorMonoDouble : kConnectorStreamDouble;
    case kConnectorStream:
        if (bMono4)
            return kConnectorMono4;
        return kind == kPoly ? kConnectorPoly : kind == kMono ? kConnectorMono : kConnectorStream;
    default:
        return -1;
    }
}

void CInstStreamBase::AdaptInputType(int input, int incomingType, DWORD triggerId, int declaredType)
{
    CConnectorIn* pIn = GetInput(input);
    const int type = AdaptedType(incomingType, declaredType);
    if (!pIn || type < 0)
        return;
    pIn->SetType(type);
    if (triggerId != static_cast<DWORD>(-1))
        pIn->R2L_SetInOutType(triggerId, type);
}

void CInstStreamBase::AdaptOutputType(int output, int incomingType, int declaredType)
{
    CConnectorOut* pOut = GetOutput(output);
    const int type = AdaptedType(incomingType, declaredType);
    if (pOut && type >= 0)
        pOut->SetType(type);
}

void CInstStreamBase::SetCodeError()
{
    if (m_codeError)
        return;
    m_codeError = 1;
    CInstCustom* pParent = GetParent();
    if (pParent && !pParent->HasError())
        pParent->SetErrorInside();
}

void CInstStreamBase::ClearCodeError()
{
    if (!m_codeError)
        return;
    m_codeError = 0;
    CInstCustom* pParent = GetParent();
    if (pParent && pParent->HasError())
        pParent->UpdateErrorInside(true);
}
