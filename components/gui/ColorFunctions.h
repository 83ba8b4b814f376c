#pragma once
// Free functions on rectangles, points and colours shared by the components and the drawing code.
// All depend on their arguments alone, except ScalePoints, which changes its vector in place, and
// GetClientRectOf, which asks the window.

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/win32/Types.h"

class CWnd;

// The item's size placed in the box: alignment 0 at the start, 2 at the end, any other centred.
Gdiplus::RectF AlignSizeInRect(const Gdiplus::RectF& item, const Gdiplus::RectF& box, int hAlign, int vAlign);

// The window's client rectangle; all zero without a window. The window's thread.
RECT GetClientRectOf(const CWnd* pWnd);

// A negative width or height is flipped and the position moved by it.
Gdiplus::RectF NormalizeRectF(const Gdiplus::RectF& r);
Gdiplus::Rect NormalizeRect(const Gdiplus::Rect& r);

// A rectangle of width and height 0 counts as empty and gives way to the other.
Gdiplus::Rect UnionRects(const Gdiplus::Rect& a, const Gdiplus::Rect& b);
Gdiplus::RectF UnionRectFs(const Gdiplus::RectF& a, const Gdiplus::RectF& b);
// The rectangle takes part even when it is empty.
Gdiplus::RectF UnionRectFPoint(const Gdiplus::RectF& r, const Gdiplus::PointF& p);
// All zero for no points.
Gdiplus::RectF BoundsOfPoints(const std::vector<Gdiplus::PointF>& points);

// Even-odd crossing test; false for fewer than 3 points.
bool IsPointInPolygon(const Gdiplus::PointF& p, const std::vector<Gdiplus::PointF>& polygon);

Gdiplus::PointF ScalePointF(const Gdiplus::PointF& p, float factor);
void ScalePoints(std::vector<Gdiplus::PointF>& points, float factor);
Gdiplus::RectF ScaleRectF(const Gdiplus::RectF& r, float factor, bool bScalePosition);

// Per channel a + (b - a) * t, limited to 0..255 and truncated.
Gdiplus::ARGB BlendColors(Gdiplus::ARGB a, Gdiplus::ARGB b, float t);

// Hue in degrees (any value, brought into 0..360), saturation, value and alpha 0..255.
Gdiplus::ARGB AhsvToArgb(int hue, int saturation, int value, int alpha);
void ArgbToAhsv(Gdiplus::ARGB colour, int& hue, int& saturation, int& value, int& alpha);
