#include "platform/gdiplus/Pens.h"

#include <cairo.h>

#include <cmath>

namespace Gdiplus {

namespace {

bool ValidWidth(REAL width) { return std::isfinite(width) && width >= 0; }

cairo_line_cap_t CairoCap(LineCap cap)
{
    switch (cap) {
    case LineCapSquare:
    case LineCapSquareAnchor:
        return CAIRO_LINE_CAP_SQUARE;
    case LineCapRound:
    case LineCapRoundAnchor:
        return CAIRO_LINE_CAP_ROUND;
    default:
        return CAIRO_LINE_CAP_BUTT;
    }
}

cairo_line_join_t CairoJoin(LineJoin join)
{
    switch (join) {
    case LineJoinBevel:
        return CAIRO_LINE_JOIN_BEVEL;
    case LineJoinRound:
        return CAIRO_LINE_JOIN_ROUND;
    default:
        return CAIRO_LINE_JOIN_MITER;
    }
}

} // namespace

Pen::Pen(const Color& color, REAL width) : m_color(color), m_width(width)
{
    if (!ValidWidth(width)) {
        m_width = 1;
        m_initStatus = SetStatus(InvalidParameter);
    }
}

Pen::Pen(const Brush* brush, REAL width) : m_width(width)
{
    if (!ValidWidth(width)) {
        m_width = 1;
        m_initStatus = SetStatus(InvalidParameter);
    }
    if (!brush || brush->GetInitStatus() != Ok)
        m_initStatus = SetStatus(InvalidParameter);
    else
        m_pBrush.reset(brush->Clone());
}

Pen::Pen(const Pen& other)
{
    *this = other;
}

Pen& Pen::operator=(const Pen& other)
{
    if (this == &other)
        return *this;
    m_color = other.m_color;
    m_pBrush.reset(other.m_pBrush ? other.m_pBrush->Clone() : nullptr);
    m_width = other.m_width;
    m_join = other.m_join;
    m_miterLimit = other.m_miterLimit;
    m_startCap = other.m_startCap;
    m_endCap = other.m_endCap;
    m_dashCap = other.m_dashCap;
    m_alignment = other.m_alignment;
    m_dashStyle = other.m_dashStyle;
    m_customDashes = other.m_customDashes;
    m_dashOffset = other.m_dashOffset;
    m_initStatus = other.m_initStatus;
    m_lastResult = Ok;
    return *this;
}

Pen::~Pen() = default;

Status Pen::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status Pen::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status Pen::SetColor(const Color& color)
{
    m_color = color;
    m_pBrush.reset();
    return Ok;
}

Status Pen::GetColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    if (!m_pBrush) {
        *color = m_color;
        return Ok;
    }
    if (m_pBrush->GetType() != BrushTypeSolidColor)
        return SetStatus(WrongState);
    return static_cast<const SolidBrush*>(m_pBrush.get())->GetColor(color);
}

Status Pen::SetBrush(const Brush* brush)
{
    if (!brush || brush->GetInitStatus() != Ok)
        return SetStatus(InvalidParameter);
    m_pBrush.reset(brush->Clone());
    return Ok;
}

Brush* Pen::GetBrush() const
{
    if (m_pBrush)
        return m_pBrush->Clone();
    return new SolidBrush(m_color);
}

Status Pen::SetWidth(REAL width)
{
    if (!ValidWidth(width))
        return SetStatus(InvalidParameter);
    m_width = width;
    return Ok;
}

Status Pen::SetLineJoin(LineJoin lineJoin)
{
    if (lineJoin < LineJoinMiter || lineJoin > LineJoinMiterClipped)
        return SetStatus(InvalidParameter);
    m_join = lineJoin;
    return Ok;
}

Status Pen::SetMiterLimit(REAL miterLimit)
{
    if (!std::isfinite(miterLimit))
        return SetStatus(InvalidParameter);
    m_miterLimit = miterLimit < 1 ? 1 : miterLimit;
    return Ok;
}

