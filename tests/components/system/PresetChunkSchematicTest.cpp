// The manager with the real preset kinds: host parameter order, chunks and state over every kind.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "components/system/PresetFloatArray.h"
#include "components/system/PresetManagerTestFixture.h"
#include "components/system/PresetParams.h"
#include "support/ArchiveBytes.h"

using namespace preset_test;

namespace {

using Names = std::vector<CString>;
using Floats = std::vector<float>;

class PresetChunkSchematicTest : public PresetManagerFixture {
protected:
    template <class T> T* AddPreset(WORD typeId)
    {
        T* p = Add<T>(typeId, &m_module, nullptr);
        m_module.AddLink(m_pManager->GetOutput(0), p->GetInput(0));
        return p;
    }
    // A source of its own at the input, delivering the value once.
    CValueSource* Drive(CInst* pInst, int input, int sourceOutput)
    {
        auto* pSource = Add<CValueSource>(&m_module);
        m_module.AddLink(pSource->GetOutput(sourceOutput), pInst->GetInput(input));
        return pSource;
    }
    // One source per order input: a second link would add to the first.
    void SetOrder(CInst* pInst, int input, float order)
    {
        CValueSource*& pSource = m_orders[{pInst, input}];
        if (!pSource)
            pSource = Drive(pInst, input, CValueSource::kFloat);
        pSource->m_float = order;
        pInst->L2R_TriggerId(pInst->NewTriggerId(), input);
    }
    void SetText(CInstPresetString* pString, CValueSource* pSource, const char* pszText)
    {
        pSource->m_string = pszText;
        pString->L2R_TriggerId(pString->NewTriggerId(), 1);
    }
    void SetLength(CInstPresetFloatArray* pArray, int length)
    {
        if (!m_pLength)
            m_pLength = Drive(pArray, 1, CValueSource::kInt);
        m_pLength->m_int = length;
        pArray->L2R_TriggerId(pArray->NewTriggerId(), 1);
    }
    void SetArray(CInstPresetFloatArray* pArray, const Floats& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            pArray->SetHostValue(pArray->ElementToFlatIndex(static_cast<int>(i)), values[i]);
    }
    Bytes WriteChunk(bool bCurrentOnly)
    {
        Names names;
        return Write([&](CArchive& ar) { m_pManager->WritePresetChunk(ar, names, bCurrentOnly, false); });
    }
    int ReadChunk(const Bytes& bytes, bool bCurrentOnly)
    {
        Names names;
        int result = -2;
        Read(bytes, [&](CArchive& ar) { result = m_pManager->ReadPresetChunk(ar, names, bCurrentOnly); });
        return result;
    }

