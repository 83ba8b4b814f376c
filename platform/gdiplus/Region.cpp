#include "platform/gdiplus/Region.h"

#include <cmath>

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Matrix.h"

namespace Gdiplus {

namespace {

// What the whole plane reports as its bounds.
constexpr REAL kPlaneHalf = 4194304.0f;

bool Finite(const RectF& r)
{
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

bool ValidMode(CombineMode mode) { return mode >= CombineModeReplace && mode <= CombineModeComplement; }

} // namespace

Region::Region() = default;

Region::Region(const RectF& rect) : m_shape(RegionShape::Empty())
{
    Combine(rect, CombineModeReplace);
}

Region::Region(const Rect& rect)
    : Region(RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                   static_cast<REAL>(rect.Height)))
{
}

Region::Region(const GraphicsPath* path) : m_shape(RegionShape::Empty())
{
    Combine(path, CombineModeReplace);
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

Status Region::MakeInfinite()
{
    m_shape = RegionShape();
    return Ok;
}

Status Region::MakeEmpty()
{
    m_shape = RegionShape::Empty();
    return Ok;
}

Status Region::Combine(const RegionShape& shape, CombineMode mode)
{
    if (!ValidMode(mode))
        return SetStatus(InvalidParameter);
    m_shape = m_shape.Combined(shape, mode);
    return Ok;
}

Status Region::Combine(const RectF& rect, CombineMode mode)
{
    if (!Finite(rect))
        return SetStatus(InvalidParameter);
    return Combine(RegionShape::Of(rect), mode);
}

Status Region::Combine(const GraphicsPath* path, CombineMode mode)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return Combine(RegionShape::Of(*path), mode);
}

Status Region::Combine(const Region* region, CombineMode mode)
{
    if (!region)
        return SetStatus(InvalidParameter);
    return Combine(region->m_shape, mode);
}

Status Region::Transform(const Matrix* matrix)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    REAL e[6];
    matrix->GetElements(e);
    for (REAL v : e)
        if (!std::isfinite(v))
            return SetStatus(InvalidParameter);
    m_shape = m_shape.Transformed(*matrix);
    return Ok;
}

Status Region::Translate(REAL dx, REAL dy)
{
    Matrix shift;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return SetStatus(InvalidParameter);
    shift.Translate(dx, dy);
    return Transform(&shift);
}

BOOL Region::IsInfinite(const Graphics*) const { return m_shape.IsPlane() ? TRUE : FALSE; }

BOOL Region::IsEmpty(const Graphics*) const
{
    RectF bounds;
    return m_shape.Bounds(&bounds) && bounds.IsEmptyArea() ? TRUE : FALSE;
}

BOOL Region::IsVisible(const PointF& point, const Graphics*) const
{
    return m_shape.Contains(point) ? TRUE : FALSE;
}

Status Region::GetBounds(RectF* rect, const Graphics*) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    if (!m_shape.Bounds(rect))
        *rect = RectF(-kPlaneHalf, -kPlaneHalf, 2 * kPlaneHalf, 2 * kPlaneHalf);
    return Ok;
}

Status Region::ApplyTo(Graphics* graphics, CombineMode mode) const
{
    if (!graphics)
        return SetStatus(InvalidParameter);
    return SetStatus(graphics->SetClip(this, mode));
}

} // namespace Gdiplus
