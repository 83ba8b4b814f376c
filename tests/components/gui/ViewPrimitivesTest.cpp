// View drawing primitives drawn on a bitmap with pen and brush: corners, brush lines, point and value
// mapping (logarithmic x included), filled graphs, and the ranges and inputs that draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/gui/ViewPrimitives.h"
#include "tests/components/gui/ViewChainFixture.h"
#include "tests/support/ImageProbe.h"

using namespace viewtest;

namespace {

constexpr Gdiplus::ARGB kRed = 0xFFFF0000;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;

class ViewPrimitivesTest : public ViewChainTest {
protected:
    // The primitive in a chain with its area and paint tool linked.
    CInst* Primitive(WORD typeId, const RectF& area, std::unique_ptr<CPaintTool> pTool)
    {
        CInst* p = Make(typeId);
        m_pEnd = Chain(p);
        m_pSource = Source();
        m_pSource->V(Feed(m_pSource, kConnectorArea, p, 1)).area = area;
        m_pSource->V(Feed(m_pSource, kConnectorPaintTool, p, 2)).pTool = std::move(pTool);
        return p;
    }
    void Draw(CInst* p, SCanvas& canvas, float step = 8)
    {
        p->L2R_Draw(NewId(), &canvas.graphics, PointF(0, 0), step, nullptr, 5, 0);
    }
    // Pixels of column x that are nearly red.
    static int RedInColumn(SCanvas& canvas, int x)
    {
        int n = 0;
        for (int y = 0; y < static_cast<int>(canvas.bitmap.GetHeight()); ++y)
            n += probe::Near(canvas.At(x, y), kRed, 60) ? 1 : 0;
        return n;
    }

