#pragma once
// Pens of the drawing layer: colour or brush, width in world units (0 draws one device pixel wide),
// joins, caps and dashes. Dash lengths are multiples of the width. A pen whose construction failed
// keeps that status and draws nothing.

#include <memory>
#include <vector>

#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Matrix.h"

typedef struct _cairo cairo_t;

namespace Gdiplus {

// A line end drawn from paths: the fill path is filled and the stroke path stroked, both in a space
// where y runs outwards along the line from its end point and one unit is the pen width times the
// width scale. The line is cut back by the base inset (in the same units) and ends with the base cap.
class CustomLineCap {
public:
    // At least one path; neither gives InvalidParameter.
    CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, LineCap baseCap = LineCapFlat,
                  REAL baseInset = 0);
    virtual ~CustomLineCap();
    virtual CustomLineCap* Clone() const { return new CustomLineCap(*this); }
    Status GetLastStatus() const;

    Status SetStrokeCaps(LineCap startCap, LineCap endCap);
    Status GetStrokeCaps(LineCap* startCap, LineCap* endCap) const;
    Status SetStrokeJoin(LineJoin lineJoin);
    LineJoin GetStrokeJoin() const { return m_strokeJoin; }
    Status SetBaseCap(LineCap baseCap);
    LineCap GetBaseCap() const { return m_baseCap; }
    Status SetBaseInset(REAL inset);
    REAL GetBaseInset() const { return m_baseInset; }
    Status SetWidthScale(REAL widthScale);
    REAL GetWidthScale() const { return m_widthScale; }

    // For the drawing layer.
    Status GetInitStatus() const { return m_initStatus; }
    const GraphicsPath& GetFillPath() const { return m_fill; }
    const GraphicsPath& GetStrokePath() const { return m_stroke; }

protected:
    CustomLineCap(const CustomLineCap&) = default;
    Status SetStatus(Status status) const;

private:
    GraphicsPath m_fill, m_stroke;
    LineCap m_baseCap = LineCapFlat;
    REAL m_baseInset = 0;
    REAL m_widthScale = 1;
    LineCap m_strokeStartCap = LineCapFlat, m_strokeEndCap = LineCapFlat;
    LineJoin m_strokeJoin = LineJoinMiter;
    Status m_initStatus = Ok;
    mutable Status m_lastResult = Ok;
};

// A triangular arrow head, height long and width wide in pen widths, its tip on the line's end;
// filled, or outlined. The line stops at the head's base.
class AdjustableArrowCap : public CustomLineCap {
public:
    AdjustableArrowCap(REAL height, REAL width, BOOL isFilled = TRUE);
    CustomLineCap* Clone() const override { return new AdjustableArrowCap(*this); }

private:
    AdjustableArrowCap(const GraphicsPath& head, REAL height, BOOL isFilled);
};

class Pen {
public:
    Pen(const Color& color, REAL width = 1.0f);
    // The pen paints with a copy of the brush. A null or failed brush fails the pen.
    Pen(const Brush* brush, REAL width = 1.0f);
    Pen(const Pen& other);
    Pen& operator=(const Pen& other);
    ~Pen();

    Pen* Clone() const { return new Pen(*this); }
    Status GetLastStatus() const;

    Status SetColor(const Color& color);
    // WrongState when the pen paints with a brush that is not solid.
    Status GetColor(Color* color) const;
    Status SetBrush(const Brush* brush);
    // A new copy of what the pen paints with; the caller deletes it.
    Brush* GetBrush() const;

    // Negative widths give InvalidParameter.
    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }

    Status SetLineJoin(LineJoin lineJoin);
    LineJoin GetLineJoin() const { return m_join; }
    Status SetMiterLimit(REAL miterLimit);
    REAL GetMiterLimit() const { return m_miterLimit; }
    // Flat, square, round and triangle extend the line; the anchors are shapes centred on the end
    // (the arrow's tip at the end). The dash cap shapes the ends of every dash.
    Status SetStartCap(LineCap startCap);
    Status SetEndCap(LineCap endCap);
    Status SetDashCap(DashCap dashCap);
    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    DashCap GetDashCap() const { return m_dashCap; }
    // The pen keeps a copy; null takes the custom cap away (the end goes back to flat).
    Status SetCustomStartCap(const CustomLineCap* customCap);
    Status SetCustomEndCap(const CustomLineCap* customCap);
    Status GetCustomStartCap(CustomLineCap* customCap) const;
    Status GetCustomEndCap(CustomLineCap* customCap) const;
    // Inset keeps the stroke inside closed figures; open figures are stroked centred.
    Status SetAlignment(PenAlignment alignment);
    PenAlignment GetAlignment() const { return m_alignment; }
    PenType GetPenType() const;

    // The pen transform shapes the pen's stroke and brush (not the path) before the world transform.
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

    Status SetDashStyle(DashStyle dashStyle);
    DashStyle GetDashStyle() const { return m_dashStyle; }
    // Lengths, all above zero, of dashes and gaps in turn; sets DashStyleCustom.
    Status SetDashPattern(const REAL* dashArray, INT count);
    INT GetDashPatternCount() const;
    Status GetDashPattern(REAL* dashArray, INT count) const;
    Status SetDashOffset(REAL dashOffset);
    REAL GetDashOffset() const { return m_dashOffset; }

    // For the drawing layer: Ok when the pen can draw.
    Status GetInitStatus() const { return m_initStatus; }
    const Matrix& PenMatrix() const { return m_transform; }
    const CustomLineCap* CustomCap(bool bStart) const { return (bStart ? m_pStartCustom : m_pEndCustom).get(); }
    // Whether cairo's own stroke draws this pen (same plain caps at both ends, no inset, dash caps
    // cairo has); else the layer builds the ends itself.
    bool IsPlainStroke() const;
    // What the pen adds at an open figure's end at point `end`, the line running outwards along the
    // unit vector dir: shapes to fill and to stroke (world units), and how far the line is cut back.
    struct EndShapes {
        GraphicsPath fill{FillModeWinding};
        GraphicsPath stroke;
        LineCap strokeStartCap = LineCapFlat, strokeEndCap = LineCapFlat;
        LineJoin strokeJoin = LineJoinMiter;
        REAL cutBack = 0;
    };
    EndShapes EndShapesAt(bool bStart, const PointF& end, const PointF& dir) const;
    // Sets source, line width, joins, caps and dashes on cr for a stroke in its current user space;
    // lineWidth overrides the pen's width when not negative. False when the pen cannot draw.
    bool ApplyToCairo(cairo_t* cr, double lineWidth = -1) const;

private:
    Status SetStatus(Status status) const;
    Status SetTransformChecked(const Matrix& matrix);

public:
    // For the drawing layer: the dash and gap lengths in multiples of the width; empty when solid.
    std::vector<REAL> DashLengths() const;

private:

    Color m_color;
    std::unique_ptr<Brush> m_pBrush;   // null: m_color
    REAL m_width = 1;
    LineJoin m_join = LineJoinMiter;
    REAL m_miterLimit = 10;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    DashCap m_dashCap = DashCapFlat;
    std::shared_ptr<const CustomLineCap> m_pStartCustom, m_pEndCustom;
    Matrix m_transform;
    PenAlignment m_alignment = PenAlignmentCenter;
    DashStyle m_dashStyle = DashStyleSolid;
    std::vector<REAL> m_customDashes;
    REAL m_dashOffset = 0;
    Status m_initStatus = Ok;
    mutable Status m_lastResult = Ok;
};

} // namespace Gdiplus
