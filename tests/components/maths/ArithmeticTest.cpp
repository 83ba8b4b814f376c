#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "components/maths/AllMaths.h"
#include "components/maths/Arithmetic.h"
#include "core/ConnectorTypes.h"
#include "tests/components/maths/AllMathsFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int T = kConnectorTemplate;
constexpr int F = kConnectorFloat;
constexpr int I = kConnectorInt;
constexpr int B = kConnectorBoolean;
constexpr int S = kConnectorString;
constexpr int FA = kConnectorFloatArray;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;
constexpr int P = kConnectorPoint;
constexpr int PA = kConnectorPointArray;
constexpr int A = kConnectorArea;

constexpr WORD kAdd = 1042, kSub = 1043, kMul = 1044, kDiv = 1045, kMax = 1046, kMin = 1047, kMod = 1170,
               kPow = 675, kSum = 1168, kAtan2 = 1194, kHypot = 1199;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kPi = 3.14159265f;

// The values a source answers, by its type: the first value for a single one, all of them for an array.
void SetValues(CMathsSource* p, int type, const std::vector<float>& values)
{
    const float first = values.empty() ? 0.0f : values[0];
    p->m_f = first;
    p->m_i = static_cast<int>(first);
    p->m_b = first != 0;
    p->m_floats = values;
    p->m_ints.clear();
    for (float v : values)
        p->m_ints.push_back(static_cast<int>(v));
    (void)type;
}

class ArithmeticTest : public AllMathsFixture {
protected:
    // A two-operand component with a source of each type linked; the types resolve from the links.
    CInstAllBase* Pair(WORD typeId, int typeA, const std::vector<float>& a, int typeB, const std::vector<float>& b)
    {
        CInstAllBase* p = Make(typeId);
        SetValues(m_pA = Feed(p, 0, typeA), typeA, a);
        SetValues(m_pB = Feed(p, 1, typeB), typeB, b);
        return p;
    }

    CMathsSource* m_pA = nullptr;
    CMathsSource* m_pB = nullptr;
};

