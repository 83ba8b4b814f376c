#pragma once
// The type-adapting comparisons of two operands of one type: CInstAllCompare answers the relation as a
// Boolean, CInstAllCompareTrigger passes a trigger on only while the relation holds. The relation comes
// from the type id. Both read their inputs afresh on every request or trigger, on the caller's thread.

#include "components/maths/AllBase.h"

class CInstSymbolTable;

enum class ECompareRelation { Equal, Less, LessEqual, Greater, GreaterEqual };

// Evaluates the relation of input 0 to input 1 of p, read with the getter of input 0's type and the
// request's id (input 1 first). False for a type that has no comparison.
bool EvaluateComparison(CInst* p, ECompareRelation relation, DWORD id);
// Unsigned byte order as the multi-byte string comparison gives it: negative, 0 or positive. In a
// double-byte code page a lead byte and its trail byte compare as one unit, lead byte high.
int CompareTextOrder(const CString& a, const CString& b, UINT codePage = 0);

class CInstAllCompare : public CInstAllBase {
public:
    // Older ids build the current id of the same relation and fix input 0 to their operand type.
    CInstAllCompare(WORD typeId, CInstCustom* pParent, const float* pPosition);
    static WORD MapLegacyTypeId(WORD typeId);

    CString GetName() override;
    CString GetDescription() override;
    // Files 148 to 151 hold the older one-type layout.
    void LoadData(CArchive& ar, short version) override;
    bool CanInputTakeType(int inputIndex) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

    ECompareRelation GetRelation() const { return m_relation; }
    // The id the component was asked for, before an older id was mapped.
    WORD GetCreatedTypeId() const { return m_createdTypeId; }

private:
    ECompareRelation m_relation;
    WORD m_createdTypeId;
};

class CInstAllCompareTrigger : public CInstAllBase {
public:
    CInstAllCompareTrigger(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    bool CanInputTakeType(int inputIndex) override;
    // A trigger at either input fires output 0 with its id when the relation holds.
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

    ECompareRelation GetRelation() const { return m_relation; }

private:
    ECompareRelation m_relation;
};

// Descriptors of 1048 to 1052 that lie in firstId to lastId. Main thread, while the table is built.
void BuildCompareSymbols(CInstSymbolTable& table, int firstId, int lastId);
