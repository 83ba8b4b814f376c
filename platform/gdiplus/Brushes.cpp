#include "platform/gdiplus/Brushes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace Gdiplus {

namespace {

void AddStop(cairo_pattern_t* pPattern, double offset, const Color& c)
{
    cairo_pattern_add_color_stop_rgba(pPattern, offset, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                                      c.GetA() / 255.0);
}

bool Finite(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

} // namespace

// ---------------------------------------------------------------- Brush

Brush::~Brush() = default;

Status Brush::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status Brush::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

// ---------------------------------------------------------------- SolidBrush

Status SolidBrush::GetColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_color;
    return Ok;
}

Status SolidBrush::SetColor(const Color& color)
{
    m_color = color;
    return Ok;
}

cairo_pattern_t* SolidBrush::CreatePattern() const
{
    return cairo_pattern_create_rgba(m_color.GetR() / 255.0, m_color.GetG() / 255.0, m_color.GetB() / 255.0,
                                     m_color.GetA() / 255.0);
}

// ---------------------------------------------------------------- LinearGradientBrush

LinearGradientBrush::LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1,
                                         const Color& color2)
    : Brush(BrushTypeLinearGradient), m_start(point1), m_end(point2), m_colors{color1, color2}
{
    if (!Finite(point1) || !Finite(point2) || point1.Equals(point2)) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    m_rect = RectF(std::min(point1.X, point2.X), std::min(point1.Y, point2.Y), std::fabs(point2.X - point1.X),
                   std::fabs(point2.Y - point1.Y));
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2,
                                         LinearGradientMode mode)
    : Brush(BrushTypeLinearGradient), m_colors{color1, color2}, m_rect(rect)
{
    if (!(rect.Width > 0 && rect.Height > 0) || !std::isfinite(rect.X) || !std::isfinite(rect.Y) ||
        !std::isfinite(rect.Width) || !std::isfinite(rect.Height)) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    const REAL w = rect.Width, h = rect.Height;
    // For the diagonals the gradient runs along the normal of the other diagonal, so that the two
    // remaining corners share the middle colour.
    const REAL k = 2 * w * h / (w * w + h * h);
    switch (mode) {
    case LinearGradientModeVertical:
        m_start = PointF(rect.X, rect.Y);
        m_end = PointF(rect.X, rect.Y + h);
        break;
    case LinearGradientModeForwardDiagonal:
        m_start = PointF(rect.X, rect.Y);
        m_end = PointF(rect.X + h * k, rect.Y + w * k);
        break;
    case LinearGradientModeBackwardDiagonal:
        m_start = PointF(rect.X + w, rect.Y);
        m_end = PointF(rect.X + w - h * k, rect.Y + w * k);
        break;
    case LinearGradientModeHorizontal:
        m_start = PointF(rect.X, rect.Y);
        m_end = PointF(rect.X + w, rect.Y);
        break;
    default:
        m_initStatus = SetStatus(InvalidParameter);
        break;
    }
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const
{
    if (!colors)
        return SetStatus(InvalidParameter);
    colors[0] = m_colors[0];
    colors[1] = m_colors[1];
    return Ok;
}

Status LinearGradientBrush::SetLinearColors(const Color& color1, const Color& color2)
{
    m_colors[0] = color1;
    m_colors[1] = color2;
    return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    *rect = m_rect;
    return Ok;
}

Status LinearGradientBrush::SetWrapMode(WrapMode mode)
{
    if (mode < WrapModeTile || mode > WrapModeClamp)
        return SetStatus(InvalidParameter);
    m_wrap = mode;
    return Ok;
}

cairo_pattern_t* LinearGradientBrush::CreatePattern() const
{
    if (m_initStatus != Ok)
        return nullptr;
    cairo_pattern_t* pPattern = cairo_pattern_create_linear(m_start.X, m_start.Y, m_end.X, m_end.Y);
    AddStop(pPattern, 0, m_colors[0]);
    AddStop(pPattern, 1, m_colors[1]);
    cairo_extend_t extend = CAIRO_EXTEND_REPEAT;
    if (m_wrap == WrapModeClamp)
        extend = CAIRO_EXTEND_PAD;
    else if (m_wrap != WrapModeTile)
        extend = CAIRO_EXTEND_REFLECT;
    cairo_pattern_set_extend(pPattern, extend);
    return pPattern;
}

} // namespace Gdiplus
