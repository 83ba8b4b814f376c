// The flattening, widening and outlining of paths.

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <numbers>

#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Matrix.h"
#include "platform/gdiplus/Pens.h"
#include "platform/gdiplus/Polylines.h"

namespace Gdiplus {

namespace {

struct D2 {
    double x = 0, y = 0;
};
D2 operator+(D2 a, D2 b) { return {a.x + b.x, a.y + b.y}; }
D2 operator-(D2 a, D2 b) { return {a.x - b.x, a.y - b.y}; }
D2 operator*(D2 a, double k) { return {a.x * k, a.y * k}; }
double Dot(D2 a, D2 b) { return a.x * b.x + a.y * b.y; }
double Cross(D2 a, D2 b) { return a.x * b.y - a.y * b.x; }
D2 Normal(D2 d) { return {-d.y, d.x}; }
D2 UnitVec(D2 d)
{
    const double len = std::hypot(d.x, d.y);
    return len > 0 ? d * (1 / len) : D2{};
}
D2 FromPoint(const PointF& p) { return {p.X, p.Y}; }
PointF ToPoint(D2 p) { return PointF(static_cast<REAL>(p.x), static_cast<REAL>(p.y)); }

bool ValidFlatness(REAL flatness) { return std::isfinite(flatness) && flatness > 0; }

bool FiniteMatrix(const Matrix* matrix)
{
    if (!matrix)
        return true;
    REAL e[6];
    matrix->GetElements(e);
    for (REAL v : e)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Lines within flatness of the cubic p0..p3, without p0.
void FlattenBezier(D2 p0, D2 p1, D2 p2, D2 p3, double flatness, std::vector<PointF>& out, int depth = 0)
{
    const D2 chord = p3 - p0;
    const double len = std::sqrt(chord.x * chord.x + chord.y * chord.y);
    double d1, d2;
    if (len > 1e-12) {
        d1 = std::fabs(Cross(chord, p1 - p0)) / len;
        d2 = std::fabs(Cross(chord, p2 - p0)) / len;
    } else {
        d1 = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y));
        d2 = std::sqrt((p2.x - p0.x) * (p2.x - p0.x) + (p2.y - p0.y) * (p2.y - p0.y));
    }
    // The curve lies within three quarters of the control points' distance from the chord.
    if (depth >= 16 || 0.75 * std::max(d1, d2) <= flatness) {
        out.push_back(ToPoint(p3));
        return;
    }
    const D2 a = (p0 + p1) * 0.5, b = (p1 + p2) * 0.5, c = (p2 + p3) * 0.5;
    const D2 ab = (a + b) * 0.5, bc = (b + c) * 0.5, mid = (ab + bc) * 0.5;
    FlattenBezier(p0, a, ab, mid, flatness, out, depth + 1);
    FlattenBezier(mid, bc, c, p3, flatness, out, depth + 1);
}

// Points on the arc around centre from direction from to direction to (unit vectors), turning the
// short way unless full is set (then half a turn towards the side of to), without either end.
void ArcPoints(D2 centre, double radius, D2 from, D2 to, double flatness, std::vector<D2>& out)
{
    double sweep = std::atan2(Cross(from, to), Dot(from, to));
    const double step = 2 * std::acos(std::max(-1.0, 1 - flatness / std::max(radius, 1e-9)));
    const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))), 1, 64);
    const double a0 = std::atan2(from.y, from.x);
    for (int i = 1; i < n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back(centre + D2{std::cos(a), std::sin(a)} * radius);
    }
}

// The points between p + h N(e) and p - h N(e) that the cap at the end p (outward direction e) adds.
void CapPoints(D2 p, D2 e, double h, LineCap cap, double flatness, std::vector<D2>& out)
{
    const D2 n = Normal(e) * h;
    switch (cap) {
    case LineCapSquare:
    case LineCapSquareAnchor:
        out.push_back(p + n + e * h);
        out.push_back(p - n + e * h);
        break;
    case LineCapRound:
    case LineCapRoundAnchor:
        ArcPoints(p, h, Normal(e), e, flatness, out);
        out.push_back(p + e * h);
        ArcPoints(p, h, e, Normal(e) * -1, flatness, out);
        break;
    case LineCapTriangle:
        out.push_back(p + e * h);
        break;
    default:
        break;
    }
}

