// The array queue and stack: push and pop ends, what fires, the outputs, and the records of both,
// including the reversed order of older stack files.
#include <gtest/gtest.h>

#include "components/logic/ArrayQueueStack.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kQueueId = 620;
constexpr WORD kIntQueueId = 587;
constexpr WORD kStringQueueId = 589;
constexpr WORD kStackId = 627;
constexpr WORD kFloatStackId = 238;
constexpr WORD kIntStackId = 588;
constexpr WORD kStringStackId = 590;

enum { kInValue, kInPush, kInPop, kInClear, kInList };

using ArrayQueueStackTest = ArrayFixture;

TEST_F(ArrayQueueStackTest, PushAndPopAtTheirEnds)
{
    struct SCase {
        WORD id;
        std::vector<int> afterPushes;
        std::vector<int> afterPop;
    };
    const SCase cases[] = {
        {kIntQueueId, {1, 2, 3}, {2, 3}},
        {kIntStackId, {3, 2, 1}, {2, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.id);
        CInstArrayListBase* p = Make<CInstArrayListBase>(c.id);
        CArraySource* pValue = Feed(p, kInValue, kConnectorInt);
        CArrayRecorder* pWatch = Watch(p);
        for (int v : {1, 2, 3}) {
            pValue->m_i = v;
            Fire(p, kInPush);
        }
        EXPECT_EQ(Ints(p->R2L_GetIntArray(1, 2)), c.afterPushes);
        EXPECT_EQ(p->R2L_GetInt(1, 0), c.afterPushes.front());
        const DWORD id = NewId();
        p->L2R_TriggerId(id, kInPop);
        EXPECT_EQ(Ints(p->R2L_GetIntArray(1, 2)), c.afterPop);
        EXPECT_EQ(p->R2L_GetInt(1, 0), c.afterPop.front());
        EXPECT_EQ(p->R2L_GetInt(1, 1), 2);
        EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
        EXPECT_EQ(pWatch->m_triggers.back().first, id);
    }
}

TEST_F(ArrayQueueStackTest, PopClearAndTakeOverOfEmptyOrAbsentLists)
{
    CInstArrayListBase* p = Make<CInstArrayListBase>(kIntQueueId);
    CArraySource* pList = Feed(p, kInList, kConnectorIntArray);
    pList->m_bArray = false;
    CArrayRecorder* pWatch = Watch(p);

    Fire(p, kInPop);
    EXPECT_TRUE(pWatch->m_triggers.empty()) << "popping nothing fires nothing";
    Fire(p, kInClear);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 1, 2})) << "clear of an absent list still fires";
    EXPECT_EQ(p->GetList(), nullptr);

    pList->m_bArray = true;
    pList->m_ints = {5};
    Fire(p, kInList);
    Fire(p, kInClear);
    ASSERT_NE(p->GetList(), nullptr) << "clear keeps an existing list";
    EXPECT_NE(p->R2L_GetIntArray(1, 2), nullptr);
    EXPECT_EQ(p->R2L_GetInt(1, 1), 0);
    pWatch->m_triggers.clear();
    Fire(p, kInPop);
    EXPECT_TRUE(pWatch->m_triggers.empty());

    pList->m_bArray = false;
    Fire(p, kInList);
    EXPECT_EQ(p->GetList(), nullptr);
    EXPECT_EQ(p->R2L_GetIntArray(1, 2), nullptr);
}

TEST_F(ArrayQueueStackTest, StringQueueOutputs)
{
    CInstArrayListBase* p = Make<CInstArrayListBase>(kStringQueueId);
    CArraySource* pValue = Feed(p, kInValue, kConnectorString);
    for (const char* s : {"ab", "c"}) {
        pValue->m_s = s;
        Fire(p, kInPush);
    }
    EXPECT_EQ(p->R2L_GetString(1, 0), "ab");
    EXPECT_EQ(p->R2L_GetString(1, 2), "abc");
    EXPECT_EQ(p->R2L_GetString(1, 1), "");
    EXPECT_EQ(p->R2L_GetInt(1, 0), 0) << "an Int request of a String front";
    EXPECT_EQ(p->R2L_GetStringArray(1, 0), nullptr);
}