    CValueSource* m_pLength = nullptr;
    std::map<std::pair<CInst*, int>, CValueSource*> m_orders;
};

TEST_F(PresetChunkSchematicTest, AutomatableFloatsComeFirstByOrder)
{
    auto* pSecond = AddPreset<CInstPresetFloat>(kTypeIdPresetFloat);
    auto* pFirst = AddPreset<CInstPresetFloat>(kTypeIdPresetFloat);
    auto* pText = AddPreset<CInstPresetString>(kTypeIdPresetString);
    SetOrder(pSecond, 9, 2.0f);
    SetOrder(pFirst, 9, 1.0f);
    SetOrder(pText, 4, 0.0f);

    m_pManager->BuildParameterTable();
    EXPECT_EQ(pSecond->GetFirstFlatIndex(), 1);
    EXPECT_EQ(pFirst->GetFirstFlatIndex(), 0);
    EXPECT_EQ(pText->GetFirstFlatIndex(), 2);
    EXPECT_EQ(m_pManager->GetParameterCount(), 2);
    EXPECT_EQ(m_pManager->GetParameterTitle(1), "Param1");
    EXPECT_EQ(m_pManager->GetParameterTitle(2), "");
}

TEST_F(PresetChunkSchematicTest, FloatArrayOfFourBeforeAFloat)
{
    auto* pFloat = AddPreset<CInstPresetFloat>(kTypeIdPresetFloat);
    auto* pArray = AddPreset<CInstPresetFloatArray>(kTypeIdPresetFloatArray);
    SetOrder(pFloat, 9, 2.0f);
    SetOrder(pArray, 13, 1.0f);
    SetLength(pArray, 4);
    Drive(pArray, 4, CValueSource::kString)->m_string = "Gains";

    m_pManager->BuildParameterTable();
    EXPECT_EQ(pFloat->GetFirstFlatIndex(), 4);
    EXPECT_EQ(m_pManager->GetParameterCount(), 5);
    EXPECT_EQ(m_pManager->GetParameterTitle(0), "Gains-1");
    EXPECT_EQ(m_pManager->GetParameterTitle(3), "Gains-4");
    EXPECT_EQ(m_pManager->GetParameterKind(3), kPresetKindFloatArray);
    EXPECT_EQ(m_pManager->GetParameterKind(4), kPresetKindFloat);

    m_pManager->SetParameterValue(2, 0.25f);
    m_pManager->SetParameterValue(4, 0.75f);
    EXPECT_EQ(pArray->GetLiveArray(), (Floats{0.0f, 0.0f, 0.25f, 0.0f}));
    EXPECT_EQ(pFloat->GetLiveValue(), 0.75f);
    EXPECT_EQ(m_pManager->GetParameterValue(2), 0.25f);
}

TEST_F(PresetChunkSchematicTest, LongerStoredArrayKeepsItsHeadAndTheNextComponentReads)
{
    auto* pArray = AddPreset<CInstPresetFloatArray>(kTypeIdPresetFloatArray);
    auto* pFloat = AddPreset<CInstPresetFloat>(kTypeIdPresetFloat);
    SetOrder(pArray, 13, 1.0f);
    SetOrder(pFloat, 9, 2.0f);
    SetLength(pArray, 8);
    m_pManager->BuildParameterTable();
    SetArray(pArray, {1, 2, 3, 4, 5, 6, 7, 8});
    pFloat->SetHostValue(8, 0.5f);

    for (bool bCurrentOnly : {false, true}) {
        SCOPED_TRACE(bCurrentOnly);
        const Bytes bytes = WriteChunk(bCurrentOnly);
        SetLength(pArray, 4);
        SetArray(pArray, {0, 0, 0, 0});
        pFloat->SetHostValue(8, 0.0f);
        EXPECT_EQ(ReadChunk(bytes, bCurrentOnly), 0);
        EXPECT_EQ(pArray->GetProgramArrays().front(), (Floats{1, 2, 3, 4}));
        EXPECT_EQ(pFloat->GetStoredValues(), (Floats{0.5f}));
        SetLength(pArray, 8);
        SetArray(pArray, {1, 2, 3, 4, 5, 6, 7, 8});
        pFloat->SetHostValue(8, 0.5f);
    }
}

TEST_F(PresetChunkSchematicTest, AnotherKindAtAPositionRefusesTheChunk)
{
    auto* pFloat = AddPreset<CInstPresetFloat>(kTypeIdPresetFloat);
    auto* pText = AddPreset<CInstPresetString>(kTypeIdPresetString);
    SetOrder(pFloat, 9, 1.0f);
    SetOrder(pText, 4, 2.0f);
    const Bytes bytes = WriteChunk(false);
    EXPECT_EQ(ReadChunk(bytes, false), 0);

    SetOrder(pText, 4, 0.5f);
    EXPECT_EQ(ReadChunk(bytes, false), -1);
}

TEST_F(PresetChunkSchematicTest, StateOfEveryKindSurvivesClearingAllPrograms)
{
    auto* pFloat = AddPreset<CInstPresetFloat>(kTypeIdPresetFloat);
    auto* pBool = AddPreset<CInstPresetBool>(kTypeIdPresetBool);
    auto* pText = AddPreset<CInstPresetString>(kTypeIdPresetString);
    auto* pArray = AddPreset<CInstPresetFloatArray>(kTypeIdPresetFloatArray);
    SetOrder(pFloat, 9, 1.0f);
    SetOrder(pBool, 9, 2.0f);
    SetOrder(pText, 4, 3.0f);
    SetOrder(pArray, 13, 4.0f);
    CValueSource* pTextSource = Drive(pText, 1, CValueSource::kString);
    SetLength(pArray, 2);
    DeliverCount(2);
    m_pManager->BuildParameterTable();

    pFloat->SetHostValue(0, 0.1f);
    pBool->SetHostValue(1, 1.0f);
    SetText(pText, pTextSource, "zero");
    SetArray(pArray, {1.0f, 2.0f});
    m_pManager->SelectProgram(1, true, true);
    pFloat->SetHostValue(0, 0.2f);
    SetText(pText, pTextSource, "one");
    SetArray(pArray, {3.0f, 4.0f});

    const BYTE* pBytes = nullptr;
    const int length = m_pManager->WriteState(pBytes, false);
    const Bytes state(pBytes, pBytes + length);
    Trigger(10);
    m_pManager->SelectProgram(0, true, true);
    EXPECT_EQ(pFloat->GetStoredValues(), (Floats{0.0f, 0.0f}));

    ASSERT_TRUE(m_pManager->ReadState(state.data(), length, false));
    EXPECT_EQ(m_pManager->GetCurrentProgram(), 1);
    EXPECT_EQ(pFloat->GetStoredValues(), (Floats{0.1f, 0.2f}));
    EXPECT_EQ(pBool->GetStoredValues(), (std::vector<bool>{true, false}));
    EXPECT_EQ(pText->GetStoredValues(), (Names{"zero", "one"}));
    EXPECT_EQ(pArray->GetProgramArrays(), (std::vector<Floats>{{1.0f, 2.0f}, {3.0f, 4.0f}}));
    // The selection made program 1 live.
    EXPECT_EQ(pFloat->GetLiveValue(), 0.2f);
    EXPECT_EQ(pText->GetLiveValue(), "one");
    EXPECT_EQ(pArray->GetLiveArray(), (Floats{3.0f, 4.0f}));
    EXPECT_EQ(m_pManager->GetParameterValue(0), 0.2f);
}

} // namespace
