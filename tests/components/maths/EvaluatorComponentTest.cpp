// The math evaluator component: variable inputs that follow the expression (by position, with spares
// that keep their identity), the evaluation on triggers, its record, and its resizable face.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "components/maths/EvaluatorComponent.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "editor/support/FacePrimitives.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kEvaluatorId = 663;

// Outputs: 0 the text, 1 to 3 Floats the test sets. Type id 0 has no descriptor.
class CEvalSource : public CInst {
public:
    explicit CEvalSource(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        for (int i = 0; i < 4; ++i) {
            auto* pOut = new CConnectorOut(this, i, 0, static_cast<SHORT>(2 * i + 1));
            pOut->SetType(i == 0 ? kConnectorString : kConnectorFloat);
            m_outputs.push_back(pOut);
        }
    }
    CString R2L_GetString(DWORD, int) override { return m_text; }
    float R2L_GetFloat(DWORD, int index) override { return index >= 1 && index <= 3 ? m_values[index - 1] : 0.0f; }

    CString m_text;
    float m_values[3] = {0, 0, 0};
};

// Records the ids that reach its one input.
class CTriggerSink : public CInst {
public:
    explicit CTriggerSink(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        auto* pIn = new CConnectorIn(this, 0, 0, 1);
        pIn->SetType(kConnectorFloat);
        m_inputs.push_back(pIn);
    }
    void L2R_TriggerId(DWORD id, int) override { m_ids.push_back(id); }
    std::vector<DWORD> m_ids;
};

// Each character half a grid unit wide.
class CHalfUnitMeasurer : public ITextMeasurer {
public:
    Gdiplus::SizeF MeasureString(const CString& text, const CFaceFont&) override
    {
        return Gdiplus::SizeF(0.5f * static_cast<float>(text.GetLength()), 1.0f);
    }
};

class EvaluatorComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pEval = Add(dynamic_cast<CInstMathEvaluator*>(CreateInstById(kEvaluatorId, &m_root, nullptr)));
        ASSERT_NE(m_pEval, nullptr);
        m_pSource = Add(new CEvalSource(&m_root));
        m_pSink = Add(new CTriggerSink(&m_root));
        m_root.AddLink(m_pSource->GetOutput(0), m_pEval->GetInput(0));
        m_root.AddLink(m_pEval->GetOutput(0), m_pSink->GetInput(0));
    }

    template <class T> T* Add(T* p)
    {
        p->SetContentsIndex(static_cast<short>(m_root.GetContents().size()));
        m_root.GetContents().push_back(p);
        return p;
    }

    // Sets the text and triggers input 0; the labels of the variable inputs afterwards.
    std::vector<std::string> Express(const char* text, DWORD id = 100)
    {
        m_pSource->m_text = text;
        m_pEval->L2R_TriggerId(id, 0);
        return Labels();
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (int i = 1; i < m_pEval->GetInputCount(); ++i)
            labels.push_back(m_pEval->GetInput(i)->GetLabel().GetString());
        return labels;
    }

    CInstCustom m_root{1, nullptr, nullptr};
    CInstMathEvaluator* m_pEval = nullptr;
    CEvalSource* m_pSource = nullptr;
    CTriggerSink* m_pSink = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(EvaluatorComponentTest, VariableInputsFollowTheExpressionByPosition)
{
    EXPECT_EQ(m_pEval->GetInputCount(), 1);
    EXPECT_EQ(m_pEval->GetInput(0)->GetType(), kConnectorString);

    const struct {
        const char* text;
        Names labels;
        int spares;
    } steps[] = {
        {"a+b", {"a", "b"}, 0},
        {"b*c", {"b", "c"}, 0},
        {"z+a", {"a", "z"}, 0},
        {"X+x", {"x"}, 1},
        {"", {}, 2},
        {"q+r+s", {"q", "r", "s"}, 0},
        {"1+", {}, 3},
        {"B10+b2+b_1", {"b10", "b2", "b_1"}, 0},   // ascending byte order
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(Express(step.text), step.labels);
        EXPECT_EQ(m_pEval->GetSpareInputCount(), step.spares);
        for (int i = 0; i < m_pEval->GetInputCount(); ++i) {
            EXPECT_EQ(m_pEval->GetInput(i)->GetIndex(), i);
            if (i > 0) {
                EXPECT_EQ(m_pEval->GetInput(i)->GetType(), kConnectorFloat);
                EXPECT_EQ(m_pEval->GetInput(i)->GetPinY(), 2 * i + 3);
            }
        }
    }
}

