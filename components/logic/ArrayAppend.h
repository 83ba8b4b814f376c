#pragma once
// The array append (1171; the older ids 1010 FloatArray, 1011 StringArray and 1012 IntArray fix input
// 0): output 0 answers the array on input 0 followed by the array on input 1, all three connectors of
// one array type. The joined array is built on request, once per trigger id; requests may come on any
// thread that pulls values.

#include <vector>

#include "components/maths/AllBase.h"

class CInstAllArrayAppend : public CInstAllBase {
public:
    CInstAllArrayAppend(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    bool CanInputTakeType(int inputIndex) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

private:
    // True when output index carries arrayType; the result is then built for the id.
    bool Prepare(DWORD id, int index, int arrayType, int cacheKind);
    // Rebuilds the result for the id from input 0's type, under the engine mutex.
    void Join(DWORD id);
    template <class T> void JoinOf(DWORD id, std::vector<T>& result);

    CAllResultCache m_result;
};
