#pragma once
// The array queue (620; older ids 559 Float, 587 Int, 589 String) and stack (627; older ids 238
// Float, 588 Int, 590 String). Inputs: 0 value, 1 push, 2 pop, 3 clear, 4 list to take over.
// Outputs: 0 front element, 1 number of elements, 2 the whole list. Element 0 is the front: the
// oldest value of a queue, the newest of a stack. Everything runs on the thread that delivers the
// trigger or the request.

#include <memory>

#include "components/logic/ArrayBase.h"

// What queue and stack share; bPushToFront picks the stack's end.
class CInstArrayListBase : public CInstArrayBase {
public:
    ~CInstArrayListBase() override;

    void SaveData(CArchive& ar) override;
    // Input 4 while it has a link, so that a typed link there is taken over at once.
    bool IsInputLinked(int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    // Null while absent.
    const CElementArray* GetList() const { return m_pList.get(); }

protected:
    CInstArrayListBase(WORD builtAsId, CInstCustom* pParent, const float* pPosition, bool bPushToFront);
    void FreeArrays() override;
    // Reads the list block when bBlock; bReversed puts the stored elements in the opposite order.
    void LoadList(CArchive& ar, bool bBlock, bool bReversed);

private:
    template <class T> void Act(DWORD id, int index);
    template <class T> T Front() const;
    template <class T> std::vector<T>* OutputList(int index);

    std::unique_ptr<CElementArray> m_pList;
    bool m_bPushToFront;
};

class CInstAllArrayQueue : public CInstArrayListBase {
public:
    CInstAllArrayQueue(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
};

class CInstAllArrayStack : public CInstArrayListBase {
public:
    CInstAllArrayStack(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    // Files before version 168 kept the top at the end; Float stacks before 110 stored nothing.
    void LoadData(CArchive& ar, short version) override;
};