TEST_F(EvaluatorComponentTest, RemovedInputsComeBackAsTheSameConnectors)
{
    Express("a+b+c");
    CConnectorIn* pSecond = m_pEval->GetInput(2);
    CConnectorIn* pThird = m_pEval->GetInput(3);
    Express("a");
    ASSERT_EQ(m_pEval->GetSpareInputCount(), 2);
    EXPECT_EQ(m_pEval->GetSpareInput(0), pSecond);
    EXPECT_EQ(m_pEval->GetSpareInput(1), pThird);
    Express("x+y+z");
    EXPECT_EQ(m_pEval->GetInput(2), pSecond);
    EXPECT_EQ(m_pEval->GetInput(3), pThird);
}

TEST_F(EvaluatorComponentTest, ALinkedSurplusInputStaysUnusedAndASpareLinkedAgainReturns)
{
    Express("a+b");
    m_root.AddLink(m_pSource->GetOutput(2), m_pEval->GetInput(2));
    m_pSource->m_values[1] = 5;
    EXPECT_EQ(Express("a"), (Names{"a", "*n/a"}));
    EXPECT_EQ(m_pEval->GetSpareInputCount(), 0);
    EXPECT_EQ(m_pEval->GetResult(), 0.0f);   // the unused input feeds nothing

    // An undo that links a spare brings it back, with every spare before it.
    Express("a+b+c+d");
    CConnectorIn* pFourth = m_pEval->GetInput(4);
    Express("a+b");
    ASSERT_EQ(m_pEval->GetSpareInputCount(), 2);
    m_root.AddLink(m_pSource->GetOutput(3), pFourth);
    EXPECT_EQ(Express("a"), (Names{"a", "*n/a", "*n/a", "*n/a"}));
    EXPECT_EQ(m_pEval->GetInput(4), pFourth);
    EXPECT_EQ(m_pEval->GetSpareInputCount(), 0);
}

