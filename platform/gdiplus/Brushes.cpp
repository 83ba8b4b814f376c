#include "platform/gdiplus/Brushes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Gdiplus {

namespace {

void AddStop(cairo_pattern_t* pPattern, double offset, const Color& c)
{
    cairo_pattern_add_color_stop_rgba(pPattern, offset, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                                      c.GetA() / 255.0);
}

bool Finite(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

bool FiniteRect(const RectF& r)
{
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

// Positions from 0 to 1 in order, at least two.
bool ValidPositions(const REAL* positions, INT count)
{
    if (!positions || count < 2 || positions[0] != 0 || positions[count - 1] != 1)
        return false;
    for (INT i = 1; i < count; ++i)
        if (!(positions[i] >= positions[i - 1]) || !std::isfinite(positions[i]))
            return false;
    return true;
}

bool UnitValue(REAL v) { return v >= 0 && v <= 1; }

Color Mix(const Color& a, const Color& b, double t)
{
    auto ch = [t](BYTE x, BYTE y) { return static_cast<BYTE>(std::lround(x + (double(y) - x) * t)); };
    return Color(ch(a.GetA(), b.GetA()), ch(a.GetR(), b.GetR()), ch(a.GetG(), b.GetG()), ch(a.GetB(), b.GetB()));
}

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

cairo_pattern_t* Brush::CreatePatternFor(cairo_t*) const
{
    return CreatePattern();
}

// ---------------------------------------------------------------- BrushTransform

Status BrushTransform::SetChecked(const Matrix& matrix)
{
    REAL e[6];
    matrix.GetElements(e);
    for (REAL v : e)
        if (!std::isfinite(v))
            return InvalidParameter;
    if (!matrix.IsInvertible())
        return InvalidParameter;
    m_transform.SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
    return Ok;
}

Status BrushTransform::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return InvalidParameter;
    return SetChecked(*matrix);
}

Status BrushTransform::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return InvalidParameter;
    REAL e[6];
    m_transform.GetElements(e);
    return matrix->SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
}

Status BrushTransform::ResetTransform()
{
    return m_transform.Reset();
}

Status BrushTransform::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix || (order != MatrixOrderPrepend && order != MatrixOrderAppend))
        return InvalidParameter;
    Matrix result = m_transform;
    result.Multiply(matrix, order);
    return SetChecked(result);
}

Status BrushTransform::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    Matrix m;
    if (m.Translate(dx, dy) != Ok)
        return InvalidParameter;
    return MultiplyTransform(&m, order);
}

Status BrushTransform::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    Matrix m;
    if (m.Scale(sx, sy) != Ok)
        return InvalidParameter;
    return MultiplyTransform(&m, order);
}

Status BrushTransform::RotateTransform(REAL angle, MatrixOrder order)
{
    Matrix m;
    if (m.Rotate(angle) != Ok)
        return InvalidParameter;
    return MultiplyTransform(&m, order);
}

void BrushTransform::ApplyTo(cairo_pattern_t* pPattern, const Matrix* inner) const
{
    if (m_transform.IsIdentity() && !inner)
        return;
    // cairo's pattern matrix maps user space to the pattern: the inverse of pattern to brush space.
    Matrix forward = inner ? *inner : Matrix();
    forward.Multiply(&m_transform, MatrixOrderAppend);
    forward.Invert();
    REAL e[6];
    forward.GetElements(e);
    cairo_matrix_t m;
    cairo_matrix_init(&m, e[0], e[1], e[2], e[3], e[4], e[5]);
    cairo_pattern_set_matrix(pPattern, &m);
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

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                                         BOOL isAngleScalable)
    : Brush(BrushTypeLinearGradient), m_colors{color1, color2}, m_rect(rect)
{
    if (!(rect.Width > 0 && rect.Height > 0) || !FiniteRect(rect) || !std::isfinite(angle)) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    const double a = angle * std::numbers::pi / 180;
    double dx = std::cos(a), dy = std::sin(a);
    if (isAngleScalable) {
        // The gradient of a square stretched onto the rectangle: its lines of one colour stretch
        // with it, so the direction across them scales the other way.
        dx *= rect.Height;
        dy *= rect.Width;
        const double len = std::hypot(dx, dy);
        dx /= len;
        dy /= len;
    }
    // The gradient spans the rectangle's corners projected on its direction.
    const PointF corners[4] = {PointF(rect.X, rect.Y), PointF(rect.GetRight(), rect.Y),
                               PointF(rect.X, rect.GetBottom()), PointF(rect.GetRight(), rect.GetBottom())};
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    PointF first = corners[0];
    for (const PointF& c : corners) {
        const double t = c.X * dx + c.Y * dy;
        if (t < lo) {
            lo = t;
            first = c;
        }
        hi = std::max(hi, t);
    }
    m_start = first;
    m_end = PointF(static_cast<REAL>(first.X + (hi - lo) * dx), static_cast<REAL>(first.Y + (hi - lo) * dy));
}