TEST_F(ArrayQueueStackTest, TypingFollowsEveryAdaptiveConnector)
{
    struct SCase {
        bool bInput;
        int index;
        int type;
        int kind;
    };
    const SCase cases[] = {
        {true, kInValue, kConnectorFloat, kConnectorFloat},
        {true, kInList, kConnectorStringArray, kConnectorString},
        {false, 0, kConnectorPoint, kConnectorPoint},
        {false, 2, kConnectorIntArray, kConnectorInt},
    };
    for (const SCase& c : cases) {
        CInstArrayListBase* p = Make<CInstArrayListBase>(kStackId);
        if (c.bInput)
            Connect(Source(c.type), 0, p, c.index);
        else
            Connect(p, c.index, Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>{c.type})), 0);
        EXPECT_EQ(p->GetElementKind(), c.kind);
        const int array = ArrayTypeOfKind(c.kind);
        EXPECT_EQ(Types(p), (std::vector<int>{c.kind, kConnectorTrigger, kConnectorTrigger, kConnectorTrigger, array,
                                              c.kind, kConnectorInt, array}));
    }
    CInstArrayListBase* p = Make<CInstArrayListBase>(kQueueId);
    EXPECT_TRUE(p->CanOutputTakeType(2));
    EXPECT_FALSE(p->CanOutputTakeType(1));
    EXPECT_EQ(p->GetOutputTypes(0), GetElementTypeList());
    EXPECT_EQ(p->GetOutputTypes(2), GetArrayTypeList());
}

TEST_F(ArrayQueueStackTest, RecordsByClassAndVersion)
{
    struct SCase {
        const char* what;
        WORD id;
        short version;
        int kind;  // stored from version 168
        std::vector<int> loaded;
        bool bReadsBlock;
    };
    const SCase cases[] = {
        {"old stack reversed", kIntStackId, 150, 0, {3, 2, 1}, true},
        {"current stack in order", kStackId, 168, kConnectorInt, {1, 2, 3}, true},
        {"old queue in order", kIntQueueId, 150, 0, {1, 2, 3}, true},
        {"current queue in order", kQueueId, 171, kConnectorInt, {1, 2, 3}, true},
        {"old float stack stores nothing", kFloatStackId, 109, 0, {}, false},
        {"float stack from 110", kFloatStackId, 110, 0, {3, 2, 1}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInstArrayListBase* p = Make<CInstArrayListBase>(c.id);
        const bool bFloat = c.id == kFloatStackId;
        const Bytes bytes = Write([&](CArchive& ar) {
            if (c.version >= 168)
                ar << c.kind;
            ar << 3;
            for (int v : {1, 2, 3}) {
                if (bFloat)
                    ar << static_cast<float>(v);
                else
                    ar << v;
            }
        });
        const ULONGLONG left = Read(bytes, [&](CArchive& ar) { p->LoadData(ar, c.version); });
        EXPECT_EQ(left, c.bReadsBlock ? 0u : bytes.size());
        std::vector<int> loaded;
        if (const std::vector<float>* pFloats = p->R2L_GetFloatArray(1, 2)) {
            for (float f : *pFloats)
                loaded.push_back(static_cast<int>(f));
        } else {
            loaded = Ints(p->R2L_GetIntArray(1, 2));
        }
        EXPECT_EQ(loaded, c.loaded);
    }

    // What a stack saves reads back in the same order.
    CInstArrayListBase* p = Make<CInstArrayListBase>(kStringStackId);
    CArraySource* pValue = Feed(p, kInValue, kConnectorString);
    for (const char* s : {"a", "b"}) {
        pValue->m_s = s;
        Fire(p, kInPush);
    }
    const Bytes bytes = Write([&](CArchive& ar) { p->SaveData(ar); });
    CInstArrayListBase* pCopy = Make<CInstArrayListBase>(kStackId);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(Texts(pCopy->R2L_GetStringArray(1, 2)), (std::vector<std::string>{"b", "a"}));
}

} // namespace
