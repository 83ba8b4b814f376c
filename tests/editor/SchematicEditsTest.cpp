#include <gtest/gtest.h>

#include "core/InstFactory.h"
#include "core/Link.h"
#include "editor/SchematicLink.h"
#include "editor/SchematicLinkSets.h"
#include "engine/VoicesComponents.h"
#include "platform/win32/DebugOutput.h"
#include "ruby/RubyEdit.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr WORD kAddTypeId = 1042;

// A box that is a poly end point of the given kind wherever the search reaches it.
class CEndPointBox : public CBox, public IPolyStreamEndPoint {
public:
    CEndPointBox(CInstCustom* pParent, int kind) : CBox(pParent, 1, 1, RectF(0, 0, 4, 4)), m_kind(kind)
    {
        GetInput(0)->SetType(kConnectorPoly);
        GetOutput(0)->SetType(kConnectorPoly);
    }
    bool IsSelfCompiled() override { return false; }
    int GetEndPointKind() override { return m_kind; }
    void L2R_GetPolyStreamEndPoints(DWORD, CPolyEndPointSet& endPoints, int) override { endPoints.Insert(this); }
    void R2L_GetPolyStreamEndPoints(DWORD, CPolyEndPointSet& endPoints, int) override { endPoints.Insert(this); }

private:
    int m_kind;
};

class SchematicEditsTest : public SchematicFixture {
protected:
    CInst* AddReal(CInstCustom* pModule, WORD typeId, float x, float y)
    {
        const float position[2] = {x, y};
        CInst* p = CreateInstById(typeId, pModule, position);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    static CLink* Link(CInst* pFrom, int output, CInst* pTo, int input)
    {
        const CSchematicItem from(pFrom);
        return from.AddLinkTo(from.GetInputCount() + output, CSchematicItem(pTo), input, false);
    }
};

std::vector<int> Rows(CInst* pInst)
{
    std::vector<int> rows;
    for (CConnectorIn* pIn : pInst->GetInputs())
        rows.push_back(pIn->GetPinY());
    return rows;
}

} // namespace

