// The array append: the joined array per array type, its per-id cache, typing and the older ids.
#include <gtest/gtest.h>

#include "components/logic/ArrayAppend.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kAppendId = 1171;

class ArrayAppendTest : public ArrayFixture {
protected:
    // An append with a source of the array type linked to each input (as an edit links them).
    CInstAllArrayAppend* Linked(int arrayType, CArraySource*& pFirst, CArraySource*& pSecond)
    {
        CInstAllArrayAppend* p = Make<CInstAllArrayAppend>(kAppendId);
        pFirst = Source(arrayType);
        pSecond = Source(arrayType);
        Connect(pFirst, 0, p, 0);
        Connect(pSecond, 0, p, 1);
        return p;
    }
};

TEST_F(ArrayAppendTest, JoinsTheFirstArrayThenTheSecond)
{
    struct SCase {
        const char* pszName;
        std::vector<int> first;
        bool bFirstPresent;
        std::vector<int> second;
        bool bSecondLinked;
        std::vector<int> expected;
    };
    const SCase cases[] = {
        {"both", {1, 2}, true, {3}, true, {1, 2, 3}},
        {"second unlinked", {1, 2}, true, {9}, false, {1, 2}},
        {"first absent", {}, false, {4, 5}, true, {4, 5}},
        {"both empty", {}, true, {}, true, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CInstAllArrayAppend* p = Make<CInstAllArrayAppend>(kAppendId);
        CArraySource* pFirst = Source(kConnectorIntArray);
        pFirst->m_ints = c.first;
        pFirst->m_bArray = c.bFirstPresent;
        Connect(pFirst, 0, p, 0);
        if (c.bSecondLinked)
            Connect(Source(kConnectorIntArray), 0, p, 1);
        ASSERT_EQ(Types(p), (std::vector<int>{kConnectorIntArray, kConnectorIntArray, kConnectorIntArray}));
        if (c.bSecondLinked)
            static_cast<CArraySource*>(p->GetInput(1)->GetLink(0)->GetFrom()->GetOwner())->m_ints = c.second;
        const std::vector<int>* pResult = p->R2L_GetIntArray(NewId(), 0);
        ASSERT_NE(pResult, nullptr);
        EXPECT_EQ(*pResult, c.expected);
    }
}

TEST_F(ArrayAppendTest, EveryArrayTypeJoinsAndOnlyItsRequestAnswers)
{
    CArraySource* pFirst = nullptr;
    CArraySource* pSecond = nullptr;
    {
        CInstAllArrayAppend* p = Linked(kConnectorFloatArray, pFirst, pSecond);
        pFirst->m_floats = {0.5f};
        pSecond->m_floats = {1.5f, 2.5f};
        const DWORD id = NewId();
        EXPECT_EQ(p->R2L_GetIntArray(id, 0), nullptr);
        EXPECT_EQ(p->R2L_GetStringArray(id, 0), nullptr);
        ASSERT_NE(p->R2L_GetFloatArray(id, 0), nullptr);
        EXPECT_EQ(*p->R2L_GetFloatArray(id, 0), (std::vector<float>{0.5f, 1.5f, 2.5f}));
        EXPECT_EQ(p->R2L_GetFloatArray(id, 1), nullptr) << "no output 1";
    }
    {
        CInstAllArrayAppend* p = Linked(kConnectorPointArray, pFirst, pSecond);
        pFirst->m_points = {{1, 2}};
        pSecond->m_points = {{3, 4}};
        const std::vector<Gdiplus::PointF>* pResult = p->R2L_GetPointArray(NewId(), 0);
        ASSERT_NE(pResult, nullptr);
        ASSERT_EQ(pResult->size(), 2u);
        EXPECT_TRUE((*pResult)[0].Equals(Gdiplus::PointF(1, 2)));
        EXPECT_TRUE((*pResult)[1].Equals(Gdiplus::PointF(3, 4)));
    }
    {
        CInstAllArrayAppend* p = Linked(kConnectorStringArray, pFirst, pSecond);
        pFirst->m_strings = {"a"};
        pSecond->m_strings = {"b", "c"};
        const DWORD id = NewId();
        const std::vector<CString>* pResult = p->R2L_GetStringArray(id, 0);
        EXPECT_EQ(Texts(pResult), (std::vector<std::string>{"a", "b", "c"}));
        // The result holds copies: later changes of the sources do not reach it.
        pFirst->m_strings[0] = "changed";
        EXPECT_EQ(Texts(pResult), (std::vector<std::string>{"a", "b", "c"}));
    }
}

TEST_F(ArrayAppendTest, UntypedAppendAnswersNothing)
{
    CInstAllArrayAppend* p = Make<CInstAllArrayAppend>(kAppendId);
    const DWORD id = NewId();
    EXPECT_EQ(p->R2L_GetIntArray(id, 0), nullptr);
    EXPECT_EQ(p->R2L_GetFloatArray(id, 0), nullptr);
    EXPECT_EQ(p->R2L_GetStringArray(id, 0), nullptr);
    EXPECT_EQ(p->R2L_GetPointArray(id, 0), nullptr);
}

TEST_F(ArrayAppendTest, BuildsOncePerTriggerId)
{
    CArraySource* pFirst = nullptr;
    CArraySource* pSecond = nullptr;
    CInstAllArrayAppend* p = Linked(kConnectorIntArray, pFirst, pSecond);
    pFirst->m_ints = {1};
    pSecond->m_ints = {2};
    const DWORD id = NewId();
    const std::vector<int>* pResult = p->R2L_GetIntArray(id, 0);
    pFirst->m_ints = {7, 7};
    EXPECT_EQ(p->R2L_GetIntArray(id, 0), pResult) << "the same object for the same id";
    EXPECT_EQ(Ints(pResult), (std::vector<int>{1, 2})) << "the second request read nothing";
    EXPECT_EQ(Ints(p->R2L_GetIntArray(NewId(), 0)), (std::vector<int>{7, 7, 2}));
}

TEST_F(ArrayAppendTest, ForwardsTriggersWithTheirId)
{
    CArraySource* pFirst = nullptr;
    CArraySource* pSecond = nullptr;
    CInstAllArrayAppend* p = Linked(kConnectorIntArray, pFirst, pSecond);
    CArrayRecorder* pWatch = Watch(p);
    for (int input = 0; input < 2; ++input) {
        const DWORD id = NewId();
        p->L2R_TriggerId(id, input);
        ASSERT_FALSE(pWatch->m_triggers.empty());
        EXPECT_EQ(pWatch->m_triggers.back(), (std::pair<DWORD, int>{id, 0}));
    }
    EXPECT_EQ(pWatch->m_triggers.size(), 2u);
}

TEST_F(ArrayAppendTest, OlderIdsFixTheFirstInput)
{
    struct SCase {
        WORD typeId;
        int type;
    };
    const SCase cases[] = {
        {1010, kConnectorFloatArray}, {1011, kConnectorStringArray}, {1012, kConnectorIntArray}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstAllArrayAppend* p = Make<CInstAllArrayAppend>(c.typeId);
        EXPECT_EQ(p->GetTypeId(), kAppendId);
        EXPECT_EQ(p->GetInput(0)->GetType(), c.type);
        EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0}));
        // Linking another array type to a fixed input changes nothing.
        Connect(Source(kConnectorPointArray), 0, p, 0);
        EXPECT_EQ(p->GetInput(0)->GetType(), c.type);
    }
}