Status Pen::SetStartCap(LineCap startCap)
{
    m_startCap = startCap;
    return Ok;
}

Status Pen::SetEndCap(LineCap endCap)
{
    m_endCap = endCap;
    return Ok;
}

Status Pen::SetDashCap(DashCap dashCap)
{
    m_dashCap = dashCap;
    return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap)
{
    m_startCap = startCap;
    m_endCap = endCap;
    m_dashCap = dashCap;
    return Ok;
}

Status Pen::SetAlignment(PenAlignment alignment)
{
    if (alignment != PenAlignmentCenter && alignment != PenAlignmentInset)
        return SetStatus(InvalidParameter);
    m_alignment = alignment;
    return Ok;
}

Status Pen::SetDashStyle(DashStyle dashStyle)
{
    if (dashStyle < DashStyleSolid || dashStyle > DashStyleCustom)
        return SetStatus(InvalidParameter);
    if (dashStyle == DashStyleCustom && m_customDashes.empty())
        m_customDashes = {1, 1};
    m_dashStyle = dashStyle;
    return Ok;
}

Status Pen::SetDashPattern(const REAL* dashArray, INT count)
{
    if (!dashArray || count <= 0)
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i)
        if (!(dashArray[i] > 0) || !std::isfinite(dashArray[i]))
            return SetStatus(InvalidParameter);
    m_customDashes.assign(dashArray, dashArray + count);
    m_dashStyle = DashStyleCustom;
    return Ok;
}

std::vector<REAL> Pen::DashLengths() const
{
    switch (m_dashStyle) {
    case DashStyleDash:
        return {3, 1};
    case DashStyleDot:
        return {1, 1};
    case DashStyleDashDot:
        return {3, 1, 1, 1};
    case DashStyleDashDotDot:
        return {3, 1, 1, 1, 1, 1};
    case DashStyleCustom:
        return m_customDashes;
    default:
        return {};
    }
}

INT Pen::GetDashPatternCount() const
{
    return static_cast<INT>(DashLengths().size());
}

Status Pen::GetDashPattern(REAL* dashArray, INT count) const
{
    const std::vector<REAL> dashes = DashLengths();
    if (!dashArray || count <= 0)
        return SetStatus(InvalidParameter);
    if (static_cast<size_t>(count) < dashes.size())
        return SetStatus(InsufficientBuffer);
    for (size_t i = 0; i < dashes.size(); ++i)
        dashArray[i] = dashes[i];
    return Ok;
}

Status Pen::SetDashOffset(REAL dashOffset)
{
    if (!std::isfinite(dashOffset))
        return SetStatus(InvalidParameter);
    m_dashOffset = dashOffset;
    return Ok;
}

bool Pen::ApplyToCairo(cairo_t* cr, double lineWidth) const
{
    if (!cr || m_initStatus != Ok)
        return false;
    if (m_pBrush) {
        cairo_pattern_t* pPattern = m_pBrush->CreatePattern();
        if (!pPattern)
            return false;
        cairo_set_source(cr, pPattern);
        cairo_pattern_destroy(pPattern);
    } else {
        cairo_set_source_rgba(cr, m_color.GetR() / 255.0, m_color.GetG() / 255.0, m_color.GetB() / 255.0,
                              m_color.GetA() / 255.0);
    }
    const double width = lineWidth >= 0 ? lineWidth : m_width;
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CairoJoin(m_join));
    cairo_set_miter_limit(cr, m_miterLimit);
    const std::vector<REAL> dashes = DashLengths();
    if (dashes.empty() || !(width > 0)) {
        cairo_set_line_cap(cr, CairoCap(m_startCap));
        cairo_set_dash(cr, nullptr, 0, 0);
        return true;
    }
    cairo_set_line_cap(cr, m_dashCap == DashCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    std::vector<double> lengths;
    lengths.reserve(dashes.size());
    for (REAL d : dashes)
        lengths.push_back(d * width);
    cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), m_dashOffset * width);
    return true;
}

} // namespace Gdiplus
