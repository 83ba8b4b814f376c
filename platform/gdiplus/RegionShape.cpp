#include "platform/gdiplus/RegionShape.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/Matrix.h"

namespace Gdiplus {

namespace {

// The plane as a rectangle, for the rectangle algebra.
constexpr REAL kPlaneHalf = 4194304.0f;

// More rectangles than this go the general way: the grid below grows with their square.
constexpr size_t kMaxGridRects = 64;

} // namespace

struct RegionShape::Node {
    enum Kind { Plane, Nothing, Path, Pair } kind = Plane;
    GraphicsPath path;
    bool bRect = false;
    RectF rect;
    CombineMode mode = CombineModeIntersect;
    std::shared_ptr<const Node> pA, pB;
};

bool IsRectanglePath(const GraphicsPath& path, RectF* rect)
{
    const std::vector<PointF>& p = path.Points();
    const std::vector<BYTE>& t = path.Types();
    if (p.size() != 4 || t[0] != PathPointTypeStart || t[1] != PathPointTypeLine || t[2] != PathPointTypeLine ||
        (t[3] & ~PathPointTypeCloseSubpath) != PathPointTypeLine)
        return false;
    const bool across = p[0].Y == p[1].Y && p[1].X == p[2].X && p[2].Y == p[3].Y && p[3].X == p[0].X;
    const bool down = p[0].X == p[1].X && p[1].Y == p[2].Y && p[2].X == p[3].X && p[3].Y == p[0].Y;
    if (!across && !down)
        return false;
    const REAL x0 = std::min(p[0].X, p[2].X), x1 = std::max(p[0].X, p[2].X);
    const REAL y0 = std::min(p[0].Y, p[2].Y), y1 = std::max(p[0].Y, p[2].Y);
    *rect = RectF(x0, y0, x1 - x0, y1 - y0);
    return true;
}

RegionShape::RegionShape() : m_pNode(std::make_shared<const Node>()) {}

RegionShape RegionShape::Empty()
{
    auto pNode = std::make_shared<Node>();
    pNode->kind = Node::Nothing;
    return RegionShape(std::move(pNode));
}

std::shared_ptr<const RegionShape::Node> RegionShape::Leaf(const GraphicsPath& path)
{
    auto pNode = std::make_shared<Node>();
    pNode->kind = Node::Path;
    pNode->path = path;
    pNode->bRect = IsRectanglePath(path, &pNode->rect);
    if (pNode->bRect && pNode->rect.IsEmptyArea())
        pNode->kind = Node::Nothing;
    return pNode;
}

RegionShape RegionShape::Of(const GraphicsPath& path) { return RegionShape(Leaf(path)); }

RegionShape RegionShape::Of(const RectF& rect)
{
    GraphicsPath path;
    path.AddRectangle(rect);
    return Of(path);
}

bool RegionShape::IsPlane() const { return m_pNode->kind == Node::Plane; }

bool RegionShape::IsKnownEmpty() const { return m_pNode->kind == Node::Nothing; }

RegionShape RegionShape::Combined(const RegionShape& other, CombineMode mode) const
{
    const bool planeA = IsPlane(), planeB = other.IsPlane();
    const bool emptyA = IsKnownEmpty(), emptyB = other.IsKnownEmpty();
    switch (mode) {
    case CombineModeReplace:
        return other;
    case CombineModeIntersect:
        if (planeA || emptyB)
            return other;
        if (planeB || emptyA)
            return *this;
        break;
    case CombineModeUnion:
        if (planeA || emptyB)
            return *this;
        if (planeB || emptyA)
            return other;
        break;
    case CombineModeXor:
        if (emptyB)
            return *this;
        if (emptyA)
            return other;
        break;
    case CombineModeExclude:
        if (emptyA || emptyB)
            return *this;
        if (planeB)
            return Empty();
        break;
    case CombineModeComplement:
        if (emptyA || emptyB)
            return other;
        if (planeA)
            return Empty();
        break;
    }
    auto pNode = std::make_shared<Node>();
    pNode->kind = Node::Pair;
    pNode->mode = mode;
    pNode->pA = m_pNode;
    pNode->pB = other.m_pNode;
    return RegionShape(std::move(pNode));
}

RegionShape RegionShape::Transformed(const Matrix& matrix) const
{
    switch (m_pNode->kind) {
    case Node::Plane:
    case Node::Nothing:
        return *this;
    case Node::Path: {
        GraphicsPath path = m_pNode->path;
        path.Transform(&matrix);
        return Of(path);
    }
    case Node::Pair:
        break;
    }
    auto pNode = std::make_shared<Node>();
    pNode->kind = Node::Pair;
    pNode->mode = m_pNode->mode;
    pNode->pA = RegionShape(m_pNode->pA).Transformed(matrix).m_pNode;
    pNode->pB = RegionShape(m_pNode->pB).Transformed(matrix).m_pNode;
    return RegionShape(std::move(pNode));
}

namespace {

bool Combine(CombineMode mode, bool a, bool b)
{
    switch (mode) {
    case CombineModeIntersect:
        return a && b;
    case CombineModeUnion:
        return a || b;
    case CombineModeXor:
        return a != b;
    case CombineModeExclude:
        return a && !b;
    case CombineModeComplement:
        return b && !a;
    default:
        return b;
    }
}

} // namespace

bool RegionShape::Contains(const PointF& point) const
{
    const Node& n = *m_pNode;
    switch (n.kind) {
    case Node::Plane:
        return true;
    case Node::Nothing:
        return false;
    case Node::Path:
        return n.bRect ? n.rect.Contains(point) : n.path.IsVisible(point) != FALSE;
    case Node::Pair:
        break;
    }
    return Combine(n.mode, RegionShape(n.pA).Contains(point), RegionShape(n.pB).Contains(point));
}

namespace {

RectF UnionBox(const RectF& a, const RectF& b)
{
    if (a.IsEmptyArea())
        return b;
    if (b.IsEmptyArea())
        return a;
    const REAL x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
    return RectF(x0, y0, std::max(a.GetRight(), b.GetRight()) - x0, std::max(a.GetBottom(), b.GetBottom()) - y0);
}

RectF IntersectBox(const RectF& a, const RectF& b)
{
    const REAL x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    const REAL x1 = std::min(a.GetRight(), b.GetRight()), y1 = std::min(a.GetBottom(), b.GetBottom());
    if (x1 <= x0 || y1 <= y0)
        return RectF();
    return RectF(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

bool RegionShape::Bounds(RectF* rect) const
{
    std::vector<RectF> rects;
    if (Rectangles(&rects)) {
        RectF box;
        for (const RectF& r : rects)
            box = UnionBox(box, r);
        // The plane's rectangle stands for no bound at all.
        if (box.X <= -kPlaneHalf || box.Y <= -kPlaneHalf || box.GetRight() >= kPlaneHalf ||
            box.GetBottom() >= kPlaneHalf)
            return false;
        *rect = box;
        return true;
    }
    const Node& n = *m_pNode;
    switch (n.kind) {
    case Node::Plane:
        return false;
    case Node::Nothing:
        *rect = RectF();
        return true;
    case Node::Path:
        n.path.GetBounds(rect);
        return true;
    case Node::Pair:
        break;
    }
    RectF a, b;
    const bool boundedA = RegionShape(n.pA).Bounds(&a), boundedB = RegionShape(n.pB).Bounds(&b);
    switch (n.mode) {
    case CombineModeIntersect:
        if (!boundedA && !boundedB)
            return false;
        *rect = !boundedA ? b : !boundedB ? a : IntersectBox(a, b);
        return true;
    case CombineModeExclude:
        *rect = a;
        return boundedA;
    case CombineModeComplement:
        *rect = b;
        return boundedB;
    default:
        if (!boundedA || !boundedB)
            return false;
        *rect = UnionBox(a, b);
        return true;
    }
}

bool RegionShape::Rectangles(std::vector<RectF>* rects) const
{
    rects->clear();
    std::vector<RectF> leaves;
    if (!CollectRects(*m_pNode, leaves))
        return false;
    if (m_pNode->kind == Node::Nothing)
        return true;
    // Each leaf edge cuts the plane into a grid whose cells lie wholly in or out of the shape.
    std::vector<REAL> xs, ys;
    for (const RectF& r : leaves) {
        xs.push_back(r.X);
        xs.push_back(r.GetRight());
        ys.push_back(r.Y);
        ys.push_back(r.GetBottom());
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        const REAL cy = static_cast<REAL>((double(ys[j]) + ys[j + 1]) / 2);
        const size_t cells = xs.size() - 1;
        for (size_t i = 0; i < cells;) {
            auto inside = [&](size_t k) {
                return Contains(PointF(static_cast<REAL>((double(xs[k]) + xs[k + 1]) / 2), cy));
            };
            if (!inside(i)) {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < cells && inside(i))
                ++i;
            // Rows of equal runs merge into one taller rectangle.
            const RectF run(xs[start], ys[j], xs[i] - xs[start], ys[j + 1] - ys[j]);
            auto above = std::find_if(rects->begin(), rects->end(), [&](const RectF& r) {
                return r.X == run.X && r.Width == run.Width && r.GetBottom() == run.Y;
            });
            if (above != rects->end())
                above->Height = run.GetBottom() - above->Y;
            else
                rects->push_back(run);
        }
    }
    return true;
}

bool RegionShape::CollectRects(const Node& n, std::vector<RectF>& out)
{
    switch (n.kind) {
    case Node::Plane:
        out.emplace_back(-kPlaneHalf, -kPlaneHalf, 2 * kPlaneHalf, 2 * kPlaneHalf);
        break;
    case Node::Nothing:
        break;
    case Node::Path:
        if (!n.bRect)
            return false;
        out.push_back(n.rect);
        break;
    case Node::Pair:
        if (!CollectRects(*n.pA, out) || !CollectRects(*n.pB, out))
            return false;
        break;
    }
    return out.size() <= kMaxGridRects;
}

bool RegionShape::Steps(std::vector<Step>* steps) const
{
    const Node& n = *m_pNode;
    // An excluded path must cover exactly its even-odd area, which a winding path of several
    // figures need not.
    auto excludable = [](const Node& leaf) {
        if (leaf.path.GetFillMode() == FillModeAlternate)
            return true;
        const std::vector<BYTE>& t = leaf.path.Types();
        return std::count(t.begin(), t.end(), BYTE(PathPointTypeStart)) <= 1;
    };
    switch (n.kind) {
    case Node::Plane:
        return true;
    case Node::Nothing:
        return false;
    case Node::Path:
        steps->push_back({false, &n.path});
        return true;
    case Node::Pair:
        break;
    }
    if (n.mode == CombineModeIntersect) {
        if (n.pB->kind == Node::Path && RegionShape(n.pA).Steps(steps)) {
            steps->push_back({false, &n.pB->path});
            return true;
        }
        if (n.pA->kind == Node::Path && RegionShape(n.pB).Steps(steps)) {
            steps->push_back({false, &n.pA->path});
            return true;
        }
        return false;
    }
    if (n.mode == CombineModeExclude && n.pB->kind == Node::Path && excludable(*n.pB) &&
        RegionShape(n.pA).Steps(steps)) {
        steps->push_back({true, &n.pB->path});
        return true;
    }
    return false;
}

void RegionShape::Paint(cairo_t* cr) const
{
    const Node& n = *m_pNode;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    switch (n.kind) {
    case Node::Plane:
        cairo_paint(cr);
        break;
    case Node::Nothing:
        break;
    case Node::Path:
        cairo_new_path(cr);
        n.path.AppendToCairo(cr);
        cairo_set_fill_rule(cr, n.path.GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                         : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        break;
    case Node::Pair: {
        // The complement is the new shape with the current one cut out.
        const bool swap = n.mode == CombineModeComplement;
        RegionShape(swap ? n.pB : n.pA).Paint(cr);
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        RegionShape(swap ? n.pA : n.pB).Paint(cr);
        cairo_pop_group_to_source(cr);
        cairo_operator_t op = CAIRO_OPERATOR_OVER;
        if (n.mode == CombineModeIntersect)
            op = CAIRO_OPERATOR_IN;
        else if (n.mode == CombineModeXor)
            op = CAIRO_OPERATOR_XOR;
        else if (n.mode == CombineModeExclude || n.mode == CombineModeComplement)
            op = CAIRO_OPERATOR_DEST_OUT;
        cairo_set_operator(cr, op);
        cairo_paint(cr);
        break;
    }
    }
    cairo_restore(cr);
}

} // namespace Gdiplus
