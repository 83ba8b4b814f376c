#include "editor/support/GraphicsObj.h"

bool CGraphicsObj::SetVisible(bool bVisible)
{
    if (m_bVisible == bVisible)
        return false;
    m_bVisible = bVisible;
    return true;
}

bool CGraphicsObj::SetRect(const Gdiplus::RectF& rect)
{
    if (m_rect.Equals(rect))
        return false;
    m_rect = rect;
    return true;
}

Gdiplus::SizeF CGraphicsObj::GetSize(Gdiplus::Graphics*) const { return {m_rect.Width, m_rect.Height}; }

CGraphicsObj* CGraphicsObj::HitTest(const Gdiplus::PointF& point)
{
    if (m_bVisible && m_rect.Contains(point))
        return this;
    return nullptr;
}

bool RectsEqual(const Gdiplus::RectF& a, const Gdiplus::RectF& b) { return a.Equals(b); }
