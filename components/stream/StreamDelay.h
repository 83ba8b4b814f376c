#pragma once
// The stream delays. The delay line keeps 262,144 frames of its input in a buffer of its own (read in
// stage 1 before any ordinary stream code, written in stage 3 after it, so it can close feedback
// loops); its length in samples comes from an Int input, held to 1 .. 262,143. The one-sample delay
// keeps its value in a template variable. Each as a float class and a Double twin.
//
// Constructed on the main thread; their code runs on the audio thread.

#include "components/stream/StreamFrame.h"

// The line of the delay: buffer and length in bytes, both bound into the module copy.
class CInstStreamDelayLine : public CInstStreamFrame {
public:
    static constexpr int kFrames = 262144;
    static constexpr int kDefaultFrames = 40;

    int GetLengthFrames() const { return *m_pLengthBytes / m_frameBytes; }
    const BYTE* GetBuffer() const { return m_pBuffer; }
    size_t GetBufferBytes() const { return static_cast<size_t>(kFrames) * static_cast<size_t>(m_frameBytes); }

    // Main thread.
    void Init() override;
    // A trigger at any input re-reads the length and clears the buffer. Any thread.
    void L2R_TriggerId(DWORD id, int index) override;
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;

protected:
    CInstStreamDelayLine(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                         UINT descriptionId, int frameBytes, const CString& key, TemplateFn pfnTemplate);

private:
    void SetLength(DWORD triggerId);
    void ClearBuffer();

    int m_frameBytes;
    BYTE* m_pBuffer = nullptr;
    int* m_pLengthBytes = nullptr;
    DWORD m_lastClearSoundId = 0xffffffff;
    DWORD m_lastClearDataId = 0xffffffff;
};

// 77: Stream signal, Int length in samples; Stream out.
class CInstStreamDelay : public CInstStreamDelayLine {
public:
    CInstStreamDelay(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1141: StreamDouble signal, Int length; StreamDouble out.
class CInstStreamDelayDouble : public CInstStreamDelayLine {
public:
    CInstStreamDelayDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 30.
class CInstStreamDelaySample : public CInstStreamFrame {
public:
    CInstStreamDelaySample(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1143.
class CInstStreamDelaySampleDouble : public CInstStreamFrame {
public:
    CInstStreamDelaySampleDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// The assembler texts, for listings and tests.
CString GetDelayTemplate();
CString GetDelayDoubleTemplate();
CString GetDelaySampleTemplate();
CString GetDelaySampleDoubleTemplate();
