// The edit gestures with synthetic mouse input: item drags (the toolbox drop, the automatic links),
// drawing and carrying links, bending links, and their feedback drawing.
#include "core/ConnectorTypes.h"
#include "core/Link.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "plugin/AppSettings.h"
#include "tests/editor/SchematicWndEditFixture.h"
#include "tests/support/HomeScope.h"
#include "tests/support/TempDir.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A toolbox window right of x = 300 on the screen that takes the dropped modules.
class CToolboxHooks : public CSchematicWndHooks {
public:
    bool IsOverToolbox(Wnd& wnd, CPoint screenPoint) override
    {
        (void)wnd;
        return screenPoint.x >= 300;
    }
    void AddModulesToToolbox(Wnd& wnd, const std::vector<CSchematicItem>& items) override
    {
        (void)wnd;
        m_added.insert(m_added.end(), items.begin(), items.end());
    }
    std::vector<CSchematicItem> m_added;
};

} // namespace

// ---- item drag ----------------------------------------------------------------------------------

TEST_F(SchematicWndEditTest, DragBackToTheStartRecordsNothing)
{
    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(10, 10, 4, 4));
    Open();
    const std::vector<BYTE> before = Saved();
    const CPoint c = Centre(pBox);
    Headless::MouseButton(Headless::Left, true, c.x, c.y);
    MoveTo(c.x, c.y, c.x + 40, c.y + 24);
    EXPECT_EQ(pBox->GetX(), 15) << "the drag moves live";
    MoveTo(c.x + 40, c.y + 24, c.x, c.y);
    Headless::MouseButton(Headless::Left, false, c.x, c.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(m_pWnd->GetGestureMode(), kGestureNone);
}

TEST_F(SchematicWndEditTest, DragOfThreeItemsIsOneMoveThatUndoRestores)
{
    CBox* boxes[3] = {AddBox(m_pModule, 1, 1, RectF(10, 10, 4, 4)), AddBox(m_pModule, 1, 1, RectF(20, 10, 4, 4)),
                      AddBox(m_pModule, 1, 1, RectF(10, 20, 4, 4))};
    CSchematicItem(boxes[0]).AddLinkTo(1, CSchematicItem(boxes[1]), 0, false);
    CSchematicWnd& wnd = Open();
    for (CBox* pBox : boxes)
        wnd.GetViewport().SetSelected(CSchematicItem(pBox), true);
    const std::vector<BYTE> before = Saved();
    const CPoint c = Centre(boxes[1]);
    Drag(c.x, c.y, c.x + 21, c.y - 11);
    EXPECT_EQ(boxes[0]->GetX(), 13);
    EXPECT_EQ(boxes[0]->GetY(), 9);
    EXPECT_EQ(boxes[2]->GetY(), 19);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Manager().GetUndoName(), "Move Items");
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Saved(), before);
}

TEST_F(SchematicWndEditTest, DraggedItemsStayInsideTheSchematicArea)
{
    struct SCase {
        PointF at;       // grid
        PointF scroll;   // module pixels
        CPoint by;       // client pixels
        int x, y;        // where the box ends
    };
    const SCase cases[] = {
        {PointF(2, 3), PointF(0, 0), CPoint(-200, -200), 0, 0},
        {PointF(1016, 1017), PointF(1016 * 8 - 200, 1017 * 8 - 150), CPoint(180, 140), 1020, 1020},
    };
    for (const SCase& c : cases) {
        CBox* pBox = AddBox(m_pModule, 0, 0, RectF(c.at.X, c.at.Y, 4, 4));
        CSchematicItem(m_pModule).SetScrollOffset(c.scroll);
        Open();
        const RectF r = m_pWnd->GetViewport().ModuleToView(CSchematicItem(pBox).GetRect(8.0f));
        const CPoint p(static_cast<int>(r.X + 16), static_cast<int>(r.Y + 16));
        Drag(p.x, p.y, std::max(0, static_cast<int>(p.x + c.by.x)), std::max(0, static_cast<int>(p.y + c.by.y)));
        EXPECT_EQ(pBox->GetX(), c.x);
        EXPECT_EQ(pBox->GetY(), c.y);
        TearDown();
        SetUp();
    }
}

