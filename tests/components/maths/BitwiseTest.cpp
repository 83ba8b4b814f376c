#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "components/maths/Bitwise.h"
#include "core/ConnectorTypes.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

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

constexpr WORD kAnd = 676, kOr = 677, kXor = 678, kShl = 679, kShr = 680;

uint32_t BitsOf(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

class BitwiseTest : public AllMathsFixture {
protected:
    // A component with sources of the two types linked to its inputs.
    CInstAllBase* Pair(WORD typeId, int typeA, int typeB)
    {
        CInstAllBase* p = Make(typeId);
        m_pA = Feed(p, 0, typeA);
        m_pB = Feed(p, 1, typeB);
        return p;
    }

    CMathsSource* m_pA = nullptr;
    CMathsSource* m_pB = nullptr;
};

TEST_F(BitwiseTest, IntResults)
{
    struct SCase {
        WORD typeId;
        int a, b, expected;
    };
    const SCase cases[] = {
        {kAnd, 0x0F0F, 0x00FF, 0x000F}, {kAnd, -1, 0x1234, 0x1234},  {kOr, 0x0F00, 0x00F0, 0x0FF0},
        {kOr, INT_MIN, 1, INT_MIN + 1}, {kXor, 0x0FF0, 0x00FF, 0x0F0F}, {kXor, -1, 0, -1},
        {kShl, 1, 31, INT_MIN},         {kShl, 1, 32, 1},            {kShl, 1, -1, INT_MIN},
        {kShl, 3, 1, 6},                {kShl, 0x40000001, 2, 4},    {kShr, -8, 1, -4},
        {kShr, 256, 4, 16},             {kShr, INT_MIN, 31, -1},     {kShr, 8, 33, 4},
        {kShr, -1, 0, -1},              {kShr, -1, 7, -1},           {kShr, -1, 31, -1},
    };
    for (const SCase& c : cases) {
        CInstAllBase* p = Pair(c.typeId, I, I);
        ASSERT_EQ(Types(p), (std::vector<int>{I, I, I}));
        m_pA->m_i = c.a;
        m_pB->m_i = c.b;
        EXPECT_EQ(p->R2L_GetInt(NewId(), 0), c.expected) << c.typeId << " " << c.a << " " << c.b;
    }
}

TEST_F(BitwiseTest, BooleanResults)
{
    struct SCase {
        WORD typeId;
        bool a, b, expected;
    };
    const SCase cases[] = {
        {kAnd, true, true, true},  {kAnd, true, false, false}, {kAnd, false, false, false},
        {kOr, false, true, true},  {kOr, false, false, false}, {kXor, true, true, false},
        {kXor, true, false, true}, {kXor, false, false, false},
    };
    for (const SCase& c : cases) {
        CInstAllBase* p = Pair(c.typeId, B, B);
        ASSERT_EQ(Types(p), (std::vector<int>{B, B, B}));
        m_pA->m_b = c.a;
        m_pB->m_b = c.b;
        EXPECT_EQ(p->R2L_GetBoolean(NewId(), 0), c.expected) << c.typeId << " " << c.a << " " << c.b;
    }
}

// A Boolean on either side passes the other value when true and clears it when false.
TEST_F(BitwiseTest, AndGatesEveryTypeWithABoolean)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (int boolInput = 0; boolInput < 2; ++boolInput) {
        for (bool open : {true, false}) {
            auto gate = [&](int otherType) {
                CInstAllBase* p = boolInput ? Pair(kAnd, otherType, B) : Pair(kAnd, B, otherType);
                (boolInput ? m_pB : m_pA)->m_b = open;
                CMathsSource* pValue = boolInput ? m_pA : m_pB;
                EXPECT_EQ(p->GetOutput(0)->GetType(), otherType) << otherType;
                return std::make_pair(p, pValue);
            };
            SCOPED_TRACE(testing::Message() << "bool input " << boolInput << " open " << open);

            auto [pInt, pIntValue] = gate(I);
            pIntValue->m_i = 0x7654321;
            EXPECT_EQ(pInt->R2L_GetInt(NewId(), 0), open ? 0x7654321 : 0);

            for (float f : {1.5f, -0.0f, kNaN, -3e38f}) {
                auto [pFloat, pFloatValue] = gate(F);
                pFloatValue->m_f = f;
                const float result = pFloat->R2L_GetFloat(NewId(), 0);
                EXPECT_EQ(BitsOf(result), open ? BitsOf(f) : 0u) << f;
            }

            auto [pString, pStringValue] = gate(S);
            pStringValue->m_s = "gate";
            EXPECT_EQ(pString->R2L_GetString(NewId(), 0), CString(open ? "gate" : ""));

            auto [pPoint, pPointValue] = gate(P);
            pPointValue->m_point = PointF(2.5f, -4);
            const PointF point = pPoint->R2L_GetPoint(NewId(), 0);
            EXPECT_EQ(point.X, open ? 2.5f : 0.0f);
            EXPECT_EQ(point.Y, open ? -4.0f : 0.0f);

            auto [pArea, pAreaValue] = gate(A);
            pAreaValue->m_area = RectF(1, 2, 3, 4);
            const RectF* pRect = pArea->R2L_GetArea(NewId(), 0);
            ASSERT_TRUE(pRect);
            EXPECT_EQ(pRect->X, open ? 1.0f : 0.0f);
            EXPECT_EQ(pRect->Height, open ? 4.0f : 0.0f);

            auto [pInts, pIntsValue] = gate(IA);
            pIntsValue->m_ints = {5, -1, 0};
            const std::vector<int>* pIntResult = pInts->R2L_GetIntArray(NewId(), 0);
            ASSERT_TRUE(pIntResult);
            EXPECT_EQ(*pIntResult, open ? (std::vector<int>{5, -1, 0}) : (std::vector<int>{0, 0, 0}));

            auto [pFloats, pFloatsValue] = gate(FA);
            pFloatsValue->m_floats = {0.25f, -7};
            const std::vector<float>* pFloatResult = pFloats->R2L_GetFloatArray(NewId(), 0);
            ASSERT_TRUE(pFloatResult);
            EXPECT_EQ(*pFloatResult, open ? (std::vector<float>{0.25f, -7}) : (std::vector<float>{0, 0}));

            auto [pStrings, pStringsValue] = gate(SA);
            pStringsValue->m_strings = {"a", "bc"};
            const std::vector<CString>* pStringResult = pStrings->R2L_GetStringArray(NewId(), 0);
            ASSERT_TRUE(pStringResult);
            EXPECT_EQ(*pStringResult, open ? (std::vector<CString>{"a", "bc"}) : (std::vector<CString>{"", ""}));

            auto [pPoints, pPointsValue] = gate(PA);
            pPointsValue->m_points = {PointF(1, 2)};
            const std::vector<PointF>* pPointResult = pPoints->R2L_GetPointArray(NewId(), 0);
            ASSERT_TRUE(pPointResult);
            ASSERT_EQ(pPointResult->size(), 1u);
            EXPECT_EQ((*pPointResult)[0].Y, open ? 2.0f : 0.0f);
        }
    }
}

