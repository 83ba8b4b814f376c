#pragma once
// Lists the entries of a folder that match a path pattern when triggered. Main thread.

#include <vector>

#include "core/Inst.h"

// Input 0: a folder path whose last part may hold * and ?; input 1 searches. Outputs: 0 the names
// (as a list, or as one text of lines each ended by CR LF), 1 their count, 2 a trigger after each
// search. Nothing is saved: the list is empty after a load until the first search.
class CInstFindFiles : public CInst {
public:
    CInstFindFiles(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void Search();

    std::vector<CString> m_names;
};