    CValueSource* m_pSource = nullptr;
    CViewEnd* m_pEnd = nullptr;
};

bool IsRed(SCanvas& canvas, int x, int y)
{
    return probe::Near(canvas.At(x, y), kRed, 40);
}

TEST_F(ViewPrimitivesTest, RectangleCornersFollowTheCornerSize)
{
    struct Case {
        const char* what;
        WORD typeId;
        bool linked;
        float corner;
        bool rounded;
    };
    const Case cases[] = {
        {"219 unlinked is square", 219, false, 0, false},
        {"219 corner 1 at step 8 rounds by 8 pixels", 219, true, 1, true},
        {"219 takes the corner's size, not its sign", 219, true, -1, true},
        {"219 a corner of 0.1 pixel or less is square", 219, true, 0.01f, false},
        {"98 unlinked rounds by one grid unit", 98, false, 0, true},
        {"53 is built as 98", 53, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Primitive(c.typeId, RectF(1, 1, 6, 4), SolidTool(kRed));
        if (c.linked)
            m_pSource->V(Feed(m_pSource, kConnectorFloat, p, 3)).f = c.corner;
        SCanvas canvas(64, 48);
        Draw(p, canvas);
        EXPECT_EQ(IsRed(canvas, 8, 8), !c.rounded);
        EXPECT_EQ(IsRed(canvas, 55, 39), !c.rounded);
        EXPECT_TRUE(IsRed(canvas, 11, 11));
        EXPECT_TRUE(IsRed(canvas, 30, 24));
        EXPECT_FALSE(IsRed(canvas, 6, 24));
        EXPECT_EQ(m_pEnd->m_draws.size(), 1u);
    }
    EXPECT_EQ(Make(218)->GetAskedTypeId(), 219);
    EXPECT_EQ(Make(220)->GetAskedTypeId(), 221);
}

TEST_F(ViewPrimitivesTest, ABrushOnALineDrawsItOneFifthOfAUnitWide)
{
    struct Case {
        const char* what;
        WORD typeId;
        RectF area;
    };
    // A horizontal line across the middle of a 10 x 10 view at step 10.
    for (const Case& c : {Case{"line", 62, RectF(0, 5, 10, 0)}, Case{"point lines", 384, RectF(0, 0, 10, 10)}}) {
        SCOPED_TRACE(c.what);
        CInst* p = Primitive(c.typeId, c.area, SolidTool(kRed));
        if (c.typeId == 384) {
            m_pSource->V(Feed(m_pSource, kConnectorPointArray, p, 3)).points =
                std::vector<PointF>{PointF(-1, 0), PointF(1, 0)};
        }
        SCanvas canvas(100, 100);
        Draw(p, canvas, 10);
        EXPECT_EQ(RedInColumn(canvas, 50), 2);
        EXPECT_TRUE(IsRed(canvas, 50, 49));
        EXPECT_TRUE(IsRed(canvas, 50, 50));
    }
}

TEST_F(ViewPrimitivesTest, FiguresAreOutlinedWithAPenOrFilledWithABrush)
{
    struct Probe {
        int x, y;
        bool red;
    };
    struct Case {
        const char* what;
        WORD typeId;
        bool pen;
        float start, sweep;
        std::vector<Probe> probes;
    };
    // The area (1, 1, 8, 8) at step 8: pixels 8 to 72, centre (40, 40).
    const Case cases[] = {
        {"ellipse filled", 221, false, 0, 0, {{40, 40, true}, {10, 10, false}}},
        {"ellipse outlined", 221, true, 0, 0, {{40, 40, false}, {8, 40, true}, {40, 71, true}}},
        {"pie filled, a quarter clockwise from x", 386, false, 0, 90, {{50, 50, true}, {30, 30, false}, {50, 30, false}}},
        {"arc filled by its chord", 109, false, 0, 180, {{40, 60, true}, {40, 20, false}}},
        {"arc outlined", 109, true, 0, 180, {{40, 71, true}, {40, 60, false}, {40, 9, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Primitive(c.typeId, RectF(1, 1, 8, 8), c.pen ? PenTool(kRed, 0.25f) : SolidTool(kRed));
        if (c.typeId == 386 || c.typeId == 109) {
            m_pSource->V(Feed(m_pSource, kConnectorFloat, p, 3)).f = c.start;
            m_pSource->V(Feed(m_pSource, kConnectorFloat, p, 4)).f = c.sweep;
        }
        SCanvas canvas(80, 80);
        Draw(p, canvas);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(IsRed(canvas, probe.x, probe.y), probe.red) << probe.x << ", " << probe.y;
    }
}

TEST_F(ViewPrimitivesTest, PointsMapFromTheirRangesOntoTheArea)
{
    std::vector<PointF> placed;
    ASSERT_TRUE(PlacePoints({PointF(0, 0), PointF(1, 1), PointF(-1, -1)}, RectF(0, 0, 10, 10), PointF(0, 0), 8, -1,
                            1, 1, -1, placed));
    EXPECT_FLOAT_EQ(placed[0].X, 40);
    EXPECT_FLOAT_EQ(placed[0].Y, 40);
    EXPECT_FLOAT_EQ(placed[1].X, 80);
    EXPECT_FLOAT_EQ(placed[1].Y, 0);
    EXPECT_FLOAT_EQ(placed[2].X, 0);
    EXPECT_FLOAT_EQ(placed[2].Y, 80);
    // The origin moves every point.
    ASSERT_TRUE(PlacePoints({PointF(0, 0)}, RectF(0, 0, 10, 10), PointF(4, -2), 8, -1, 1, 1, -1, placed));
    EXPECT_FLOAT_EQ(placed[0].X, 36);
    EXPECT_FLOAT_EQ(placed[0].Y, 42);

    // Dots with the default ranges, drawn.
    CInst* p = Primitive(388, RectF(0, 0, 10, 10), SolidTool(kRed));
    m_pSource->V(Feed(m_pSource, kConnectorPointArray, p, 3)).points = std::vector<PointF>{PointF(0, 0), PointF(0.5f, -0.5f)};
    SCanvas canvas(80, 80);
    Draw(p, canvas);
    EXPECT_TRUE(IsRed(canvas, 40, 40));
    EXPECT_TRUE(IsRed(canvas, 60, 60));
    // Radius 0.25 units is 2 pixels.
    EXPECT_FALSE(IsRed(canvas, 44, 40));
    EXPECT_FALSE(IsRed(canvas, 50, 50));
}

TEST_F(ViewPrimitivesTest, UnusableRangesAndMissingInputsDrawNothingButPassOn)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        WORD typeId;
        float a, b;            // left and right x (388, 642) or top and bottom value (387, 385)
        bool list;
        float dotSize;
        bool tool;
    };
    const Case cases[] = {
        {"dots: left x equal to right x", 388, 2, 2, true, 0.25f, true},
        {"polygon: an infinite range", 642, -inf, 1, true, 0.25f, true},
        {"graph dots: top equal to bottom", 387, 1, 1, true, 0.25f, true},
        {"line graph: an infinite value range", 385, inf, -1, true, 0.25f, true},
        {"dots: no list", 388, -1, 1, false, 0.25f, true},
        {"dots: size 0", 388, -1, 1, true, 0, true},
        {"dots: no paint tool", 388, -1, 1, true, 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Primitive(c.typeId, RectF(0, 0, 10, 10), c.tool ? SolidTool(kRed) : nullptr);
        const bool bValues = c.typeId == 387 || c.typeId == 385;
        const int list = Feed(m_pSource, bValues ? kConnectorFloatArray : kConnectorPointArray, p, 3);
        if (c.list && bValues)
            m_pSource->V(list).floats = std::vector<float>{0, 0.5f, 1};
        else if (c.list)
            m_pSource->V(list).points = std::vector<PointF>{PointF(0, 0), PointF(0.5f, 0), PointF(0, 0.5f)};
        m_pSource->V(Feed(m_pSource, kConnectorFloat, p, 4)).f = c.a;
        m_pSource->V(Feed(m_pSource, kConnectorFloat, p, 5)).f = c.b;
        if (c.typeId == 388)
            m_pSource->V(Feed(m_pSource, kConnectorFloat, p, 8)).f = c.dotSize;
        SCanvas canvas(80, 80);
        Draw(p, canvas);
        EXPECT_EQ(canvas.Count(kWhite, 0), 80 * 80);
        EXPECT_EQ(m_pEnd->m_draws.size(), 1u);
    }
}

TEST_F(ViewPrimitivesTest, LogarithmicXHalvesTowardsTheLeftByTenths)
{
    EXPECT_FLOAT_EQ(GraphFraction(0, 1025, true), 0.0f);
    EXPECT_FLOAT_EQ(GraphFraction(1, 1025, true), 0.0f);
    EXPECT_FLOAT_EQ(GraphFraction(512, 1025, true), 0.9f);
    EXPECT_FLOAT_EQ(GraphFraction(1024, 1025, true), 1.0f);
    EXPECT_FLOAT_EQ(GraphFraction(256, 1025, false), 0.25f);
    // A single value sits at the left edge.
    EXPECT_FLOAT_EQ(GraphFraction(0, 1, false), 0.0f);
    EXPECT_FLOAT_EQ(GraphFraction(0, 1, true), 0.0f);

    std::vector<PointF> placed;
    ASSERT_TRUE(PlaceValues(std::vector<float>(1025, 0.0f), RectF(0, 0, 10, 10), PointF(0, 0), 8, 1, -1, true, placed));
    EXPECT_FLOAT_EQ(placed[0].X, 0);
    EXPECT_FLOAT_EQ(placed[1].X, 0);
    EXPECT_NEAR(placed[512].X, 72, 1e-4);
    EXPECT_FLOAT_EQ(placed[1024].X, 80);
    EXPECT_FLOAT_EQ(placed[0].Y, 40);
}

TEST_F(ViewPrimitivesTest, AFilledLineGraphFillsDownToZeroOrTheBottom)
{
    struct Case {
        const char* what;
        float top, bottom;
        int graphY, baseY;   // pixels at step 8 in the area (0, 0, 10, 10)
    };
    const Case cases[] = {
        {"top 1, bottom -1: down to the middle line", 1, -1, 20, 40},
        {"top 1, bottom 0: down to the bottom edge", 1, 0, 40, 80},
        {"top 2, bottom 1: zero outside the range", 2, 1, 120, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Primitive(385, RectF(0, 0, 10, 10), SolidTool(kRed));
        m_pSource->V(Feed(m_pSource, kConnectorFloatArray, p, 3)).floats = std::vector<float>{0.5f, 0.5f};
        m_pSource->V(Feed(m_pSource, kConnectorFloat, p, 4)).f = c.top;
        m_pSource->V(Feed(m_pSource, kConnectorFloat, p, 5)).f = c.bottom;
        SCanvas canvas(80, 80);
        Draw(p, canvas);
        const int lo = std::min(c.graphY, c.baseY);
        const int hi = std::min(std::max(c.graphY, c.baseY), 80);
        for (int y : {lo - 3, lo + 2, (lo + hi) / 2, hi - 2, hi + 3}) {
            if (y < 0 || y >= 80)
                continue;
            EXPECT_EQ(IsRed(canvas, 40, y), y > lo && y < hi) << y;
        }
    }

    // With a pen only the line is drawn.
    CInst* p = Primitive(385, RectF(0, 0, 10, 10), PenTool(kRed, 0.25f));
    m_pSource->V(Feed(m_pSource, kConnectorFloatArray, p, 3)).floats = std::vector<float>{0.5f, 0.5f};
    SCanvas canvas(80, 80);
    Draw(p, canvas);
    EXPECT_TRUE(IsRed(canvas, 40, 20));
    EXPECT_FALSE(IsRed(canvas, 40, 30));
}

TEST_F(ViewPrimitivesTest, CurvesPassThroughThePointsAndPolygonsClose)
{
    // A triangle of points; the polygon fills it, the curve input makes a rounder closed figure.
    const std::vector<PointF> points{PointF(-1, 1), PointF(1, 1), PointF(0, -1)};
    for (bool curve : {false, true}) {
        SCOPED_TRACE(curve);
        CInst* p = Primitive(642, RectF(0, 0, 10, 10), SolidTool(kRed));
        m_pSource->V(Feed(m_pSource, kConnectorPointArray, p, 3)).points = points;
        if (curve)
            m_pSource->V(Feed(m_pSource, kConnectorBoolean, p, 8)).b = true;
        SCanvas canvas(80, 80);
        Draw(p, canvas);
        EXPECT_TRUE(IsRed(canvas, 40, 40));
        EXPECT_FALSE(IsRed(canvas, 5, 75));
        // The spline bulges out past the straight edge from (0, 0) to (40, 80).
        EXPECT_EQ(IsRed(canvas, 16, 40), curve);
    }
}

} // namespace
