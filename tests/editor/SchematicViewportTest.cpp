#include <gtest/gtest.h>

#include "core/Link.h"
#include "editor/SchematicViewport.h"
#include "plugin/AppSettings.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

class CWindowLog : public ISchematicViewportWindow {
public:
    void OnSelectionChanged() override { ++m_changes; }
    bool GetClientRect(CRect& rect) override
    {
        rect = CRect(0, 0, 400, 300);
        return true;
    }
    int m_changes = 0;
};

class CNavigatorNext : public CSchematicViewportHooks {
public:
    CSchematicItem GetNavigatorNext(CSchematicViewport&) override { return m_next; }
    CSchematicItem m_next;
};

class SchematicViewportTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        m_viewport.BindEngine(m_pSynth.get());
        m_viewport.SetTextMeasurer(&m_measure);
        Show(m_pModule);
    }
    CWindowLog m_window;
    CFixedWidthMeasurer m_measure;
    CSchematicViewport m_viewport{&m_window};
};

} // namespace

TEST_F(SchematicViewportTest, ScrollOffsetsAreClampedOnRequestAndRounded)
{
    struct Case {
        const char* what;
        PointF offset;
        bool clamp;
        PointF stored;
    };
    const Case cases[] = {
        {"clamped", PointF(-3.4f, 9000), true, PointF(0, 8152)},
        {"not clamped", PointF(-3.4f, 9000), false, PointF(-3, 9000)},
        {"halves away from zero", PointF(10.5f, -10.5f), false, PointF(11, -11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pModule->SetViewOrigin(PointF(1, 1));
        EXPECT_TRUE(m_viewport.SetScrollOffset(c.offset, c.clamp));
        EXPECT_FLOAT_EQ(m_viewport.GetScrollOffset().X, c.stored.X);
        EXPECT_FLOAT_EQ(m_viewport.GetScrollOffset().Y, c.stored.Y);
        EXPECT_FALSE(m_viewport.SetScrollOffset(c.stored, false)) << "no change";
    }
    EXPECT_TRUE(m_viewport.ScrollByGrid(PointF(0, 0), PointF(2, 3)));
    EXPECT_FLOAT_EQ(m_viewport.GetScrollOffset().Y, 24.0f);

    CSchematicViewport unbound(&m_window);
    EXPECT_FALSE(unbound.SetScrollOffset(PointF(5, 5), false));
    EXPECT_FLOAT_EQ(unbound.GetZoom(), 8.0f);
    EXPECT_TRUE(unbound.GetModuleItem().IsEmpty());
}

TEST_F(SchematicViewportTest, ZoomIsRoundedAndAtLeastOne)
{
    const std::pair<float, float> cases[] = {{0.4f, 1}, {250, 250}, {7.5f, 8}, {12.49f, 12}};
    for (const auto& [asked, stored] : cases) {
        m_viewport.SetZoom(asked);
        EXPECT_FLOAT_EQ(m_viewport.GetZoom(), stored) << asked;
    }
    GetAppSettings().m_fDefaultZoom = 10;
    m_pModule->SetViewOrigin(PointF(40, 40));
    m_viewport.ResetView();
    EXPECT_FLOAT_EQ(m_viewport.GetZoom(), 10.0f);
    EXPECT_FLOAT_EQ(m_viewport.GetScrollOffset().X, 0.0f);
    GetAppSettings().m_fDefaultZoom = 8;
}

TEST_F(SchematicViewportTest, CoordinateMappings)
{
    m_viewport.SetZoom(10);
    m_viewport.SetScrollOffset(PointF(30, 50), false);
    const PointF m = m_viewport.ViewToModule(PointF(5, 5));
    EXPECT_FLOAT_EQ(m.X, 35.0f);
    EXPECT_FLOAT_EQ(m_viewport.ModuleToView(m).Y, 5.0f);
    const RectF r = m_viewport.ViewToModule(CRect(10, 20, 110, 70));
    EXPECT_FLOAT_EQ(r.X, 40.0f);
    EXPECT_FLOAT_EQ(r.Width, 100.0f);
    EXPECT_FLOAT_EQ(r.Height, 50.0f);
    m_viewport.SetInsertPoint(PointF(20, 30));
    EXPECT_FLOAT_EQ(m_viewport.GetInsertPoint().X, 5.0f);
    EXPECT_FLOAT_EQ(m_viewport.GetInsertPoint().Y, 8.0f);
    const RectF visible = m_viewport.GetVisibleArea();
    EXPECT_FLOAT_EQ(visible.X, 3.0f);
    EXPECT_FLOAT_EQ(visible.Width, 40.0f);
    EXPECT_FLOAT_EQ(visible.Height, 30.0f);
}

TEST_F(SchematicViewportTest, ItemAtUsesHalfOpenRectanglesAndPrefersTheSelection)
{
    CBox* pLower = AddBox(m_pModule, 0, 0, RectF(2, 2, 4, 4));
    CBox* pUpper = AddBox(m_pModule, 0, 0, RectF(4, 4, 4, 4));
    CInstCustom* pInner = AddModule(m_pModule);
    pInner->MoveBy(PointF(30, 30));
    const float z = 8;
    const PointF inModule(31 * z, 31 * z);
    struct Case {
        const char* what;
        PointF p;
        CInst* hit;
    };
    const Case cases[] = {
        {"left edge", PointF(2 * z, 3 * z), pLower},
        {"top edge", PointF(3 * z, 2 * z), pLower},
        {"right edge", PointF(6 * z, 3 * z), nullptr},
        {"bottom edge", PointF(3 * z, 6 * z), nullptr},
        {"overlap: drawn on top", PointF(5 * z, 5 * z), pUpper},
        {"module", inModule, pInner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSchematicItem item;
        EXPECT_EQ(m_viewport.ItemAt(c.p, item), c.hit != nullptr);
        EXPECT_EQ(item.GetInst(), c.hit);
    }
    m_viewport.SetSelected(CSchematicItem(pLower), true);
    CSchematicItem item;
    EXPECT_TRUE(m_viewport.ItemAt(PointF(5 * z, 5 * z), item));
    EXPECT_EQ(item.GetInst(), pLower) << "the selected item under another wins";

    SetRunMode(kRunModeVst3);
    m_viewport.ClearSelection(false);
    EXPECT_FALSE(m_viewport.ItemAt(PointF(3 * z, 3 * z), item)) << "a non-module in a runtime mode";
    EXPECT_TRUE(m_viewport.ItemAt(inModule, item));
    EXPECT_EQ(item.GetInst(), pInner);
}

TEST_F(SchematicViewportTest, NameLabelsAndLongConnectorLabelsHitInTheEditor)
{
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(20, 20, 4, 4));
    CInstCustom* pInner = AddModule(m_pModule);
    pInner->MoveBy(PointF(30, 30));
    pInner->GetInputs().push_back(new CConnectorIn(pInner, 0, 0, 1));
    const float z = 8;
    // The box's label strip lies above its body.
    const PointF overLabel(20 * z + 2, 18.5f * z + 2);
    CSchematicItem item;
    EXPECT_FALSE(m_viewport.ItemAt(overLabel, item)) << "no name";
    EXPECT_TRUE(m_viewport.ItemAt(overLabel, item, true)) << "CTRL held";
    pBox->SetLabel("Gain");
    EXPECT_TRUE(m_viewport.ItemAt(overLabel, item));
    EXPECT_EQ(item.GetInst(), pBox);

    // The module's input label lies left of its pin at (0, 1).
    const CSchematicItem module(pInner);
    // Near the left end of the shorter text, so also inside the "New Name" of an empty label.
    pInner->GetInput(0)->SetLabel("In\\nSignal");
    const RectF label = m_viewport.GetConnectorLabelRect(module, 0);
    const PointF onLabel(label.X + 1, label.Y + 1);
    pInner->GetInput(0)->SetLabel("");
    EXPECT_FALSE(m_viewport.ItemAt(onLabel, item)) << "an empty connector label";
    EXPECT_TRUE(m_viewport.ItemAt(onLabel, item, true)) << "CTRL held";
    pInner->GetInput(0)->SetLabel("In\\nSignal");
    EXPECT_TRUE(m_viewport.ItemAt(onLabel, item));
    EXPECT_EQ(item.GetInst(), pInner);
}

TEST_F(SchematicViewportTest, ConnectorLabelsShowThePartAfterTheBreak)
{
    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(20, 20, 4, 4));
    const CSchematicItem item(pBox);
    const float z = 10;
    m_viewport.SetZoom(z);
    struct Case {
        const char* label;
        int length;
    };
    // Arial at 11: 5.5 pixels a character in the fixed-width measurer.
    const Case cases[] = {{"In\\nThe signal", 10}, {"In\\n", 8}, {"Level", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pBox->GetInput(0)->SetLabel(c.label);
        const RectF r = m_viewport.GetConnectorLabelRect(item, 0);
        const float width = 5.5f * c.length + z;
        EXPECT_FLOAT_EQ(r.Width, width);
        EXPECT_FLOAT_EQ(r.X, 200 - z - width) << "left of the input pin at (20, 21)";
        EXPECT_FLOAT_EQ(r.Y, 210 - 0.75f * z - z / 4);
        EXPECT_FLOAT_EQ(r.Height, 11 + z / 2);
        EXPECT_EQ(m_measure.m_fonts.back().m_styleFont, kArialViewFont);
    }
    pBox->GetOutput(0)->SetLabel("Out");
    EXPECT_FLOAT_EQ(m_viewport.GetConnectorLabelRect(item, 1).X, 240 + z) << "right of the output pin at (24, 21)";
}

TEST_F(SchematicViewportTest, OpeningAModuleClearsTheSelectionAndReappliesItsOffset)
{
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(2, 2, 4, 4));
    CInstCustom* pInner = AddModule(m_pModule);
    m_viewport.SetSelected(CSchematicItem(pBox), true);
    m_pModule->SetViewOrigin(PointF(10.5f, 3.2f));
    const int changes = m_window.m_changes;
    EXPECT_TRUE(m_viewport.OpenModule(CSchematicItem(m_pModule), false)) << "the shown module again";
    EXPECT_TRUE(m_viewport.GetSelection().empty());
    EXPECT_GT(m_window.m_changes, changes);
    EXPECT_FLOAT_EQ(m_viewport.GetScrollOffset().X, 11.0f);
    EXPECT_FLOAT_EQ(m_viewport.GetScrollOffset().Y, 3.0f);
    EXPECT_FALSE(m_viewport.OpenModule(CSchematicItem(pBox), false));
    EXPECT_EQ(m_pSynth->m_pShownModule, m_pModule);

    // The module last visited below is selected when asked.
    CNavigatorNext hooks;
    hooks.m_next = CSchematicItem(pInner);
    m_viewport.SetHooks(&hooks);
    EXPECT_TRUE(m_viewport.OpenModule(CSchematicItem(m_pModule), true));
    EXPECT_TRUE(m_viewport.IsSelected(CSchematicItem(pInner)));
    m_viewport.SetHooks(nullptr);

    CBox* pDeep = AddBox(pInner, 0, 0, RectF(1, 1, 2, 2));
    EXPECT_TRUE(m_viewport.OpenModuleOf(CSchematicItem(pDeep), true));
    EXPECT_EQ(m_pSynth->m_pShownModule, pInner);
    ASSERT_EQ(m_viewport.GetSelection().size(), 1u);
    EXPECT_EQ(m_viewport.GetSelection()[0].GetInst(), pDeep);
}

TEST_F(SchematicViewportTest, SelectionKeepsOrderAndHoldsNoItemTwice)
{
    CBox* pA = AddBox(m_pModule, 0, 0, RectF(2, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 0, 0, RectF(8, 2, 4, 4));
    CBox* pC = AddBox(m_pModule, 0, 0, RectF(14, 2, 4, 4));
    for (CInst* p : {static_cast<CInst*>(pA), static_cast<CInst*>(pB), static_cast<CInst*>(pC),
                     static_cast<CInst*>(pA)})
        m_viewport.SetSelected(CSchematicItem(p), true);
    m_viewport.SetSelected(CSchematicItem(pB), false);
    EXPECT_EQ(m_viewport.GetSelectedComponents(), (std::vector<CInst*>{pA, pC}));
}

TEST_F(SchematicViewportTest, ItemsAndLinksInARectangle)
{
    CBox* pA = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 1, 0, RectF(20, 2, 4, 4));
    CLink* pLink = m_pModule->AddLink(pA->GetOutput(0), pB->GetInput(0));
    const float z = 8;
    // Rectangles dragged up and to the left: one touching A's right edge, one around A.
    const RectF touching(10 * z, 10 * z, -4 * z, -9 * z);
    EXPECT_TRUE(m_viewport.ItemsInRect(touching, false).empty()) << "edges that only touch do not overlap";
    const std::vector<CSchematicItem> enclosed = m_viewport.ItemsInRect(RectF(6 * z, 6 * z, -5 * z, -5 * z), true);
    ASSERT_EQ(enclosed.size(), 1u) << "edges may touch when enclosing";
    EXPECT_EQ(enclosed[0].GetInst(), pA);
    EXPECT_EQ(m_viewport.ItemsInRect(RectF(0, 0, 30 * z, 30 * z), false).size(), 2u);

    const std::vector<CSchematicLink> links = m_viewport.LinksInRect(RectF(10 * z, 2 * z, 2 * z, 2 * z), -1);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].GetLink(), pLink);
    EXPECT_TRUE(m_viewport.LinksInRect(RectF(10 * z, 2 * z, 2 * z, 2 * z), 0).empty());
}

