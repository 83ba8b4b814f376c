#include "engine/VoicePool.h"

#include <cstring>
#include <new>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "core/Connector.h"
#include "engine/AudioOutput.h"
#include "engine/CodeCallGuard.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineSeams.h"
#include "engine/PolyCodeSet.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"

namespace {

DWORD* Lanes(BYTE* pBlock, int offset) { return reinterpret_cast<DWORD*>(pBlock + offset); }

void SetLane(BYTE* pBlock, int offset, int lane, bool bOn) { Lanes(pBlock, offset)[lane] = bOn ? 0xFFFFFFFFu : 0u; }

} // namespace

namespace {

SVoiceTable& MakeVoiceTable(CCodeStagingArea& area, std::unique_ptr<SVoiceTable>& pHeap)
{
    if (area.Allocate(static_cast<int>(sizeof(SVoiceTable))))
        return *new (area.GetBase()) SVoiceTable{};
    pHeap = std::make_unique<SVoiceTable>();
    return *pHeap;
}

} // namespace

CPolyVoicePool::CPolyVoicePool(CSynth* pSynth)
    : m_pSynth(pSynth), m_table(MakeVoiceTable(m_tableArea, m_pHeapTable))
{
    InstallHooks();
    m_processes.reserve(kMaxVoiceProcesses);
    m_laneBits.reserve(kMaxVoiceProcesses);
    // Released processes wait here; room for all of them, so ending a voice allocates nothing.
    m_spares.reserve(2 * kMaxVoiceProcesses);
    if (m_pSynth)
        m_pSynth->AddVoicePool(this);
}

CPolyVoicePool::~CPolyVoicePool()
{
    if (m_pSynth)
        m_pSynth->RemoveVoicePool(this);
    LeaveModules();
    ReleaseAll();
}

void CPolyVoicePool::LeaveModules()
{
    for (CCodeModule* pModule : m_modules)
        pModule->RemoveVoicePool(this);
    m_modules.clear();
}

void CPolyVoicePool::Prepare(int nVoices, CPolyCodeSet* pCodeSet, int nDataSize)
{
    LeaveModules();
    m_pCodeSet = pCodeSet;
    if (pCodeSet) {
        pCodeSet->SetVoicePool(this);
        for (CVar* pVar : pCodeSet->GetCodeParts()) {
            if (!pVar->m_pModule)
                continue;
            pVar->m_pModule->AddVoicePool(this);
            m_modules.insert(pVar->m_pModule);
        }
    }
    // Live voices laid out for another block size would run the new code on the old layout.
    if (nDataSize != m_nDataSize) {
        ReleaseAll();
        m_spares.clear();
    }
    m_nDataSize = nDataSize;
    if (!m_pScratch || m_pScratch->GetDataSize() != nDataSize)
        m_pScratch = std::make_unique<CPolySoundProcess>(nDataSize, 0);
    {
        CPolySoundProcess fresh(nDataSize, 0);
        if (pCodeSet)
            pCodeSet->InitVoiceData(pCodeSet->GetPassId(), fresh.GetDataBlock(), fresh.GetBlockSize());
        m_template.assign(fresh.GetDataBlock(), fresh.GetDataBlock() + fresh.GetBlockSize());
    }
    if (nVoices >= 0) {
        const size_t want = static_cast<size_t>((nVoices + kVoiceLanes - 1) / kVoiceLanes);
        while (m_spares.size() < want && m_spares.size() < static_cast<size_t>(kMaxVoiceProcesses))
            m_spares.push_back(std::make_unique<CPolySoundProcess>(nDataSize, 0));
    }
    if (pCodeSet)
        pCodeSet->m_preparedFor = static_cast<int>(pCodeSet->GetPassId());
}

void CPolyVoicePool::RenewTemplate()
{
    if (!m_pCodeSet)
        return;
    // A fresh block differs from the template only where the code set writes.
    if (!m_template.empty())
        m_pCodeSet->InitVoiceData(m_pCodeSet->GetPassId(), m_template.data(), static_cast<int>(m_template.size()));
    m_pCodeSet->m_preparedFor = static_cast<int>(m_pCodeSet->GetPassId());
}

