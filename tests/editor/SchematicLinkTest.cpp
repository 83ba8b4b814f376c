#include <gtest/gtest.h>

#include <cmath>

#include "core/Link.h"
#include "core/ModuleGui.h"
#include "editor/SchematicLink.h"
#include "plugin/AppSettings.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

class SchematicLinkTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        // Output pin of A at (14, 11), input pin of B at (60, 21).
        m_pA = AddBox(m_pModule, 1, 2, RectF(10, 10, 4, 4));
        m_pB = AddBox(m_pModule, 1, 1, RectF(60, 20, 4, 4));
        m_pLink = m_pModule->AddLink(m_pA->GetOutput(0), m_pB->GetInput(0));
        Show(m_pModule);
    }

    CBox* m_pA = nullptr;
    CBox* m_pB = nullptr;
    CLink* m_pLink = nullptr;
};

// A point of the cardinal spline through the points at parameter t of segment k, from its Hermite
// form: the tangent at a point is the tension times the chord between its neighbours.
PointF SplineAt(const std::vector<PointF>& p, size_t k, float t, float tension)
{
    const auto at = [&](size_t i) { return p[std::min(i, p.size() - 1)]; };
    const PointF p0 = at(k), p1 = at(k + 1);
    const PointF prev = k == 0 ? p0 : at(k - 1), next = at(k + 2);
    const PointF m0((p1.X - prev.X) * tension, (p1.Y - prev.Y) * tension);
    const PointF m1((next.X - p0.X) * tension, (next.Y - p0.Y) * tension);
    const float h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
    const float h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
    return PointF(h00 * p0.X + h10 * m0.X + h01 * p1.X + h11 * m1.X, h00 * p0.Y + h10 * m0.Y + h01 * p1.Y + h11 * m1.Y);
}

PointF Scaled(const PointF& p, float z) { return PointF(p.X * z, p.Y * z); }

} // namespace

TEST_F(SchematicLinkTest, BendPointListComesWithItsFirstPointAndGoesWithItsLast)
{
    const CSchematicLink link(m_pLink);
    const float z = 8;
    EXPECT_FALSE(link.HasBendPoints());
    const PointF middle = Scaled(SplineAt(link.GetPathPoints(), 0, 0.5f, link.GetTension()), z);
    EXPECT_EQ(link.InsertBendPointAt(middle, z), 0);
    ASSERT_TRUE(link.HasBendPoints());
    EXPECT_EQ(m_pLink->GetPoints()->GetCount(), 1);
    EXPECT_EQ(link.InsertBendPointAt(PointF(0, 500), z), -1) << "off the link";
    link.RemoveBendPoint(5);
    EXPECT_TRUE(link.HasBendPoints());
    link.RemoveBendPoint(0);
    EXPECT_FALSE(link.HasBendPoints());
    EXPECT_EQ(m_pLink->GetPoints(), nullptr);

    // SHIFT and CTRL held on the first point make the link straight.
    EXPECT_EQ(link.InsertBendPointAt(middle, z, true), 0);
    EXPECT_TRUE(link.IsForcedStraight());
    EXPECT_FLOAT_EQ(link.GetTension(), 0.0f);
}

TEST_F(SchematicLinkTest, MovedPointsAreClampedAndSetPointsAreNot)
{
    const CSchematicLink link(m_pLink);
    std::vector<PointF> points = {PointF(80, 80), PointF(-20, 44)};
    link.SetBendPoints(points, 8);
    EXPECT_TRUE(points.empty()) << "the vector is consumed";
    const std::vector<PointF> stored = link.GetBendPoints(1);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_FLOAT_EQ(stored[1].X, -3.0f) << "-2.5 rounds away from zero";
    EXPECT_FLOAT_EQ(stored[1].Y, 6.0f) << "5.5 rounds away from zero";
    link.MoveBendPoint(1, PointF(-40, 300000), 8);
    EXPECT_FLOAT_EQ(link.GetBendPoints(1)[1].X, 0.0f);
    EXPECT_FLOAT_EQ(link.GetBendPoints(1)[1].Y, 32767.0f);
    link.OffsetBendPoints(PointF(2.9f, -1.9f));
    EXPECT_FLOAT_EQ(link.GetBendPoints(1)[0].X, 12.0f);
    EXPECT_FLOAT_EQ(link.GetBendPoints(1)[0].Y, 9.0f);
    std::vector<PointF> none;
    link.SetBendPoints(none, 8);
    EXPECT_FALSE(link.HasBendPoints());
}

