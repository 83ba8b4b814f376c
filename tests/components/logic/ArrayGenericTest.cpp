// The general array component: element operations, what fires, typing by links and choices, the
// text form and the saved record.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "components/logic/ArrayGeneric.h"
#include "platform/mfc/Exceptions.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kArrayId = 391;
constexpr WORD kIntArrayId = 336;
constexpr WORD kStringArrayId = 338;
constexpr WORD kFloatArrayId = 350;

enum { kInValue, kInIndex, kInSet, kInClear, kInArray, kInInsert, kInRemove };

class ArrayGenericTest : public ArrayFixture {
protected:
    // An Int array fed by value, index and array sources; starts as `start` (absent for none).
    CInstAllArray* IntArray(const std::optional<std::vector<int>>& start)
    {
        CInstAllArray* p = Make<CInstAllArray>(kIntArrayId);
        m_pValue = Feed(p, kInValue, kConnectorInt);
        m_pIndex = Feed(p, kInIndex, kConnectorInt);
        m_pArray = Feed(p, kInArray, kConnectorIntArray);
        if (start) {
            m_pArray->m_ints = *start;
            Fire(p, kInArray);
        }
        m_pArray->m_bArray = false;
        return p;
    }

    CArraySource* m_pValue = nullptr;
    CArraySource* m_pIndex = nullptr;
    CArraySource* m_pArray = nullptr;
};