CPolySoundProcess* CPolyVoicePool::TakeSpare()
{
    std::unique_ptr<CPolySoundProcess> p;
    if (!m_spares.empty()) {
        p = std::move(m_spares.back());
        m_spares.pop_back();
    } else {
        p = std::make_unique<CPolySoundProcess>(m_nDataSize, 0);
    }
    std::memcpy(p->GetDataBlock(), m_template.data(), std::min<size_t>(m_template.size(), p->GetBlockSize()));
    for (int lane = 0; lane < kVoiceLanes; ++lane)
        SetLane(p->GetDataBlock(), DataBlock::kChannelMaskLanes, lane, false);
    // The voice code counts samples from its first one on (the counter stub subtracts this), so
    // it sees 0 there: the output hands the next sample the counter one higher than the last.
    const IAudioOutputProcessing* pOutput = m_pSynth ? m_pSynth->GetActiveAudioOutput() : nullptr;
    const int start = static_cast<int>(AdvanceSampleCounter(pOutput ? pOutput->GetSampleCounter() : 0, 1));
    std::memcpy(p->GetDataBlock() + DataBlock::kSamplePosition, &start, sizeof(start));
    CPolySoundProcess* pRaw = p.get();
    m_table.blocks[m_table.count] = pRaw->GetDataBlock();
    m_processes.push_back(std::move(p));
    m_laneBits.push_back(0);
    ++m_table.count;
    return pRaw;
}

void CPolyVoicePool::StartLane(CPolySoundProcess* pProcess, int lane)
{
    BYTE* pBlock = pProcess->GetDataBlock();
    SetLane(pBlock, DataBlock::kChannelMaskLanes, lane, true);
    SetLane(pBlock, DataBlock::kGateLanes, lane, true);
    SetLane(pBlock, DataBlock::kTriggerLanes, lane, true);
}

CPolySoundProcess* CPolyVoicePool::AcquireVoice(const CVoiceNote* pNote, int* pLane)
{
    (void)pNote;
    if (pLane)
        *pLane = -1;
    if (m_template.empty())
        return nullptr;
    const int n = m_table.count;
    if (n > 0 && m_laneBits[n - 1] != (1 << kVoiceLanes) - 1) {
        int lane = 0;
        while (m_laneBits[n - 1] & (1 << lane))
            ++lane;
        CPolySoundProcess* p = m_processes[n - 1].get();
        if (m_pCodeSet)
            m_pCodeSet->InitVoiceLane(m_pCodeSet->GetPassId(), p->GetDataBlock(), p->GetBlockSize(), lane);
        m_laneBits[n - 1] |= 1 << lane;
        StartLane(p, lane);
        if (pLane)
            *pLane = lane;
        return p;
    }
    if (n >= kMaxVoiceProcesses)
        return nullptr;
    CPolySoundProcess* p = TakeSpare();
    m_laneBits[n] = 1;
    StartLane(p, 0);
    if (pLane)
        *pLane = 0;
    return p;
}

void CPolyVoicePool::GateOff(CPolySoundProcess* pProcess, int lane)
{
    if (pProcess && lane >= 0 && lane < kVoiceLanes)
        SetLane(pProcess->GetDataBlock(), DataBlock::kGateLanes, lane, false);
}

void CPolyVoicePool::ReleaseVoice(CPolySoundProcess* pProcess, int lane)
{
    if (!pProcess || lane < 0 || lane >= kVoiceLanes)
        return;
    for (int i = 0; i < m_table.count; ++i) {
        if (m_processes[i].get() != pProcess)
            continue;
        BYTE* pBlock = pProcess->GetDataBlock();
        SetLane(pBlock, DataBlock::kChannelMaskLanes, lane, false);
        SetLane(pBlock, DataBlock::kGateLanes, lane, false);
        SetLane(pBlock, DataBlock::kTriggerLanes, lane, false);
        m_laneBits[i] &= ~(1 << lane);
        if (m_laneBits[i] != 0)
            return;
        // Kept in order: the table is read in voice order. The process goes back to the spares.
        std::unique_ptr<CPolySoundProcess> p = std::move(m_processes[i]);
        m_processes.erase(m_processes.begin() + i);
        m_laneBits.erase(m_laneBits.begin() + i);
        for (int j = i; j + 1 < m_table.count; ++j)
            m_table.blocks[j] = m_table.blocks[j + 1];
        --m_table.count;
        m_table.blocks[m_table.count] = nullptr;
        if (p->GetDataSize() == m_nDataSize)
            m_spares.push_back(std::move(p));
        return;
    }
}