// The shorter array's missing elements count as 0.
TEST_F(BitwiseTest, ArraysOfUnequalLength)
{
    struct SCase {
        WORD typeId;
        std::vector<int> expected;
    };
    const SCase cases[] = {
        {kAnd, {1, 2, 3, 0, 0}},
        {kOr, {7, 6, 7, 8, 9}},
        {kXor, {6, 4, 4, 8, 9}},
        {kShl, {14, 24, 56, 0, 0}},
    };
    for (const SCase& c : cases) {
        CInstAllBase* p = Pair(c.typeId, IA, IA);
        m_pA->m_ints = {7, 6, 7};
        m_pB->m_ints = {1, 2, 3, 8, 9};
        const std::vector<int>* pResult = p->R2L_GetIntArray(NewId(), 0);
        ASSERT_TRUE(pResult) << c.typeId;
        EXPECT_EQ(*pResult, c.expected) << c.typeId;
    }
}

TEST_F(BitwiseTest, SingleIntBroadcastsOverAnArray)
{
    CInstAllBase* p = Pair(kShr, IA, I);
    EXPECT_EQ(Types(p), (std::vector<int>{IA, I, IA}));
    m_pA->m_ints = {-16, 16, 3};
    m_pB->m_i = 2;
    const std::vector<int>* pResult = p->R2L_GetIntArray(NewId(), 0);
    ASSERT_TRUE(pResult);
    EXPECT_EQ(*pResult, (std::vector<int>{-4, 4, 0}));
}