TEST_F(ArrayGenericTest, ElementOperationsAndWhatFires)
{
    using Array = std::optional<std::vector<int>>;
    struct SCase {
        const char* what;
        Array start;
        int input;
        int index;
        Array expected;
        std::vector<int> fired;
    };
    const SCase cases[] = {
        {"set past the end of none", std::nullopt, kInSet, 5, std::vector<int>{0, 0, 0, 0, 0, 7}, {0, 1, 2}},
        {"set an existing element", std::vector<int>{1, 2}, kInSet, 1, std::vector<int>{1, 7}, {0, 1}},
        {"insert past the end", std::vector<int>{1, 2}, kInInsert, 2, std::vector<int>{1, 2, 7}, {0, 1, 2}},
        {"insert at the front", std::vector<int>{1, 2}, kInInsert, 0, std::vector<int>{7, 1, 2}, {0, 1, 2}},
        {"insert into none", std::nullopt, kInInsert, 1, std::vector<int>{0, 7}, {0, 1, 2}},
        {"set at a negative index", std::vector<int>{1}, kInSet, -1, std::vector<int>{1}, {}},
        {"insert at a negative index", std::nullopt, kInInsert, -3, std::nullopt, {}},
        {"set beyond the largest array", std::nullopt, kInSet, kMaxArrayElements, std::nullopt, {}},
        {"remove in the middle", std::vector<int>{1, 2, 3}, kInRemove, 1, std::vector<int>{1, 3}, {0, 1, 2}},
        {"remove at the size", std::vector<int>{1, 2}, kInRemove, 2, std::vector<int>{1, 2}, {}},
        {"remove at a negative index", std::vector<int>{1, 2}, kInRemove, -1, std::vector<int>{1, 2}, {}},
        {"remove the only element", std::vector<int>{1}, kInRemove, 0, std::vector<int>{}, {0, 1, 2}},
        {"remove from none", std::nullopt, kInRemove, 0, std::nullopt, {}},
        {"clear", std::vector<int>{1, 2}, kInClear, 0, std::nullopt, {0, 2}},
        {"take over nothing", std::vector<int>{1, 2}, kInArray, 0, std::nullopt, {0, 1, 2}},
        {"trigger at the value", std::vector<int>{1}, kInValue, 0, std::vector<int>{1}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInstAllArray* p = IntArray(c.start);
        CArrayRecorder* pWatch = Watch(p);
        m_pValue->m_i = 7;
        m_pIndex->m_i = c.index;
        Fire(p, c.input);
        ASSERT_EQ(p->GetArray() != nullptr, c.expected.has_value());
        EXPECT_EQ(Ints(p->R2L_GetIntArray(1, 0)), c.expected.value_or(std::vector<int>{}));
        EXPECT_EQ(pWatch->Fired(), c.fired);
        EXPECT_EQ(p->R2L_GetInt(1, 2), static_cast<int>(c.expected.value_or(std::vector<int>{}).size()));
    }
}

TEST_F(ArrayGenericTest, OutputsFireWithTheArrivingIdAndTakeOverCopies)
{
    CInstAllArray* p = IntArray(std::nullopt);
    CArrayRecorder* pWatch = Watch(p);
    m_pArray->m_bArray = true;
    m_pArray->m_ints = {4, 5};
    const DWORD id = NewId();
    p->L2R_TriggerId(id, kInArray);
    for (const auto& t : pWatch->m_triggers)
        EXPECT_EQ(t.first, id);
    m_pArray->m_ints[0] = 9;
    EXPECT_EQ(Ints(p->R2L_GetIntArray(1, 0)), (std::vector<int>{4, 5}));
    // Only output 0 answers, and only its own element type.
    EXPECT_EQ(p->R2L_GetIntArray(1, 1), nullptr);
    EXPECT_EQ(p->R2L_GetFloatArray(1, 0), nullptr);
}

TEST_F(ArrayGenericTest, UntypedComponentIgnoresEverything)
{
    CInstAllArray* p = Make<CInstAllArray>(kArrayId);
    CArrayRecorder* pWatch = Watch(p);
    Feed(p, kInValue, kConnectorInt)->m_i = 1;
    Feed(p, kInIndex, kConnectorInt)->m_i = 0;
    for (int input = 0; input < p->GetInputCount(); ++input)
        Fire(p, input);
    EXPECT_TRUE(pWatch->m_triggers.empty());
    EXPECT_EQ(p->GetArray(), nullptr);
    EXPECT_EQ(p->R2L_GetInt(1, 2), 0);
    EXPECT_EQ(p->R2L_GetString(1, 0), "");
}

TEST_F(ArrayGenericTest, OlderIdsFixTheElementType)
{
    const std::pair<WORD, int> cases[] = {
        {kArrayId, kConnectorTemplate}, {kIntArrayId, kConnectorInt},
        {kStringArrayId, kConnectorString}, {kFloatArrayId, kConnectorFloat}};
    for (const auto& [id, kind] : cases) {
        CInstAllArray* p = Make<CInstAllArray>(id);
        EXPECT_EQ(p->GetTypeId(), kArrayId);
        EXPECT_EQ(p->GetElementKind(), kind) << id;
        const int array = ArrayTypeOfKind(kind);
        EXPECT_EQ(Types(p), (std::vector<int>{kind, kConnectorInt, kConnectorTrigger, kConnectorTrigger, array,
                                              kConnectorTrigger, kConnectorTrigger, array, kConnectorTrigger,
                                              kConnectorInt}))
            << id;
    }
}

TEST_F(ArrayGenericTest, LinksAndChoicesGiveTheType)
{
    CInstAllArray* p = Make<CInstAllArray>(kArrayId);
    // A link of a type outside the list decides nothing.
    CLink* pBool = Connect(Source(kConnectorBoolean), 0, p, kInValue);
    EXPECT_EQ(p->GetElementKind(), kConnectorTemplate);
    Disconnect(pBool);

    CLink* pString = Connect(Source(kConnectorStringArray), 0, p, kInArray);
    EXPECT_EQ(p->GetElementKind(), kConnectorString);
    EXPECT_EQ(p->GetInput(kInValue)->GetType(), kConnectorString);
    EXPECT_EQ(p->GetOutput(0)->GetType(), kConnectorStringArray);
    Disconnect(pString);
    EXPECT_EQ(p->GetElementKind(), kConnectorString) << "the kind stays when links go";

    // A user's choice frees the array; Template lets a remaining link decide again.
    p->SetInputType(kInValue, kConnectorString);
    CArraySource* pValue = Feed(p, kInValue, kConnectorString);
    pValue->m_s = "a";
    Fire(p, kInSet);
    ASSERT_NE(p->GetArray(), nullptr);
    p->SetOutputType(0, kConnectorPointArray);
    EXPECT_EQ(p->GetElementKind(), kConnectorPoint);
    EXPECT_EQ(p->GetArray(), nullptr);
    p->SetInputType(kInValue, kConnectorStringArray);
    EXPECT_EQ(p->GetElementKind(), kConnectorPoint) << "an array type is not in input 0's list";
    p->SetInputType(kInIndex, kConnectorFloat);
    EXPECT_EQ(p->GetInput(kInIndex)->GetType(), kConnectorInt) << "input 1 does not adapt";
    p->SetInputType(kInValue, kConnectorTemplate);
    EXPECT_EQ(p->GetElementKind(), kConnectorString) << "typed again by the String link on input 0";

    CInstAllArray* pOut = Make<CInstAllArray>(kArrayId);
    CArrayRecorder* pSink = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>{kConnectorFloatArray}));
    Connect(pOut, 0, pSink, 0);
    EXPECT_EQ(pOut->GetElementKind(), kConnectorFloat);
    EXPECT_EQ(pOut->GetInputTypes(kInValue), (std::vector<int>{2, 3, 1, 52, 20}));
    EXPECT_EQ(pOut->GetInputTypes(kInArray), (std::vector<int>{23, 24, 33, 29, 20}));
    EXPECT_TRUE(pOut->GetInputTypes(kInIndex).empty());
    EXPECT_TRUE(pOut->CanOutputTakeType(0));
    EXPECT_FALSE(pOut->CanOutputTakeType(2));
}

TEST_F(ArrayGenericTest, LinkingTheArrayInputTakesItOver)
{
    SetTriggerOnLink(true);
    CInstAllArray* p = Make<CInstAllArray>(kFloatArrayId);
    CArraySource* pSource = Source(kConnectorFloatArray);
    pSource->m_floats = {1.5f, 2.5f};
    Connect(pSource, 0, p, kInArray);
    ASSERT_NE(p->GetArray(), nullptr);
    EXPECT_EQ(*p->R2L_GetFloatArray(1, 0), (std::vector<float>{1.5f, 2.5f}));
    EXPECT_FALSE(p->IsInputLinked(kInValue));
}

