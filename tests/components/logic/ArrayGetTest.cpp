// The array element getter: what a pick keeps, when and with which id it fires, typing, and records.
#include <gtest/gtest.h>

#include "components/logic/ArrayGet.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kGetId = 392;
constexpr WORD kStringGetId = 273;
constexpr WORD kIntGetId = 337;
constexpr WORD kFloatGetId = 348;

enum { kInArray, kInIndex, kInPick };

using ArrayGetTest = ArrayFixture;

TEST_F(ArrayGetTest, PicksTheIndexedElementOrTheDefault)
{
    struct SCase {
        bool bArray;
        int index;
        int expected;
    };
    const SCase cases[] = {
        {true, 0, 10}, {true, 2, 30}, {true, 3, 0}, {true, -1, 0}, {false, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << (c.bArray ? "" : " of no array"));
        CInstAllArrayGet* p = Make<CInstAllArrayGet>(kIntGetId);
        CArraySource* pArray = Feed(p, kInArray, kConnectorIntArray);
        pArray->m_ints = {10, 20, 30};
        pArray->m_bArray = c.bArray;
        Feed(p, kInIndex, kConnectorInt)->m_i = c.index;
        CArrayRecorder* pWatch = Watch(p);
        const DWORD id = NewId();
        p->L2R_TriggerId(id, kInPick);
        ASSERT_NE(p->GetHeld(), nullptr);
        EXPECT_EQ(p->R2L_GetInt(1, 0), c.expected);
        ASSERT_EQ(pWatch->Fired(), (std::vector<int>{0, 1}));
        EXPECT_NE(pWatch->m_triggers[0].first, id);
        EXPECT_EQ(pWatch->m_triggers[0].first, pWatch->m_triggers[1].first);
    }
}

TEST_F(ArrayGetTest, OnlyThePickInputActs)
{
    CInstAllArrayGet* p = Make<CInstAllArrayGet>(kFloatGetId);
    Feed(p, kInArray, kConnectorFloatArray)->m_floats = {1.5f};
    CArrayRecorder* pWatch = Watch(p);
    Fire(p, kInArray);
    Fire(p, kInIndex);
    EXPECT_TRUE(pWatch->m_triggers.empty());
    EXPECT_EQ(p->GetHeld(), nullptr);
    Fire(p, kInPick);
    EXPECT_EQ(p->R2L_GetFloat(1, 0), 1.5f);
    // Other kinds' requests answer their defaults.
    EXPECT_EQ(p->R2L_GetInt(1, 0), 0);
    EXPECT_EQ(p->R2L_GetString(1, 0), "");
}

TEST_F(ArrayGetTest, UntypedGetterPicksNothingButFires)
{
    CInstAllArrayGet* p = Make<CInstAllArrayGet>(kGetId);
    CArrayRecorder* pWatch = Watch(p);
    Fire(p, kInPick);
    EXPECT_EQ(p->GetHeld(), nullptr);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 1}));
}

TEST_F(ArrayGetTest, ChoosingAnotherKindFreesTheElement)
{
    CInstAllArrayGet* p = Make<CInstAllArrayGet>(kStringGetId);
    Feed(p, kInArray, kConnectorStringArray)->m_strings = {"word"};
    Fire(p, kInPick);
    EXPECT_EQ(p->R2L_GetString(1, 0), "word");
    p->SetInputType(kInArray, kConnectorFloatArray);
    EXPECT_EQ(p->GetElementKind(), kConnectorFloat);
    EXPECT_EQ(p->GetHeld(), nullptr);
    EXPECT_EQ(p->R2L_GetFloat(1, 0), 0.0f);
    EXPECT_EQ(Types(p), (std::vector<int>{kConnectorFloatArray, kConnectorInt, kConnectorTrigger, kConnectorFloat,
                                          kConnectorTrigger}));
    p->SetOutputType(0, kConnectorPointArray);
    EXPECT_EQ(p->GetElementKind(), kConnectorFloat) << "output 0 takes element types only";
    p->SetOutputType(0, kConnectorPoint);
    EXPECT_EQ(p->GetInput(kInArray)->GetType(), kConnectorPointArray);
}

TEST_F(ArrayGetTest, LinkedOutputTypesAnUntypedGetter)
{
    CInstAllArrayGet* p = Make<CInstAllArrayGet>(kGetId);
    CArrayRecorder* pSink = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>{kConnectorString}));
    Connect(p, 0, pSink, 0);
    EXPECT_EQ(p->GetElementKind(), kConnectorString);
    EXPECT_EQ(p->GetInput(kInArray)->GetType(), kConnectorStringArray);
}

TEST_F(ArrayGetTest, RecordsKeepTheElement)
{
    struct SCase {
        int kind;
        bool bPick;
    };
    const SCase cases[] = {{kConnectorInt, true}, {kConnectorString, true}, {kConnectorPoint, true},
                           {kConnectorFloat, true}, {kConnectorString, false}};
    for (const SCase& c : cases) {
        CInstAllArrayGet* p = Make<CInstAllArrayGet>(kGetId);
        p->SetInputType(kInArray, ArrayTypeOfKind(c.kind));
        CArraySource* pSource = Feed(p, kInArray, ArrayTypeOfKind(c.kind));
        pSource->m_ints = {-7};
        pSource->m_strings = {"kept"};
        pSource->m_points = {{1.5f, -2}};
        pSource->m_floats = {0.5f};
        if (c.bPick)
            Fire(p, kInPick);
        const Bytes bytes = Write([&](CArchive& ar) { p->SaveData(ar); });
        CInstAllArrayGet* pCopy = Make<CInstAllArrayGet>(kGetId);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
        EXPECT_EQ(pCopy->GetElementKind(), c.kind);
        EXPECT_EQ(pCopy->R2L_GetInt(1, 0), p->R2L_GetInt(1, 0));
        EXPECT_EQ(pCopy->R2L_GetString(1, 0), p->R2L_GetString(1, 0));
        EXPECT_TRUE(pCopy->R2L_GetPoint(1, 0).Equals(p->R2L_GetPoint(1, 0)));
        EXPECT_EQ(pCopy->R2L_GetFloat(1, 0), p->R2L_GetFloat(1, 0));
        EXPECT_FALSE(pCopy->IsEvaluatedAtStart());
    }
}

TEST_F(ArrayGetTest, OldFileWithoutElementPicksAtStartWithoutFiring)
{
    CInstAllArrayGet* p = Make<CInstAllArrayGet>(kStringGetId);
    EXPECT_EQ(Read({}, [&](CArchive& ar) { p->LoadData(ar, 90); }), 0u);
    EXPECT_TRUE(p->IsEvaluatedAtStart());
    Feed(p, kInArray, kConnectorStringArray)->m_strings = {"a", "b"};
    Feed(p, kInIndex, kConnectorInt)->m_i = 1;
    CArrayRecorder* pWatch = Watch(p);
    p->Init();
    EXPECT_EQ(p->R2L_GetString(1, 0), "b");
    EXPECT_TRUE(pWatch->m_triggers.empty());
    EXPECT_TRUE(p->IsEvaluatedAtStart());

    // From version 94 on the element is stored.
    CInstAllArrayGet* pNewer = Make<CInstAllArrayGet>(kStringGetId);
    const Bytes bytes = Write([](CArchive& ar) { ar << CString("s"); });
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pNewer->LoadData(ar, 94); }), 0u);
    EXPECT_EQ(pNewer->R2L_GetString(1, 0), "s");
}

} // namespace
