#pragma once
// The array history (619; older ids 449 Float, 611 Int, 612 String): the last input 0 values of
// input 1, recorded by triggers at input 2, newest first on output 0, or oldest first while input 3
// is true. Everything runs on the thread that delivers the trigger or the request.

#include <memory>

#include "components/logic/ArrayBase.h"

class CInstAllArrayHistory : public CInstArrayBase {
public:
    CInstAllArrayHistory(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllArrayHistory() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // Inputs 0 and 3 while linked, so that linking them applies the length or the order at once.
    bool IsInputLinked(int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    // Newest first; null while absent.
    const CElementArray* GetHistory() const { return m_pHistory.get(); }

protected:
    void FreeArrays() override;

private:
    template <class T> void Act(DWORD id, int index);
    template <class T> std::vector<T>* OutputArray(DWORD id, int index);
    // The history, or its oldest-first copy while input 3 is true; null while absent.
    CElementArray* Offered(DWORD id);

    std::unique_ptr<CElementArray> m_pHistory;
    std::unique_ptr<CElementArray> m_pReversed;
};
