// The array builder and split: growing connector lists, typing by links and choices, requests and
// triggers, the face geometry and the records.
#include <gtest/gtest.h>

#include "components/logic/ArrayBuilderSplit.h"
#include "core/InstSymbol.h"
#include "editor/support/FacePrimitives.h"
#include "platform/mfc/Exceptions.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class ArrayBuilderSplitTest : public ArrayFixture {
protected:
    CInstAllArrayBuilder* Builder(WORD id = kArrayBuilderId) { return Make<CInstAllArrayBuilder>(id); }
    CInstAllArraySplit* Split() { return Make<CInstAllArraySplit>(kArraySplitId); }
};

} // namespace

TEST_F(ArrayBuilderSplitTest, ABuilderGathersItsLinkedInputsWithDefaultsBetween)
{
    CInstAllArrayBuilder* p = Builder();
    CArraySource* pA = Source(kConnectorInt);
    CArraySource* pC = Source(kConnectorInt);
    CArraySource* pB = Source(kConnectorInt);
    pA->m_i = 4;
    pB->m_i = 9;
    Connect(pA, 0, p, 0);
    Connect(pC, 0, p, 1);
    Connect(pB, 0, p, 2);
    ASSERT_EQ(p->GetInputCount(), 4);
    EXPECT_EQ(p->GetElementKind(), kConnectorInt);
    EXPECT_EQ(Types(p), (std::vector<int>{kConnectorInt, kConnectorInt, kConnectorInt, kConnectorInt,
                                          kConnectorIntArray}));
    // Input 1 loses its link in the middle: it stays, with the default element.
    Disconnect(p->GetInput(1)->GetLink(0));
    ASSERT_EQ(p->GetInputCount(), 4);
    const DWORD id = NewId();
    std::vector<int>* pArray = p->R2L_GetIntArray(id, 0);
    EXPECT_EQ(Ints(pArray), (std::vector<int>{4, 0, 9}));
    // The same trigger id answers the same array without reading again.
    pA->m_i = 5;
    EXPECT_EQ(p->R2L_GetIntArray(id, 0), pArray);
    EXPECT_EQ(Ints(pArray), (std::vector<int>{4, 0, 9}));
    EXPECT_EQ(Ints(p->R2L_GetIntArray(NewId(), 0)), (std::vector<int>{5, 0, 9}));
    EXPECT_EQ(p->R2L_GetFloatArray(NewId(), 0), nullptr) << "not the output's type";
    EXPECT_EQ(p->R2L_GetIntArray(NewId(), 1), nullptr) << "no such output";

    CArrayRecorder* pWatch = Watch(p);
    Fire(p, 2);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0}));
}

TEST_F(ArrayBuilderSplitTest, ConflictingLinksChangeNothing)
{
    CInstAllArrayBuilder* p = Builder();
    Connect(Source(kConnectorFloat), 0, p, 0);
    Connect(Source(kConnectorFloat), 0, p, 1);
    EXPECT_EQ(p->GetElementKind(), kConnectorFloat);
    Connect(Source(kConnectorInt), 0, p, 2);
    EXPECT_EQ(p->GetElementKind(), kConnectorFloat);
    EXPECT_EQ(p->GetOutput(0)->GetType(), kConnectorFloatArray);
    EXPECT_EQ(p->GetInputCount(), 4);
}

