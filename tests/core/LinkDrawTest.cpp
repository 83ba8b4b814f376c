#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/SchematicPicture.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A free slot of the descriptor table: one float input and one float output on a 4 x 4 face.
constexpr WORD kLinkEndId = 862;
constexpr float kScale = 20.0f;
constexpr INT kWidth = 600, kHeight = 400;

void RegisterDescriptor()
{
    if (GetInstSymbol(kLinkEndId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kLinkEndId);
    p->SetFaceRect(RectF(0, 0, 4, 4));
    p->AddInput(2, kConnectorFloat, "", "");
    p->AddOutput(2, kConnectorFloat, "", "");
}

// Ink runs along one pixel row from x0 to x1: lengths of the runs of pixels that are not transparent.
std::vector<int> RunsAlongRow(const Gdiplus::Bitmap& image, INT y, INT x0, INT x1)
{
    std::vector<int> runs;
    int run = 0;
    for (INT x = x0; x <= x1; ++x) {
        if ((probe::At(image, x, y) >> 24) != 0) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        runs.push_back(run);
    return runs;
}

class LinkDrawTest : public CodeSchematicTest {
protected:
    void SetUp() override
    {
        CodeSchematicTest::SetUp();
        RegisterDescriptor();
    }
    CInst* Add(float x, float y) { return CodeSchematicTest::Add(kLinkEndId, x, y); }
    // A horizontal link between two components side by side.
    CLink* Horizontal()
    {
        CInst* pFrom = Add(0, 8);
        CInst* pTo = Add(20, 8);
        m_from = pFrom->GetOutput(0)->GetPosition();
        m_to = pTo->GetInput(0)->GetPosition();
        return Connect(pFrom, pTo);
    }
    static std::unique_ptr<Gdiplus::Bitmap> Draw(CLink* pLink, bool antiAlias, const RectF* pClip = nullptr,
                                                 bool dragging = false, PointF dragPoint = PointF(0, 0))
    {
        auto pImage = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(pImage.get());
        if (antiAlias)
            graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        pLink->Draw(&graphics, kScale, pClip, dragging, dragPoint, 0.0f);
        return pImage;
    }

    PointF m_from, m_to;
};

} // namespace

TEST_F(LinkDrawTest, NothingWithoutBothEndsOrWhenThePinsCoincide)
{
    CInst* pA = Add(0, 8);
    CLink* pHalf = new CLink(&m_module);
    pHalf->SetFrom(pA->GetOutput(0));
    m_module.GetLinks().push_back(pHalf);
    EXPECT_FALSE(probe::PaintedBounds(*Draw(pHalf, true)).found);

    // An output pin right on the input pin of the next component.
    CInst* pB = Add(0, 8);
    CLink* pSame = Connect(pA, pB);
    pB->MoveBy(PointF(pA->GetOutput(0)->GetPosition().X - pB->GetInput(0)->GetPosition().X, 0));
    ASSERT_TRUE(pA->GetOutput(0)->GetPosition().Equals(pB->GetInput(0)->GetPosition()));
    EXPECT_FALSE(probe::PaintedBounds(*Draw(pSame, true)).found);
}

TEST_F(LinkDrawTest, StraightAndCurvedLinksMatchTheirGoldenImages)
{
    CInst* pA = Add(1, 2);
    CInst* pB = Add(18, 12);
    CLink* pLink = Connect(pA, pB);
    const PointF from = pA->GetOutput(0)->GetPosition(), to = pB->GetInput(0)->GetPosition();
    const ARGB colour = GetConnectorSymbol(kConnectorFloat)->GetLinkColor(0).GetValue();

    auto pStraight = Draw(pLink, true);
    const PointF mid((from.X + to.X) / 2 * kScale, (from.Y + to.Y) / 2 * kScale);
    EXPECT_TRUE(probe::Near(probe::At(*pStraight, INT(mid.X + 0.5f), INT(mid.Y + 0.5f)), colour, 60));
    EXPECT_TRUE(probe::MatchesGolden(*pStraight, "link-straight", 8, 6));

    // The curve passes through both bend points.
    pLink->EnsurePoints().Add(PointF(10, 3));
    pLink->EnsurePoints().Add(PointF(12, 14));
    auto pCurved = Draw(pLink, true);
    for (const PointF& bend : {PointF(10, 3), PointF(12, 14)})
        EXPECT_TRUE(probe::Near(probe::At(*pCurved, INT(bend.X * kScale), INT(bend.Y * kScale)), colour, 60))
            << bend.X << "," << bend.Y;
    EXPECT_FALSE(probe::Near(probe::At(*pCurved, INT(mid.X + 0.5f), INT(mid.Y + 0.5f)), colour, 60));
    EXPECT_TRUE(probe::MatchesGolden(*pCurved, "link-curved", 8, 6));

    // A straight link with points goes through them in straight lines.
    pLink->SetStraight(true);
    auto pBent = Draw(pLink, false);
    const PointF half((10 + 12) / 2.0f * kScale, (3 + 14) / 2.0f * kScale);
    EXPECT_EQ(probe::At(*pBent, INT(half.X), INT(half.Y)), colour);
}

TEST_F(LinkDrawTest, PinsStayClearButForTheArrow)
{
    CLink* pLink = Horizontal();
    auto pImage = Draw(pLink, true);
    const PointF from(m_from.X * kScale, m_from.Y * kScale), to(m_to.X * kScale, m_to.Y * kScale);
    const float rOut = 1.2f * kScale, rIn = 2.05f * kScale;
    // The arrow: from 2.04 to 1.19 grid units before the input pin, its head at most a pen width wide.
    const RectF arrow(to.X - 2.04f * kScale - 2, to.Y - 1.0f * kScale, 2.04f * kScale, 2.0f * kScale);
    int arrowInk = 0;
    for (INT y = 0; y < kHeight; ++y)
        for (INT x = 0; x < kWidth; ++x) {
            if ((probe::At(*pImage, x, y) >> 24) == 0)
                continue;
            const float px = static_cast<float>(x), py = static_cast<float>(y);
            EXPECT_GE(std::hypot(px - from.X, py - from.Y), rOut - 1) << x << "," << y;
            if (std::hypot(px - to.X, py - to.Y) >= rIn - 1)
                continue;
            EXPECT_TRUE(arrow.Contains(px, py)) << x << "," << y;
            ++arrowInk;
        }
    EXPECT_GT(arrowInk, 20) << "the arrow stands before the input pin";
    const ARGB colour = GetConnectorSymbol(kConnectorFloat)->GetLinkColor(0).GetValue();
    EXPECT_TRUE(probe::Near(probe::At(*pImage, INT(to.X - 1.6f * kScale), INT(to.Y)), colour, 8));
}

TEST_F(LinkDrawTest, ColourAndDashFollowTheState)
{
    enum Dash { Solid, Dashed, Dotted, DashDot };
    struct Case {
        const char* name;
        bool dragging, triggerLooping, valueLooping;
        int colourStyle;   // 0: the output's link colour
        Dash dash;
    };
    const Case cases[] = {
        {"dragging", true, false, false, SchematicStyle::ColorLinkDragging, Dashed},
        {"dragging wins over looping", true, true, true, SchematicStyle::ColorLinkDragging, Dashed},
        {"trigger looping", false, true, false, SchematicStyle::ColorLinkError, Dashed},
        {"value looping", false, false, true, SchematicStyle::ColorLinkError, Dotted},
        {"both looping", false, true, true, SchematicStyle::ColorLinkError, DashDot},
        {"neither", false, false, false, 0, Solid},
    };
    CLink* pLink = Horizontal();
    const INT row = INT(m_to.Y * kScale);
    // Between the clear circle of the output and the arrow.
    const INT x0 = INT(m_from.X * kScale + 1.3f * kScale), x1 = INT(m_to.X * kScale - 2.2f * kScale);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pLink->SetLooping(c.triggerLooping, false);
        pLink->SetLooping(c.valueLooping, true);
        auto pImage = Draw(pLink, false, nullptr, c.dragging);
        const ARGB expected = c.colourStyle ? GetSchematicStyle(c.colourStyle).m_color
                                            : GetConnectorSymbol(kConnectorFloat)->GetLinkColor(0).GetValue();
        const std::vector<int> runs = RunsAlongRow(*pImage, row, x0, x1);
        ASSERT_FALSE(runs.empty());
        // Whole dashes and dots: the first and last run may be cut by the window.
        int longRuns = 0, shortRuns = 0;
        for (size_t i = 1; i + 1 < runs.size(); ++i) {
            longRuns += runs[i] >= 7 && runs[i] <= 11;
            shortRuns += runs[i] >= 2 && runs[i] <= 4;
        }
        const int whole = static_cast<int>(runs.size()) - 2;
        switch (c.dash) {
        case Solid:
            EXPECT_EQ(runs.size(), 1u);
            break;
        case Dashed:
            EXPECT_EQ(longRuns, whole);
            break;
        case Dotted:
            EXPECT_EQ(shortRuns, whole);
            break;
        case DashDot:
            EXPECT_GT(longRuns, 3);
            EXPECT_GT(shortRuns, 3);
            EXPECT_EQ(longRuns + shortRuns, whole);
            break;
        }
        EXPECT_GT(whole + 2, c.dash == Solid ? 0 : 8);
        const probe::Box ink = probe::InkBounds(*pImage, expected);
        ASSERT_TRUE(ink.found);
        EXPECT_LE(ink.left, x0);
        EXPECT_GE(ink.right, x1);
    }
}

