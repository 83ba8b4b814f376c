// The viewport's side panels and zoom indicator: which windows show its strips and its zoom.
#include "editor/SchematicViewport.h"
#include "editor/support/graphics/ItemLists.h"
#include "editor/support/toolbox/ItemListPanel.h"
#include "editor/support/toolbox/ZoomIndicator.h"

void CSchematicViewport::SetZoomIndicator(CZoomIndicator* pIndicator)
{
    if (pIndicator == m_pZoomIndicator)
        return;
    CZoomIndicator* pOld = m_pZoomIndicator;
    m_pZoomIndicator = pIndicator;
    if (pOld && pOld->GetViewport() == this)
        pOld->SetViewport(nullptr);
    if (pIndicator) {
        pIndicator->SetViewport(this);
        ShowZoomInIndicator();
    }
}

void CSchematicViewport::ShowZoomInIndicator()
{
    if (m_pZoomIndicator)
        m_pZoomIndicator->SetZoom(GetZoom());
}

namespace {

// The held panel gives up the strip before the new one shows it.
void ReplacePanel(CItemListPanel*& held, CItemListPanel* pPanel, CGOViewportItemList* pList)
{
    if (pPanel == held)
        return;
    if (held)
        held->AttachList(nullptr);
    held = pPanel;
    if (pPanel)
        pPanel->AttachList(pList);
}

} // namespace

void CSchematicViewport::SetNavigatorPanel(CItemListPanel* pPanel)
{
    ReplacePanel(m_pNavigatorPanel, pPanel, m_pNavigator.get());
}

void CSchematicViewport::SetBookmarkPanel(CItemListPanel* pPanel)
{
    ReplacePanel(m_pBookmarkPanel, pPanel, m_pBookmarks.get());
}

void CSchematicViewport::RefreshPanels(bool shownOnly, bool relayout)
{
    for (CItemListPanel* pPanel : {m_pNavigatorPanel, m_pBookmarkPanel}) {
        if (!pPanel)
            continue;
        if (relayout)
            pPanel->UpdateLayout();
        pPanel->Invalidate(shownOnly ? CItemListPanel::kCurrentItems : CItemListPanel::kAllItems, relayout);
    }
    ShowZoomInIndicator();
}

void CSchematicViewport::EnablePanelRedraw()
{
    for (CItemListPanel* pPanel : {m_pNavigatorPanel, m_pBookmarkPanel})
        if (pPanel)
            pPanel->SetRedrawEnabled(true);
}

void CSchematicViewport::DisablePanelRedraw()
{
    for (CItemListPanel* pPanel : {m_pNavigatorPanel, m_pBookmarkPanel})
        if (pPanel)
            pPanel->SetRedrawEnabled(false);
}
