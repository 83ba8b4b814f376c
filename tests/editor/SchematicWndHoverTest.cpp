// Hover feedback of the schematic window: the cursor of each gesture, the status texts the main
// window receives (WM_NOTIFY 99002) and the tooltip, on a real headless window.
#include <string>
#include <vector>

#include "core/Link.h"
#include "core/ModuleGui.h"
#include "core/Wireless.h"
#include "plugin/Cursors.h"
#include "plugin/RunMode.h"
#include "tests/editor/SchematicWndFixture.h"
#include "tests/editor/StatusReceiver.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

class SchematicWndHoverTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        ASSERT_TRUE(m_main.CreateEx(0, CSchematicWnd::WindowClass(), "main", WS_POPUP, 500, 0, 100, 100, nullptr,
                                    nullptr));
        AfxSetMainWnd(&m_main);
    }
    void TearDown() override
    {
        AfxSetMainWnd(nullptr);
        m_main.DestroyWindow();
        SetRunMode(kRunModeEditor);
        SchematicWndTest::TearDown();
    }
    // The feedback for the point; the last status texts the main window received.
    void Hover(CPoint point)
    {
        m_main.m_received.clear();
        m_pWnd->UpdateHoverFeedback(point);
        Headless::RunUntilIdle();
        ASSERT_FALSE(m_main.m_received.empty());
        EXPECT_EQ(m_main.m_received.back().deleteFlag, 1) << "posted on the heap";
        EXPECT_EQ(m_main.m_received.back().from, m_pWnd->m_hWnd);
    }
    CString Title() const { return m_main.m_received.back().first; }
    CString Message() const { return m_main.m_received.back().second; }
    ECursorShape Cursor() const { return CursorShapeOf(m_pWnd->GetCursor()); }

    CStatusReceiver m_main;
};

} // namespace

TEST_F(SchematicWndHoverTest, SelectionDescribesItselfWhenNothingElseSpeaks)
{
    CBox* pBoxes[3];
    for (int k = 0; k < 3; ++k)
        pBoxes[k] = AddBox(m_pModule, 1, 1, RectF(2.0f + 8.0f * static_cast<float>(k), 2, 4, 4));
    CInstCustom* pModule = AddModule(m_pModule);
    auto* pGui = new CInstModuleGui(1191, pModule, nullptr, true);
    pModule->GetModuleContents().AddInst(pGui);
    pGui->SetPanelArea(false, RectF(1, 2, 6, 3));
    CSchematicWnd& wnd = Open();
    CSchematicViewport& view = wnd.GetViewport();
    const CPoint empty(300, 250);

    Hover(empty);
    EXPECT_EQ(Message(), "");
    for (CBox* pBox : pBoxes)
        view.SetSelected(CSchematicItem(pBox), true);
    Hover(empty);
    EXPECT_EQ(Message(), "3 Components Selected");
    EXPECT_EQ(Title(), "");

    view.ClearSelection(false);
    view.SetSelected(CSchematicItem(pModule), true);
    ASSERT_TRUE(CSchematicItem(pModule).HasPanel());
    Hover(empty);
    EXPECT_EQ(Title(), "1 Module Selected");
    EXPECT_EQ(Message(), "48 x 24 pixels (6 x 3 grid squares)");

    view.ClearSelection(false);
    pBoxes[0]->SetLabel("gain");
    view.SetSelected(CSchematicItem(pBoxes[0]), true);
    Hover(empty);
    EXPECT_EQ(Title(), "Selected Component: gain");
    EXPECT_EQ(Message(), CSchematicItem(pBoxes[0]).GetDescription());

    // Without a main window nothing is sent.
    AfxSetMainWnd(nullptr);
    m_main.m_received.clear();
    wnd.UpdateHoverFeedback(empty);
    Headless::RunUntilIdle();
    EXPECT_TRUE(m_main.m_received.empty());
}