void CPolyVoicePool::ReleaseAll()
{
    while (m_table.count > 0) {
        const int i = m_table.count - 1;
        CPolySoundProcess* p = m_processes[i].get();
        for (int lane = 0; lane < kVoiceLanes; ++lane)
            if (m_laneBits[i] & (1 << lane))
                ReleaseVoice(p, lane);
        if (m_table.count > i) {
            // No lanes recorded: drop the entry all the same.
            m_processes.pop_back();
            m_laneBits.pop_back();
            m_table.blocks[--m_table.count] = nullptr;
        }
    }
}

int CPolyVoicePool::GetVoiceCount() const
{
    int n = 0;
    for (int i = 0; i < m_table.count; ++i)
        for (int lane = 0; lane < kVoiceLanes; ++lane)
            n += (m_laneBits[i] >> lane) & 1;
    return n;
}

int CPolyVoicePool::GetLaneBits(int i) const { return i >= 0 && i < m_table.count ? m_laneBits[i] : 0; }

void CPolyVoicePool::WriteVariable(DWORD triggerId, CVar* pVar)
{
    if (!pVar)
        return;
    for (int i = 0; i < m_table.count; ++i) {
        CPolySoundProcess* p = m_processes[i].get();
        if (pVar->m_offset >= DataBlock::kStreamDataStart && pVar->m_offset + pVar->GetDataSize() <= p->GetBlockSize())
            pVar->WriteLanes(triggerId, *p->GetDataBlockSlot());
    }
}

void CPolyVoicePool::WriteValue(int nOffset, float value)
{
    if (nOffset < DataBlock::kStreamDataStart)
        return;
    if (nOffset + kVoiceLanes * static_cast<int>(sizeof(float)) <= static_cast<int>(m_template.size())) {
        float* pLanes = reinterpret_cast<float*>(m_template.data() + nOffset);
        for (int lane = 0; lane < kVoiceLanes; ++lane)
            pLanes[lane] = value;
    }
    for (int i = 0; i < m_table.count; ++i) {
        CPolySoundProcess* p = m_processes[i].get();
        if (nOffset + kVoiceLanes * static_cast<int>(sizeof(float)) > p->GetBlockSize())
            continue;
        float* pLanes = reinterpret_cast<float*>(p->GetDataBlock() + nOffset);
        for (int lane = 0; lane < kVoiceLanes; ++lane)
            pLanes[lane] = value;
    }
}

void CPolyVoicePool::RefreshValues(DWORD id)
{
    if (!m_pCodeSet)
        return;
    for (CConnectorOut* pOut : m_pCodeSet->GetValueOutputs()) {
        pOut->RefreshStreamConstant(id);
        // An output registered for another pool was written there, not here.
        const SStreamConstant* pConstant = pOut->GetStreamConstant();
        if (pConstant && pConstant->pVoicePool != this)
            WriteValue(pConstant->polyOffset, pConstant->value);
    }
}

void CPolyVoicePool::ReinitialiseVoices(DWORD passId, const CCodeBuffer* pInit)
{
    if (!m_pCodeSet)
        return;
    for (int i = 0; i < m_table.count; ++i) {
        CPolySoundProcess* p = m_processes[i].get();
        m_pCodeSet->InitVoiceData(passId, p->GetDataBlock(), p->GetBlockSize());
        if (pInit)
            CodeCallGuard(*pInit, NextVoiceCounter(p), p->GetDataBlock());
    }
}

int CPolyVoicePool::FindProcess(const CPolySoundProcess* pProcess) const
{
    for (int i = m_table.count; i-- > 0;)
        if (m_processes[i].get() == pProcess)
            return i;
    return -1;
}

