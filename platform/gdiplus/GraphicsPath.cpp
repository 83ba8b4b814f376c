#include "platform/gdiplus/GraphicsPath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdiplus/Matrix.h"
#include "platform/gdiplus/Pens.h"

namespace Gdiplus {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The most points an arc or ellipse adds: four quarter turns and a start.
constexpr INT kArcRoom = 13;

bool Finite(REAL v) { return std::isfinite(v); }
bool Finite(const PointF& p) { return Finite(p.X) && Finite(p.Y); }
bool Finite(const RectF& r) { return Finite(r.X) && Finite(r.Y) && Finite(r.Width) && Finite(r.Height); }

bool AllFinite(const PointF* points, INT count)
{
    for (INT i = 0; i < count; ++i)
        if (!Finite(points[i]))
            return false;
    return true;
}

// The parameter t of the ellipse point (rx cos t, ry sin t) that lies on the ray at angle a from
// the centre, taken within half a turn of a so that a sweep keeps its turns.
double EllipseParameter(double a, double rx, double ry)
{
    // A circle's parameter is its angle.
    if (rx == ry && rx > 0)
        return a;
    double t = std::atan2(rx * std::sin(a), ry * std::cos(a));
    double d = std::remainder(t - a, 2 * std::numbers::pi);
    return a + d;
}

// A scratch context for hit tests and extents.
struct ScratchCairo {
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(pSurface);
    ~ScratchCairo()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(pSurface);
    }
};

// Each figure opens with a start point, Bezier points come in threes after a point, a close mark
// ends a figure, and no bits but the close and marker bits stand beside the type.
bool ValidTypes(const BYTE* types, INT count)
{
    int bezierRun = 0;   // Bezier points since the last whole segment
    bool open = false;   // a figure has begun
    for (INT i = 0; i < count; ++i) {
        const BYTE t = types[i];
        if (t & ~(PathPointTypePathTypeMask | PathPointTypePathMarker | PathPointTypeCloseSubpath))
            return false;
        const BYTE kind = t & PathPointTypePathTypeMask;
        if (kind == PathPointTypeStart) {
            if (bezierRun != 0)
                return false;
            open = true;
        } else if (!open || (kind != PathPointTypeLine && kind != PathPointTypeBezier)) {
            return false;
        } else if (kind == PathPointTypeBezier) {
            bezierRun = (bezierRun + 1) % 3;
        } else if (bezierRun != 0) {
            return false;
        }
        if (t & PathPointTypeCloseSubpath) {
            if (bezierRun != 0)
                return false;
            open = false;
        }
    }
    return bezierRun == 0;
}

} // namespace

std::vector<PointF> ArcBezierPoints(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    std::vector<PointF> points;
    const double rx = std::fabs(rect.Width) / 2, ry = std::fabs(rect.Height) / 2;
    const double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
    const double sweep = std::clamp(double(sweepAngle), -360.0, 360.0);
    const double a0 = double(startAngle) * kDegree;
    const double t0 = EllipseParameter(a0, rx, ry);
    // A full turn returns exactly to its start.
    const double t1 = std::fabs(sweep) == 360.0 ? t0 + sweep * kDegree
                                                : EllipseParameter(a0 + sweep * kDegree, rx, ry);
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(t1 - t0) / (std::numbers::pi / 2) - 1e-9)));
    const double step = (t1 - t0) / n;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    points.reserve(1 + 3 * static_cast<size_t>(n));
    double ca = std::cos(t0), sa = std::sin(t0);
    points.emplace_back(static_cast<REAL>(cx + rx * ca), static_cast<REAL>(cy + ry * sa));
    for (int i = 0; i < n; ++i) {
        const double tb = (i == n - 1) ? t1 : t0 + step * (i + 1);
        const double cb = std::cos(tb), sb = std::sin(tb);
        points.emplace_back(static_cast<REAL>(cx + rx * ca - k * rx * sa), static_cast<REAL>(cy + ry * sa + k * ry * ca));
        points.emplace_back(static_cast<REAL>(cx + rx * cb + k * rx * sb), static_cast<REAL>(cy + ry * sb - k * ry * cb));
        points.emplace_back(static_cast<REAL>(cx + rx * cb), static_cast<REAL>(cy + ry * sb));
        ca = cb, sa = sb;
    }
    return points;
}

