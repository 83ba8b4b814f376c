#include "platform/gdiplus/Pens.h"

#include <cairo.h>

#include <cmath>

namespace Gdiplus {

namespace {

bool ValidWidth(REAL width) { return std::isfinite(width) && width >= 0; }

bool ValidCap(LineCap cap)
{
    return (cap >= LineCapFlat && cap <= LineCapTriangle) || (cap >= LineCapNoAnchor && cap <= LineCapArrowAnchor);
}

bool ValidJoin(LineJoin join) { return join >= LineJoinMiter && join <= LineJoinMiterClipped; }

bool FiniteMatrix(const Matrix& matrix)
{
    REAL e[6];
    matrix.GetElements(e);
    for (REAL v : e)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool PlainCap(LineCap cap) { return cap == LineCapFlat || cap == LineCapSquare || cap == LineCapRound; }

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
    m_pStartCustom = other.m_pStartCustom;
    m_pEndCustom = other.m_pEndCustom;
    m_transform = other.m_transform;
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
    if (!ValidJoin(lineJoin))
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
    if (!ValidCap(startCap))
        return SetStatus(InvalidParameter);
    m_startCap = startCap;
    m_pStartCustom.reset();
    return Ok;
}

Status Pen::SetEndCap(LineCap endCap)
{
    if (!ValidCap(endCap))
        return SetStatus(InvalidParameter);
    m_endCap = endCap;
    m_pEndCustom.reset();
    return Ok;
}

Status Pen::SetDashCap(DashCap dashCap)
{
    if (dashCap != DashCapFlat && dashCap != DashCapRound && dashCap != DashCapTriangle)
        return SetStatus(InvalidParameter);
    m_dashCap = dashCap;
    return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap)
{
    if (!ValidCap(startCap) || !ValidCap(endCap) ||
        (dashCap != DashCapFlat && dashCap != DashCapRound && dashCap != DashCapTriangle))
        return SetStatus(InvalidParameter);
    SetStartCap(startCap);
    SetEndCap(endCap);
    return SetDashCap(dashCap);
}

Status Pen::SetCustomStartCap(const CustomLineCap* customCap)
{
    if (customCap && customCap->GetInitStatus() != Ok)
        return SetStatus(InvalidParameter);
    m_pStartCustom.reset(customCap ? customCap->Clone() : nullptr);
    m_startCap = customCap ? LineCapCustom : LineCapFlat;
    return Ok;
}

Status Pen::SetCustomEndCap(const CustomLineCap* customCap)
{
    if (customCap && customCap->GetInitStatus() != Ok)
        return SetStatus(InvalidParameter);
    m_pEndCustom.reset(customCap ? customCap->Clone() : nullptr);
    m_endCap = customCap ? LineCapCustom : LineCapFlat;
    return Ok;
}

Status Pen::GetCustomStartCap(CustomLineCap* customCap) const
{
    if (!customCap || !m_pStartCustom)
        return SetStatus(InvalidParameter);
    *customCap = *m_pStartCustom;
    return Ok;
}

Status Pen::GetCustomEndCap(CustomLineCap* customCap) const
{
    if (!customCap || !m_pEndCustom)
        return SetStatus(InvalidParameter);
    *customCap = *m_pEndCustom;
    return Ok;
}

PenType Pen::GetPenType() const
{
    if (!m_pBrush)
        return PenTypeSolidColor;
    return static_cast<PenType>(m_pBrush->GetType());
}

Status Pen::SetTransformChecked(const Matrix& matrix)
{
    if (!FiniteMatrix(matrix) || !matrix.IsInvertible())
        return SetStatus(InvalidParameter);
    REAL e[6];
    matrix.GetElements(e);
    m_transform.SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
    return Ok;
}

Status Pen::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    return SetTransformChecked(*matrix);
}

Status Pen::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    REAL e[6];
    m_transform.GetElements(e);
    return matrix->SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
}

