#include "engine/SoundProcess.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "asm/CodeModule.h"
#include "engine/DataBlockLayout.h"

namespace {

int RoundUp(int n, int step) { return (n + step - 1) / step * step; }

void SetLanes(BYTE* pBlock, int offset, int lanes, DWORD value)
{
    DWORD* p = reinterpret_cast<DWORD*>(pBlock + offset);
    for (int lane = 0; lane < DataBlock::kLaneCount; ++lane)
        p[lane] = lane < lanes ? value : 0;
}

int& BlockInt(BYTE* pBlock, int offset) { return *reinterpret_cast<int*>(pBlock + offset); }

}  // namespace

CMonoSoundProcess::CMonoSoundProcess(int nDataSize)
{
    InstallHooks();
    m_nDataSize = nDataSize;
    m_nBlockSize = RoundUp(std::max(nDataSize, DataBlock::kStreamDataStart), DataBlock::kAlignment);
    // Blocks at the same place in their pages slow the voices down: the processor matches a load's
    // address with the pending stores' by the low 12 bits first, so one voice's loads wait for the
    // stores of the voices called before it to the same slots. Each block starts a few cache lines
    // further into its page than the one made before it.
    constexpr int kPage = 4096;
    constexpr int kPageStep = 640;
    static std::atomic<int> s_nMade{0};
    const int place = s_nMade.fetch_add(1, std::memory_order_relaxed) % (kPage / 64) * kPageStep % kPage;
    m_pAllocation = std::aligned_alloc(kPage, static_cast<size_t>(RoundUp(place + m_nBlockSize, kPage)));
    if (!m_pAllocation)
        throw std::bad_alloc();
    m_pBlock = static_cast<BYTE*>(m_pAllocation) + place;
    std::memset(m_pBlock, 0, static_cast<size_t>(m_nBlockSize));
    SetLanes(m_pBlock, DataBlock::kChannelMaskLanes, DataBlock::kLaneCount, 0xFFFFFFFFu);
    SetLanes(m_pBlock, DataBlock::kChannelGlobalIdLanes, DataBlock::kLaneCount, 0xFFFFFFFFu);
    m_readout.offset = 0;
    m_readout.bDouble = false;
    RefreshReadout();
}

CMonoSoundProcess::~CMonoSoundProcess()
{
    ClearCodeModules();
    std::free(m_pAllocation);
}

void CMonoSoundProcess::SetSoundingLanes(int nLanes)
{
    SetLanes(m_pBlock, DataBlock::kChannelMaskLanes, nLanes, 0xFFFFFFFFu);
}

void CMonoSoundProcess::ClearCodeModules()
{
    std::set<CCodeModule*> modules;
    modules.swap(m_modules);
    for (CCodeModule* pModule : modules)
        pModule->RemoveSoundProcess(this);
}

void CMonoSoundProcess::AddRemoveListener(IRemoveListener* pListener)
{
    if (pListener && std::find(m_removeListeners.begin(), m_removeListeners.end(), pListener) == m_removeListeners.end())
        m_removeListeners.push_back(pListener);
}

void CMonoSoundProcess::RemoveRemoveListener(IRemoveListener* pListener)
{
    auto it = std::find(m_removeListeners.begin(), m_removeListeners.end(), pListener);
    if (it != m_removeListeners.end())
        m_removeListeners.erase(it);
}

void CMonoSoundProcess::NotifyRemoved()
{
    const std::vector<IRemoveListener*> listeners = m_removeListeners;
    for (IRemoveListener* pListener : listeners) {
        // Skip those that left while an earlier one was told.
        if (std::find(m_removeListeners.begin(), m_removeListeners.end(), pListener) != m_removeListeners.end())
            pListener->OnRemove(this);
    }
}

