#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "components/maths/Functions.h"
#include "core/ConnectorTypes.h"
#include "tests/components/maths/AllMathsFixture.h"

using Gdiplus::PointF;

namespace {

constexpr int F = kConnectorFloat;
constexpr int I = kConnectorInt;
constexpr int S = kConnectorString;
constexpr int FA = kConnectorFloatArray;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;
constexpr int P = kConnectorPoint;
constexpr int PA = kConnectorPointArray;

constexpr WORD kSin = 651, kCos = 652, kTan = 654, kAsin = 655, kAcos = 656, kAtan = 658, kSinh = 659, kCosh = 664,
               kTanh = 665, kLog10 = 666, kLog2 = 667, kLn = 668, kInverse = 466, kReciprocal = 465, kAbs = 1166,
               kLength = 1172;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kPi = 3.14159265f;

class FunctionsTest : public AllMathsFixture {};

TEST_F(FunctionsTest, OneOperandFloatResults)
{
    struct SCase {
        WORD typeId;
        float x, expected;
    };
    const SCase cases[] = {
        {kSin, kPi / 2, 1},     {kCos, 0, 1},          {kTan, 0, 0},          {kAtan, 1, kPi / 4},
        {kSinh, 100, kInf},     {kSinh, -100, -kInf},  {kCosh, 100, kInf},    {kTanh, 100, 1},
        {kAsin, 1.5f, 0},       {kAsin, 1, kPi / 2},   {kAsin, kNaN, 0},      {kAcos, -1.0001f, 0},
        {kAcos, kNaN, 0},       {kAcos, -1, kPi},      {kLn, 0, 0},           {kLn, 1, 0},
        {kLn, -0.0f, 0},        {kLog10, -5, 0},       {kLog10, 1, 0},        {kLog10, 1000, 3},
        {kLog2, kNaN, 0},       {kLog2, 8, 3},         {kReciprocal, 0, FLT_MAX}, {kReciprocal, -0.0f, FLT_MAX},
        {kReciprocal, 4, 0.25f}, {kReciprocal, kNaN, kNaN}, {kInverse, 2, -2}, {kInverse, kNaN, kNaN},
        {kAbs, -2.5f, 2.5f},    {kAbs, kNaN, kNaN},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type id " << c.typeId << " of " << c.x);
        CInstAllBase* p = Make(c.typeId);
        Feed(p, 0, F)->m_f = c.x;
        ASSERT_EQ(Types(p), (std::vector<int>{F, F}));
        ExpectFloat(c.expected, p->R2L_GetFloat(NewId(), 0));
    }
}

TEST_F(FunctionsTest, SignsOfZero)
{
    struct SCase {
        WORD typeId;
        float x;
        bool negative;
    };
    const SCase cases[] = {{kInverse, 0, true}, {kInverse, -0.0f, false}, {kAbs, -0.0f, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstAllBase* p = Make(c.typeId);
        Feed(p, 0, F)->m_f = c.x;
        const float result = p->R2L_GetFloat(NewId(), 0);
        EXPECT_EQ(result, 0.0f);
        EXPECT_EQ(std::signbit(result), c.negative);
    }
}

TEST_F(FunctionsTest, IntNegationKeepsTheSmallestInt)
{
    struct SCase {
        WORD typeId;
        int n, expected;
    };
    const SCase cases[] = {{kInverse, INT_MIN, INT_MIN}, {kInverse, 5, -5}, {kAbs, INT_MIN, INT_MIN}, {kAbs, -7, 7}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeId << " of " << c.n);
        CInstAllBase* p = Make(c.typeId);
        Feed(p, 0, I)->m_i = c.n;
        ASSERT_EQ(Types(p), (std::vector<int>{I, I}));
        EXPECT_EQ(p->R2L_GetInt(NewId(), 0), c.expected);
    }
    CInstAllBase* pArray = Make(kInverse);
    Feed(pArray, 0, IA)->m_ints = {1, -2, INT_MIN};
    EXPECT_EQ(*pArray->R2L_GetIntArray(NewId(), 0), (std::vector<int>{-1, 2, INT_MIN}));
}

TEST_F(FunctionsTest, PointsAndArraysElementByElement)
{
    struct SCase {
        WORD typeId;
        std::vector<PointF> points;
        std::vector<PointF> expected;
    };
    const SCase cases[] = {
        {kInverse, {PointF(1, -2)}, {PointF(-1, 2)}},
        {kSin, {PointF(0, kPi / 2)}, {PointF(0, 1)}},
        {kAbs, {PointF(-1, 2), PointF(3, -4)}, {PointF(1, 2), PointF(3, 4)}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        // One point through a Point connector, all of them through a PointArray connector.
        CInstAllBase* pOne = Make(c.typeId);
        Feed(pOne, 0, P)->m_point = c.points[0];
        const PointF one = pOne->R2L_GetPoint(NewId(), 0);
        EXPECT_NEAR(one.X, c.expected[0].X, 1e-6f);
        EXPECT_NEAR(one.Y, c.expected[0].Y, 1e-6f);

        CInstAllBase* pMany = Make(c.typeId);
        Feed(pMany, 0, PA)->m_points = c.points;
        const std::vector<PointF>* pResult = pMany->R2L_GetPointArray(NewId(), 0);
        ASSERT_NE(pResult, nullptr);
        ASSERT_EQ(pResult->size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR((*pResult)[i].X, c.expected[i].X, 1e-6f);
            EXPECT_NEAR((*pResult)[i].Y, c.expected[i].Y, 1e-6f);
        }
    }

    CInstAllBase* pCos = Make(kCos);
    Feed(pCos, 0, FA)->m_floats = {0, kPi};
    const std::vector<float>* pResult = pCos->R2L_GetFloatArray(NewId(), 0);
    ASSERT_NE(pResult, nullptr);
    ASSERT_EQ(pResult->size(), 2u);
    ExpectFloat(1, (*pResult)[0]);
    ExpectFloat(-1, (*pResult)[1]);
}

TEST_F(FunctionsTest, ArrayResultsAreCachedPerTriggerId)
{
    for (WORD typeId : {kSin, kAbs}) {
        SCOPED_TRACE(typeId);
        CInstAllBase* p = Make(typeId);
        CMathsSource* pSource = Feed(p, 0, FA);
        pSource->m_floats = {0};
        const DWORD id = NewId();
        const std::vector<float>* pFirst = p->R2L_GetFloatArray(id, 0);
        ASSERT_NE(pFirst, nullptr);
        const int asks = pSource->m_asks;
        pSource->m_floats = {-3, -3};
        EXPECT_EQ(p->R2L_GetFloatArray(id, 0), pFirst);
        EXPECT_EQ(pSource->m_asks, asks);
        EXPECT_EQ(pFirst->size(), 1u);
        EXPECT_EQ(p->R2L_GetFloatArray(NewId(), 0)->size(), 2u);
    }
}

// After a type change the same id asks for another kind: the old result gives way to a new one.
TEST_F(FunctionsTest, ResultOfAnotherKindReplacesTheCachedOne)
{
    CInstAllBase* p = Make(kInverse);
    CMathsSource* pSource = Feed(p, 0, FA);
    pSource->m_floats = {1, 2};
    const DWORD id = NewId();
    ASSERT_EQ(p->R2L_GetFloatArray(id, 0)->size(), 2u);
    p->SetOutputType(0, IA);
    ASSERT_EQ(Types(p), (std::vector<int>{IA, IA}));
    EXPECT_EQ(p->R2L_GetFloatArray(id, 0), nullptr);
    // The values come converted from the source's FloatArray; only the kind matters here.
    const std::vector<int>* pInts = p->R2L_GetIntArray(id, 0);
    ASSERT_NE(pInts, nullptr);
    EXPECT_EQ(p->R2L_GetIntArray(id, 0), pInts);
}

TEST_F(FunctionsTest, OneOperandDefaults)
{
    CInstAllBase* p = Make(kSin);
    const DWORD id = NewId();
    // Unresolved: every request answers its default.
    EXPECT_EQ(p->R2L_GetFloat(id, 0), 0.0f);
    EXPECT_EQ(p->R2L_GetFloatArray(id, 0), nullptr);
    Feed(p, 0, F)->m_f = 1;
    EXPECT_FALSE(p->R2L_GetBoolean(id, 0));
    EXPECT_EQ(p->R2L_GetFloat(id, 1), 0.0f);
    EXPECT_EQ(p->R2L_GetInt(id, 0), 0);
    EXPECT_NE(p->R2L_GetFloat(id, 0), 0.0f);
}

TEST_F(FunctionsTest, LengthOfStringsAndArrays)
{
    struct SCase {
        int type; // 0: unlinked
        CString text;
        size_t count;
        int expected;
    };
    const SCase cases[] = {
        {0, "", 0, 0}, {S, "", 0, 0}, {S, "hello", 0, 5}, {SA, "", 3, 3}, {FA, "", 2, 2}, {IA, "", 4, 4},
        {PA, "", 1, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        CInstAllBase* p = Make(kLength);
        if (c.type) {
            CMathsSource* pSource = Feed(p, 0, c.type);
            pSource->m_s = c.text;
            pSource->m_strings.assign(c.count, CString("x"));
            pSource->m_floats.assign(c.count, 1.0f);
            pSource->m_ints.assign(c.count, 1);
            pSource->m_points.assign(c.count, PointF(1, 1));
        }
        EXPECT_EQ(p->R2L_GetInt(NewId(), 0), c.expected);
    }
}

} // namespace
