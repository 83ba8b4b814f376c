#include <gtest/gtest.h>

#include <functional>

#include "core/Link.h"
#include "editor/SchematicLink.h"
#include "core/InstFactory.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/undo/LinkActions.h"
#include "ruby/RubyEdit.h"
#include "tests/editor/undo/UndoFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A box of an edit component's type id.
class CTextBox : public CTextStateBox {
public:
    CTextBox(CInstCustom* pParent, WORD typeId) : CTextStateBox(pParent, RectF(30, 2, 4, 4), typeId) {}
};

class UndoLinkActionsTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        m_pA = AddCounting(m_pModule, 4, 2, RectF(2, 2, 6, 8));
        m_pB = AddCounting(m_pModule, 2, 1, RectF(20, 2, 6, 6));
        m_pLink = Link(m_pA, 0, m_pB, 0);
        Link(m_pA, 1, m_pB, 0);
        Link(m_pB, 0, m_pA, 2);
    }
    static CLink* Link(CInst* pFrom, int output, CInst* pTo, int input)
    {
        const CSchematicItem from(pFrom);
        return from.AddLinkTo(from.GetInputCount() + output, CSchematicItem(pTo), input, false);
    }
    CSchematicItem A() const { return CSchematicItem(m_pA); }
    CSchematicItem B() const { return CSchematicItem(m_pB); }

    CCountingBox* m_pA = nullptr;
    CCountingBox* m_pB = nullptr;
    CLink* m_pLink = nullptr;
};

} // namespace