Status Pen::ResetTransform()
{
    return m_transform.Reset();
}

Status Pen::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix || (order != MatrixOrderPrepend && order != MatrixOrderAppend))
        return SetStatus(InvalidParameter);
    Matrix result = m_transform;
    result.Multiply(matrix, order);
    return SetTransformChecked(result);
}

Status Pen::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    Matrix m;
    if (m.Translate(dx, dy) != Ok)
        return SetStatus(InvalidParameter);
    return MultiplyTransform(&m, order);
}

Status Pen::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    Matrix m;
    if (m.Scale(sx, sy) != Ok)
        return SetStatus(InvalidParameter);
    return MultiplyTransform(&m, order);
}

Status Pen::RotateTransform(REAL angle, MatrixOrder order)
{
    Matrix m;
    if (m.Rotate(angle) != Ok)
        return SetStatus(InvalidParameter);
    return MultiplyTransform(&m, order);
}

bool Pen::IsPlainStroke() const
{
    if (m_alignment == PenAlignmentInset || m_dashCap == DashCapTriangle)
        return false;
    if (!DashLengths().empty())
        return m_startCap == LineCapFlat && m_endCap == LineCapFlat;
    return m_startCap == m_endCap && PlainCap(m_startCap);
}

Pen::EndShapes Pen::EndShapesAt(bool bStart, const PointF& end, const PointF& dir) const
{
    EndShapes shapes;
    const LineCap cap = bStart ? m_startCap : m_endCap;
    const REAL w = m_width;
    // Cap space to world: x across the line, y outwards along it, one unit per `unit`.
    auto place = [&](REAL unit) {
        return Matrix(dir.Y * unit, -dir.X * unit, dir.X * unit, dir.Y * unit, end.X, end.Y);
    };
    auto polygon = [&](std::initializer_list<PointF> points, REAL unit) {
        std::vector<PointF> p(points);
        place(unit).TransformPoints(p.data(), static_cast<INT>(p.size()));
        shapes.fill.AddPolygon(p.data(), static_cast<INT>(p.size()));
    };
    auto circle = [&](REAL radius) {
        shapes.fill.AddEllipse(RectF(end.X - radius, end.Y - radius, 2 * radius, 2 * radius));
    };
    switch (cap) {
    case LineCapSquare:
        polygon({PointF(-0.5f, 0), PointF(0.5f, 0), PointF(0.5f, 0.5f), PointF(-0.5f, 0.5f)}, w);
        break;
    case LineCapRound:
        circle(w / 2);
        break;
    case LineCapTriangle:
        polygon({PointF(-0.5f, 0), PointF(0.5f, 0), PointF(0, 0.5f)}, w);
        break;
    // The anchors are twice as wide as the pen.
    case LineCapSquareAnchor:
        polygon({PointF(-1, -1), PointF(1, -1), PointF(1, 1), PointF(-1, 1)}, w);
        break;
    case LineCapRoundAnchor:
        circle(w);
        break;
    case LineCapDiamondAnchor:
        polygon({PointF(0, -1), PointF(1, 0), PointF(0, 1), PointF(-1, 0)}, w);
        break;
    case LineCapArrowAnchor:
        // Tip on the end point; the line stops where the arrow is as wide as the pen.
        polygon({PointF(0, 0), PointF(1, -2), PointF(-1, -2)}, w);
        shapes.cutBack = w;
        break;
    case LineCapCustom: {
        const CustomLineCap* pCap = CustomCap(bStart);
        if (!pCap)
            break;
        const REAL unit = w * pCap->GetWidthScale();
        const Matrix m = place(unit);
        if (pCap->GetFillPath().GetPointCount()) {
            GraphicsPath fill = pCap->GetFillPath();
            fill.Transform(&m);
            shapes.fill.AddPath(&fill, FALSE);
        }
        if (pCap->GetStrokePath().GetPointCount()) {
            shapes.stroke = pCap->GetStrokePath();
            shapes.stroke.Transform(&m);
            pCap->GetStrokeCaps(&shapes.strokeStartCap, &shapes.strokeEndCap);
            shapes.strokeJoin = pCap->GetStrokeJoin();
        }
        shapes.cutBack = pCap->GetBaseInset() * unit;
        if (pCap->GetBaseCap() != LineCapFlat) {
            Pen base(*this);
            base.m_pStartCustom.reset();
            base.m_pEndCustom.reset();
            base.m_startCap = base.m_endCap = pCap->GetBaseCap();
            const PointF at(end.X - dir.X * shapes.cutBack, end.Y - dir.Y * shapes.cutBack);
            const EndShapes baseShapes = base.EndShapesAt(bStart, at, dir);
            shapes.fill.AddPath(&baseShapes.fill, FALSE);
        }
        break;
    }
    default:
        break;
    }
    return shapes;
}

