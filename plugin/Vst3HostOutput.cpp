#include "plugin/Vst3HostOutput.h"

#include <cstring>

#include "core/Connector.h"
#include "core/Inst.h"
#include "engine/DataBlockLayout.h"
#include "engine/SoundProcess.h"

CVst3HostOutput::CVst3HostOutput(CSynth* pSynth, CInst* pHostOut) : IAudioOutputProcessing(pSynth)
{
    m_bFrameCells = true;
    for (int c = 0; c < kMaxCells; ++c)
        m_outCells[c] = -1;
    for (int i = 0; pHostOut && i < pHostOut->GetInputCount() && i < kMaxCells; ++i)
        m_streamInputs.push_back(pHostOut->GetInput(i));
}

void CVst3HostOutput::CompileOwnSection(DWORD passId, int section, CCodeSink& sink)
{
    (void)section, (void)sink;
    for (int c = 0; c < kMaxCells; ++c)
        m_outCells[c] = c < static_cast<int>(m_streamInputs.size()) ? m_streamInputs[c]->GetOffset(passId) : -1;
}

void CVst3HostOutput::ReadOutputCells(const BYTE* pBlock, const SBlockIO* pIO, int nFrame)
{
    if (!pIO || !pIO->ppOutputs)
        return;
    const CMonoSoundProcess* pProcess = GetProcess();
    const int nData = pProcess ? pProcess->GetDataSize() : 0;
    for (int c = 0; c < pIO->nOutputs; ++c) {
        float* pChannel = pIO->ppOutputs[c];
        if (!pChannel)
            continue;
        float value = 0.0f;
        const int offset = c < kMaxCells ? m_outCells[c] : -1;
        // A channel whose input carries no stream stays silent.
        if (offset >= DataBlock::kStreamDataStart && offset + static_cast<int>(sizeof value) <= nData)
            std::memcpy(&value, pBlock + offset, sizeof value);
        pChannel[nFrame] = value;
    }
}