GraphicsPath::GraphicsPath(FillMode fillMode) : m_fillMode(fillMode)
{
    if (fillMode != FillModeAlternate && fillMode != FillModeWinding) {
        m_fillMode = FillModeAlternate;
        SetStatus(InvalidParameter);
    }
}

GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode)
    : GraphicsPath(fillMode)
{
    if (!points || !types || count <= 0 || count > kMaxPathPoints || !AllFinite(points, count) ||
        !ValidTypes(types, count)) {
        SetStatus(InvalidParameter);
        return;
    }
    m_points.assign(points, points + count);
    m_types.assign(types, types + count);
    m_bNewFigure = (types[count - 1] & PathPointTypeCloseSubpath) != 0;
}

Status GraphicsPath::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status GraphicsPath::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status GraphicsPath::Reset()
{
    m_points.clear();
    m_types.clear();
    m_fillMode = FillModeAlternate;
    m_bNewFigure = true;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode fillMode)
{
    if (fillMode != FillModeAlternate && fillMode != FillModeWinding)
        return SetStatus(InvalidParameter);
    m_fillMode = fillMode;
    return Ok;
}

bool GraphicsPath::Room(INT count) const
{
    return count >= 0 && count <= kMaxPathPoints && m_points.size() + size_t(count) <= size_t(kMaxPathPoints);
}

void GraphicsPath::Push(const PointF& pt, BYTE type)
{
    m_points.push_back(pt);
    m_types.push_back(type);
}

void GraphicsPath::ContinueAt(const PointF& pt)
{
    if (m_bNewFigure || m_points.empty()) {
        Push(pt, PathPointTypeStart);
        m_bNewFigure = false;
    } else if (!m_points.back().Equals(pt)) {
        Push(pt, PathPointTypeLine);
    }
}

Status GraphicsPath::StartFigure()
{
    m_bNewFigure = true;
    return Ok;
}

Status GraphicsPath::CloseFigure()
{
    if (!m_bNewFigure && !m_types.empty())
        m_types.back() |= PathPointTypeCloseSubpath;
    m_bNewFigure = true;
    return Ok;
}

Status GraphicsPath::CloseAllFigures()
{
    for (size_t i = 1; i <= m_types.size(); ++i)
        if (i == m_types.size() || (m_types[i] & PathPointTypePathTypeMask) == PathPointTypeStart)
            m_types[i - 1] |= PathPointTypeCloseSubpath;
    m_bNewFigure = true;
    return Ok;
}

Status GraphicsPath::AddLine(const PointF& pt1, const PointF& pt2)
{
    if (!Finite(pt1) || !Finite(pt2) || !Room(2))
        return SetStatus(InvalidParameter);
    ContinueAt(pt1);
    Push(pt2, PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    return AddLine(PointF(x1, y1), PointF(x2, y2));
}

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count <= 0 || !Room(count) || !AllFinite(points, count))
        return SetStatus(InvalidParameter);
    ContinueAt(points[0]);
    for (INT i = 1; i < count; ++i)
        Push(points[i], PathPointTypeLine);
    return Ok;
}

void GraphicsPath::AppendArcSegments(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    const std::vector<PointF> points = ArcBezierPoints(rect, startAngle, sweepAngle);
    ContinueAt(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        Push(points[i], PathPointTypeBezier);
}

Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    if (!Finite(rect) || !Finite(startAngle) || !Finite(sweepAngle) || !Room(kArcRoom))
        return SetStatus(InvalidParameter);
    AppendArcSegments(rect, startAngle, sweepAngle);
    return Ok;
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return AddArc(RectF(x, y, width, height), startAngle, sweepAngle);
}

Status GraphicsPath::AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4)
{
    const PointF points[4] = {pt1, pt2, pt3, pt4};
    return AddBeziers(points, 4);
}

Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    return AddBezier(PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count)
{
    if (!points || count < 4 || (count - 1) % 3 != 0 || !Room(count) || !AllFinite(points, count))
        return SetStatus(InvalidParameter);
    ContinueAt(points[0]);
    for (INT i = 1; i < count; ++i)
        Push(points[i], PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& rect)
{
    if (!Finite(rect) || !Room(4))
        return SetStatus(InvalidParameter);
    m_bNewFigure = true;
    ContinueAt(PointF(rect.X, rect.Y));
    Push(PointF(rect.X + rect.Width, rect.Y), PathPointTypeLine);
    Push(PointF(rect.X + rect.Width, rect.Y + rect.Height), PathPointTypeLine);
    Push(PointF(rect.X, rect.Y + rect.Height), PathPointTypeLine);
    return CloseFigure();
}

Status GraphicsPath::AddRectangles(const RectF* rects, INT count)
{
    if (!rects || count <= 0 || count > kMaxPathPoints / 4 || !Room(4 * count))
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i)
        if (!Finite(rects[i]))
            return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i)
        AddRectangle(rects[i]);
    return Ok;
}

