#pragma once
// Array rotate (629; the older id 454 fixes Float) and array section (628): a trigger computes a new
// array from the one on input 0 and keeps it; output 0 offers it and it is saved. Rotate moves the
// elements input 1 places towards higher indexes (input 2 triggers); section copies input 1 elements
// (a negative count: those before the start) from the start on input 2 (input 3 triggers).
// Everything runs on the thread that delivers the trigger or the request.

#include <memory>

#include "components/logic/ArrayBase.h"

// What rotate and section share: the kept result, its requests and its saved form.
class CInstArrayTransformBase : public CInstArrayBase {
public:
    ~CInstArrayTransformBase() override;

    void SaveData(CArchive& ar) override;
    // False for every input: making a link computes nothing.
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
    enum class EOperation { kRotate, kSection };

    CInstArrayTransformBase(WORD builtAsId, CInstCustom* pParent, const float* pPosition, EOperation operation);
    void FreeArrays() override;
    // Reads the array block of the kind into the result.
    void LoadResult(CArchive& ar);

    // Set for a rotate from a file that stored no result: the first request computes it.
    BYTE m_bComputeOnRequest = 0;

private:
    void BeforeRequest(DWORD id);
    template <class T> std::vector<T>* OutputArray(DWORD id, int index);
    template <class T> void Run(DWORD id);

    std::unique_ptr<CElementArray> m_pResult;
    EOperation m_operation;
};

class CInstAllArrayRotate : public CInstArrayTransformBase {
public:
    CInstAllArrayRotate(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    // Files before version 168 stored no result: the first request computes it and fires output 0.
    void LoadData(CArchive& ar, short version) override;
    bool IsComputedOnFirstRequest() const { return m_bComputeOnRequest != 0; }
};

class CInstAllArraySection : public CInstArrayTransformBase {
public:
    CInstAllArraySection(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
};