TEST_F(SchematicWndHoverTest, WirelessFollowingNamesTheSourceAndThePartnerBySide)
{
    InstallWirelessSeams();
    struct SCase {
        bool sourceIsInput;
        const char* source;
        const char* partner;
    };
    for (const SCase& c : {SCase{false, "Source wireless output selected", "Connected wireless input selected"},
                           SCase{true, "Source wireless input selected", "Connected wireless output selected"}}) {
        SCOPED_TRACE(c.source);
        // An output reaches the inputs of its own module and those below it.
        CInstCustom* pInner = AddModule(m_pModule);
        CInstCustom* pSourceModule = c.sourceIsInput ? pInner : m_pModule;
        CInstCustom* pPartnerModule = c.sourceIsInput ? m_pModule : pInner;
        CInst* pSource = c.sourceIsInput ? static_cast<CInst*>(AddWirelessIn(pSourceModule, 402, "w"))
                                         : static_cast<CInst*>(AddWirelessOut(pSourceModule, 401, "w"));
        CSchematicWnd& wnd = Open();
        CSchematicViewport& view = wnd.GetViewport();
        const CPoint empty(300, 250);

        view.FollowWirelessNext(CSchematicItem(pSource));
        ASSERT_TRUE(view.IsWirelessFollowing());
        Hover(empty);
        EXPECT_EQ(Message(), "No wireless links for selected");
        view.StopWirelessFollow();

        CInstWirelessOut* pOut = c.sourceIsInput ? AddWirelessOut(pPartnerModule, 401, "w")
                                                 : static_cast<CInstWirelessOut*>(pSource);
        if (!c.sourceIsInput)
            AddWirelessIn(pPartnerModule, 402, "w");
        pOut->ReLink();
        view.FollowWirelessNext(CSchematicItem(pSource));
        ASSERT_EQ(m_pSynth->m_pShownModule, pPartnerModule);
        Hover(empty);
        EXPECT_EQ(Title(), c.partner);
        EXPECT_EQ(Message(), "1 of 1");
        view.FollowWirelessNext(CSchematicItem());
        Hover(empty);
        EXPECT_EQ(Title(), "");
        EXPECT_EQ(Message(), c.source);
        TearDown();
        SetUp();
    }
}

TEST_F(SchematicWndHoverTest, NameLabelUnderTheMouseIsHighlightedWithItsHint)
{
    struct SCase {
        const char* name;
        bool ctrl;
        bool highlighted;
    };
    for (const SCase& c : {SCase{"gain", false, true}, SCase{"", false, false}, SCase{"", true, true}}) {
        SCOPED_TRACE(std::string("'") + c.name + (c.ctrl ? "' with CTRL" : "'"));
        CBox* pA = AddBox(m_pModule, 0, 0, RectF(10, 10, 8, 6));
        pA->SetLabel("gain");
        CSchematicWnd& wnd = Open();
        const RectF label = NameLabelRect(pA);
        ASSERT_GT(label.Width, 0.0f);
        pA->SetLabel(c.name);
        const int x = static_cast<int>(label.X + label.Width / 2), y = static_cast<int>(label.Y + label.Height / 2);
        // The label's area grown by a square, where the highlight is drawn.
        const auto picture = [&] {
            std::vector<DWORD> pixels;
            for (int py = static_cast<int>(label.Y) - 8; py < static_cast<int>(label.GetBottom()) + 8; ++py)
                for (int px = static_cast<int>(label.X) - 8; px < static_cast<int>(label.GetRight()) + 8; ++px)
                    pixels.push_back(Pixel(px, py));
            return pixels;
        };
        const std::vector<DWORD> plain = picture();
        if (c.ctrl)
            Headless::Key(VK_CONTROL, true);
        Headless::MouseMove(x, y);
        Headless::RunUntilIdle();
        EXPECT_EQ(wnd.IsLabelHighlighted(), c.highlighted);
        ASSERT_FALSE(m_main.m_received.empty());
        if (c.highlighted) {
            EXPECT_EQ(wnd.GetLabelItem(), CSchematicItem(pA));
            EXPECT_EQ(Cursor(), ECursorShape::IBeam);
            EXPECT_EQ(Message(),
                      "Click to set or change the name for the component. You can then tab between name fields");
            EXPECT_NE(picture(), plain) << "highlight drawn";
        } else {
            EXPECT_NE(Message(),
                      "Click to set or change the name for the component. You can then tab between name fields");
        }
        // Leaving the label clears the highlight and its picture.
        Headless::MouseMove(300, 250);
        Headless::RunUntilIdle();
        EXPECT_FALSE(wnd.IsLabelHighlighted());
        EXPECT_EQ(picture(), plain);
        if (c.ctrl)
            Headless::Key(VK_CONTROL, false);
        TearDown();
        SetUp();
    }
}

