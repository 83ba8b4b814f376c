// Area and point components: pull orders, the values of linked and unlinked inputs, edges and
// negative sizes, the union by input type with its record, and triggers passed on with their id.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "components/gui/AreaPointComponents.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/SymbolTable.h"
#include "tests/components/gui/ComponentFixture.h"
#include "tests/support/ArchiveBytes.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr WORD kSourceId = 881;   // a free id for the test's value outputs
constexpr WORD kSinkId = 882;     // a free id for the test's trigger counter

// Outputs of every geometric type, answering what the test sets and noting the pull order.
enum ESourceOut { kF0, kF1, kF2, kF3, kPt0, kPt1, kArea, kPoints, kXs, kYs, kSourceOuts };

class CGeomSource : public CInst {
public:
    explicit CGeomSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}
    float R2L_GetFloat(DWORD, int index) override
    {
        m_order.push_back(index);
        return index >= kF0 && index <= kF3 ? m_floats[index] : 0.0f;
    }
    PointF R2L_GetPoint(DWORD, int index) override
    {
        m_order.push_back(index);
        return index == kPt0 || index == kPt1 ? m_pointsOut[index - kPt0] : PointF();
    }
    RectF* R2L_GetArea(DWORD, int) override { return m_bArea ? &m_area : nullptr; }
    std::vector<PointF>* R2L_GetPointArray(DWORD, int) override { return m_bPoints ? &m_points : nullptr; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int index) override
    {
        if (index == kXs)
            return m_bXs ? &m_xs : nullptr;
        return m_bYs ? &m_ys : nullptr;
    }

    float m_floats[4] = {};
    PointF m_pointsOut[2];
    RectF m_area;
    bool m_bArea = false;
    std::vector<PointF> m_points;
    bool m_bPoints = false;
    std::vector<float> m_xs, m_ys;
    bool m_bXs = false, m_bYs = false;
    std::vector<int> m_order;
};

// One input of each output type of the components; notes (input, id) of every trigger.
enum ESinkIn { kInFloat, kInPoint, kInArea, kInPoints, kInFloats, kInBool, kSinkIns };

class CTriggerSink : public CInst {
public:
    explicit CTriggerSink(CInstCustom* pParent) : CInst(kSinkId, pParent, nullptr) {}
    void L2R_TriggerId(DWORD id, int index) override { m_seen.emplace_back(index, id); }
    std::vector<std::pair<int, DWORD>> m_seen;
};

void RegisterHelpers()
{
    if (GetInstSymbol(kSourceId))
        return;
    const int outTypes[kSourceOuts] = {kConnectorFloat, kConnectorFloat, kConnectorFloat, kConnectorFloat,
                                       kConnectorPoint, kConnectorPoint, kConnectorArea, kConnectorPointArray,
                                       kConnectorFloatArray, kConnectorFloatArray};
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
    p->SetFaceRect(RectF(-1, 0, 6, 12));
    for (int type : outTypes)
        p->AddOutput(1, type, "", "");
    const int inTypes[kSinkIns] = {kConnectorFloat, kConnectorPoint, kConnectorArea,
                                   kConnectorPointArray, kConnectorFloatArray, kConnectorBoolean};
    CInstSymbol* pSink = CreateInstSymbol(GetInstSymbolTable(), kSinkId);
    pSink->SetFaceRect(RectF(-1, 0, 6, 8));
    for (int type : inTypes)
        pSink->AddInput(1, type, "", "");
}

class AreaPointComponentsTest : public GuiComponentFixture {
protected:
    void SetUp() override
    {
        RegisterHelpers();
        m_pSource = Add(new CGeomSource(&m_root));
        m_pSink = Add(new CTriggerSink(&m_root));
    }

    // Without an engine the link notice is sent here, so type-adapting inputs take the linked type.
    void Link(int sourceOut, CInst* p, int input)
    {
        m_root.AddLink(m_pSource->GetOutput(sourceOut), p->GetInput(input));
        p->OnInputLinkChanged(input);
    }

    CGeomSource* m_pSource = nullptr;
    CTriggerSink* m_pSink = nullptr;
};

void ExpectRect(const RectF* p, const RectF& expected, const char* what)
{
    ASSERT_NE(p, nullptr) << what;
    EXPECT_FLOAT_EQ(p->X, expected.X) << what;
    EXPECT_FLOAT_EQ(p->Y, expected.Y) << what;
    EXPECT_FLOAT_EQ(p->Width, expected.Width) << what;
    EXPECT_FLOAT_EQ(p->Height, expected.Height) << what;
}

void ExpectPoint(const PointF& p, float x, float y, const char* what)
{
    EXPECT_FLOAT_EQ(p.X, x) << what;
    EXPECT_FLOAT_EQ(p.Y, y) << what;
}