TEST_F(LinkDrawTest, DragPointStandsInForTheInputPin)
{
    CLink* pLink = Horizontal();
    const PointF drag(400, 300);
    auto pImage = Draw(pLink, false, nullptr, true, drag);
    const probe::Box box = probe::PaintedBounds(*pImage);
    ASSERT_TRUE(box.found);
    EXPECT_GT(box.bottom, 300 - 2.1f * kScale) << "reaches towards the drag point";
    EXPECT_LT(box.bottom, 301);
    EXPECT_LE(box.right, 401);
    // A drag point on an axis does not count.
    auto pAxis = Draw(pLink, false, nullptr, true, PointF(0, 300));
    EXPECT_LT(probe::PaintedBounds(*pAxis).bottom, INT(m_to.Y * kScale + kScale));
}

TEST_F(LinkDrawTest, PenWidthIsTheStyleWidthTimesTheScale)
{
    CLink* pLink = Horizontal();
    const INT column = INT((m_from.X + m_to.X) / 2 * kScale);
    auto thickness = [&](const Gdiplus::Bitmap& image) {
        int n = 0;
        for (INT y = 0; y < kHeight; ++y)
            n += (probe::At(image, column, y) >> 24) != 0;
        return n;
    };
    const float width = GetSchematicStyle(SchematicStyle::FloatLinkWidth).m_float;
    EXPECT_NEAR(thickness(*Draw(pLink, false)), width * kScale, 1.0);
    SetTheme(SchematicStyle::FloatLinkWidth, CStyleValue("FloatLinkWidth", 0.5f));
    EXPECT_NEAR(thickness(*Draw(pLink, false)), 0.5f * kScale, 1.0);
}

