#pragma once
// Clip shapes of the drawing layer: the whole plane narrowed by rectangles and paths, each step
// intersected with or cut out of what the steps before it left. A graphics takes a region as its
// clip through ApplyTo, with the combine modes its SetClip knows.

#include <memory>
#include <vector>

#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/GraphicsPath.h"

namespace Gdiplus {

class Region {
public:
    // The whole plane.
    Region();
    explicit Region(const RectF& rect);
    // A null path gives an empty region whose status says InvalidParameter.
    explicit Region(const GraphicsPath* path);

    Region* Clone() const { return new Region(*this); }
    Status GetLastStatus() const;

    Status MakeInfinite();
    Status MakeEmpty();
    Status Intersect(const RectF& rect);
    Status Intersect(const GraphicsPath* path);
    Status Intersect(const Region* region);
    Status Exclude(const RectF& rect);
    Status Exclude(const GraphicsPath* path);

    // graphics is accepted and not used.
    BOOL IsInfinite(const Graphics* graphics = nullptr) const;
    BOOL IsVisible(const PointF& point, const Graphics* graphics = nullptr) const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* graphics = nullptr) const
    {
        return IsVisible(PointF(x, y), graphics);
    }
    // Around the intersected steps; the whole plane gives a very large rectangle.
    Status GetBounds(RectF* rect, const Graphics* graphics = nullptr) const;

    // Combines the region (in the graphics' world coordinates) with its clip: Replace and
    // Intersect; other modes give NotImplemented.
    Status ApplyTo(Graphics* graphics, CombineMode mode) const;

private:
    struct Step {
        CombineMode mode;   // CombineModeIntersect or CombineModeExclude
        std::shared_ptr<const GraphicsPath> pPath;
    };
    Status SetStatus(Status status) const;
    Status Add(CombineMode mode, const GraphicsPath& path);

    std::vector<Step> m_steps;
    mutable Status m_lastResult = Ok;
};

} // namespace Gdiplus