TEST_F(AreaPointComponentsTest, AreasFromFloatsAndPointsAndBack)
{
    CInst* pFromFloat = Make(54);
    for (int i = 0; i < 4; ++i)
        Link(kF0 + i, pFromFloat, i);
    m_pSource->m_floats[0] = 1;
    m_pSource->m_floats[1] = 2;
    m_pSource->m_floats[2] = -3;
    m_pSource->m_floats[3] = 4;
    ExpectRect(pFromFloat->R2L_GetArea(1, 0), RectF(1, 2, -3, 4), "from floats, unnormalised");

    CInst* pFromPoints = Make(631);
    Link(kPt0, pFromPoints, 0);
    Link(kPt1, pFromPoints, 1);
    m_pSource->m_pointsOut[0] = PointF(5, 5);
    m_pSource->m_pointsOut[1] = PointF(1, 2);
    m_pSource->m_order.clear();
    ExpectRect(pFromPoints->R2L_GetArea(2, 0), RectF(1, 2, 4, 3), "from points");
    EXPECT_EQ(m_pSource->m_order, (std::vector<int>{kPt1, kPt0})) << "point B is pulled first";

    m_pSource->m_bArea = true;
    m_pSource->m_area = RectF(10, 10, -4, -2);
    CInst* pToPoints = Make(630);
    CInst* pToFloat = Make(130);
    CInst* pCentre = Make(632);
    for (CInst* p : {pToPoints, pToFloat, pCentre})
        Link(kArea, p, 0);
    ExpectPoint(pToPoints->R2L_GetPoint(3, 0), 6, 8, "top left");
    ExpectPoint(pToPoints->R2L_GetPoint(3, 1), 10, 10, "bottom right");
    ExpectPoint(pToPoints->R2L_GetPoint(3, 2), 0, 0, "no such output");
    const float floats[] = {10, 10, -4, -2, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(pToFloat->R2L_GetFloat(3, i), floats[i]) << "output " << i;
    ExpectPoint(pCentre->R2L_GetPoint(3, 0), 8, 9, "centre");
}

TEST_F(AreaPointComponentsTest, UnlinkedInputsGiveZeroAndFalse)
{
    CInst* pToFloat = Make(130);
    CInst* pToPoints = Make(630);
    CInst* pCentre = Make(632);
    CInst* pInArea = Make(633);
    CInst* pInPolygon = Make(641);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pToFloat->R2L_GetFloat(1, i), 0.0f);
    ExpectPoint(pToPoints->R2L_GetPoint(1, 0), 0, 0, "to points");
    ExpectPoint(pToPoints->R2L_GetPoint(1, 1), 0, 0, "to points");
    ExpectPoint(pCentre->R2L_GetPoint(1, 0), 0, 0, "centre");
    EXPECT_FALSE(pInArea->R2L_GetBoolean(1, 0));
    EXPECT_FALSE(pInPolygon->R2L_GetBoolean(1, 0));
    // Without links the area makers still answer a record.
    ExpectRect(Make(54)->R2L_GetArea(1, 0), RectF(0, 0, 0, 0), "from floats");
    ExpectRect(Make(631)->R2L_GetArea(1, 0), RectF(0, 0, 0, 0), "from points");
    ExpectRect(Make(643)->R2L_GetArea(1, 0), RectF(0, 0, 0, 0), "around point");
}

TEST_F(AreaPointComponentsTest, AreaAroundPointSquaresOnOneSize)
{
    struct Case { bool bWidth, bHeight; RectF expected; };
    // Width comes from source float 0 (= 4), height from float 1 (= 6); centre (10, 10).
    const Case cases[] = {
        {true, false, RectF(8, 8, 4, 4)},
        {false, true, RectF(7, 7, 6, 6)},
        {true, true, RectF(8, 7, 4, 6)},
        {false, false, RectF(10, 10, 0, 0)},
    };
    m_pSource->m_pointsOut[0] = PointF(10, 10);
    m_pSource->m_floats[0] = 4;
    m_pSource->m_floats[1] = 6;
    for (const Case& c : cases) {
        CInst* p = Make(643);
        Link(kPt0, p, 0);
        if (c.bWidth)
            Link(kF0, p, 1);
        if (c.bHeight)
            Link(kF1, p, 2);
        ExpectRect(p->R2L_GetArea(1, 0), c.expected, c.bWidth ? "width linked" : "width unlinked");
    }
}