TEST_F(EvaluatorComponentTest, TriggersEvaluateWithTheInputValuesAndFireWithTheArrivingId)
{
    Express("a*b+1");
    m_root.AddLink(m_pSource->GetOutput(1), m_pEval->GetInput(1));
    m_root.AddLink(m_pSource->GetOutput(2), m_pEval->GetInput(2));
    m_pSource->m_values[0] = 2;
    m_pSource->m_values[1] = 3;
    m_pSink->m_ids.clear();
    m_pEval->L2R_TriggerId(77, 2);
    EXPECT_EQ(m_pEval->GetResult(), 7.0f);
    EXPECT_EQ(m_pSink->m_ids, std::vector<DWORD>{77});
    EXPECT_EQ(m_pEval->GetOutput(0)->GetFloat(78), 7.0f);
    m_pSource->m_values[0] = 10;
    EXPECT_EQ(m_pEval->GetOutput(0)->GetFloat(79), 7.0f);   // requests never evaluate

    const struct {
        const char* text;
        float a;
        float result;
    } cases[] = {
        {"", 0, 0.0f},
        {"1+", 0, 1.0f},
        {"a", 0.1f, 0.1f},          // a Float in, a float out
        {"1/3", 0, 1.0f / 3.0f},
        {"a/0", 1, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_pSource->m_values[0] = c.a;
        m_pSink->m_ids.clear();
        Express(c.text, 90);
        EXPECT_EQ(m_pEval->GetResult(), c.result);
        EXPECT_EQ(m_pSink->m_ids, std::vector<DWORD>{90});
    }
}

TEST_F(EvaluatorComponentTest, AFailedTextCompilesAgainOnAnyTrigger)
{
    Express("a+");
    EXPECT_FALSE(m_pEval->IsCompiledOk());
    m_pSource->m_text = "a+1";
    m_pEval->L2R_TriggerId(5, 1);
    EXPECT_TRUE(m_pEval->IsCompiledOk());
    EXPECT_EQ(m_pEval->GetResult(), 1.0f);
    // Once it compiles, other inputs do not read the text again.
    m_pSource->m_text = "a+2";
    m_pEval->L2R_TriggerId(6, 1);
    EXPECT_EQ(m_pEval->GetResult(), 1.0f);
}

TEST_F(EvaluatorComponentTest, InitCompilesAndLabelsWithoutTrimming)
{
    m_pSource->m_text = "k+j";
    m_pEval->Init();
    EXPECT_EQ(Labels(), (Names{"j", "k"}));
    EXPECT_TRUE(m_pEval->IsCompiledOk());
    m_pSource->m_text = "k";
    m_pEval->Init();
    EXPECT_EQ(Labels(), (Names{"k", "*n/a"}));
    EXPECT_TRUE(m_pSink->m_ids.empty());
}

TEST_F(EvaluatorComponentTest, RecordHoldsInputCountWidthAndResult)
{
    Express("a+b+3");
    const float width = m_pEval->GetWidth();
    const Bytes saved = Write([&](CArchive& ar) { m_pEval->SaveData(ar); });
    const Bytes expected = Write([&](CArchive& ar) { ar << BYTE{2} << width << 3.0f; });
    EXPECT_EQ(saved, expected);

    auto* pLoaded = Add(dynamic_cast<CInstMathEvaluator*>(CreateInstById(kEvaluatorId, &m_root, nullptr)));
    const Bytes wide = Write([&](CArchive& ar) { ar << BYTE{3} << (width + 5.0f) << 2.5f; });
    EXPECT_EQ(Read(wide, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pLoaded->GetInputCount(), 4);
    EXPECT_EQ(pLoaded->GetInput(3)->GetType(), kConnectorFloat);
    EXPECT_EQ(pLoaded->GetInput(3)->GetPinY(), 9);
    EXPECT_EQ(pLoaded->GetWidth(), width + 5.0f);
    EXPECT_EQ(pLoaded->GetOutput(0)->GetPinX(), static_cast<int>(width + 5.0f));
    EXPECT_EQ(pLoaded->GetOutput(0)->GetFloat(1), 2.5f);   // the loaded result until a trigger

    // A narrower or unreadable width falls back to the start width.
    auto* pNarrow = Add(dynamic_cast<CInstMathEvaluator*>(CreateInstById(kEvaluatorId, &m_root, nullptr)));
    for (float bad : {width - 3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const Bytes narrow = Write([&](CArchive& ar) { ar << BYTE{0} << bad << 0.0f; });
        Read(narrow, [&](CArchive& ar) { pNarrow->LoadData(ar, 171); });
        EXPECT_EQ(pNarrow->GetWidth(), width);
    }
    EXPECT_ANY_THROW(Read(Bytes{1, 0, 0}, [&](CArchive& ar) { pNarrow->LoadData(ar, 171); }));
    EXPECT_EQ(pNarrow->GetInputCount(), 1);   // nothing made from a short record
}

TEST_F(EvaluatorComponentTest, ResizeRoundsAndKeepsTheStartWidth)
{
    const float start = m_pEval->GetWidth();
    EXPECT_TRUE(m_pEval->IsResizable());
    EXPECT_FALSE(m_pEval->Resize(Gdiplus::SizeF(start - 1.0f, 3)));   // below the default: unchanged
    EXPECT_EQ(m_pEval->GetWidth(), start);
    EXPECT_TRUE(m_pEval->Resize(Gdiplus::SizeF(start + 2.0f + 4.5f, 3)));   // halves away from zero
    EXPECT_EQ(m_pEval->GetWidth(), start + 5.0f);
    EXPECT_EQ(m_pEval->GetOutput(0)->GetPinX(), static_cast<int>(start + 5.0f));
    EXPECT_FALSE(m_pEval->Resize(Gdiplus::SizeF(start + 2.0f + 5.2f, 3)));

    Express("a+b+c");
    const Gdiplus::RectF body = m_pEval->GetBodyRect(2.0f);
    EXPECT_EQ(body.X, -2.0f);
    EXPECT_EQ(body.Width, (start + 7.0f) * 2.0f);
    EXPECT_EQ(body.Height, (2 * 5 + 1) * 2.0f);
    const Gdiplus::RectF label = m_pEval->GetLabelRect(Gdiplus::PointF(3, 4));
    EXPECT_EQ(label.Y, 2.5f);
    EXPECT_EQ(label.Width, start + 7.0f);
}

TEST_F(EvaluatorComponentTest, LabelsAreShortenedToTheFaceWidth)
{
    CHalfUnitMeasurer measure;
    const float start = m_pEval->GetWidth();
    Express("frequency+q");
    // Room is width - 2; a text takes half a unit a character plus 1.75.
    m_pEval->Resize(Gdiplus::SizeF(8.0f, 3));
    ASSERT_EQ(m_pEval->GetWidth(), 6.0f);   // room 4
    EXPECT_EQ(m_pEval->GetFittedLabel(1, &measure).str(), "f...");
    EXPECT_EQ(m_pEval->GetFittedLabel(2, &measure).str(), "q");
    m_pEval->Resize(Gdiplus::SizeF(9.0f, 3));   // room 5
    EXPECT_EQ(m_pEval->GetFittedLabel(1, &measure).str(), "fre...");
    m_pEval->Resize(Gdiplus::SizeF(5.0f, 3));   // room 1: nothing fits
    EXPECT_EQ(m_pEval->GetFittedLabel(2, &measure).str(), "");
    m_pEval->Resize(Gdiplus::SizeF(start + 2.0f + 20.0f, 3));
    EXPECT_EQ(m_pEval->GetFittedLabel(1, &measure).str(), "frequency");
    EXPECT_EQ(m_pEval->GetFittedLabel(0, &measure).str(), "");
    EXPECT_EQ(m_pEval->GetFittedLabel(3, &measure).str(), "");
}

} // namespace
