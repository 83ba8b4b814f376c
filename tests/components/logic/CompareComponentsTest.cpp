#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "components/logic/CompareComponents.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "platform/win32/Resources.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Relations in the order of the type ids 1048 to 1052 (and 622 to 626).
constexpr int kRelationCount = 5;
const char* const kRelationNames[kRelationCount] = {"equal", "less", "less or equal", "greater", "greater or equal"};

// A source that also answers colours, or none.
class CColourSource : public CMathsSource {
public:
    CColourSource(CInstCustom* pParent) : CMathsSource(pParent, kConnectorColour) {}
    Gdiplus::ARGB* R2L_GetColor(DWORD, int) override { return m_bColour ? &m_colour : nullptr; }
    Gdiplus::ARGB m_colour = 0;
    bool m_bColour = true;
};

class CompareTest : public AllMathsFixture {
protected:
    // A comparison of the relation with both inputs fed by sources of the type.
    CInstAllCompare* MakeFed(int relation, int type, CMathsSource*& pA, CMathsSource*& pB)
    {
        auto* p = Make<CInstAllCompare>(static_cast<WORD>(1048 + relation));
        pA = Feed(p, 0, type);
        pB = Feed(p, 1, type);
        return p;
    }
};

struct SOperands {
    const char* pszWhat;
    int type;
    std::function<void(CMathsSource&, CMathsSource&)> set;
    bool expected[kRelationCount];
};

TEST_F(CompareTest, RelationsByOperandType)
{
    const SOperands cases[] = {
        {"floats 1 and 2", kConnectorFloat, [](auto& a, auto& b) { a.m_f = 1; b.m_f = 2; }, {false, true, true, false, false}},
        {"equal floats", kConnectorFloat, [](auto& a, auto& b) { a.m_f = 2; b.m_f = 2; }, {true, false, true, false, true}},
        {"NaN floats", kConnectorFloat, [](auto& a, auto& b) { a.m_f = kNaN; b.m_f = kNaN; }, {false, false, false, false, false}},
        {"NaN against 1", kConnectorFloat, [](auto& a, auto& b) { a.m_f = kNaN; b.m_f = 1; }, {false, false, false, false, false}},
        {"signed ints", kConnectorInt, [](auto& a, auto& b) { a.m_i = -1; b.m_i = 1; }, {false, true, true, false, false}},
        {"false against true", kConnectorBoolean, [](auto& a, auto& b) { a.m_b = false; b.m_b = true; }, {false, true, true, false, false}},
        {"true against true", kConnectorBoolean, [](auto& a, auto& b) { a.m_b = true; b.m_b = true; }, {true, false, true, false, true}},
        {"abc and abd", kConnectorString, [](auto& a, auto& b) { a.m_s = "abc"; b.m_s = "abd"; }, {false, true, true, false, false}},
        {"ABC and abc", kConnectorString, [](auto& a, auto& b) { a.m_s = "ABC"; b.m_s = "abc"; }, {false, true, true, false, false}},
        {"ab and abc", kConnectorString, [](auto& a, auto& b) { a.m_s = "ab"; b.m_s = "abc"; }, {false, true, true, false, false}},
        {"same texts", kConnectorString, [](auto& a, auto& b) { a.m_s = "x"; b.m_s = "x"; }, {true, false, true, false, true}},
        // Bytes order unsigned: a high byte sorts after plain letters.
        {"high byte against a", kConnectorString, [](auto& a, auto& b) { a.m_s = "\xE9"; b.m_s = "a"; }, {false, false, false, true, true}},
        {"[NaN] against [1]", kConnectorFloatArray, [](auto& a, auto& b) { a.m_floats = {kNaN}; b.m_floats = {1}; }, {false, true, true, true, true}},
        {"[1, 2] against [1, 3]", kConnectorIntArray, [](auto& a, auto& b) { a.m_ints = {1, 2}; b.m_ints = {1, 3}; }, {false, false, true, false, false}},
        {"[3, 4] against [1, 2]", kConnectorIntArray, [](auto& a, auto& b) { a.m_ints = {3, 4}; b.m_ints = {1, 2}; }, {false, false, false, true, true}},
        {"two empty text arrays", kConnectorStringArray, [](auto&, auto&) {}, {true, true, true, true, true}},
        {"text arrays of 2 and 3", kConnectorStringArray,
         [](auto& a, auto& b) { a.m_strings = {"a", "b"}; b.m_strings = {"a", "b", "c"}; }, {false, false, false, false, false}},
        {"text arrays a,b and b,c", kConnectorStringArray,
         [](auto& a, auto& b) { a.m_strings = {"a", "b"}; b.m_strings = {"b", "c"}; }, {false, true, true, false, false}},
    };
    for (const SOperands& c : cases) {
        for (int r = 0; r < kRelationCount; ++r) {
            SCOPED_TRACE(testing::Message() << c.pszWhat << ", " << kRelationNames[r]);
            CMathsSource* pA = nullptr;
            CMathsSource* pB = nullptr;
            CInstAllCompare* p = MakeFed(r, c.type, pA, pB);
            ASSERT_EQ(p->GetInput(0)->GetType(), c.type);
            c.set(*pA, *pB);
            EXPECT_EQ(p->R2L_GetBoolean(NewId(), 0), c.expected[r]);
        }
    }
}

