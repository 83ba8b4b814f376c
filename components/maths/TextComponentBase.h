#pragma once
// Base of the plain text components: they hold no state of their own between requests, read their
// inputs with the request's trigger id and pass every arriving trigger on to all outputs in order.
//
// Requests and triggers run on the thread that makes them (the one holding the global engine mutex).

#include <vector>

#include "core/Inst.h"

class CInstTextComponent : public CInst {
public:
    // nameId and descriptionId are the string resources of the class's display name and description.
    CInstTextComponent(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId, UINT descriptionId);

    CString GetName() override;
    CString GetDescription() override;
    // Any input: fires output 0, then the further outputs, with the same id.
    void L2R_TriggerId(DWORD id, int index) override;

protected:
    // Unlinked or missing inputs read as empty text, 0, false, 0.0 or no array.
    CString InString(int n, DWORD id) const;
    int InInt(int n, DWORD id) const;
    bool InBool(int n, DWORD id) const;
    float InFloat(int n, DWORD id) const;
    std::vector<CString>* InStringArray(int n, DWORD id) const;

private:
    UINT m_nameId;
    UINT m_descriptionId;
};
