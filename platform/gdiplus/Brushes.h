#pragma once
// Brushes of the drawing layer: what a fill paints with. A brush whose construction failed keeps
// that status and fills nothing.

#include <vector>

#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/Matrix.h"

typedef struct _cairo_pattern cairo_pattern_t;

namespace Gdiplus {

class Brush {
public:
    virtual ~Brush();
    virtual Brush* Clone() const = 0;
    BrushType GetType() const { return m_type; }
    Status GetLastStatus() const;

    // For the drawing layer: Ok when the brush can paint.
    Status GetInitStatus() const { return m_initStatus; }
    // A new cairo source for this brush, in the user space of the fill; the caller destroys it.
    // Null when the brush failed.
    virtual cairo_pattern_t* CreatePattern() const = 0;

protected:
    explicit Brush(BrushType type) : m_type(type) {}
    Brush(const Brush&) = default;
    Brush& operator=(const Brush&) = default;
    Status SetStatus(Status status) const;

    BrushType m_type;
    Status m_initStatus = Ok;
    mutable Status m_lastResult = Ok;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), m_color(color) {}
    Brush* Clone() const override { return new SolidBrush(*this); }
    Status GetColor(Color* color) const;
    Status SetColor(const Color& color);
    cairo_pattern_t* CreatePattern() const override;

private:
    Color m_color;
};

// Two colours blended along a line and repeated beyond it (WrapModeTile) or mirrored (the flip modes).
class LinearGradientBrush : public Brush {
public:
    // The first colour at point1, the second at point2. Equal points give InvalidParameter.
    LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1, const Color& color2);
    // Across the rectangle: left to right, top to bottom, or corner to corner (the diagonal modes keep
    // the middle colour on the other diagonal). An empty rectangle gives InvalidParameter.
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
    // Across the rectangle at angle degrees clockwise from the x axis, from the corner it meets first
    // to the one it meets last; a scalable angle is stretched with the rectangle's sides.
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                        BOOL isAngleScalable = FALSE);

    Brush* Clone() const override { return new LinearGradientBrush(*this); }
    // Two colours.
    Status GetLinearColors(Color* colors) const;
    Status SetLinearColors(const Color& color1, const Color& color2);
    Status GetRectangle(RectF* rect) const;
    // Clamp gives InvalidParameter: a linear gradient repeats or mirrors.
    Status SetWrapMode(WrapMode mode);
    WrapMode GetWrapMode() const { return m_wrap; }

    // How far towards the second colour (factors, 0 to 1) at positions from 0 to 1 along the
    // gradient, the first position 0 and the last 1. Replaces any preset colours.
    Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count);
    INT GetBlendCount() const { return static_cast<INT>(m_factors.size()); }
    Status GetBlend(REAL* blendFactors, REAL* blendPositions, INT count) const;
    // Colours at positions, as SetBlend takes them; they replace the two colours' blend.
    Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);
    INT GetInterpolationColorCount() const { return static_cast<INT>(m_presetColors.size()); }
    Status GetInterpolationColors(Color* presetColors, REAL* blendPositions, INT count) const;
    // The second colour (times scale) at focus, falling off linearly or along a bell to both ends.
    Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);
    Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);

    // The brush transform maps the gradient in world space.
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

    cairo_pattern_t* CreatePattern() const override;

private:
    Status SetTransformChecked(const Matrix& matrix);

    PointF m_start, m_end;
    Color m_colors[2];
    RectF m_rect;
    WrapMode m_wrap = WrapModeTile;
    std::vector<REAL> m_factors, m_positions;   // the blend; empty: straight from one colour to the other
    std::vector<Color> m_presetColors;          // with m_positions when not empty
    Matrix m_transform;
};

} // namespace Gdiplus
