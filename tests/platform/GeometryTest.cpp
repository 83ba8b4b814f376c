#include <gtest/gtest.h>

#include <ostream>

#include "platform/mfc/Geometry.h"

static std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(GeometryRect, IntersectAndUnionTable)
{
    struct Case {
        const char* name;
        RECT a, b;
        BOOL bIntersects;
        RECT intersection;
        BOOL bUnion;
        RECT unionRect;
    };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
        {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, TRUE, {0, 0, 10, 10}},
        {"touching right edge", {0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 20, 10}},
        {"touching bottom edge", {0, 0, 10, 10}, {0, 10, 10, 20}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 10, 20}},
        {"apart", {0, 0, 5, 5}, {20, 20, 30, 30}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 30, 30}},
        {"one pixel overlap", {0, 0, 10, 10}, {9, 9, 20, 20}, TRUE, {9, 9, 10, 10}, TRUE, {0, 0, 20, 20}},
        {"zero width inside", {0, 0, 10, 10}, {5, 2, 5, 8}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 10, 10}},
        {"empty far away left out of union", {30, 30, 30, 40}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}, TRUE,
         {0, 0, 10, 10}},
        {"unnormalised counts as empty", {10, 10, 0, 0}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}, TRUE,
         {0, 0, 10, 10}},
        {"both empty", {1, 1, 1, 1}, {5, 5, 2, 2}, FALSE, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}},
        {"negative coordinates", {-10, -10, 0, 0}, {-5, -20, 5, -5}, TRUE, {-5, -10, 0, -5}, TRUE,
         {-10, -20, 5, 0}},
    };
    for (const Case& c : cases) {
        RECT out{7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.bIntersects) << c.name;
        EXPECT_PRED2(Same, out, c.intersection) << c.name;
        out = RECT{7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&out, &c.b, &c.a), c.bIntersects) << c.name << " (swapped)";
        EXPECT_PRED2(Same, out, c.intersection) << c.name << " (swapped)";
        out = RECT{7, 7, 7, 7};
        EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.bUnion) << c.name;
        EXPECT_PRED2(Same, out, c.unionRect) << c.name;

        CRect r(c.a);
        r &= c.b;   // destination is also a source
        EXPECT_PRED2(Same, r, c.intersection) << c.name << " &=";
        EXPECT_PRED2(Same, CRect(c.a) | c.b, c.unionRect) << c.name << " |";
    }
}

TEST(GeometryRect, PtInRectExcludesRightAndBottom)
{
    struct Case {
        RECT rect;
        POINT pt;
        BOOL bIn;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0}, TRUE},
        {{0, 0, 10, 10}, {9, 9}, TRUE},
        {{0, 0, 10, 10}, {10, 5}, FALSE},
        {{0, 0, 10, 10}, {5, 10}, FALSE},
        {{0, 0, 10, 10}, {-1, 5}, FALSE},
        {{5, 5, 5, 5}, {5, 5}, FALSE},       // empty holds nothing
        {{10, 10, 0, 0}, {5, 5}, FALSE},     // nor does an unnormalised one
        {{-5, -5, 0, 0}, {-5, -1}, TRUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PtInRect(&c.rect, c.pt), c.bIn) << c.rect << " (" << c.pt.x << "," << c.pt.y << ")";
        EXPECT_EQ(CRect(c.rect).PtInRect(c.pt), c.bIn);
    }
}

TEST(GeometryRect, EmptinessNormalisingAndCentre)
{
    CRect r(10, 20, 0, 5);
    EXPECT_TRUE(r.IsRectEmpty());
    EXPECT_FALSE(r.IsRectNull());
    EXPECT_EQ(r.Width(), -10);
    r.NormalizeRect();
    EXPECT_PRED2(Same, r, (RECT{0, 5, 10, 20}));
    EXPECT_FALSE(r.IsRectEmpty());
    EXPECT_EQ(r.Size(), CSize(10, 15));
    EXPECT_EQ(r.CenterPoint(), CPoint(5, 12));
    EXPECT_EQ(CRect(-3, -3, 0, 0).CenterPoint(), CPoint(-1, -1));   // divides toward zero
    r.SetRectEmpty();
    EXPECT_TRUE(r.IsRectNull());
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

TEST(GeometryRect, CornersAliasTheEdges)
{
    CRect r(1, 2, 3, 4);
    r.TopLeft() = CPoint(-1, -2);
    r.BottomRight().Offset(10, 20);
    EXPECT_PRED2(Same, r, (RECT{-1, -2, 13, 24}));
    r.TopLeft().x = 5;
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.Width(), 8);
}

