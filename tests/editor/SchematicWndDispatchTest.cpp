// The window's edit dispatch and commands: synchronised copies, connector-list commands, the end of
// a rename, going up a level, the action bar's answers and the label highlight.
#include "tests/editor/SchematicWndEditFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

TEST_F(SchematicWndEditTest, DragInsideASyncedModuleMovesAllThreeCopiesAsOneStep)
{
    CInstCustom* synced[3] = {};
    CBox* boxes[3] = {};
    for (int k = 0; k < 3; ++k) {
        synced[k] = AddModule(m_pModule);
        synced[k]->SetSyncId(5);
        synced[k]->SetZoom(8.0f);
        boxes[k] = AddBox(synced[k], 1, 1, RectF(4, 4, 4, 4));
    }
    Show(synced[0]);
    Open();
    const std::vector<BYTE> before = Saved();
    const CPoint c = Centre(boxes[0]);
    Drag(c.x, c.y, c.x + 16, c.y + 8);
    for (CBox* pBox : boxes) {
        EXPECT_EQ(pBox->GetX(), 6);
        EXPECT_EQ(pBox->GetY(), 5);
    }
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Manager().GetUndoList().size(), 3u);
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Saved(), before);
}

TEST_F(SchematicWndEditTest, ConnectorCommandsMatchAddAndDeleteAnywhereButNameExactly)
{
    struct SCase {
        const char* command;
        int index;
        int connectors;   // after the command; the box starts with 3 (two inputs, one output)
        int steps;
        int renamed;      // the connector whose rename started, -2 for none
    };
    const SCase cases[] = {
        {"x*Addy", 0, 4, 1, -2},  {"*Delete", 1, 2, 1, -2}, {"*Name ", 1, 3, 0, -2},
        {"*Name", 1, 3, 0, 1},    {"*MoveUp", 0, 3, 0, -2}, {"*MoveDn", 1, 3, 0, -2},
        {"*MoveDn", 0, 3, 1, -2}, {"Add", 0, 3, 0, -2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        CBox* pBox = AddBox(m_pModule, 2, 1, RectF(10, 10, 6, 6));
        CSchematicWnd& wnd = Open();
        const CSchematicItem item(pBox);
        wnd.ApplyConnectorCommand(item, c.index, c.command);
        EXPECT_EQ(item.GetConnectorCount(), c.connectors);
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(c.renamed == -2 ? CSchematicItem() : item, wnd.GetLabelItem());
        if (c.renamed != -2) {
            EXPECT_EQ(wnd.GetLabelConnector(), c.renamed);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(SchematicWndEditTest, TabRenameWrapsThroughTheConnectorsBothWays)
{
    CBox* pBox = AddBox(m_pModule, 2, 1, RectF(10, 10, 6, 6));
    CSchematicWnd& wnd = Open();
    const CSchematicItem item(pBox);
    wnd.ApplyConnectorCommand(item, 2, "*Name");
    wnd.OnEditFinished("", "out", true, false);
    EXPECT_EQ(item.GetConnectorName(2), "out");
    EXPECT_EQ(wnd.GetLabelConnector(), 0) << "after the last comes the first";
    EXPECT_EQ(Steps(), 1);
    Headless::Key(VK_SHIFT, true);
    Headless::RunUntilIdle();
    wnd.OnEditFinished("", "", true, false);
    Headless::Key(VK_SHIFT, false);
    Headless::RunUntilIdle();
    EXPECT_EQ(wnd.GetLabelConnector(), 2) << "before the first comes the last";
    EXPECT_EQ(Steps(), 1) << "an unchanged label records nothing";
    wnd.OnEditFinished("out", "out", false, false);
    EXPECT_EQ(wnd.GetLabelConnector(), -1);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(SchematicWndEditTest, NameRenameRecordsOnlyAChangeAndTabsToTheNextByPosition)
{
    CBox* pA = AddBox(m_pModule, 0, 0, RectF(10, 10, 4, 4));
    CBox* pB = AddBox(m_pModule, 0, 0, RectF(30, 10, 4, 4));
    pA->SetLabel("gain");
    CSchematicWnd& wnd = Open();
    wnd.SetLabelHighlight(CSchematicItem(pA), -1, false);
    wnd.OnEditFinished("gain", "gain", true, false);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(wnd.GetLabelItem(), CSchematicItem(pB));
    wnd.OnEditFinished("", "level", false, false);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(pB->GetLabel(), "level");
    EXPECT_TRUE(wnd.GetLabelItem().IsEmpty());
}

TEST_F(SchematicWndEditTest, DoubleClickOnEmptySpaceGoesUpWithTheModuleLeftSelected)
{
    AddBox(m_pModule, 0, 0, RectF(10, 10, 4, 4));
    CSchematicWnd& wnd = Open();
    Headless::Click(Headless::Left, 300, 200);
    Headless::Click(Headless::Left, 300, 200);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pSynth->m_pShownModule, m_pSynth->m_pTopModule);
    EXPECT_EQ(wnd.GetSelection(), std::vector<CSchematicItem>{CSchematicItem(m_pModule)});
    EXPECT_EQ(wnd.GetGestureMode(), kGestureNone);
}

TEST_F(SchematicWndEditTest, DoubleClickOnASelectedModuleOpensIt)
{
    auto* pInner = new CPanelModule(m_pModule, RectF(10, 10, 8, 6), 0xFF808080);
    m_pModule->GetModuleContents().AddInst(pInner);
    CSchematicWnd& wnd = Open();
    // The right half has no GUI element.
    const CPoint c(8 * 16, 8 * 13);
    Headless::Click(Headless::Left, c.x, c.y);
    Headless::Click(Headless::Left, c.x, c.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pSynth->m_pShownModule, pInner);
    EXPECT_EQ(wnd.GetGestureMode(), kGestureNone);
}

TEST_F(SchematicWndEditTest, ActionBarClickAnswersWhetherToRedraw)
{
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(10, 10, 4, 4));
    CSchematicWnd& wnd = Open();
    wnd.GetViewport().SetSelected(CSchematicItem(pBox), true);
    const std::vector<int> codes = wnd.GetViewport().GetActions();
    const auto button = [&](int code) {
        return static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
    };
    ASSERT_NE(button(0), static_cast<int>(codes.size()));
    ASSERT_NE(button(1), static_cast<int>(codes.size()));
    EXPECT_FALSE(wnd.ActionBarClick(99)) << "no button";
    wnd.SetHoverButton(button(0));
    EXPECT_TRUE(wnd.ActionBarClick(button(0)));
    EXPECT_EQ(wnd.GetHoverButton(), -1) << "the hovered button is forgotten";
    EXPECT_FALSE(wnd.ActionBarClick(button(1))) << "Set Name has redrawn already";
    SetRunMode(kRunModeVst3);
    EXPECT_FALSE(wnd.ActionBarClick(button(0)));
    SetRunMode(kRunModeEditor);
}

TEST_F(SchematicWndEditTest, NameLabelHighlightOutlinesTheLabelWhileItHasText)
{
    SetTheme(SchematicStyle::ColorCaptionHoverBorder, 0xFFFF0000);
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(10, 10, 8, 6));
    pBox->SetLabel("gain");
    CSchematicWnd& wnd = Open();
    const RectF label = NameLabelRect(pBox);
    ASSERT_GT(label.Width, 4.0f);
    const int x = static_cast<int>(label.X + label.Width / 2), y = static_cast<int>(label.Y);
    // The outline is thinner than a pixel: red shows blended into the white background.
    const auto redEdge = [&] {
        for (int dy = -2; dy <= 2; ++dy) {
            const DWORD p = Pixel(x, y + dy);
            if ((p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) < 0xB0 && (p & 0xFF) < 0xB0)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(redEdge());
    wnd.SetLabelHighlight(CSchematicItem(pBox), -1, true);
    wnd.RedrawView(0);
    EXPECT_TRUE(redEdge());
    pBox->SetLabel("");
    wnd.RedrawView(0);
    EXPECT_FALSE(redEdge()) << "an empty name is outlined only while CTRL is held";
}

TEST_F(SchematicWndEditTest, ConnectorLabelHighlightOutlinesTheLongLabel)
{
    SetTheme(SchematicStyle::ColorConnectorLongLabelHoverBorder, 0xFFFF0000);
    CBox* pBox = AddBox(m_pModule, 1, 0, RectF(20, 10, 6, 4));
    pBox->GetInput(0)->SetLabel("freq");
    CSchematicWnd& wnd = Open();
    wnd.GetViewport().SetSelected(CSchematicItem(pBox), true);
    const RectF label = wnd.GetViewport().GetConnectorLabelRect(CSchematicItem(pBox), 0);
    ASSERT_GT(label.Width, 4.0f);
    const int y = static_cast<int>(label.Y + label.Height / 2);
    const auto redAt = [&](int x) {
        for (int dx = -2; dx <= 2; ++dx) {
            const DWORD p = Pixel(x + dx, y);
            if ((p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) < 0xB0 && (p & 0xFF) < 0xB0)
                return true;
        }
        return false;
    };
    const int left = static_cast<int>(label.X);
    EXPECT_FALSE(redAt(left));
    wnd.SetLabelHighlight(CSchematicItem(pBox), 0, true);
    wnd.RedrawView(0);
    EXPECT_TRUE(redAt(left)) << "the outer side of the label";
}
