#pragma once
// The sort (1169; the older ids 147 FloatArray and 277 StringArray fix input 0 and carry no type data):
// output 0 answers the array on input 0 in ascending order, floats with every NaN after every number,
// texts in multibyte character order. Built on request once per trigger id under the global engine
// mutex; requests may come on any thread that pulls values.

#include <vector>

#include "components/maths/AllBase.h"

class CInstAllSort : public CInstAllBase {
public:
    CInstAllSort(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    bool CanInputTakeType(int inputIndex) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

private:
    template <class T, class Less> std::vector<T>* Sorted(DWORD id, int index, int arrayType, int kind, Less less);

    CAllResultCache m_result;
};