TEST_F(ArrayGenericTest, TextForm)
{
    struct SCase {
        WORD id;
        std::function<void(CArraySource*)> fill;
        const char* expected;
    };
    const SCase cases[] = {
        {kIntArrayId, [](CArraySource* s) { s->m_ints = {3, -4}; }, "3\r\n-4\r\n"},
        {kFloatArrayId, [](CArraySource* s) { s->m_floats = {1.0f, 2.5f}; }, "1.000000\r\n2.500000\r\n"},
        {kStringArrayId, [](CArraySource* s) { s->m_strings = {"a", "b"}; }, "ab"},
        {kIntArrayId, [](CArraySource* s) { s->m_bArray = false; }, ""},
    };
    for (const SCase& c : cases) {
        CInstAllArray* p = Make<CInstAllArray>(c.id);
        CArraySource* pSource = Feed(p, kInArray, ArrayTypeOfKind(p->GetElementKind()));
        c.fill(pSource);
        Fire(p, kInArray);
        EXPECT_EQ(p->R2L_GetString(1, 1), c.expected);
    }
    CInstAllArray* pPoints = Make<CInstAllArray>(kArrayId);
    pPoints->SetInputType(kInValue, kConnectorPoint);
    CArraySource* pSource = Feed(pPoints, kInArray, kConnectorPointArray);
    pSource->m_points = {{1.0f, -2.0f}};
    Fire(pPoints, kInArray);
    EXPECT_EQ(pPoints->R2L_GetString(1, 0), "(1.000000, -2.000000)\r\n");
}

TEST_F(ArrayGenericTest, RecordsRoundTripPerKind)
{
    struct SCase {
        int kind;
        std::function<void(CArraySource*)> fill;
    };
    const SCase cases[] = {
        {kConnectorInt, [](CArraySource* s) { s->m_ints = {3, -4}; }},
        {kConnectorFloat, [](CArraySource* s) { s->m_floats = {0.25f}; }},
        {kConnectorString, [](CArraySource* s) { s->m_strings = {"x", "", "yz"}; }},
        {kConnectorPoint, [](CArraySource* s) { s->m_points = {{1, 2}, {3, 4}}; }},
        {kConnectorPoint, [](CArraySource* s) { s->m_bArray = false; }},
    };
    for (const SCase& c : cases) {
        CInstAllArray* p = Make<CInstAllArray>(kArrayId);
        p->SetInputType(kInValue, c.kind);
        c.fill(Feed(p, kInArray, ArrayTypeOfKind(c.kind)));
        Fire(p, kInArray);
        const Bytes bytes = Write([&](CArchive& ar) { p->SaveData(ar); });

        CInstAllArray* pCopy = Make<CInstAllArray>(kArrayId);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
        EXPECT_EQ(pCopy->GetElementKind(), c.kind);
        EXPECT_EQ(pCopy->GetOutput(0)->GetType(), ArrayTypeOfKind(c.kind));
        EXPECT_EQ(pCopy->R2L_GetString(1, 0), p->R2L_GetString(1, 0));
        EXPECT_EQ(pCopy->GetArray() != nullptr, p->GetArray() != nullptr);
    }
}

TEST_F(ArrayGenericTest, OlderRecordsStoreTheArrayByKindAndVersion)
{
    struct SCase {
        WORD id;
        short version;
        bool bBlock;
    };
    const SCase cases[] = {
        {kStringArrayId, 150, true}, {kStringArrayId, 60, false}, {kIntArrayId, 89, true},
        {kIntArrayId, 88, false},    {kFloatArrayId, 20, true},   {kArrayId, 150, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at version " << c.version);
        CInstAllArray* p = Make<CInstAllArray>(c.id);
        const Bytes block = Write([&](CArchive& ar) {
            ar << 1;
            if (c.id == kStringArrayId)
                ar << CString("s");
            else
                ar << 5;
        });
        const ULONGLONG left = Read(block, [&](CArchive& ar) { p->LoadData(ar, c.version); });
        EXPECT_EQ(left, c.bBlock ? 0u : block.size());
        EXPECT_EQ(p->GetArray() != nullptr, c.bBlock);
    }
}

TEST_F(ArrayGenericTest, BadRecordsRaiseInsteadOfAllocating)
{
    CInstAllArray* p = Make<CInstAllArray>(kArrayId);
    const Bytes huge = Write([](CArchive& ar) { ar << static_cast<int>(kConnectorPoint) << 0x7FFFFFFF << 1.0f; });
    EXPECT_THROW(Read(huge, [&](CArchive& ar) { p->LoadData(ar, 171); }), CArchiveException);
    // A stored kind that is no element kind leaves the component untyped and reads no block.
    const Bytes odd = Write([](CArchive& ar) { ar << static_cast<int>(kConnectorMidi) << 3; });
    EXPECT_EQ(Read(odd, [&](CArchive& ar) { p->LoadData(ar, 171); }), 4u);
    EXPECT_EQ(p->GetElementKind(), kConnectorTemplate);
}

} // namespace
