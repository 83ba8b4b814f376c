#include "editor/support/toolbox/ZoomIndicator.h"

#include <algorithm>
#include <cmath>

#include "components/gui/DrawingScopes.h"
#include "editor/SchematicViewport.h"
#include "editor/support/Styles.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "platform/gdiplus/Brushes.h"

using Gdiplus::RectF;

CZoomIndicator::CZoomIndicator() { ApplyFlags(); }

CZoomIndicator::~CZoomIndicator()
{
    if (CSchematicViewport* pViewport = m_pViewport) {
        m_pViewport = nullptr;
        pViewport->SetZoomIndicator(nullptr);
    }
    if (m_hWnd)
        DestroyWindow();
}

bool CZoomIndicator::Create(CWnd* pParent, UINT id, const CRect& rect)
{
    if (!CreateListChildWindow(*this, pParent, id, rect))
        return false;
    m_backBuffer.SetSize(rect.Width(), rect.Height());
    LayoutHeader();
    return true;
}

void CZoomIndicator::ApplyFlags()
{
    m_icons.SetVisible(!m_hideIcons);
    m_slider.SetVisible(!m_hideSlider);
    if (m_caption.GetFirstLine().SetVisible(!m_singleLine))
        m_caption.Layout();
}

void CZoomIndicator::SetViewport(CSchematicViewport* pViewport)
{
    if (pViewport == m_pViewport)
        return;
    CSchematicViewport* pOld = m_pViewport;
    m_pViewport = pViewport;
    if (pOld && pOld->GetZoomIndicator() == this)
        pOld->SetZoomIndicator(nullptr);
    if (pViewport) {
        pViewport->SetZoomIndicator(this);
        m_hideIcons = m_hideSlider = m_singleLine = false;
        ApplyFlags();
        LayoutHeader();
    } else {
        PostStatusText(CString(), CString(), false);
        m_readouts.SetValue(-1);
        m_hideIcons = m_hideSlider = m_singleLine = true;
        ApplyFlags();
        LayoutHeader();
    }
    RepaintNow(*this);
}

void CZoomIndicator::LayoutHeader()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const float x = static_cast<float>(client.left) + 10, y = static_cast<float>(client.top) + 2;
    float w = static_cast<float>(client.Width()) - 20;
    const float h = static_cast<float>(client.Height()) - 3;
    if (m_icons.IsVisible()) {
        m_icons.SetRect(RectF(x + w - CGOZoomIcons::kPreferredWidth, y + (h - 16) / 2, 16, 16));
        w -= CGOZoomIcons::kPreferredWidth + 10;
    }
    if (m_readouts.IsVisible()) {
        m_readouts.SetRect(RectF(x + w - CGOZoomReadouts::kPreferredWidth, y, CGOZoomReadouts::kPreferredWidth, h - 2));
        w -= CGOZoomReadouts::kPreferredWidth + 10;
    }
    if (m_slider.IsVisible()) {
        m_slider.SetRect(RectF(x + w - CGOZoomSlider::kPreferredWidth, y + (h - 18) / 2, CGOZoomSlider::kPreferredWidth, 18));
        w -= CGOZoomSlider::kPreferredWidth + 10;
    }
    m_caption.SetRect(RectF(x, y, w, h));
}

float CZoomIndicator::ZoomPosition(float zoom)
{
    const float position = std::log((zoom - 1) / 199 * 99 + 1) / std::log(100.0f);
    // Zooms below 1 give NaN or negative values; both end at 0.
    return position > 0 ? std::min(position, 1.0f) : 0.0f;
}

void CZoomIndicator::SetZoom(float zoom)
{
    m_slider.SetPosition(ZoomPosition(zoom));
    RepaintNow(*this);
}

void CZoomIndicator::PostStatusText(const CString& first, const CString& second, bool bSend)
{
    ::PostStatusText(*this, first, second, bSend);
}

void CZoomIndicator::Paint(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const Gdiplus::SolidBrush background{Gdiplus::Color(GetUiStyle(UiStyle::ColorNavigatorBackground).m_color)};
    pGraphics->FillRectangle(&background, RectF(0, 0, static_cast<float>(client.Width()), static_cast<float>(client.Height())));
    CAntiAliasScope smooth(pGraphics, true);
    for (CGraphicsObj* pPart : std::initializer_list<CGraphicsObj*>{&m_caption, &m_readouts, &m_slider, &m_icons})
        if (pPart->IsVisible())
            pPart->Draw(pGraphics, 1, Gdiplus::PointF());
}

void CZoomIndicator::OnPaint()
{
    CPaintDC dc(this);
    Gdiplus::Graphics target(dc.m_hDC);
    Paint(m_backBuffer.GetGraphics());
    m_backBuffer.Draw(&target);
}

BOOL CZoomIndicator::OnEraseBkgnd(CDC*) { return TRUE; }

void CZoomIndicator::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    m_backBuffer.SetSize(cx, cy);
    LayoutHeader();
}