std::int64_t CPolyVoicePool::NextVoiceCounter(const CPolySoundProcess* pProcess) const
{
    const IAudioOutputProcessing* pOutput = m_pSynth ? m_pSynth->GetActiveAudioOutput() : nullptr;
    const auto next = static_cast<std::uint32_t>(AdvanceSampleCounter(pOutput ? pOutput->GetSampleCounter() : 0, 1));
    std::uint32_t start;
    std::memcpy(&start, pProcess->GetDataBlock() + DataBlock::kSamplePosition, sizeof(start));
    // As the counter stub's 32-bit subtraction.
    return next - start;
}

void CPolyVoicePool::RunVoiceInit(const CCodeBuffer& init, CPolySoundProcess* pProcess, int lane)
{
    const int i = pProcess ? FindProcess(pProcess) : -1;
    if (i < 0 || lane < 0 || lane >= kVoiceLanes || !(m_laneBits[i] & (1 << lane)))
        return;
    const std::int64_t counter = NextVoiceCounter(pProcess);
    BYTE* pBlock = pProcess->GetDataBlock();
    if (m_laneBits[i] == 1 << lane) {
        CodeCallGuard(init, counter, pBlock);
        return;
    }
    if (!m_pCodeSet || !m_pScratch || m_pScratch->GetBlockSize() != pProcess->GetBlockSize())
        return;
    BYTE* pCopy = m_pScratch->GetDataBlock();
    std::memcpy(pCopy, pBlock, static_cast<size_t>(pProcess->GetBlockSize()));
    if (CodeCallGuard(init, counter, pCopy))
        m_pCodeSet->CopyVoiceLane(pCopy, pBlock, pProcess->GetBlockSize(), lane);
}

void CPolyVoicePool::RemoveCodeModule(CCodeModule* pModule)
{
    m_modules.erase(pModule);
    if (m_pCodeSet)
        m_pCodeSet->RemoveCodeModule(pModule);
}

void CPolyVoicePool::GetVoiceDataBlocks(std::vector<BYTE**>& blocks)
{
    for (int i = 0; i < m_table.count; ++i)
        blocks.push_back(m_processes[i]->GetDataBlockSlot());
}

void CPolyVoicePool::InstallHooks()
{
    CCodeModuleHooks& hooks = GetCodeModuleHooks();
    if (!hooks.pfnPoolRemoveModule)
        hooks.pfnPoolRemoveModule = [](CPolyVoicePool* p, CCodeModule* m) { p->RemoveCodeModule(m); };
    if (!hooks.pfnPoolVoiceDataBlocks)
        hooks.pfnPoolVoiceDataBlocks = [](CPolyVoicePool* p, std::vector<BYTE**>& blocks) {
            p->GetVoiceDataBlocks(blocks);
        };
    SSoundSeam& sound = GetSoundSeam();
    if (!sound.pfnRefreshVoicePools)
        sound.pfnRefreshVoicePools = [](CSynth* pSynth) {
            const DWORD id = pSynth->NewPassId();
            for (CPolyVoicePool* p : pSynth->GetVoicePools())
                p->RefreshValues(id);
        };
    SSoundProcessAccess& access = GetSoundProcessAccess();
    if (!access.pfnWriteVoiceValue)
        access.pfnWriteVoiceValue = [](CPolyVoicePool* p, int offset, float value) { p->WriteValue(offset, value); };
    if (!access.pfnGetCodeSetId)
        access.pfnGetCodeSetId = [](CPolyCodeSet* p) { return p ? static_cast<int>(p->GetPassId()) : -1; };
    if (!access.pfnGetCodeSetVoicePool)
        access.pfnGetCodeSetVoicePool = [](CPolyCodeSet* p) { return p ? p->GetVoicePool() : nullptr; };
    if (!access.pfnRegisterValueOutput)
        access.pfnRegisterValueOutput = [](CPolyCodeSet* p, CConnectorOut* pOut) {
            if (p)
                p->RegisterValueOutput(pOut);
        };
}