TEST_F(ArrayAppendTest, EveryInputIsSelectableAndTheCombinationsKeepOneType)
{
    CInstAllArrayAppend* p = Make<CInstAllArrayAppend>(kAppendId);
    EXPECT_TRUE(p->CanInputTakeType(0));
    EXPECT_TRUE(p->CanInputTakeType(1));
    EXPECT_FALSE(p->CanOutputTakeType(0));
    p->SetInputType(1, kConnectorStringArray);
    EXPECT_EQ(Types(p), (std::vector<int>{kConnectorStringArray, kConnectorStringArray, kConnectorStringArray}));
    p->SetInputType(0, kConnectorFloat);
    EXPECT_EQ(p->GetInput(0)->GetType(), kConnectorStringArray) << "not an admissible type";
}

TEST_F(ArrayAppendTest, OlderFilesReadNothingAndResolve)
{
    // The fixed input decides; link types are not consulted while loading.
    CInstAllArrayAppend* p = Make<CInstAllArrayAppend>(1011);
    Wire(Source(kConnectorFloatArray), 0, p, 1);
    EXPECT_EQ(Read({}, [&](CArchive& ar) { p->LoadData(ar, 151); }), 0u);
    EXPECT_EQ(Types(p), (std::vector<int>{kConnectorStringArray, kConnectorStringArray, kConnectorStringArray}));

    // Newer records keep the chosen types.
    CInstAllArrayAppend* pTyped = Make<CInstAllArrayAppend>(kAppendId);
    pTyped->SetInputType(0, kConnectorPointArray);
    const Bytes bytes = Write([&](CArchive& ar) { pTyped->SaveData(ar); });
    CInstAllArrayAppend* pCopy = Make<CInstAllArrayAppend>(kAppendId);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(Types(pCopy), Types(pTyped));
}

} // namespace
