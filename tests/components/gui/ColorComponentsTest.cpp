// The colour components: the background colour's record, the colour it takes from its input and the
// depth-first search that the engine and the export use; the ARGB and AHSV makers and splitters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/gui/ColorComponents.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/SymbolTable.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kBackgroundId = 1055;
constexpr WORD kSourceId = 896;   // a free id for the test's colour source
constexpr WORD kIntsId = 897;     // a free id for the test's four integer outputs
constexpr WORD kTextId = 898;     // a free id for the test's string output

const char* const kIdentityText = "1,0,0,0,0,\n0,1,0,0,0,\n0,0,1,0,0,\n0,0,0,1,0,\n0,0,0,0,1";

// A colour output answering whatever the test sets; null while unset.
class CColourSource : public CInst {
public:
    explicit CColourSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}
    Gdiplus::ARGB* R2L_GetColor(DWORD, int) override { return m_bSet ? &m_colour : nullptr; }
    Gdiplus::ARGB m_colour = 0;
    bool m_bSet = false;
};

// Four integer outputs answering the test's values and noting the order they are pulled in.
class CIntsSource : public CInst {
public:
    explicit CIntsSource(CInstCustom* pParent) : CInst(kIntsId, pParent, nullptr) {}
    int R2L_GetInt(DWORD, int index) override
    {
        m_order.push_back(index);
        return index >= 0 && index < 4 ? m_values[index] : 0;
    }
    int m_values[4] = {};
    std::vector<int> m_order;
};

// One string output answering the test's text.
class CTextSource : public CInst {
public:
    explicit CTextSource(CInstCustom* pParent) : CInst(kTextId, pParent, nullptr) {}
    CString R2L_GetString(DWORD, int) override { return m_text; }
    CString m_text;
};

void RegisterSource()
{
    if (GetInstSymbol(kSourceId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
    p->AddOutput(1, kConnectorColour, "", "");
    CInstSymbol* pInts = CreateInstSymbol(GetInstSymbolTable(), kIntsId);
    pInts->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
    for (int i = 0; i < 4; ++i)
        pInts->AddOutput(1, kConnectorInt, "", "");
    CInstSymbol* pText = CreateInstSymbol(GetInstSymbolTable(), kTextId);
    pText->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
    pText->AddOutput(1, kConnectorString, "", "");
}

class ColorComponentsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterSource(); }

    template <class T> T* Add(CInstCustom* pModule, T* p)
    {
        p->SetContentsIndex(static_cast<short>(pModule->GetContents().size()));
        pModule->GetContents().push_back(p);
        return p;
    }
    CInstBackgroundColor* AddBackground(CInstCustom* pModule)
    {
        return Add(pModule, dynamic_cast<CInstBackgroundColor*>(CreateInstById(kBackgroundId, pModule, nullptr)));
    }

    // A maker (ARGB or AHSV) fed by four integer outputs.
    CInst* AddMaker(WORD typeId, CIntsSource*& pInts)
    {
        CInst* p = Add(&m_root, CreateInstById(typeId, &m_root, nullptr));
        pInts = Add(&m_root, new CIntsSource(&m_root));
        for (int i = 0; i < 4; ++i)
            m_root.AddLink(pInts->GetOutput(i), p->GetInput(i));
        return p;
    }
    // A splitter fed by a colour output.
    CInst* AddSplitter(WORD typeId, CColourSource*& pSource)
    {
        CInst* p = Add(&m_root, CreateInstById(typeId, &m_root, nullptr));
        pSource = Add(&m_root, new CColourSource(&m_root));
        m_root.AddLink(pSource->GetOutput(0), p->GetInput(0));
        return p;
    }

    // A colour matrix whose trigger input (1) is fed by a string output.
    CInstColorMatrix* AddMatrix(CTextSource*& pText, int input = 1)
    {
        auto* p = Add(&m_root, dynamic_cast<CInstColorMatrix*>(CreateInstById(373, &m_root, nullptr)));
        pText = Add(&m_root, new CTextSource(&m_root));
        m_root.AddLink(pText->GetOutput(0), p->GetInput(input));
        return p;
    }

    CInstCustom m_root{1, nullptr, nullptr};
};

