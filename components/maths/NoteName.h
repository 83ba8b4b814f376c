#pragma once
// The note-name components: note numbers (0 to 127, 60 = C-4) to names such as F#4 and back, on a
// single value or element by element on an array. Array results are kept per trigger id, not locked.

#include <vector>

#include "components/maths/AllBase.h"

// The name of a note number ("C-4", "F#4"); empty outside 0 to 127.
CString NoteNameOf(int note);
// The note number a name reads as; only the first three characters after leading blanks count.
int NoteNumberOf(const CString& name);

// Int to String, IntArray to StringArray.
class CInstAllToNoteName : public CInstAllBase {
public:
    CInstAllToNoteName(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    CString R2L_GetString(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

private:
    std::vector<CString> m_result;
    DWORD m_resultId = static_cast<DWORD>(-1);
};

// String to Int, StringArray to IntArray.
class CInstAllFromNoteName : public CInstAllBase {
public:
    CInstAllFromNoteName(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    int R2L_GetInt(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

private:
    std::vector<int> m_result;
    DWORD m_resultId = static_cast<DWORD>(-1);
};
