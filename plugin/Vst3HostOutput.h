#pragma once
// The host's audio output as the engine's active output: the stream inputs of the host output
// component (332) are compiled like a device output's, and every frame their first lane goes into
// the host's output channel of the same index; before every frame the host's input samples go into
// the cells of the host input component (207).

#include "engine/AudioOutput.h"

class CInst;
class CInstStreamVstInput;
class CSynth;

class CVst3HostOutput : public IAudioOutputProcessing {
public:
    // pHostOut: the host output component; its inputs are the channels, in order. pHostIn, the host
    // input component or null, is read from at every compile and must outlive this output.
    CVst3HostOutput(CSynth* pSynth, CInst* pHostOut, CInstStreamVstInput* pHostIn);

protected:
    void PlaceFrameCells(DWORD passId, std::vector<SCellLink>& inputs, std::vector<SCellLink>& outputs) override;

private:
    static constexpr int kMaxCells = 64;
    CInstStreamVstInput* m_pHostIn;
};
