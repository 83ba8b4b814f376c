#include "plugin/Vst3HostOutput.h"


#include "core/Connector.h"
#include "core/Inst.h"
#include "plugin/HostComponents.h"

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
    WriteChannelsToCells(pBlock, pIO, nFrame, m_inCells, kMaxCells);
}

void CVst3HostOutput::ReadOutputCells(const BYTE* pBlock, const SBlockIO* pIO, int nFrame)
{
    ReadCellsToChannels(pBlock, pIO, nFrame, m_outCells, kMaxCells);
}
