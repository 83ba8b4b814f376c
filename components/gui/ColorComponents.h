#pragma once
// Colour components. CInstBackgroundColor (1055) holds the background colour of an exported front
// panel: the engine and the export read it from the first one found depth first; no connector does.
// The others make colours from four integers and four integers from a colour, in ARGB or AHSV.

#include "core/Inst.h"
#include "platform/gdiplus/ImageAttributes.h"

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

// Colour from alpha, red, green and blue inputs (64); each channel keeps its low 8 bits.
class CInstColorFromARGB : public CInst {
public:
    CInstColorFromARGB(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstColorFromARGB() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    Gdiplus::ARGB m_colour = 0xFF000000;
};

// Colour from alpha, hue, saturation and value inputs (143).
class CInstColorFromAHSV : public CInst {
public:
    CInstColorFromAHSV(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstColorFromAHSV() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    Gdiplus::ARGB m_colour = 0xFF000000;
};

// Alpha, red, green and blue of the input colour (223); no colour gives 0 everywhere.
class CInstColorToARGB : public CInst {
public:
    CInstColorToARGB(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstColorToARGB() override;
    CString GetName() override;
    CString GetDescription() override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Alpha, hue, saturation and value of the input colour (142); no colour gives 0 everywhere.
class CInstColorToAHSV : public CInst {
public:
    CInstColorToAHSV(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstColorToAHSV() override;
    CString GetName() override;
    CString GetDescription() override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// The colour matrix (373) reads a 5 x 5 matrix, 25 numbers separated by commas, from the text of the
// output linked to its trigger input; the setter (374) changes one entry of the matrix it pulls, in
// place, for the current request.

class CInstColorMatrix : public CInst {
public:
    struct calculator;

    CInstColorMatrix(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstColorMatrix() override;
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    // Input 1 only: reads the text through that input and parses it.
    void L2R_TriggerId(DWORD id, int index) override;
    Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD id, int index) override;

    // Fills the matrix from the text and fires the valid output; entries the text leaves out keep
    // the identity's values.
    void ParseText(const CString& text);
    bool IsValid() const { return m_bValid; }
    const Gdiplus::ColorMatrix& GetMatrix() const { return m_matrix; }

private:
    Gdiplus::ColorMatrix m_matrix;
    Gdiplus::ColorMatrix m_handOut;
    bool m_bValid = false;
};

class CInstColorMatrixSet : public CInst {
public:
    CInstColorMatrixSet(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstColorMatrixSet() override;
    CString GetName() override;
    CString GetDescription() override;
    // Writes the value into the pulled matrix itself when row and column are 0..4.
    Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD id, int index) override;
};
