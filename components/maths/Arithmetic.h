#pragma once
// The type-adapting arithmetic components: the two-operand Add, Subtract, Multiply, Divide, Modulo,
// Max, Min and Pow on CInstAllMaths3, and Sum, which adds up the elements of one array.
//
// Each is built under its current type id; an older id fixes the input types it implied. Float maths
// is single precision; Int maths is signed 32-bit and wraps.

#include "components/maths/AllMaths.h"

// What the two-operand arithmetic classes share: names from resources, inputs selectable, the record.
class CInstAllArithmetic : public CInstAllMaths3 {
public:
    CString GetName() override;
    CString GetDescription() override;
    bool CanInputTakeType(int inputIndex) override;

    // How an older id fixes the inputs (0 leaves an input free) and whether its record has type data.
    struct SOlderId {
        WORD typeId;
        int input0;
        int input1;
        bool typesSaved;
    };

protected:
    CInstAllArithmetic(WORD askedId, WORD currentId, CInstCustom* pParent, const float* pPosition,
                       const SOlderId* pOlder, size_t olderCount, UINT nameId, UINT descriptionId);

private:
    UINT m_nameId;
    UINT m_descriptionId;
};

// A + B; strings concatenate; an area grows by a number or moves by a point.
class CInstAllAdd : public CInstAllArithmetic {
public:
    CInstAllAdd(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    CString ComputeString(const CString& a, const CString& b, bool hasA, bool hasB) override;
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
    Gdiplus::RectF ComputeAreaPoint(const Gdiplus::RectF& area, const Gdiplus::PointF& p) override;
    Gdiplus::RectF ComputeAreaFloat(const Gdiplus::RectF& area, float v) override;
};

// A - B; an area shrinks by a number or moves back by a point.
class CInstAllSubtract : public CInstAllArithmetic {
public:
    CInstAllSubtract(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
    Gdiplus::RectF ComputeAreaPoint(const Gdiplus::RectF& area, const Gdiplus::PointF& p) override;
    Gdiplus::RectF ComputeAreaFloat(const Gdiplus::RectF& area, float v) override;
};

// A * B; an area scales about its centre.
class CInstAllMultiply : public CInstAllArithmetic {
public:
    CInstAllMultiply(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
    Gdiplus::RectF ComputeAreaFloat(const Gdiplus::RectF& area, float v) override;
};

// A / B: a float divided by zero is +infinity, an int divided by zero 0; an area scales by 1/v.
class CInstAllDivide : public CInstAllArithmetic {
public:
    CInstAllDivide(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    // Takes the types from the links when the record had none (id 174).
    void Init() override;
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
    Gdiplus::RectF ComputeAreaFloat(const Gdiplus::RectF& area, float v) override;
    bool AreTypesFromLinks() const { return m_bTypesFromLinks != 0; }

private:
    BYTE m_bTypesFromLinks = 0;
};

// The remainder of A / B with the sign of A; 0 for B = 0.
class CInstAllModulo : public CInstAllArithmetic {
public:
    CInstAllModulo(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
};

// The larger operand; an absent element gives the other one; ties and NaN give A.
class CInstAllMax : public CInstAllArithmetic {
public:
    CInstAllMax(WORD typeId, CInstCustom* pParent, const float* pPosition);
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
};

// The smaller operand, alike.
class CInstAllMin : public CInstAllArithmetic {
public:
    CInstAllMin(WORD typeId, CInstCustom* pParent, const float* pPosition);
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
};

// B raised to the power A: input 1 is the base, input 0 the exponent.
class CInstAllPow : public CInstAllArithmetic {
public:
    CInstAllPow(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void LoadData(CArchive& ar, short version) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
};

// The sum of the elements of a FloatArray or IntArray, added first to last in single precision and
// cached per trigger id (one cache for both requests).
class CInstAllSum : public CInstAllBase {
public:
    CInstAllSum(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    bool CanInputTakeType(int inputIndex) override;
    // Any thread that pulls values; takes the global engine mutex while it adds.
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

private:
    DWORD m_sumTriggerId = static_cast<DWORD>(-1);
    float m_sum = 0.0f;
};
