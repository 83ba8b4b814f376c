#pragma once
// CInstAllChanged lets a trigger through only when its input differs from the value it stored at the
// previous one, and answers requests with that stored value. Caller's thread; no lock of its own.

#include "components/logic/SwitchComponents.h"

class CInstAllChanged : public CInstAllBase {
public:
    CInstAllChanged(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    // The base data (148 and 149 in the older one-type layout), then from file 132 on the stored value.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool CanInputTakeType(int inputIndex) override;
    // The stored value when it is of the request's kind; a request never reads the input.
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    // Fires output 0 with the id when the input changed.
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    // A relink stores the input's value without firing.
    void OnTypesChanged(DWORD id) override;

    // Switches the stored value to the kind of input 0's type.
    void PrepareStoredValue();
    // Reads input 0; true when the kind or the value changed (a NaN always counts as a change).
    bool UpdateStoredValue(DWORD id);
    const CHeldValue& GetStoredValue() const { return m_stored; }

private:
    CHeldValue m_stored;
};

// The descriptor of 1058 when it lies in firstId to lastId. Main thread, while the table is built.
void BuildChangeSymbols(CInstSymbolTable& table, int firstId, int lastId);
