#pragma once
// The shape behind a region or a graphics' clip: the plane, nothing, or paths combined by the clip
// modes, all in one coordinate space. Never changed once made, so copies share it cheaply.

#include <memory>
#include <vector>

#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/GraphicsPath.h"

typedef struct _cairo cairo_t;

namespace Gdiplus {

class Matrix;

class RegionShape {
public:
    // The whole plane.
    RegionShape();
    static RegionShape Empty();
    static RegionShape Of(const GraphicsPath& path);
    static RegionShape Of(const RectF& rect);

    // This shape as the current one combined with other as the new one; Complement is other minus
    // this, Replace is other.
    RegionShape Combined(const RegionShape& other, CombineMode mode) const;
    RegionShape Transformed(const Matrix& matrix) const;

    bool IsPlane() const;
    // Only what is empty by construction; a shape may cover nothing without knowing it.
    bool IsKnownEmpty() const;
    bool Contains(const PointF& point) const;
    // A box around the shape; false when the shape is unbounded. Exact for shapes of rectangles.
    bool Bounds(RectF* rect) const;
    // When every path in the shape is an axis-aligned rectangle: the shape as disjoint rectangles.
    bool Rectangles(std::vector<RectF>* rects) const;

    // When the shape is the plane narrowed by intersect and exclude steps: the steps in order.
    struct Step {
        bool exclude;
        const GraphicsPath* pPath;
    };
    bool Steps(std::vector<Step>* steps) const;
    // Paints the coverage (full or none) into cr's target, an alpha surface, in cr's user space.
    void Paint(cairo_t* cr) const;

    bool SameAs(const RegionShape& other) const { return m_pNode == other.m_pNode; }

private:
    struct Node;
    explicit RegionShape(std::shared_ptr<const Node> pNode) : m_pNode(std::move(pNode)) {}
    static std::shared_ptr<const Node> Leaf(const GraphicsPath& path);
    // The rectangles of the shape's paths; false when a path is no rectangle or there are too many.
    static bool CollectRects(const Node& n, std::vector<RectF>& out);

    std::shared_ptr<const Node> m_pNode;
};

// Whether the path is one closed axis-aligned rectangle; its normalised box in rect.
bool IsRectanglePath(const GraphicsPath& path, RectF* rect);

} // namespace Gdiplus