// One side of the polyline at distance h to the left of its direction, with the joins.
void SidePoints(const std::vector<D2>& p, bool closed, double h, LineJoin join, double miterLimit,
                double flatness, std::vector<D2>& out)
{
    const size_t n = p.size();
    const size_t segments = closed ? n : n - 1;
    std::vector<D2> dirs(segments);
    for (size_t i = 0; i < segments; ++i)
        dirs[i] = UnitVec(p[(i + 1) % n] - p[i]);
    auto joinAt = [&](const D2& at, D2 d0, D2 d1) {
        const D2 n0 = Normal(d0), n1 = Normal(d1);
        const D2 a1 = at + n0 * h, a2 = at + n1 * h;
        const double cross = Cross(d0, d1);
        if (std::fabs(cross) < 1e-9 && Dot(d0, d1) > 0) {
            out.push_back(a1);
            return;
        }
        if (cross > 0) {
            // The inner side: through the point itself, so that the winding fill leaves no gap.
            out.push_back(a1);
            out.push_back(at);
            out.push_back(a2);
            return;
        }
        out.push_back(a1);
        if (join == LineJoinRound) {
            ArcPoints(at, h, n0, n1, flatness, out);
        } else if (join == LineJoinMiter || join == LineJoinMiterClipped) {
            const D2 m = n0 + n1;
            const double denom = 1 + Dot(n0, n1);
            if (denom > 1e-9 && std::hypot(m.x, m.y) / denom <= miterLimit)
                out.push_back(at + m * (h / denom));
        }
        out.push_back(a2);
    };
    if (closed) {
        for (size_t i = 0; i < n; ++i)
            joinAt(p[i], dirs[(i + segments - 1) % segments], dirs[i]);
        return;
    }
    out.push_back(p[0] + Normal(dirs[0]) * h);
    for (size_t i = 1; i + 1 < n; ++i)
        joinAt(p[i], dirs[i - 1], dirs[i]);
    out.push_back(p[n - 1] + Normal(dirs[segments - 1]) * h);
}

std::vector<D2> Cleaned(const std::vector<PointF>& points, bool closed)
{
    std::vector<D2> out;
    for (const PointF& pt : points) {
        const D2 d = FromPoint(pt);
        if (out.empty() || std::hypot(d.x - out.back().x, d.y - out.back().y) > 1e-9)
            out.push_back(d);
    }
    if (closed && out.size() > 1 && std::hypot(out[0].x - out.back().x, out[0].y - out.back().y) <= 1e-9)
        out.pop_back();
    return out;
}

} // namespace

std::vector<std::pair<std::vector<PointF>, bool>> GraphicsPath::Polylines(REAL flatness) const
{
    std::vector<std::pair<std::vector<PointF>, bool>> figures;
    const size_t n = m_points.size();
    for (size_t i = 0; i < n; ++i) {
        const BYTE kind = m_types[i] & PathPointTypePathTypeMask;
        if (kind == PathPointTypeStart || figures.empty())
            figures.emplace_back(std::vector<PointF>{m_points[i]}, false);
        else if (kind == PathPointTypeBezier && i + 2 < n) {
            FlattenBezier(FromPoint(m_points[i - 1]), FromPoint(m_points[i]), FromPoint(m_points[i + 1]),
                          FromPoint(m_points[i + 2]), flatness, figures.back().first);
            i += 2;
        } else {
            figures.back().first.push_back(m_points[i]);
        }
        if (m_types[i] & PathPointTypeCloseSubpath)
            figures.back().second = true;
    }
    return figures;
}

Status GraphicsPath::Flatten(const Matrix* matrix, REAL flatness)
{
    if (!ValidFlatness(flatness) || !FiniteMatrix(matrix))
        return SetStatus(InvalidParameter);
    GraphicsPath moved = *this;
    moved.Transform(matrix);
    std::vector<PointF> points;
    std::vector<BYTE> types;
    const size_t n = moved.m_points.size();
    for (size_t i = 0; i < n; ++i) {
        const BYTE kind = moved.m_types[i] & PathPointTypePathTypeMask;
        if (kind == PathPointTypeBezier && i + 2 < n && i > 0) {
            FlattenBezier(FromPoint(moved.m_points[i - 1]), FromPoint(moved.m_points[i]),
                          FromPoint(moved.m_points[i + 1]), FromPoint(moved.m_points[i + 2]), flatness, points);
            types.resize(points.size(), PathPointTypeLine);
            types.back() |= moved.m_types[i + 2] & ~PathPointTypePathTypeMask;
            i += 2;
            continue;
        }
        points.push_back(moved.m_points[i]);
        types.push_back(moved.m_types[i]);
    }
    if (points.size() > size_t(kMaxPathPoints))
        return SetStatus(InvalidParameter);
    m_points = std::move(points);
    m_types = std::move(types);
    return Ok;
}

