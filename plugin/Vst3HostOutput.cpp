#include "plugin/Vst3HostOutput.h"


#include "core/Connector.h"
#include "core/Inst.h"
#include "plugin/HostComponents.h"

CVst3HostOutput::CVst3HostOutput(CSynth* pSynth, CInst* pHostOut, CInstStreamVstInput* pHostIn)
    : IAudioOutputProcessing(pSynth), m_pHostIn(pHostIn)
{
    m_bMovesChannels = true;
    for (int i = 0; pHostOut && i < pHostOut->GetInputCount() && i < kMaxCells; ++i)
        m_streamInputs.push_back(pHostOut->GetInput(i));
}

void CVst3HostOutput::PlaceFrameCells(DWORD passId, std::vector<SCellLink>& inputs, std::vector<SCellLink>& outputs)
{
    // An input nobody reads was not placed (-1) and is left out.
    for (int c = 0; c < static_cast<int>(m_streamInputs.size()); ++c)
        outputs.push_back({c, m_streamInputs[c]->GetOffset(passId)});
    for (int c = 0; m_pHostIn && c < m_pHostIn->GetChannelCount() && c < kMaxCells; ++c)
        inputs.push_back({c, m_pHostIn->GetCellOffset(passId, c)});
}