Status GraphicsPath::AddEllipse(const RectF& rect)
{
    if (!Finite(rect) || !Room(kArcRoom))
        return SetStatus(InvalidParameter);
    m_bNewFigure = true;
    AppendArcSegments(rect, 0, 360);
    return CloseFigure();
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL width, REAL height)
{
    return AddEllipse(RectF(x, y, width, height));
}

Status GraphicsPath::AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    if (!Finite(rect) || !Finite(startAngle) || !Finite(sweepAngle) || !Room(kArcRoom + 1))
        return SetStatus(InvalidParameter);
    m_bNewFigure = true;
    ContinueAt(PointF(rect.X + rect.Width / 2, rect.Y + rect.Height / 2));
    AppendArcSegments(rect, startAngle, sweepAngle);
    return CloseFigure();
}

Status GraphicsPath::AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return AddPie(RectF(x, y, width, height), startAngle, sweepAngle);
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    if (!points || count < 3 || !Room(count) || !AllFinite(points, count))
        return SetStatus(InvalidParameter);
    m_bNewFigure = true;
    ContinueAt(points[0]);
    for (INT i = 1; i < count; ++i)
        Push(points[i], PathPointTypeLine);
    return CloseFigure();
}

Status GraphicsPath::AddPath(const GraphicsPath* addingPath, BOOL connect)
{
    if (!addingPath || !Room(addingPath->GetPointCount()))
        return SetStatus(InvalidParameter);
    const GraphicsPath other = *addingPath;   // addingPath may be this
    if (other.m_points.empty())
        return Ok;
    size_t first = 0;
    if (connect && !m_bNewFigure && !m_points.empty()) {
        ContinueAt(other.m_points[0]);
        m_types.back() |= other.m_types[0] & PathPointTypeCloseSubpath;
        first = 1;
    }
    for (size_t i = first; i < other.m_points.size(); ++i)
        Push(other.m_points[i], other.m_types[i]);
    m_bNewFigure = other.m_bNewFigure || (m_types.back() & PathPointTypeCloseSubpath) != 0;
    return Ok;
}

void GraphicsPath::AppendCurve(const PointF* p, INT count, INT offset, INT segments, REAL tension, bool closed)
{
    // Bezier controls a third of the tension along the chord through each point's neighbours;
    // an open spline's ends are their own outer neighbours.
    const double k = tension / 3.0;
    auto at = [&](INT i) -> const PointF& {
        if (closed)
            return p[((i % count) + count) % count];
        return p[std::clamp(i, 0, count - 1)];
    };
    if (closed)
        m_bNewFigure = true;
    ContinueAt(at(offset));
    for (INT i = offset; i < offset + segments; ++i) {
        const PointF& a = at(i - 1);
        const PointF& b = at(i);
        const PointF& c = at(i + 1);
        const PointF& d = at(i + 2);
        Push(PointF(static_cast<REAL>(b.X + k * (c.X - a.X)), static_cast<REAL>(b.Y + k * (c.Y - a.Y))),
             PathPointTypeBezier);
        Push(PointF(static_cast<REAL>(c.X - k * (d.X - b.X)), static_cast<REAL>(c.Y - k * (d.Y - b.Y))),
             PathPointTypeBezier);
        Push(c, PathPointTypeBezier);
    }
    if (closed)
        CloseFigure();
}

Status GraphicsPath::AddCurve(const PointF* points, INT count)
{
    return AddCurve(points, count, 0.5f);
}

Status GraphicsPath::AddCurve(const PointF* points, INT count, REAL tension)
{
    return AddCurve(points, count, 0, count - 1, tension);
}

Status GraphicsPath::AddCurve(const PointF* points, INT count, INT offset, INT numberOfSegments, REAL tension)
{
    if (!points || count < 2 || count > kMaxPathPoints / 3 || offset < 0 || numberOfSegments < 1 ||
        offset > count - 1 - numberOfSegments || !Finite(tension) || !Room(3 * numberOfSegments + 1) ||
        !AllFinite(points, count))
        return SetStatus(InvalidParameter);
    AppendCurve(points, count, offset, numberOfSegments, tension, false);
    return Ok;
}