TEST_F(SchematicWndHoverTest, FrozenLinkTipsOverSixPixelsAroundTheCursor)
{
    CBox* pA = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 1, 0, RectF(20, 10, 4, 4));
    CLink* pLink = CSchematicItem(pA).AddLinkTo(0, CSchematicItem(pB), 0, false);
    CSchematicWnd& wnd = Open();
    wnd.SetHoverLink(CSchematicLink(pLink));
    wnd.SetLinkHover(true);
    const CPoint onLink(104, 56);

    Hover(onLink);
    EXPECT_EQ(Message(), "Click and drag to bend the link; CTRL + click to delete; SHIFT + click to straighten");
    EXPECT_EQ(Cursor(), ECursorShape::Crosshair);
    EXPECT_FALSE(wnd.GetToolTip().IsActive()) << "a live link has no tip";

    pLink->SetLooping(true, false);
    Hover(onLink);
    EXPECT_EQ(wnd.GetToolTip().m_hotRect, CRect(101, 53, 107, 59));
    ASSERT_FALSE(wnd.GetToolTip().GetLines().empty());
    EXPECT_EQ(wnd.GetToolTip().GetLines().front(), "Frozen Link");
    EXPECT_EQ(Message(), "Click and drag to bend the link; CTRL + click to delete; SHIFT + click to straighten")
        << "the link's own text stays";
}

TEST_F(SchematicWndHoverTest, RuntimeElementWithoutTipHidesTheTooltip)
{
    auto* pPanel = new CPanelModule(m_pModule, RectF(0, 0, 20, 10), 0xFFCC8844);
    m_pModule->GetModuleContents().AddInst(pPanel);
    pPanel->m_info.m_tooltip = "Volume";
    pPanel->m_info.m_cursorType = 0;
    SetRunMode(kRunModeVst3);
    CSchematicWnd& wnd = Open();
    Hover(CPoint(20, 20));
    EXPECT_TRUE(wnd.GetToolTip().IsActive());
    EXPECT_EQ(wnd.GetToolTip().m_hotRect, CRect(0, 0, 160, 80)) << "the body in client pixels";
    pPanel->m_info.m_tooltip = "";
    Hover(CPoint(20, 20));
    EXPECT_FALSE(wnd.GetToolTip().IsActive());
}

TEST_F(SchematicWndHoverTest, EachGestureHasItsCursor)
{
    CInstCustom* pModule = AddModule(m_pModule);
    CSchematicWnd& wnd = Open();
    const CPoint overModule = [&] {
        const RectF r = CSchematicItem(pModule).GetRect(8.0f);
        return CPoint(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2));
    }();
    struct Case {
        int mode;
        CPoint point;
        ECursorShape cursor;
    };
    const Case cases[] = {
        {kGesturePan, CPoint(300, 250), ECursorShape::HandClosed},
        {kGestureDragItems, CPoint(300, 250), ECursorShape::Arrow},
        {kGestureDragItems, CPoint(-20, 250), ECursorShape::Deny},
        {kGestureDrawLink, CPoint(300, 250), ECursorShape::Connector},
        {kGestureBendLink, CPoint(300, 250), ECursorShape::LinkBend},
        {kGestureSelectRect, CPoint(300, 250), ECursorShape::Arrow},
        {kGestureResize, CPoint(300, 250), ECursorShape::SizeNWSE},
        {9, CPoint(300, 250), ECursorShape::PanelMove},
        {kGesturePanelLast, CPoint(300, 250), ECursorShape::LinkBend},
        {kGestureSyncPainter, overModule, ECursorShape::SyncPaintModule},
        {kGestureSyncPainter, CPoint(300, 250), ECursorShape::SyncPaint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        wnd.SetGestureMode(c.mode);
        Hover(c.point);
        EXPECT_EQ(Cursor(), c.cursor);
    }
    EXPECT_EQ(Title(), "Synchronize Painter On");
    EXPECT_EQ(Message(), "Press Escape to exit");
    wnd.SetGestureMode(kGestureNone);
    Hover(overModule);
    EXPECT_EQ(Cursor(), ECursorShape::ItemPointer);
}