TEST_F(AreaPointComponentsTest, PointInAreaAndPolygon)
{
    CInst* pInArea = Make(633);
    Link(kArea, pInArea, 0);
    Link(kPt0, pInArea, 1);
    m_pSource->m_bArea = true;
    struct Case { RectF area; PointF p; bool expected; };
    const Case cases[] = {
        {RectF(0, 0, 2, 2), PointF(2, 2), true},      {RectF(0, 0, 2, 2), PointF(0, 0), true},
        {RectF(0, 0, 2, 2), PointF(2.001f, 1), false}, {RectF(2, 2, -2, -2), PointF(1, 1), true},
        {RectF(0, 0, 2, 2), PointF(NAN, 1), false},
    };
    for (const Case& c : cases) {
        m_pSource->m_area = c.area;
        m_pSource->m_pointsOut[0] = c.p;
        EXPECT_EQ(pInArea->R2L_GetBoolean(1, 0), c.expected) << c.p.X << ", " << c.p.Y;
    }

    CInst* pInPolygon = Make(641);
    Link(kPoints, pInPolygon, 0);
    Link(kPt0, pInPolygon, 1);
    m_pSource->m_bPoints = true;
    m_pSource->m_points = {PointF(0, 0), PointF(4, 0), PointF(0, 4)};
    m_pSource->m_pointsOut[0] = PointF(1, 1);
    EXPECT_TRUE(pInPolygon->R2L_GetBoolean(1, 0));
    m_pSource->m_pointsOut[0] = PointF(3, 3);
    EXPECT_FALSE(pInPolygon->R2L_GetBoolean(1, 0));
    m_pSource->m_points = {PointF(0, 0), PointF(4, 4)};
    m_pSource->m_pointsOut[0] = PointF(2, 2);
    EXPECT_FALSE(pInPolygon->R2L_GetBoolean(1, 0)) << "two points are no polygon";
}

TEST_F(AreaPointComponentsTest, PointsFromAndToFloats)
{
    CInst* pFrom = Make(389);
    Link(kF0, pFrom, 0);
    Link(kF1, pFrom, 1);
    m_pSource->m_floats[0] = 3;
    m_pSource->m_floats[1] = 7;
    m_pSource->m_order.clear();
    ExpectPoint(pFrom->R2L_GetPoint(1, 0), 3, 7, "from floats");
    EXPECT_EQ(m_pSource->m_order, (std::vector<int>{kF1, kF0})) << "y is pulled first";

    CInst* pTo = Make(390);
    Link(kPt0, pTo, 0);
    m_pSource->m_pointsOut[0] = PointF(-1, 9);
    EXPECT_FLOAT_EQ(pTo->R2L_GetFloat(1, 0), -1);
    EXPECT_FLOAT_EQ(pTo->R2L_GetFloat(1, 1), 9);
    EXPECT_FLOAT_EQ(pTo->R2L_GetFloat(1, 2), 0);
}

TEST_F(AreaPointComponentsTest, ListConvertersHoldTheirListsFromInitAndTriggers)
{
    CInst* pFrom = Make(242);
    Link(kXs, pFrom, 0);
    Link(kYs, pFrom, 1);
    m_pSource->m_bXs = m_pSource->m_bYs = true;
    m_pSource->m_xs = {1, 2, 3, 4, 5};
    m_pSource->m_ys = {10, 20, 30};
    std::vector<PointF>* pPoints = pFrom->R2L_GetPointArray(1, 0);
    ASSERT_NE(pPoints, nullptr);
    EXPECT_TRUE(pPoints->empty()) << "nothing until Init or a trigger";
    pFrom->Init();
    ASSERT_EQ(pPoints->size(), 3u);
    ExpectPoint((*pPoints)[2], 3, 30, "third point");
    m_pSource->m_bYs = false;
    pFrom->L2R_TriggerId(9, 0);
    ASSERT_NE(pFrom->R2L_GetPointArray(9, 0), nullptr);
    EXPECT_TRUE(pFrom->R2L_GetPointArray(9, 0)->empty()) << "one input without a list";

    CInst* pTo = Make(285);
    Link(kPoints, pTo, 0);
    m_pSource->m_bPoints = true;
    m_pSource->m_points = {PointF(1, 2), PointF(3, 4)};
    pTo->L2R_TriggerId(10, 0);
    ASSERT_NE(pTo->R2L_GetFloatArray(10, 0), nullptr);
    EXPECT_EQ(*pTo->R2L_GetFloatArray(10, 0), (std::vector<float>{1, 3}));
    EXPECT_EQ(*pTo->R2L_GetFloatArray(10, 1), (std::vector<float>{2, 4}));
    EXPECT_EQ(pTo->R2L_GetFloatArray(10, 2), nullptr);
    m_pSource->m_bPoints = false;
    pTo->Init();
    EXPECT_TRUE(pTo->R2L_GetFloatArray(11, 0)->empty());
}

