#pragma once
// The fixed-size array (617; older ids 614 Float, 615 Int, 616 String): a trigger at input 3 makes
// the result input 1 elements long, the first ones from the array on input 0 and the rest the fill
// value of input 2; output 0 offers the result, which is saved. Everything runs on the thread that
// delivers the trigger or the request.

#include <memory>

#include "components/logic/ArrayBase.h"

class CInstAllArrayFixedSize : public CInstArrayBase {
public:
    CInstAllArrayFixedSize(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllArrayFixedSize() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // False for every input: making a link builds nothing.
    bool IsInputLinked(int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    // Null while absent.
    const CElementArray* GetResult() const { return m_pResult.get(); }

protected:
    void FreeArrays() override;

private:
    template <class T> void Build(DWORD id);
    template <class T> std::vector<T>* OutputArray(int index);

    std::unique_ptr<CElementArray> m_pResult;
};