void ExpectMatrix(const Gdiplus::ColorMatrix& m, const float (&expected)[25], const char* what)
{
    for (int k = 0; k < 25; ++k)
        EXPECT_FLOAT_EQ(m.m[k / 5][k % 5], expected[k]) << what << " entry " << k;
}

const float kIdentity[25] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

TEST_F(ColorComponentsTest, RecordIsThreeColourBytesAndLoadsOpaque)
{
    CInstBackgroundColor* p = AddBackground(&m_root);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetColour(), 0xFFFFFFFFu);
    ASSERT_EQ(p->GetInputCount(), 1);
    EXPECT_EQ(p->GetInput(0)->GetType(), kConnectorColour);

    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(saved, (Bytes{0xFF, 0xFF, 0xFF}));

    CInstBackgroundColor* pLoaded = AddBackground(&m_root);
    Read(Bytes{0x12, 0x34, 0x56}, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); });
    EXPECT_EQ(pLoaded->GetColour(), 0xFF123456u);
    EXPECT_ANY_THROW(Read(Bytes{0x12, 0x34}, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }));
}

TEST_F(ColorComponentsTest, ATriggerKeepsTheLinkedColourAndIgnoresNone)
{
    CInstBackgroundColor* p = AddBackground(&m_root);
    auto* pSource = Add(&m_root, new CColourSource(&m_root));
    m_root.AddLink(pSource->GetOutput(0), p->GetInput(0));

    p->L2R_TriggerId(5, 0);
    EXPECT_EQ(p->GetColour(), 0xFFFFFFFFu);   // no colour yet
    pSource->m_bSet = true;
    pSource->m_colour = 0x80102030;
    p->L2R_TriggerId(6, 0);
    EXPECT_EQ(p->GetColour(), 0x80102030u);
}

TEST_F(ColorComponentsTest, SearchTakesTheFirstDepthFirst)
{
    EXPECT_EQ(FindBackgroundColour(&m_root, 0x00FFFFFF), 0x00FFFFFFu);
    EXPECT_EQ(FindBackgroundColour(nullptr, 7), 7u);

    auto* pInner = Add(&m_root, static_cast<CInstCustom*>(CreateInstById(1, &m_root, nullptr)));
    CInstBackgroundColor* pNested = AddBackground(pInner);
    CInstBackgroundColor* pLater = AddBackground(&m_root);
    Read(Bytes{1, 2, 3}, [&](CArchive& ar) { pNested->LoadData(ar, 171); });
    Read(Bytes{4, 5, 6}, [&](CArchive& ar) { pLater->LoadData(ar, 171); });
    // The nested module comes first in the contents, so its component is found first.
    EXPECT_EQ(FindBackgroundColour(&m_root, 0), 0xFF010203u);
}

TEST_F(ColorComponentsTest, MakersBuildTheColourFromTheirInputs)
{
    // Inputs in connector order: alpha, then red/green/blue or hue/saturation/value.
    struct Case { WORD typeId; int in[4]; Gdiplus::ARGB expected; };
    const Case cases[] = {
        {64, {255, 255, 0, 0}, 0xFFFF0000},    {64, {256, 255, 0, 0}, 0x00FF0000},
        {64, {-1, 0x112, 0x34, 0x56}, 0xFF123456},
        {143, {255, 0, 255, 255}, 0xFFFF0000}, {143, {255, 120, 255, 255}, 0xFF00FF00},
        {143, {255, -240, 255, 255}, 0xFF00FF00}, {143, {255, 33, 0, 128}, 0xFF808080},
        {143, {0x80, 240, 255, 255}, 0x800000FF},
    };
    for (const Case& c : cases) {
        CIntsSource* pInts = nullptr;
        CInst* p = AddMaker(c.typeId, pInts);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetInputCount(), 4);
        ASSERT_EQ(p->GetOutput(0)->GetType(), kConnectorColour);
        std::copy(std::begin(c.in), std::end(c.in), pInts->m_values);
        const Gdiplus::ARGB* pColour = p->R2L_GetColor(3, 0);
        ASSERT_NE(pColour, nullptr);
        EXPECT_EQ(*pColour, c.expected) << c.typeId << " " << c.in[0] << " " << c.in[1];
    }
}