TEST(GeometryRect, InflateDeflateOffsetAndMove)
{
    CRect r(10, 10, 20, 20);
    r.InflateRect(1, 2);
    EXPECT_PRED2(Same, r, (RECT{9, 8, 21, 22}));
    r.DeflateRect(CSize(1, 2));
    EXPECT_PRED2(Same, r, (RECT{10, 10, 20, 20}));
    RECT sides{1, 2, 3, 4};
    r.InflateRect(&sides);
    EXPECT_PRED2(Same, r, (RECT{9, 8, 23, 24}));
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_PRED2(Same, r, (RECT{10, 10, 20, 20}));
    EXPECT_PRED2(Same, r + &sides, (RECT{9, 8, 23, 24}));
    EXPECT_PRED2(Same, r - &sides, (RECT{11, 12, 17, 16}));

    r.OffsetRect(CPoint(-10, 5));
    EXPECT_PRED2(Same, r, (RECT{0, 15, 10, 25}));
    EXPECT_PRED2(Same, r + CSize(1, 1), (RECT{1, 16, 11, 26}));
    EXPECT_PRED2(Same, r - CPoint(1, 1), (RECT{-1, 14, 9, 24}));
    r.MoveToXY(100, 200);
    EXPECT_PRED2(Same, r, (RECT{100, 200, 110, 210}));
    r.MoveToY(-5);
    EXPECT_PRED2(Same, r, (RECT{100, -5, 110, 5}));
}

TEST(GeometryPointSize, Arithmetic)
{
    CPoint p(3, 4);
    EXPECT_EQ(p + CSize(1, 1), CPoint(4, 5));
    EXPECT_EQ(p - CPoint(1, 2), CSize(2, 2));   // point minus point is a size
    EXPECT_EQ(-p, CPoint(-3, -4));
    p += CSize(10, 10);
    p -= CPoint(1, 1);
    EXPECT_EQ(p, CPoint(12, 13));
    EXPECT_NE(p, CPoint(13, 12));

    CSize s(5, 6);
    EXPECT_EQ(s + CSize(1, 2), CSize(6, 8));
    EXPECT_EQ(s - CSize(1, 2), CSize(4, 4));
    EXPECT_EQ(s + CPoint(1, 1), CPoint(6, 7));
    EXPECT_EQ(CPoint(s), CPoint(5, 6));

    // Mouse-message packing: signed 16-bit halves.
    EXPECT_EQ(CPoint(static_cast<LPARAM>(MAKELPARAM(-2, 300))), CPoint(-2, 300));
    EXPECT_PRED2(Same, CRect(CPoint(1, 2), CSize(3, 4)), (RECT{1, 2, 4, 6}));
    EXPECT_PRED2(Same, CPoint(1, 1) + &static_cast<const RECT&>(CRect(0, 0, 2, 2)), (RECT{1, 1, 3, 3}));
}

TEST(GeometryRect, FreeFunctionsRefuseNullPointers)
{
    RECT r{0, 0, 1, 1};
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(CopyRect(&r, nullptr));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
    EXPECT_FALSE(EqualRect(&r, nullptr));
    EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
    EXPECT_FALSE(UnionRect(nullptr, &r, &r));
    EXPECT_TRUE(IntersectRect(&r, &r, &r));
    EXPECT_TRUE(UnionRect(&r, &r, nullptr));   // a missing source is an empty one
    EXPECT_PRED2(Same, r, (RECT{0, 0, 1, 1}));
}

} // namespace