TEST_F(SchematicWndEditTest, DragRepaintsOnlyTheOldAndTheNewArea)
{
    auto* pBox = new CFilledBox(m_pModule, RectF(10, 10, 4, 4), 0xFFCC2200);   // 80..112 in the window
    m_pModule->GetModuleContents().AddInst(pBox);
    CSchematicWnd& wnd = Open();
    Headless::MouseButton(Headless::Left, true, 96, 96);
    Headless::RunUntilIdle();
    ASSERT_EQ(wnd.GetGestureMode(), kGestureDragItems);
    // A mark on the screen that only a whole repaint would wipe out.
    {
        CClientDC dc(&wnd);
        Gdiplus::Graphics g(dc.m_hDC);
        Gdiplus::SolidBrush blue{Gdiplus::Color(0xFF0000FF)};
        g.FillRectangle(&blue, 350, 250, 4, 4);
    }
    MoveTo(96, 96, 136, 96);
    EXPECT_EQ(pBox->GetX(), 15);
    EXPECT_EQ(Pixel(140, 100), 0x00CC2200u) << "the box at its new place";
    EXPECT_NE(Pixel(86, 100), 0x00CC2200u) << "and not at its old one";
    EXPECT_EQ(Pixel(351, 251), 0x000000FFu) << "the rest of the window was left alone";
    Headless::MouseButton(Headless::Left, false, 136, 96);
    Headless::RunUntilIdle();
    EXPECT_EQ(Pixel(140, 100), 0x00CC2200u);
    EXPECT_NE(Pixel(86, 100), 0x00CC2200u);
}

TEST_F(SchematicWndEditTest, ModulesDroppedOnTheToolboxGoThereAndMoveBack)
{
    auto* pPanel = new CPanelModule(m_pModule, RectF(10, 10, 8, 6), 0xFF808080);
    m_pModule->GetModuleContents().AddInst(pPanel);
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(10, 20, 4, 4));
    CToolboxHooks hooks;
    CSchematicWnd& wnd = Open();
    wnd.SetHooks(&hooks);
    wnd.GetViewport().SetSelected(CSchematicItem(pBox), true);
    wnd.GetViewport().SetSelected(CSchematicItem(pPanel), true);
    const std::vector<BYTE> before = Saved();
    const int panelX = pPanel->GetX();
    Headless::MouseButton(Headless::Left, true, 8 * 16, 8 * 13);
    MoveTo(8 * 16, 8 * 13, 250, 104);
    EXPECT_GT(pBox->GetX(), 10);
    MoveTo(250, 104, 340, 104);
    EXPECT_EQ(pPanel->GetX(), panelX) << "over the toolbox the items stand at their start";
    EXPECT_EQ(pBox->GetX(), 10);
    // The panel's picture follows the pointer with the grip (48, 24) under it: at (292, 80) on.
    auto screen = [](int x, int y) {
        Gdiplus::Color c;
        Headless::CaptureScreen()->GetPixel(x, y, &c);
        return c.GetValue() & 0xFFFFFF;
    };
    EXPECT_EQ(screen(300, 90), 0x808080u);
    EXPECT_EQ(screen(350, 120), 0x808080u);
    EXPECT_NE(screen(290, 90), 0x808080u);
    MoveTo(340, 104, 250, 104);
    EXPECT_NE(screen(300, 90), 0x808080u) << "hidden off the toolbox";
    MoveTo(250, 104, 340, 104);
    EXPECT_EQ(screen(300, 90), 0x808080u);
    Headless::MouseButton(Headless::Left, false, 340, 104);
    Headless::RunUntilIdle();
    EXPECT_NE(screen(300, 90), 0x808080u) << "gone with the drag";
    EXPECT_EQ(hooks.m_added.size(), 2u);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(Saved(), before);
    wnd.SetHooks(nullptr);
}