TEST_F(SchematicWndHoverTest, ActionBarButtonTellsItsActionAndProposesTheLinks)
{
    CBox* pA = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 1, 0, RectF(10, 2, 4, 4));
    CSchematicWnd& wnd = Open();
    CSchematicViewport& view = wnd.GetViewport();
    view.SetSelected(CSchematicItem(pA), true);
    view.SetSelected(CSchematicItem(pB), true);
    const std::vector<int> actions = view.GetActions();
    const auto at = std::find(actions.begin(), actions.end(), 4);
    ASSERT_NE(at, actions.end()) << "Link Selected is offered";
    const int button = static_cast<int>(at - actions.begin());
    const RectF r = view.ModuleToView(view.GetActionButtonRect(button));
    const CPoint point(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2));
    wnd.UpdateActionBarHover(0, point);
    EXPECT_EQ(wnd.GetHoverButton(), button);
    EXPECT_EQ(wnd.GetProposedLinks().size(), 1u);
    EXPECT_TRUE(wnd.IsFlashing());
    EXPECT_EQ(wnd.GetFlashCount(), 4);
    Hover(point);
    EXPECT_EQ(Title(), "Link the selected components from left to right");
    EXPECT_EQ(Message(), "Link Selected");
    ASSERT_FALSE(wnd.GetToolTip().GetLines().empty());
    EXPECT_EQ(wnd.GetToolTip().GetLines().front(), "Link Selected");

    wnd.UpdateActionBarHover(0, CPoint(300, 250));
    EXPECT_EQ(wnd.GetHoverButton(), -1);
    EXPECT_TRUE(wnd.GetProposedLinks().empty());
}

TEST_F(SchematicWndHoverTest, FloatLinkOverEmptySpaceWithCtrlPreviewsItsReadout)
{
    AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    CSchematicWnd& wnd = Open();
    // The Float output's pin is at (48, 24); the press lands on its connector inside the body.
    Headless::MouseButton(Headless::Left, true, 44, 24);
    Headless::RunUntilIdle();
    ASSERT_EQ(wnd.GetGestureMode(), kGestureDrawLink);
    Headless::MouseMove(200, 150);
    Headless::RunUntilIdle();
    EXPECT_FALSE(wnd.IsLinkGhostShown()) << "without CTRL";
    // Right of the link's end nothing but the background is drawn yet.
    const CPoint probe(200 + 10, 150 - 4);
    const DWORD background = Headless::ClientPixel(wnd.m_hWnd, probe.x, probe.y);
    struct Case {
        bool shift;
        int type;
    };
    Headless::Key(VK_CONTROL, true);
    for (const Case& c : {Case{false, 11}, Case{true, -2002}}) {
        SCOPED_TRACE(c.type);
        Headless::Key(VK_SHIFT, c.shift);
        Headless::MouseMove(c.shift ? 210 : 205, 150);
        Headless::RunUntilIdle();
        EXPECT_TRUE(wnd.IsLinkGhostShown());
        EXPECT_EQ(wnd.GetLinkGhostType(), c.type);
        ASSERT_NE(wnd.GetLinkGhost(), nullptr);
        EXPECT_GT(wnd.GetLinkGhost()->GetWidth(), 32u) << "the body and its margin";
        if (!c.shift) {
            // The picture lies 4 squares up and left of the end, at half its alpha.
            Gdiplus::Color ghost;
            wnd.GetLinkGhost()->GetPixel(probe.x - (205 - 32), probe.y - (150 - 32), &ghost);
            ASSERT_EQ(ghost.GetA(), 255) << "the probe lies on the ghost's body";
            const DWORD shown = Headless::ClientPixel(wnd.m_hWnd, probe.x, probe.y);
            const auto half = [&](int shift, BYTE ink) {
                const int back = static_cast<int>((background >> shift) & 0xFF);
                return std::abs(static_cast<int>((shown >> shift) & 0xFF) - (back + ink) / 2) <= 2;
            };
            EXPECT_TRUE(half(16, ghost.GetR()) && half(8, ghost.GetG()) && half(0, ghost.GetB()))
                << std::hex << background << " " << ghost.GetValue() << " " << shown;
            EXPECT_NE(shown, background);
        }
        wnd.UpdateHoverFeedback(CPoint(210, 150));
        EXPECT_EQ(Cursor(), ECursorShape::LinkGhost);
    }
    Headless::Key(VK_SHIFT, false);
    Headless::Key(VK_CONTROL, false);
    Headless::MouseButton(Headless::Left, false, 210, 150);
    Headless::RunUntilIdle();
    EXPECT_EQ(wnd.GetLinkGhost(), nullptr) << "gone with the gesture";
}
