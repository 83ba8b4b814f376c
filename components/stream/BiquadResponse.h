#pragma once
// The frequency response of a biquad as a float array: the power response (optionally in decibels)
// and the phase response, at n points from a start frequency on a linear or logarithmic axis.
// Inputs 0-5 b0, b1, b2, a0, a1, a2; 6 start and 7 end frequency (Hz); 8 n; 9 sample rate (Hz);
// then the flags (decibels and logarithmic axis, or the axis alone for the phase).
//
// A trigger only announces a change; the curve is computed when pulled with a new trigger id, on
// the pulling thread, under the global engine mutex.

#include <vector>

#include "core/Inst.h"

class CInstBiquadResponseBase : public CInst {
public:
    CInstBiquadResponseBase(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // Fires output 0 with the id; computes nothing.
    void L2R_TriggerId(DWORD id, int index) override;
    // Any thread: recomputes once per new trigger id.
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    // Links come and go without triggering the component.
    bool IsInputLinked(int index) override;

    int GetLastComputeId() const { return m_lastComputeId; }

protected:
    struct SCoefficients {
        double b0, b1, b2, a0, a1, a2;
    };
    virtual bool ReadsDecibels() const = 0;
    virtual int LogAxisInput() const = 0;
    // The point's value at angle w (radians per sample).
    virtual double PointValue(const SCoefficients& c, double w, bool bDecibels) const = 0;

private:
    void Recompute(DWORD id);

    std::vector<float> m_curve;
    int m_lastComputeId = -1;
};

// 356: |H|^2, or 10 log10 |H|^2 with the decibels flag.
class CInstBiquadFreq : public CInstBiquadResponseBase {
public:
    using CInstBiquadResponseBase::CInstBiquadResponseBase;
    CString GetName() override;
    CString GetDescription() override;

protected:
    bool ReadsDecibels() const override { return true; }
    int LogAxisInput() const override { return 11; }
    double PointValue(const SCoefficients& c, double w, bool bDecibels) const override;
};

// 357: the phase of H plus a quarter turn, in -pi .. pi.
class CInstBiquadPhase : public CInstBiquadResponseBase {
public:
    using CInstBiquadResponseBase::CInstBiquadResponseBase;
    CString GetName() override;
    CString GetDescription() override;

protected:
    bool ReadsDecibels() const override { return false; }
    int LogAxisInput() const override { return 10; }
    double PointValue(const SCoefficients& c, double w, bool bDecibels) const override;
};
