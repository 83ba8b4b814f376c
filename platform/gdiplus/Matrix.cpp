#include "platform/gdiplus/Matrix.h"

#include <cmath>
#include <numbers>

namespace Gdiplus {

namespace {

// a then b, as row vectors: [x y 1] a b.
void Product(const REAL* a, const REAL* b, REAL* out)
{
    const double r[6] = {
        double(a[0]) * b[0] + double(a[1]) * b[2],
        double(a[0]) * b[1] + double(a[1]) * b[3],
        double(a[2]) * b[0] + double(a[3]) * b[2],
        double(a[2]) * b[1] + double(a[3]) * b[3],
        double(a[4]) * b[0] + double(a[5]) * b[2] + b[4],
        double(a[4]) * b[1] + double(a[5]) * b[3] + b[5],
    };
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<REAL>(r[i]);
}

bool AllFinite(const REAL* m, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

} // namespace

Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_m{m11, m12, m21, m22, dx, dy} {}

Matrix::Matrix(const RectF& rect, const PointF* dstplg)
{
    if (!dstplg || rect.Width == 0 || rect.Height == 0) {
        SetStatus(InvalidParameter);
        return;
    }
    // Unit square to the parallelogram, after the rect to the unit square.
    const REAL toUnit[6] = {1 / rect.Width, 0, 0, 1 / rect.Height, -rect.X / rect.Width, -rect.Y / rect.Height};
    const REAL toPlg[6] = {dstplg[1].X - dstplg[0].X, dstplg[1].Y - dstplg[0].Y, dstplg[2].X - dstplg[0].X,
                           dstplg[2].Y - dstplg[0].Y, dstplg[0].X,               dstplg[0].Y};
    Product(toUnit, toPlg, m_m);
}

Status Matrix::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status Matrix::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status Matrix::GetElements(REAL* m) const
{
    if (!m)
        return SetStatus(InvalidParameter);
    for (int i = 0; i < 6; ++i)
        m[i] = m_m[i];
    return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    const REAL m[6] = {m11, m12, m21, m22, dx, dy};
    if (!AllFinite(m, 6))
        return SetStatus(InvalidParameter);
    for (int i = 0; i < 6; ++i)
        m_m[i] = m[i];
    return Ok;
}

Status Matrix::Reset()
{
    return SetElements(1, 0, 0, 1, 0, 0);
}

void Matrix::Combine(const REAL* other, MatrixOrder order)
{
    if (order == MatrixOrderAppend)
        Product(m_m, other, m_m);
    else
        Product(other, m_m, m_m);
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    const Matrix copy = *matrix;   // matrix may be this
    Combine(copy.m_m, order);
    return Ok;
}

Status Matrix::Translate(REAL offsetX, REAL offsetY, MatrixOrder order)
{
    const REAL t[6] = {1, 0, 0, 1, offsetX, offsetY};
    if (!AllFinite(t, 6))
        return SetStatus(InvalidParameter);
    Combine(t, order);
    return Ok;
}

Status Matrix::Scale(REAL scaleX, REAL scaleY, MatrixOrder order)
{
    const REAL s[6] = {scaleX, 0, 0, scaleY, 0, 0};
    if (!AllFinite(s, 6))
        return SetStatus(InvalidParameter);
    Combine(s, order);
    return Ok;
}

Status Matrix::Rotate(REAL angle, MatrixOrder order)
{
    return RotateAt(angle, PointF(0, 0), order);
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order)
{
    if (!std::isfinite(angle))
        return SetStatus(InvalidParameter);
    const double a = std::fmod(double(angle), 360.0) * std::numbers::pi / 180.0;
    // Exact values at the quarter turns keep rotated rectangles on whole pixels.
    double c = std::cos(a), s = std::sin(a);
    if (std::fabs(c) < 1e-12)
        c = 0;
    if (std::fabs(s) < 1e-12)
        s = 0;
    const double cx = center.X, cy = center.Y;
    const REAL r[6] = {static_cast<REAL>(c), static_cast<REAL>(s), static_cast<REAL>(-s), static_cast<REAL>(c),
                       static_cast<REAL>(cx - c * cx + s * cy), static_cast<REAL>(cy - s * cx - c * cy)};
    Combine(r, order);
    return Ok;
}

Status Matrix::Shear(REAL shearX, REAL shearY, MatrixOrder order)
{
    const REAL s[6] = {1, shearY, shearX, 1, 0, 0};
    if (!AllFinite(s, 6))
        return SetStatus(InvalidParameter);
    Combine(s, order);
    return Ok;
}

Status Matrix::Invert()
{
    const double det = double(m_m[0]) * m_m[3] - double(m_m[1]) * m_m[2];
    if (det == 0 || !std::isfinite(det))
        return SetStatus(InvalidParameter);
    const double a = m_m[0], b = m_m[1], c = m_m[2], d = m_m[3], e = m_m[4], f = m_m[5];
    const double r[6] = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    for (int i = 0; i < 6; ++i)
        m_m[i] = static_cast<REAL>(r[i]);
    return Ok;
}

Status Matrix::TransformPoints(PointF* pts, INT count) const
{
    if (!pts || count <= 0)
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        pts[i].X = static_cast<REAL>(m_m[0] * x + m_m[2] * y + m_m[4]);
        pts[i].Y = static_cast<REAL>(m_m[1] * x + m_m[3] * y + m_m[5]);
    }
    return Ok;
}

Status Matrix::TransformVectors(PointF* pts, INT count) const
{
    if (!pts || count <= 0)
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        pts[i].X = static_cast<REAL>(m_m[0] * x + m_m[2] * y);
        pts[i].Y = static_cast<REAL>(m_m[1] * x + m_m[3] * y);
    }
    return Ok;
}

BOOL Matrix::IsInvertible() const
{
    const double det = double(m_m[0]) * m_m[3] - double(m_m[1]) * m_m[2];
    return det != 0 && std::isfinite(det);
}

BOOL Matrix::IsIdentity() const
{
    return m_m[0] == 1 && m_m[1] == 0 && m_m[2] == 0 && m_m[3] == 1 && m_m[4] == 0 && m_m[5] == 0;
}

BOOL Matrix::Equals(const Matrix* matrix) const
{
    if (!matrix)
        return FALSE;
    for (int i = 0; i < 6; ++i)
        if (m_m[i] != matrix->m_m[i])
            return FALSE;
    return TRUE;
}

} // namespace Gdiplus
