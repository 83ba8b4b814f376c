#pragma once
// The signal analyser (145): a measuring end point for poly stream code. A trigger at input 2
// compiles the poly section at input 0 into two buffers of its own (per-sample: stages 1, 2, 3;
// init: stage 0), makes one voice for it (lane 0 sounding), runs the init code once and the
// per-sample code for the count of input 1 (at least 1) and hands out the input's lane 0 after each
// sample (output 0), the time-stamp-counter cycles of each sample (output 2) and the listing of
// both buffers (output 1). It never takes part in the running sound: a voices component leaves it
// out of its set.
//
// The compile writes into a bounded sink; a buffer above 90,000 bytes shows the message and nothing
// is installed. Every call into the buffers is guarded, in every run mode.
//
// Threads: the trigger's thread, under the global engine mutex.

#include <memory>
#include <vector>

#include "core/Inst.h"
#include "engine/CodeBuffer.h"
#include "engine/VoicesComponents.h"

class CInstSignalAnalyser : public CInst, public IPolyStreamEndPoint {
public:
    static constexpr int kMaxCodeBytes = 90000;

    CInstSignalAnalyser(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstSignalAnalyser() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void Detach(CInst* pArg) override;
    bool IsInputLinked(int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;

    bool IsSelfCompiled() override { return true; }
    int GetEndPointKind() override { return 1; }

    bool IsCompiled() const { return m_bCompiled; }
    int GetSampleCount() const { return m_nSamples; }
    const CCodeBuffer* GetSampleCode() const { return m_pSampleCode.get(); }
    const CCodeBuffer* GetInitCode() const { return m_pInitCode.get(); }

private:
    void CompileAndInit(DWORD id);
    // Builds one buffer; null when it came out above the limit (pbOverflow set) or empty.
    std::unique_ptr<CCodeBuffer> BuildBuffer(DWORD id, bool bInit, bool* pbOverflow);
    void Measure(BYTE* pBlock, int nBlockSize);

    std::unique_ptr<CCodeBuffer> m_pSampleCode;
    std::unique_ptr<CCodeBuffer> m_pInitCode;
    int m_nSamples = 1;
    bool m_bCompiled = false;
    int m_reLinkId = -1;
    std::vector<float> m_values;
    std::vector<float> m_cycles;
};
