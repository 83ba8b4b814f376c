#include "editor/RuntimePanel.h"

#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "editor/SchematicWnd.h"

void ScrollToRootPanel(CSchematicWnd& wnd, CInstCustom* pRoot)
{
    if (!pRoot)
        return;
    const float z = wnd.GetViewport().GetZoom();
    Gdiplus::PointF at(static_cast<float>(pRoot->GetX()), static_cast<float>(pRoot->GetY()));
    if (CInstModuleGui* pGui = pRoot->GetCurrentGui())
        at = Gdiplus::PointF(at.X + pGui->GetPanelRect().X, at.Y + pGui->GetPanelRect().Y);
    wnd.GetViewport().SetScrollOffset(Gdiplus::PointF(at.X * z, at.Y * z), false);
}