TEST_F(SchematicWndEditTest, ModuleDroppedOnTheAttachedToolboxBecomesAnEntry)
{
    // A window above the toolbox's list at the drop point hides it.
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "covered" : "open");
        TempDir home;
        const CHomeScope scope(home.path().string());
        auto* pPanel = new CPanelModule(m_pModule, RectF(10, 10, 8, 6), 0xFF808080);
        m_pModule->GetModuleContents().AddInst(pPanel);
        CSchematicWnd& wnd = Open();
        CToolboxWnd toolbox;
        ASSERT_TRUE(toolbox.GetItemsWnd().CreateEx(0, CSchematicWnd::WindowClass(), "", WS_POPUP | WS_VISIBLE, 450, 0,
                                                   200, 300, nullptr, nullptr));
        toolbox.AttachSchematicWindow(&wnd);
        CWnd cover;
        if (covered) {
            ASSERT_TRUE(cover.CreateEx(WS_EX_TOPMOST, CSchematicWnd::WindowClass(), "", WS_POPUP | WS_VISIBLE, 480, 80,
                                       100, 100, nullptr, nullptr));
        }
        Drag(8 * 16, 8 * 13, 500, 104);
        ASSERT_EQ(toolbox.GetEntries().size(), covered ? 0u : 1u);
        if (!covered) {
            EXPECT_EQ(toolbox.GetEntries().front()->GetName(), CString(kNewModuleName));
            EXPECT_EQ(Steps(), 0);
        }
        if (covered)
            cover.DestroyWindow();
        toolbox.AttachSchematicWindow(nullptr);
        TearDown();
        SetUp();
    }
}

// ---- automatic links ----------------------------------------------------------------------------

class SchematicWndAutoLinkTest : public SchematicWndEditTest {
protected:
    void SetUp() override
    {
        SchematicWndEditTest::SetUp();
        GetAppSettings().m_bEnableAutoLink = true;
        GetAppSettings().m_bAutoComplete = true;
        m_pLeft = AddBox(m_pModule, 0, 1, RectF(12, 30, 4, 4));
        m_pDragged = AddBox(m_pModule, 1, 1, RectF(30, 30, 4, 4));
        Open();
        m_before = Saved();
        // Dragged left until its input faces the output beside it.
        m_start = Centre(m_pDragged);
        Headless::MouseButton(Headless::Left, true, m_start.x, m_start.y);
        MoveTo(m_start.x, m_start.y, m_start.x - 80, m_start.y);
    }
    void Release()
    {
        Headless::MouseButton(Headless::Left, false, m_start.x - 80, m_start.y);
        Headless::RunUntilIdle();
    }
    size_t LinksOut() const { return CSchematicItem(m_pLeft).GetLinks(false, true).size(); }

    CBox* m_pLeft = nullptr;
    CBox* m_pDragged = nullptr;
    std::vector<BYTE> m_before;
    CPoint m_start;
};

TEST_F(SchematicWndAutoLinkTest, ReleaseBeforeTheFlashesEndMakesNoLink)
{
    ASSERT_EQ(m_pDragged->GetX(), 20);
    ASSERT_EQ(m_pWnd->GetProposedLinks().size(), 1u);
    EXPECT_TRUE(m_pWnd->IsFlashing());
    Headless::Advance(300);
    Release();
    EXPECT_EQ(LinksOut(), 0u);
    EXPECT_FALSE(m_pWnd->IsFlashing());
    EXPECT_EQ(Steps(), 1);
}

TEST_F(SchematicWndAutoLinkTest, HoldingStillMakesTheLinksThatUndoTakesWithTheMove)
{
    Headless::Advance(2000);
    EXPECT_EQ(LinksOut(), 1u) << "made live while the drag still runs";
    EXPECT_EQ(Steps(), 0);
    Release();
    EXPECT_EQ(LinksOut(), 1u);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Saved(), m_before);
    ASSERT_TRUE(Manager().Redo());
    EXPECT_EQ(LinksOut(), 1u);
    EXPECT_EQ(m_pDragged->GetX(), 20);
}

