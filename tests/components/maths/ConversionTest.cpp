#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "components/maths/Conversion.h"
#include "core/ConnectorTypes.h"
#include "plugin/RunMode.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int T = kConnectorTemplate;
constexpr int F = kConnectorFloat;
constexpr int I = kConnectorInt;
constexpr int FA = kConnectorFloatArray;
constexpr int P = kConnectorPoint;
constexpr int PA = kConnectorPointArray;
constexpr int A = kConnectorArea;

constexpr WORD kFromDb = 429, kToDb = 371, kFreqToHz = 673, kHzToFreq = 674, kFreqToPitch = 670,
               kPitchToFreq = 669, kHzToPitch = 672, kPitchToHz = 671, kGridToPixel = 430;
const WORD kRateIds[] = {kFreqToHz, kHzToFreq, kFreqToPitch, kPitchToFreq};

const float kInf = std::numeric_limits<float>::infinity();

class ConversionTest : public AllMathsFixture {
protected:
    // A component with a source of the type linked to its input.
    CInstAllBase* Fed(WORD typeId, int type)
    {
        CInstAllBase* p = Make(typeId);
        m_pIn = Feed(p, 0, type);
        return p;
    }
    float Convert(WORD typeId, float x)
    {
        CInstAllBase* p = Fed(typeId, F);
        EXPECT_EQ(Types(p), (std::vector<int>{F, F})) << typeId;
        m_pIn->m_f = x;
        return p->R2L_GetFloat(NewId(), 0);
    }

    CMathsSource* m_pIn = nullptr;
};

TEST_F(ConversionTest, FloatResults)
{
    struct SCase {
        WORD typeId;
        float x, expected;
    };
    const SCase cases[] = {
        {kFromDb, 0, 1},
        {kFromDb, 20, 10},
        {kFromDb, -20, 0.1f},
        {kToDb, 1, 0},
        {kToDb, 10, 20},
        {kToDb, 0, -kInf},
        {kToDb, -1, std::numeric_limits<float>::quiet_NaN()},
        {kFreqToHz, 1, 22050},
        {kHzToFreq, 22050, 1},
        {kPitchToFreq, 69, 880.0f / 44100.0f},
        {kFreqToPitch, 880.0f / 44100.0f, 69},
        {kFreqToPitch, 0, 0},
        {kFreqToPitch, -0.5f, 0},
        {kHzToPitch, 440, 69},
        {kHzToPitch, 220, 57},
        {kHzToPitch, 0, 0},
        {kHzToPitch, -1, 0},
        {kPitchToHz, 69, 440},
        {kPitchToHz, 81, 880},
        {kGridToPixel, 1.5f, 12},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeId << " of " << c.x);
        ExpectFloat(c.expected, Convert(c.typeId, c.x));
    }
}

TEST_F(ConversionTest, RateFollowsTheEngine)
{
    ASSERT_TRUE(m_synth.SetSampleRate(48000));
    ExpectFloat(24000, Convert(kFreqToHz, 1));
    ExpectFloat(1, Convert(kHzToFreq, 24000));
    ExpectFloat(880.0f / 48000.0f, Convert(kPitchToFreq, 69));
}

TEST_F(ConversionTest, NoEngineMeansA44100Rate)
{
    CInstCustom loose(0, nullptr, nullptr, nullptr);
    for (WORD id : kRateIds) {
        std::unique_ptr<CInst> p(CreateInstById(id, &loose, nullptr));
        auto* pRate = dynamic_cast<CInstAllRateConversion*>(p.get());
        ASSERT_TRUE(pRate) << id;
        EXPECT_EQ(pRate->GetRate(), 0.0f);
        pRate->BeforeCompute();
        EXPECT_EQ(pRate->GetRate(), 44100.0f) << id;
    }
}

TEST_F(ConversionTest, ArraysConvertElementByElementInOrder)
{
    struct SCase {
        WORD typeId;
        std::vector<float> in, expected;
    };
    const SCase cases[] = {
        {kFromDb, {0, 20, -20}, {1, 10, 0.1f}},
        {kToDb, {1, 100, 0.1f}, {0, 40, -20}},
        {kPitchToHz, {69, 57, 81}, {440, 220, 880}},
        {kGridToPixel, {0, -1, 2}, {0, -8, 16}},
    };
    for (const SCase& c : cases) {
        CInstAllBase* p = Fed(c.typeId, FA);
        ASSERT_EQ(Types(p), (std::vector<int>{FA, FA})) << c.typeId;
        m_pIn->m_floats = c.in;
        const std::vector<float>* pResult = p->R2L_GetFloatArray(NewId(), 0);
        ASSERT_TRUE(pResult) << c.typeId;
        ASSERT_EQ(pResult->size(), c.expected.size()) << c.typeId;
        for (size_t i = 0; i < c.expected.size(); ++i)
            ExpectFloat(c.expected[i], (*pResult)[i]);
    }
}