TEST_F(SchematicViewportTest, MovingItemsMovesTheLinksBetweenThem)
{
    CBox* pA = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 1, 1, RectF(20, 2, 4, 4));
    CBox* pC = AddBox(m_pModule, 1, 0, RectF(40, 2, 4, 4));
    CSchematicLink inner(m_pModule->AddLink(pA->GetOutput(0), pB->GetInput(0)));
    CSchematicLink outer(m_pModule->AddLink(pB->GetOutput(0), pC->GetInput(0)));
    std::vector<PointF> p1 = {PointF(80, 80)}, p2 = {PointF(240, 80)};
    inner.SetBendPoints(p1, 8);
    outer.SetBendPoints(p2, 8);
    const std::vector<CSchematicItem> items = {CSchematicItem(pA), CSchematicItem(pB)};
    EXPECT_FALSE(m_viewport.MoveItemsBy(items, PointF(3, -2))) << "less than half a square";
    EXPECT_FALSE(m_viewport.MoveItemsBy({}, PointF(80, 80)));
    EXPECT_TRUE(m_viewport.MoveItemsBy(items, PointF(16, 24)));
    EXPECT_EQ(pA->GetX(), 4);
    EXPECT_EQ(pB->GetY(), 5);
    EXPECT_FLOAT_EQ(inner.GetBendPoints(1)[0].X, 12.0f);
    EXPECT_FLOAT_EQ(inner.GetBendPoints(1)[0].Y, 13.0f);
    EXPECT_FLOAT_EQ(outer.GetBendPoints(1)[0].X, 30.0f) << "a link to an item left behind stays";
    EXPECT_FLOAT_EQ(m_viewport.GetInsertPoint().X, 26.0f + 4);
    EXPECT_FLOAT_EQ(m_viewport.GetInsertPoint().Y, 5.0f);
}