TEST_F(SchematicWndAutoLinkTest, RightPressDuringTheDragMakesTheProposalAtOnce)
{
    Headless::MouseButton(Headless::Right, true, m_start.x - 80, m_start.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(LinksOut(), 1u);
    EXPECT_FALSE(m_pWnd->IsFlashing());
    Headless::MouseButton(Headless::Right, false, m_start.x - 80, m_start.y);
    Release();
    EXPECT_EQ(Steps(), 1);
}

namespace {

// The proposal that hovering "Link Selected" makes: the selection chained left to right.
class CLinkSelectedHooks : public CSchematicWndHooks {
public:
    std::vector<CSchematicLinkEnds> GetLinkCandidates(Wnd& wnd, const CSchematicItem& item, CLink** ppUnlink) override
    {
        (void)item;
        *ppUnlink = nullptr;
        return wnd.GetViewport().BuildLinkSelected();
    }
};

} // namespace

TEST_F(SchematicWndEditTest, LinkSelectedMakesItsLinksAsOneUndoStep)
{
    GetAppSettings().m_bEnableAutoLink = true;
    CBox* boxes[3] = {AddBox(m_pModule, 1, 1, RectF(10, 10, 4, 4)), AddBox(m_pModule, 1, 1, RectF(20, 10, 4, 4)),
                      AddBox(m_pModule, 1, 1, RectF(30, 10, 4, 4))};
    CLinkSelectedHooks hooks;
    CSchematicWnd& wnd = Open();
    wnd.SetHooks(&hooks);
    for (CBox* pBox : boxes)
        wnd.GetViewport().SetSelected(CSchematicItem(pBox), true);
    const std::vector<BYTE> before = Saved();
    const std::vector<int> codes = wnd.GetViewport().GetActions();
    const auto link = std::find(codes.begin(), codes.end(), 4);
    ASSERT_NE(link, codes.end());
    wnd.StartAutoLinkProposal(CSchematicItem(boxes[0]));
    ASSERT_EQ(wnd.GetProposedLinks().size(), 2u);
    EXPECT_TRUE(wnd.ActionBarClick(static_cast<int>(link - codes.begin())));
    Headless::Advance(1000);
    EXPECT_FALSE(wnd.IsFlashing());
    EXPECT_EQ(CSchematicItem(boxes[1]).GetLinks(true, false).size(), 1u);
    EXPECT_EQ(CSchematicItem(boxes[2]).GetLinks(true, false).size(), 1u);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Saved(), before);
    wnd.SetHooks(nullptr);
}

// ---- links --------------------------------------------------------------------------------------

class SchematicWndLinkTest : public SchematicWndEditTest {
protected:
    void SetUp() override
    {
        SchematicWndEditTest::SetUp();
        m_pA = AddBox(m_pModule, 0, 2, RectF(4, 4, 4, 4));
        m_pB = AddBox(m_pModule, 2, 1, RectF(20, 4, 4, 4));
        m_pC = AddBox(m_pModule, 1, 0, RectF(20, 16, 4, 4));
    }
    // Output n of A (combined index n) into input m of the box.
    CLink* Link(int n, CBox* pTo, int m) { return CSchematicItem(m_pA).AddLinkTo(n, CSchematicItem(pTo), m, false); }
    static size_t LinksAt(CBox* pBox, int input) { return CSchematicItem(pBox).GetConnectorLinks(input)->size(); }

    CBox* m_pA = nullptr;
    CBox* m_pB = nullptr;
    CBox* m_pC = nullptr;
};

