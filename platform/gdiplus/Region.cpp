#include "platform/gdiplus/Region.h"

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/Graphics.h"

namespace Gdiplus {

namespace {

// What the whole plane reports as its bounds.
constexpr REAL kPlaneHalf = 4194304.0f;

bool Finite(const RectF& r)
{
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

GraphicsPath RectPath(const RectF& rect)
{
    GraphicsPath path;
    path.AddRectangle(rect);
    return path;
}

} // namespace

Region::Region() = default;

Region::Region(const RectF& rect) { Intersect(rect); }

Region::Region(const GraphicsPath* path)
{
    if (Intersect(path) != Ok)
        MakeEmpty();
}

Status Region::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status Region::GetLastStatus() const
{
    const Status status = m_lastResult;
    m_lastResult = Ok;
    return status;
}

Status Region::Add(CombineMode mode, const GraphicsPath& path)
{
    m_steps.push_back({mode, std::make_shared<GraphicsPath>(path)});
    return Ok;
}

Status Region::MakeInfinite()
{
    m_steps.clear();
    return Ok;
}

Status Region::MakeEmpty()
{
    m_steps.clear();
    return Add(CombineModeIntersect, RectPath(RectF(0, 0, 0, 0)));
}

Status Region::Intersect(const RectF& rect)
{
    if (!Finite(rect))
        return SetStatus(InvalidParameter);
    return Add(CombineModeIntersect, RectPath(rect));
}

Status Region::Intersect(const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return Add(CombineModeIntersect, *path);
}

Status Region::Intersect(const Region* region)
{
    if (!region)
        return SetStatus(InvalidParameter);
    const std::vector<Step> steps = region->m_steps;
    m_steps.insert(m_steps.end(), steps.begin(), steps.end());
    return Ok;
}

Status Region::Exclude(const RectF& rect)
{
    if (!Finite(rect))
        return SetStatus(InvalidParameter);
    return Add(CombineModeExclude, RectPath(rect));
}

Status Region::Exclude(const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return Add(CombineModeExclude, *path);
}

BOOL Region::IsInfinite(const Graphics*) const { return m_steps.empty() ? TRUE : FALSE; }

BOOL Region::IsVisible(const PointF& point, const Graphics*) const
{
    for (const Step& step : m_steps) {
        const bool inside = step.pPath->IsVisible(point) != FALSE;
        if (inside != (step.mode == CombineModeIntersect))
            return FALSE;
    }
    return TRUE;
}

Status Region::GetBounds(RectF* rect, const Graphics*) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    double x0 = -kPlaneHalf, y0 = -kPlaneHalf, x1 = kPlaneHalf, y1 = kPlaneHalf;
    for (const Step& step : m_steps) {
        if (step.mode != CombineModeIntersect)
            continue;
        RectF b;
        step.pPath->GetBounds(&b);
        x0 = std::max(x0, double(b.X));
        y0 = std::max(y0, double(b.Y));
        x1 = std::min(x1, double(b.GetRight()));
        y1 = std::min(y1, double(b.GetBottom()));
    }
    if (x1 <= x0 || y1 <= y0)
        *rect = RectF();
    else
        *rect = RectF(REAL(x0), REAL(y0), REAL(x1 - x0), REAL(y1 - y0));
    return Ok;
}

Status Region::ApplyTo(Graphics* graphics, CombineMode mode) const
{
    if (!graphics)
        return SetStatus(InvalidParameter);
    if (mode != CombineModeReplace && mode != CombineModeIntersect)
        return SetStatus(NotImplemented);
    // The steps narrow whatever they start from: the whole plane for Replace, the clip else.
    if (mode == CombineModeReplace)
        graphics->ResetClip();
    for (const Step& step : m_steps) {
        const Status status = graphics->SetClip(step.pPath.get(), step.mode);
        if (status != Ok)
            return SetStatus(status);
    }
    return Ok;
}

} // namespace Gdiplus
