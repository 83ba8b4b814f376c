#pragma once
// Pens of the drawing layer: colour or brush, width in world units (0 draws one device pixel wide),
// joins, caps and dashes. Dash lengths are multiples of the width. A pen whose construction failed
// keeps that status and draws nothing.

#include <memory>
#include <vector>

#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"

typedef struct _cairo cairo_t;

namespace Gdiplus {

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
    // Both ends take the start cap when the two differ; the dash cap rounds dashes when round.
    Status SetStartCap(LineCap startCap);
    Status SetEndCap(LineCap endCap);
    Status SetDashCap(DashCap dashCap);
    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    DashCap GetDashCap() const { return m_dashCap; }
    Status SetAlignment(PenAlignment alignment);
    PenAlignment GetAlignment() const { return m_alignment; }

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
    // Sets source, line width, joins, caps and dashes on cr for a stroke in its current user space;
    // lineWidth overrides the pen's width when not negative. False when the pen cannot draw.
    bool ApplyToCairo(cairo_t* cr, double lineWidth = -1) const;

private:
    Status SetStatus(Status status) const;
    std::vector<REAL> DashLengths() const;

    Color m_color;
    std::unique_ptr<Brush> m_pBrush;   // null: m_color
    REAL m_width = 1;
    LineJoin m_join = LineJoinMiter;
    REAL m_miterLimit = 10;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    DashCap m_dashCap = DashCapFlat;
    PenAlignment m_alignment = PenAlignmentCenter;
    DashStyle m_dashStyle = DashStyleSolid;
    std::vector<REAL> m_customDashes;
    REAL m_dashOffset = 0;
    Status m_initStatus = Ok;
    mutable Status m_lastResult = Ok;
};

} // namespace Gdiplus
