#pragma once
// View requests passed straight through a component between its View input 0 and its View output 0:
// draws, mouse events, cursor questions, item collections and size notices go on downstream by
// output 0; redraws, captures, view-area, window-area and module-GUI questions go upstream by
// input 0. The connectors keep the link order rules (draws first to last, mouse and cursor last to
// first, the capturing link first). Requests arriving at any other index end here.
// User-interface thread, except redraws, which come from any thread that changes values.

#include <vector>

#include "core/Connector.h"
#include "core/Inst.h"

template <class TBase>
class TViewPassThrough : public TBase {
public:
    using TBase::TBase;

    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override
    {
        if (CConnectorOut* pOut = ViewOut(index))
            pOut->L2R_Draw(id, pGraphics, origin, scale, pClip, flags);
    }
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override
    {
        if (CConnectorOut* pOut = ViewOut(index))
            pOut->L2R_MouseEvent(id, pEvent);
    }
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override
    {
        CConnectorOut* pOut = ViewOut(index);
        return pOut ? pOut->L2R_GetMousePositionInfo(id, point) : nullptr;
    }
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override
    {
        if (CConnectorOut* pOut = ViewOut(index))
            pOut->L2R_GetGuiItems(id, items);
    }
    void L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index) override
    {
        if (CConnectorOut* pOut = ViewOut(index))
            pOut->L2R_GetWirelessOuts(id, outs);
    }
    void L2R_ViewAreaChanged(DWORD id, int index) override
    {
        if (CConnectorOut* pOut = ViewOut(index))
            pOut->L2R_ViewAreaChanged(id);
    }

    void R2L_Redraw(DWORD id, int index) override
    {
        if (CConnectorIn* pIn = ViewIn(index))
            pIn->R2L_Redraw(id);
    }
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override
    {
        if (CConnectorIn* pIn = ViewIn(index))
            pIn->R2L_RedrawArea(id, area);
    }
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override
    {
        CConnectorIn* pIn = ViewIn(index);
        return pIn ? pIn->R2L_GetViewArea(id) : nullptr;
    }
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index) override
    {
        CConnectorIn* pIn = ViewIn(index);
        return pIn ? pIn->R2L_GetWndArea(id, area, scale) : nullptr;
    }
    // The input marks its links and names each to the component above.
    void R2L_CaptureMouse(DWORD id, CLink*, int index) override
    {
        if (CConnectorIn* pIn = ViewIn(index))
            pIn->R2L_CaptureMouse(id);
    }
    void R2L_ReleaseMouse(DWORD id, CLink*, int index) override
    {
        if (CConnectorIn* pIn = ViewIn(index))
            pIn->R2L_ReleaseMouse(id);
    }
    CInstModuleGui* R2L_GetModuleGui(DWORD id, int index) override
    {
        CConnectorIn* pIn = ViewIn(index);
        return pIn ? pIn->R2L_GetModuleGui(id) : nullptr;
    }

protected:
    // Downstream requests act only when they arrive at input 0, upstream ones at output 0.
    CConnectorOut* ViewOut(int arrivedAt) { return arrivedAt == 0 ? this->GetOutput(0) : nullptr; }
    CConnectorIn* ViewIn(int arrivedAt) { return arrivedAt == 0 ? this->GetInput(0) : nullptr; }
};
