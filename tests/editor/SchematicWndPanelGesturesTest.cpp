#include <gtest/gtest.h>

#include <cmath>

#include "editor/GuiEditOverlay.h"
#include "core/Wireless.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Window.h"
#include "editor/support/Styles.h"
#include "plugin/AppSettings.h"
#include "plugin/Cursors.h"
#include "tests/editor/FrontPanelFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr float kZ = 8.0f;

UINT Flags(bool shift, bool ctrl) { return (shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0) | MK_LBUTTON; }

class PanelGesturesTest : public FrontPanelFixture {
protected:
    void SetUp() override
    {
        FrontPanelFixture::SetUp();
        m_savedSettings = GetAppSettings();
        View().SetSelected(CSchematicItem(m_pHost), true);
        m_pWnd->GetOverlay().Attach(CSchematicItem(m_pHost));
    }
    void TearDown() override
    {
        HoldKeys(false, false);
        GetAppSettings() = m_savedSettings;
        FrontPanelFixture::TearDown();
    }
    CGuiEditOverlay& Overlay() { return m_pWnd->GetOverlay(); }
    // The client point of a point in grid units of the edited panel, plus a pixel offset.
    CPoint At(float x, float y, float dx = 0, float dy = 0)
    {
        // The window's overlay while it is bound, else one bound to the host as a press binds it.
        const CGuiEditOverlay probe{CSchematicItem(m_pHost)};
        const PointF o = (Overlay().GetHost().IsEmpty() ? probe : Overlay()).GetPanelOrigin(kZ);
        const PointF scroll = View().GetScrollOffset();
        return CPoint(static_cast<int>(std::lround(o.X + x * kZ + dx - scroll.X)),
                      static_cast<int>(std::lround(o.Y + y * kZ + dy - scroll.Y)));
    }
    // Press, moves, release, with the keys held throughout.
    bool Drag(CPoint from, std::initializer_list<CPoint> path, bool shift = false, bool ctrl = false)
    {
        HoldKeys(shift, ctrl);
        if (!m_pWnd->PressFrontPanel(Flags(shift, ctrl), from, CSchematicItem(m_pHost)))
            return false;
        CPoint previous = from;
        for (const CPoint& p : path) {
            m_pWnd->ContinueFrontPanelGesture(previous, p);
            previous = p;
        }
        m_pWnd->EndFrontPanelGesture(previous);
        HoldKeys(false, false);
        return true;
    }
    std::vector<CInstModuleGui*> Selected()
    {
        std::vector<CInstModuleGui*> out;
        for (const CGuiItemRef& ref : Overlay().GetSelection())
            out.push_back(ref.GetGui());
        return out;
    }
    size_t Steps() { return Manager().GetUndoList().size(); }
    // Undo shows the module with nothing selected; the tests go on editing the host's panel.
    void UndoAndReselect()
    {
        ASSERT_TRUE(Manager().Undo());
        View().SetSelected(CSchematicItem(m_pHost), true);
    }

    CAppSettings m_savedSettings;
};

using Guis = std::vector<CInstModuleGui*>;

} // namespace