// ---------------------------------------------------------------- CustomLineCap

CustomLineCap::CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, LineCap baseCap,
                             REAL baseInset)
{
    if ((!fillPath && !strokePath) || !std::isfinite(baseInset) || !(PlainCap(baseCap) || baseCap == LineCapTriangle)) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    if (fillPath)
        m_fill = *fillPath;
    if (strokePath)
        m_stroke = *strokePath;
    m_baseCap = baseCap;
    m_baseInset = baseInset;
}

CustomLineCap::~CustomLineCap() = default;

namespace {

GraphicsPath ArrowHeadPath(REAL height, REAL width)
{
    GraphicsPath head;
    const PointF triangle[3] = {PointF(-width / 2, -height), PointF(width / 2, -height), PointF(0, 0)};
    head.AddPolygon(triangle, 3);
    return head;
}

} // namespace

AdjustableArrowCap::AdjustableArrowCap(REAL height, REAL width, BOOL isFilled)
    : AdjustableArrowCap(ArrowHeadPath(height, width), height, isFilled)
{
}

AdjustableArrowCap::AdjustableArrowCap(const GraphicsPath& head, REAL height, BOOL isFilled)
    : CustomLineCap(isFilled ? &head : nullptr, isFilled ? nullptr : &head, LineCapFlat, isFilled ? height : 0)
{
}

Status CustomLineCap::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status CustomLineCap::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status CustomLineCap::SetStrokeCaps(LineCap startCap, LineCap endCap)
{
    if (!ValidCap(startCap) || !ValidCap(endCap))
        return SetStatus(InvalidParameter);
    m_strokeStartCap = startCap;
    m_strokeEndCap = endCap;
    return Ok;
}

Status CustomLineCap::GetStrokeCaps(LineCap* startCap, LineCap* endCap) const
{
    if (!startCap || !endCap)
        return SetStatus(InvalidParameter);
    *startCap = m_strokeStartCap;
    *endCap = m_strokeEndCap;
    return Ok;
}

Status CustomLineCap::SetStrokeJoin(LineJoin lineJoin)
{
    if (!ValidJoin(lineJoin))
        return SetStatus(InvalidParameter);
    m_strokeJoin = lineJoin;
    return Ok;
}

Status CustomLineCap::SetBaseCap(LineCap baseCap)
{
    if (baseCap != LineCapFlat && baseCap != LineCapSquare && baseCap != LineCapRound && baseCap != LineCapTriangle)
        return SetStatus(InvalidParameter);
    m_baseCap = baseCap;
    return Ok;
}

Status CustomLineCap::SetBaseInset(REAL inset)
{
    if (!std::isfinite(inset))
        return SetStatus(InvalidParameter);
    m_baseInset = inset;
    return Ok;
}

Status CustomLineCap::SetWidthScale(REAL widthScale)
{
    if (!std::isfinite(widthScale))
        return SetStatus(InvalidParameter);
    m_widthScale = widthScale;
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
        cairo_pattern_t* pPattern = m_pBrush->CreatePatternFor(cr);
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
