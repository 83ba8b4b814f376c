#pragma once
// Routing without computing: CInstAllSelect passes one of two values chosen by a Boolean and only the
// triggers that matter for the chosen one; CInstAllTriggerSwitch passes its input's value and lets
// triggers through while a gate is true; CInstAllTriggerBlocker passes the value and no trigger. They
// run on the thread that delivers the trigger or the request.

#include "components/logic/SwitchComponents.h"

class ITextMeasurer;

class CInstAllSelect : public CInstAllBase {
public:
    // Older ids build 1057 and fix both value inputs to their type.
    CInstAllSelect(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    // The base data (148 in the older one-type layout), then the selector byte.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool CanInputTakeType(int inputIndex) override;
    // The selected input, read once per request id.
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
    // A trigger at the selected input, or a changed selector, fires output 0.
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

    // Reads the input the selector chooses into the stored value.
    void ReadSelectedInput(DWORD id);
    bool GetSelector() const { return m_bSelector; }

private:
    // Refreshes the stored value once per id when output index has the type.
    void Refresh(DWORD id, int index, int connectorType);

    CHeldValue m_stored;
    DWORD m_lastRequestId = static_cast<DWORD>(-1);
    bool m_bSelector = false;
};

// The pass-through answers of the trigger switch and the blocker: input 0 read with the same getter
// and id when output index has the getter's type, else the default. Objects are the producer's.
class CInstAllPassThrough : public CInstAllBase {
public:
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

protected:
    using CInstAllBase::CInstAllBase;
    bool Passes(int index, int connectorType);
};

class CInstAllTriggerSwitch : public CInstAllPassThrough {
public:
    // 259 builds 1060 with input 0 fixed to Trigger: a pure trigger gate.
    CInstAllTriggerSwitch(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    // A trigger at input 0 goes on while the gate at input 1 is true; opening the gate sends nothing.
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;
};

class CInstAllTriggerBlocker : public CInstAllPassThrough {
public:
    // Older ids build 1056 and fix input 0 to their type.
    CInstAllTriggerBlocker(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    const CTypeCombinationList& GetTypeCombinations() override;
};

// Descriptors of 1056, 1057 and 1060 that lie in firstId to lastId. Main thread, while the table is built.
void BuildSelectSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId);