TEST_F(LinkDrawTest, ClipTestUsesTheBoundsWidenedByOneGridUnit)
{
    CLink* pLink = Horizontal();
    const float y = m_to.Y * kScale, midX = (m_from.X + m_to.X) / 2 * kScale;
    struct Case {
        const char* name;
        RectF clip;
        bool drawn;
    };
    const Case cases[] = {
        {"across the line", RectF(midX, y - 5, 10, 10), true},
        {"within a grid unit below", RectF(midX, y + 0.5f * kScale, 10, 10), true},
        {"beyond a grid unit below", RectF(midX, y + kScale + 1, 10, 10), false},
        {"touching the widened bounds", RectF(midX, y + kScale, 10, 10), false},
        {"far away", RectF(0, 350, 40, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe::PaintedBounds(*Draw(pLink, false, &c.clip)).found, c.drawn);
    }
}

TEST_F(LinkDrawTest, OrderTicksCountThePrecedingLinksAtEachEnd)
{
    CInst* pFrom = Add(0, 8);
    std::vector<CLink*> links;
    for (int i = 0; i < 3; ++i)
        links.push_back(Connect(pFrom, Add(20, 8)));
    const ARGB tick = GetSchematicStyle(SchematicStyle::ColorLinkOrderIndicatorColor).m_color;
    const PointF from = pFrom->GetOutput(0)->GetPosition();
    const INT row = INT(from.Y * kScale);
    const float length = GetSchematicStyle(SchematicStyle::FloatLinkOrderIndicatorLength).m_float * kScale;
    const float gap = GetSchematicStyle(SchematicStyle::FloatLinkOrderIndicatorSpace).m_float * kScale;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto pImage = Draw(links[static_cast<size_t>(i)], false);
        std::vector<INT> starts;
        bool inTick = false;
        for (INT x = 0; x < kWidth; ++x) {
            const bool isTick = probe::At(*pImage, x, row) == tick;
            if (isTick && !inTick)
                starts.push_back(x);
            inTick = isTick;
        }
        ASSERT_EQ(starts.size(), static_cast<size_t>(i)) << "ticks at the output end only";
        for (size_t k = 0; k < starts.size(); ++k) {
            const float d = (length + gap) * static_cast<float>(k) + 1 + 1.2f * kScale;
            EXPECT_NEAR(starts[k], from.X * kScale + d, 1.5);
        }
    }
}

TEST_F(LinkDrawTest, InputEndTicksRunBackFromTheInputPin)
{
    CInst* pTo = Add(20, 8);
    CLink* pFirst = Connect(Add(0, 8), pTo);
    CLink* pSecond = Connect(Add(0, 8), pTo);
    const ARGB tick = GetSchematicStyle(SchematicStyle::ColorLinkOrderIndicatorColor).m_color;
    const PointF to = pTo->GetInput(0)->GetPosition();
    const INT row = INT(to.Y * kScale);
    const float length = GetSchematicStyle(SchematicStyle::FloatLinkOrderIndicatorLength).m_float * kScale;
    EXPECT_FALSE(probe::InkBounds(*Draw(pFirst, false), tick).found);
    auto pImage = Draw(pSecond, false);
    const probe::Box box = probe::InkBounds(*pImage, tick);
    ASSERT_TRUE(box.found);
    EXPECT_NEAR(box.right, to.X * kScale - 1 - 2.2f * kScale, 1.5);
    EXPECT_NEAR(box.Width(), length - 1, 1.5);
    EXPECT_EQ(box.top, row - 1);
}