Status GraphicsPath::AddClosedCurve(const PointF* points, INT count)
{
    return AddClosedCurve(points, count, 0.5f);
}

Status GraphicsPath::AddClosedCurve(const PointF* points, INT count, REAL tension)
{
    if (!points || count < 3 || count > kMaxPathPoints / 3 || !Finite(tension) || !Room(3 * count + 1) ||
        !AllFinite(points, count))
        return SetStatus(InvalidParameter);
    AppendCurve(points, count, 0, count, tension, true);
    return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix)
{
    if (!matrix)
        return Ok;
    REAL e[6];
    matrix->GetElements(e);
    for (REAL v : e)
        if (!std::isfinite(v))
            return SetStatus(InvalidParameter);
    if (!m_points.empty())
        matrix->TransformPoints(m_points.data(), GetPointCount());
    return Ok;
}

void GraphicsPath::AppendToCairo(cairo_t* cr) const
{
    const size_t n = m_points.size();
    for (size_t i = 0; i < n; ++i) {
        const PointF& p = m_points[i];
        const BYTE kind = m_types[i] & PathPointTypePathTypeMask;
        if (kind == PathPointTypeStart) {
            cairo_move_to(cr, p.X, p.Y);
        } else if (kind == PathPointTypeBezier && i + 2 < n) {
            const PointF& p2 = m_points[i + 1];
            const PointF& p3 = m_points[i + 2];
            cairo_curve_to(cr, p.X, p.Y, p2.X, p2.Y, p3.X, p3.Y);
            i += 2;
        } else {
            cairo_line_to(cr, p.X, p.Y);
        }
        if (m_types[i] & PathPointTypeCloseSubpath)
            cairo_close_path(cr);
    }
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    *bounds = RectF();
    if (m_points.empty())
        return Ok;
    GraphicsPath moved = *this;
    moved.Transform(matrix);
    ScratchCairo scratch;
    moved.AppendToCairo(scratch.cr);
    double x1, y1, x2, y2;
    cairo_path_extents(scratch.cr, &x1, &y1, &x2, &y2);
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
        // A single point: cairo reports nothing.
        x1 = x2 = moved.m_points[0].X;
        y1 = y2 = moved.m_points[0].Y;
    }
    if (pen) {
        const double half = pen->GetWidth() / 2;
        x1 -= half, y1 -= half, x2 += half, y2 += half;
    }
    *bounds = RectF(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2 - x1), static_cast<REAL>(y2 - y1));
    return Ok;
}

BOOL GraphicsPath::IsVisible(const PointF& point, const Graphics*) const
{
    if (m_points.empty())
        return FALSE;
    ScratchCairo scratch;
    AppendToCairo(scratch.cr);
    cairo_set_fill_rule(scratch.cr, m_fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    return cairo_in_fill(scratch.cr, point.X, point.Y) ? TRUE : FALSE;
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics* graphics) const
{
    return IsVisible(PointF(x, y), graphics);
}

BOOL GraphicsPath::IsOutlineVisible(const PointF& point, const Pen* pen, const Graphics*) const
{
    if (m_points.empty() || !pen) {
        if (!pen)
            SetStatus(InvalidParameter);
        return FALSE;
    }
    ScratchCairo scratch;
    AppendToCairo(scratch.cr);
    pen->ApplyToCairo(scratch.cr, pen->GetWidth() > 0 ? -1 : 1);
    return cairo_in_stroke(scratch.cr, point.X, point.Y) ? TRUE : FALSE;
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const
{
    if (!points || count <= 0)
        return SetStatus(InvalidParameter);
    if (count < GetPointCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_points.begin(), m_points.end(), points);
    return Ok;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const
{
    if (!types || count <= 0)
        return SetStatus(InvalidParameter);
    if (count < GetPointCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_types.begin(), m_types.end(), types);
    return Ok;
}

Status GraphicsPath::GetPathData(PathData* pathData) const
{
    if (!pathData)
        return SetStatus(InvalidParameter);
    pathData->Count = GetPointCount();
    pathData->Points = m_points;
    pathData->Types = m_types;
    return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const
{
    if (!lastPoint || m_points.empty())
        return SetStatus(InvalidParameter);
    *lastPoint = m_points.back();
    return Ok;
}

} // namespace Gdiplus