Status GraphicsPath::Widen(const Pen* pen, const Matrix* matrix, REAL flatness)
{
    if (!pen || pen->GetInitStatus() != Ok || !ValidFlatness(flatness) || !FiniteMatrix(matrix))
        return SetStatus(InvalidParameter);
    GraphicsPath moved = *this;
    moved.Transform(matrix);
    // A pen of no width widens to one unit, as it draws one pixel.
    const double w = pen->GetWidth() > 0 ? pen->GetWidth() : 1.0;
    const double h = w / 2;
    std::vector<double> dashLengths;
    for (REAL d : pen->DashLengths())
        dashLengths.push_back(d * w);
    const DashCap dashCap = pen->GetDashCap();
    const LineCap innerCap = dashCap == DashCapRound ? LineCapRound : dashCap == DashCapTriangle ? LineCapTriangle : LineCapFlat;
    GraphicsPath result(FillModeWinding);
    std::vector<std::vector<D2>> rings;
    auto openRing = [&](const std::vector<D2>& p, LineCap startCap, LineCap endCap) {
        std::vector<D2> reversed(p.rbegin(), p.rend());
        std::vector<D2> ring;
        SidePoints(p, false, h, pen->GetLineJoin(), pen->GetMiterLimit(), flatness, ring);
        CapPoints(p.back(), UnitVec(p.back() - p[p.size() - 2]), h, endCap, flatness, ring);
        SidePoints(reversed, false, h, pen->GetLineJoin(), pen->GetMiterLimit(), flatness, ring);
        CapPoints(p.front(), UnitVec(p.front() - p[1]), h, startCap, flatness, ring);
        rings.push_back(std::move(ring));
    };
    for (const auto& [points, closed] : moved.Polylines(flatness)) {
        const std::vector<D2> p = Cleaned(points, closed);
        if (p.size() < 2)
            continue;
        if (!dashLengths.empty()) {
            // Each dash is a line of its own, with the dash cap where a dash ends inside the figure.
            std::vector<PointF> run;
            for (const D2& d : p)
                run.push_back(ToPoint(d));
            if (closed && p.size() > 2)
                run.push_back(run.front());
            for (const std::vector<PointF>& piece : DashPieces(run, dashLengths, pen->GetDashOffset() * w)) {
                const std::vector<D2> dash = Cleaned(piece, false);
                if (dash.size() < 2)
                    continue;
                const bool atStart = !closed && piece.front().Equals(run.front());
                const bool atEnd = !closed && piece.back().Equals(run.back());
                openRing(dash, atStart ? pen->GetStartCap() : innerCap, atEnd ? pen->GetEndCap() : innerCap);
            }
        } else if (closed && p.size() > 2) {
            std::vector<D2> reversed(p.rbegin(), p.rend());
            rings.emplace_back();
            SidePoints(p, true, h, pen->GetLineJoin(), pen->GetMiterLimit(), flatness, rings.back());
            rings.emplace_back();
            SidePoints(reversed, true, h, pen->GetLineJoin(), pen->GetMiterLimit(), flatness, rings.back());
        } else {
            openRing(p, pen->GetStartCap(), pen->GetEndCap());
        }
    }
    for (const std::vector<D2>& ring : rings) {
        std::vector<PointF> figure;
        figure.reserve(ring.size());
        for (const D2& d : ring)
            figure.push_back(ToPoint(d));
        if (result.AddPolygon(figure.data(), static_cast<INT>(figure.size())) != Ok)
            return SetStatus(InvalidParameter);
    }
    *this = result;
    return Ok;
}

Status GraphicsPath::Outline(const Matrix* matrix, REAL flatness)
{
    namespace bg = boost::geometry;
    using BPoint = bg::model::d2::point_xy<double>;
    using BPolygon = bg::model::polygon<BPoint>;
    using BMulti = bg::model::multi_polygon<BPolygon>;
    if (!ValidFlatness(flatness) || !FiniteMatrix(matrix))
        return SetStatus(InvalidParameter);
    GraphicsPath moved = *this;
    moved.Transform(matrix);
    BMulti united;
    GraphicsPath result(m_fillMode);
    for (const auto& [points, closed] : moved.Polylines(flatness)) {
        const std::vector<D2> p = Cleaned(points, true);
        if (p.size() < 3)
            continue;
        BPolygon polygon;
        for (const D2& d : p)
            polygon.outer().emplace_back(d.x, d.y);
        polygon.outer().emplace_back(p[0].x, p[0].y);
        bg::correct(polygon);
        if (!bg::is_valid(polygon)) {
            // A figure crossing itself cannot take part in the union; it stays as it is.
            std::vector<PointF> figure;
            for (const D2& d : p)
                figure.push_back(ToPoint(d));
            result.AddPolygon(figure.data(), static_cast<INT>(figure.size()));
            continue;
        }
        BMulti next;
        bg::union_(united, polygon, next);
        united = std::move(next);
    }
    auto addRing = [&result](const auto& ring) {
        std::vector<PointF> figure;
        for (size_t i = 0; i + 1 < ring.size(); ++i)
            figure.emplace_back(static_cast<REAL>(ring[i].x()), static_cast<REAL>(ring[i].y()));
        if (figure.size() >= 3)
            result.AddPolygon(figure.data(), static_cast<INT>(figure.size()));
    };
    for (const BPolygon& polygon : united) {
        addRing(polygon.outer());
        for (const auto& inner : polygon.inners())
            addRing(inner);
    }
    result.m_fillMode = m_fillMode;
    *this = result;
    return Ok;
}

} // namespace Gdiplus