TEST_F(ArrayBuilderSplitTest, UnlinkedConnectorsGoToTheSparesAndComeBackWithTheirLinks)
{
    CInstAllArrayBuilder* p = Builder();
    CLink* pOnly = Connect(Source(kConnectorString), 0, p, 0);
    ASSERT_EQ(p->GetInputCount(), 2);
    CConnectorIn* pSpare = p->GetInput(1);
    Disconnect(pOnly);
    EXPECT_EQ(p->GetInputCount(), 1) << "the former input 0 stays";
    ASSERT_EQ(p->GetSpareInputs().size(), 1u);
    EXPECT_EQ(p->GetSpareInputs()[0], pSpare);
    Connect(Source(kConnectorString), 0, p, 0);
    EXPECT_EQ(p->GetInput(1), pSpare) << "the most recent spare is reused";
    EXPECT_TRUE(p->GetSpareInputs().empty());

    // Four linked inputs; the last three lose their links and go; an undo links them again.
    CInstAllArrayBuilder* q = Builder();
    std::vector<CArraySource*> sources;
    for (int n = 0; n < 4; ++n) {
        sources.push_back(Source(kConnectorInt));
        Connect(sources.back(), 0, q, n);
    }
    ASSERT_EQ(q->GetInputCount(), 5);
    std::vector<CConnectorIn*> before(q->GetInputs().begin(), q->GetInputs().end());
    for (int n = 3; n >= 1; --n)
        Disconnect(q->GetInput(n)->GetLink(0));
    ASSERT_EQ(q->GetInputCount(), 2);
    EXPECT_EQ(q->GetSpareInputs().size(), 3u);
    // The undo gives the taken-off connectors their links back, as the relinked objects.
    for (int n = 1; n <= 3; ++n) {
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(sources[static_cast<size_t>(n)]->GetOutput(0));
        pLink->SetTo(before[static_cast<size_t>(n)]);
        m_module.GetLinks().push_back(pLink);
    }
    q->OnInputLinkChanged(0);
    ASSERT_EQ(q->GetInputCount(), 5);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(q->GetInput(n), before[static_cast<size_t>(n)]) << n;
        EXPECT_EQ(q->GetInput(n)->GetIndex(), n);
    }
    EXPECT_TRUE(q->GetSpareInputs().empty());
}

TEST_F(ArrayBuilderSplitTest, ChosenTypesFixTheKindAndTemplateLetsTheLinksDecide)
{
    CInstAllArrayBuilder* p = Builder();
    Connect(Source(kConnectorString), 0, p, 0);
    p->SetInputType(0, kConnectorFloat);
    EXPECT_TRUE(p->IsFixed());
    EXPECT_EQ(p->GetElementKind(), kConnectorFloat);
    p->SetInputType(0, kConnectorTemplate);
    EXPECT_FALSE(p->IsFixed());
    EXPECT_EQ(p->GetElementKind(), kConnectorString) << "the link decides at once";
    p->SetOutputType(0, kConnectorIntArray);
    EXPECT_EQ(p->GetElementKind(), kConnectorInt);
    p->SetInputType(0, kConnectorMidi);
    EXPECT_EQ(p->GetElementKind(), kConnectorInt) << "not an element type";

    struct Case {
        WORD id;
        int kind;
    };
    for (const Case& c : {Case{1007, kConnectorString}, Case{1008, kConnectorInt}, Case{1009, kConnectorFloat}}) {
        CInstAllArrayBuilder* pOld = Builder(c.id);
        EXPECT_EQ(pOld->GetElementKind(), c.kind) << c.id;
        EXPECT_TRUE(pOld->IsFixed());
        EXPECT_EQ(pOld->GetTypeId(), kArrayBuilderId);
    }
}