TEST_F(ConversionTest, DecibelArraysAreKeptPerTriggerId)
{
    for (WORD id : {kFromDb, kToDb}) {
        CInstAllBase* p = Fed(id, FA);
        m_pIn->m_floats = {1, 2, 3};
        const DWORD trigger = NewId();
        const std::vector<float> first = *p->R2L_GetFloatArray(trigger, 0);
        m_pIn->m_floats = {4};
        EXPECT_EQ(*p->R2L_GetFloatArray(trigger, 0), first) << id;
        EXPECT_EQ(p->R2L_GetFloatArray(NewId(), 0)->size(), 1u) << id;
    }
}

TEST_F(ConversionTest, UnlinkedArrayInputGivesAnEmptyArray)
{
    for (WORD id : {kFromDb, kToDb}) {
        CInstAllBase* p = Make(id);
        p->SetInputType(0, FA);
        ASSERT_EQ(Types(p), (std::vector<int>{FA, FA})) << id;
        const std::vector<float>* pResult = p->R2L_GetFloatArray(NewId(), 0);
        ASSERT_TRUE(pResult) << id;
        EXPECT_TRUE(pResult->empty()) << id;
    }
}

TEST_F(ConversionTest, RequestsOfAnotherTypeGiveTheNeutralValue)
{
    for (WORD id : {kFromDb, kToDb}) {
        CInstAllBase* p = Fed(id, F);
        m_pIn->m_f = 20;
        EXPECT_EQ(p->R2L_GetFloatArray(NewId(), 0), nullptr) << id;
        EXPECT_EQ(p->R2L_GetFloat(NewId(), 1), 0.0f) << id;
        CInstAllBase* pArray = Fed(id, FA);
        EXPECT_EQ(pArray->R2L_GetFloat(NewId(), 0), 0.0f) << id;
    }
}

TEST_F(ConversionTest, PointsAndAreasConvertPerCoordinate)
{
    CInstAllBase* pPoint = Fed(kPitchToHz, P);
    ASSERT_EQ(Types(pPoint), (std::vector<int>{P, P}));
    m_pIn->m_point = PointF(69, 81);
    const PointF point = pPoint->R2L_GetPoint(NewId(), 0);
    ExpectFloat(440, point.X);
    ExpectFloat(880, point.Y);

    CInstAllBase* pPoints = Fed(kGridToPixel, PA);
    m_pIn->m_points = {PointF(1, 2), PointF(-3, 0.5f)};
    const std::vector<PointF>* pResult = pPoints->R2L_GetPointArray(NewId(), 0);
    ASSERT_TRUE(pResult);
    ASSERT_EQ(pResult->size(), 2u);
    EXPECT_EQ((*pResult)[1].X, -24.0f);
    EXPECT_EQ((*pResult)[1].Y, 4.0f);

    CInstAllBase* pArea = Fed(kGridToPixel, A);
    ASSERT_EQ(Types(pArea), (std::vector<int>{A, A}));
    m_pIn->m_area = RectF(1, 2, 3, 4.5f);
    const RectF* pRect = pArea->R2L_GetArea(NewId(), 0);
    ASSERT_TRUE(pRect);
    EXPECT_EQ(pRect->X, 8.0f);
    EXPECT_EQ(pRect->Y, 16.0f);
    EXPECT_EQ(pRect->Width, 24.0f);
    EXPECT_EQ(pRect->Height, 36.0f);

    // Only grid-to-pixel takes an area; an Int link does not choose a combination either.
    EXPECT_EQ(Types(Fed(kHzToPitch, A)), (std::vector<int>{T, T}));
    EXPECT_EQ(Types(Fed(kFromDb, P)), (std::vector<int>{T, T}));
    EXPECT_EQ(Types(Fed(kPitchToHz, I)), (std::vector<int>{T, T}));
}