TEST_F(ColorComponentsTest, AhsvMakerPullsAlphaValueSaturationHue)
{
    CIntsSource* pInts = nullptr;
    CInst* p = AddMaker(143, pInts);
    p->R2L_GetColor(4, 0);
    EXPECT_EQ(pInts->m_order, (std::vector<int>{0, 3, 2, 1}));
}

TEST_F(ColorComponentsTest, SplittersGiveTheChannelsOrZeroWithoutAColour)
{
    struct Case { WORD typeId; Gdiplus::ARGB colour; int out[4]; };
    const Case cases[] = {
        {223, 0x80123456, {0x80, 0x12, 0x34, 0x56}}, {142, 0xFF00FFFF, {255, 180, 255, 255}},
        {142, 0xFF000000, {255, 0, 0, 0}},          {142, 0x40808080, {0x40, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        CColourSource* pSource = nullptr;
        CInst* p = AddSplitter(c.typeId, pSource);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetOutputCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p->R2L_GetInt(1, i), 0) << c.typeId << " unset, output " << i;
        pSource->m_bSet = true;
        pSource->m_colour = c.colour;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p->R2L_GetInt(2, i), c.out[i]) << c.typeId << " " << std::hex << c.colour << " output " << i;
        EXPECT_EQ(p->R2L_GetInt(2, 4), 0);
    }
    // Unlinked input: nothing at all.
    for (WORD typeId : {WORD(223), WORD(142)}) {
        CInst* p = Add(&m_root, CreateInstById(typeId, &m_root, nullptr));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p->R2L_GetInt(1, i), 0) << typeId;
    }
}

TEST_F(ColorComponentsTest, TriggersGoToEveryOutput)
{
    for (WORD typeId : {WORD(64), WORD(143), WORD(223), WORD(142)}) {
        CInst* p = Add(&m_root, CreateInstById(typeId, &m_root, nullptr));
        ASSERT_NE(p, nullptr);
        std::vector<ULONGLONG> before;
        for (int i = 0; i < p->GetOutputCount(); ++i)
            before.push_back(p->GetOutput(i)->GetTriggerCount());
        p->L2R_TriggerId(9, 0);
        for (int i = 0; i < p->GetOutputCount(); ++i)
            EXPECT_EQ(p->GetOutput(i)->GetTriggerCount(), before[i] + 1) << typeId << " output " << i;
    }
}

TEST_F(ColorComponentsTest, MatrixTextValidity)
{
    struct Case { std::string text; bool bValid; };
    const std::string ramp = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25";
    const Case cases[] = {
        {kIdentityText, true},
        {std::string(kIdentityText) + ",", true},
        {std::string(kIdentityText) + " ,\t\r\n  ", true},
        {std::string(kIdentityText) + ",7", false},   // a 26th number
        {"1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0", false},   // 24 numbers
        {"1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,,1", false},
        {"1;0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1", false},
        {"", false},
        {ramp, true},
    };
    for (const Case& c : cases) {
        CTextSource* pText = nullptr;
        CInstColorMatrix* p = AddMatrix(pText);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->R2L_GetBoolean(1, 1));
        pText->m_text = c.text.c_str();
        const ULONGLONG validFired = p->GetOutput(1)->GetTriggerCount();
        const ULONGLONG matrixFired = p->GetOutput(0)->GetTriggerCount();
        p->L2R_TriggerId(3, 1);
        EXPECT_EQ(p->R2L_GetBoolean(4, 1), c.bValid) << c.text;
        EXPECT_FALSE(p->R2L_GetBoolean(4, 0));
        EXPECT_EQ(p->GetOutput(1)->GetTriggerCount(), validFired + 1) << c.text;
        EXPECT_EQ(p->GetOutput(0)->GetTriggerCount(), matrixFired) << c.text;
    }
}

