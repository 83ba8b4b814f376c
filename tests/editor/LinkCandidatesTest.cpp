#include <gtest/gtest.h>

#include "core/Link.h"
#include "editor/SchematicViewport.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// An output whose pin sits a fraction of a grid unit higher than its row.
class CRaisedOut : public CConnectorOut {
public:
    CRaisedOut(CInst* pOwner, SHORT pinX, SHORT pinY, float raise) : CConnectorOut(pOwner, 0, pinX, pinY), m_raise(raise) {}
    RectF GetPinRect() const override
    {
        RectF r = CConnectorOut::GetPinRect();
        r.Y -= m_raise;
        return r;
    }

private:
    float m_raise;
};

class LinkCandidatesTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        m_viewport.BindEngine(m_pSynth.get());
        Show(m_pModule);
    }
    CSchematicLinkEnds Candidate(int from, int to)
    {
        CBox* pFrom = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
        CBox* pTo = AddBox(m_pModule, 1, 0, RectF(12, 2, 4, 4));
        pFrom->GetOutput(0)->SetType(from);
        pTo->GetInput(0)->SetType(to);
        return CSchematicLinkEnds(CSchematicItem(pFrom), 0, CSchematicItem(pTo), 0);
    }

    CSchematicViewport m_viewport{nullptr};
};

} // namespace

TEST_F(LinkCandidatesTest, TypeRule)
{
    struct Case {
        int from;
        int to;
        bool shift;
        bool allowed;
    };
    const Case cases[] = {
        {kConnectorFloat, kConnectorInt, false, true},
        {kConnectorFloat, kConnectorFloatArray, false, true},
        {kConnectorFloatArray, kConnectorFloat, false, true},
        {kConnectorMono, kConnectorPoly, false, false},
        {kConnectorPoly, kConnectorMono, false, false},
        {kConnectorStream, kConnectorPoly, false, true},
        {kConnectorStream, kConnectorMono, false, true},
        {kConnectorColour, kConnectorString, false, false},
        {kConnectorString, kConnectorColour, false, true},
        {kConnectorColour, kConnectorString, true, true},
        {kConnectorMidi, kConnectorFloat, true, true},
        {kConnectorTrigger, kConnectorMono, false, false},
        {kConnectorMem, kConnectorTrigger, false, true},
        {kConnectorColour, kConnectorPaintTool, false, true},
        {kConnectorMono, kConnectorTemplate, false, true},
        {kConnectorColour, kConnectorTemplate, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << (c.shift ? " with SHIFT" : ""));
        EXPECT_EQ(Candidate(c.from, c.to).IsCompatible(c.shift), c.allowed);
    }
}

TEST_F(LinkCandidatesTest, AutoLinkNeedsPinsAtExactlyTheSameHeight)
{
    for (float raise : {0.0f, 0.5f / 8}) {
        SCOPED_TRACE(raise);
        SetUp();
        CBox* pLeft = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
        delete pLeft->GetOutputs()[0];
        pLeft->GetOutputs()[0] = new CRaisedOut(pLeft, 4, 1, raise);
        pLeft->GetOutput(0)->SetType(kConnectorFloat);
        CBox* pItem = AddBox(m_pModule, 1, 1, RectF(8, 2, 4, 4));
        const CSchematicLinkEnds found = m_viewport.FindAutoLinkInput(CSchematicItem(pItem), 8);
        if (raise == 0.0f) {
            EXPECT_EQ(found, CSchematicLinkEnds(CSchematicItem(pLeft), 0, CSchematicItem(pItem), 0));
            EXPECT_EQ(m_viewport.FindAutoLinks(CSchematicItem(pItem), 8).size(), 1u);
        } else {
            EXPECT_TRUE(found.m_from.IsEmpty());
        }
        TearDown();
    }
    SetUp();
}

