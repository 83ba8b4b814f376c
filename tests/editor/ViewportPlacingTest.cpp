#include <gtest/gtest.h>

#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleIO.h"
#include "editor/SchematicViewport.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr WORD kAddTypeId = 1042;

class ViewportPlacingTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        m_viewport.BindEngine(m_pSynth.get());
        Show(m_pModule);
    }
    CInst* Place(float gx, float gy)
    {
        const float z = m_viewport.GetZoom();
        return m_viewport.CreateComponent(PointF(gx * z, gy * z), kAddTypeId).GetInst();
    }
    static CLink* Link(CInst* pFrom, CInst* pTo, int input)
    {
        const CSchematicItem from(pFrom);
        return from.AddLinkTo(from.GetInputCount(), CSchematicItem(pTo), input, true);
    }
    static std::vector<CInst*> OfType(CInstCustom* pModule, WORD typeId)
    {
        std::vector<CInst*> found;
        for (CInst* p : pModule->GetModuleContents().GetInsts())
            if (p->GetTypeId() == typeId)
                found.push_back(p);
        return found;
    }

    CSchematicViewport m_viewport{nullptr};
};

} // namespace

TEST_F(ViewportPlacingTest, PlacedComponentsStayInsideTheArea)
{
    CInst* pCorner = Place(-3, -3);
    ASSERT_NE(pCorner, nullptr);
    EXPECT_EQ(pCorner->GetParent(), m_pModule);
    EXPECT_EQ(pCorner->GetX(), 1);
    EXPECT_EQ(pCorner->GetY(), 0);
    // Half a square rounds away from zero.
    CInst* pHalf = Place(5.5f, 7.5f);
    EXPECT_EQ(pHalf->GetX(), 6);
    EXPECT_EQ(pHalf->GetY(), 8);

    CInst* pFar = Place(1023, 1023);
    const RectF r = CSchematicItem(pFar).GetRect(1.0f);
    EXPECT_GT(r.Width, 1.0f);
    EXPECT_EQ(r.X + r.Width, 1024.0f);
    EXPECT_EQ(r.Y + r.Height, 1024.0f);

    EXPECT_TRUE(m_viewport.CreateComponent(PointF(0, 0), 60000).IsEmpty());
    EXPECT_EQ(m_viewport.CanPlaceType(kAllInTypeId), -1);
    Show(m_pSynth->m_pRootModule);
    EXPECT_EQ(m_viewport.CanPlaceType(kAllInTypeId), 0);
}

TEST_F(ViewportPlacingTest, MakeModuleRewiresTheOutsideLinksThroughNewPorts)
{
    CInst* pSource = Place(2, 10);
    CInst* pA = Place(20, 10);
    CInst* pB = Place(30, 10);
    CInst* pTarget = Place(50, 10);
    Link(pSource, pA, 0);
    CLink* pInner = Link(pA, pB, 1);
    Link(pB, pTarget, 0);

    std::vector<CSchematicItem> items = {CSchematicItem(pB), CSchematicItem(pA)};
    const CSchematicItem made = m_viewport.MakeModule(items);
    EXPECT_TRUE(items.empty());
    CInstCustom* pNew = made.GetModule();
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->GetParent(), m_pModule);
    EXPECT_EQ(OfType(pNew, kAllInTypeId).size(), 1u);
    EXPECT_EQ(OfType(pNew, kAllOutTypeId).size(), 1u);
    ASSERT_EQ(OfType(pNew, kAddTypeId).size(), 2u);
    EXPECT_EQ(pNew->GetInputCount(), 1);
    EXPECT_EQ(pNew->GetOutputCount(), 1);
    // Inside: port to the copy of A, A's copy to B's copy, B's copy to the port.
    EXPECT_EQ(pNew->GetModuleContents().GetLinkCount(), 3);
    CInst* pCopyA = OfType(pNew, kAddTypeId)[0];
    CInst* pCopyB = OfType(pNew, kAddTypeId)[1];
    EXPECT_EQ(pCopyB->GetInput(1)->GetLinkCount(), 1);
    EXPECT_EQ(pCopyB->GetInput(1)->GetLink(0)->GetFrom()->GetOwner(), pCopyA);
    EXPECT_EQ(pCopyA->GetInput(0)->GetLink(0)->GetFrom()->GetOwner(), OfType(pNew, kAllInTypeId)[0]);
    // Outside the wrapped components keep theirs; the module gets one link in and one out.
    EXPECT_EQ(pNew->GetInput(0)->GetLinkCount(), 1);
    EXPECT_EQ(pNew->GetInput(0)->GetLink(0)->GetFrom()->GetOwner(), pSource);
    EXPECT_EQ(pNew->GetOutput(0)->GetLinkCount(), 1);
    EXPECT_EQ(pNew->GetOutput(0)->GetLink(0)->GetTo()->GetOwner(), pTarget);
    EXPECT_EQ(pInner->GetTo()->GetOwner(), pB);
    // The copies start 20 squares in; the input port stands left of them.
    EXPECT_EQ(CSchematicItem(pCopyA).GetRect(1.0f).X, 20.0f);
    EXPECT_LT(OfType(pNew, kAllInTypeId)[0]->GetX(), pCopyA->GetX());
    EXPECT_GT(OfType(pNew, kAllOutTypeId)[0]->GetX(), pCopyB->GetX());
}

TEST_F(ViewportPlacingTest, NewModuleInputsFollowTheirSourcesAtLeastFourSquaresApart)
{
    CInst* pUpper = Place(2, 10);
    CInst* pLower = Place(2, 11);
    CInst* pA = Place(20, 10);
    // The lower source feeds the upper input: the ports follow the sources, not the inputs.
    Link(pLower, pA, 0);
    Link(pUpper, pA, 1);
    std::vector<CSchematicItem> items = {CSchematicItem(pA)};
    CInstCustom* pNew = m_viewport.MakeModule(items).GetModule();
    ASSERT_NE(pNew, nullptr);
    ASSERT_EQ(pNew->GetInputCount(), 2);
    CInst* pFirstPort = pNew->GetAllIns()[0];
    CInst* pSecondPort = pNew->GetAllIns()[1];
    EXPECT_EQ(pNew->GetInput(0)->GetLink(0)->GetFrom()->GetOwner(), pUpper);
    EXPECT_EQ(pNew->GetInput(1)->GetLink(0)->GetFrom()->GetOwner(), pLower);
    EXPECT_GE(pSecondPort->GetY(), pFirstPort->GetY() + 4);
}
