#pragma once
// The geometry of a drawn link: a cardinal curve through its path points as cubic Bezier segments,
// flattened to a polyline for hit tests, bounds and nearest points. Pure functions, any thread.

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

// 3(n - 1) + 1 Bezier points of the cardinal curve through n points (segment k starts at 3k);
// tension 0 gives straight segments. Fewer than two points give the points as they are.
std::vector<Gdiplus::PointF> CardinalBeziers(const std::vector<Gdiplus::PointF>& points, float tension);

// Appends the polyline of one cubic segment (without its first point) to out; no point of the
// curve lies farther than flatness from the polyline.
void FlattenBezier(const Gdiplus::PointF* p, float flatness, std::vector<Gdiplus::PointF>& out);
// The whole curve of CardinalBeziers as a polyline.
std::vector<Gdiplus::PointF> FlattenBeziers(const std::vector<Gdiplus::PointF>& beziers, float flatness);

// Distance from p to the segment a-b.
float DistanceToSegment(const Gdiplus::PointF& p, const Gdiplus::PointF& a, const Gdiplus::PointF& b);
// Whether a stroke of the width along the polyline covers p.
bool StrokeContains(const std::vector<Gdiplus::PointF>& polyline, float width, const Gdiplus::PointF& p);
// Whether a stroke of the width along the polyline overlaps the rectangle.
bool StrokeTouchesRect(const std::vector<Gdiplus::PointF>& polyline, float width, const Gdiplus::RectF& rect);
// The bounds of the points (normalised), empty for none.
Gdiplus::RectF PointsBounds(const std::vector<Gdiplus::PointF>& points);