TEST_F(SchematicViewportTest, SelectionExtentsCoverLabelsAndGrowByTheZoom)
{
    CBox* pA = AddBox(m_pModule, 1, 0, RectF(10, 10, 4, 4));
    const float z = 8;
    EXPECT_TRUE(m_viewport.GetSelectionExtents(false).IsEmptyArea());
    m_viewport.SetSelected(CSchematicItem(pA), true);
    RectF r = m_viewport.GetSelectionExtents(false);
    EXPECT_FLOAT_EQ(r.X, 80 - z / 4);
    // The action bar under the item is wider than the item: Delete, Set Name, Make Module.
    const RectF bar = m_viewport.GetActionBarRect();
    EXPECT_FLOAT_EQ(bar.Width, 2.5f * z + 6 * z);
    EXPECT_FLOAT_EQ(r.Width, bar.Width + z);
    EXPECT_FLOAT_EQ(r.Height, 32 + bar.Height + 1 + 0.75f * z);
    pA->GetInput(0)->SetLabel("Signal");
    const RectF label = m_viewport.GetInputLabelsRect(CSchematicItem(pA));
    r = m_viewport.GetSelectionExtents(false);
    EXPECT_FLOAT_EQ(r.X, label.X - z / 4) << "the only selected item's labels count";
}

TEST_F(SchematicViewportTest, ClearingTheSelectionClosesPropertyPanelsWhenAsked)
{
    CInstCustom* pInner = AddModule(m_pModule);
    auto* pFront = new CInstModuleGui(1191, pInner, nullptr, true);
    pInner->GetModuleContents().AddInst(pFront);
    auto* pProps = new CInstModuleGui(1192, pInner, nullptr, true);
    pInner->GetModuleContents().AddInst(pProps);
    pInner->SetCurrentGui(pProps);
    pInner->SetFrontGui(pFront);
    ASSERT_TRUE(pInner->IsShowingProperties());
    for (bool close : {false, true}) {
        m_viewport.SetSelected(CSchematicItem(pInner), true);
        m_viewport.ClearSelection(close);
        EXPECT_EQ(pInner->IsShowingProperties(), !close);
        EXPECT_TRUE(m_viewport.GetSelection().empty());
        EXPECT_TRUE(m_viewport.IsDecoratingSelection());
    }
}
