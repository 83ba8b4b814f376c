#pragma once
// The latching and sampling switches: CInstAllLSwitch keeps a copy of the input that was triggered
// last, CInstAllTSwitch a copy of its value input taken at each trigger on its Trigger input. Both hand
// the copy to every request on their output. They run on the thread that delivers the trigger or the
// request; no lock of their own.

#include <vector>

#include "components/maths/AllBase.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CFontSpec;
class CPaintTool;
class CInstSymbolTable;

// The copy a switch keeps: one owned object and its kind. Paint tools have no value object in this
// build, so that type is held as nothing.
class CHeldValue {
public:
    enum EKind {
        kNone = 0, kFloat = 1, kInt = 2, kString = 3, kBoolean = 4, kPoint = 5, kColour = 6, kPaintTool = 7,
        kFont = 8, kStringFormat = 9, kArea = 10, kFloatArray = 11, kIntArray = 12, kStringArray = 13,
        kPointArray = 14,
    };

    CHeldValue() = default;
    ~CHeldValue() { Free(); }
    CHeldValue(const CHeldValue&) = delete;
    CHeldValue& operator=(const CHeldValue&) = delete;

    // The kind that holds values of a connector type; kNone for a type that is not held.
    static int KindOfType(int connectorType);
    // Frees a value of another kind, then makes the storage of the kind with its first contents
    // unless it is there. kNone (or a kind without storage) frees and leaves nothing.
    void SwitchTo(int kind);
    void Free();

    int GetKind() const { return m_kind; }
    bool Has(int kind) const { return m_pValue && m_kind == kind; }
    template <class V> V& As() { return *static_cast<V*>(m_pValue); }
    template <class V> V* Get(int kind) { return Has(kind) ? static_cast<V*>(m_pValue) : nullptr; }

    // Reads input pIn by the kind's getter with id into the storage, which must be of the kind.
    // True when the value stored differs from the one there before (ordered equality for floats).
    // bReplace (latching) puts a whole copy of a string format in place; sampling sets only its flags
    // and alignments on the held one.
    bool ReadFrom(CConnectorIn* pIn, DWORD id, bool bReplace = false);

    // The record form of the kind that input type connectorType selects; writes the default when the
    // held value is of another kind.
    void Save(CArchive& ar, int connectorType);
    // Switches to the kind of connectorType and reads the record form into it.
    void Load(CArchive& ar, int connectorType, short version);

private:
    void* m_pValue = nullptr;
    int m_kind = kNone;
};

// Answers of the typed requests from a held value: the value when output index has the getter's
// type and the value is of that kind, else the getter's default.
class CHeldValueAnswers {
public:
    static bool Boolean(CInst* p, CHeldValue& held, int index);
    static int Int(CInst* p, CHeldValue& held, int index);
    static float Float(CInst* p, CHeldValue& held, int index);
    static CString String(CInst* p, CHeldValue& held, int index);
    static Gdiplus::PointF Point(CInst* p, CHeldValue& held, int index);
    static Gdiplus::ARGB* Colour(CInst* p, CHeldValue& held, int index);
    static Gdiplus::RectF* Area(CInst* p, CHeldValue& held, int index);
    static CFontSpec* Font(CInst* p, CHeldValue& held, int index);
    static CPaintTool* PaintTool(CInst* p, CHeldValue& held, int index);
    static Gdiplus::StringFormat* Format(CInst* p, CHeldValue& held, int index);
    static std::vector<float>* FloatArray(CInst* p, CHeldValue& held, int index);
    static std::vector<int>* IntArray(CInst* p, CHeldValue& held, int index);
    static std::vector<CString>* StringArray(CInst* p, CHeldValue& held, int index);
    static std::vector<Gdiplus::PointF>* PointArray(CInst* p, CHeldValue& held, int index);
    // Whether output index exists and has the connector type.
    static bool OutputIs(CInst* p, int index, int connectorType);
};

class CInstAllLSwitch : public CInstAllBase {
public:
    // Older ids build 1054 and fix input 0 to their type.
    CInstAllLSwitch(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    // The base data, then the selected input as a byte.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool CanInputTakeType(int inputIndex) override;
    // Before anything is held, a request copies the selected input first.
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    // Latches the input and fires output 0, once per id and input; ignored while the output fires.
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

    // Copies input index (0 or 1) into the held value by that input's type.
    void LatchInput(DWORD id, int index);
    int GetSelectedInput() const { return m_selectedInput; }
    const CHeldValue& GetHeldValue() const { return m_held; }

private:
    void EnsureLatched(DWORD id);

    CHeldValue m_held;
    DWORD m_lastTriggerId = static_cast<DWORD>(-1);
    BYTE m_selectedInput = 0;
    bool m_bFiring = false;
};

class CInstAllTSwitch : public CInstAllBase {
public:
    // Older ids build 1053 and fix input 0 to their type.
    CInstAllTSwitch(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    // The base data (files 148 to 150 in the older one-type layout), then the held value.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool CanInputTakeType(int inputIndex) override;
    // The held value when it is of the request's kind; a request never reads the input.
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    // A trigger at input 1 samples input 0 and fires output 0; input 0 triggers nothing.
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

    // Switches the held value to the kind of input 0's type.
    void PrepareHeldValue();
    // Copies input 0 into the held value; true when it changed. Also refreshes without firing.
    bool SampleInput(DWORD id);
    const CHeldValue& GetHeldValue() const { return m_held; }

private:
    CHeldValue m_held;
};

// Descriptors of 1053 and 1054 that lie in firstId to lastId. Main thread, while the table is built.
void BuildSwitchSymbols(CInstSymbolTable& table, int firstId, int lastId);
