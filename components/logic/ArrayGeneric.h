#pragma once
// The general array component (391; the older ids 336 Int, 338 String and 350 Float fix the element
// type): an array that triggers set, insert, remove, clear or replace, offered with its size and a
// change trigger. Inputs: 0 value, 1 index, 2 set, 3 clear, 4 array to take over, 5 insert,
// 6 remove. Outputs: 0 the array, 1 changed, 2 size. Everything runs on the thread that delivers the
// trigger or the request.

#include <memory>

#include "components/logic/ArrayBase.h"

class CInstAllArray : public CInstArrayBase {
public:
    CInstAllArray(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllArray() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // Input 4 while it has a link, so that a typed link there is taken over at once.
    bool IsInputLinked(int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    // Null while absent.
    const CElementArray* GetArray() const { return m_pArray.get(); }

protected:
    void FreeArrays() override;

private:
    template <class T> void Act(DWORD id, int index);
    template <class T> std::vector<T>* OutputArray(int index);

    std::unique_ptr<CElementArray> m_pArray;
};
