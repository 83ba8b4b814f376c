// Array rotate and array section: the computed results, what fires, the old rotate records that
// compute on the first request, and the section's record with retired type codes.
#include <gtest/gtest.h>

#include "components/logic/ArrayRotateSection.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kRotateId = 629;
constexpr WORD kFloatRotateId = 454;
constexpr WORD kSectionId = 628;

using ArrayRotateSectionTest = ArrayFixture;

TEST_F(ArrayRotateSectionTest, RotatesCyclically)
{
    struct SCase {
        int places;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {1, {"d", "a", "b", "c"}}, {-1, {"b", "c", "d", "a"}}, {4, {"a", "b", "c", "d"}},
        {0, {"a", "b", "c", "d"}}, {6, {"c", "d", "a", "b"}}, {-9, {"b", "c", "d", "a"}},
        {0x7FFFFFFF, {"b", "c", "d", "a"}}, {-0x7FFFFFFF - 1, {"a", "b", "c", "d"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "places " << c.places);
        CInstAllArrayRotate* p = Make<CInstAllArrayRotate>(kRotateId);
        p->SetInputType(0, kConnectorStringArray);
        Feed(p, 0, kConnectorStringArray)->m_strings = {"a", "b", "c", "d"};
        Feed(p, 1, kConnectorInt)->m_i = c.places;
        CArrayRecorder* pWatch = Watch(p);
        Fire(p, 2);
        EXPECT_EQ(Texts(p->R2L_GetStringArray(1, 0)), c.expected);
        EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0}));
    }
}

TEST_F(ArrayRotateSectionTest, CutsSections)
{
    struct SCase {
        int start;
        int count;
        std::vector<int> expected;
    };
    const SCase cases[] = {
        {1, 2, {1, 2}}, {3, 5, {3, 4}}, {3, -2, {1, 2}}, {1, -5, {0}}, {5, 1, {}}, {9, -3, {}},
        {-2, 2, {0, 1}}, {2, 0, {}}, {4, 0x7FFFFFFF, {4}}, {4, -0x7FFFFFFF - 1, {0, 1, 2, 3}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        CInstAllArraySection* p = Make<CInstAllArraySection>(kSectionId);
        p->SetOutputType(0, kConnectorIntArray);
        Feed(p, 0, kConnectorIntArray)->m_ints = {0, 1, 2, 3, 4};
        Feed(p, 1, kConnectorInt)->m_i = c.count;
        Feed(p, 2, kConnectorInt)->m_i = c.start;
        CArrayRecorder* pWatch = Watch(p);
        Fire(p, 3);
        ASSERT_NE(p->GetResult(), nullptr);
        EXPECT_EQ(Ints(p->R2L_GetIntArray(1, 0)), c.expected);
        EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0}));
    }
}

TEST_F(ArrayRotateSectionTest, EmptySourcesUntypedComponentsAndOtherInputs)
{
    for (bool bArray : {false, true}) {
        CInstAllArrayRotate* p = Make<CInstAllArrayRotate>(kFloatRotateId);
        CArraySource* pSource = Feed(p, 0, kConnectorFloatArray);
        pSource->m_bArray = bArray;
        CArrayRecorder* pWatch = Watch(p);
        Fire(p, 2);
        ASSERT_NE(p->GetResult(), nullptr);
        EXPECT_EQ(p->GetResult()->GetSize(), 0);
        EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0}));
    }
    CInstAllArrayRotate* pRotate = Make<CInstAllArrayRotate>(kRotateId);
    CInstAllArraySection* pSection = Make<CInstAllArraySection>(kSectionId);
    CArrayRecorder* pRotateWatch = Watch(pRotate);
    CArrayRecorder* pSectionWatch = Watch(pSection);
    for (int input = 0; input < 4; ++input) {
        Fire(pRotate, input);
        Fire(pSection, input);
    }
    EXPECT_TRUE(pRotateWatch->m_triggers.empty());
    EXPECT_TRUE(pSectionWatch->m_triggers.empty());

    SetTriggerOnLink(true);
    CInstAllArraySection* pTyped = Make<CInstAllArraySection>(kSectionId);
    pTyped->SetInputType(0, kConnectorFloatArray);
    CArrayRecorder* pTypedWatch = Watch(pTyped);
    Connect(Source(kConnectorTrigger), 0, pTyped, 3);
    EXPECT_TRUE(pTypedWatch->m_triggers.empty()) << "linking does not cut";
}