TEST_F(SchematicLinkTest, BendPointSearchUsesAHalfOpenSquare)
{
    const CSchematicLink link(m_pLink);
    std::vector<PointF> points = {PointF(80, 80)};
    link.SetBendPoints(points, 8);
    const float r = 0.6f * 8;   // FloatLinkControlPointProximity × z
    PointF found;
    EXPECT_EQ(link.FindBendPointAt(PointF(80 - r, 80 - r), 8, &found), 0);
    EXPECT_FLOAT_EQ(found.X, 80.0f);
    EXPECT_EQ(link.FindBendPointAt(PointF(80 + r, 80), 8), -1);
    EXPECT_EQ(link.FindBendPointAt(PointF(80, 80 + r), 8), -1);
    EXPECT_EQ(link.FindBendPointAt(PointF(80 + r - 0.01f, 80), 8), 0);
}

TEST_F(SchematicLinkTest, EndsAndOrdersOfTheLink)
{
    const CSchematicLink link(m_pLink);
    EXPECT_EQ(link.GetFromItem().GetInst(), m_pA);
    EXPECT_EQ(link.GetToItem().GetInst(), m_pB);
    EXPECT_EQ(link.GetFromIndex(), 1);
    EXPECT_EQ(link.GetToIndex(), 0);
    m_pLink->SetFromOrder(200);
    EXPECT_EQ(link.GetFromOrder(), 200);
    const CSchematicLink empty;
    EXPECT_EQ(empty.GetFromOrder(), -1);
    EXPECT_EQ(empty.GetToOrder(), -1);
    EXPECT_EQ(empty.GetFromIndex(), 0);
    EXPECT_TRUE(empty.GetFromItem().IsEmpty());
    EXPECT_TRUE(empty.GetPathPoints().empty());
    EXPECT_EQ(empty.FindSegmentAt(PointF(0, 0), 8), 0);
    PointF point(5, 5), normal;
    empty.FindNearestPoint(PointF(3, 3), 8, &point, &normal);
    EXPECT_FLOAT_EQ(point.X, 0.0f);
    EXPECT_FLOAT_EQ(normal.Y, 1.0f);
}