TEST_F(ConversionTest, RateChangeFiresEveryRateComponentOnce)
{
    std::vector<CMathsSink*> sinks;
    std::vector<CInstAllBase*> parts;
    std::vector<CMathsSource*> sources;
    for (WORD id : kRateIds) {
        CInstAllBase* p = Fed(id, F);
        sources.push_back(m_pIn);
        CMathsSink* pSink = Sink(F);
        Connect(p, 0, pSink, 0);
        pSink->m_triggers.clear();
        sinks.push_back(pSink);
        parts.push_back(p);
    }
    // A component without a rate does not listen.
    CInstAllBase* pPlain = Fed(kPitchToHz, F);
    CMathsSink* pPlainSink = Sink(F);
    Connect(pPlain, 0, pPlainSink, 0);
    pPlainSink->m_triggers.clear();

    ASSERT_TRUE(m_synth.SetSampleRate(96000));
    std::vector<DWORD> ids;
    for (CMathsSink* pSink : sinks) {
        ASSERT_EQ(pSink->m_triggers.size(), 1u);
        ids.push_back(pSink->m_triggers[0]);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "trigger ids must be fresh";
    EXPECT_TRUE(pPlainSink->m_triggers.empty());

    // Freq-to-Hz reads the new rate.
    sources[0]->m_f = 1;
    ExpectFloat(48000, parts[0]->R2L_GetFloat(NewId(), 0));
}

TEST_F(ConversionTest, AttachRegistersOnceAndFiresDetachUnregisters)
{
    // Only the editor keeps attach lists.
    const int previousMode = GetRunMode();
    SetRunMode(kRunModeEditor);
    CInstAllBase* p = Fed(kHzToFreq, F);
    auto* pListener = dynamic_cast<ISampleRateListener*>(p);
    ASSERT_TRUE(pListener);
    auto count = [&] {
        const auto& list = m_synth.GetSampleRateListeners();
        return std::count(list.begin(), list.end(), pListener);
    };
    EXPECT_EQ(count(), 1);
    const auto& attach = m_module.GetAttachList();
    EXPECT_NE(std::find(attach.begin(), attach.end(), p), attach.end());

    CMathsSink* pSink = Sink(F);
    Connect(p, 0, pSink, 0);
    pSink->m_triggers.clear();
    p->Attach(nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(pSink->m_triggers.size(), 1u);
    p->Detach(nullptr);
    EXPECT_EQ(count(), 0);
    p->RemoveFromAttachList();
    SetRunMode(previousMode);
}

TEST_F(ConversionTest, DestructionUnregisters)
{
    std::unique_ptr<CInst> p(CreateInstById(kFreqToPitch, &m_module, nullptr));
    ASSERT_EQ(m_synth.GetSampleRateListeners().size(), 1u);
    p.reset();
    EXPECT_TRUE(m_synth.GetSampleRateListeners().empty());
}

TEST_F(ConversionTest, OlderIdsFixTheInput)
{
    struct SCase {
        WORD askedId, builtAs;
        int inputType;
    };
    const SCase cases[] = {{229, kToDb, FA}, {283, kPitchToFreq, F}, {422, kGridToPixel, F}, {423, kGridToPixel, A}};
    for (const SCase& c : cases) {
        CInstAllBase* p = Make(c.askedId);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetTypeId(), c.builtAs) << c.askedId;
        EXPECT_EQ(Read({}, [&](CArchive& ar) { p->LoadData(ar, 160); }), 0u);
        EXPECT_EQ(Types(p), (std::vector<int>{c.inputType, c.inputType})) << c.askedId;
        EXPECT_EQ(p->GetFixedInputs(), std::vector<int>{0}) << c.askedId;
    }
}

TEST_F(ConversionTest, TypesAreSavedAndReloaded)
{
    for (WORD id : {kFromDb, kHzToPitch, kGridToPixel}) {
        CInstAllBase* p = Fed(id, FA);
        const Bytes data = Write([&](CArchive& ar) { p->SaveData(ar); });
        CInstAllBase* pCopy = Make(id);
        EXPECT_EQ(Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u) << id;
        EXPECT_EQ(Types(pCopy), (std::vector<int>{FA, FA})) << id;
    }
}

TEST_F(ConversionTest, DecibelTriggersPassThroughAndNamesExist)
{
    CInstAllBase* p = Fed(kToDb, F);
    CMathsSink* pSink = Sink(F);
    Connect(p, 0, pSink, 0);
    pSink->m_triggers.clear();
    p->L2R_TriggerId(77, 0);
    EXPECT_EQ(pSink->m_triggers, std::vector<DWORD>{77});
    for (WORD id : {kFromDb, kToDb, kFreqToHz, kHzToFreq, kFreqToPitch, kPitchToFreq, kHzToPitch, kPitchToHz,
                    kGridToPixel}) {
        CInstAllBase* pPart = Make(id);
        EXPECT_FALSE(pPart->GetName().IsEmpty()) << id;
        EXPECT_FALSE(pPart->GetDescription().IsEmpty()) << id;
    }
}

} // namespace
