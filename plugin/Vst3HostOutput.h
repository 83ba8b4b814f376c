#pragma once
// The host's audio output as the engine's active output: the stream inputs of the host output
// component (332) are compiled like a device output's, and every frame their first lane goes into
// the host's output channel of the same index.

#include "engine/AudioOutput.h"

class CInst;
class CSynth;

class CVst3HostOutput : public IAudioOutputProcessing {
public:
    // pHostOut: the host output component; its inputs are the channels, in order.
    CVst3HostOutput(CSynth* pSynth, CInst* pHostOut);

protected:
    void CompileOwnSection(DWORD passId, int section, CCodeSink& sink) override;
    void ReadOutputCells(const BYTE* pBlock, const SBlockIO* pIO, int nFrame) override;

private:
    static constexpr int kMaxCells = 64;
    // Placed by the last compile, read by the audio thread under the engine mutex; -1 for none.
    int m_outCells[kMaxCells];
};
