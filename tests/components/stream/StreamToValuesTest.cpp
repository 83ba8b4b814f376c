// Stream end points to values and float arrays, compiled by the engine as registered end points and
// rendered through an audio output: the report rules of the Float outputs and the rings of the float
// arrays (against numpy's roll through the oracle).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/maths/AllMathsFixture.h"
#include "components/stream/StreamToValues.h"
#include "core/ConnectorTypes.h"
#include "StreamRenderRig.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"

using namespace streamrender_test;

namespace {

class StreamToValuesTest : public StreamRenderFixture {
protected:
    template <class T> T* Make(WORD typeId)
    {
        std::unique_ptr<CInst> p(CreateInstById(typeId, &m_module, nullptr));
        T* pTyped = dynamic_cast<T*>(p.get());
        if (!pTyped) {
            ADD_FAILURE() << "type id " << typeId << " is not of the expected class";
            return nullptr;
        }
        Place(std::move(p));
        return pTyped;
    }
    template <class T> T* Own(std::unique_ptr<T> p)
    {
        T* raw = p.get();
        Place(std::move(p));
        return raw;
    }
    CMathsSink* SinkOn(CConnectorOut* pOut, int type)
    {
        CMathsSink* p = Own(std::make_unique<CMathsSink>(&m_module, type));
        Connect(pOut, p->GetInput(0));
        p->m_triggers.clear();
        return p;
    }
    void Place(std::unique_ptr<CInst> p)
    {
        p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(p.get());
        m_parts.push_back(std::move(p));
    }
    // Only the registered end points: nothing else reaches them.
    void BuildEndPoints()
    {
        m_pOutput = std::make_unique<CCellOutput>(&m_synth, std::vector<CConnectorIn*>{});
        m_pOutput->Rebuild(m_synth.NewPassId());
    }
    // Renders one frame per entry, writing the lanes into input n of p before it.
    void Feed(CInstStreamBase* p, const std::vector<std::vector<std::array<float, 4>>>& perInput)
    {
        const size_t frames = perInput.empty() ? 0 : perInput[0].size();
        m_pOutput->m_before = [&](BYTE* pBlock, int frame) {
            for (size_t n = 0; n < perInput.size(); ++n)
                PutLanes(pBlock, InputSlot(p, static_cast<int>(n)), perInput[n][static_cast<size_t>(frame)]);
        };
        Run(static_cast<int>(frames));
        m_pOutput->m_before = nullptr;
    }
    void Trigger(CInst* p, int input) { p->GetInput(input)->Trigger(m_synth.NewPassId()); }
};

using Lanes = std::array<float, 4>;

TEST_F(StreamToValuesTest, FloatReportsOnlyWhatChanged)
{
    auto* pOne = Make<CInstStreamToFloat>(227);
    auto* pFour = Make<CInstStreamToFloat>(690);
    ASSERT_TRUE(pOne && pFour);
    ASSERT_EQ(4, pFour->GetOutputCount());
    CMathsSink* pOneSink = SinkOn(pOne->GetOutput(0), kConnectorFloat);
    std::vector<CMathsSink*> fourSinks;
    for (int k = 0; k < 4; ++k)
        fourSinks.push_back(SinkOn(pFour->GetOutput(k), kConnectorFloat));
    BuildEndPoints();
    auto fired = [&] {
        std::vector<size_t> counts;
        for (CMathsSink* p : fourSinks)
            counts.push_back(p->m_triggers.size());
        return counts;
    };

    // A constant stream: the first trigger reports, the next ones do not.
    Feed(pOne, {{{2, 0, 0, 0}, {2, 0, 0, 0}}});
    Trigger(pOne, 1);
    EXPECT_EQ(1u, pOneSink->m_triggers.size());
    EXPECT_EQ(2.0f, pOne->GetOutput(0)->GetFloat(m_synth.NewPassId()));
    Feed(pOne, {{{2, 0, 0, 0}}});
    Trigger(pOne, 1);
    Trigger(pOne, 1);
    EXPECT_EQ(1u, pOneSink->m_triggers.size());
    // A NaN fires on every trigger.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Feed(pOne, {{{nan, 0, 0, 0}}});
    Trigger(pOne, 1);
    Trigger(pOne, 1);
    EXPECT_EQ(3u, pOneSink->m_triggers.size());
    EXPECT_TRUE(std::isnan(pOne->R2L_GetFloat(0, 0)));
    EXPECT_EQ(0.0f, pOne->R2L_GetFloat(0, 4));
    EXPECT_EQ(0.0f, pOne->R2L_GetFloat(0, -1));

    // Mono4: only lane 2 changes between the triggers.
    Feed(pFour, {{{1, 2, 3, 4}}});
    Trigger(pFour, 1);
    EXPECT_EQ((std::vector<size_t>{1, 1, 1, 1}), fired());
    Feed(pFour, {{{1, 2, 30, 4}}});
    Trigger(pFour, 1);
    EXPECT_EQ((std::vector<size_t>{1, 1, 2, 1}), fired());
    EXPECT_EQ(30.0f, pFour->R2L_GetFloat(0, 2));
}

TEST_F(StreamToValuesTest, ArrayHoldsTheLastSamplesOldestFirst)
{
    auto* p = Make<CInstStreamToFloatArray>(233);
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(1, p->GetChannelCount());
    CMathsSource* pLength = Own(std::make_unique<CMathsSource>(&m_module, kConnectorInt));
    Connect(pLength->GetOutput(0), p->GetInput(1));
    CMathsSink* pSink = SinkOn(p->GetOutput(0), kConnectorFloatArray);
    pLength->m_i = 4;
    p->Init();
    EXPECT_EQ(4, p->GetLength());
    BuildEndPoints();
    std::vector<Lanes> samples;
    for (int k = 1; k <= 6; ++k)
        samples.push_back({float(k), -1, -1, -1});
    Feed(p, {samples});
    Trigger(p, 2);
    EXPECT_EQ(1u, pSink->m_triggers.size());
    EXPECT_EQ((std::vector<float>{3, 4, 5, 6}), *p->GetOutput(0)->GetFloatArray(m_synth.NewPassId()));

    // A new length restarts the position and clears nothing: the ring held 5, 6, 3, 4; the first
    // three floats are the new ring, 7 goes to its start, and the older part is from before.
    pLength->m_i = 3;
    Trigger(p, 1);
    Feed(p, {{{7, 0, 0, 0}}});
    Trigger(p, 2);
    EXPECT_EQ((std::vector<float>{6, 3, 7}), *p->R2L_GetFloatArray(0, 0));

    for (auto [asked, kept] : {std::pair{0, 1}, {-7, 1}, {50000, 44100}, {44100, 44100}}) {
        pLength->m_i = asked;
        Trigger(p, 1);
        EXPECT_EQ(kept, p->GetLength()) << asked;
        EXPECT_EQ(static_cast<size_t>(kept), p->R2L_GetFloatArray(0, 0)->size()) << asked;
    }
}

// Every channel count: the last L samples of each channel, as numpy rolls the recorded ring.
TEST_F(StreamToValuesTest, ArrayChannelsMatchTheRolledRing)
{
    std::vector<OracleCase> cases;
    for (WORD typeId : {WORD(233), WORD(553), WORD(554), WORD(555)}) {
        auto* p = Make<CInstStreamToFloatArray>(typeId);
        ASSERT_NE(nullptr, p);
        const int n = p->GetChannelCount();
        CMathsSource* pLength = Own(std::make_unique<CMathsSource>(&m_module, kConnectorInt));
        Connect(pLength->GetOutput(0), p->GetInput(n));
        pLength->m_i = 5 + n;
        p->Init();
        BuildEndPoints();
        const int frames = 3 * (5 + n) + 2;
        std::vector<std::vector<Lanes>> perInput(static_cast<size_t>(n));
        std::vector<std::vector<float>> recorded(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            for (int k = 0; k < frames; ++k) {
                const float v = std::sin(0.37f * static_cast<float>(k) + static_cast<float>(c)) * (c + 1);
                perInput[c].push_back({v, 99, 99, 99});
                recorded[c].push_back(v);
            }
        }
        Feed(p, perInput);
        Trigger(p, n + 1);
        std::vector<std::vector<float>> actual;
        for (int c = 0; c < n; ++c)
            actual.push_back(*p->R2L_GetFloatArray(0, c));
        cases.push_back(OracleCase("ring", "channels" + std::to_string(n))
                            .Number("length", 5 + n)
                            .Channels("input", recorded)
                            .Channels("actual", actual)
                            .Number("atol", 0)
                            .Number("rtol", 0));
    }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, cases));
}