TEST_F(PanelGesturesTest, RectangleEnclosesRightwardsTouchesLeftwardsAndTogglesWithShift)
{
    // From (1, 1) to (10, 6): A lies inside, B only partly.
    ASSERT_TRUE(Drag(At(1, 1), {At(5, 3), At(10, 6)}));
    EXPECT_EQ(Selected(), (Guis{m_pAGui}));
    EXPECT_EQ(m_pWnd->GetGestureMode(), 0);
    ASSERT_TRUE(Drag(At(10, 6), {At(1, 1)}));
    EXPECT_EQ(Selected(), (Guis{m_pAGui, m_pBGui}));
    // SHIFT toggles against the selection held when it began.
    ASSERT_TRUE(Drag(At(10, 6), {At(7, 4)}, true));
    EXPECT_EQ(Selected(), (Guis{m_pAGui}));
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(PanelGesturesTest, MovesStepByEighthsWithCtrlLandOnSquaresWithShiftAndRecordOnce)
{
    const RectF a = Area(m_pAGui);
    const std::vector<BYTE> before = Saved();
    // Less than half a square: nothing without CTRL, and nothing recorded.
    ASSERT_TRUE(Drag(At(3, 3), {At(3, 3, 3, 0)}));
    EXPECT_FLOAT_EQ(Area(m_pAGui).X, a.X);
    EXPECT_EQ(Steps(), 0u);
    ASSERT_TRUE(Drag(At(3, 3), {At(3, 3, 3, 0)}, false, true));
    EXPECT_FLOAT_EQ(Area(m_pAGui).X, a.X + 3.0f / 8);
    EXPECT_EQ(Steps(), 1u);
    // SHIFT held while moving (a SHIFT press would toggle the item out of the selection).
    ASSERT_TRUE(m_pWnd->PressFrontPanel(Flags(false, false), At(3, 3), CSchematicItem(m_pHost)));
    HoldKeys(true, false);
    m_pWnd->ContinueFrontPanelGesture(At(3, 3), At(3, 3, 14, 9));
    m_pWnd->EndFrontPanelGesture(At(3, 3, 14, 9));
    HoldKeys(false, false);
    // Two squares and one (14 and 9 pixels rounded), then onto whole squares.
    EXPECT_FLOAT_EQ(Area(m_pAGui).X, std::round(a.X + 3.0f / 8 + 2));
    EXPECT_FLOAT_EQ(Area(m_pAGui).Y, a.Y + 1);
    EXPECT_EQ(Steps(), 2u);
    UndoAndReselect();
    UndoAndReselect();
    EXPECT_EQ(Saved(), before);
    // Released where it began: no step.
    ASSERT_TRUE(Drag(At(3, 3), {At(4, 4), At(3, 3)}));
    EXPECT_EQ(Manager().CanRedo(), true);
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(PanelGesturesTest, PanelEdgeAndItemCornerResizesEndInOneUndoStep)
{
    const RectF panel = m_pHostGui->GetPanelRect();
    const std::vector<BYTE> before = Saved();
    ASSERT_TRUE(Drag(At(panel.Width, 5), {At(panel.Width - 1, 5), At(panel.Width - 2, 5, 3, 0)}));
    EXPECT_FLOAT_EQ(m_pHostGui->GetPanelRect().Width, panel.Width - 2);
    EXPECT_EQ(Steps(), 1u);
    UndoAndReselect();
    EXPECT_FLOAT_EQ(m_pHostGui->GetPanelRect().Width, panel.Width);
    EXPECT_EQ(Saved(), before);

    // A's bottom-right corner pulled far up and left keeps a unit of width and height.
    Overlay().Attach(CSchematicItem(m_pHost));
    Overlay().SetSelection(CGuiItemRefList{Overlay().GetItems()[0]});
    const RectF a = Area(m_pAGui);
    ASSERT_TRUE(Drag(At(a.GetRight(), a.GetBottom()), {At(0, 0)}));
    EXPECT_FLOAT_EQ(Area(m_pAGui).Width, 1);
    EXPECT_FLOAT_EQ(Area(m_pAGui).Height, 1);
    EXPECT_FLOAT_EQ(Area(m_pAGui).X, a.X);
    EXPECT_EQ(Steps(), 1u);
    UndoAndReselect();
    EXPECT_EQ(Saved(), before);
}

TEST_F(PanelGesturesTest, AlignmentHandlePressTogglesItsBitThroughTheUndoHistory)
{
    Overlay().SetSelection(CGuiItemRefList{Overlay().GetItems()[0]});
    const RectF a = Area(m_pAGui);
    ASSERT_TRUE(m_pWnd->PressFrontPanel(Flags(false, false), At(a.GetRight(), a.Y + a.Height / 2),
                                        CSchematicItem(m_pHost)));
    EXPECT_TRUE(m_pAGui->HasEdgeFlag(4));
    EXPECT_EQ(Steps(), 1u);
    m_pWnd->EndFrontPanelGesture(At(a.GetRight(), a.Y + a.Height / 2));
    Manager().Undo();
    EXPECT_FALSE(m_pAGui->HasEdgeFlag(4));
}

TEST_F(PanelGesturesTest, PressesOutsideThePanelOrOnAnUnselectedModuleAreRefused)
{
    const RectF panel = m_pHostGui->GetPanelRect();
    EXPECT_FALSE(m_pWnd->PressFrontPanel(Flags(false, false), At(panel.Width + 3, 3), CSchematicItem(m_pHost)));
    View().ClearSelection(false);
    EXPECT_FALSE(m_pWnd->PressFrontPanel(Flags(false, false), At(3, 3), CSchematicItem(m_pHost)));
    EXPECT_TRUE(Overlay().GetHost().IsEmpty());
}

TEST_F(PanelGesturesTest, CtrlClickOnTheReadOutSwitchesItsUnit)
{
    ASSERT_TRUE(Drag(At(3, 3), {}));
    ASSERT_EQ(Selected(), (Guis{m_pAGui}));
    GetAppSettings().m_bShowMeasurementsInPixels = 1;
    const RectF text = Overlay().GetCoordTextRect(kZ);
    const CPoint onText = At(text.X / kZ, text.Y / kZ, 2, 2);
    ASSERT_TRUE(Drag(onText, {}, false, true));
    EXPECT_EQ(GetAppSettings().m_bShowMeasurementsInPixels, 0);
    EXPECT_EQ(Steps(), 0u);
    HoldKeys(false, true);
    EXPECT_TRUE(m_pWnd->DoubleClickFrontPanel(Flags(false, true), onText, CSchematicItem(m_pHost)));
    EXPECT_EQ(GetAppSettings().m_bShowMeasurementsInPixels, 1);
}

TEST_F(PanelGesturesTest, DoubleClicksStepIntoANestedPanelAndOut)
{
    const CSchematicItem host(m_pHost);
    EXPECT_TRUE(m_pWnd->DoubleClickFrontPanel(Flags(false, false), At(14, 8), host));
    EXPECT_EQ(Overlay().GetEdited(), CSchematicItem(m_pN));
    ASSERT_EQ(Overlay().GetItems().size(), 1u);
    // Empty space of the nested panel: one level out.
    EXPECT_TRUE(m_pWnd->DoubleClickFrontPanel(Flags(false, false), At(5, 5), host));
    EXPECT_EQ(Overlay().GetEdited(), host);
    EXPECT_EQ(Overlay().GetHost(), host);
}

TEST_F(PanelGesturesTest, ArrowKeysMoveTheSelectionBySquaresEighthsOrToTheNextLine)
{
    m_pAGui->SetPanelArea(true, RectF(2.25f, 2, 4, 3));
    Overlay().SetEditedModule(CSchematicItem(m_pHost));
    Overlay().SetSelection(CGuiItemRefList{Overlay().GetItems()[0]});
    struct Case {
        UINT key;
        bool shift, ctrl;
        float x, y;
    };
    const Case cases[] = {
        {VK_RIGHT, false, false, 3.25f, 2},
        {VK_DOWN, false, true, 3.25f, 2.125f},
        {VK_LEFT, true, false, 3, 2.125f},
        {VK_UP, true, false, 3, 2},
        {VK_UP, true, false, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.shift ? " shift" : "") << (c.ctrl ? " ctrl" : ""));
        HoldKeys(c.shift, c.ctrl);
        m_pWnd->MoveGuiItemsByKey(c.key);
        EXPECT_FLOAT_EQ(Area(m_pAGui).X, c.x);
        EXPECT_FLOAT_EQ(Area(m_pAGui).Y, c.y);
    }
    EXPECT_EQ(Steps(), 5u);
}

namespace {

// The same panel in a window on the headless screen, driven by mouse messages.
class PanelGestureMessagesTest : public PanelGesturesTest {
protected:
    void SetUp() override
    {
        PanelGesturesTest::SetUp();
        Headless::Reset();
        ASSERT_TRUE(m_pWnd->CreateEx(0, CSchematicWnd::WindowClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                     nullptr, nullptr));
        Headless::RunUntilIdle();
    }
    void TearDown() override
    {
        m_pWnd->DestroyWindow();
        Headless::Reset();
        PanelGesturesTest::TearDown();
    }
};

} // namespace

TEST_F(PanelGestureMessagesTest, ADragOfAGuiItemThroughTheWindowIsOneUndoStep)
{
    const RectF a = Area(m_pAGui);
    const std::vector<BYTE> before = Saved();
    const CPoint from = At(3, 3), to = At(5, 4);
    Headless::MouseButton(Headless::Left, true, from.x, from.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pWnd->GetGestureMode(), 12);
    for (int k = 1; k <= 4; ++k)
        Headless::MouseMove(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
    Headless::RunUntilIdle();
    Headless::MouseButton(Headless::Left, false, to.x, to.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pWnd->GetGestureMode(), 0);
    EXPECT_FLOAT_EQ(Area(m_pAGui).X, a.X + 2);
    EXPECT_FLOAT_EQ(Area(m_pAGui).Y, a.Y + 1);
    EXPECT_EQ(Steps(), 1u);
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Saved(), before);
}

TEST_F(PanelGestureMessagesTest, ARightPressOnAGroupSelectsItAndShowsTheGroupMenu)
{
    // Two panels fed through one wireless pair from the host's panel (the receiver one level down):
    // a group.
    CInstWirelessOut* pSender = AddWirelessOut(m_pHost, 401, "g", kConnectorView);
    m_pHost->AddLink(m_pHostGui->GetOutput(0), pSender->GetInput(0));
    CInstCustom* pInside = AddModule(m_pHost);
    CInstWirelessIn* pReceiver = AddWirelessIn(pInside, 402, "g", kConnectorView);
    CInstModuleGui *pFirst = nullptr, *pSecond = nullptr;
    AddChild("P", pReceiver->GetOutput(0), RectF(14, 1, 2, 2), &pFirst, pInside);
    AddChild("Q", pReceiver->GetOutput(0), RectF(17, 1, 2, 2), &pSecond, pInside);
    pSender->ReLink();
    Overlay().SetEditedModule(CSchematicItem(m_pHost));
    ASSERT_EQ(Overlay().GetGroups().size(), 1u);
    EXPECT_EQ(Overlay().GetGroups()[0].first, pReceiver);
    EXPECT_EQ(Overlay().GetGroups()[0].second, pSender);

    const CPoint onFirst = At(15, 2);
    Headless::MouseButton(Headless::Right, true, onFirst.x, onFirst.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(Selected(), (Guis{pFirst, pSecond}));
    EXPECT_EQ(Overlay().GetHitGroup().first, pReceiver);
    const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].items.size(), 4u);
    Headless::MouseButton(Headless::Right, false, onFirst.x, onFirst.y);
    Headless::RunUntilIdle();

    // Away from every group the hit group is forgotten and the selection emptied.
    const CPoint elsewhere = At(3, 3);
    Headless::MouseButton(Headless::Right, true, elsewhere.x, elsewhere.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(Overlay().GetHitGroup().first, nullptr);
    Headless::TakeShownMenus();
}

TEST_F(PanelGestureMessagesTest, TheWindowPaintsTheEditorOfEverySelectedModuleWithAnOpenEditPanel)
{
    // A second module with a panel of its own, selected with its edit panel open: a temporary editor.
    const float at[2] = {34, 4};
    auto* pOther = new CInstCustom(kModuleTypeId, m_pModule, at);
    m_pModule->GetModuleContents().AddInst(pOther);
    CInstModuleGui* pOtherGui = AddPanelGui(pOther);
    pOtherGui->SetSize(Gdiplus::SizeF(10, 8));
    pOtherGui->SetPanelRect(RectF(1, 1, 6, 6), true);
    pOther->SetCurrentGui(pOtherGui);
    pOther->SetEditPanelOpen(true);
    View().SetSelected(CSchematicItem(pOther), true);

    constexpr DWORD kBand = 0xFFC00000;
    LoadSchematicStyles();
    // The panels lie on their modules' margins, so their edges count as snapped; both looks alike here.
    for (int id : {SchematicStyle::ColorGuiEditorEdgeMoved, SchematicStyle::ColorGuiEditorEdgeSnapped})
        GetSchematicThemeStyles().SetValue(id, CStyleValue(CString(), kBand));
    GetSchematicThemeStyles().SetValue(SchematicStyle::FloatGuiEditorEdge, CStyleValue(CString(), 0.5f));
    m_pWnd->RedrawView(0);
    Headless::RunUntilIdle();
    const auto bandPixel = [&](const CGuiEditOverlay& overlay) {
        const RectF panel = overlay.GetPanelRect(kZ, true);
        const PointF scroll = View().GetScrollOffset();
        return Headless::ClientPixel(m_pWnd->m_hWnd, static_cast<int>(panel.X - 2 - scroll.X),
                                     static_cast<int>(panel.Y + panel.Height / 4 - scroll.Y));
    };
    const DWORD host = bandPixel(Overlay());
    const DWORD other = bandPixel(CGuiEditOverlay(CSchematicItem(pOther)));
    // X hides the window's own editor; the other module's stays.
    Overlay().SetHidden(true);
    m_pWnd->RedrawView(0);
    Headless::RunUntilIdle();
    const DWORD hostHidden = bandPixel(Overlay());
    GetSchematicThemeStyles().Clear();
    EXPECT_EQ(host, kBand & 0xFFFFFF);
    EXPECT_EQ(other, kBand & 0xFFFFFF);
    EXPECT_NE(hostHidden, kBand & 0xFFFFFF);
}

TEST_F(PanelGesturesTest, EditorKeysMoveTheGuiItemsRatherThanTheModuleAndXHidesTheEditor)
{
    Overlay().SetSelection(CGuiItemRefList{Overlay().GetItems()[0]});
    const RectF a = Area(m_pAGui);
    const float hostX = m_pHost->GetX();
    EXPECT_TRUE(m_pWnd->HandleEditorKey(VK_RIGHT));
    EXPECT_FLOAT_EQ(Area(m_pAGui).X, a.X + 1);
    EXPECT_FLOAT_EQ(m_pHost->GetX(), hostX);
    EXPECT_TRUE(m_pWnd->HandleEditorKey('X'));
    EXPECT_TRUE(Overlay().IsHidden());
    EXPECT_TRUE(m_pWnd->HandleEditorKey('X'));
    EXPECT_FALSE(Overlay().IsHidden());
}

TEST_F(PanelGesturesTest, RestCursorTellsWhatAPressOnTheEditedPanelWouldDo)
{
    const RectF panel = m_pHostGui->GetPanelRect();
    const RectF a = Area(m_pAGui);
    GetAppSettings().m_bShowMeasurementsInPixels = 1;
    struct Case {
        const char* what;
        bool selectA;
        CPoint point;
        bool ctrl;
        ECursorShape cursor;
    };
    const auto coordText = [&] {
        Overlay().SetSelection(CGuiItemRefList{Overlay().GetItems()[0]});
        const RectF text = Overlay().GetCoordTextRect(kZ);
        Overlay().ClearSelection();
        return At(text.X / kZ, text.Y / kZ, 2, 2);
    }();
    const Case cases[] = {
        {"on an item", false, At(3, 3), false, ECursorShape::PanelMove},
        {"right edge", false, At(panel.Width, 5, 1, 0), false, ECursorShape::SizeWE},
        {"bottom edge", false, At(5, panel.Height, 0, 1), false, ECursorShape::SizeNS},
        {"empty panel space", false, At(6, 8), false, ECursorShape::Arrow},
        {"bottom-right corner", true, At(a.GetRight(), a.GetBottom(), 1, 1), false, ECursorShape::SizeNWSE},
        {"top-right corner", true, At(a.GetRight(), a.Y, 1, -1), false, ECursorShape::SizeNESW},
        {"right guide point", true, At(a.GetRight(), a.Y + a.Height / 2, 3, 0), false, ECursorShape::BendPoint},
        {"read-out with CTRL", true, coordText, true, ECursorShape::PanelMove},
        {"read-out without CTRL", true, coordText, false, ECursorShape::Arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.selectA)
            Overlay().SetSelection(CGuiItemRefList{Overlay().GetItems()[0]});
        else
            Overlay().ClearSelection();
        HoldKeys(false, c.ctrl);
        m_pWnd->UpdateHoverFeedback(c.point);
        EXPECT_EQ(CursorShapeOf(m_pWnd->GetCursor()), c.cursor);
    }
    HoldKeys(false, false);

    // The edges also answer for a selected module the window's editor is not bound to.
    Overlay().Attach(CSchematicItem());
    m_pWnd->UpdateHoverFeedback(At(panel.Width, 5, 1, 0));
    EXPECT_EQ(CursorShapeOf(m_pWnd->GetCursor()), ECursorShape::SizeWE);
    // A module that is not selected is just an item.
    View().ClearSelection(false);
    m_pWnd->UpdateHoverFeedback(At(3, 3));
    EXPECT_EQ(CursorShapeOf(m_pWnd->GetCursor()), ECursorShape::ItemPointer);
}

TEST_F(PanelGesturesTest, PanelAndItemResizesShowTheirDraggedSidesCursor)
{
    const RectF panel = m_pHostGui->GetPanelRect();
    const RectF a = Area(m_pAGui);
    struct Case {
        const char* what;
        CPoint press;
        int mode;
        ECursorShape cursor;
    };
    const Case cases[] = {
        {"right edge", At(panel.Width, 5, 1, 0), 8, ECursorShape::SizeWE},
        {"left edge", At(0, 5, -1, 0), 8, ECursorShape::SizeWE},
        {"bottom edge", At(5, panel.Height, 0, 1), 8, ECursorShape::SizeNS},
        {"bottom-right corner", At(a.GetRight(), a.GetBottom(), 1, 1), 11, ECursorShape::SizeNWSE},
        {"top-left corner", At(a.X, a.Y, -1, -1), 11, ECursorShape::SizeNWSE},
        {"bottom-left corner", At(a.X, a.GetBottom(), -1, 1), 11, ECursorShape::SizeNESW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Overlay().SetSelection(CGuiItemRefList{Overlay().GetItems()[0]});
        ASSERT_TRUE(m_pWnd->PressFrontPanel(Flags(false, false), c.press, CSchematicItem(m_pHost)));
        EXPECT_EQ(m_pWnd->GetGestureMode(), c.mode);
        // The cursor follows the dragged side wherever the pointer goes.
        m_pWnd->UpdateHoverFeedback(CPoint(300, 250));
        EXPECT_EQ(CursorShapeOf(m_pWnd->GetCursor()), c.cursor);
        m_pWnd->EndFrontPanelGesture(c.press);
    }
}

TEST_F(PanelGesturesTest, ConnectorsUnderAPanelBeingEditedAreNotHovered)
{
    const CSchematicItem host(m_pHost);
    host.InsertInput(-1);
    const RectF pin = host.GetConnectorRect(0, kZ);
    const PointF scroll = View().GetScrollOffset();
    // The pin's inner end lies on the panel's left edge band.
    const CPoint onPin(static_cast<int>(pin.GetRight() - 2 - scroll.X),
                       static_cast<int>(pin.Y + pin.Height / 2 - scroll.Y));
    ASSERT_EQ(host.GetConnectorAt(PointF(onPin.x + scroll.X, onPin.y + scroll.Y), kZ), m_pHost->GetInput(0));
    ASSERT_TRUE(CGuiEditOverlay(host).IsInPanelOrOnEdge(PointF(onPin.x + scroll.X, onPin.y + scroll.Y), kZ));
    m_pWnd->TrackConnectorHover(onPin);
    EXPECT_FALSE(m_pWnd->IsConnectorHovered());
    // With the edit panel closed, or the module not selected, the pin is hovered.
    m_pHost->SetEditPanelOpen(false);
    m_pWnd->TrackConnectorHover(onPin);
    EXPECT_EQ(m_pWnd->GetHoverConnector(), m_pHost->GetInput(0));
    m_pWnd->TrackConnectorHover(At(6, 8));
    m_pHost->SetEditPanelOpen(true);
    View().ClearSelection(false);
    m_pWnd->TrackConnectorHover(onPin);
    EXPECT_EQ(m_pWnd->GetHoverConnector(), m_pHost->GetInput(0));
}

TEST_F(PanelGestureMessagesTest, DoubleClicksOnTheEditedPanelAlsoPressAndEndAtTheRelease)
{
    const auto doubleClick = [](CPoint p) {
        Headless::Click(Headless::Left, p.x, p.y);
        Headless::Click(Headless::Left, p.x, p.y);
        Headless::RunUntilIdle();
    };
    // The right alignment handle: the press toggles the bit on, the double click off again.
    Overlay().SetSelection(CGuiItemRefList{Overlay().GetItems()[0]});
    const RectF a = Area(m_pAGui);
    doubleClick(At(a.GetRight(), a.Y + a.Height / 2, 2, 0));
    EXPECT_EQ(m_pWnd->GetGestureMode(), 0) << "the release after the double click ends the gesture";
    EXPECT_FALSE(m_pAGui->HasEdgeFlag(4));
    EXPECT_EQ(Steps(), 2u);

    // A nested module's item: editing moves into its panel, and the module stays shown.
    View().SetSelected(CSchematicItem(m_pHost), true);
    doubleClick(At(14, 8));
    EXPECT_EQ(Overlay().GetEdited(), CSchematicItem(m_pN));
    EXPECT_EQ(m_pSynth->m_pShownModule, m_pModule);
    EXPECT_EQ(m_pWnd->GetGestureMode(), 0);
}
