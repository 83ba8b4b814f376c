// View transforms, measuring and cache: scale and section map drawing, clicks, cursor questions,
// redraw areas, view areas and item chains; the superseded scale; size reports; panel resize; and the
// cache drawn once and dropped when it must be.
#include <gtest/gtest.h>

#include "components/gui/ViewTransforms.h"
#include "core/ModuleGui.h"
#include "tests/components/gui/ViewChainFixture.h"
#include "tests/support/ImageProbe.h"

using namespace viewtest;

namespace {

constexpr Gdiplus::ARGB kRed = 0xFFFF0000;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;

class ViewTransformsTest : public ViewChainTest {};

void ExpectRect(const RectF& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.X, x);
    EXPECT_FLOAT_EQ(r.Y, y);
    EXPECT_FLOAT_EQ(r.Width, w);
    EXPECT_FLOAT_EQ(r.Height, h);
}

TEST_F(ViewTransformsTest, ScaleMultipliesTheStepAndMapsBothWays)
{
    struct Case {
        const char* what;
        float input;
        float k;
    };
    const Case cases[] = {{"factor 2", 2, 2}, {"factor -2 acts as 2", -2, 2}, {"factor 0 acts as 1", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Make(1109);
        CViewTop* pTop = nullptr;
        CViewEnd* pEnd = Chain(p, &pTop);
        CValueSource* pSource = Source();
        pSource->V(Feed(pSource, kConnectorFloat, p, 1)).f = c.input;

        p->L2R_Draw(NewId(), nullptr, PointF(3, 4), 8, nullptr, 5, 0);
        ASSERT_EQ(pEnd->m_draws.size(), 1u);
        EXPECT_FLOAT_EQ(pEnd->m_draws[0].step, 8 * c.k);
        EXPECT_TRUE(pEnd->m_draws[0].origin.Equals(PointF(3, 4)));

        CGuiMouseEvent click(kMouseLeftDown, PointF(4, 2));
        p->L2R_MouseEvent(NewId(), &click, 0);
        ASSERT_EQ(pEnd->m_events.size(), 1u);
        EXPECT_FLOAT_EQ(pEnd->m_events[0].m_point.X, 4 / c.k);
        EXPECT_FLOAT_EQ(pEnd->m_events[0].m_point.Y, 2 / c.k);
        EXPECT_TRUE(click.m_point.Equals(PointF(4, 2)));

        p->R2L_RedrawArea(NewId(), RectF(1, 1, 2, 2), 0);
        ASSERT_EQ(pTop->m_areas.size(), 1u);
        ExpectRect(pTop->m_areas[0], c.k, c.k, 2 * c.k, 2 * c.k);

        const RectF* pView = p->R2L_GetViewArea(NewId(), 0);
        ASSERT_NE(pView, nullptr);
        ExpectRect(*pView, 0, 0, 20 / c.k, 10 / c.k);

        auto* pTransform = dynamic_cast<IGuiItemTransform*>(p);
        ASSERT_NE(pTransform, nullptr);
        ExpectRect(pTransform->MapToView(RectF(1, 2, 3, 4)), c.k, 2 * c.k, 3 * c.k, 4 * c.k);
        ExpectRect(pTransform->MapFromView(RectF(c.k, c.k, c.k, c.k)), 1, 1, 1, 1);
    }
}

TEST_F(ViewTransformsTest, ScaleRedrawsWhenItsFactorChangesAndAnswersNoneWithoutAView)
{
    CInst* p = Make(1109);
    CViewTop* pTop = nullptr;
    Chain(p, &pTop);
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(pTop->m_redraws, 1);
    pTop->m_bNoArea = true;
    EXPECT_EQ(p->R2L_GetViewArea(NewId(), 0), nullptr);
}

TEST_F(ViewTransformsTest, SupersededScaleScalesTheDrawingAndDropsRedrawAreas)
{
    CInst* p = Make(162);
    CViewTop* pTop = nullptr;
    CViewEnd* pEnd = Chain(p, &pTop);
    CValueSource* pSource = Source();
    pSource->V(Feed(pSource, kConnectorFloat, p, 1)).f = 2;
    pSource->V(Feed(pSource, kConnectorFloat, p, 2)).f = 0.5f;
    pEnd->m_fill = kRed;
    pEnd->m_fillRect = RectF(1, 2, 1, 2);   // pixels (8, 16) to (16, 32) before scaling
    SCanvas canvas(40, 40);
    p->L2R_Draw(NewId(), &canvas.graphics, PointF(0, 0), 8, nullptr, 5, 0);
    const probe::Box ink = probe::InkBounds(canvas.bitmap, kRed, 8);
    EXPECT_EQ(ink.left, 16);
    EXPECT_EQ(ink.right, 32);
    EXPECT_EQ(ink.top, 8);
    EXPECT_EQ(ink.bottom, 16);
    EXPECT_FLOAT_EQ(pEnd->m_draws[0].step, 8);
    Gdiplus::Matrix after;
    canvas.graphics.GetTransform(&after);
    EXPECT_TRUE(after.IsIdentity());

    CGuiMouseEvent click(kMouseLeftDown, PointF(4, 2));
    p->L2R_MouseEvent(NewId(), &click, 0);
    EXPECT_TRUE(pEnd->m_events[0].m_point.Equals(PointF(2, 4)));
    EXPECT_TRUE(click.m_point.Equals(PointF(4, 2)));

    p->R2L_RedrawArea(NewId(), RectF(1, 1, 2, 2), 0);
    p->R2L_Redraw(NewId(), 0);
    EXPECT_TRUE(pTop->m_areas.empty());
    EXPECT_EQ(pTop->m_redraws, 1);
}

TEST_F(ViewTransformsTest, SectionPlacesASubViewAndBoundsOnlyLinkedSizes)
{
    CInst* p = Make(84);
    CViewTop* pTop = nullptr;
    CViewEnd* pEnd = Chain(p, &pTop);
    CValueSource* pSource = Source();
    pSource->V(Feed(pSource, kConnectorFloat, p, 1)).f = 5;
    pSource->V(Feed(pSource, kConnectorFloat, p, 2)).f = 3;
    pSource->V(Feed(pSource, kConnectorFloat, p, 3)).f = 4;

    const RectF* pView = p->R2L_GetViewArea(NewId(), 0);
    ASSERT_NE(pView, nullptr);
    ExpectRect(*pView, 0, 0, 4, 10);

    pEnd->m_fill = kRed;
    pEnd->m_fillRect = RectF(0, 0, 1, 1);
    SCanvas canvas(200, 100);
    p->L2R_Draw(NewId(), &canvas.graphics, PointF(0, 0), 8, nullptr, 5, 0);
    ASSERT_EQ(pEnd->m_draws.size(), 1u);
    ASSERT_TRUE(pEnd->m_draws[0].clip.has_value());
    ExpectRect(*pEnd->m_draws[0].clip, 0, 0, 32, 80);
    const probe::Box ink = probe::InkBounds(canvas.bitmap, kRed, 8);
    EXPECT_EQ(ink.left, 40);
    EXPECT_EQ(ink.top, 24);
    EXPECT_EQ(ink.Width(), 8);

    // A clip given from above is moved into the section's pixels and intersected.
    const RectF clip(36, 20, 20, 20);
    p->L2R_Draw(NewId(), &canvas.graphics, PointF(0, 0), 8, &clip, 5, 0);
    ExpectRect(*pEnd->m_draws[1].clip, 0, 0, 16, 16);
    Gdiplus::Matrix after;
    canvas.graphics.GetTransform(&after);
    EXPECT_TRUE(after.IsIdentity());

    CGuiMouseEvent click(kMouseLeftDown, PointF(6, 4));
    p->L2R_MouseEvent(NewId(), &click, 0);
    ASSERT_EQ(pEnd->m_events.size(), 1u);
    EXPECT_TRUE(pEnd->m_events[0].m_point.Equals(PointF(1, 1)));
    EXPECT_TRUE(click.m_point.Equals(PointF(6, 4)));

    pEnd->m_bAnswer = true;
    EXPECT_EQ(p->L2R_GetMousePositionInfo(NewId(), PointF(10, 4), 0), nullptr);
    EXPECT_EQ(p->L2R_GetMousePositionInfo(NewId(), PointF(4, 4), 0), nullptr);
    EXPECT_NE(p->L2R_GetMousePositionInfo(NewId(), PointF(9, 12), 0), nullptr);   // height unlinked

    p->R2L_RedrawArea(NewId(), RectF(1, 1, 6, 6), 0);
    ExpectRect(pTop->m_areas.at(0), 6, 4, 4, 6);

    auto* pTransform = dynamic_cast<IGuiItemTransform*>(p);
    ExpectRect(pTransform->MapToView(RectF(1, 1, 2, 2)), 6, 4, 2, 2);
    ExpectRect(pTransform->MapFromView(RectF(6, 4, 2, 2)), 1, 1, 2, 2);

    // Without a view above nothing behind is drawn.
    pTop->m_bNoArea = true;
    p->L2R_Draw(NewId(), &canvas.graphics, PointF(0, 0), 8, nullptr, 5, 0);
    EXPECT_EQ(pEnd->m_draws.size(), 2u);
}

TEST_F(ViewTransformsTest, TransformsJoinTheChainsOfTheItemsBehindThem)
{
    CInst* pScale = Make(1109);
    CInst* pSection = Make(84);
    CViewTop* pTop = Top();
    Link(pTop->GetOutput(0), pScale->GetInput(0));
    Link(pScale->GetOutput(0), pSection->GetInput(0));
    auto* pGui = Put(new CInstModuleGui(kFrontPanelGuiTypeId, &m_root, nullptr, true));
    Link(pSection->GetOutput(0), pGui->GetInput(0));
    CValueSource* pSource = Source();
    pSource->V(Feed(pSource, kConnectorFloat, pScale, 1)).f = 2;
    pSource->V(Feed(pSource, kConnectorFloat, pSection, 1)).f = 1;
    std::vector<CGuiItemRef> items;
    pScale->L2R_GetGuiItems(NewId(), items, 0);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].GetTransforms().size(), 2u);
    EXPECT_EQ(items[0].GetTransforms()[0], dynamic_cast<IGuiItemTransform*>(pSection));
    EXPECT_EQ(items[0].GetTransforms()[1], dynamic_cast<IGuiItemTransform*>(pScale));
}

