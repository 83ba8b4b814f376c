// The view reach queries of CInst: what the View output of a component leads to.

#include <algorithm>

#include "core/Connector.h"
#include "core/Inst.h"
#include "core/ModuleGui.h"

void CInst::CollectGuiItems(std::vector<CGuiItemRef>& items)
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_GetGuiItems(NewTriggerId(), items);
}

Gdiplus::RectF CInst::GetGuiItemsBounds()
{
    std::vector<CGuiItemRef> items;
    CollectGuiItems(items);
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (const CGuiItemRef& item : items) {
        if (!item.GetGui())
            continue;
        const Gdiplus::RectF r = item.GetGui()->GetPanelArea();
        if (!any) {
            left = r.X, top = r.Y, right = r.GetRight(), bottom = r.GetBottom();
            any = true;
            continue;
        }
        left = std::min(left, r.X);
        top = std::min(top, r.Y);
        right = std::max(right, r.GetRight());
        bottom = std::max(bottom, r.GetBottom());
    }
    return any ? Gdiplus::RectF(left, top, right - left, bottom - top) : Gdiplus::RectF(0, 0, 0, 0);
}

bool CInst::ReachesModuleGui(const CInstModuleGui* pGui)
{
    if (!pGui)
        return false;
    std::vector<CGuiItemRef> items;
    CollectGuiItems(items);
    return std::any_of(items.begin(), items.end(), [pGui](const CGuiItemRef& item) { return item.GetGui() == pGui; });
}

CMouseCursorInfo* CInst::QueryMousePositionInfo(const Gdiplus::PointF& point)
{
    CConnectorOut* pOut = GetOutput(0);
    return pOut ? pOut->L2R_GetMousePositionInfo(NewTriggerId(), point) : nullptr;
}