TEST_F(CompareTest, UnlinkedArrayOperandIsFalseForEveryRelation)
{
    for (int r = 0; r < kRelationCount; ++r) {
        SCOPED_TRACE(kRelationNames[r]);
        auto* p = Make<CInstAllCompare>(static_cast<WORD>(1048 + r));
        Feed(p, 0, kConnectorIntArray);
        ASSERT_EQ(p->GetInput(1)->GetType(), kConnectorIntArray);
        EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
    }
}

// Colour, area, point and point array compare for equality only; a missing colour is opaque black and
// a missing area the zero area.
TEST_F(CompareTest, EqualityOnlyTypes)
{
    {
        auto* p = Make<CInstAllCompare>(1048);
        auto* pColour = Adopt(std::make_unique<CColourSource>(&m_module));
        pColour->m_colour = 0xFF000000;
        Connect(pColour, 0, p, 0);
        ASSERT_EQ(p->GetInput(1)->GetType(), kConnectorColour);
        EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
        pColour->m_colour = 0xFF000001;
        EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
    }
    {
        auto* p = Make<CInstAllCompare>(1048);
        CMathsSource* pArea = Feed(p, 0, kConnectorArea);
        pArea->m_area = Gdiplus::RectF(0, 0, 0, 0);
        EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
        pArea->m_area = Gdiplus::RectF(0, 0, 0, kNaN);
        EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
        pArea->m_bArea = false;
        EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
        pArea->m_bArea = true;
        CMathsSource* pOther = Feed(p, 1, kConnectorArea);
        pArea->m_area = pOther->m_area = Gdiplus::RectF(1, 2, 3, 4);
        EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
        pOther->m_area.Height = 5;
        EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
    }
    {
        CMathsSource* pA = nullptr;
        CMathsSource* pB = nullptr;
        CInstAllCompare* p = MakeFed(0, kConnectorPointArray, pA, pB);
        EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
        pA->m_points = {{1, 2}};
        EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
        pB->m_points = {{1, 2}};
        EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
        pB->m_points = {{1, 3}};
        EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
        CInstAllCompare* pPoint = MakeFed(0, kConnectorPoint, pA, pB);
        pA->m_point = pB->m_point = {kNaN, 1};
        EXPECT_FALSE(pPoint->R2L_GetBoolean(NewId(), 0));
        pA->m_point = pB->m_point = {2, 1};
        EXPECT_TRUE(pPoint->R2L_GetBoolean(NewId(), 0));
    }
}

// The ordering relations do not admit the equality-only types: such a link leaves the operands untyped.
TEST_F(CompareTest, OrderingRelationsRejectEqualityOnlyTypes)
{
    const int types[] = {kConnectorColour, kConnectorArea, kConnectorPoint, kConnectorPointArray};
    for (int type : types) {
        SCOPED_TRACE(type);
        auto* pLess = Make<CInstAllCompare>(1049);
        Feed(pLess, 0, type);
        EXPECT_EQ(Types(pLess), (std::vector<int>{kConnectorTemplate, kConnectorTemplate, kConnectorBoolean}));
        EXPECT_FALSE(pLess->R2L_GetBoolean(NewId(), 0));
        auto* pEqual = Make<CInstAllCompareTrigger>(622);
        Feed(pEqual, 0, type);
        EXPECT_EQ(Types(pEqual), (std::vector<int>{type, type, kConnectorTrigger}));
    }
}

TEST_F(CompareTest, TriggerAtEitherInputIsForwarded)
{
    CMathsSource* pA = nullptr;
    CMathsSource* pB = nullptr;
    CInstAllCompare* p = MakeFed(0, kConnectorInt, pA, pB);
    CMathsSink* pSink = Sink(kConnectorBoolean);
    Connect(p, 0, pSink, 0);
    pSink->m_triggers.clear();
    p->L2R_TriggerId(41, 0);
    p->L2R_TriggerId(42, 1);
    EXPECT_EQ(pSink->m_triggers, (std::vector<DWORD>{41, 42}));
}

