#pragma once
// Stream components that read and write sample memory from per-sample code: one frame of a mono or
// stereo block at a stream index (every sample, or every 2^k samples), a frame of one block of a
// memory array chosen per lane, writers of one or two streams into a block, and the band-limited
// wave-table oscillator over a square set of tables. They reach the memory through the "mem"
// variable of their text, tied to input 0; their own work is to refill it in every process when the
// memory behind input 0 may have changed.
//
// Constructed on the main thread; their code runs on the audio thread. The refills and cells are
// written by the thread that delivers the trigger, under the global engine mutex.

#include "components/stream/StreamFrame.h"

class CInstStreamMemBase : public CInstStreamFrame {
public:
    // Input 0: refill "mem". The type re-link wave is not passed on.
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;

protected:
    CInstStreamMemBase(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId, UINT descriptionId,
                       const char* pszKey, TemplateFn pfnTemplate);
    // After the cells are bound: "mem" reads input 0.
    void TieMemory();
    // Writes the variable's fresh content into every process and voice of the module.
    void RefreshMemory(DWORD id);
};

// 451: Mem, Stream frame index; Stream left, Stream right.
class CInstStreamWaveRead : public CInstStreamMemBase {
public:
    CInstStreamWaveRead(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 532: Mem, Stream frame index, Int hop exponent (0 to 12); reads when the sample counter AND
// (2^k - 1) is 0.
class CInstStreamWaveReadHop : public CInstStreamMemBase {
public:
    CInstStreamWaveReadHop(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;
    int GetHopMask() const { return *m_pHopMask; }

private:
    void Update(DWORD id, int index);

    int* m_pHopMask;
};

// 1183: MemArray, Stream block index, Stream frame index; Stream left, Stream right. A trigger at any
// input refills; the type wave passes on.
class CInstStreamWaveArrayRead : public CInstStreamMemBase {
public:
    static constexpr WORD kTypeId = 1183;
    CInstStreamWaveArrayRead(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;
};

// 355: Mem, Stream frame index, Stream value; Stream value passed through.
class CInstStreamWaveWriteMono : public CInstStreamMemBase {
public:
    CInstStreamWaveWriteMono(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 345: Mem, Stream frame index, Stream left, Stream right; both passed through.
class CInstStreamWaveWriteStereo : public CInstStreamMemBase {
public:
    CInstStreamWaveWriteStereo(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1184: Mem tables, Stream frequency (1 is half the rate), Stream phase offset, StreamBoolean sync;
// Stream out. b tables of 2b floats; b is the largest power of two within sqrt(size / 8).
class CInstStreamTableRead : public CInstStreamMemBase {
public:
    CInstStreamTableRead(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;

    static int TableCount(long long nBytes);
    float GetSampleMul() const { return m_pSampleMul[0]; }
    float GetWaveLimit() const { return m_pWaveLimit[0]; }
    int GetSampleMask() const { return m_pSampleMask[0]; }
    int GetWaveMask() const { return m_pWaveMask[0]; }
    int GetBits() const { return m_pBits[0]; }

private:
    void Refresh(DWORD id);

    float* m_pSampleMul;
    float* m_pWaveLimit;
    int* m_pSampleMask;
    int* m_pWaveMask;
    int* m_pBits;
};

CString GetWaveReadTemplate();
CString GetWaveReadHopTemplate();
CString GetWaveArrayReadTemplate();
CString GetWaveWriteMonoTemplate();
CString GetWaveWriteStereoTemplate();
CString GetTableReadTemplate();