TEST_F(BitwiseTest, InadmissibleLinksLeaveTheComponentTemplate)
{
    struct SCase {
        WORD typeId;
        int linked;
    };
    const SCase cases[] = {{kOr, F}, {kXor, S}, {kShl, B}, {kShr, FA}};
    for (const SCase& c : cases) {
        CInstAllBase* p = Make(c.typeId);
        Feed(p, 0, c.linked);
        EXPECT_EQ(Types(p), (std::vector<int>{T, T, T})) << c.typeId;
    }
}

TEST_F(BitwiseTest, OlderIdsFixBothInputs)
{
    struct SCase {
        WORD askedId;
        WORD builtAs;
        int inputType;
    };
    const SCase cases[] = {
        {439, kAnd, B}, {507, kAnd, I}, {440, kOr, B},  {1022, kOr, I},
        {1020, kXor, B}, {1021, kXor, I}, {508, kShl, I}, {509, kShr, I},
    };
    for (const SCase& c : cases) {
        CInstAllBase* p = Make(c.askedId);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetTypeId(), c.builtAs) << c.askedId;
        // A record from before types were saved carries nothing; the fixed inputs decide.
        EXPECT_EQ(Read({}, [&](CArchive& ar) { p->LoadData(ar, 160); }), 0u);
        EXPECT_EQ(Types(p), (std::vector<int>{c.inputType, c.inputType, c.inputType})) << c.askedId;
        EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0, 1})) << c.askedId;
        // A fixed input keeps its type when something else is linked.
        Feed(p, 0, IA);
        EXPECT_EQ(p->GetInput(0)->GetType(), c.inputType) << c.askedId;
    }
}

TEST_F(BitwiseTest, TypeChoicesAreSavedAndReloaded)
{
    CInstAllBase* p = Make(kAnd);
    EXPECT_FALSE(p->CanOutputTakeType(0));
    p->SetInputType(0, FA);
    p->SetInputType(1, B);
    ASSERT_EQ(Types(p), (std::vector<int>{FA, B, FA}));
    const Bytes data = Write([&](CArchive& ar) { p->SaveData(ar); });

    CInstAllBase* pCopy = Make(kAnd);
    EXPECT_EQ(Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(Types(pCopy), (std::vector<int>{FA, B, FA}));
}

TEST_F(BitwiseTest, TriggerAtEitherInputFiresTheOutputWithItsId)
{
    CInstAllBase* p = Pair(kXor, I, I);
    CMathsSink* pSink = Sink(I);
    Connect(p, 0, pSink, 0);
    pSink->m_triggers.clear();
    p->L2R_TriggerId(41, 0);
    p->L2R_TriggerId(42, 1);
    EXPECT_EQ(pSink->m_triggers, (std::vector<DWORD>{41, 42}));
}

TEST_F(BitwiseTest, NamesComeFromResources)
{
    for (WORD id : {kAnd, kOr, kXor, kShl, kShr}) {
        CInstAllBase* p = Make(id);
        EXPECT_FALSE(p->GetName().IsEmpty()) << id;
        EXPECT_FALSE(p->GetDescription().IsEmpty()) << id;
    }
}

} // namespace
