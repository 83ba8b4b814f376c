#pragma once
// Two property components operated on their faces: the trigger button (17), which fires at each left
// press, and the colour (403), a swatch that opens the colour chooser and an alpha slider dragged
// with the mouse. The colour's user changes go through the schematic window's undo steps.
// Main thread, except the pulls and triggers.

#include "components/gui/MouseCursors.h"
#include "core/PropertyInsts.h"

class CInstButtonTrigger : public CInstProperty {
public:
    CInstButtonTrigger(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    void OnPropertyValueChanged(DWORD id, int outputIndex) override;
    void CreatePropertyModule() override;

private:
    CMouseCursorInfo m_cursor;
};

class CInstColor : public CInstProperty {
public:
    CInstColor(WORD typeId, CInstCustom* pParent, const float* pPosition);

    Gdiplus::ARGB GetColour() const { return m_colour; }
    bool IsDragging() const { return m_dragging; }
    // Grid units relative to the position (lower bounds included).
    static bool InSwatch(const Gdiplus::PointF& point);
    static bool InAlphaSlider(const Gdiplus::PointF& point);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void L2R_TriggerId(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    void SetData(CStateData* pData) override;
    CStateData* GetData() override;
    void OnPropertyValueChanged(DWORD id, int outputIndex) override;
    void CreatePropertyModule() override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;

private:
    void DrawSwatch(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float s);
    void DrawAlphaSlider(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float s);
    void RedrawFace();
    void FireColour();

    Gdiplus::ARGB m_colour = 0xFF000000;
    CMouseCursorInfo m_cursor;
    Gdiplus::PointF m_dragStartPoint;
    Gdiplus::ARGB m_dragStartColour = 0xFF000000;
    bool m_dragging = false;
};
