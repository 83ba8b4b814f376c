#pragma once
// The affine transform of the drawing layer: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
// Prepending an operation applies it to points before the matrix; appending applies it after.

#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    // The matrix that maps rect onto the parallelogram whose corners are dstplg[0] (top left),
    // dstplg[1] (top right) and dstplg[2] (bottom left). An empty rect gives InvalidParameter.
    Matrix(const RectF& rect, const PointF* dstplg);

    Matrix* Clone() const { return new Matrix(*this); }
    // m11, m12, m21, m22, dx, dy.
    Status GetElements(REAL* m) const;
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    REAL OffsetX() const { return m_m[4]; }
    REAL OffsetY() const { return m_m[5]; }
    Status Reset();

    Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL scaleX, REAL scaleY, MatrixOrder order = MatrixOrderPrepend);
    // Degrees; positive turns the x axis towards the y axis (clockwise with y down).
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
    Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
    // A singular matrix stays as it is and gives InvalidParameter.
    Status Invert();

    Status TransformPoints(PointF* pts, INT count = 1) const;
    // Without the offset.
    Status TransformVectors(PointF* pts, INT count = 1) const;

    BOOL IsInvertible() const;
    BOOL IsIdentity() const;
    BOOL Equals(const Matrix* matrix) const;
    Status GetLastStatus() const;

private:
    Status SetStatus(Status status) const;
    void Combine(const REAL* other, MatrixOrder order);

    REAL m_m[6] = {1, 0, 0, 1, 0, 0};
    mutable Status m_lastResult = Ok;
};

} // namespace Gdiplus