TEST_F(SchematicLinkTest, CurveHitTestsFollowTheDrawnCurve)
{
    const CSchematicLink link(m_pLink);
    std::vector<PointF> bends = {PointF(30 * 8, 4 * 8), PointF(40 * 8, 36 * 8), PointF(52 * 8, 8 * 8)};
    link.SetBendPoints(bends, 8);
    const float z = 8;
    for (bool straight : {false, true}) {
        SCOPED_TRACE(straight ? "forced straight" : "curved");
        link.SetForcedStraight(straight);
        const float tension = straight ? 0.0f : GetAppSettings().m_fLinkCurvature;
        EXPECT_FLOAT_EQ(link.GetTension(), tension);
        const std::vector<PointF> path = link.GetPathPoints();
        ASSERT_EQ(path.size(), 5u);
        for (size_t k = 0; k + 1 < path.size(); ++k) {
            for (float t : {0.0f, 0.25f, 0.5f, 0.7f}) {
                SCOPED_TRACE(testing::Message() << "segment " << k << " t " << t);
                const PointF on = Scaled(SplineAt(path, k, t, tension), z);
                const PointF after = Scaled(SplineAt(path, k, t + 0.01f, tension), z);
                // A few pixels off along the normal.
                const float dx = after.X - on.X, dy = after.Y - on.Y, len = std::hypot(dx, dy);
                const PointF off(on.X - dy / len * 4, on.Y + dx / len * 4);
                EXPECT_TRUE(link.HitTest(on, z, 0));
                EXPECT_TRUE(link.IntersectsRect(RectF(on.X - 1, on.Y - 1, 2, 2), z));
                if (t == 0)
                    continue;   // beside a bend the other segment may lie near
                EXPECT_EQ(link.FindSegmentAt(on, z), static_cast<int>(k));
                EXPECT_FALSE(link.HitTest(off, z, 0));
                EXPECT_TRUE(link.HitTest(off, z, 9)) << "a wider pen reaches it";
                EXPECT_FALSE(link.IntersectsRect(RectF(off.X - 1, off.Y - 1, 2, 2), z));
                PointF nearest, normal;
                // The curve is flattened to within z / 8 for this.
                EXPECT_NEAR(link.FindNearestPoint(off, z, &nearest, &normal), 4.0f, 1.0f);
                EXPECT_NEAR(std::hypot(nearest.X - on.X, nearest.Y - on.Y), 0.0f, 1.5f);
                EXPECT_NEAR(std::hypot(normal.X, normal.Y), 1.0f, 1e-4f);
                EXPECT_NEAR(std::fabs(normal.X * dx + normal.Y * dy) / len, 0.0f, 0.3f);
            }
        }
        const RectF bounds = link.GetBounds(z);
        for (const PointF& p : path) {
            EXPECT_GE(p.X * z, bounds.X - 0.01f);
            EXPECT_LE(p.X * z, bounds.X + bounds.Width + 0.01f);
            EXPECT_GE(p.Y * z, bounds.Y - 0.01f);
            EXPECT_LE(p.Y * z, bounds.Y + bounds.Height + 0.01f);
        }
    }
    // The straight chord between two bend points of a curved link misses the curve.
    link.SetForcedStraight(false);
    const PointF chord((40 + 52) * 4.0f, (36 + 8) * 4.0f);
    EXPECT_FALSE(link.HitTest(chord, z, 0));
    link.SetForcedStraight(true);
    EXPECT_TRUE(link.HitTest(chord, z, 0));

    // Nothing is hit in a module that is not shown.
    const PointF on = Scaled(link.GetPathPoints()[1], z);
    Show(m_pSynth->m_pTopModule);
    EXPECT_FALSE(link.HitTest(on, z, 10));
    EXPECT_FALSE(link.IntersectsRect(RectF(on.X - 5, on.Y - 5, 10, 10), z));
}

TEST_F(SchematicLinkTest, BoundsWithoutBendPointsSpanThePins)
{
    const CSchematicLink link(m_pLink);
    const RectF bounds = link.GetBounds(2);
    EXPECT_FLOAT_EQ(bounds.X, 28.0f);
    EXPECT_FLOAT_EQ(bounds.Y, 22.0f);
    EXPECT_FLOAT_EQ(bounds.Width, 92.0f);
    EXPECT_FLOAT_EQ(bounds.Height, 20.0f);
}

