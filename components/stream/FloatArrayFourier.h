#pragma once
// Fourier transforms of float arrays on demand: the forward transform (scaled by 1/n) and the inverse of a
// complex signal held as real and imaginary arrays, and the conversions between that form and
// magnitude and phase. Each computes on a trigger at input 2, keeps its two results and stores them
// in the schematic file. The transforms cover the largest power of two within the working length
// (at most 1,048,576); entries past it keep the padded input.
//
// They run on the thread that delivers their triggers and pulls; no locks.

#include <vector>

#include "core/Inst.h"

class CInstFloatArraySpectrum : public CInst {
public:
    static constexpr int kMaxLength = 1048576;

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    // Two counted float arrays; the counts are checked against the record before anything is
    // allocated, and a bad record leaves the results as they were.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;

protected:
    CInstFloatArraySpectrum(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                            UINT descriptionId);
    // Fills the results from the two input arrays; false keeps the old results and fires nothing.
    virtual bool Compute(std::vector<float> a, std::vector<float> b) = 0;

    std::vector<float> m_results[2];

private:
    UINT m_nameId;
    UINT m_descriptionId;
};

// The transform of one direction (1 forward, -1 inverse).
class CInstFloatArrayTransform : public CInstFloatArraySpectrum {
protected:
    CInstFloatArrayTransform(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                             UINT descriptionId, int direction);
    bool Compute(std::vector<float> re, std::vector<float> im) override;

private:
    int m_direction;
};

// 1195.
class CInstFloatArrayFFT : public CInstFloatArrayTransform {
public:
    CInstFloatArrayFFT(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1196.
class CInstFloatArrayIFFT : public CInstFloatArrayTransform {
public:
    CInstFloatArrayIFFT(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1197: real, imaginary to magnitude, phase (radians, -pi to pi).
class CInstFloatArrayToMagPhase : public CInstFloatArraySpectrum {
public:
    CInstFloatArrayToMagPhase(WORD typeId, CInstCustom* pParent, const float* pPosition);

protected:
    bool Compute(std::vector<float> re, std::vector<float> im) override;
};

// 1198: magnitude, phase to real, imaginary.
class CInstFloatArrayFromMagPhase : public CInstFloatArraySpectrum {
public:
    CInstFloatArrayFromMagPhase(WORD typeId, CInstCustom* pParent, const float* pPosition);

protected:
    bool Compute(std::vector<float> magnitude, std::vector<float> phase) override;
};
