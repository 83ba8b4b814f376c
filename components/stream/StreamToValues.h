#pragma once
// Stream end points that hand a main-process stream to event components. Nothing downstream pulls
// their code, so they register with the engine, which compiles them after what the audio outputs
// reach.
//   227, 690   CInstStreamToFloat: the latest sample of a Mono (Mono4) stream in a cell; a trigger
//              (input 1) reports the lanes that changed since the last report as Float outputs,
//              every output on the first report.
//   233, 553, 554, 555   CInstStreamToFloatArray: the last L samples (L from the Int input, 1 to
//              44,100) of N = 1, 2, 4, 8 streams in rings; the Trigger input hands them out as
//              float arrays, oldest first.
//
// Threads: constructed, triggered and read on the thread that delivers triggers; the code runs on
// the audio thread under the global engine mutex, which the ring copy and the length change take.

#include <vector>

#include "components/stream/StreamFrame.h"
#include "core/Listeners.h"

// What both share: registered as an end point from construction until Detach (again after
// Attach); the engine's passes answered by the stream frame's own; a re-link rebuilds the main code.
class CInstStreamEndPointFrame : public CInstStreamFrame, public IStreamEndPoint {
public:
    CInstStreamEndPointFrame(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                             UINT descriptionId);
    ~CInstStreamEndPointFrame() override;

    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    // The stream that feeds it counts as consumed.
    bool L2R_StreamIsActive(DWORD id, int index) override;
    void L2R_ReLink(DWORD id, int index) override;

    void Compile(DWORD id, int section, CCodeSink& sink) override;
    void AllocateOffsets(DWORD id, int& offset) override;
    void InitData(DWORD id, CMonoSoundProcess* pProcess) override;
};

class CInstStreamToFloat : public CInstStreamEndPointFrame {
public:
    CInstStreamToFloat(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // Any input: reports the changed lanes.
    void L2R_TriggerId(DWORD id, int index) override;
    // The last reported lane k (0 to 3), 0 for any other k.
    float R2L_GetFloat(DWORD id, int index) override;

    static CString GetTemplate();

private:
    float* m_pValues;
    float m_reported[4] = {0, 0, 0, 0};
    bool m_bFirstReport = true;
};

class CInstStreamToFloatArray : public CInstStreamEndPointFrame {
public:
    static constexpr int kMaxLength = 44100;
    static constexpr int kMaxChannels = 8;

    CInstStreamToFloatArray(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetDescription() override;
    void Init() override;
    // Input N sets the length; input N + 1 reports.
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;

    int GetChannelCount() const { return m_nChannels; }
    int GetLength() const { return *m_pLength; }
    static CString GetTemplate(int nChannels);

private:
    void SetLength(DWORD id);
    void Report(DWORD id);

    float* m_pRecording;
    std::vector<float> m_copy;
    int m_nChannels;
    int* m_pPosition;
    int* m_pLength;
    std::vector<float> m_arrays[kMaxChannels];
};
