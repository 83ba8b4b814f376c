#pragma once
// Small stream generators and smoothers: the sample counter with a reset trigger (its count lives in
// a cell of the component, so every poly voice adds to the same count), the one-shot impulse, and
// three ramps toward a target recomputed every 128 samples: the glide (ramp length in samples as a
// stream), the dezip of a stream (time in milliseconds) and the dezip of a plain float value (a
// clamped step per sample). The dezips follow the engine's sample rate.
//
// Constructed on the main thread; their code runs on the audio thread. Cells are written lane by
// lane by the thread that delivers the trigger or the rate change.

#include "components/stream/StreamFrame.h"
#include "core/Listeners.h"

// 343.
class CInstStreamCounter : public CInstStreamFrame {
public:
    CInstStreamCounter(WORD typeId, CInstCustom* pParent, const float* pPosition);
    // A trigger at input 0 restarts every lane at 0.
    void L2R_TriggerId(DWORD id, int index) override;
    const float* GetCount() const { return m_pCount; }

private:
    float* m_pCount;
};

// 1144.
class CInstStreamCounterDouble : public CInstStreamFrame {
public:
    CInstStreamCounterDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;
    const double* GetCount() const { return m_pCount; }

private:
    double* m_pCount;
};

// 36: 1.0 in the first sample after the data block is initialised, 0.0 after.
class CInstStreamImpulse : public CInstStreamFrame {
public:
    CInstStreamImpulse(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 533: target stream, glide time in samples as a stream.
class CInstStreamGlide : public CInstStreamFrame {
public:
    CInstStreamGlide(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 535 (534 builds as 535): target stream, Float time in milliseconds (0 or unlinked: 40 ms).
class CInstStreamDezip : public CInstStreamFrame, public ISampleRateListener {
public:
    CInstStreamDezip(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStreamDezip() override;

    void Init() override;
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // On the thread that changed the rate.
    void OnSampleRateChanged() override;

    // The ramp length in samples, lane 0.
    float GetRampSamples() const { return m_pTime[0]; }

private:
    void UpdateTime(DWORD triggerId);

    float* m_pTime;
};

// 594: Float target, Float time in milliseconds for a move of 1.0 (0 or unlinked: 40 ms).
class CInstStreamFloatDezip : public CInstStreamFrame, public ISampleRateListener {
public:
    CInstStreamFloatDezip(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStreamFloatDezip() override;

    void Init() override;
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // On the thread that changed the rate.
    void OnSampleRateChanged() override;

    float GetTarget() const { return m_pTarget[0]; }
    float GetPositiveStep() const { return m_pPosStep[0]; }
    float GetNegativeStep() const { return m_pNegStep[0]; }

private:
    void UpdateTarget(DWORD triggerId);
    void UpdateSteps(DWORD triggerId);

    float* m_pTarget;
    float* m_pPosStep;
    float* m_pNegStep;
};

// The assembler texts, for listings and tests.
CString GetCounterTemplate();
CString GetCounterDoubleTemplate();
CString GetImpulseTemplate();
CString GetGlideTemplate();
CString GetDezipTemplate();
CString GetFloatDezipTemplate();
