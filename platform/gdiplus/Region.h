#pragma once
// Clip shapes of the drawing layer: rectangles and paths combined by intersect, union, xor,
// exclude and complement steps. Regions made of rectangles only stay exact rectangles. A graphics
// takes a region as its clip through ApplyTo or SetClip with any combine mode.

#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/RegionShape.h"

namespace Gdiplus {

class Region {
public:
    // The whole plane.
    Region();
    explicit Region(const RectF& rect);
    explicit Region(const Rect& rect);
    // A null path gives an empty region whose status says InvalidParameter.
    explicit Region(const GraphicsPath* path);
    // For the drawing layer.
    explicit Region(RegionShape shape) : m_shape(std::move(shape)) {}

    Region* Clone() const { return new Region(*this); }
    Status GetLastStatus() const;

    Status MakeInfinite();
    Status MakeEmpty();
    Status Intersect(const RectF& rect) { return Combine(rect, CombineModeIntersect); }
    Status Intersect(const GraphicsPath* path) { return Combine(path, CombineModeIntersect); }
    Status Intersect(const Region* region) { return Combine(region, CombineModeIntersect); }
    Status Union(const RectF& rect) { return Combine(rect, CombineModeUnion); }
    Status Union(const GraphicsPath* path) { return Combine(path, CombineModeUnion); }
    Status Union(const Region* region) { return Combine(region, CombineModeUnion); }
    Status Xor(const RectF& rect) { return Combine(rect, CombineModeXor); }
    Status Xor(const GraphicsPath* path) { return Combine(path, CombineModeXor); }
    Status Xor(const Region* region) { return Combine(region, CombineModeXor); }
    Status Exclude(const RectF& rect) { return Combine(rect, CombineModeExclude); }
    Status Exclude(const GraphicsPath* path) { return Combine(path, CombineModeExclude); }
    Status Exclude(const Region* region) { return Combine(region, CombineModeExclude); }
    // The given shape minus this region.
    Status Complement(const RectF& rect) { return Combine(rect, CombineModeComplement); }
    Status Complement(const GraphicsPath* path) { return Combine(path, CombineModeComplement); }
    Status Complement(const Region* region) { return Combine(region, CombineModeComplement); }
    // Any combine mode, Replace included.
    Status Combine(const RectF& rect, CombineMode mode);
    Status Combine(const GraphicsPath* path, CombineMode mode);
    Status Combine(const Region* region, CombineMode mode);
    Status Transform(const Matrix* matrix);
    Status Translate(REAL dx, REAL dy);

    // graphics is accepted and not used.
    BOOL IsInfinite(const Graphics* graphics = nullptr) const;
    BOOL IsEmpty(const Graphics* graphics = nullptr) const;
    BOOL IsVisible(const PointF& point, const Graphics* graphics = nullptr) const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* graphics = nullptr) const
    {
        return IsVisible(PointF(x, y), graphics);
    }
    // Exact for rectangles, a box around the paths otherwise; the whole plane gives a very large
    // rectangle.
    Status GetBounds(RectF* rect, const Graphics* graphics = nullptr) const;

    // Combines the region (in the graphics' world coordinates) with its clip.
    Status ApplyTo(Graphics* graphics, CombineMode mode) const;

    // For the drawing layer.
    const RegionShape& Shape() const { return m_shape; }

private:
    Status SetStatus(Status status) const;
    Status Combine(const RegionShape& shape, CombineMode mode);

    RegionShape m_shape;
    mutable Status m_lastResult = Ok;
};

} // namespace Gdiplus
