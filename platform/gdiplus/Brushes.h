#pragma once
// Brushes of the drawing layer: what a fill paints with. A brush whose construction failed keeps
// that status and fills nothing.

#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"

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

    Brush* Clone() const override { return new LinearGradientBrush(*this); }
    // Two colours.
    Status GetLinearColors(Color* colors) const;
    Status SetLinearColors(const Color& color1, const Color& color2);
    Status GetRectangle(RectF* rect) const;
    Status SetWrapMode(WrapMode mode);
    WrapMode GetWrapMode() const { return m_wrap; }
    cairo_pattern_t* CreatePattern() const override;

private:
    PointF m_start, m_end;
    Color m_colors[2];
    RectF m_rect;
    WrapMode m_wrap = WrapModeTile;
};

} // namespace Gdiplus
