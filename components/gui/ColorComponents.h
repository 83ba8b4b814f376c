#pragma once
// Colour components. CInstBackgroundColor (1055) holds the background colour of an exported front
// panel: the engine and the export read it from the first one found depth first; no connector does.

#include "core/Inst.h"

class CInstBackgroundColor : public CInst {
public:
    CInstBackgroundColor(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstBackgroundColor() override;

    CString GetName() override;
    CString GetDescription() override;
    // Three bytes red, green, blue; loading makes the colour opaque.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // Any input: pulls the colour and keeps it when there is one. Fires nothing.
    void L2R_TriggerId(DWORD id, int index) override;

    Gdiplus::ARGB GetColour() const { return m_colour; }

private:
    Gdiplus::ARGB m_colour = 0xFFFFFFFF;
};

// The colour of the first background-colour component in pModule's tree, depth first; fallback
// when there is none.
Gdiplus::ARGB FindBackgroundColour(const CInstCustom* pModule, Gdiplus::ARGB fallback);
