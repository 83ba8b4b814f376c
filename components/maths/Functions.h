#pragma once
// The type-adapting function components: one-operand trigonometric, hyperbolic and logarithmic
// functions, negation and reciprocal on CInstAllMaths2; Atan2 and Hypot on CInstAllMaths3; Abs and
// Length, which answer their output themselves. All evaluate in single precision; out-of-domain
// arguments give fixed values instead of NaN (0 for the inverse sines and the logarithms).

#include "components/maths/AllMaths.h"

// What the one-operand functions share: names from resources, the Float, FloatArray, Point and
// PointArray combinations, and the record (from file version 170 on, for most of them).
class CInstAllFunction : public CInstAllMaths2 {
public:
    // An older id that implies a Float (or Int) operand.
    struct SOlderId {
        WORD typeId;
        int input0;
    };

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    const CTypeCombinationList& GetTypeCombinations() override;

protected:
    CInstAllFunction(WORD askedId, WORD currentId, CInstCustom* pParent, const float* pPosition,
                     const SOlderId* pOlder, size_t olderCount, UINT nameId, UINT descriptionId, bool typesFrom170);

private:
    UINT m_nameId;
    UINT m_descriptionId;
    bool m_bTypesFrom170;
};

#define QN_ALL_FUNCTION(cls)                                                                          \
    class cls : public CInstAllFunction {                                                             \
    public:                                                                                           \
        cls(WORD typeId, CInstCustom* pParent, const float* pPosition);                               \
        float ComputeFloat(float x) override;                                                         \
    };

QN_ALL_FUNCTION(CInstAllSin)
QN_ALL_FUNCTION(CInstAllCos)
QN_ALL_FUNCTION(CInstAllTan)
// The inverse sine and cosine give 0 outside [-1, 1] and for NaN.
QN_ALL_FUNCTION(CInstAllAsin)
QN_ALL_FUNCTION(CInstAllAcos)
QN_ALL_FUNCTION(CInstAllAtan)
QN_ALL_FUNCTION(CInstAllSinh)
QN_ALL_FUNCTION(CInstAllCosh)
QN_ALL_FUNCTION(CInstAllTanh)
// The logarithms give 0 for 0, negative arguments and NaN.
QN_ALL_FUNCTION(CInstAllLn)
QN_ALL_FUNCTION(CInstAllLog10)
QN_ALL_FUNCTION(CInstAllLog2)
// 1 / x; zero of either sign gives the largest finite float.
QN_ALL_FUNCTION(CInstAllReciprocal)
#undef QN_ALL_FUNCTION

// -x with the sign bit flipped; ints negate with wrap-around. Also takes Int and IntArray.
class CInstAllInverse : public CInstAllFunction {
public:
    CInstAllInverse(WORD typeId, CInstCustom* pParent, const float* pPosition);
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float x) override;
    int ComputeInt(int n) override;
};

// The two-operand functions: Float and FloatArray operands only.
class CInstAllFunction2 : public CInstAllMaths3 {
public:
    CString GetName() override;
    CString GetDescription() override;
    bool CanInputTakeType(int inputIndex) override;
    const CTypeCombinationList& GetTypeCombinations() override;

protected:
    CInstAllFunction2(WORD currentId, CInstCustom* pParent, const float* pPosition, UINT nameId, UINT descriptionId);

private:
    UINT m_nameId;
    UINT m_descriptionId;
};

// The angle of the point (A, B): atan2 with B as y and A as x.
class CInstAllAtan2 : public CInstAllFunction2 {
public:
    CInstAllAtan2(WORD typeId, CInstCustom* pParent, const float* pPosition);
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
};

// The square root of A squared plus B squared, without intermediate overflow.
class CInstAllHypot : public CInstAllFunction2 {
public:
    CInstAllHypot(WORD typeId, CInstCustom* pParent, const float* pPosition);
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
};

// The absolute value of a number, a point or each element of an array (-2147483648 stays as it is).
// Array results are cached per trigger id and built under the global engine mutex.
class CInstAllAbs : public CInstAllBase {
public:
    CInstAllAbs(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    bool CanInputTakeType(int inputIndex) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

private:
    bool IsOutputOfType(int index, int connectorType) const;

    CAllResultCache m_result;
};

// The length of a string, or the element count of an array; 0 for anything else. No cache, no lock.
class CInstAllLength : public CInstAllBase {
public:
    CInstAllLength(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    bool CanInputTakeType(int inputIndex) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;
};
