#include "plugin/Vst3HostOutput.h"

#include <cstring>

#include "core/Connector.h"
#include "core/Inst.h"
#include "engine/DataBlockLayout.h"
#include "engine/SoundProcess.h"
#include "plugin/HostComponents.h"

namespace {

constexpr int kCellBytes = DataBlock::kLaneCount * static_cast<int>(sizeof(float));

// A cell of the build is usable while it lies inside the stream part of the running block.
bool CellFits(int offset, int nBytes, const CMonoSoundProcess* pProcess)
{
    return offset >= DataBlock::kStreamDataStart && pProcess && offset + nBytes <= pProcess->GetDataSize();
}

} // namespace

CVst3HostOutput::CVst3HostOutput(CSynth* pSynth, CInst* pHostOut, CInstStreamVstInput* pHostIn)
    : IAudioOutputProcessing(pSynth), m_pHostIn(pHostIn)
{
    m_bFrameCells = true;
    for (int c = 0; c < kMaxCells; ++c)
        m_outCells[c] = m_inCells[c] = -1;
    for (int i = 0; pHostOut && i < pHostOut->GetInputCount() && i < kMaxCells; ++i)
        m_streamInputs.push_back(pHostOut->GetInput(i));
}

void CVst3HostOutput::CompileOwnSection(DWORD passId, int section, CCodeSink& sink)
{
    (void)section, (void)sink;
    // Every offset of the pass is placed by now; an input nobody reads was not placed and stays -1.
    for (int c = 0; c < kMaxCells; ++c) {
        m_outCells[c] = c < static_cast<int>(m_streamInputs.size()) ? m_streamInputs[c]->GetOffset(passId) : -1;
        m_inCells[c] = m_pHostIn ? m_pHostIn->GetCellOffset(passId, c) : -1;
    }
}

void CVst3HostOutput::WriteInputCells(BYTE* pBlock, const SBlockIO* pIO, int nFrame)
{
    const CMonoSoundProcess* pProcess = GetProcess();
    for (int c = 0; c < kMaxCells; ++c) {
        if (m_inCells[c] < 0 || !CellFits(m_inCells[c], kCellBytes, pProcess))
            continue;
        // A channel the host does not give is silence.
        const bool bHas = pIO && pIO->ppInputs && c < pIO->nInputs && pIO->ppInputs[c];
        const float value = bHas ? pIO->ppInputs[c][nFrame] : 0.0f;
        float lanes[DataBlock::kLaneCount];
        for (float& lane : lanes)
            lane = value;
        std::memcpy(pBlock + m_inCells[c], lanes, sizeof lanes);
    }
}

void CVst3HostOutput::ReadOutputCells(const BYTE* pBlock, const SBlockIO* pIO, int nFrame)
{
    if (!pIO || !pIO->ppOutputs)
        return;
    const CMonoSoundProcess* pProcess = GetProcess();
    for (int c = 0; c < pIO->nOutputs; ++c) {
        float* pChannel = pIO->ppOutputs[c];
        if (!pChannel)
            continue;
        float value = 0.0f;
        const int offset = c < kMaxCells ? m_outCells[c] : -1;
        // A channel whose input carries no stream stays silent.
        if (CellFits(offset, static_cast<int>(sizeof value), pProcess))
            std::memcpy(&value, pBlock + offset, sizeof value);
        pChannel[nFrame] = value;
    }
}
