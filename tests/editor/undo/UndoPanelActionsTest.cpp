#include <gtest/gtest.h>

#include <functional>

#include "core/Wireless.h"
#include "editor/support/undo/PanelActions.h"
#include "tests/editor/FrontPanelFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr WORD kSenderId = 401;
constexpr WORD kReceiverId = 402;

class UndoPanelActionsTest : public FrontPanelFixture {
protected:
    void SetUp() override
    {
        FrontPanelFixture::SetUp();
        // Modules without panels of their own use the implicit ones.
        m_pPlain = AddModule(m_pModule);
        m_pPlain->SetZoom(8.0f);
        m_pHost->SetZoom(8.0f);
    }
    void SetZoomEverywhere(float z)
    {
        for (CInstCustom* p : {m_pModule, m_pHost, m_pPlain})
            p->SetZoom(z);
    }

    CInstCustom* m_pPlain = nullptr;
};

void ExpectArea(const RectF& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.X, x);
    EXPECT_FLOAT_EQ(r.Y, y);
    EXPECT_FLOAT_EQ(r.Width, w);
    EXPECT_FLOAT_EQ(r.Height, h);
}

} // namespace

TEST_F(UndoPanelActionsTest, EveryActionRoundTripsTheSavedSchematic)
{
    using Make = std::function<CSchematicAction*()>;
    struct Case {
        const char* name;
        int kind;
        Make make;
    };
    const Case cases[] = {
        {"Resize Front Panel", 1,
         [this] {
             return new CSchematicActionResizeFrontPanel(&View(), CSchematicItem(m_pHost), RectF(8, 8, 160, 112),
                                                         RectF(8, 8, 128, 96));
         }},
        {"Change Front-Panel State", 1,
         [this] { return new CSchematicActionChangeFrontPanelState(&View(), CSchematicItem(m_pPlain), false, true); }},
        {"Change Property-Panel State", 1,
         [this] {
             return new CSchematicActionChangePropertyPanelState(&View(), CSchematicItem(m_pPlain), false, true);
         }},
        {"Resize GUI-Item", 2,
         [this] { return new CSchematicGuiActionResizeItem(&View(), GuiItemRefOf(m_pCGui), RectF(2, 10, 6, 6)); }},
        {"Move GUI Items", 2,
         [this] {
             CGuiItemRefList items{GuiItemRefOf(m_pAGui), GuiItemRefOf(m_pCGui)};
             return new CSchematicGuiActionMoveItems(&View(), items, PointF(16, 8));
         }},
        {"Change GUI-Item Alignment", 2,
         [this] { return new CSchematicGuiActionChangeItemAlignment(&View(), GuiItemRefOf(m_pAGui), 4, true); }},
    };
    for (bool elsewhere : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (elsewhere ? " elsewhere" : ""));
            CSchematicAction* pAction = c.make();
            EXPECT_EQ(pAction->GetName(), c.name);
            EXPECT_EQ(pAction->GetActionKind(), c.kind);
            const std::vector<BYTE> before = Saved();
            m_pWnd->PerformEdit(pAction);
            const std::vector<BYTE> after = Saved();
            EXPECT_NE(after, before);
            if (elsewhere) {
                SetZoomEverywhere(13.0f);
                View().OpenModule(CSchematicItem(m_pPlain), false);
            }
            ASSERT_TRUE(Manager().Undo());
            EXPECT_EQ(View().GetModuleItem(), CSchematicItem(m_pModule));
            SetZoomEverywhere(8.0f);
            EXPECT_EQ(Saved(), before);
            if (elsewhere) {
                SetZoomEverywhere(5.0f);
                View().OpenModule(CSchematicItem(m_pPlain), false);
            }
            ASSERT_TRUE(Manager().Redo());
            SetZoomEverywhere(8.0f);
            EXPECT_EQ(Saved(), after);
            ASSERT_TRUE(Manager().Undo());
        }
    }
}

