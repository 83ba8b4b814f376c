// The window steps whose defaults come from the viewport.

#include "editor/SchematicWnd.h"
#include "editor/support/toolbox/ToolboxWnd.h"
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

// ---- the window's own editing steps -------------------------------------------------------------

void CSchematicWndHooks::DrawPanPicture(Wnd& wnd, Gdiplus::Graphics* pGraphics)
{
    CRect client;
    if (wnd.m_hWnd)
        wnd.CWnd::GetClientRect(&client);
    wnd.DrawOverview(pGraphics, Gdiplus::RectF(0, 0, static_cast<float>(client.Width()),
                                               static_cast<float>(client.Height())));
}

void CSchematicWndHooks::DrawRubberBand(Wnd& wnd, Gdiplus::Graphics* pGraphics) { wnd.DrawRubberBandItems(pGraphics); }

Gdiplus::RectF CSchematicWndHooks::GetProposalBounds(Wnd& wnd) { return wnd.GetProposalBounds(); }

void CSchematicWndHooks::CommitAutoLinkProposal(Wnd& wnd) { wnd.CommitAutoLinkProposal(); }

void CSchematicWndHooks::GestureMove(Wnd& wnd, int mode, CPoint previous, CPoint point)
{
    wnd.GestureMoveStep(mode, previous, point);
}

bool CSchematicWndHooks::EditorItemPress(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item)
{
    return wnd.PressEditItem(nFlags, point, item);
}

void CSchematicWndHooks::EditorItemDrag(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item)
{
    wnd.PressItemBody(nFlags, point, item);
}

void CSchematicWndHooks::EditorEmptyPress(Wnd& wnd, UINT nFlags, CPoint point) { wnd.PressEmptySpace(nFlags, point); }

void CSchematicWndHooks::BeginPan(Wnd& wnd, CPoint point) { wnd.StartPan(point); }

void CSchematicWndHooks::EndPan(Wnd& wnd) { wnd.EndPan(); }

bool CSchematicWndHooks::EndGesture(Wnd& wnd, int mode, CPoint point) { return wnd.EndEditGesture(mode, point); }

bool CSchematicWndHooks::ActionBarClick(Wnd& wnd, int button) { return wnd.ActionBarClick(button); }

bool CSchematicWndHooks::EditorRightPress(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item)
{
    return wnd.PressTemplateConnector(point, item) || wnd.FrontPanelContextMenu(nFlags, point, item);
}

bool CSchematicWndHooks::FrontPanelDoubleClick(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item)
{
    return wnd.DoubleClickPanelEdit(nFlags, point, item);
}

bool CSchematicWndHooks::EditorDoubleClick(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item)
{
    return wnd.DoubleClickEdit(nFlags, point, item);
}

void CSchematicWndHooks::ContextMenu(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item)
{
    wnd.ShowContextMenu(nFlags, point, item);
}

void CSchematicWndHooks::SyncPaint(Wnd& wnd, const CSchematicItem& item)
{
    (void)item;
    wnd.ApplySyncPainter();
}


bool CSchematicWndHooks::HandleShortcutKey(Wnd& wnd, UINT nChar) { return wnd.HandleShortcutKey(nChar); }

bool CSchematicWndHooks::HandleEditorKey(Wnd& wnd, UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt, (void)nFlags;
    return wnd.HandleEditorKey(nChar);
}

bool CSchematicWndHooks::HandleEditorKeyUp(Wnd& wnd, UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt, (void)nFlags;
    return wnd.HandleEditorKeyUp(nChar);
}

void CSchematicWndHooks::TrackEditorHover(Wnd& wnd, UINT nFlags, CPoint point)
{
    wnd.UpdateActionBarHover(nFlags, point);
    wnd.TrackConnectorHover(point);
    wnd.TrackLinkHover(point);
    wnd.UpdateLabelHover(nFlags, point);
}

void CSchematicWndHooks::UpdateHoverFeedback(Wnd& wnd, UINT nFlags, CPoint point)
{
    (void)nFlags;
    wnd.UpdateHoverFeedback(point);
}

bool CSchematicWndHooks::IsOverToolbox(Wnd& wnd, CPoint screenPoint)
{
    (void)wnd;
    // The topmost window there: a toolbox list covered by another window does not count.
    CWnd* pUnder = CWnd::FromHandlePermanent(::WindowFromPoint(screenPoint));
    if (!pUnder || !pUnder->IsKindOf(RUNTIME_CLASS(CToolboxItemsWnd)))
        return false;
    CRect rect;
    pUnder->GetWindowRect(&rect);
    return rect.PtInRect(screenPoint) != FALSE;
}

void CSchematicWndHooks::AddModulesToToolbox(Wnd& wnd, const std::vector<CSchematicItem>& items)
{
    if (CToolboxWnd* pToolbox = wnd.GetToolbox())
        pToolbox->AddModules(items);
}

void CSchematicWndHooks::DrawConnectorHover(Wnd& wnd, Gdiplus::Graphics* pGraphics) { wnd.DrawConnectorHover(pGraphics); }

void CSchematicWndHooks::DrawLinkHover(Wnd& wnd, Gdiplus::Graphics* pGraphics) { wnd.DrawLinkHover(pGraphics); }

Gdiplus::RectF CSchematicWndHooks::GetLinkHoverArea(Wnd& wnd) { return wnd.GetLinkHoverArea(); }

Gdiplus::RectF CSchematicWndHooks::GetConnectorHoverArea(Wnd& wnd) { return wnd.GetConnectorHoverArea(); }
