#pragma once
// Mouse components: areas that let through the events falling inside their shape, and the handlers
// behind them (buttons, drags, the drag accumulator, the wheel, explicit capture, cursor and tooltip),
// and the drop target for files dragged onto the panel. Events and cursor questions arrive on the
// user-interface thread; the engine's capture holder and list are touched only there.

#include <vector>

#include "components/gui/MouseCursors.h"
#include "core/Inst.h"
#include "platform/win32/Types.h"

// 394: inputs 0 View, 1 Area; output 0 Mouse. Events hit-test half-open; the cursor question
// counts both far edges inside.
class CInstMouseRectArea : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void R2L_CaptureMouse(DWORD id, CLink* pLink, int index) override;
    void R2L_ReleaseMouse(DWORD id, CLink* pLink, int index) override;

protected:
    // Whether the point lies in the shape; bClosed counts the far edges of a rectangle inside.
    virtual bool Hit(DWORD id, const Gdiplus::PointF& point, bool bClosed);

    CMouseCursorInfo m_cursor;
};

// 398: input 1 PointArray, a polygon of three or more points.
class CInstMousePolygonArea : public CInstMouseRectArea {
public:
    using CInstMouseRectArea::CInstMouseRectArea;
    CString GetName() override;
    CString GetDescription() override;

protected:
    bool Hit(DWORD id, const Gdiplus::PointF& point, bool bClosed) override;
};

// 634 to 639: one button action, chosen by the type id; output 0 the point of the latest one.
class CInstMouseButton : public CInst {
public:
    CInstMouseButton(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;

    // The event kind a type id reacts to, -1 for none.
    static int KindOfType(WORD typeId);

private:
    int m_kind;
    Gdiplus::PointF m_point;
};

// 426 (superseded): captures on input 1, releases on input 2; while capturing, captured kinds are
// rewritten to their plain forms.
class CInstMouseCapture : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    short m_capturing = 0;
};

// The drag start and end shared by the drag components: capture through the engine and the links,
// the cursor of input 1, the screen position to return the cursor to.
class CInstMouseDragBase : public CInst {
public:
    using CInst::CInst;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    // Outputs 0 start, 1 current, 2 end.
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;

protected:
    void BeginDrag(DWORD id);
    void EndDrag(DWORD id);
    // Fires the outputs in order with one new trigger id.
    void Fire(std::initializer_list<int> outputs);

    BYTE m_bDragging = 0;
    Gdiplus::PointF m_start, m_current, m_end;
    POINT m_startCursor{0, 0};
    CMouseCursorInfo m_cursor;
};

// 396: outputs 0 start, 1 current, 2 end point, 3 dragging.
class CInstMouseDrag : public CInstMouseDragBase {
public:
    using CInstMouseDragBase::CInstMouseDragBase;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
};

// 397: a drag that moves a value in the unit square by the step factor of input 3 (0.05 per grid
// unit unlinked); input 4 sets the value while no drag runs. Saves its current value.
class CInstMouseDragAccu : public CInstMouseDragBase {
public:
    using CInstMouseDragBase::CInstMouseDragBase;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;

    // Each coordinate into [0, 1] (NaN: 0) as the current value; fires nothing.
    void SetValue(const Gdiplus::PointF& value);
    Gdiplus::PointF GetValue() const { return m_current; }
    static Gdiplus::PointF Clamp(const Gdiplus::PointF& value);

private:
    Gdiplus::PointF ReadFactor(DWORD id);

    Gdiplus::PointF m_factor;
    Gdiplus::PointF m_reference, m_referenceValue;
    RECT m_wrap{0, 0, 0, 0};
};

// 662: files dragged onto the area of input 1, filtered by the extensions of input 2, folders
// allowed by input 3, at most input 4 of them.
class CInstMouseDropFiles : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

    // The names of the event that the filter (as typed), the folder switch and the count let in.
    // Names are only compared and asked for their attributes.
    static std::vector<CString> AcceptedFiles(const std::vector<CString>& files, const CString& filter,
                                              bool bFolders, int maxCount);

private:
    Gdiplus::PointF m_point;
    std::vector<CString> m_files;
    BYTE m_bFilesOver = 0;
};

// 393: the cursor named by input 1 and the tooltip of input 2 wherever the area above lets the
// question through.
class CInstMouseInfo : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;

private:
    CMouseCursorInfo m_cursor;
};

// 1111: output 0 the notches of the latest wheel turn (positive away from the user).
class CInstMouseWheel : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

private:
    float m_value = 0;
};
