#pragma once
// Pixel components: read or write one pixel of a bitmap on a trigger, and turn pixel measures into
// grid units (one grid unit is 8 pixels at zoom 1). The bitmap written to belongs to the component
// that produced it; its consumers see the change when they next draw.

#include "components/maths/AllMaths.h"
#include "core/Inst.h"

// Colour of pixel (x, y) of the input bitmap (375), read on a trigger at input 3; opaque black outside.
class CInstGetPixel : public CInst {
public:
    CInstGetPixel(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstGetPixel() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    Gdiplus::ARGB m_colour = 0xFF000000;
};

// Sets pixel (x, y) of the input bitmap to the input colour (376) on a trigger at input 4.
class CInstSetPixel : public CInst {
public:
    CInstSetPixel(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstSetPixel() override;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Pixels to grid units (464; 424 and 425 are built as 464 with input 0 fixed to Float or Area): numbers,
// points, areas and their arrays divided by 8.
class CInstPixelToGrid : public CInstAllMaths2 {
public:
    CInstPixelToGrid(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPixelToGrid() override;
    CString GetName() override;
    CString GetDescription() override;
    // The base's type data from version 170 on, else a resolution of all connectors.
    void LoadData(CArchive& ar, short version) override;
    const CTypeCombinationList& GetTypeCombinations() override;
    float ComputeFloat(float x) override;
};