TEST_F(LinkCandidatesTest, ADroppedComponentSplitsALinkOnlyWithAFreeInput)
{
    CBox* pSource = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    CBox* pTarget = AddBox(m_pModule, 1, 0, RectF(40, 2, 4, 4));
    CLink* pLink = CSchematicItem(pSource).AddLinkTo(0, CSchematicItem(pTarget), 0, false);
    CBox* pDropped = AddBox(m_pModule, 1, 1, RectF(20, 1, 4, 4));
    CLink* pFound = nullptr;
    std::vector<CSchematicLinkEnds> pair;
    ASSERT_TRUE(m_viewport.FindLinkToSplit(CSchematicItem(pDropped), pFound, pair));
    EXPECT_EQ(pFound, pLink);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0], CSchematicLinkEnds(CSchematicItem(pSource), 0, CSchematicItem(pDropped), 0));
    EXPECT_EQ(pair[1], CSchematicLinkEnds(CSchematicItem(pDropped), 1, CSchematicItem(pTarget), 0));
    CLink* pUnlink = nullptr;
    EXPECT_EQ(m_viewport.ProposeAutoLinks(CSchematicItem(pDropped), 8, pUnlink), pair);
    EXPECT_EQ(pUnlink, pLink);

    CBox* pOther = AddBox(m_pModule, 0, 1, RectF(20, 30, 4, 4));
    CSchematicItem(pOther).AddLinkTo(0, CSchematicItem(pDropped), 0, false);
    EXPECT_FALSE(m_viewport.FindLinkToSplit(CSchematicItem(pDropped), pFound, pair));
}

TEST_F(LinkCandidatesTest, LinkSelectedChainsLeftToRight)
{
    CBox* pC = AddBox(m_pModule, 1, 1, RectF(22, 2, 4, 4));
    CBox* pA = AddBox(m_pModule, 1, 1, RectF(2, 2, 4, 4));
    CBox* pB = AddBox(m_pModule, 1, 1, RectF(12, 2, 4, 4));
    for (CBox* p : {pC, pA, pB})
        m_viewport.SetSelected(CSchematicItem(p), true);
    const std::vector<CSchematicLinkEnds> links = m_viewport.BuildLinkSelected();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], CSchematicLinkEnds(CSchematicItem(pA), 1, CSchematicItem(pB), 0));
    EXPECT_EQ(links[1], CSchematicLinkEnds(CSchematicItem(pB), 1, CSchematicItem(pC), 0));

    // Pins stand on the body's edges: points half a square inside.
    const PointF out(CSchematicItem(pA).GetPinPoint(1, 8).X - 4, CSchematicItem(pA).GetPinPoint(1, 8).Y);
    const PointF in(CSchematicItem(pB).GetPinPoint(0, 8).X + 4, CSchematicItem(pB).GetPinPoint(0, 8).Y);
    EXPECT_TRUE(m_viewport.CanLink(out, in, false));
    CSchematicItem(pA).AddLinkTo(1, CSchematicItem(pB), 0, false);
    EXPECT_FALSE(m_viewport.CanLink(out, in, false));
    EXPECT_TRUE(m_viewport.CanLink(out, in, true));
    EXPECT_FALSE(m_viewport.CanLink(in, out, true));
}

TEST_F(LinkCandidatesTest, ProposalWithoutACoveredLinkLinksTheNeighbours)
{
    CLink* pUnlink = nullptr;
    CBox* pBeside = AddBox(m_pModule, 1, 1, RectF(20, 30, 4, 4));
    CBox* pLeft = AddBox(m_pModule, 0, 1, RectF(12, 30, 4, 4));
    const std::vector<CSchematicLinkEnds> links = m_viewport.ProposeAutoLinks(CSchematicItem(pBeside), 8, pUnlink);
    EXPECT_EQ(pUnlink, nullptr);
    EXPECT_EQ(links, std::vector<CSchematicLinkEnds>{CSchematicLinkEnds(CSchematicItem(pLeft), 0, CSchematicItem(pBeside), 0)});
}
