#pragma once
// Paths of the drawing layer: figures of lines and cubic Bezier segments (arcs and ellipses are
// stored as Beziers), each open or closed. Lines, arcs and Beziers continue the open figure, joined to
// its last point; rectangles, ellipses, polygons and pies are closed figures of their own.

#include <vector>

#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"

typedef struct _cairo cairo_t;

namespace Gdiplus {

class Matrix;
class Pen;

// Points and types of a path together; GetPathData fills it.
struct PathData {
    INT Count = 0;
    std::vector<PointF> Points;
    std::vector<BYTE> Types;
};

// The most points a path takes: every adding call that would pass it gives InvalidParameter.
constexpr INT kMaxPathPoints = 16 * 1024 * 1024;

class GraphicsPath {
public:
    explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
    // points and types as GetPathPoints and GetPathTypes give them. A sequence no path would hold
    // (no start first, Bezier runs not in threes, unknown type bits) leaves the path empty and its
    // status InvalidParameter.
    GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);

    GraphicsPath* Clone() const { return new GraphicsPath(*this); }
    Status GetLastStatus() const;
    Status Reset();
    FillMode GetFillMode() const { return m_fillMode; }
    Status SetFillMode(FillMode fillMode);

    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();

    Status AddLine(const PointF& pt1, const PointF& pt2);
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLines(const PointF* points, INT count);
    // Angles in degrees, clockwise from the x axis; a sweep beyond a full turn is one full turn.
    Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
    Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    // 3n + 1 points: a start and n segments of two control points and an end.
    Status AddBeziers(const PointF* points, INT count);
    Status AddRectangle(const RectF& rect);
    Status AddRectangles(const RectF* rects, INT count);
    Status AddEllipse(const RectF& rect);
    Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
    Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddPolygon(const PointF* points, INT count);
    // connect joins the first figure of addingPath to the open figure of this path.
    Status AddPath(const GraphicsPath* addingPath, BOOL connect);
    // Cardinal splines: one Bezier per segment through consecutive points; tension 0.5 unless given,
    // 0 giving straight segments. The offset form adds only numberOfSegments segments from point
    // offset of the spline through all the points.
    Status AddCurve(const PointF* points, INT count);
    Status AddCurve(const PointF* points, INT count, REAL tension);
    Status AddCurve(const PointF* points, INT count, INT offset, INT numberOfSegments, REAL tension);
    Status AddClosedCurve(const PointF* points, INT count);
    Status AddClosedCurve(const PointF* points, INT count, REAL tension);

    // Replaces every Bezier by lines within flatness of it, after matrix.
    Status Flatten(const Matrix* matrix = nullptr, REAL flatness = 0.25f);
    // Replaces the path by the outline of what the pen would draw of it (after matrix), filled
    // with the winding rule.
    Status Widen(const Pen* pen, const Matrix* matrix = nullptr, REAL flatness = 0.25f);
    // Replaces the path by the outline of the union of its figures (after matrix): one closed
    // figure per separate piece and per hole.
    Status Outline(const Matrix* matrix = nullptr, REAL flatness = 0.25f);

    Status Transform(const Matrix* matrix);
    // The smallest rectangle around the path after matrix, widened by half the pen's width.
    Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    // Inside the fill, or on the pen's stroke; graphics is accepted and not used.
    BOOL IsVisible(const PointF& point, const Graphics* graphics = nullptr) const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* graphics = nullptr) const;
    BOOL IsOutlineVisible(const PointF& point, const Pen* pen, const Graphics* graphics = nullptr) const;

    INT GetPointCount() const { return static_cast<INT>(m_points.size()); }
    Status GetPathPoints(PointF* points, INT count) const;
    Status GetPathTypes(BYTE* types, INT count) const;
    Status GetPathData(PathData* pathData) const;
    Status GetLastPoint(PointF* lastPoint) const;

    // For the drawing layer: appends the figures to cr's path in its current user space.
    void AppendToCairo(cairo_t* cr) const;
    const std::vector<PointF>& Points() const { return m_points; }
    const std::vector<BYTE>& Types() const { return m_types; }
    // The figures as polylines (Beziers flattened within flatness), each with whether it is closed.
    std::vector<std::pair<std::vector<PointF>, bool>> Polylines(REAL flatness) const;

private:
    Status SetStatus(Status status) const;
    // Starts a figure at pt, or joins pt to the open one.
    void ContinueAt(const PointF& pt);
    void AppendArcSegments(const RectF& rect, REAL startAngle, REAL sweepAngle);
    void Push(const PointF& pt, BYTE type);
    // Whether adding count points keeps the path within kMaxPathPoints.
    bool Room(INT count) const;
    void AppendCurve(const PointF* points, INT count, INT offset, INT segments, REAL tension, bool closed);

    std::vector<PointF> m_points;
    std::vector<BYTE> m_types;
    FillMode m_fillMode;
    bool m_bNewFigure = true;
    mutable Status m_lastResult = Ok;
};

// The Bezier points of an arc: a start point then three per segment. Angles as AddArc takes them.
std::vector<PointF> ArcBezierPoints(const RectF& rect, REAL startAngle, REAL sweepAngle);

} // namespace Gdiplus