TEST_F(UndoPanelActionsTest, FrontPanelStateSwitchesOnOffAndOnAcrossSelectedTwins)
{
    CInstCustom* pTwin = AddModule(m_pModule);
    m_pPlain->SetSyncId(6);
    pTwin->SetSyncId(6);
    const CSchematicItem plain(m_pPlain), twin(pTwin);
    View().SetSelected(plain, true);
    ASSERT_FALSE(plain.IsImplicitGuiActive());
    m_pWnd->PerformEdit(new CSchematicActionChangeFrontPanelState(&View(), plain, false, true));
    EXPECT_EQ(Manager().GetUndoList().size(), 2u);
    EXPECT_TRUE(plain.IsImplicitGuiActive());
    EXPECT_TRUE(twin.IsImplicitGuiActive());
    Manager().Undo();
    EXPECT_FALSE(plain.IsImplicitGuiActive());
    EXPECT_FALSE(twin.IsImplicitGuiActive());
    Manager().Redo();
    EXPECT_TRUE(plain.IsImplicitGuiActive());
    EXPECT_TRUE(twin.IsImplicitGuiActive());

    // A module with its own panel keeps it: the action changes nothing.
    const std::vector<BYTE> before = Saved();
    m_pWnd->PerformEdit(new CSchematicActionChangeFrontPanelState(&View(), CSchematicItem(m_pA), false, true));
    EXPECT_EQ(Saved(), before);
}

TEST_F(UndoPanelActionsTest, PropertyPanelDropsItsSendersLinksAndUndoOnlySwitchesBack)
{
    CInstWirelessOut* pSender = AddWirelessOut(m_pPlain, kSenderId, "Properties", kConnectorView);
    CInstCustom* pInside = AddModule(m_pPlain);
    CInstWirelessIn* pKept = AddWirelessIn(pInside, kReceiverId, "Properties", kConnectorView);
    CInstWirelessIn* pStale = AddWirelessIn(pInside, kReceiverId, "Properties", kConnectorView);
    pSender->ReLink();
    ASSERT_EQ(pSender->GetLinkedIns().size(), 2u);
    // No longer a match, but still linked until the sender is linked again.
    pStale->SetWirelessName("Other");

    const CSchematicItem plain(m_pPlain);
    m_pWnd->PerformEdit(new CSchematicActionChangePropertyPanelState(&View(), plain, false, true));
    EXPECT_TRUE(plain.IsImplicitPropertiesActive());
    EXPECT_EQ(pSender->GetLinkedIns(), (std::vector<CInstWirelessIn*>{pKept}));
    EXPECT_TRUE(pStale->GetLinkedOuts().empty());

    Manager().Undo();
    EXPECT_FALSE(plain.IsImplicitPropertiesActive());
    EXPECT_EQ(pSender->GetLinkedIns(), (std::vector<CInstWirelessIn*>{pKept}));
}

TEST_F(UndoPanelActionsTest, GuiMoveReturnsEachItemThroughItsOwnChain)
{
    // A and C in the host's panel (C behind the doubling view), G in the panel of N.
    const RectF a = Area(m_pAGui), c = Area(m_pCGui), g = Area(m_pGGui);
    CGuiItemRefList items{GuiItemRefOf(m_pAGui), GuiItemRefOf(m_pCGui)};
    ASSERT_EQ(items[1].GetTransforms().size(), 1u);
    m_pWnd->PerformEdit(new CSchematicGuiActionMoveItems(&View(), items, PointF(16, 32)));
    ExpectArea(Area(m_pAGui), a.X + 2, a.Y + 4, a.Width, a.Height);
    ExpectArea(Area(m_pCGui), c.X + 1, c.Y + 2, c.Width, c.Height);
    CGuiItemRefList nested{GuiItemRefOf(m_pGGui)};
    m_pWnd->PerformEdit(new CSchematicGuiActionMoveItems(&View(), nested, PointF(8, 8)));
    ExpectArea(Area(m_pGGui), g.X + 1, g.Y + 1, g.Width, g.Height);

    // Zoomed in before the undo: the offsets are those of the zoom they were made at.
    m_pModule->SetZoom(16.0f);
    Manager().Undo();
    ExpectArea(Area(m_pGGui), g.X, g.Y, g.Width, g.Height);
    Manager().Undo();
    ExpectArea(Area(m_pAGui), a.X, a.Y, a.Width, a.Height);
    ExpectArea(Area(m_pCGui), c.X, c.Y, c.Width, c.Height);
}

TEST_F(UndoPanelActionsTest, AlignmentUndoRestoresOnlyItsBit)
{
    m_pAGui->SetEdgeFlags(false, 1 | 8, true);
    const BYTE before = m_pAGui->GetEdgeFlags();
    const CGuiItemRef a = GuiItemRefOf(m_pAGui);
    for (int bit : {1, 2, 4, 8}) {
        SCOPED_TRACE(bit);
        m_pWnd->PerformEdit(new CSchematicGuiActionChangeItemAlignment(&View(), a, bit, !a.HasAlignment(bit)));
        EXPECT_EQ(m_pAGui->GetEdgeFlags(), before ^ bit);
        Manager().Undo();
        EXPECT_EQ(m_pAGui->GetEdgeFlags(), before);
    }
}
