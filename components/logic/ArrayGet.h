#pragma once
// The array element getter (392; the older ids 273 String, 337 Int and 348 Float fix the element
// type): a trigger at input 2 keeps a copy of element [input 1] of the array on input 0 and fires
// outputs 0 and 1 with a new trigger id; output 0 answers the kept element. Everything runs on the
// thread that delivers the trigger or the request.

#include <memory>

#include "components/logic/ArrayBase.h"

class CInstAllArrayGet : public CInstArrayBase {
public:
    CInstAllArrayGet(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllArrayGet() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // Picks again, without firing, when the file stored no element.
    void Init() override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    // Null while absent.
    const CElementValue* GetHeld() const { return m_pHeld.get(); }
    bool IsEvaluatedAtStart() const { return m_bEvaluateAtStart != 0; }

protected:
    void FreeArrays() override;

private:
    void Pick(DWORD id);
    template <class T> void PickOf(DWORD id);
    template <class T> T Held() const;

    std::unique_ptr<CElementValue> m_pHeld;
    BYTE m_bEvaluateAtStart = 0;
};
