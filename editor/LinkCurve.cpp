#include "editor/LinkCurve.h"

#include <algorithm>
#include <cmath>

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

PointF Mid(const PointF& a, const PointF& b) { return PointF((a.X + b.X) * 0.5f, (a.Y + b.Y) * 0.5f); }

// Deep enough for any curve a link can have; stops runaway recursion on non-finite input.
constexpr int kMaxDepth = 16;

void Subdivide(const PointF* p, float flatness, int depth, std::vector<PointF>& out)
{
    // The control points' distance from the chord bounds the curve's.
    const float d1 = DistanceToSegment(p[1], p[0], p[3]);
    const float d2 = DistanceToSegment(p[2], p[0], p[3]);
    if (depth >= kMaxDepth || !(std::max(d1, d2) > flatness)) {
        out.push_back(p[3]);
        return;
    }
    const PointF p01 = Mid(p[0], p[1]), p12 = Mid(p[1], p[2]), p23 = Mid(p[2], p[3]);
    const PointF p012 = Mid(p01, p12), p123 = Mid(p12, p23);
    const PointF m = Mid(p012, p123);
    const PointF left[4] = {p[0], p01, p012, m};
    const PointF right[4] = {m, p123, p23, p[3]};
    Subdivide(left, flatness, depth + 1, out);
    Subdivide(right, flatness, depth + 1, out);
}

float SegmentToSegment(const PointF& a, const PointF& b, const PointF& c, const PointF& d)
{
    const auto cross = [](const PointF& o, const PointF& p, const PointF& q) {
        return (p.X - o.X) * (q.Y - o.Y) - (p.Y - o.Y) * (q.X - o.X);
    };
    const float d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return 0.0f;
    return std::min({DistanceToSegment(a, c, d), DistanceToSegment(b, c, d), DistanceToSegment(c, a, b),
                     DistanceToSegment(d, a, b)});
}

bool Inside(const RectF& r, const PointF& p)
{
    return p.X > r.X && p.X < r.X + r.Width && p.Y > r.Y && p.Y < r.Y + r.Height;
}

} // namespace

std::vector<PointF> CardinalBeziers(const std::vector<PointF>& points, float tension)
{
    const size_t n = points.size();
    if (n < 2)
        return points;
    const float a = tension / 3.0f;
    std::vector<PointF> out;
    out.reserve(3 * (n - 1) + 1);
    out.push_back(points[0]);
    for (size_t i = 0; i + 1 < n; ++i) {
        const PointF& prev = points[i == 0 ? 0 : i - 1];
        const PointF& p0 = points[i];
        const PointF& p1 = points[i + 1];
        const PointF& next = points[i + 2 < n ? i + 2 : n - 1];
        out.emplace_back(p0.X + a * (p1.X - prev.X), p0.Y + a * (p1.Y - prev.Y));
        out.emplace_back(p1.X - a * (next.X - p0.X), p1.Y - a * (next.Y - p0.Y));
        out.push_back(p1);
    }
    return out;
}

void FlattenBezier(const PointF* p, float flatness, std::vector<PointF>& out)
{
    Subdivide(p, std::max(flatness, 1e-3f), 0, out);
}

std::vector<PointF> FlattenBeziers(const std::vector<PointF>& beziers, float flatness)
{
    std::vector<PointF> out;
    if (beziers.empty())
        return out;
    out.push_back(beziers[0]);
    for (size_t i = 0; i + 3 < beziers.size(); i += 3)
        FlattenBezier(&beziers[i], flatness, out);
    return out;
}

float DistanceToSegment(const PointF& p, const PointF& a, const PointF& b)
{
    const float dx = b.X - a.X, dy = b.Y - a.Y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

bool StrokeContains(const std::vector<PointF>& polyline, float width, const PointF& p)
{
    const float half = width * 0.5f;
    if (polyline.size() == 1)
        return std::hypot(p.X - polyline[0].X, p.Y - polyline[0].Y) <= half;
    for (size_t i = 0; i + 1 < polyline.size(); ++i)
        if (DistanceToSegment(p, polyline[i], polyline[i + 1]) <= half)
            return true;
    return false;
}

bool StrokeTouchesRect(const std::vector<PointF>& polyline, float width, const RectF& rect)
{
    if (polyline.empty() || rect.Width <= 0 || rect.Height <= 0)
        return false;
    const float half = width * 0.5f;
    const PointF c[4] = {PointF(rect.X, rect.Y), PointF(rect.X + rect.Width, rect.Y),
                         PointF(rect.X + rect.Width, rect.Y + rect.Height), PointF(rect.X, rect.Y + rect.Height)};
    if (Inside(rect, polyline[0]))
        return true;
    for (size_t i = 0; i + 1 < polyline.size(); ++i) {
        if (Inside(rect, polyline[i + 1]))
            return true;
        for (int e = 0; e < 4; ++e)
            if (SegmentToSegment(polyline[i], polyline[i + 1], c[e], c[(e + 1) % 4]) < half)
                return true;
    }
    return polyline.size() == 1 && StrokeContains(polyline, width, c[0]);
}

RectF PointsBounds(const std::vector<PointF>& points)
{
    if (points.empty())
        return RectF(0, 0, 0, 0);
    float x0 = points[0].X, y0 = points[0].Y, x1 = x0, y1 = y0;
    for (const PointF& p : points) {
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    }
    return RectF(x0, y0, x1 - x0, y1 - y0);
}
