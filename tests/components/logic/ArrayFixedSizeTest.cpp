// The fixed-size array: cut and pad, fill only, sizes below 1 and beyond the bound, what fires, typing
// and records.
#include <gtest/gtest.h>

#include "components/logic/ArrayFixedSize.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kFixedSizeId = 617;
constexpr WORD kFloatFixedId = 614;
constexpr WORD kIntFixedId = 615;
constexpr WORD kStringFixedId = 616;

enum { kInSource, kInSize, kInFill, kInBuild };

using ArrayFixedSizeTest = ArrayFixture;

TEST_F(ArrayFixedSizeTest, CutsAndPads)
{
    struct SCase {
        bool bSource;
        int size;
        std::vector<int> expected;
    };
    const SCase cases[] = {
        {true, 5, {1, 2, 3, 9, 9}}, {true, 2, {1, 2}}, {true, 3, {1, 2, 3}},
        {true, 0, {}},              {true, -4, {}},    {false, 2, {9, 9}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << (c.bSource ? "" : " without source"));
        CInstAllArrayFixedSize* p = Make<CInstAllArrayFixedSize>(kIntFixedId);
        CArraySource* pSource = Feed(p, kInSource, kConnectorIntArray);
        pSource->m_ints = {1, 2, 3};
        pSource->m_bArray = c.bSource;
        Feed(p, kInSize, kConnectorInt)->m_i = c.size;
        Feed(p, kInFill, kConnectorInt)->m_i = 9;
        CArrayRecorder* pWatch = Watch(p);
        Fire(p, kInBuild);
        ASSERT_NE(p->GetResult(), nullptr) << "the result exists even when empty";
        EXPECT_EQ(Ints(p->R2L_GetIntArray(1, 0)), c.expected);
        EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0}));
    }
}

TEST_F(ArrayFixedSizeTest, StringFillAndTheSizeBound)
{
    CInstAllArrayFixedSize* p = Make<CInstAllArrayFixedSize>(kStringFixedId);
    Feed(p, kInFill, kConnectorString)->m_s = "s";
    CArraySource* pSize = Feed(p, kInSize, kConnectorInt);
    pSize->m_i = 3;
    Fire(p, kInBuild);
    EXPECT_EQ(Texts(p->R2L_GetStringArray(1, 0)), (std::vector<std::string>{"s", "s", "s"}));
    EXPECT_EQ(p->R2L_GetString(1, 0), "sss");

    CInstAllArrayFixedSize* pInts = Make<CInstAllArrayFixedSize>(kIntFixedId);
    Feed(pInts, kInSize, kConnectorInt)->m_i = 0x7FFFFFFF;
    Fire(pInts, kInBuild);
    EXPECT_EQ(pInts->GetResult()->GetSize(), kMaxArrayElements);
}

TEST_F(ArrayFixedSizeTest, OnlyTheBuildInputActsAndUntypedStillFires)
{
    CInstAllArrayFixedSize* p = Make<CInstAllArrayFixedSize>(kFixedSizeId);
    CArrayRecorder* pWatch = Watch(p);
    for (int input : {kInSource, kInSize, kInFill})
        Fire(p, input);
    EXPECT_TRUE(pWatch->m_triggers.empty());
    Fire(p, kInBuild);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0}));
    EXPECT_EQ(p->GetResult(), nullptr);
    EXPECT_EQ(p->R2L_GetFloatArray(1, 0), nullptr);

    SetTriggerOnLink(true);
    CInstAllArrayFixedSize* pFloat = Make<CInstAllArrayFixedSize>(kFloatFixedId);
    CArrayRecorder* pFloatWatch = Watch(pFloat);
    Connect(Source(kConnectorInt), 0, pFloat, kInSize);
    Connect(Source(kConnectorFloatArray), 0, pFloat, kInSource);
    Connect(Source(kConnectorTrigger), 0, pFloat, kInBuild);
    EXPECT_TRUE(pFloatWatch->m_triggers.empty()) << "linking does not build";
}

TEST_F(ArrayFixedSizeTest, TypingAndRecords)
{
    CInstAllArrayFixedSize* p = Make<CInstAllArrayFixedSize>(kFixedSizeId);
    Connect(Source(kConnectorPoint), 0, p, kInFill);
    EXPECT_EQ(p->GetElementKind(), kConnectorPoint);
    EXPECT_EQ(Types(p), (std::vector<int>{kConnectorPointArray, kConnectorInt, kConnectorPoint, kConnectorTrigger,
                                          kConnectorPointArray}));
    Feed(p, kInSize, kConnectorInt)->m_i = 2;
    Feed(p, kInSource, kConnectorPointArray)->m_points = {{1, 2}};
    Fire(p, kInBuild);
    const Bytes bytes = Write([&](CArchive& ar) { p->SaveData(ar); });
    CInstAllArrayFixedSize* pCopy = Make<CInstAllArrayFixedSize>(kFixedSizeId);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pCopy->R2L_GetString(1, 0), "(1.000000, 2.000000)\r\n(0.000000, 0.000000)\r\n");

    // Older files store no kind: the block is of the kind the type id fixed.
    CInstAllArrayFixedSize* pOld = Make<CInstAllArrayFixedSize>(kFloatFixedId);
    const Bytes old = Write([](CArchive& ar) { ar << 1 << 2.5f; });
    EXPECT_EQ(Read(old, [&](CArchive& ar) { pOld->LoadData(ar, 150); }), 0u);
    EXPECT_EQ(*pOld->R2L_GetFloatArray(1, 0), (std::vector<float>{2.5f}));
}

} // namespace
