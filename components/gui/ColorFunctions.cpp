#include "components/gui/ColorFunctions.h"

#include <algorithm>
#include <cmath>

#include "platform/mfc/Wnd.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::Rect;
using Gdiplus::RectF;

namespace {

float AlignStart(float start, float extent, float size, int align)
{
    if (align == 0)
        return start;
    if (align == 2)
        return start + extent - size;
    return start + (extent - size) * 0.5f;
}

template <class R> R Normalize(R r)
{
    if (r.Width < 0) {
        r.X += r.Width;
        r.Width = -r.Width;
    }
    if (r.Height < 0) {
        r.Y += r.Height;
        r.Height = -r.Height;
    }
    return r;
}

template <class R> R Union(const R& a, const R& b)
{
    if (a.Width == 0 && a.Height == 0)
        return b;
    if (b.Width == 0 && b.Height == 0)
        return a;
    const auto left = std::min(a.X, b.X);
    const auto top = std::min(a.Y, b.Y);
    const auto right = std::max(a.X + a.Width, b.X + b.Width);
    const auto bottom = std::max(a.Y + a.Height, b.Y + b.Height);
    return R(left, top, right - left, bottom - top);
}

float WrapHue(float hue)
{
    while (hue < 0)
        hue += 360;
    while (hue > 360)
        hue -= 360;
    return hue;
}

} // namespace

RECT GetClientRectOf(const CWnd* pWnd)
{
    RECT rect{0, 0, 0, 0};
    if (pWnd && pWnd->GetSafeHwnd() && !::GetClientRect(pWnd->GetSafeHwnd(), &rect))
        rect = RECT{0, 0, 0, 0};
    return rect;
}

RectF AlignSizeInRect(const RectF& item, const RectF& box, int hAlign, int vAlign)
{
    return RectF(AlignStart(box.X, box.Width, item.Width, hAlign), AlignStart(box.Y, box.Height, item.Height, vAlign),
                 item.Width, item.Height);
}

RectF NormalizeRectF(const RectF& r) { return Normalize(r); }
Rect NormalizeRect(const Rect& r) { return Normalize(r); }

Rect UnionRects(const Rect& a, const Rect& b) { return Union(a, b); }
RectF UnionRectFs(const RectF& a, const RectF& b) { return Union(a, b); }

RectF UnionRectFPoint(const RectF& r, const PointF& p)
{
    const float left = std::min(r.X, p.X);
    const float top = std::min(r.Y, p.Y);
    const float right = std::max(r.X + r.Width, p.X);
    const float bottom = std::max(r.Y + r.Height, p.Y);
    return RectF(left, top, right - left, bottom - top);
}

RectF BoundsOfPoints(const std::vector<PointF>& points)
{
    if (points.empty())
        return RectF();
    RectF r(points.front().X, points.front().Y, 0, 0);
    for (size_t i = 1; i < points.size(); ++i)
        r = UnionRectFPoint(r, points[i]);
    return r;
}

bool IsPointInPolygon(const PointF& p, const std::vector<PointF>& polygon)
{
    if (polygon.size() < 3)
        return false;
    bool bInside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const PointF& a = polygon[i];
        const PointF& b = polygon[j];
        // The first test rules out a horizontal edge, so the division never sees a zero.
        if ((p.Y < a.Y) != (p.Y < b.Y) && p.X < (p.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y) + a.X)
            bInside = !bInside;
    }
    return bInside;
}

PointF ScalePointF(const PointF& p, float factor) { return PointF(p.X * factor, p.Y * factor); }

void ScalePoints(std::vector<PointF>& points, float factor)
{
    for (PointF& p : points)
        p = ScalePointF(p, factor);
}

RectF ScaleRectF(const RectF& r, float factor, bool bScalePosition)
{
    RectF out(r.X, r.Y, r.Width * factor, r.Height * factor);
    if (bScalePosition) {
        out.X *= factor;
        out.Y *= factor;
    }
    return out;
}

ARGB BlendColors(ARGB a, ARGB b, float t)
{
    ARGB out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        const float c = std::clamp(ca + (cb - ca) * t, 0.0f, 255.0f);
        out |= static_cast<ARGB>(static_cast<int>(c)) << shift;
    }
    return out;
}

ARGB AhsvToArgb(int hue, int saturation, int value, int alpha)
{
    const float h = WrapHue(static_cast<float>(hue));
    float wr, wg, wb;
    if (h < 120) {
        wr = (120 - h) / 60;
        wg = h / 60;
        wb = 0;
    } else if (h < 240) {
        wr = 0;
        wg = (240 - h) / 60;
        wb = (h - 120) / 60;
    } else {
        wr = (h - 240) / 60;
        wg = 0;
        wb = (360 - h) / 60;
    }
    const float s = static_cast<float>(saturation) / 255;
    const float v = static_cast<float>(value) / 255;
    auto channel = [&](float w) {
        const float c = (std::min(w, 1.0f) * s + 1 - s) * v * 255;
        return static_cast<ARGB>(static_cast<long long>(c)) & 0xFF;
    };
    return (static_cast<ARGB>(alpha) & 0xFF) << 24 | channel(wr) << 16 | channel(wg) << 8 | channel(wb);
}

void ArgbToAhsv(ARGB colour, int& hue, int& saturation, int& value, int& alpha)
{
    const double r = ((colour >> 16) & 0xFF) / 255.0;
    const double g = ((colour >> 8) & 0xFF) / 255.0;
    const double b = (colour & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    const double s = mx > 0 ? d / mx : 0;
    double h = 0;
    if (d != 0) {
        // Equal maxima fall to the later sector so that they give the hue between them.
        if (r == mx && g != mx)
            h = (g - b) / d;
        if (g == mx && b != mx)
            h += (b - r) / d + 2;
        if (b == mx && r != mx)
            h += (r - g) / d + 4;
        h *= 60;
        while (h < 0)
            h += 360;
        while (h > 360)
            h -= 360;
    }
    hue = static_cast<int>(std::lround(h));
    saturation = static_cast<int>(std::lround(s * 255));
    value = static_cast<int>(std::lround(mx * 255));
    alpha = static_cast<int>(colour >> 24);
}
