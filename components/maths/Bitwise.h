#pragma once
// The type-adapting bitwise components on CInstAllMaths3: And, Or, Xor and the two shifts. And also
// gates: a Boolean on one input passes the other value when true and clears it when false.
//
// Each is built under its current type id; an older id fixes both inputs to Boolean or Int.

#include "components/maths/AllMaths.h"

// What the bitwise classes share: names from resources, inputs selectable, the record from 170 on.
class CInstAllBitwise : public CInstAllMaths3 {
public:
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    bool CanInputTakeType(int inputIndex) override;

    // An older id and the type it fixes both inputs to.
    struct SOlderId {
        WORD typeId;
        int inputType;
    };

protected:
    CInstAllBitwise(WORD askedId, WORD currentId, CInstCustom* pParent, const float* pPosition,
                    const SOlderId* pOlder, size_t olderCount, UINT nameId, UINT descriptionId);

private:
    UINT m_nameId;
    UINT m_descriptionId;
};

// A AND B bit by bit; with a Boolean operand, a gate for the other one.
class CInstAllAnd : public CInstAllBitwise {
public:
    CInstAllAnd(WORD typeId, CInstCustom* pParent, const float* pPosition);
    const CTypeCombinationList& GetTypeCombinations() override;
    CString ComputeIntString(int n, const CString& s, bool hasN, bool hasS) override;
    // The floats' bit patterns ANDed, so an all-ones mask passes a float unchanged.
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override;
    bool ComputeBool(bool a, bool b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
};

// A OR B.
class CInstAllOr : public CInstAllBitwise {
public:
    CInstAllOr(WORD typeId, CInstCustom* pParent, const float* pPosition);
    const CTypeCombinationList& GetTypeCombinations() override;
    bool ComputeBool(bool a, bool b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
};

// A XOR B.
class CInstAllXor : public CInstAllBitwise {
public:
    CInstAllXor(WORD typeId, CInstCustom* pParent, const float* pPosition);
    const CTypeCombinationList& GetTypeCombinations() override;
    bool ComputeBool(bool a, bool b, bool hasA, bool hasB) override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
};

// A shifted left by B modulo 32, zeros in.
class CInstAllShiftLeft : public CInstAllBitwise {
public:
    CInstAllShiftLeft(WORD typeId, CInstCustom* pParent, const float* pPosition);
    const CTypeCombinationList& GetTypeCombinations() override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
};

// A shifted right by B modulo 32, the sign bit copied in.
class CInstAllShiftRight : public CInstAllBitwise {
public:
    CInstAllShiftRight(WORD typeId, CInstCustom* pParent, const float* pPosition);
    const CTypeCombinationList& GetTypeCombinations() override;
    int ComputeInt(int a, int b, bool hasA, bool hasB) override;
};