TEST_F(ArithmeticTest, FloatResults)
{
    struct SCase {
        WORD typeId;
        float a, b, expected;
    };
    const SCase cases[] = {
        {kAdd, 1.5f, 2, 3.5f},    {kSub, 1, 3, -2},         {kMul, 2, 3, 6},         {kDiv, 6, 3, 2},
        {kDiv, 1, 0, kInf},       {kDiv, -1, 0, kInf},      {kDiv, 0, 0, kInf},      {kDiv, 1, -0.0f, kInf},
        {kDiv, 1, kNaN, kNaN},    {kMod, -7, 3, -1},        {kMod, 5.5f, 0, 0},      {kMod, 5.5f, 2, 1.5f},
        {kMax, 1, 3, 3},          {kMax, 2, 2, 2},          {kMax, kNaN, 1, kNaN},   {kMax, 1, kNaN, 1},
        {kMin, 1, 3, 1},          {kMin, kNaN, 1, kNaN},    {kMin, 1, kNaN, 1},      {kPow, 3, 2, 8},
        {kPow, 0.5f, 9, 3},       {kAtan2, 0, 1, kPi / 2},  {kAtan2, -1, 0, kPi},    {kAtan2, 1, 1, kPi / 4},
        {kAtan2, 0, 0, 0},        {kHypot, 3, 4, 5},        {kHypot, 1e30f, 1e30f, 1.4142135e30f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type id " << c.typeId << ": " << c.a << ", " << c.b);
        CInstAllBase* p = Pair(c.typeId, F, {c.a}, F, {c.b});
        ASSERT_EQ(Types(p), (std::vector<int>{F, F, F}));
        ExpectFloat(c.expected, p->R2L_GetFloat(NewId(), 0));
    }
}

TEST_F(ArithmeticTest, IntResultsWrapAndDivisionByZeroGivesZero)
{
    struct SCase {
        WORD typeId;
        int a, b, expected;
    };
    const SCase cases[] = {
        {kAdd, INT_MAX, 1, INT_MIN}, {kSub, INT_MIN, 1, INT_MAX}, {kMul, 65536, 65536, 0}, {kDiv, 7, 2, 3},
        {kDiv, -7, 2, -3},           {kDiv, 7, 0, 0},             {kDiv, INT_MIN, -1, INT_MIN},
        {kMod, -7, 3, -1},           {kMod, 7, 0, 0},             {kMod, INT_MIN, -1, 0},  {kPow, -1, 2, 0},
        {kPow, 3, 2, 8},             {kMax, 3, -4, 3},            {kMin, 3, -4, -4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type id " << c.typeId << ": " << c.a << ", " << c.b);
        CInstAllBase* p = Make(c.typeId);
        Feed(p, 0, I)->m_i = c.a;
        Feed(p, 1, I)->m_i = c.b;
        ASSERT_EQ(Types(p), (std::vector<int>{I, I, I}));
        EXPECT_EQ(p->R2L_GetInt(NewId(), 0), c.expected);
    }
}

TEST_F(ArithmeticTest, ArraysWalkElementByElement)
{
    struct SCase {
        WORD typeId;
        int typeA;
        std::vector<float> a;
        int typeB;
        std::vector<float> b;
        std::vector<float> expected;
    };
    const SCase cases[] = {
        {kMax, FA, {1, 5, 3}, FA, {2, 2}, {2, 5, 3}},
        {kMin, FA, {1, 5, 3}, FA, {2, 2}, {1, 2, 3}},
        {kAdd, FA, {1, 2, 3}, FA, {10}, {11, 2, 3}},
        {kSub, FA, {1}, FA, {1, 2, 3}, {0, -2, -3}},
        {kDiv, FA, {4, 6}, FA, {2}, {2, kInf}},
        {kMul, FA, {4, 6}, FA, {2}, {8, 0}},
        {kAdd, FA, {1, 2, 3}, F, {10}, {11, 12, 13}},
        {kSub, F, {10}, FA, {1, 2}, {9, 8}},
        {kAdd, IA, {1, 2}, F, {0.5f}, {1.5f, 2.5f}},
        {kMul, F, {2}, IA, {3, 4}, {6, 8}},
        {kHypot, FA, {3, 5}, FA, {4}, {5, 5}},
        {kAtan2, F, {0}, FA, {1, 0}, {kPi / 2, 0}},
        {kAdd, FA, {}, FA, {}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type id " << c.typeId << ", case " << (&c - cases));
        CInstAllBase* p = Pair(c.typeId, c.typeA, c.a, c.typeB, c.b);
        ASSERT_EQ(p->GetOutput(0)->GetType(), FA);
        const std::vector<float>* pResult = p->R2L_GetFloatArray(NewId(), 0);
        ASSERT_NE(pResult, nullptr);
        ASSERT_EQ(pResult->size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            ExpectFloat(c.expected[i], (*pResult)[i]);
    }
}

TEST_F(ArithmeticTest, IntAndPointArrays)
{
    CInstAllBase* pAdd = Pair(kAdd, IA, {1, 2, 3}, I, {1});
    ASSERT_EQ(Types(pAdd), (std::vector<int>{IA, I, IA}));
    EXPECT_EQ(*pAdd->R2L_GetIntArray(NewId(), 0), (std::vector<int>{2, 3, 4}));
    CInstAllBase* pMax = Pair(kMax, IA, {1, 5}, IA, {3});
    EXPECT_EQ(*pMax->R2L_GetIntArray(NewId(), 0), (std::vector<int>{3, 5}));

    CInstAllBase* pPoints = Make(kAdd);
    Feed(pPoints, 0, PA)->m_points = {PointF(1, 2), PointF(-1, 0)};
    Feed(pPoints, 1, FA)->m_floats = {10};
    ASSERT_EQ(Types(pPoints), (std::vector<int>{PA, FA, PA}));
    const std::vector<PointF>* pResult = pPoints->R2L_GetPointArray(NewId(), 0);
    ASSERT_NE(pResult, nullptr);
    ASSERT_EQ(pResult->size(), 2u);
    EXPECT_EQ((*pResult)[0].X, 11);
    EXPECT_EQ((*pResult)[0].Y, 12);
    EXPECT_EQ((*pResult)[1].X, -1);
    EXPECT_EQ((*pResult)[1].Y, 0);
}

TEST_F(ArithmeticTest, PointsWorkPerCoordinate)
{
    struct SCase {
        WORD typeId;
        int typeB;
        PointF a, b;
        float single;
        PointF expected;
    };
    const SCase cases[] = {
        {kAdd, F, PointF(1, 2), PointF(), 1, PointF(2, 3)},
        {kMax, P, PointF(1, 5), PointF(3, 2), 0, PointF(3, 5)},
        {kPow, P, PointF(2, 3), PointF(3, 2), 0, PointF(9, 8)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstAllBase* p = Make(c.typeId);
        Feed(p, 0, P)->m_point = c.a;
        CMathsSource* pB = Feed(p, 1, c.typeB);
        pB->m_point = c.b;
        pB->m_f = c.single;
        ASSERT_EQ(p->GetOutput(0)->GetType(), P);
        const PointF result = p->R2L_GetPoint(NewId(), 0);
        EXPECT_FLOAT_EQ(result.X, c.expected.X);
        EXPECT_FLOAT_EQ(result.Y, c.expected.Y);
    }
}

TEST_F(ArithmeticTest, StringsConcatenate)
{
    CInstAllBase* pPair = Make(kAdd);
    Feed(pPair, 0, S)->m_s = "ab";
    Feed(pPair, 1, S)->m_s = "cd";
    EXPECT_EQ(pPair->R2L_GetString(NewId(), 0), CString("abcd"));

    struct SCase {
        int typeA;
        std::vector<CString> a;
        int typeB;
        std::vector<CString> b;
        std::vector<CString> expected;
    };
    const SCase cases[] = {
        {SA, {"a", "b"}, S, {"x"}, {"ax", "bx"}},
        {SA, {"a", "b", "c"}, SA, {"x"}, {"ax", "b", "c"}},
        {S, {"x"}, SA, {"a", "b"}, {"xa", "xb"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        CInstAllBase* p = Make(kAdd);
        CMathsSource* pA = Feed(p, 0, c.typeA);
        pA->m_strings = c.a;
        pA->m_s = c.a[0];
        CMathsSource* pB = Feed(p, 1, c.typeB);
        pB->m_strings = c.b;
        pB->m_s = c.b[0];
        ASSERT_EQ(p->GetOutput(0)->GetType(), SA);
        const std::vector<CString>* pResult = p->R2L_GetStringArray(NewId(), 0);
        ASSERT_NE(pResult, nullptr);
        EXPECT_EQ(*pResult, c.expected);
    }
}

TEST_F(ArithmeticTest, AreasGrowShrinkScaleAndMove)
{
    const RectF area(10, 10, 4, 4);
    struct SCase {
        WORD typeId;
        bool areaFirst;
        int otherType;
        float v;
        PointF point;
        RectF expected;
    };
    const SCase cases[] = {
        {kAdd, true, F, 2, {}, RectF(8, 8, 8, 8)},          {kSub, true, F, 1, {}, RectF(11, 11, 2, 2)},
        {kMul, true, F, 2, {}, RectF(8, 8, 8, 8)},          {kMul, true, F, 0.5f, {}, RectF(11, 11, 2, 2)},
        {kDiv, true, F, 0, {}, RectF(12, 12, 0, 0)},        {kDiv, true, I, 2, {}, RectF(11, 11, 2, 2)},
        {kAdd, true, P, 0, PointF(1, 2), RectF(11, 12, 4, 4)}, {kSub, true, P, 0, PointF(1, 2), RectF(9, 8, 4, 4)},
        // The area is the first operand whichever input holds it.
        {kSub, false, F, 2, {}, RectF(12, 12, 0, 0)},       {kDiv, false, F, 2, {}, RectF(11, 11, 2, 2)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type id " << c.typeId << ", case " << (&c - cases));
        CInstAllBase* p = Make(c.typeId);
        CMathsSource* pArea = Feed(p, c.areaFirst ? 0 : 1, A);
        pArea->m_area = area;
        CMathsSource* pOther = Feed(p, c.areaFirst ? 1 : 0, c.otherType);
        pOther->m_f = c.v;
        pOther->m_i = static_cast<int>(c.v);
        pOther->m_point = c.point;
        ASSERT_EQ(p->GetOutput(0)->GetType(), A);
        const DWORD id = NewId();
        const RectF* pResult = p->R2L_GetArea(id, 0);
        ASSERT_NE(pResult, nullptr);
        EXPECT_FLOAT_EQ(pResult->X, c.expected.X);
        EXPECT_FLOAT_EQ(pResult->Y, c.expected.Y);
        EXPECT_FLOAT_EQ(pResult->Width, c.expected.Width);
        EXPECT_FLOAT_EQ(pResult->Height, c.expected.Height);
        EXPECT_EQ(p->R2L_GetArea(id, 0), pResult);
    }
}

TEST_F(ArithmeticTest, ArrayResultsAreComputedOncePerTriggerId)
{
    CInstAllBase* p = Pair(kAdd, FA, {1, 2}, FA, {10, 20});
    const DWORD id = NewId();
    const std::vector<float>* pFirst = p->R2L_GetFloatArray(id, 0);
    ASSERT_NE(pFirst, nullptr);
    const int asks = m_pA->m_asks + m_pB->m_asks;
    m_pA->m_floats = {100, 200};
    EXPECT_EQ(p->R2L_GetFloatArray(id, 0), pFirst);
    EXPECT_EQ(m_pA->m_asks + m_pB->m_asks, asks);
    EXPECT_EQ(*pFirst, (std::vector<float>{11, 22}));
    // A new id computes again, into the same object.
    EXPECT_EQ(*p->R2L_GetFloatArray(NewId(), 0), (std::vector<float>{110, 220}));
}

// One component's array result feeds another's; the inner one runs while the outer holds the lock.
TEST_F(ArithmeticTest, ChainedArrayComponentsComputeOnce)
{
    CInstAllBase* pInner = Pair(kAdd, FA, {1, 2}, F, {1});
    CInstAllBase* pOuter = Make(kMul);
    Connect(pInner, 0, pOuter, 0);
    CMathsSource* pFactor = Feed(pOuter, 1, FA);
    pFactor->m_floats = {10, 10, 10};
    ASSERT_EQ(Types(pOuter), (std::vector<int>{FA, FA, FA}));
    const DWORD id = NewId();
    EXPECT_EQ(*pOuter->R2L_GetFloatArray(id, 0), (std::vector<float>{20, 30, 0}));
    const int asks = m_pA->m_asks;
    EXPECT_EQ(*pOuter->R2L_GetFloatArray(NewId(), 0), (std::vector<float>{20, 30, 0}));
    EXPECT_EQ(m_pA->m_asks, asks + 1);
}

TEST_F(ArithmeticTest, WrongOutputOrTypeAnswersTheDefault)
{
    CInstAllBase* pUnlinked = Make(kAdd);
    const DWORD id = NewId();
    EXPECT_EQ(pUnlinked->R2L_GetFloat(id, 0), 0.0f);
    EXPECT_EQ(pUnlinked->R2L_GetFloatArray(id, 0), nullptr);
    EXPECT_EQ(pUnlinked->R2L_GetArea(id, 0), nullptr);
    CInstAllBase* p = Pair(kAdd, F, {1}, F, {2});
    EXPECT_EQ(p->R2L_GetFloat(id, 1), 0.0f);
    EXPECT_EQ(p->R2L_GetInt(id, 0), 0);
    EXPECT_FALSE(p->R2L_GetBoolean(id, 0));
    EXPECT_EQ(p->R2L_GetString(id, 0), CString());
    EXPECT_EQ(p->R2L_GetIntArray(id, 0), nullptr);
}

// ---- the two-operand base, seen through a probe ---------------------------------------------------

// Takes any of the types its tests set by hand and records what the base hands to the primitives.
class CProbe3 : public CInstAllMaths3 {
public:
    explicit CProbe3(CInstCustom* pParent) : CInstAllMaths3(kAdd, pParent, nullptr) {}
    void SetTypes(int a, int b, int out)
    {
        GetInput(0)->SetType(a);
        GetInput(1)->SetType(b);
        GetOutput(0)->SetType(out);
    }
    void SetMask(bool on) { m_bBooleanAsMask = on ? 1 : 0; }
    const CTypeCombinationList& GetTypeCombinations() override
    {
        static const CTypeCombinationList s_list = {{T, T, T}};
        return s_list;
    }
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override
    {
        m_seen.push_back({a, b, hasA, hasB});
        return a + b;
    }
    int ComputeInt(int a, int b, bool hasA, bool hasB) override
    {
        m_seen.push_back({static_cast<float>(a), static_cast<float>(b), hasA, hasB});
        return a + b;
    }
    CString ComputeIntString(int n, const CString& text, bool hasN, bool hasS) override
    {
        m_intStrings.push_back({n, text, hasN, hasS});
        return text;
    }
    void BeforeCompute() override { ++m_before; }

    struct SSeen {
        float a, b;
        bool hasA, hasB;
    };
    struct SIntString {
        int n;
        CString s;
        bool hasN, hasS;
    };
    std::vector<SSeen> m_seen;
    std::vector<SIntString> m_intStrings;
    int m_before = 0;
};

class Maths3BaseTest : public AllMathsFixture {
protected:
    CProbe3* Probe() { return Adopt(std::make_unique<CProbe3>(&m_module)); }
    CMathsSource* WireSource(CInst* p, int input, int type)
    {
        CMathsSource* pSource = Source(type);
        Wire(pSource, 0, p, input);
        return pSource;
    }
};

TEST_F(Maths3BaseTest, ShorterArrayElementsAreAbsent)
{
    CProbe3* p = Probe();
    p->SetTypes(FA, FA, FA);
    WireSource(p, 0, FA)->m_floats = {1, 2};
    WireSource(p, 1, FA)->m_floats = {1, 2, 3, 4, 5};
    ASSERT_EQ(p->R2L_GetFloatArray(NewId(), 0)->size(), 5u);
    ASSERT_EQ(p->m_seen.size(), 5u);
    EXPECT_EQ(p->m_before, 1);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p->m_seen[i].hasA, i < 2);
        EXPECT_TRUE(p->m_seen[i].hasB);
        EXPECT_EQ(p->m_seen[i].a, i < 2 ? static_cast<float>(i + 1) : 0.0f);
    }
}

TEST_F(Maths3BaseTest, SingleValuesAloneOrAnUnlinkedArrayGiveAnEmptyResult)
{
    struct SCase {
        int a, b;
        bool linkA, linkB;
    };
    const SCase cases[] = {{F, F, true, true}, {FA, F, false, true}, {F, IA, true, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        CProbe3* p = Probe();
        p->SetTypes(c.a, c.b, FA);
        if (c.linkA)
            WireSource(p, 0, c.a)->m_f = 3;
        if (c.linkB)
            WireSource(p, 1, c.b)->m_f = 4;
        const std::vector<float>* pResult = p->R2L_GetFloatArray(NewId(), 0);
        ASSERT_NE(pResult, nullptr);
        EXPECT_TRUE(pResult->empty());
    }
}

// With an integer side and a text side, an array-typed side counts as an array only when one
// arrives; otherwise it is a single value present at every element.
TEST_F(Maths3BaseTest, IntAndTextSidesAreArraysOnlyWhenOneArrives)
{
    struct SCase {
        const char* pszWhat;
        bool intArrives, textArrives;
        size_t count;
        bool hasN, hasS;
    };
    const SCase cases[] = {
        {"unlinked IntArray side, three texts", false, true, 3, true, true},
        {"unlinked StringArray side, two integers", true, false, 2, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CProbe3* p = Probe();
        p->SetTypes(IA, SA, SA);
        if (c.intArrives)
            WireSource(p, 0, IA)->m_ints = {4, 5};
        if (c.textArrives)
            WireSource(p, 1, SA)->m_strings = {"x", "y", "z"};
        ASSERT_NE(p->R2L_GetStringArray(NewId(), 0), nullptr);
        ASSERT_EQ(p->m_intStrings.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            const CProbe3::SIntString& seen = p->m_intStrings[i];
            EXPECT_EQ(seen.hasN, c.hasN) << i;
            EXPECT_EQ(seen.hasS, c.hasS) << i;
            EXPECT_EQ(seen.n, c.intArrives ? 4 + static_cast<int>(i) : 0) << i;
            EXPECT_EQ(seen.s, c.textArrives ? CString(std::string(1, static_cast<char>('x' + i)).c_str()) : CString())
                << i;
        }
    }
}

TEST_F(Maths3BaseTest, FloatArrayToIntsRoundsAwayTinyErrors)
{
    CProbe3* p = Probe();
    p->SetTypes(FA, I, IA);
    WireSource(p, 0, FA)->m_floats = {2.99999f, -2.99999f, 0.5f, -0.5f};
    WireSource(p, 1, I)->m_i = 0;
    EXPECT_EQ(*p->R2L_GetIntArray(NewId(), 0), (std::vector<int>{3, -3, 0, 0}));
}

TEST_F(Maths3BaseTest, BooleansCountAsOneOrAllBits)
{
    for (bool mask : {false, true}) {
        SCOPED_TRACE(mask);
        CProbe3* p = Probe();
        p->SetMask(mask);
        p->SetTypes(B, B, I);
        WireSource(p, 0, B)->m_b = true;
        WireSource(p, 1, B)->m_b = false;
        EXPECT_EQ(p->R2L_GetInt(NewId(), 0), mask ? -1 : 1);
        const float f = p->InputAsFloat(0, NewId());
        unsigned bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        EXPECT_EQ(bits, mask ? 0xFFFFFFFFu : 0x3F800000u);
        EXPECT_EQ(p->InputAsInt(1, NewId()), 0);
    }
}

TEST_F(Maths3BaseTest, AreaFromTheSecondInputStaysFirst)
{
    CProbe3* p = Probe();
    p->SetTypes(F, A, A);
    WireSource(p, 0, F)->m_f = 5;
    WireSource(p, 1, A)->m_area = RectF(1, 2, 3, 4);
    const RectF* pResult = p->R2L_GetArea(NewId(), 0);
    ASSERT_NE(pResult, nullptr);
    ASSERT_EQ(p->m_seen.size(), 4u);
    EXPECT_EQ(p->m_seen[0].a, 1);
    EXPECT_EQ(p->m_seen[0].b, 5);
    EXPECT_EQ(p->m_seen[3].a, 4);
    EXPECT_EQ(pResult->Height, 9);
}

// ---- Sum ----------------------------------------------------------------------------------------------

class SumTest : public AllMathsFixture {};

TEST_F(SumTest, AddsInSinglePrecisionAndCachesPerId)
{
    CInstAllBase* p = Make(kSum);
    const DWORD first = NewId();
    EXPECT_EQ(p->R2L_GetFloat(first, 0), 0.0f);

    CMathsSource* pInts = Feed(p, 0, IA);
    ASSERT_EQ(Types(p), (std::vector<int>{IA, I}));
    pInts->m_ints = {16777217, 1};
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 16777216);

    CInstAllBase* pFloats = Make(kSum);
    CMathsSource* pSource = Feed(pFloats, 0, FA);
    pSource->m_floats = {1.5f, 2.25f};
    const DWORD id = NewId();
    EXPECT_EQ(pFloats->R2L_GetFloat(id, 0), 3.75f);
    pSource->m_floats = {100};
    EXPECT_EQ(pFloats->R2L_GetFloat(id, 0), 3.75f);
    EXPECT_EQ(pFloats->R2L_GetInt(id, 0), 3);
    pSource->m_floats = {};
    EXPECT_EQ(pFloats->R2L_GetFloat(NewId(), 0), 0.0f);
}

} // namespace