TEST_F(SchematicLinkTest, LinkCandidates)
{
    const CSchematicItem a(m_pA), b(m_pB);
    const CSchematicLinkEnds fromItems(a, 2, b, 0);
    EXPECT_EQ(fromItems.m_fromOutput, 1);
    const CSchematicLinkEnds fromLink(m_pLink);
    EXPECT_EQ(fromLink.m_fromOutput, 0);
    EXPECT_EQ(fromLink.m_toInput, 0);
    EXPECT_EQ(fromLink.FindLink(), m_pLink);
    EXPECT_EQ(fromItems.FindLink(), nullptr);
    CSchematicLinkEnds flashing = fromLink;
    flashing.m_from.SetFlash(1);
    EXPECT_EQ(flashing, fromLink);
    EXPECT_NE(fromItems, fromLink);
    const CSchematicLinkEnds none(nullptr);
    EXPECT_TRUE(none.m_from.IsEmpty());
    EXPECT_EQ(none.m_fromOutput, -1);
    EXPECT_EQ(none.m_toInput, -1);
    EXPECT_EQ(none.FindLink(), nullptr);
    EXPECT_TRUE(none.GetFromTypes().empty());

    // A twin whose from component has one input more: the combined index stays where it was.
    CInstCustom* pTwin = AddModule(m_pSynth->m_pTopModule);
    CBox* pTwinA = AddBox(pTwin, 2, 2, RectF(10, 10, 4, 4));
    CBox* pTwinB = AddBox(pTwin, 1, 1, RectF(60, 20, 4, 4));
    CLink* pTwinLink = pTwin->AddLink(pTwinA->GetOutput(0), pTwinB->GetInput(0));
    const CSchematicLinkEnds moved = fromItems.Retarget(CSchematicItem(m_pModule), CSchematicItem(pTwin));
    EXPECT_EQ(moved.m_from.GetInst(), pTwinA);
    EXPECT_EQ(moved.m_to.GetInst(), pTwinB);
    EXPECT_EQ(moved.m_fromOutput, 0);
    EXPECT_EQ(moved.m_toInput, 0);
    EXPECT_EQ(moved.FindLink(), pTwinLink);
}

namespace {

// Doubles a panel's rectangle on its way out to the view.
class CDoubling : public IGuiItemTransform {
public:
    RectF MapToView(const RectF& r) override { return RectF(r.X * 2, r.Y * 2, r.Width * 2, r.Height * 2); }
    RectF MapFromView(const RectF& r) override { return RectF(r.X / 2, r.Y / 2, r.Width / 2, r.Height / 2); }
};

} // namespace

TEST_F(SchematicLinkTest, GuiItemReferencesMoveThroughTheirOwnChains)
{
    auto* pGui = new CInstModuleGui(1191, m_pModule, nullptr, true);
    m_pModule->GetModuleContents().AddInst(pGui);
    pGui->SetPanelArea(false, RectF(3, 4, 10, 6));
    m_pModule->SetLabel("Panel");
    CDoubling doubling;
    CGuiItemRef ref(pGui);
    ref.GetTransforms().push_back(&doubling);
    const RectF view = ref.GetViewRect();
    EXPECT_FLOAT_EQ(view.X, 6.0f);
    EXPECT_FLOAT_EQ(view.Width, 20.0f);
    EXPECT_EQ(ref.GetModuleName(), CString("Panel"));

    CGuiItemRefList list = {CGuiItemRef(), ref};
    list.MoveBy(PointF(4, 6));
    const RectF area = pGui->GetPanelArea();
    EXPECT_FLOAT_EQ(area.X, 5.0f);
    EXPECT_FLOAT_EQ(area.Y, 7.0f);
    EXPECT_FLOAT_EQ(area.Width, 10.0f);
    EXPECT_FLOAT_EQ(area.Height, 6.0f);

    EXPECT_FALSE(ref.HasAlignment(kEdgeRight));
    ref.SetAlignment(kEdgeRight, true);
    EXPECT_TRUE(ref.HasAlignment(kEdgeRight | kEdgeLeft));
    ref.SetAlignment(kEdgeRight, false);
    EXPECT_FALSE(ref.HasAlignment(kEdgeRight));

    const CGuiItemRef empty;
    EXPECT_TRUE(empty.GetViewRect().IsEmptyArea());
    EXPECT_FALSE(empty.SetViewRect(RectF(1, 1, 1, 1)));
    EXPECT_FALSE(empty.HasAlignment(kEdgeAll));
    EXPECT_TRUE(empty.GetModuleName().IsEmpty());
}
