#pragma once
// Font components: a font description built from texts and a number (also edited on a panel), one
// taken apart into face, size and style, and the box a text needs in a layout area. Sizes are in the
// units of the drawing that uses the font (grid units in views). Main thread.

#include <vector>

#include "core/Listeners.h"
#include "core/PropertyInsts.h"
#include "plugin/FontDescription.h"

// 215: face name, size (1 for 0 or less), style words and fallback faces. Files up to version 158 hold
// no font: it is built from the inputs when the schematic starts. Output 0 fires again when the
// embedded fonts change, so users make their drawing fonts anew.
class CInstFont : public CInstProperty, public ISynthListener {
public:
    CInstFont(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstFont() override;
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    void OnPropertyValueChanged(DWORD id, int outputIndex) override;
    void CreatePropertyModule() override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnSynthEvent(int nKind) override;
    const CFontSpec& GetFont() const { return m_font; }

private:
    void RebuildFont(DWORD id);

    bool m_bRebuildAtStart = false;
    CFontSpec m_font;
};

// 381: face name, size and style words of the input font; "Arial", 1 and "" before any font.
class CInstFontAttributes : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void Refresh(DWORD id);
    const CFontSpec& FontFor(DWORD id);

    CFontSpec m_font;
    bool m_bUnread = true;
};

// 1015: the box the text takes in the layout area with the font ("Arial Black" 1 without one) and the
// format (centred both ways without one), measured once per trigger id on the schematic window;
// (0, 0, 0, 0) without a window, an area or a text.
class CInstMeasureText : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void Measure(DWORD id);

    Gdiplus::RectF m_result{0, 0, 0, 0};
    DWORD m_lastId = static_cast<DWORD>(-1);
};