TEST_F(ColorComponentsTest, MatrixNumbersFillRowByRow)
{
    CTextSource* pText = nullptr;
    CInstColorMatrix* p = AddMatrix(pText);
    ExpectMatrix(*p->R2L_GetColorMatrix(1, 0), kIdentity, "at construction");

    pText->m_text = " +1.5 , -2 ,.25,3.,1e2, 2.5E-1,0,0,0,0, 0,0,0,0,0, 0,0,0,0,0, 0,0,0,0,9 , ";
    p->L2R_TriggerId(2, 1);
    EXPECT_TRUE(p->IsValid());
    const float expected[25] = {1.5f, -2, 0.25f, 3, 100, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0,    0,  0,     0, 0,   0,     0, 0, 0, 9};
    Gdiplus::ColorMatrix* pOut = p->R2L_GetColorMatrix(3, 0);
    ExpectMatrix(*pOut, expected, "parsed");

    // A consumer's change to the hand-out copy is undone at the next answer.
    pOut->m[0][0] = 42;
    ExpectMatrix(*p->R2L_GetColorMatrix(4, 0), expected, "restored");

    // More than 25 numbers: the first 25 are taken, the text is not valid.
    pText->m_text = "2,0,0,0,0,0,2,0,0,0,0,0,2,0,0,0,0,0,2,0,0,0,0,0,2,5";
    p->L2R_TriggerId(5, 1);
    EXPECT_FALSE(p->IsValid());
    const float doubled[25] = {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2};
    ExpectMatrix(p->GetMatrix(), doubled, "26 numbers");
}

TEST_F(ColorComponentsTest, MatrixReadsOnlyThroughItsTriggerInput)
{
    // Linked to input 0 only: a trigger there changes nothing, and Init reads the empty input 1.
    CTextSource* pText = nullptr;
    CInstColorMatrix* p = AddMatrix(pText, 0);
    pText->m_text = kIdentityText;
    const ULONGLONG fired = p->GetOutput(1)->GetTriggerCount();
    p->L2R_TriggerId(2, 0);
    EXPECT_EQ(p->GetOutput(1)->GetTriggerCount(), fired);
    p->Init();
    EXPECT_FALSE(p->IsValid());
    EXPECT_EQ(p->GetOutput(1)->GetTriggerCount(), fired + 1);

    CTextSource* pLinked = nullptr;
    CInstColorMatrix* pOk = AddMatrix(pLinked);
    pLinked->m_text = kIdentityText;
    pOk->Init();
    EXPECT_TRUE(pOk->IsValid());
}

TEST_F(ColorComponentsTest, MatrixSetWritesIntoThePulledMatrixInRangeOnly)
{
    CTextSource* pText = nullptr;
    CInstColorMatrix* pMatrix = AddMatrix(pText);
    CInst* pSet = Add(&m_root, CreateInstById(374, &m_root, nullptr));
    ASSERT_NE(pSet, nullptr);
    EXPECT_EQ(pSet->R2L_GetColorMatrix(1, 0), nullptr);   // nothing linked

    CIntsSource* pInts = Add(&m_root, new CIntsSource(&m_root));
    m_root.AddLink(pMatrix->GetOutput(0), pSet->GetInput(0));
    m_root.AddLink(pInts->GetOutput(0), pSet->GetInput(1));
    m_root.AddLink(pInts->GetOutput(1), pSet->GetInput(2));
    m_root.AddLink(pInts->GetOutput(2), pSet->GetInput(3));
    pInts->m_values[2] = 7;
    struct Case { int row, column; int changed; };
    const Case cases[] = {{2, 2, 12}, {0, 4, 4}, {4, 0, 20}, {5, 0, -1}, {0, -1, -1}, {-1, 3, -1}, {0, 5, -1}};
    for (const Case& c : cases) {
        pInts->m_values[0] = c.row;
        pInts->m_values[1] = c.column;
        Gdiplus::ColorMatrix* pOut = pSet->R2L_GetColorMatrix(2, 0);
        ASSERT_NE(pOut, nullptr);
        float expected[25];
        std::copy(std::begin(kIdentity), std::end(kIdentity), expected);
        if (c.changed >= 0)
            expected[c.changed] = 7;
        ExpectMatrix(*pOut, expected, "set");
        // The change is in the matrix component's own hand-out, and the next answer restores it.
        EXPECT_EQ(pOut, pMatrix->R2L_GetColorMatrix(3, 0));
        ExpectMatrix(*pOut, kIdentity, "restored");
    }
}

} // namespace