TEST_F(SchematicEditsTest, InsertedInputsTakeTheirRowAndTheListIsRenumbered)
{
    struct Case {
        WORD typeId;
        int newRow;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {kScriptComponentTypeId, 7, {1, 3, 5, 7, 9}},
        {0, 9, {3, 5, 7, 9, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        CBox* pBox = AddBox(m_pModule, 4, 0, RectF(2, 2, 6, 12), c.typeId);
        CConnectorIn* pOld3 = pBox->GetInput(3);
        CConnectorIn* pNew = CSchematicItem(pBox).InsertInput(2);
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(pBox->GetInput(3), pNew);
        EXPECT_EQ(pNew->GetIndex(), 3);
        EXPECT_EQ(pNew->GetPinY(), c.newRow);
        EXPECT_EQ(pBox->GetInput(4), pOld3);
        EXPECT_EQ(pOld3->GetIndex(), 4);
        EXPECT_EQ(Rows(pBox), c.rows);
        EXPECT_EQ(pNew->GetType(), kConnectorFloat);
    }
}

TEST_F(SchematicEditsTest, TheScriptComponentsConnectorListFollowsTheEdits)
{
    auto* pRuby = dynamic_cast<CInstRubyEdit*>(AddReal(m_pModule, CInstRubyEdit::kTypeId, 2, 2));
    ASSERT_NE(pRuby, nullptr);
    const CSchematicItem item(pRuby);
    for (int k = 0; k < 4; ++k)
        ASSERT_NE(item.InsertInput(-1), nullptr);
    EXPECT_EQ(Rows(pRuby), (std::vector<int>{1, 3, 5, 7}));
    ClearDebugOutput();

    CConnectorIn* pOld3 = pRuby->GetInput(3);
    CConnectorIn* pNew = item.InsertInput(2);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pRuby->GetInput(3), pNew);
    EXPECT_EQ(pNew->GetPinY(), 7);
    EXPECT_EQ(pRuby->GetInput(4), pOld3);
    EXPECT_EQ(pOld3->GetIndex(), 4);
    EXPECT_EQ(pOld3->GetPinY(), 9);

    CConnectorOut* pOut = item.InsertOutput(-2);
    ASSERT_NE(pOut, nullptr);
    EXPECT_EQ(pOut->GetPinX(), static_cast<SHORT>(pRuby->GetInnerWidth() + 2));
    EXPECT_TRUE(item.MoveConnector(1, false));
    CConnectorIn* pRemoved = item.RemoveInput(0);
    ASSERT_NE(pRemoved, nullptr);
    item.ReinsertInput(pRemoved);
    EXPECT_EQ(pRuby->GetInput(0), pRemoved);
    EXPECT_EQ(pRuby->GetInputCount(), 5);
    // Its code never ran, so there are no Arrays to keep in step: nothing is posted, nothing fails.
    EXPECT_TRUE(TakeDebugOutput().empty());
    EXPECT_FALSE(pRuby->HasError());
}

TEST_F(SchematicEditsTest, ConnectorsInsertedInFrontCopyTheTypeTheyGoBefore)
{
    CBox* pEmpty = AddBox(m_pModule, 0, 0, RectF(2, 2, 6, 6));
    const CSchematicItem empty(pEmpty);
    CConnectorIn* pIn = empty.InsertInput(-1);
    ASSERT_NE(pIn, nullptr);
    EXPECT_EQ(pEmpty->GetInput(0), pIn);
    EXPECT_EQ(pIn->GetType(), kConnectorString);
    CConnectorOut* pOut = empty.InsertOutput(-2);
    ASSERT_NE(pOut, nullptr);
    EXPECT_EQ(pOut->GetType(), kConnectorString);
    EXPECT_EQ(pOut->GetPinX(), 4); // width 6 - 2
    EXPECT_EQ(pOut->GetPinY(), 3);

    CBox* pTyped = AddBox(m_pModule, 1, 1, RectF(12, 2, 6, 6));
    pTyped->GetInput(0)->SetType(kConnectorInt);
    pTyped->GetOutput(0)->SetType(kConnectorColour);
    const CSchematicItem typed(pTyped);
    EXPECT_EQ(typed.InsertInput(-1)->GetType(), kConnectorInt);
    EXPECT_EQ(typed.InsertOutput(-2)->GetType(), kConnectorColour);
    EXPECT_EQ(pTyped->GetOutput(1)->GetIndex(), 1);

    // Indices that name nothing change nothing.
    EXPECT_EQ(typed.InsertInput(-2), nullptr);
    EXPECT_EQ(typed.InsertInput(2), nullptr);
    EXPECT_EQ(typed.InsertOutput(0), nullptr);
    EXPECT_EQ(typed.RemoveInput(5), nullptr);
    EXPECT_EQ(typed.RemoveOutput(0), nullptr);
    EXPECT_EQ(pTyped->GetInputCount(), 2);
    EXPECT_EQ(pTyped->GetOutputCount(), 2);
}

TEST_F(SchematicEditsTest, RemovedOutputComesBackWithItsLinks)
{
    CBox* pA = AddBox(m_pModule, 0, 2, RectF(2, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 1, 0, RectF(12, 2, 4, 4));
    CLink* pLink = Link(pA, 0, pB, 0);
    ASSERT_NE(pLink, nullptr);
    CConnectorOut* pSecond = pA->GetOutput(1);
    const CSchematicItem a(pA);

    CConnectorOut* pRemoved = a.RemoveOutput(-1);
    ASSERT_NE(pRemoved, nullptr);
    EXPECT_EQ(pA->GetOutputCount(), 1);
    EXPECT_EQ(pA->GetOutput(0), pSecond);
    EXPECT_EQ(pSecond->GetIndex(), 0);
    EXPECT_EQ(pB->GetInput(0)->GetLinkCount(), 0);
    EXPECT_EQ(m_pModule->GetModuleContents().GetLinkCount(), 0);

    a.ReinsertOutput(pRemoved);
    EXPECT_EQ(pA->GetOutput(0), pRemoved);
    EXPECT_EQ(pA->GetOutput(1), pSecond);
    EXPECT_EQ(pSecond->GetIndex(), 1);
    ASSERT_EQ(pB->GetInput(0)->GetLinkCount(), 1);
    EXPECT_EQ(pB->GetInput(0)->GetLink(0), pLink);
    EXPECT_EQ(pLink->GetFrom(), pRemoved);
    EXPECT_EQ(m_pModule->GetModuleContents().GetLinkCount(), 1);
}

TEST_F(SchematicEditsTest, ConnectorsMoveWithinTheirOwnSide)
{
    CBox* pBox = AddBox(m_pModule, 2, 2, RectF(2, 2, 4, 8));
    CConnectorIn* pFirst = pBox->GetInput(0);
    const CSchematicItem item(pBox);
    EXPECT_FALSE(item.CanMoveConnector(0, true));
    EXPECT_TRUE(item.CanMoveConnector(0, false));
    EXPECT_FALSE(item.CanMoveConnector(1, false));
    EXPECT_FALSE(item.CanMoveConnector(2, true)); // output 0
    EXPECT_TRUE(item.CanMoveConnector(3, true));
    EXPECT_FALSE(item.CanMoveConnector(4, true));
    ASSERT_TRUE(item.MoveConnector(0, false));
    EXPECT_EQ(pBox->GetInput(1), pFirst);
    EXPECT_EQ(pFirst->GetIndex(), 1);
    EXPECT_EQ(pFirst->GetPinY(), 5);
    EXPECT_FALSE(item.MoveConnector(1, false));
}

TEST_F(SchematicEditsTest, LinkOrderMovesKeepTheInputSideNumbered)
{
    CBox* pTarget = AddBox(m_pModule, 1, 0, RectF(20, 2, 4, 4));
    std::vector<CLink*> links;
    for (int k = 0; k < 3; ++k)
        links.push_back(Link(AddBox(m_pModule, 0, 1, RectF(2, 2 + 6.0f * k, 4, 4)), 0, pTarget, 0));
    const CSchematicItem target(pTarget);
    ASSERT_TRUE(target.MoveLinkOrder(0, -1, 0));
    const std::vector<CLink*>& now = pTarget->GetInput(0)->GetLinks();
    EXPECT_EQ(now, (std::vector<CLink*>{links[2], links[0], links[1]}));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(now[static_cast<size_t>(k)]->GetToOrder(), k);
    EXPECT_FALSE(target.MoveLinkOrder(0, 3, 0));
    EXPECT_FALSE(target.MoveLinkOrder(0, 0, 3));
    EXPECT_TRUE(target.MoveLinkOrder(0, 2, -1));
    EXPECT_EQ(pTarget->GetInput(0)->GetLinks(), now);

    CBox* pLonely = AddBox(m_pModule, 1, 0, RectF(30, 2, 4, 4));
    EXPECT_FALSE(CSchematicItem(pLonely).MoveLinkOrder(0, -1, -1));
}

TEST_F(SchematicEditsTest, LinksAreFoundMovedAndListedOnce)
{
    CBox* pA = AddBox(m_pModule, 1, 1, RectF(2, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 2, 0, RectF(12, 2, 4, 4));
    CLink* pSelf = Link(pA, 0, pA, 0);
    CLink* pAB = Link(pA, 0, pB, 0);
    const CSchematicItem a(pA), b(pB);
    EXPECT_EQ(a.GetLinks(true, true), (std::vector<CLink*>{pSelf, pAB}));
    EXPECT_EQ(a.GetLinks(false, true), (std::vector<CLink*>{pSelf, pAB}));
    EXPECT_EQ(b.FindLinkFrom(0, a, 1), pAB);
    EXPECT_EQ(b.FindLinkFrom(0, a, 0), nullptr);
    EXPECT_EQ(FindLinkIndexFrom(pB, 0, a, 1), 0);
    EXPECT_EQ(FindLinkIndexFrom(pB, 1, a, 1), -1);

    EXPECT_FALSE(b.MoveLastInputLink(0, b, 0));
    EXPECT_FALSE(b.MoveLastInputLink(1, b, 0)); // no link there
    ASSERT_TRUE(b.MoveLastInputLink(0, b, 1));
    EXPECT_EQ(pAB->GetTo(), pB->GetInput(1));
    EXPECT_EQ(pAB->GetFromOrder(), 0);
    EXPECT_EQ(pB->GetInput(0)->GetLinkCount(), 0);
    EXPECT_EQ(m_pModule->GetModuleContents().GetLinkCount(), 2);

    EXPECT_EQ(a.AddLinkTo(0, b, 0, false), nullptr); // 0 is an input
    EXPECT_EQ(a.AddLinkTo(1, b, 2, false), nullptr);
    const auto ends = CSchematicLink::GetEnds(pAB);
    EXPECT_EQ(ends.first, a);
    EXPECT_EQ(ends.second, b);
    EXPECT_TRUE(CSchematicLink::GetEnds(nullptr).first.IsEmpty());
}

TEST_F(SchematicEditsTest, LinkSetsOfAGroup)
{
    CBox* pOut = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    CBox* pA = AddBox(m_pModule, 1, 1, RectF(12, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 1, 1, RectF(22, 2, 4, 4));
    CBox* pIn = AddBox(m_pModule, 1, 0, RectF(32, 2, 4, 4));
    CLink* pEnter = Link(pOut, 0, pA, 0);
    CLink* pInner = Link(pA, 0, pB, 0);
    CLink* pLeave = Link(pB, 0, pIn, 0);
    const std::vector<CSchematicItem> group = {CSchematicItem(pA), CSchematicItem(pB)};
    EXPECT_EQ(GetAllLinks(group), (std::vector<CLink*>{pEnter, pInner, pLeave}));
    EXPECT_EQ(GetInnerLinks(group), (std::vector<CLink*>{pInner}));
    EXPECT_EQ(GetCrossingLinks(group), (std::vector<CLink*>{pEnter, pLeave}));
    EXPECT_EQ(GetIncomingLinks(group), (std::vector<CLink*>{pEnter}));
    EXPECT_EQ(GetOutgoingLinks(group), (std::vector<CLink*>{pLeave}));
    EXPECT_EQ(FindItemIndex(CSchematicItem(pB), group), 1);
    EXPECT_EQ(FindItemIndex(CSchematicItem(pIn), group), -1);
}

TEST_F(SchematicEditsTest, PastedCopiesGetTheInnerLinksAgain)
{
    CInst* pA = AddReal(m_pModule, kAddTypeId, 2, 2);
    CInst* pB = AddReal(m_pModule, kAddTypeId, 12, 2);
    CInst* pOutside = AddReal(m_pModule, kAddTypeId, 22, 2);
    const CSchematicItem a(pA), b(pB);
    CLink* pInner = a.AddLinkTo(a.GetInputCount(), b, 1, false, 3, 5);
    ASSERT_NE(pInner, nullptr);
    std::vector<PointF> bends = {PointF(8, 10), PointF(9, 12)};
    CSchematicLink(pInner).SetBendPoints(bends, 1.0f);
    pInner->SetStraight(true);
    Link(pB, 0, pOutside, 0);

    CInstCustom* pTarget = AddModule(m_pModule);
    const std::vector<CSchematicItem> clones = PasteItems({a, b}, CSchematicItem(pTarget));
    ASSERT_EQ(clones.size(), 2u);
    EXPECT_EQ(clones[0].GetParent().GetInst(), pTarget);
    const std::vector<CLink*>& made = pTarget->GetModuleContents().GetLinks();
    ASSERT_EQ(made.size(), 1u);
    CLink* pCopy = made.front();
    EXPECT_EQ(pCopy->GetFrom()->GetOwner(), clones[0].GetInst());
    EXPECT_EQ(pCopy->GetTo()->GetOwner(), clones[1].GetInst());
    EXPECT_EQ(pCopy->GetToIndex(), 1);
    EXPECT_EQ(pCopy->GetFromOrder(), 3);
    EXPECT_EQ(pCopy->GetToOrder(), 5);
    EXPECT_TRUE(pCopy->IsStraight());
    EXPECT_EQ(CSchematicLink(pCopy).GetBendPoints(1.0f).size(), CSchematicLink(pInner).GetBendPoints(1.0f).size());
    EXPECT_EQ(CSchematicLink(pCopy).GetBendPoints(1.0f)[0].Y, 10);
}

// A component that does not copy leaves a gap: links must still find their own copies.
TEST_F(SchematicEditsTest, AFailedCopyDropsOnlyItsOwnLinks)
{
    CInst* pA = AddReal(m_pModule, kAddTypeId, 2, 2);
    CBox* pUncopyable = AddBox(m_pModule, 0, 1, RectF(2, 12, 4, 4));
    CInst* pB = AddReal(m_pModule, kAddTypeId, 12, 2);
    CInst* pC = AddReal(m_pModule, kAddTypeId, 22, 2);
    Link(pA, 0, pB, 0);
    Link(pUncopyable, 0, pB, 1);
    Link(pB, 0, pC, 0);
    CInstCustom* pTarget = AddModule(m_pModule);
    const std::vector<CSchematicItem> items = {CSchematicItem(pA), CSchematicItem(pUncopyable), CSchematicItem(pB),
                                               CSchematicItem(pC), CSchematicItem()};
    const std::vector<CSchematicItem> clones = PasteItems(items, CSchematicItem(pTarget));
    ASSERT_EQ(clones.size(), 3u);
    const std::vector<CLink*>& made = pTarget->GetModuleContents().GetLinks();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->GetFrom()->GetOwner(), clones[0].GetInst());
    EXPECT_EQ(made[0]->GetTo()->GetOwner(), clones[1].GetInst());
    EXPECT_EQ(made[1]->GetFrom()->GetOwner(), clones[1].GetInst());
    EXPECT_EQ(made[1]->GetTo()->GetOwner(), clones[2].GetInst());
}

TEST_F(SchematicEditsTest, EndPointConflictNeedsBothKindsOnAPolySection)
{
    CBox* pFloatOut = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    CBox* pFloatIn = AddBox(m_pModule, 1, 0, RectF(12, 2, 4, 4));
    const DWORD before = m_pSynth->m_triggerId;
    EXPECT_FALSE(CSchematicLinkEnds(CSchematicItem(pFloatOut), 0, CSchematicItem(pFloatIn), 0).HasEndPointConflict());
    EXPECT_EQ(m_pSynth->m_triggerId, before); // nothing collected

    struct Case {
        int from;
        int to;
        bool conflict;
    };
    for (const Case& c : {Case{0, 1, true}, Case{1, 0, true}, Case{0, 0, false}, Case{1, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        auto* pFrom = new CEndPointBox(m_pModule, c.from);
        auto* pTo = new CEndPointBox(m_pModule, c.to);
        m_pModule->GetModuleContents().AddInst(pFrom);
        m_pModule->GetModuleContents().AddInst(pTo);
        const CSchematicLinkEnds ends(CSchematicItem(pFrom), 1, CSchematicItem(pTo), 0);
        EXPECT_EQ(ends.HasEndPointConflict(), c.conflict);
        EXPECT_EQ(ends.IsCompatible(), !c.conflict);
    }
}

TEST_F(SchematicEditsTest, ConnectorNamesGoToTheModulesPortComponent)
{
    CInstCustom* pModule = AddModule(m_pModule);
    CInst* pPort = AddReal(pModule, kAllInTypeId, 2, 2);
    RefreshModuleConnectors(pModule);
    ASSERT_EQ(pModule->GetInputCount(), 1);
    CSchematicItem(pModule).SetConnectorName(0, "Gain");
    EXPECT_EQ(pPort->GetLabel(), CString("Gain"));
    EXPECT_EQ(CSchematicItem(pModule).GetConnectorName(0), CString("Gain"));

    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(2, 2, 4, 4));
    const CSchematicItem box(pBox);
    box.SetConnectorName(1, "out");
    box.SetConnectorType(1, kConnectorInt);
    EXPECT_EQ(pBox->GetOutput(0)->GetLabel(), CString("out"));
    EXPECT_EQ(pBox->GetOutput(0)->GetType(), kConnectorInt);
    box.SetConnectorName(2, "nothing");
    EXPECT_EQ(pBox->GetInput(0)->GetType(), kConnectorFloat);
}
