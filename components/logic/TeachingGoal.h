#pragma once
// The teaching goal (1071): completed the first time anything arrives at its input, remembering the
// whole seconds since its engine was created. The engine lists every goal and shows the progress;
// renaming a goal or changing its input's type opens it again. The input takes the type of whatever
// is linked. Main thread.

#include "components/maths/AllBase.h"

class CInstAllTeachingGoal : public CInstAllBase {
public:
    CInstAllTeachingGoal(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllTeachingGoal() override;

    CString GetName() override;
    CString GetDescription() override;
    // Records before 152 hold no type data.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void SetLabel(const CString& label) override;
    bool CanInputTakeType(int inputIndex) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    void OnTypesChanged(DWORD id) override;

    bool IsCompleted() const { return m_completed != 0; }
    int GetSecondsToComplete() const { return m_secondsToComplete; }
    // The progress component's reset: the goal is open again.
    void ClearCompleted() { m_completed = 0; }

private:
    // Opens a completed goal; true when it was completed.
    bool Reopen();
    void RefreshProgress();

    int m_completed = 0;
    int m_secondsToComplete = 0;
};