TEST_F(ArrayBuilderSplitTest, ASplitAnswersElementsAndFiresAllButTheSpare)
{
    CInstAllArraySplit* p = Split();
    CArraySource* pArray = Source(kConnectorFloatArray);
    pArray->m_floats = {1.5f, 2.5f};
    Connect(pArray, 0, p, 0);
    EXPECT_EQ(p->GetElementKind(), kConnectorFloat);
    CArrayRecorder* pWatch = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>(4, kConnectorFloat)));
    for (int n = 0; n < 3; ++n)
        Connect(p, n, pWatch, n);
    ASSERT_EQ(p->GetOutputCount(), 4);
    const DWORD id = NewId();
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(id, 1), 2.5f);
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(id, 2), 0.0f) << "past the end: the default";
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(id, -1), 0.0f);
    Fire(p, 0);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ArrayBuilderSplitTest, TheFaceGrowsWithTheRows)
{
    CInstAllArrayBuilder* p = Builder();
    for (int n = 0; n < 3; ++n)
        Connect(Source(kConnectorInt), 0, p, n);
    ASSERT_EQ(p->GetInputCount(), 4);
    const float width = p->GetSymbol()->GetFaceRect().Width;
    const Gdiplus::RectF body = p->GetBodyRect(2);
    EXPECT_FLOAT_EQ(body.Height, 11 * 2.0f);
    EXPECT_FLOAT_EQ(body.X, (p->GetX() - 1) * 2.0f);
    EXPECT_FLOAT_EQ(body.Width, width * 2);
    const Gdiplus::RectF label = p->GetLabelRect(Gdiplus::PointF(3, 4));
    EXPECT_FLOAT_EQ(label.Y, 2.5f);
    EXPECT_FLOAT_EQ(label.Width, 8.0f);
    PrepareGrowingFace(*p);
    if (CGOPrimitiveElement* pBack = p->GetSymbol()->FindPrimitive(kKindStdPrimitiveBackground)) {
        const Gdiplus::RectF r = pBack->GetRect();
        EXPECT_FLOAT_EQ(r.Width, width - 2);
        EXPECT_FLOAT_EQ(r.Height, 11.0f);
    }
    // New connectors at the rows below.
    EXPECT_EQ(p->GetInput(3)->GetPinY(), 9);
    EXPECT_EQ(p->GetInput(3)->GetPinX(), 0);
}

TEST_F(ArrayBuilderSplitTest, RecordsOfEveryVersionBranch)
{
    CInstAllArrayBuilder* p = Builder();
    for (int n = 0; n < 2; ++n)
        Connect(Source(kConnectorInt), 0, p, n);
    ASSERT_EQ(p->GetInputCount(), 3);
    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    ASSERT_EQ(saved.size(), 9u) << "fixed, kind, count";
    EXPECT_EQ(saved[5], 2) << "the free input is not counted";
    CInstAllArrayBuilder* pCopy = Builder();
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pCopy->GetInputCount(), 3) << "the count 2 beside the existing input";
    EXPECT_EQ(Types(pCopy), Types(p));

    struct Case {
        const char* what;
        short version;
        std::function<void(CArchive&)> write;
        bool fixed;
        int kind;
        int inputs;
    };
    const Case builders[] = {
        {"150", 150, [](CArchive& ar) { ar << BYTE(1) << int(kConnectorString) << int(2); }, true, kConnectorString, 3},
        {"130", 130, [](CArchive& ar) { ar << BYTE(0) << int(kConnectorFloat) << int(1) << int(77); }, false,
         kConnectorFloat, 2},
        {"100", 100, [](CArchive& ar) { ar << int(1) << int(77) << int(kConnectorInt); }, true, kConnectorInt, 3},
    };
    for (const Case& c : builders) {
        SCOPED_TRACE(c.what);
        CInstAllArrayBuilder* pLoaded = Builder();
        EXPECT_EQ(Read(Write(c.write), [&](CArchive& ar) { pLoaded->LoadData(ar, c.version); }), 0u);
        EXPECT_EQ(pLoaded->IsFixed(), c.fixed);
        EXPECT_EQ(pLoaded->GetElementKind(), c.kind);
        EXPECT_EQ(pLoaded->GetInputCount(), c.inputs);
        EXPECT_EQ(pLoaded->GetOutput(0)->GetType(), ArrayTypeOfKind(c.kind));
    }
    const Case splits[] = {
        {"150", 150, [](CArchive& ar) { ar << BYTE(1) << int(kConnectorString) << int(2); }, true, kConnectorString, 3},
        {"130", 130, [](CArchive& ar) { ar << BYTE(1) << int(77) << int(1) << int(kConnectorFloat); }, true,
         kConnectorFloat, 2},
        {"100", 100, [](CArchive& ar) { ar << int(3) << int(kConnectorInt); }, false, kConnectorInt, 4},
    };
    for (const Case& c : splits) {
        SCOPED_TRACE(c.what);
        CInstAllArraySplit* pLoaded = Split();
        EXPECT_EQ(Read(Write(c.write), [&](CArchive& ar) { pLoaded->LoadData(ar, c.version); }), 0u);
        EXPECT_EQ(pLoaded->IsFixed(), c.fixed);
        EXPECT_EQ(pLoaded->GetElementKind(), c.kind);
        EXPECT_EQ(pLoaded->GetOutputCount(), c.inputs);
        EXPECT_EQ(pLoaded->GetInput(0)->GetType(), ArrayTypeOfKind(c.kind));
        EXPECT_EQ(pLoaded->GetOutput(c.inputs - 1)->GetPinX(), 6);
    }

    // A stored count that is negative or whose last row leaves the pin range is refused before any
    // connector is made.
    for (int count : {-1, 16383, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        CInstAllArrayBuilder* pBad = Builder();
        const Bytes bad = Write([&](CArchive& ar) { ar << BYTE(0) << int(kConnectorInt) << count; });
        EXPECT_THROW(Read(bad, [&](CArchive& ar) { pBad->LoadData(ar, 171); }), CArchiveException);
        EXPECT_EQ(pBad->GetInputCount(), 1);
        CInstAllArraySplit* pBadSplit = Split();
        EXPECT_THROW(Read(bad, [&](CArchive& ar) { pBadSplit->LoadData(ar, 171); }), CArchiveException);
        EXPECT_EQ(pBadSplit->GetOutputCount(), 1);
    }
}