TEST_F(ViewTransformsTest, AreaSizeAndMouseMoveReportTheView)
{
    CViewTop* pTop = Top();
    pTop->m_area = RectF(7, 2, 6, 3);
    CInst* pArea = Make(420);
    CInst* pSize = Make(421);
    CInst* pMove = Make(395);
    for (CInst* p : {pArea, pSize, pMove})
        Link(pTop->GetOutput(0), p->GetInput(0));
    const RectF* pAnswer = pArea->R2L_GetArea(NewId(), 0);
    ASSERT_NE(pAnswer, nullptr);
    ExpectRect(*pAnswer, 0, 0, 6, 3);
    EXPECT_FLOAT_EQ(pSize->R2L_GetFloat(NewId(), 0), 6);
    EXPECT_FLOAT_EQ(pSize->R2L_GetFloat(NewId(), 1), 3);

    CGuiMouseEvent click(kMouseLeftDown, PointF(1, 1));
    pMove->L2R_MouseEvent(NewId(), &click, 0);
    EXPECT_TRUE(pMove->R2L_GetPoint(NewId(), 0).Equals(PointF(0, 0)));
    CGuiMouseEvent move(kMouseMove, PointF(2.5f, 1.5f));
    pMove->L2R_MouseEvent(NewId(), &move, 0);
    EXPECT_TRUE(pMove->R2L_GetPoint(NewId(), 0).Equals(PointF(2.5f, 1.5f)));
    EXPECT_FALSE(move.m_handled);

    pTop->m_bNoArea = true;
    EXPECT_EQ(pArea->R2L_GetArea(NewId(), 0), nullptr);
    EXPECT_FLOAT_EQ(pSize->R2L_GetFloat(NewId(), 0), 0);
}