TEST_F(StreamToValuesTest, NamesAndUnconsumedCompile)
{
    auto* p = Make<CInstStreamToFloatArray>(554);
    auto* pOne = Make<CInstStreamToFloatArray>(233);
    ASSERT_TRUE(p && pOne);
    EXPECT_NE(pOne->GetDescription(), p->GetDescription());
    EXPECT_NE(-1, p->GetDescription().Find("4"));
    EXPECT_TRUE(p->L2R_StreamIsActive(0, 0));
    // Nothing links to it, yet the engine compiled it: its code writes the ring.
    BuildEndPoints();
    ASSERT_NE(nullptr, p->GetCodeModule());
    Feed(p, {{{5, 0, 0, 0}}, {{6, 0, 0, 0}}, {{7, 0, 0, 0}}, {{8, 0, 0, 0}}});
    p->L2R_TriggerId(m_synth.NewPassId(), 5);
    EXPECT_EQ(8.0f, p->R2L_GetFloatArray(0, 3)->back());
    // Detached, it leaves the engine's end points.
    p->Detach(nullptr);
    EXPECT_EQ(std::find(m_synth.GetStreamEndPoints().begin(), m_synth.GetStreamEndPoints().end(),
                        static_cast<IStreamEndPoint*>(p)),
              m_synth.GetStreamEndPoints().end());
    p->Attach(nullptr);
}

} // namespace
