#pragma once
// The one- and two-operand maths bases. A member supplies its type combinations and primitive
// operations on single values; the base answers every typed request on output 0 in the output's
// current type, walks arrays element by element and caches array and area results per trigger id.
//
// Value requests run on whichever thread pulls values. The array results of CInstAllMaths3 are built
// under the global engine mutex; CInstAllMaths2 takes no lock.

#include "components/maths/AllBase.h"

// Input 0 is the operand, output 0 the result.
class CInstAllMaths2 : public CInstAllBase {
public:
    using CInstAllBase::CInstAllBase;

    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    // ---- primitive operations ---------------------------------------------------------------------
    // Once per request, before the primitives run. Base: nothing.
    virtual void BeforeCompute();
    // Base: 0.
    virtual float ComputeFloat(float x);
    // Base: ComputeFloat of n as float, truncated toward zero.
    virtual int ComputeInt(int n);
    // Base: empty.
    virtual CString ComputeString(const CString& s);
    // Base: ComputeFloat per coordinate.
    virtual Gdiplus::PointF ComputePoint(const Gdiplus::PointF& p);
    virtual Gdiplus::RectF ComputeArea(const Gdiplus::RectF& a);

protected:
    // True when output index exists and has the type.
    bool IsOutputOfType(int index, int connectorType) const;

    CAllResultCache m_result;
};

// Input 0 is operand A, input 1 operand B, output 0 the result. hasA and hasB are false only for an
// element past the end of the shorter of two array operands (its value is then 0 or empty).
class CInstAllMaths3 : public CInstAllBase {
public:
    using CInstAllBase::CInstAllBase;

    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    // ---- primitive operations ---------------------------------------------------------------------
    virtual void BeforeCompute();
    // An integer-like operand with a text operand, whichever input holds which. Base: empty.
    virtual CString ComputeIntString(int n, const CString& s, bool hasN, bool hasS);
    virtual CString ComputeString(const CString& a, const CString& b, bool hasA, bool hasB);
    virtual float ComputeFloat(float a, float b, bool hasA, bool hasB);
    // Base: ComputeInt of the booleans as 1 (or -1 with the mask flag) and 0, non-zero.
    virtual bool ComputeBool(bool a, bool b, bool hasA, bool hasB);
    // Base: ComputeFloat of the ints as floats, truncated toward zero.
    virtual int ComputeInt(int a, int b, bool hasA, bool hasB);
    // Base: ComputeFloat per coordinate.
    virtual Gdiplus::PointF ComputePoint(const Gdiplus::PointF& a, const Gdiplus::PointF& b, bool hasA, bool hasB);
    // The area comes first whichever input holds it. Base: ComputeFloat per value.
    virtual Gdiplus::RectF ComputeAreaPoint(const Gdiplus::RectF& area, const Gdiplus::PointF& p);
    virtual Gdiplus::RectF ComputeAreaFloat(const Gdiplus::RectF& area, float v);

    // Numbers of an input: a Boolean input gives 1 (all bits set, or -1, with the mask flag) or 0.
    float InputAsFloat(int input, DWORD id);
    int InputAsInt(int input, DWORD id);

protected:
    bool IsOutputOfType(int index, int connectorType) const;
    int InputType(int input) const;

    CAllResultCache m_result;
    // A true Boolean operand counts as all bits set instead of 1.
    BYTE m_bBooleanAsMask = 0;
};