TEST_F(ArrayRotateSectionTest, TypingFromEitherEnd)
{
    CInstAllArrayRotate* p = Make<CInstAllArrayRotate>(kRotateId);
    Connect(Source(kConnectorPointArray), 0, p, 0);
    EXPECT_EQ(Types(p), (std::vector<int>{kConnectorPointArray, kConnectorInt, kConnectorTrigger,
                                          kConnectorPointArray}));
    CInstAllArraySection* pSection = Make<CInstAllArraySection>(kSectionId);
    Connect(pSection, 0, Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>{kConnectorIntArray})), 0);
    EXPECT_EQ(pSection->GetElementKind(), kConnectorInt);
    pSection->SetInputType(0, kConnectorInt);
    EXPECT_EQ(pSection->GetElementKind(), kConnectorInt) << "element types are not in the array list";
    EXPECT_EQ(Make<CInstAllArrayRotate>(kFloatRotateId)->GetElementKind(), kConnectorFloat);
}

TEST_F(ArrayRotateSectionTest, OldRotateComputesOnTheFirstRequest)
{
    CInstAllArrayRotate* p = Make<CInstAllArrayRotate>(kFloatRotateId);
    EXPECT_EQ(Read({}, [&](CArchive& ar) { p->LoadData(ar, 167); }), 0u);
    EXPECT_TRUE(p->IsComputedOnFirstRequest());
    Feed(p, 0, kConnectorFloatArray)->m_floats = {1, 2, 3};
    Feed(p, 1, kConnectorInt)->m_i = 1;
    CArrayRecorder* pWatch = Watch(p);
    const DWORD id = NewId();
    const std::vector<float>* pResult = p->R2L_GetFloatArray(id, 0);
    ASSERT_NE(pResult, nullptr);
    EXPECT_EQ(*pResult, (std::vector<float>{3, 1, 2}));
    ASSERT_EQ(pWatch->m_triggers.size(), 1u);
    EXPECT_EQ(pWatch->m_triggers[0].first, id);
    EXPECT_FALSE(p->IsComputedOnFirstRequest());
    p->R2L_GetString(NewId(), 0);
    EXPECT_EQ(pWatch->m_triggers.size(), 1u) << "only the first request computes";
}

TEST_F(ArrayRotateSectionTest, RecordsRoundTripAndMapRetiredCodes)
{
    CInstAllArrayRotate* p = Make<CInstAllArrayRotate>(kRotateId);
    p->SetInputType(0, kConnectorIntArray);
    Feed(p, 0, kConnectorIntArray)->m_ints = {1, 2};
    Feed(p, 1, kConnectorInt)->m_i = 1;
    Fire(p, 2);
    const Bytes bytes = Write([&](CArchive& ar) { p->SaveData(ar); });
    CInstAllArrayRotate* pCopy = Make<CInstAllArrayRotate>(kRotateId);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 168); }), 0u);
    EXPECT_FALSE(pCopy->IsComputedOnFirstRequest());
    EXPECT_EQ(Ints(pCopy->R2L_GetIntArray(1, 0)), (std::vector<int>{2, 1}));

    // The retired code 10 is FloatArray, whose element kind is no element kind itself: untyped.
    const std::pair<int, int> codes[] = {{kConnectorFloat, kConnectorFloat}, {10, kConnectorTemplate}};
    for (const auto& [code, kind] : codes) {
        CInstAllArraySection* pSection = Make<CInstAllArraySection>(kSectionId);
        const Bytes section = Write([&](CArchive& ar) {
            ar << code;
            if (kind != kConnectorTemplate)
                ar << 1 << 0.5f;
        });
        EXPECT_EQ(Read(section, [&](CArchive& ar) { pSection->LoadData(ar, 30); }), 0u);
        EXPECT_EQ(pSection->GetElementKind(), kind);
    }
}

} // namespace