TEST_F(SchematicWndLinkTest, NewLinkFromAnOutputIsOneStep)
{
    Open();
    const CPoint from = Pin(m_pA, 0), to = Pin(m_pC, 0);
    Drag(from.x, from.y, to.x, to.y);
    EXPECT_EQ(LinksAt(m_pC, 0), 1u);
    EXPECT_EQ(Manager().GetUndoName(), "Add Link");
    EXPECT_EQ(Steps(), 1);
}

TEST_F(SchematicWndLinkTest, PressOnAnInputWithoutALinkPressesTheComponent)
{
    CSchematicWnd& wnd = Open();
    const CPoint in = Pin(m_pC, 0);
    Headless::MouseButton(Headless::Left, true, in.x, in.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(wnd.GetGestureMode(), kGestureDragItems);
    EXPECT_EQ(wnd.GetSelection(), std::vector<CSchematicItem>{CSchematicItem(m_pC)});
    Headless::MouseButton(Headless::Left, false, in.x, in.y);
    Headless::RunUntilIdle();
}

TEST_F(SchematicWndLinkTest, PressOnAnInputWithTwoLinksCarriesTheLastOne)
{
    CLink* pFirst = Link(0, m_pB, 0);
    CLink* pLast = Link(1, m_pB, 0);
    Open();
    const CPoint in = Pin(m_pB, 0), to = Pin(m_pC, 0);
    Drag(in.x, in.y, to.x, to.y);
    ASSERT_EQ(LinksAt(m_pC, 0), 1u);
    EXPECT_EQ(CSchematicItem(m_pC).GetConnectorLinks(0)->front(), pLast);
    ASSERT_EQ(LinksAt(m_pB, 0), 1u);
    EXPECT_EQ(CSchematicItem(m_pB).GetConnectorLinks(0)->front(), pFirst);
    EXPECT_EQ(Manager().GetUndoName(), "Move Link");
}

TEST_F(SchematicWndLinkTest, CarriedEndDroppedBackOnItsOwnSingleLinkInputDoesNothing)
{
    Link(0, m_pB, 0);
    CSchematicWnd& wnd = Open();
    const CPoint in = Pin(m_pB, 0);
    Headless::MouseButton(Headless::Left, true, in.x, in.y);
    MoveTo(in.x, in.y, in.x - 40, in.y + 30);
    MoveTo(in.x - 40, in.y + 30, in.x, in.y);
    EXPECT_TRUE(wnd.IsLinkTargetOk()) << "its own input takes the carried end";
    Headless::MouseButton(Headless::Left, false, in.x, in.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(LinksAt(m_pB, 0), 1u);
}

TEST_F(SchematicWndLinkTest, RefusedTargetsMakeNoLink)
{
    Link(0, m_pC, 0);
    Link(0, m_pB, 1);
    struct SCase {
        const char* what;
        CPoint from;
        CPoint to;
    };
    const SCase cases[] = {
        {"onto an output", Pin(m_pA, 0), Pin(m_pB, 2)},
        {"onto an input linked from the same output", Pin(m_pA, 0), Pin(m_pC, 0)},
        {"carried onto another input linked from its output", Pin(m_pB, 1), Pin(m_pC, 0)},
    };
    CSchematicWnd& wnd = Open();
    const std::vector<BYTE> before = Saved();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Headless::MouseButton(Headless::Left, true, c.from.x, c.from.y);
        MoveTo(c.from.x, c.from.y, c.to.x, c.to.y);
        EXPECT_EQ(wnd.GetGestureMode(), kGestureDrawLink);
        EXPECT_FALSE(wnd.IsLinkTargetOk());
        Headless::MouseButton(Headless::Left, false, c.to.x, c.to.y);
        Headless::RunUntilIdle();
        EXPECT_EQ(Steps(), 0);
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(SchematicWndLinkTest, ShiftPressedDuringTheDragAllowsAnyTypeAndReleasedRefusesAgain)
{
    m_pA->GetOutput(0)->SetType(kConnectorColour);
    m_pC->GetInput(0)->SetType(kConnectorString);
    CSchematicWnd& wnd = Open();
    const CPoint from = Pin(m_pA, 0), to = Pin(m_pC, 0);
    Headless::MouseButton(Headless::Left, true, from.x, from.y);
    MoveTo(from.x, from.y, to.x, to.y);
    EXPECT_FALSE(wnd.IsLinkTargetOk());
    Headless::Key(VK_SHIFT, true);
    Headless::RunUntilIdle();
    EXPECT_TRUE(wnd.IsLinkTargetOk());
    Headless::Key(VK_SHIFT, false);
    Headless::RunUntilIdle();
    EXPECT_FALSE(wnd.IsLinkTargetOk());
    Headless::MouseButton(Headless::Left, false, to.x, to.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(Steps(), 0);
}

TEST_F(SchematicWndLinkTest, CarriedEndDroppedOnNothingDeletesTheLinkUntilUndone)
{
    Link(0, m_pB, 0);
    Open();
    const std::vector<BYTE> before = Saved();
    const CPoint in = Pin(m_pB, 0);
    Drag(in.x, in.y, 300, 250);
    EXPECT_EQ(LinksAt(m_pB, 0), 0u);
    EXPECT_EQ(Manager().GetUndoName(), "Delete Link");
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Saved(), before);
}

// With CTRL, a link end dropped on nothing gets a read-out of its source there: a new link ends at
// it, a carried end moves to it (without CTRL the first makes nothing and the second deletes).
class SchematicWndCtrlDropTest : public SchematicWndLinkTest {
protected:
    void CtrlDropOnNothing(bool carried, const char* lastStep)
    {
        m_pA->GetOutput(0)->SetType(kConnectorFloat);
        if (carried)
            Link(0, m_pB, 0);
        Open();
        const size_t before = m_pModule->GetContents().size();
        const CPoint from = carried ? Pin(m_pB, 0) : Pin(m_pA, 0);
        Headless::Key(VK_CONTROL, true);
        Headless::RunUntilIdle();
        Drag(from.x, from.y, 300, 250);
        Headless::Key(VK_CONTROL, false);
        Headless::RunUntilIdle();
        ASSERT_EQ(m_pModule->GetContents().size(), before + 1);
        const CSchematicItem readout(m_pModule->GetContents().back());
        EXPECT_EQ(readout.GetTypeId(), 11);
        const std::vector<CLink*>* pLinks = readout.GetConnectorLinks(0);
        ASSERT_TRUE(pLinks && pLinks->size() == 1u);
        EXPECT_EQ(CSchematicLink((*pLinks)[0]).GetFromItem(), CSchematicItem(m_pA));
        if (carried) {
            EXPECT_EQ(LinksAt(m_pB, 0), 0u);
        }
        EXPECT_EQ(Manager().GetUndoName(), lastStep);
    }
};

TEST_F(SchematicWndCtrlDropTest, NewLinkEndsAtTheReadout) { CtrlDropOnNothing(false, "Add Link"); }
TEST_F(SchematicWndCtrlDropTest, CarriedEndMovesToTheReadout) { CtrlDropOnNothing(true, "Move Link"); }

TEST_F(SchematicWndLinkTest, BendPressOffThePointsInsertsOneAndRecordsItWithoutAMove)
{
    CLink* pLink = Link(0, m_pC, 0);
    CSchematicWnd& wnd = Open();
    const std::vector<BYTE> before = Saved();
    const CPoint from = Pin(m_pA, 0), to = Pin(m_pC, 0);
    const CPoint middle((from.x + to.x) / 2, (from.y + to.y) / 2);
    Headless::MouseButton(Headless::Left, true, middle.x, middle.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(wnd.GetGestureMode(), kGestureBendLink);
    EXPECT_EQ(wnd.GetBendIndex(), 0);
    Headless::MouseButton(Headless::Left, false, middle.x, middle.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(CSchematicLink(pLink).GetBendPoints(1.0f).size(), 1u);
    EXPECT_EQ(Manager().GetUndoName(), "Change Link Points");
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Saved(), before);

    // Pressing on the point drags it (past the double-click time).
    Headless::Advance(1000);
    Drag(middle.x, middle.y, middle.x, middle.y);
    Headless::Advance(1000);
    Drag(middle.x, middle.y, middle.x + 16, middle.y + 40);
    const std::vector<PointF> points = CSchematicLink(pLink).GetBendPoints(8.0f);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].Y, static_cast<float>(middle.y + 40), 8.0f);
}

TEST_F(SchematicWndLinkTest, ModifierPressOnALinkDeletesItOrStraightensIt)
{
    struct SCase {
        UINT vk;
        const char* step;
        size_t links;
        size_t points;
    };
    for (const SCase& c : {SCase{VK_CONTROL, "Delete Link", 0, 0}, SCase{VK_SHIFT, "Change Link Points", 1, 0}}) {
        SCOPED_TRACE(c.step);
        CLink* pLink = Link(0, m_pC, 0);
        const CPoint from = Pin(m_pA, 0), to = Pin(m_pC, 0);
        const CPoint middle((from.x + to.x) / 2, (from.y + to.y) / 2);
        CSchematicLink(pLink).InsertBendPointAt(PointF(static_cast<float>(middle.x), static_cast<float>(middle.y)), 8.0f);
        Open();
        Headless::Key(c.vk, true);
        Headless::RunUntilIdle();
        Headless::Click(Headless::Left, middle.x + 24, middle.y + 24);
        Headless::RunUntilIdle();
        Headless::Key(c.vk, false);
        Headless::RunUntilIdle();
        ASSERT_EQ(LinksAt(m_pC, 0), c.links);
        if (c.links > 0) {
            EXPECT_EQ(CSchematicLink(pLink).GetBendPoints(1.0f).size(), c.points);
        }
        EXPECT_EQ(Manager().GetUndoName(), c.step);
        TearDown();
        SetUp();
    }
}

// ---- feedback -----------------------------------------------------------------------------------

TEST_F(SchematicWndLinkTest, CarriedLinkLeavesItsOldPlace)
{
    Link(0, m_pC, 0);
    CSchematicWnd& wnd = Open();
    const CPoint from = Pin(m_pA, 0), to = Pin(m_pC, 0);
    const CPoint middle((from.x + to.x) / 2, (from.y + to.y) / 2);
    const DWORD onLink = Pixel(middle.x, middle.y);
    Headless::MouseButton(Headless::Left, true, to.x, to.y);
    MoveTo(to.x, to.y, 300, 20);
    ASSERT_EQ(wnd.GetGestureMode(), kGestureDrawLink);
    EXPECT_NE(Pixel(middle.x, middle.y), onLink);
    Headless::MouseButton(Headless::Left, false, 300, 20);
    Headless::RunUntilIdle();
}

TEST_F(SchematicWndLinkTest, RefusedCandidateShowsTheDashedLineUnsnapped)
{
    SetTheme(SchematicStyle::ColorLinkDragging, 0xFF00C000);
    CSchematicWnd& wnd = Open();
    const CPoint from = Pin(m_pA, 0), to = Pin(m_pB, 2);
    Headless::MouseButton(Headless::Left, true, from.x, from.y);
    MoveTo(from.x, from.y, to.x, to.y + 1);
    ASSERT_FALSE(wnd.IsLinkTargetOk());
    EXPECT_EQ(wnd.GetLinkEnd().Y, static_cast<float>(to.y + 1)) << "not snapped to the pin";
    wnd.RedrawView(0);
    // Along the line from the anchor: some green, and gaps between the dashes.
    int green = 0, other = 0;
    for (int x = from.x + 6; x < to.x - 6; ++x)
        (Pixel(x, from.y) == 0x0000C000u ? green : other)++;
    EXPECT_GT(green, 4);
    EXPECT_GT(other, 4);
    Headless::MouseButton(Headless::Left, false, to.x, to.y + 1);
    Headless::RunUntilIdle();
}

