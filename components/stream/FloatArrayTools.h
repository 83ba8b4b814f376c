#pragma once
// Event components on float arrays: the first strict maximum or minimum, the array scaled to a peak
// of 1 (recomputed once per trigger id), resampling to a new length by nearest, linear or
// Catmull-Rom interpolation (positions reached by repeated single-precision steps), and an array
// drawn into by a pen moving over index positions.
//
// They run on the thread that delivers their triggers and pulls; no locks.

#include <vector>

#include "core/Inst.h"

// The first extreme of the array at input 0: index on output 0, value on output 1.
class CInstFloatArrayExtreme : public CInst {
public:
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;

protected:
    CInstFloatArrayExtreme(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bMaximum);

private:
    bool m_bMaximum;
    int m_index = 0;
    float m_value = 0.0f;
};

// 232.
class CInstFloatArrayMax : public CInstFloatArrayExtreme {
public:
    CInstFloatArrayMax(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

// 550.
class CInstFloatArrayMin : public CInstFloatArrayExtreme {
public:
    CInstFloatArrayMin(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

// 195: the array divided by its peak magnitude. Stores its result from file version 102 on.
class CInstFloatArrayNorm : public CInst {
public:
    CInstFloatArrayNorm(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;

private:
    void Recompute(DWORD id);

    std::vector<float> m_result;
    DWORD m_lastId = 0;
    bool m_bHandledOnce = false;
    bool m_bRecomputeAtStart = false;
};

// 529: FloatArray, Int length, Int mode (0 nearest, 1 linear, 2 cubic), Boolean cyclic.
class CInstFloatArrayResample : public CInst {
public:
    CInstFloatArrayResample(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;

    // The resampled array (the mode limited to 0 to 2).
    static std::vector<float> Resample(const std::vector<float>& input, int length, int mode, bool bCyclic);

private:
    void Run(DWORD id);
    int ReadLength(DWORD id);
    int ReadMode(DWORD id);
    bool ReadCyclic(DWORD id);

    std::vector<float> m_result;
    int m_length = 1;
    int m_mode = 0;
    bool m_bCyclic = false;
};

// 613: Int length, Int index, Float value, Boolean pen down, Trigger draw, FloatArray load.
class CInstFloatArrayDraw : public CInst {
public:
    CInstFloatArrayDraw(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // The base's Draw stays reachable beside the private trigger handler of that name.
    using CInst::Draw;

private:
    void Draw(DWORD id);
    int ClampedIndex(DWORD id);

    std::vector<float> m_values;
    int m_lastIndex = 0;
    float m_lastValue = 0.0f;
    bool m_bPenDown = false;
    bool m_bLastValid = false;
};

// A float array record: an int32 count and that many floats. The count is checked against the bytes
// left before anything is allocated.
void SaveFloatArrayRecord(CArchive& ar, const std::vector<float>& values);
std::vector<float> LoadFloatArrayRecord(CArchive& ar);