TEST_F(CompareTest, TriggerComparisonFiresOnlyWhileTheRelationHolds)
{
    auto* p = Make<CInstAllCompareTrigger>(625);  // greater
    CMathsSource* pA = Feed(p, 0, kConnectorFloat);
    CMathsSource* pB = Feed(p, 1, kConnectorFloat);
    CMathsSink* pSink = Sink(kConnectorTrigger);
    Connect(p, 0, pSink, 0);
    pSink->m_triggers.clear();
    ASSERT_EQ(Types(p), (std::vector<int>{kConnectorFloat, kConnectorFloat, kConnectorTrigger}));
    pA->m_f = 1;
    pB->m_f = 2;
    p->L2R_TriggerId(7, 0);
    p->L2R_TriggerId(8, 1);
    EXPECT_TRUE(pSink->m_triggers.empty());
    pA->m_f = 3;
    p->L2R_TriggerId(9, 0);
    p->L2R_TriggerId(10, 1);
    EXPECT_EQ(pSink->m_triggers, (std::vector<DWORD>{9, 10}));
}

TEST_F(CompareTest, OlderIdsBuildTheCurrentIdWithInputZeroFixed)
{
    struct SCase {
        WORD oldId;
        WORD currentId;
        int input0;
    };
    const SCase cases[] = {{95, 1048, kConnectorInt},   {311, 1051, kConnectorInt}, {313, 1048, kConnectorFloat},
                           {314, 1048, kConnectorString}, {208, 1049, kConnectorFloat}, {317, 1052, kConnectorFloat}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.oldId);
        auto* p = Make<CInstAllCompare>(c.oldId);
        EXPECT_EQ(p->GetTypeId(), c.currentId);
        EXPECT_EQ(p->GetInput(0)->GetType(), c.input0);
        EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0}));
    }
    // 311 is A > B on integers, and a Float link does not move the fixed input.
    auto* p = Make<CInstAllCompare>(311);
    CMathsSource* pB = Feed(p, 1, kConnectorInt);
    Feed(p, 0, kConnectorFloat);
    EXPECT_EQ(Types(p), (std::vector<int>{kConnectorInt, kConnectorInt, kConnectorBoolean}));
    pB->m_i = -5;
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
    pB->m_i = 0;
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
}

// Files 148 to 151 hold one flag byte and one type for the comparison; other versions the full layout.
TEST_F(CompareTest, MiddleVersionsReadTheOneTypeLayout)
{
    const Bytes oneType = Write([](CArchive& ar) { ar << BYTE(1) << int(kConnectorString); });
    for (short version : {short(140), short(148), short(151)}) {
        SCOPED_TRACE(version);
        auto* p = Make<CInstAllCompare>(1050);
        EXPECT_EQ(Read(oneType, [&](CArchive& ar) { p->LoadData(ar, version); }), 0u);
        EXPECT_EQ(Types(p), (std::vector<int>{kConnectorString, kConnectorString, kConnectorBoolean}));
        EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0, 1}));
    }
    // The trigger comparison keeps the full layout for 148 on.
    auto* pSource = Make<CInstAllCompareTrigger>(623);
    pSource->SetInputType(1, kConnectorInt);
    const Bytes full = Write([&](CArchive& ar) { pSource->SaveData(ar); });
    auto* pCopy = Make<CInstAllCompareTrigger>(623);
    EXPECT_EQ(Read(full, [&](CArchive& ar) { pCopy->LoadData(ar, 150); }), 0u);
    EXPECT_EQ(Types(pCopy), (std::vector<int>{kConnectorInt, kConnectorInt, kConnectorTrigger}));
    EXPECT_EQ(pCopy->GetFixedInputs(), (std::vector<int>{1}));
}

TEST(CompareTextOrderTest, DoubleByteCharactersCompareAsOneUnit)
{
    struct SCase {
        const char* a;
        const char* b;
        UINT codePage;
        int sign;
    };
    const SCase cases[] = {
        {"abc", "abd", 1252, -1},
        {"abc", "abc", 1252, 0},
        {"abc", "ab", 1252, 1},
        {"", "", 1252, 0},
        {"\x81\x40", "\xA1", 1252, -1},
        // In 932 0x81 leads a pair that outranks the single byte 0xA1.
        {"\x81\x40", "\xA1", 932, 1},
        {"\x81\x40", "\x81\x41", 932, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b << " in " << c.codePage);
        const int order = CompareTextOrder(c.a, c.b, c.codePage);
        EXPECT_EQ((order > 0) - (order < 0), c.sign);
    }
}

TEST(CompareNamesTest, DescriptionJoinsTheRelationTextAndTheSharedText)
{
    std::unique_ptr<CInst> p(CreateInstById(1049, nullptr, nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDescription(), LoadResString(20090) + " " + LoadResString(20092));
    EXPECT_EQ(p->GetName(), LoadResString(20095));
    std::unique_ptr<CInst> pTrigger(CreateInstById(626, nullptr, nullptr));
    EXPECT_EQ(pTrigger->GetName(), LoadResString(20296));
}

} // namespace