namespace {

// Each character one grid unit wide.
class CUnitMeasurer : public ITextMeasurer {
public:
    Gdiplus::SizeF MeasureString(const CString& text, const CFaceFont&) override
    {
        return Gdiplus::SizeF(static_cast<float>(text.GetLength()), 1.0f);
    }
};

} // namespace

TEST_F(ArrayBuilderSplitTest, IndexLabelsNameEveryVariableConnectorButTheFreeOne)
{
    CUnitMeasurer measure;
    CInstAllArraySplit* pSplit = Split();
    EXPECT_TRUE(LayOutIndexLabels(*pSplit, true, &measure).empty()) << "a single variable connector";
    Connect(Source(kConnectorIntArray), 0, pSplit, 0);
    CArrayRecorder* pWatch = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>(12, kConnectorInt)));
    for (int n = 0; n < 11; ++n)
        Connect(pSplit, n, pWatch, n);
    ASSERT_EQ(pSplit->GetOutputCount(), 12);
    const float faceWidth = pSplit->GetSymbol()->GetFaceRect().Width;
    const auto labels = LayOutIndexLabels(*pSplit, true, &measure);
    ASSERT_EQ(labels.size(), 11u);
    // "3": 1 + 1.75 room; "10": 2 + 1.75, held to face width - 3.
    const float w3 = std::min(2.75f, faceWidth - 3), w10 = std::min(3.75f, faceWidth - 3);
    EXPECT_FLOAT_EQ(labels[3]->GetRect().Width, w3);
    EXPECT_FLOAT_EQ(labels[3]->GetRect().X, faceWidth - w3 - 2);
    EXPECT_FLOAT_EQ(labels[10]->GetRect().Width, w10);
    EXPECT_EQ(labels[10]->GetText(), CString("10"));
    EXPECT_FLOAT_EQ(labels[3]->GetRect().Y, 2.0f * 3 + 2.2f) << "the label's own row";

    CInstAllArrayBuilder* pBuilder = Builder();
    Connect(Source(kConnectorInt), 0, pBuilder, 0);
    const auto inputs = LayOutIndexLabels(*pBuilder, false, &measure);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_FLOAT_EQ(inputs[0]->GetRect().X, 0.0f);
    EXPECT_EQ(inputs[0]->GetKind(), kKindStdPrimitiveInputLabel);
}
