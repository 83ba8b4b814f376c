#include "editor/support/graphics/IconConnector.h"

#include <algorithm>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingFunctions.h"
#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "platform/gdiplus/Graphics.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

CGOIconConnector::CGOIconConnector(int connectorType, const RectF& rect, bool bVisible)
    : m_connectorType(connectorType)
{
    m_rect = rect;
    m_bVisible = bVisible;
}

void CGOIconConnector::SetConnectorType(int connectorType)
{
    if (connectorType == m_connectorType)
        return;
    m_connectorType = connectorType;
    m_pBitmap.reset();
}

Gdiplus::Bitmap* CGOIconConnector::GetBitmap(int w, int h)
{
    if (m_pBitmap && (static_cast<int>(m_pBitmap->GetWidth()) != w || static_cast<int>(m_pBitmap->GetHeight()) != h))
        m_pBitmap.reset();
    if (m_pBitmap)
        return m_pBitmap.get();
    CGOConnectorSymbol* pSymbol = GetConnectorSymbol(m_connectorType);
    if (!pSymbol || w <= 0 || h <= 0)
        return nullptr;
    auto pBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    if (pBitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    {
        Gdiplus::Graphics graphics(pBitmap.get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        // The symbol spans 2 units around its centre.
        const float s = std::min(0.8f * static_cast<float>(w), 0.8f * static_cast<float>(h)) / 2;
        if (s > 0 && pSymbol->IsVisible())
            pSymbol->Draw(&graphics, s, PointF(static_cast<float>(w) / (2 * s), static_cast<float>(h) / (2 * s)));
    }
    m_pBitmap = std::move(pBitmap);
    return m_pBitmap.get();
}

void CGOIconConnector::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = ScaleRectF(RectF(m_rect.X + origin.X, m_rect.Y + origin.Y, m_rect.Width, m_rect.Height), z, true);
    Gdiplus::Bitmap* pBitmap = GetBitmap(static_cast<int>(r.Width), static_cast<int>(r.Height));
    if (pBitmap)
        DrawBitmapFaded(pGraphics, pBitmap, r.X, r.Y, m_opacity, m_desaturation);
}