bool CMonoSoundProcess::ReAimReadout(int nOffset, bool bDouble)
{
    const int entry = bDouble ? DataBlock::kCaptureEntryBytesDouble : DataBlock::kCaptureEntryBytesFloat;
    if (nOffset < 0 || nOffset > m_nBlockSize - entry)
        return false;
    BlockInt(m_pBlock, DataBlock::kCaptureDataOffset) = nOffset;
    BlockInt(m_pBlock, DataBlock::kCaptureDoubleFlag) = bDouble ? 1 : 0;
    BlockInt(m_pBlock, DataBlock::kCaptureCounter) = -1;
    RefreshReadout();
    return true;
}

void CMonoSoundProcess::ApplyReadoutRequest()
{
    const int offset = BlockInt(m_pBlock, DataBlock::kCaptureDataOffset);
    const bool bDouble = BlockInt(m_pBlock, DataBlock::kCaptureDoubleFlag) != 0;
    if (m_readout.offset != offset || m_readout.bDouble != bDouble)
        ReAimReadout(m_readout.offset, m_readout.bDouble);
}

void CMonoSoundProcess::RefreshReadout()
{
    const int counter = BlockInt(m_pBlock, DataBlock::kCaptureCounter);
    m_readout.offset = BlockInt(m_pBlock, DataBlock::kCaptureDataOffset);
    m_readout.bDouble = BlockInt(m_pBlock, DataBlock::kCaptureDoubleFlag) != 0;
    m_readout.state = counter < 0 ? -1 : counter;
    m_readout.write = counter < 0 ? 0 : counter % DataBlock::kCaptureRingEntries;
    m_readout.pRing = m_pBlock + DataBlock::kCaptureRing;
    m_readout.pSummaryA = m_pBlock + DataBlock::kCaptureMinimum;
    m_readout.pSummaryB = m_pBlock + DataBlock::kCaptureMaximum;
}

SStreamReadout* CMonoSoundProcess::GetReadout()
{
    ApplyReadoutRequest();
    RefreshReadout();
    return &m_readout;
}

void CMonoSoundProcess::InstallHooks()
{
    SSoundProcessAccess& access = GetSoundProcessAccess();
    if (!access.pfnGetDataBlock)
        access.pfnGetDataBlock = [](CMonoSoundProcess* p, int* pSize) -> BYTE* {
            if (pSize)
                *pSize = p ? p->GetBlockSize() : 0;
            return p ? p->GetDataBlock() : nullptr;
        };
    if (!access.pfnGetReadout)
        access.pfnGetReadout = [](CMonoSoundProcess* p) { return p ? p->GetReadout() : nullptr; };
    if (!access.pfnAddRemoveListener)
        access.pfnAddRemoveListener = [](CMonoSoundProcess* p, IRemoveListener* l) {
            if (p)
                p->AddRemoveListener(l);
        };
    if (!access.pfnRemoveRemoveListener)
        access.pfnRemoveRemoveListener = [](CMonoSoundProcess* p, IRemoveListener* l) {
            if (p)
                p->RemoveRemoveListener(l);
        };
    CCodeModuleHooks& hooks = GetCodeModuleHooks();
    if (!hooks.pfnProcessAddModule)
        hooks.pfnProcessAddModule = [](CMonoSoundProcess* p, CCodeModule* m) { p->AddCodeModule(m); };
    if (!hooks.pfnProcessRemoveModule)
        hooks.pfnProcessRemoveModule = [](CMonoSoundProcess* p, CCodeModule* m) { p->RemoveCodeModule(m); };
    if (!hooks.pfnProcessDataBlock)
        hooks.pfnProcessDataBlock = [](CMonoSoundProcess* p) { return p->GetDataBlockSlot(); };
}

CPolySoundProcess::CPolySoundProcess(int nDataSize, int nSoundingLanes) : CMonoSoundProcess(nDataSize)
{
    SetSoundingLanes(nSoundingLanes);
    if (nDataSize >= DataBlock::kPolyFlagMinBlockSize)
        SetLanes(GetDataBlock(), DataBlock::kPolyFlagLanes, DataBlock::kLaneCount, 0xFFFFFFFFu);
}
