#pragma once
// Brushes of the drawing layer: what a fill paints with. A brush whose construction failed keeps
// that status and fills nothing.

#include <memory>
#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/Matrix.h"

typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _cairo cairo_t;

namespace Gdiplus {
class GraphicsPath;
class ImageAttributes;
}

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
    // The same for a fill on cr (brushes that depend on the device take it from cr's matrix).
    virtual cairo_pattern_t* CreatePatternFor(cairo_t* cr) const;

protected:
    explicit Brush(BrushType type) : m_type(type) {}
    Brush(const Brush&) = default;
    Brush& operator=(const Brush&) = default;
    Status SetStatus(Status status) const;

    BrushType m_type;
    Status m_initStatus = Ok;
    mutable Status m_lastResult = Ok;
};

// The brush transform shared by the brushes that have one.
class BrushTransform {
public:
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

protected:
    Status SetChecked(const Matrix& matrix);
    // Sets the pattern's matrix to the inverse of the transform after `inner` (pattern space to brush space).
    void ApplyTo(cairo_pattern_t* pPattern, const Matrix* inner = nullptr) const;

    Matrix m_transform;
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
class LinearGradientBrush : public Brush, public BrushTransform {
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

    cairo_pattern_t* CreatePattern() const override;

private:

    PointF m_start, m_end;
    Color m_colors[2];
    RectF m_rect;
    WrapMode m_wrap = WrapModeTile;
    std::vector<REAL> m_factors, m_positions;   // the blend; empty: straight from one colour to the other
    std::vector<Color> m_presetColors;          // with m_positions when not empty
};

// An image repeated (tile), mirrored (the flip modes) or drawn once (clamp) from the world origin.
class TextureBrush : public Brush, public BrushTransform {
public:
    TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
    // Only the part of the image in dstRect (image pixels).
    TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect);
    TextureBrush(Image* image, const RectF& dstRect, const ImageAttributes* imageAttributes = nullptr);

    Brush* Clone() const override { return new TextureBrush(*this); }
    // A copy the caller deletes; null when the brush failed.
    Image* GetImage() const;
    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return m_wrap; }
    cairo_pattern_t* CreatePattern() const override;

private:
    std::shared_ptr<const Bitmap> m_pImage;   // premultiplied copy
    WrapMode m_wrap = WrapModeTile;
};

enum HatchStyle {
    HatchStyleHorizontal = 0,
    HatchStyleVertical = 1,
    HatchStyleForwardDiagonal = 2,
    HatchStyleBackwardDiagonal = 3,
    HatchStyleCross = 4,
    HatchStyleDiagonalCross = 5,
    HatchStyle05Percent = 6,
    HatchStyle10Percent = 7,
    HatchStyle20Percent = 8,
    HatchStyle25Percent = 9,
    HatchStyle30Percent = 10,
    HatchStyle40Percent = 11,
    HatchStyle50Percent = 12,
    HatchStyle60Percent = 13,
    HatchStyle70Percent = 14,
    HatchStyle75Percent = 15,
    HatchStyle80Percent = 16,
    HatchStyle90Percent = 17,
    HatchStyleLightDownwardDiagonal = 18,
    HatchStyleLightUpwardDiagonal = 19,
    HatchStyleDarkDownwardDiagonal = 20,
    HatchStyleDarkUpwardDiagonal = 21,
    HatchStyleWideDownwardDiagonal = 22,
    HatchStyleWideUpwardDiagonal = 23,
    HatchStyleLightVertical = 24,
    HatchStyleLightHorizontal = 25,
    HatchStyleNarrowVertical = 26,
    HatchStyleNarrowHorizontal = 27,
    HatchStyleDarkVertical = 28,
    HatchStyleDarkHorizontal = 29,
    HatchStyleDashedDownwardDiagonal = 30,
    HatchStyleDashedUpwardDiagonal = 31,
    HatchStyleDashedHorizontal = 32,
    HatchStyleDashedVertical = 33,
    HatchStyleSmallConfetti = 34,
    HatchStyleLargeConfetti = 35,
    HatchStyleZigZag = 36,
    HatchStyleWave = 37,
    HatchStyleDiagonalBrick = 38,
    HatchStyleHorizontalBrick = 39,
    HatchStyleWeave = 40,
    HatchStylePlaid = 41,
    HatchStyleDivot = 42,
    HatchStyleDottedGrid = 43,
    HatchStyleDottedDiamond = 44,
    HatchStyleShingle = 45,
    HatchStyleTrellis = 46,
    HatchStyleSphere = 47,
    HatchStyleSmallGrid = 48,
    HatchStyleSmallCheckerBoard = 49,
    HatchStyleLargeCheckerBoard = 50,
    HatchStyleOutlinedDiamond = 51,
    HatchStyleSolidDiamond = 52,
};

// An 8 x 8 pattern of two colours anchored at device pixel (0, 0), whatever the world transform.
class HatchBrush : public Brush {
public:
    HatchBrush(HatchStyle hatchStyle, const Color& foreColor, const Color& backColor = Color());
    Brush* Clone() const override { return new HatchBrush(*this); }
    HatchStyle GetHatchStyle() const { return m_style; }
    Status GetForegroundColor(Color* color) const;
    Status GetBackgroundColor(Color* color) const;
    cairo_pattern_t* CreatePattern() const override;
    cairo_pattern_t* CreatePatternFor(cairo_t* cr) const override;

private:
    HatchStyle m_style;
    Color m_fore, m_back;
};

// Colours blended from a centre point out to a boundary: along each ray from the centre, the
// boundary's colour where the ray meets it.
class PathGradientBrush : public Brush, public BrushTransform {
public:
    PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode = WrapModeClamp);
    explicit PathGradientBrush(const GraphicsPath* path);

    Brush* Clone() const override { return new PathGradientBrush(*this); }
    Status GetCenterColor(Color* color) const;
    Status SetCenterColor(const Color& color);
    Status GetCenterPoint(PointF* point) const;
    Status SetCenterPoint(const PointF& point);
    // One colour per boundary point; fewer repeat the last, more are refused.
    Status SetSurroundColors(const Color* colors, INT* count);
    Status GetSurroundColors(Color* colors, INT* count) const;
    INT GetSurroundColorCount() const { return static_cast<INT>(m_surround.size()); }
    INT GetPointCount() const { return static_cast<INT>(m_boundary.size()); }
    Status GetRectangle(RectF* rect) const;
    // The inner area, scaled from the boundary about the centre, that has the centre colour.
    Status SetFocusScales(REAL xScale, REAL yScale);
    Status GetFocusScales(REAL* xScale, REAL* yScale) const;
    // Positions run from the boundary (0) to the centre (1); factors towards the centre colour.
    Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count);
    Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);
    Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);
    Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);
    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return m_wrap; }

    cairo_pattern_t* CreatePattern() const override;
    cairo_pattern_t* CreatePatternFor(cairo_t* cr) const override;

private:
    void Init(std::vector<PointF> boundary);
    // The colour at fraction f from the boundary (0) to the centre (1), given the boundary colour.
    ARGB ColorAt(double f, const Color& edge) const;

    std::vector<PointF> m_boundary;
    std::vector<Color> m_surround{Color(255, 255, 255, 255)};
    Color m_center{255, 0, 0, 0};
    PointF m_centerPoint;
    REAL m_focusX = 0, m_focusY = 0;
    std::vector<REAL> m_factors, m_positions;
    std::vector<Color> m_presetColors;
    WrapMode m_wrap = WrapModeClamp;
};

} // namespace Gdiplus