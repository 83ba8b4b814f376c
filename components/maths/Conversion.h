#pragma once
// The type-adapting unit conversions: decibels and linear gain, pitch (69 = 440 Hz), Hz and
// normalised frequency (1.0 = half the sample rate), and grid units to pixels.
//
// Requests run on whichever thread pulls values; the rate notice runs on the thread that changes the
// engine's sample rate and only fires output 0.

#include <vector>

#include "components/maths/AllMaths.h"
#include "core/Listeners.h"

// Decibels and gain on a Float or element by element on a FloatArray; the array result is kept per
// trigger id and not locked.
class CInstAllDecibelBase : public CInstAllBase {
public:
    CString GetName() override;
    CString GetDescription() override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    float R2L_GetFloat(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

    virtual float Convert(float x) = 0;

protected:
    CInstAllDecibelBase(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId);

private:
    bool IsOutputOfType(int index, int connectorType) const;

    UINT m_nameId;
    std::vector<float> m_result;
    DWORD m_resultId = static_cast<DWORD>(-1);
};

// 10 to the power x / 20.
class CInstAllFromDecibel : public CInstAllDecibelBase {
public:
    CInstAllFromDecibel(WORD typeId, CInstCustom* pParent, const float* pPosition);
    float Convert(float x) override;
};

// 20 log10(x); 0 gives minus infinity.
class CInstAllToDecibel : public CInstAllDecibelBase {
public:
    CInstAllToDecibel(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    float Convert(float x) override;
};

// What the one-operand conversions share: names from resources and the Float, FloatArray, Point and
// PointArray combinations.
class CInstAllConversion : public CInstAllMaths2 {
public:
    CString GetName() override;
    CString GetDescription() override;
    const CTypeCombinationList& GetTypeCombinations() override;

protected:
    CInstAllConversion(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId);

private:
    UINT m_nameId;
};

// A conversion that needs the sample rate: reads it before every request and fires output 0 when the
// engine's rate changes or the component is attached.
class CInstAllRateConversion : public CInstAllConversion, public ISampleRateListener {
public:
    ~CInstAllRateConversion() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    // The engine's rate, or 44100 without an engine.
    void BeforeCompute() override;
    // The thread that changed the rate.
    void OnSampleRateChanged() override;
    float GetRate() const { return m_rate; }

protected:
    CInstAllRateConversion(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId);

    float m_rate = 0.0f;

private:
    void FireOutput();
};

// x * rate / 2.
class CInstAllFreqToHz : public CInstAllRateConversion {
public:
    CInstAllFreqToHz(WORD typeId, CInstCustom* pParent, const float* pPosition);
    float ComputeFloat(float x) override;
};

// x * 2 / rate.
class CInstAllHzToFreq : public CInstAllRateConversion {
public:
    CInstAllHzToFreq(WORD typeId, CInstCustom* pParent, const float* pPosition);
    float ComputeFloat(float x) override;
};

// The pitch of a normalised frequency; 0 at or below zero.
class CInstAllFreqToPitch : public CInstAllRateConversion {
public:
    CInstAllFreqToPitch(WORD typeId, CInstCustom* pParent, const float* pPosition);
    float ComputeFloat(float x) override;
};

// The normalised frequency of a pitch.
class CInstAllPitchToFreq : public CInstAllRateConversion {
public:
    CInstAllPitchToFreq(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    float ComputeFloat(float x) override;
};

// The pitch of a frequency in Hz; 0 at or below zero.
class CInstAllHzToPitch : public CInstAllConversion {
public:
    CInstAllHzToPitch(WORD typeId, CInstCustom* pParent, const float* pPosition);
    float ComputeFloat(float x) override;
};

// The frequency in Hz of a pitch.
class CInstAllPitchToHz : public CInstAllConversion {
public:
    CInstAllPitchToHz(WORD typeId, CInstCustom* pParent, const float* pPosition);
    float ComputeFloat(float x) override;
};

// Grid units to pixels (8 to a unit), also on an Area.
class CInstGridToPixel : public CInstAllConversion {
public:
    CInstGridToPixel(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float x) override;
};
