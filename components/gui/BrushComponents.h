#pragma once
// Brush and pen components: each holds one paint tool, rebuilds it from its inputs on every trigger
// and keeps it in the schematic, so a loaded panel draws before any trigger. Geometry is in grid
// units; the paint tool scales it to the view when it is drawn. Pen Attributes takes a pen apart.
// Main thread.

#include "components/gui/PaintTool.h"
#include "core/PropertyInsts.h"

// The brushes' shared part: the held paint tool, its record, the handing out and the trigger that
// rebuilds it and fires output 0 with the same id.
class CInstBrushBase : public CInst {
public:
    using CInst::CInst;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CPaintTool& GetPaintTool() const { return m_paintTool; }

protected:
    virtual void Rebuild(DWORD id) = 0;

    CPaintTool m_paintTool;
};

// 351: a solid brush of input 0's colour.
class CInstBrushSolid : public CInstBrushBase {
public:
    using CInstBrushBase::CInstBrushBase;
    CString GetName() override;
    CString GetDescription() override;

protected:
    void Rebuild(DWORD id) override;
};

// 352: two colours across the grown area at an angle; without a usable area a solid brush of the first.
class CInstBrushLinearGradient : public CInstBrushBase {
public:
    using CInstBrushBase::CInstBrushBase;
    CString GetName() override;
    CString GetDescription() override;

protected:
    void Rebuild(DWORD id) override;
};

// 353: centre colour to surround colour over an ellipse, or a rectangle for a shape text holding
// "rect"; without a usable area a solid brush of the centre colour.
class CInstBrushRadialGradient : public CInstBrushBase {
public:
    using CInstBrushBase::CInstBrushBase;
    CString GetName() override;
    CString GetDescription() override;

protected:
    void Rebuild(DWORD id) override;
};

// 354: a hatch in a foreground colour (opaque black when missing) on a background (transparent white).
class CInstBrushHatch : public CInstBrushBase {
public:
    using CInstBrushBase::CInstBrushBase;
    CString GetName() override;
    CString GetDescription() override;

protected:
    void Rebuild(DWORD id) override;
};

// 369: the input bitmap tiled; no paint tool (kind 0) without a bitmap.
class CInstBrushTexture : public CInstBrushBase {
public:
    using CInstBrushBase::CInstBrushBase;
    CString GetName() override;
    CString GetDescription() override;

protected:
    void Rebuild(DWORD id) override;
};

// 214: a pen of a colour, width (0.2 for 0 or less) and dash style, also edited on panel 4006. Files
// before version 159 hold no pen: it is built from the inputs when the schematic starts.
class CInstPen : public CInstProperty {
public:
    using CInstProperty::CInstProperty;
    ~CInstPen() override;
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    void OnPropertyValueChanged(DWORD id, int outputIndex) override;
    void CreatePropertyModule() override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CPaintTool& GetPaintTool() const { return m_paintTool; }

private:
    void Rebuild(DWORD id);

    bool m_bRebuildAtStart = false;
    CPaintTool m_paintTool;
};

// 382: colour, width and dash text of the pen at input 0 (null, 0 and "" for anything else).
class CInstPenAttributes : public CInst {
public:
    CInstPenAttributes(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void Take(DWORD id);

    CPaintTool m_paintTool;
    Gdiplus::ARGB m_colour = 0xFF000000;
};
