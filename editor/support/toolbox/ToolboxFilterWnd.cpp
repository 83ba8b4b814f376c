#include "editor/support/toolbox/ToolboxFilterWnd.h"

#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "platform/gdiplus/Brushes.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

CToolboxFilterWnd::CToolboxFilterWnd() { m_scaleSlider.SetVisible(false); }

CToolboxFilterWnd::~CToolboxFilterWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

bool CToolboxFilterWnd::Create(CWnd* pParent, UINT id, const CRect& rect)
{
    if (!CreateListChildWindow(*this, pParent, id, rect))
        return false;
    m_backBuffer.SetSize(rect.Width(), rect.Height());
    return true;
}

void CToolboxFilterWnd::ClearSelection(bool bRedraw)
{
    for (const auto& pButton : m_buttons)
        pButton->SetSelected(false);
    for (const auto& pObject : m_objects)
        if (auto* pButton = dynamic_cast<CGOButton*>(pObject.get()))
            pButton->SetSelected(false);
    if (bRedraw)
        Redraw();
}

void CToolboxFilterWnd::Redraw()
{
    if (!m_hWnd || !IsWindowVisible())
        return;
    m_backBuffer.Release();
    Paint(m_backBuffer.GetGraphics());
    CClientDC dc(this);
    Gdiplus::Graphics target(dc.m_hDC);
    m_backBuffer.Draw(&target);
}

void CToolboxFilterWnd::Paint(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const Gdiplus::SolidBrush background{Gdiplus::Color(GetUiStyle(UiStyle::ColorToolboxFilterBackground).m_color)};
    pGraphics->FillRectangle(&background, RectF(0, 0, static_cast<float>(client.Width()), static_cast<float>(client.Height())));
    CAntiAliasScope smooth(pGraphics, true);
    for (const auto& pObject : m_objects)
        if (pObject->IsVisible())
            pObject->Draw(pGraphics, 1, PointF());
    for (const auto& pButton : m_buttons)
        if (pButton->IsVisible())
            pButton->Draw(pGraphics, 1, PointF());
    if (m_scaleSlider.IsVisible())
        m_scaleSlider.Draw(pGraphics, 1, PointF());
    if (m_pExtra && m_pExtra->IsVisible())
        m_pExtra->Draw(pGraphics, 1, PointF());
}

void CToolboxFilterWnd::OnPaint()
{
    CPaintDC dc(this);
    Gdiplus::Graphics target(dc.m_hDC);
    Paint(m_backBuffer.GetGraphics());
    m_backBuffer.Draw(&target);
}

BOOL CToolboxFilterWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CToolboxFilterWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    m_backBuffer.SetSize(cx, cy);
}