TEST_F(ViewTransformsTest, ResizeSetsThePanelSizeAndKeepsItsPosition)
{
    auto* pGui = Put(new CInstModuleGui(kFrontPanelGuiTypeId, &m_root, nullptr, true));
    pGui->SetPanelArea(false, RectF(3, 2, 6, 4));
    CInst* p = Make(12);
    Link(pGui->GetOutput(0), p->GetInput(0));
    CValueSource* pSource = Source();
    pSource->V(Feed(pSource, kConnectorFloat, p, 1)).f = 12;
    pSource->V(Feed(pSource, kConnectorFloat, p, 2)).f = 8;
    EXPECT_FALSE(p->IsInputLinked(3));
    p->L2R_TriggerId(NewId(), 1);
    ExpectRect(pGui->GetPanelArea(), 3, 2, 6, 4);
    p->L2R_TriggerId(NewId(), 3);
    ExpectRect(pGui->GetPanelArea(), 3, 2, 12, 8);
}

TEST_F(ViewTransformsTest, CacheDrawsItsChainOnceUntilSomethingDropsIt)
{
    CInst* p = Make(609);
    CViewTop* pTop = nullptr;
    CViewEnd* pEnd = Chain(p, &pTop);
    pTop->m_area = RectF(0, 0, 4, 2);
    pEnd->m_fill = kRed;
    pEnd->m_fillRect = RectF(1, 0, 1, 1);
    // Red probes at x, white ones at the others, along y = 4. The cache is drawn anti-aliased, so
    // probes keep off the edges.
    auto draw = [&](float step, PointF origin = PointF(0, 0)) {
        auto pCanvas = std::make_unique<SCanvas>(80, 40);
        p->L2R_Draw(NewId(), &pCanvas->graphics, origin, step, nullptr, 5, 0);
        return pCanvas;
    };
    auto red = [](SCanvas& canvas, int x) { return probe::Near(canvas.At(x, 4), kRed, 8); };
    auto pCanvas = draw(8);
    EXPECT_TRUE(red(*pCanvas, 12));
    EXPECT_FALSE(red(*pCanvas, 5));
    EXPECT_FALSE(red(*pCanvas, 19));
    pCanvas = draw(8, PointF(4, 0));
    EXPECT_TRUE(red(*pCanvas, 8));
    EXPECT_FALSE(red(*pCanvas, 14));
    EXPECT_EQ(pEnd->m_draws.size(), 1u);
    EXPECT_TRUE(pEnd->m_draws[0].origin.Equals(PointF(0, 0)));
    EXPECT_FALSE(pEnd->m_draws[0].clip.has_value());

    pCanvas = draw(16);
    EXPECT_EQ(pEnd->m_draws.size(), 2u);
    EXPECT_TRUE(red(*pCanvas, 24));
    EXPECT_FALSE(red(*pCanvas, 12));

    struct Drop {
        const char* what;
        std::function<void()> act;
    };
    const Drop drops[] = {
        {"a redraw from behind", [&] { pEnd->GetInput(0)->R2L_Redraw(NewId()); }},
        {"an area redraw from behind", [&] { pEnd->GetInput(0)->R2L_RedrawArea(NewId(), RectF(0, 0, 1, 1)); }},
        {"a trigger at input 1", [&] { p->L2R_TriggerId(NewId(), 1); }},
        {"a size change", [&] { p->L2R_ViewAreaChanged(NewId(), 0); }},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.what);
        draw(16);
        const size_t before = pEnd->m_draws.size();
        d.act();
        draw(16);
        EXPECT_EQ(pEnd->m_draws.size(), before + 1);
    }
    EXPECT_EQ(pTop->m_redraws, 1);
    EXPECT_EQ(pTop->m_areas.size(), 1u);

    pTop->m_bNoArea = true;
    p->L2R_TriggerId(NewId(), 1);
    draw(16);
    EXPECT_FALSE(static_cast<CInstViewCache*>(p)->HasCachedBitmap());
}

} // namespace
