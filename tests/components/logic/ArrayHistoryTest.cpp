// The array history: recording, length changes at the oldest end, the oldest-first copy and when it
// is rebuilt, what fires, and records.
#include <gtest/gtest.h>

#include <algorithm>

#include "components/logic/ArrayHistory.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kHistoryId = 619;
constexpr WORD kFloatHistoryId = 449;
constexpr WORD kIntHistoryId = 611;
constexpr WORD kStringHistoryId = 612;

enum { kInLength, kInValue, kInRecord, kInOldestFirst };

class ArrayHistoryTest : public ArrayFixture {
protected:
    CInstAllArrayHistory* IntHistory(int length)
    {
        CInstAllArrayHistory* p = Make<CInstAllArrayHistory>(kIntHistoryId);
        m_pLength = Feed(p, kInLength, kConnectorInt);
        m_pLength->m_i = length;
        m_pValue = Feed(p, kInValue, kConnectorInt);
        m_pOrder = Feed(p, kInOldestFirst, kConnectorBoolean);
        return p;
    }
    void Record(CInstAllArrayHistory* p, std::initializer_list<int> values)
    {
        for (int v : values) {
            m_pValue->m_i = v;
            Fire(p, kInRecord);
        }
    }

    CArraySource* m_pLength = nullptr;
    CArraySource* m_pValue = nullptr;
    CArraySource* m_pOrder = nullptr;
};

TEST_F(ArrayHistoryTest, RecordsNewestFirstAndOffersEitherOrder)
{
    CInstAllArrayHistory* p = IntHistory(3);
    CArrayRecorder* pWatch = Watch(p);
    Record(p, {1, 2, 3, 4});
    EXPECT_EQ(Ints(p->R2L_GetIntArray(1, 0)), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 0, 0, 0}));
    m_pOrder->m_b = true;
    const std::vector<int>* pReversed = p->R2L_GetIntArray(2, 0);
    EXPECT_EQ(Ints(pReversed), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(p->R2L_GetIntArray(3, 0), pReversed) << "kept until the history changes";
    EXPECT_EQ(p->R2L_GetString(3, 0), "2\r\n3\r\n4\r\n");
    Record(p, {5});
    EXPECT_EQ(Ints(p->R2L_GetIntArray(4, 0)), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Ints(Make<CInstAllArrayHistory>(kHistoryId)->R2L_GetIntArray(1, 0)), std::vector<int>{});
}

TEST_F(ArrayHistoryTest, LengthChangesWorkAtTheOldestEnd)
{
    struct SCase {
        int length;
        std::vector<int> expected;
        bool bFires;
    };
    const SCase cases[] = {
        {5, {4, 3, 2, 0, 0}, true}, {2, {4, 3}, true}, {3, {4, 3, 2}, false}, {-1, {}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        CInstAllArrayHistory* p = IntHistory(3);
        Record(p, {1, 2, 3, 4});
        m_pOrder->m_b = true;
        ASSERT_NE(p->R2L_GetIntArray(1, 0), nullptr);
        CArrayRecorder* pWatch = Watch(p);
        m_pLength->m_i = c.length;
        Fire(p, kInLength);
        EXPECT_EQ(pWatch->m_triggers.size(), c.bFires ? 1u : 0u);
        m_pOrder->m_b = false;
        EXPECT_EQ(Ints(p->R2L_GetIntArray(2, 0)), c.expected);
        // The oldest-first copy is dropped by every length trigger, so it shows the new state.
        m_pOrder->m_b = true;
        std::vector<int> reversed = c.expected;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(Ints(p->R2L_GetIntArray(3, 0)), reversed);
    }
}

TEST_F(ArrayHistoryTest, ZeroLengthAndTheFirstTrigger)
{
    CInstAllArrayHistory* p = IntHistory(0);
    CArrayRecorder* pWatch = Watch(p);
    Record(p, {7});
    ASSERT_NE(p->GetHistory(), nullptr);
    EXPECT_EQ(p->GetHistory()->GetSize(), 0);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0}));

    // Any first trigger, the value input's too, creates the history with the length of that moment.
    CInstAllArrayHistory* pFirst = IntHistory(2);
    CArrayRecorder* pFirstWatch = Watch(pFirst);
    Fire(pFirst, kInValue);
    EXPECT_EQ(Ints(pFirst->R2L_GetIntArray(1, 0)), (std::vector<int>{0, 0}));
    EXPECT_TRUE(pFirstWatch->m_triggers.empty());
    Fire(pFirst, kInOldestFirst);
    EXPECT_EQ(pFirstWatch->Fired(), (std::vector<int>{0}));

    CInstAllArrayHistory* pHuge = IntHistory(0x7FFFFFFF);
    Fire(pHuge, kInValue);
    EXPECT_EQ(pHuge->GetHistory()->GetSize(), kMaxArrayElements);
}

TEST_F(ArrayHistoryTest, TypingLinkingAndRecords)
{
    const std::pair<WORD, int> ids[] = {{kFloatHistoryId, kConnectorFloat}, {kStringHistoryId, kConnectorString},
                                        {kHistoryId, kConnectorTemplate}};
    for (const auto& [id, kind] : ids) {
        CInstAllArrayHistory* p = Make<CInstAllArrayHistory>(id);
        EXPECT_EQ(p->GetElementKind(), kind);
        EXPECT_EQ(Types(p), (std::vector<int>{kConnectorInt, kind, kConnectorTrigger, kConnectorBoolean,
                                              ArrayTypeOfKind(kind)}));
    }

    SetTriggerOnLink(true);
    CInstAllArrayHistory* p = Make<CInstAllArrayHistory>(kHistoryId);
    CArrayRecorder* pWatch = Watch(p);
    Connect(Source(kConnectorPoint), 0, p, kInValue);
    EXPECT_EQ(p->GetElementKind(), kConnectorPoint);
    CArraySource* pLength = Source(kConnectorInt);
    pLength->m_i = 2;
    Connect(pLength, 0, p, kInLength);
    EXPECT_EQ(p->GetHistory()->GetSize(), 2) << "linking the length applies it";
    Connect(Source(kConnectorTrigger), 0, p, kInRecord);
    // The length link created the history at that length, so nothing changed size; linking the
    // record input records nothing.
    EXPECT_TRUE(pWatch->m_triggers.empty());

    const Bytes bytes = Write([&](CArchive& ar) { p->SaveData(ar); });
    CInstAllArrayHistory* pCopy = Make<CInstAllArrayHistory>(kHistoryId);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pCopy->GetElementKind(), kConnectorPoint);
    EXPECT_EQ(pCopy->GetHistory()->GetSize(), 2);

    CInstAllArrayHistory* pOld = Make<CInstAllArrayHistory>(kStringHistoryId);
    const Bytes old = Write([](CArchive& ar) { ar << 2 << CString("new") << CString("old"); });
    EXPECT_EQ(Read(old, [&](CArchive& ar) { pOld->LoadData(ar, 100); }), 0u);
    EXPECT_EQ(Texts(pOld->R2L_GetStringArray(1, 0)), (std::vector<std::string>{"new", "old"}));
}

} // namespace