Status LinearGradientBrush::SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count)
{
    if (!blendFactors || !ValidPositions(blendPositions, count))
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i)
        if (!UnitValue(blendFactors[i]))
            return SetStatus(InvalidParameter);
    m_factors.assign(blendFactors, blendFactors + count);
    m_positions.assign(blendPositions, blendPositions + count);
    m_presetColors.clear();
    return Ok;
}

Status LinearGradientBrush::GetBlend(REAL* blendFactors, REAL* blendPositions, INT count) const
{
    if (!blendFactors || !blendPositions || count <= 0)
        return SetStatus(InvalidParameter);
    if (count < GetBlendCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_factors.begin(), m_factors.end(), blendFactors);
    std::copy(m_positions.begin(), m_positions.end(), blendPositions);
    return Ok;
}

Status LinearGradientBrush::SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count)
{
    if (!presetColors || !ValidPositions(blendPositions, count))
        return SetStatus(InvalidParameter);
    m_presetColors.assign(presetColors, presetColors + count);
    m_positions.assign(blendPositions, blendPositions + count);
    m_factors.clear();
    return Ok;
}

Status LinearGradientBrush::GetInterpolationColors(Color* presetColors, REAL* blendPositions, INT count) const
{
    if (!presetColors || !blendPositions || count <= 0)
        return SetStatus(InvalidParameter);
    if (count < GetInterpolationColorCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_presetColors.begin(), m_presetColors.end(), presetColors);
    std::copy(m_positions.begin(), m_positions.end(), blendPositions);
    return Ok;
}

Status LinearGradientBrush::SetBlendTriangularShape(REAL focus, REAL scale)
{
    if (!UnitValue(focus) || !UnitValue(scale))
        return SetStatus(InvalidParameter);
    std::vector<REAL> factors{0}, positions{0};
    if (focus > 0 && focus < 1) {
        factors.push_back(scale);
        positions.push_back(focus);
        factors.push_back(0);
        positions.push_back(1);
    } else {
        factors = focus == 0 ? std::vector<REAL>{scale, 0} : std::vector<REAL>{0, scale};
        positions = {0, 1};
    }
    return SetBlend(factors.data(), positions.data(), static_cast<INT>(factors.size()));
}

Status LinearGradientBrush::SetBlendBellShape(REAL focus, REAL scale)
{
    if (!UnitValue(focus) || !UnitValue(scale))
        return SetStatus(InvalidParameter);
    // Each side rises along a normal distribution's curve, from 0 at the end to scale at the focus.
    constexpr int kSide = 32;
    std::vector<REAL> factors, positions;
    auto rise = [](double t) {
        const double k = 2.0;   // spread: the side covers two standard deviations either way
        return (std::erf((t - 0.5) * 2 * k / std::sqrt(2.0)) / std::erf(k / std::sqrt(2.0)) + 1) / 2;
    };
    if (focus > 0)
        for (int i = 0; i <= kSide; ++i) {
            positions.push_back(static_cast<REAL>(focus * i / kSide));
            factors.push_back(static_cast<REAL>(scale * rise(double(i) / kSide)));
        }
    if (focus < 1)
        for (int i = focus > 0 ? 1 : 0; i <= kSide; ++i) {
            positions.push_back(static_cast<REAL>(focus + (1 - focus) * i / kSide));
            factors.push_back(static_cast<REAL>(scale * rise(1 - double(i) / kSide)));
        }
    positions.front() = 0;
    positions.back() = 1;
    return SetBlend(factors.data(), positions.data(), static_cast<INT>(factors.size()));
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
    if (mode < WrapModeTile || mode >= WrapModeClamp)
        return SetStatus(InvalidParameter);
    m_wrap = mode;
    return Ok;
}

cairo_pattern_t* LinearGradientBrush::CreatePattern() const
{
    if (m_initStatus != Ok)
        return nullptr;
    cairo_pattern_t* pPattern = cairo_pattern_create_linear(m_start.X, m_start.Y, m_end.X, m_end.Y);
    if (!m_presetColors.empty()) {
        for (size_t i = 0; i < m_presetColors.size(); ++i)
            AddStop(pPattern, m_positions[i], m_presetColors[i]);
    } else if (!m_factors.empty()) {
        for (size_t i = 0; i < m_factors.size(); ++i)
            AddStop(pPattern, m_positions[i], Mix(m_colors[0], m_colors[1], m_factors[i]));
    } else {
        AddStop(pPattern, 0, m_colors[0]);
        AddStop(pPattern, 1, m_colors[1]);
    }
    ApplyTo(pPattern);
    cairo_extend_t extend = CAIRO_EXTEND_REPEAT;
    if (m_wrap == WrapModeClamp)
        extend = CAIRO_EXTEND_PAD;
    else if (m_wrap != WrapModeTile)
        extend = CAIRO_EXTEND_REFLECT;
    cairo_pattern_set_extend(pPattern, extend);
    return pPattern;
}

} // namespace Gdiplus
