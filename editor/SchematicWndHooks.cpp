// The window steps whose defaults come from the viewport.

#include "editor/SchematicWnd.h"
#include "plugin/AppSettings.h"

std::vector<CSchematicLinkEnds> CSchematicWndHooks::GetLinkCandidates(Wnd& wnd, const CSchematicItem& item,
                                                                      CLink** ppUnlink)
{
    CLink* pUnlink = nullptr;
    std::vector<CSchematicLinkEnds> links = wnd.GetViewport().ProposeAutoLinks(
        item, static_cast<float>(GetAppSettings().m_nAutoLinkProximity), pUnlink);
    if (ppUnlink)
        *ppUnlink = pUnlink;
    return links;
}