TEST_F(UndoLinkActionsTest, EveryActionRoundTripsTheSavedSchematic)
{
    struct Case {
        const char* name;
        std::function<CSchematicAction*()> make;
    };
    const Case cases[] = {
        {"Add Connector", [this] { return new CSchematicActionAddConnector(&View(), A(), 2); }},
        {"Add Connector", [this] { return new CSchematicActionAddConnector(&View(), A(), 4); }},
        {"Add Connector", [this] { return new CSchematicActionAddConnector(&View(), A(), -2); }},
        {"Delete Connector", [this] { return new CSchematicActionDeleteConnector(&View(), A(), 2); }},
        {"Delete Connector", [this] { return new CSchematicActionDeleteConnector(&View(), A(), 4); }},
        {"Move Connector", [this] { return new CSchematicActionMoveConnector(&View(), A(), 2, true); }},
        {"Move Connector", [this] { return new CSchematicActionMoveConnector(&View(), A(), 4, false); }},
        {"Rename Connector", [this] { return new CSchematicActionRenameConnector(&View(), A(), 1, "Gain"); }},
        {"Change Connector Type", [this] { return new CSchematicActionChangeConnectorType(&View(), B(), 1, kConnectorInt); }},
        {"Add Link", [this] { return new CSchematicActionAddLink(&View(), CSchematicLinkEnds(A(), 5, B(), 1), false); }},
        {"Delete Link", [this] { return new CSchematicActionDeleteLink(&View(), CSchematicLinkEnds(m_pLink)); }},
        {"Move Link", [this] { return new CSchematicActionMoveLink(&View(), B(), 0, A(), 3); }},
        {"Move Link", [this] { return new CSchematicActionMoveLink(&View(), B(), 0, B(), 0); }},
        {"Change Link Points",
         [this] {
             return new CSchematicActionChangeLinkPoints(&View(), CSchematicLink(m_pLink), {},
                                                         {PointF(96, 40), PointF(120, 64)});
         }},
        {"Change Link Curved state",
         [this] { return new CSchematicActionChangeLinkForcedStraight(&View(), CSchematicLink(m_pLink), false, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSchematicAction* pAction = c.make();
        EXPECT_EQ(pAction->GetName(), c.name);
        const std::vector<BYTE> before = Saved();
        const std::string described = Described();
        m_pWnd->PerformEdit(pAction);
        const std::vector<BYTE> after = Saved();
        const std::string describedAfter = Described();
        EXPECT_NE(describedAfter, described);
        ASSERT_TRUE(Manager().Undo());
        EXPECT_EQ(Saved(), before);
        EXPECT_EQ(Described(), described);
        ASSERT_TRUE(Manager().Redo());
        EXPECT_EQ(Saved(), after);
        EXPECT_EQ(Described(), describedAfter);
        ASSERT_TRUE(Manager().Undo());
        EXPECT_EQ(Described(), described);
    }
}

TEST_F(UndoLinkActionsTest, InputAddedAfterInputTwoIsIndexThreeUntilUndone)
{
    CConnectorIn* pOld3 = m_pA->GetInput(3);
    m_pWnd->PerformEdit(new CSchematicActionAddConnector(&View(), A(), 2));
    ASSERT_EQ(m_pA->GetInputCount(), 5);
    EXPECT_NE(m_pA->GetInput(3), pOld3);
    EXPECT_EQ(m_pA->GetInput(4), pOld3);
    EXPECT_EQ(pOld3->GetIndex(), 4);
    Manager().Undo();
    EXPECT_EQ(m_pA->GetInputCount(), 4);
    EXPECT_EQ(m_pA->GetInput(3), pOld3);
    EXPECT_EQ(pOld3->GetIndex(), 3);
}

TEST_F(UndoLinkActionsTest, ConnectorCommandsAndTheirQuietForm)
{
    struct Case {
        const char* command;
        const char* name;   // null: no action
        bool quiet;
    };
    const Case cases[] = {
        {"*Add", "Add Connector", false},   {"*Add$", "Add Connector", true},
        {"*Delete$", "Delete Connector", true}, {"*MoveUp", "Move Connector", false},
        {"*Name", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CSchematicAction* pAction = MakeConnectorCommandAction(&View(), A(), 1, c.command);
        ASSERT_EQ(pAction != nullptr, c.name != nullptr);
        if (!pAction)
            continue;
        EXPECT_EQ(pAction->GetName(), c.name);
        EXPECT_EQ(pAction->IsQuiet(), c.quiet);
        delete pAction;
    }
    // Input 0 cannot move up.
    EXPECT_EQ(MakeConnectorCommandAction(&View(), A(), 0, "*MoveUp"), nullptr);

    const int inits = m_pA->m_inits;
    m_pWnd->PerformEdit(MakeConnectorCommandAction(&View(), A(), 1, "*Add$"));
    EXPECT_EQ(m_pA->GetInputCount(), 5);
    EXPECT_EQ(m_pA->m_inits, inits);
    m_pWnd->PerformEdit(MakeConnectorCommandAction(&View(), A(), 1, "*Add"));
    EXPECT_EQ(m_pA->m_inits, inits + 1);
}

TEST_F(UndoLinkActionsTest, AScriptComponentsGripsEditItsConnectorsUndoably)
{
    const float at[2] = {40, 2};
    CInst* pRuby = CreateInstById(CInstRubyEdit::kTypeId, m_pModule, at);
    ASSERT_NE(pRuby, nullptr);
    m_pModule->GetModuleContents().AddInst(pRuby);
    // The grips sit below the last connector of each side; a drag of two rows adds one.
    auto drag = [&](float x, float y0, float y1) {
        for (const auto& [kind, y] : {std::pair{kMouseLeftDown, y0}, {kMouseCapturedMove, y1}, {kMouseLeftUpCaptured, y1}}) {
            CGuiMouseEvent e(kind, PointF(40 + x, 2 + y));
            pRuby->OnMouseEvent(&e);
        }
    };
    drag(0, 0.5f, 2.7f);
    drag(41.6f, 0.5f, 2.7f);
    EXPECT_EQ(pRuby->GetInputCount(), 1);
    EXPECT_EQ(pRuby->GetOutputCount(), 1);
    drag(0, 2.5f, 0.3f);
    EXPECT_EQ(pRuby->GetInputCount(), 0);
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(pRuby->GetInputCount(), 1);
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(pRuby->GetOutputCount(), 0);
}

TEST_F(UndoLinkActionsTest, DeletedLinkedInputComesBackWithItsLinks)
{
    CConnectorIn* pInput = m_pB->GetInput(0);
    const std::vector<CLink*> links = pInput->GetLinks();
    ASSERT_EQ(links.size(), 2u);
    m_pWnd->PerformEdit(new CSchematicActionDeleteConnector(&View(), B(), 0));
    EXPECT_EQ(m_pB->GetInputCount(), 1);
    EXPECT_TRUE(m_pA->GetOutput(0)->GetLinks().empty());
    Manager().Undo();
    ASSERT_EQ(m_pB->GetInput(0), pInput);
    EXPECT_EQ(pInput->GetLinks(), links);
    EXPECT_EQ(m_pA->GetOutput(0)->GetLinks(), std::vector<CLink*>{m_pLink});
}

TEST_F(UndoLinkActionsTest, UndoingALinkIntoAnEditComponentRestoresItsText)
{
    for (WORD typeId : {WORD(11), WORD(29), WORD(88), WORD(406), WORD(236), WORD(12)}) {
        SCOPED_TRACE(typeId);
        auto* pEdit = new CTextBox(m_pModule, typeId);
        m_pModule->GetModuleContents().AddInst(pEdit);
        m_pWnd->PerformEdit(new CSchematicActionAddLink(&View(), CSchematicLinkEnds(A(), 4, CSchematicItem(pEdit), 0),
                                                        false));
        ASSERT_EQ(pEdit->GetInput(0)->GetLinks().size(), 1u);
        pEdit->m_text = "from the link";
        Manager().Undo();
        EXPECT_TRUE(pEdit->GetInput(0)->GetLinks().empty());
        EXPECT_EQ(pEdit->m_text, typeId == 12 ? "from the link" : "typed");
    }
}

TEST_F(UndoLinkActionsTest, StraightTwiceThenOneUndoLeavesItStraight)
{
    const CSchematicLink link(m_pLink);
    for (int k = 0; k < 2; ++k) {
        const bool old = link.IsForcedStraight();
        m_pWnd->PerformEdit(new CSchematicActionChangeLinkForcedStraight(&View(), link, old, !old));
    }
    EXPECT_FALSE(link.IsForcedStraight());
    Manager().Undo();
    EXPECT_TRUE(link.IsForcedStraight());
}

TEST_F(UndoLinkActionsTest, BendPointsKeepTheZoomTheyWereMadeAt)
{
    const CSchematicLink link(m_pLink);
    m_pWnd->PerformEdit(new CSchematicActionChangeLinkPoints(&View(), link, {}, {PointF(80, 40)}));
    const std::vector<PointF> made = link.GetBendPoints(1.0f);
    Manager().Undo();
    EXPECT_FALSE(link.HasBendPoints());
    m_pModule->SetZoom(16.0f);
    Manager().Redo();
    EXPECT_EQ(link.GetBendPoints(1.0f).size(), made.size());
    EXPECT_FLOAT_EQ(link.GetBendPoints(1.0f)[0].X, 10.0f);
    EXPECT_FLOAT_EQ(link.GetBendPoints(1.0f)[0].Y, 5.0f);
}