TEST_F(AreaPointComponentsTest, UnionByInputType)
{
    CInst* pUnion = Make(133);
    ASSERT_EQ(pUnion->GetOutput(0)->GetType(), kConnectorArea);
    EXPECT_EQ(pUnion->R2L_GetArea(1, 0), nullptr) << "nothing linked";

    Link(kPoints, pUnion, 0);
    Link(kArea, pUnion, 1);
    ASSERT_EQ(pUnion->GetInput(0)->GetType(), kConnectorPointArray);
    ASSERT_EQ(pUnion->GetInput(1)->GetType(), kConnectorArea);
    m_pSource->m_bArea = true;
    m_pSource->m_area = RectF(1, 2, 3, 4);
    m_pSource->m_bPoints = true;
    ExpectRect(pUnion->R2L_GetArea(2, 0), RectF(1, 2, 3, 4), "empty point list and an area");
    m_pSource->m_points = {PointF(-1, 0), PointF(2, 8)};
    ExpectRect(pUnion->R2L_GetArea(3, 0), RectF(-1, 0, 5, 8), "point list and an area");
    m_pSource->m_bArea = false;
    ExpectRect(pUnion->R2L_GetArea(4, 0), RectF(-1, 0, 3, 8), "point list alone");

    CInst* pPoint = Make(133);
    Link(kPt0, pPoint, 0);
    m_pSource->m_pointsOut[0] = PointF(5, 6);
    ASSERT_EQ(pPoint->GetInput(0)->GetType(), kConnectorPoint);
    ExpectRect(pPoint->R2L_GetArea(5, 0), RectF(5, 6, 0, 0), "a linked point");
}

TEST_F(AreaPointComponentsTest, UnionRecordRoundTripsAndOldRecordsReadNothing)
{
    CInst* pUnion = Make(133);
    Link(kPt0, pUnion, 0);
    Link(kPoints, pUnion, 1);
    const Bytes saved = Write([&](CArchive& ar) { pUnion->SaveData(ar); });
    ASSERT_FALSE(saved.empty());

    CInst* pLoaded = Make(133);
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pLoaded->GetInput(0)->GetType(), kConnectorPoint);
    EXPECT_EQ(pLoaded->GetInput(1)->GetType(), kConnectorPointArray);
    EXPECT_EQ(Write([&](CArchive& ar) { pLoaded->SaveData(ar); }), saved);

    CInst* pOld = Make(133);
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pOld->LoadData(ar, 168); }), saved.size()) << "version 168 reads nothing";

    // Typed Point on both inputs and nothing linked: an unlinked point is no rectangle.
    CInst* pPoints = Make(133);
    Link(kPt0, pPoints, 0);
    Link(kPt1, pPoints, 1);
    const Bytes points = Write([&](CArchive& ar) { pPoints->SaveData(ar); });
    CInst* pUnlinked = Make(133);
    Read(points, [&](CArchive& ar) { pUnlinked->LoadData(ar, 171); });
    ASSERT_EQ(pUnlinked->GetInput(1)->GetType(), kConnectorPoint);
    EXPECT_EQ(pUnlinked->R2L_GetArea(1, 0), nullptr);
}

TEST_F(AreaPointComponentsTest, TriggersArePassedOnWithTheirId)
{
    struct Case { WORD typeId; int sinkIn; int outputs; };
    const Case cases[] = {
        {54, kInArea, 1},    {130, kInFloat, 4}, {630, kInPoint, 2},  {631, kInArea, 1},  {632, kInPoint, 1},
        {643, kInArea, 1},   {133, kInArea, 1},  {389, kInPoint, 1},  {390, kInFloat, 2}, {242, kInPoints, 1},
        {285, kInFloats, 2}, {633, kInBool, 1},  {641, kInBool, 1},
    };
    for (const Case& c : cases) {
        CInst* p = Make(c.typeId);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetOutputCount(), c.outputs) << c.typeId;
        for (int i = 0; i < c.outputs; ++i)
            m_root.AddLink(p->GetOutput(i), m_pSink->GetInput(c.sinkIn));
        m_pSink->m_seen.clear();
        p->L2R_TriggerId(77, p->GetInputCount() - 1);
        ASSERT_EQ(m_pSink->m_seen.size(), static_cast<size_t>(c.outputs)) << c.typeId;
        for (const auto& seen : m_pSink->m_seen)
            EXPECT_EQ(seen, std::make_pair(c.sinkIn, DWORD{77})) << c.typeId;
        EXPECT_FALSE(p->GetName().IsEmpty()) << c.typeId;
        EXPECT_FALSE(p->GetDescription().IsEmpty()) << c.typeId;
    }
}

} // namespace
