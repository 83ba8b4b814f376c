#pragma once
// View drawing primitives: one figure drawn with the paint tool of input 2 in the area of input 1,
// outlined with its pen or else filled with its brush, before the request passes on. Point lists
// are mapped from the value ranges of inputs 4 to 7 onto the area, number lists from the top and
// bottom values with an optional logarithmic x. User-interface thread.

#include <vector>

#include "components/gui/ViewBase.h"
#include "platform/gdiplus/Pens.h"

class CPaintTool;

// The common steps; a member draws its figure in Figure with the area placed on the graphics.
class CInstViewPrimitive : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;

protected:
    struct SFigure {
        DWORD id;
        Gdiplus::Graphics* pGraphics;
        Gdiplus::PointF origin;
        float step;
        Gdiplus::RectF area;     // grid units
        Gdiplus::RectF placed;   // on the graphics
        const Gdiplus::Pen* pPen;       // one of the two is set
        const Gdiplus::Brush* pBrush;
    };
    virtual void Figure(const SFigure& f) = 0;

    // Input n read as a float, or the default while it has no link.
    float FloatOr(int n, DWORD id, float fallback);
    bool BoolAt(int n, DWORD id);
    // The point list of input 3 placed by the ranges of inputs 4 to 7; false when nothing is drawn.
    bool PlaceInputPoints(const SFigure& f, std::vector<Gdiplus::PointF>& placed);
    // Draws the path with the pen, or with a pen of 0.2 grid units filled by the brush.
    static void StrokePath(const SFigure& f, const Gdiplus::GraphicsPath& path);
    static void OutlineOrFill(const SFigure& f, const Gdiplus::GraphicsPath& path);
};

// Points placed by the ranges of inputs 4 to 7 (left x, right x, top y, bottom y); false when a
// range is zero or not finite, or there are no points.
bool PlacePoints(const std::vector<Gdiplus::PointF>& points, const Gdiplus::RectF& area, const Gdiplus::PointF& origin,
                 float step, float lx, float rx, float ty, float by, std::vector<Gdiplus::PointF>& placed);
// Values placed from left to right between the top value t and the bottom value b; a single value
// sits at the left edge. False when the range is zero or not finite, or there are no values.
bool PlaceValues(const std::vector<float>& values, const Gdiplus::RectF& area, const Gdiplus::PointF& origin,
                 float step, float t, float b, bool bLogX, std::vector<Gdiplus::PointF>& placed);
// The fraction of the width at which value i of n sits.
float GraphFraction(int i, int n, bool bLogX);

// 62: the line from the area's top left to its bottom right.
class CInstViewDrawLine : public CInstViewPrimitive {
public:
    using CInstViewPrimitive::CInstViewPrimitive;

protected:
    void Figure(const SFigure& f) override;
};

// 218 and 219 (built as 219): input 3 corner size (0); rounded when |size| × step is above 0.1 pixel.
class CInstViewDrawRect : public CInstViewPrimitive {
public:
    CInstViewDrawRect(WORD typeId, CInstCustom* pParent, const float* pPosition);

protected:
    void Figure(const SFigure& f) override;
};

// 53 and 98 (built as 98, superseded): input 3 corner size (1), used with its sign.
class CInstViewDrawRoundRect : public CInstViewPrimitive {
public:
    CInstViewDrawRoundRect(WORD typeId, CInstCustom* pParent, const float* pPosition);

protected:
    void Figure(const SFigure& f) override;
};

// 220 and 221 (built as 221): the ellipse inscribed in the area.
class CInstViewDrawEllipse : public CInstViewPrimitive {
public:
    CInstViewDrawEllipse(WORD typeId, CInstCustom* pParent, const float* pPosition);

protected:
    void Figure(const SFigure& f) override;
};

// 109: inputs 3 start angle, 4 sweep angle; a brush fills the arc closed by its chord.
class CInstViewDrawArc : public CInstViewPrimitive {
public:
    using CInstViewPrimitive::CInstViewPrimitive;

protected:
    void Figure(const SFigure& f) override;
};

// 386: inputs 3 start angle, 4 sweep angle.
class CInstViewDrawPie : public CInstViewPrimitive {
public:
    using CInstViewPrimitive::CInstViewPrimitive;

protected:
    void Figure(const SFigure& f) override;
};

// 388: input 3 PointArray, 4 to 7 the ranges, 8 dot size (0.25).
class CInstViewDrawDots : public CInstViewPrimitive {
public:
    using CInstViewPrimitive::CInstViewPrimitive;

protected:
    void Figure(const SFigure& f) override;
};

// 384: input 3 PointArray, 4 to 7 the ranges, 8 curve.
class CInstViewDrawPointLines : public CInstViewPrimitive {
public:
    using CInstViewPrimitive::CInstViewPrimitive;

protected:
    void Figure(const SFigure& f) override;
};

// 642: as 384, closed.
class CInstViewDrawPolygon : public CInstViewPrimitive {
public:
    using CInstViewPrimitive::CInstViewPrimitive;

protected:
    void Figure(const SFigure& f) override;
};

// 387: input 3 FloatArray, 4 top value (1), 5 bottom value (-1), 6 logarithmic x, 7 dot size (0.25).
class CInstViewDrawGraphDots : public CInstViewPrimitive {
public:
    using CInstViewPrimitive::CInstViewPrimitive;

protected:
    void Figure(const SFigure& f) override;
};

// 385: inputs as 387 with 7 curve; a brush fills the area under the graph.
class CInstViewDrawLineGraph : public CInstViewPrimitive {
public:
    using CInstViewPrimitive::CInstViewPrimitive;

protected:
    void Figure(const SFigure& f) override;
};
