// The biquad response curves: power, decibels and phase against scipy's freqz through the oracle,
// the Part's edge points, lazy computation once per trigger id, and a pull from another thread
// while the audio thread renders.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <cmath>
#include <thread>

#include "components/maths/AllMathsFixture.h"
#include "components/stream/BiquadResponse.h"
#include "core/ConnectorTypes.h"
#include "engine/EngineMutex.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"
#include "StreamRenderRig.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct SFilter {
    double b[3];
    double a[3];
};

class BiquadResponseTest : public AllMathsFixture {
protected:
    // A source on every input of p, once; the inputs take the filter, the axis and the flags below.
    void Feed(CInst* p)
    {
        std::vector<CMathsSource*>& sources = m_fed[p];
        if (sources.empty())
            for (int n = 0; n < p->GetInputCount(); ++n)
                sources.push_back(AllMathsFixture::Feed(p, n, p->GetInput(n)->GetType()));
        m_sources = sources;
    }
    void Set(const SFilter& f, double start, double end, int n, double rate, bool bFirstFlag, bool bSecondFlag)
    {
        for (int i = 0; i < 3; ++i) {
            m_sources[i]->m_f = static_cast<float>(f.b[i]);
            m_sources[3 + i]->m_f = static_cast<float>(f.a[i]);
        }
        m_sources[6]->m_f = static_cast<float>(start);
        m_sources[7]->m_f = static_cast<float>(end);
        m_sources[8]->m_i = n;
        m_sources[9]->m_f = static_cast<float>(rate);
        m_sources[10]->m_b = bFirstFlag;
        if (m_sources.size() > 11)
            m_sources[11]->m_b = bSecondFlag;
    }
    std::vector<float> Pull(CInst* p) { return *p->GetOutput(0)->GetFloatArray(NewId()); }
    int Asks() const
    {
        int n = 0;
        for (const CMathsSource* p : m_sources)
            n += p->m_asks;
        return n;
    }

    std::vector<CMathsSource*> m_sources;
    std::map<CInst*, std::vector<CMathsSource*>> m_fed;
};

// Filters as float inputs carry them: a low-pass, a resonant band-pass and a high-shelf-like one.
const SFilter kFilters[] = {
    {{0.0200834f, 0.0401667f, 0.0200834f}, {1.0f, -1.5610181f, 0.6413515f}},
    {{0.0625f, 0.0f, -0.0625f}, {1.0f, -1.75f, 0.875f}},
    {{1.25f, -1.5f, 0.5f}, {1.0f, -0.5f, 0.25f}},
};

struct SAxis {
    const char* pszName;
    double start, end;
    int n;
    double rate;
    bool bLog;
};

const SAxis kAxes[] = {
    // Not at 0 Hz, where the band-pass has its zero and no phase.
    {"linear", 100.0, 24000.0, 64, 48000.0, false},
    {"log", 20.0, 20000.0, 50, 44100.0, true},
};

std::vector<double> FloatCoefficients(const double (&c)[3])
{
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
}

TEST_F(BiquadResponseTest, CurvesMatchFreqz)
{
    auto* pFreq = Make<CInstBiquadFreq>(356);
    auto* pPhase = Make<CInstBiquadPhase>(357);
    ASSERT_TRUE(pFreq && pPhase);
    ASSERT_EQ(12, pFreq->GetInputCount());
    ASSERT_EQ(11, pPhase->GetInputCount());
    std::vector<OracleCase> cases;
    for (size_t f = 0; f < std::size(kFilters); ++f) {
        for (const SAxis& axis : kAxes) {
            for (const char* pszResponse : {"power", "power_db", "phase"}) {
                const bool bPhase = std::string(pszResponse) == "phase";
                const bool bDb = std::string(pszResponse) == "power_db";
                CInst* p = bPhase ? static_cast<CInst*>(pPhase) : pFreq;
                Feed(p);
                if (bPhase)
                    Set(kFilters[f], axis.start, axis.end, axis.n, axis.rate, axis.bLog, false);
                else
                    Set(kFilters[f], axis.start, axis.end, axis.n, axis.rate, bDb, axis.bLog);
                const std::vector<float> curve = Pull(p);
                cases.push_back(OracleCase("freqz", "filter" + std::to_string(f) + "." + axis.pszName + "." + pszResponse)
                                    .Numbers("b", FloatCoefficients(kFilters[f].b))
                                    .Numbers("a", FloatCoefficients(kFilters[f].a))
                                    .Number("start", axis.start)
                                    .Number("end", axis.end)
                                    .Number("n", axis.n)
                                    .Number("rate", axis.rate)
                                    .Flag("log", axis.bLog)
                                    .Text("response", pszResponse)
                                    .Number("atol", bDb ? 1e-4 : 1e-6)
                                    .Numbers("actual", curve));
            }
        }
    }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, cases));
}

// The Part's edge points, checked here through a filter whose power shows the frequency:
// |1 + e^-iw|^2 = 2 + 2 cos w.
TEST_F(BiquadResponseTest, EdgePoints)
{
    auto* pFreq = Make<CInstBiquadFreq>(356);
    auto* pPhase = Make<CInstBiquadPhase>(357);
    ASSERT_TRUE(pFreq && pPhase);
    const SFilter unity = {{1, 0, 0}, {1, 0, 0}};
    const SFilter twoTap = {{1, 1, 0}, {1, 0, 0}};
    const double rate = 48000;
    auto power = [&](double hz) { return 2 + 2 * std::cos(hz * 2 * kPi / rate); };

    Feed(pFreq);
    Set(unity, 20, 20000, 8, rate, false, true);
    for (float v : Pull(pFreq))
        EXPECT_FLOAT_EQ(1.0f, v);
    Set(unity, 20, 20000, 8, rate, true, true);
    for (float v : Pull(pFreq))
        EXPECT_FLOAT_EQ(0.0f, v);

    Set(twoTap, 100, 1000, 2, rate, false, true);
    std::vector<float> curve = Pull(pFreq);
    ASSERT_EQ(2u, curve.size());
    EXPECT_FLOAT_EQ(static_cast<float>(power(100)), curve[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(power(316.227766)), curve[1]);

    Set(twoTap, 0, 1000, 4, rate, false, false);
    curve = Pull(pFreq);
    ASSERT_EQ(4u, curve.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(power(250.0 * i)), curve[i]) << i;

    // The second point is r / 2, where the two taps cancel.
    Set(twoTap, 0, rate, 2, rate, false, false);
    curve = Pull(pFreq);
    ASSERT_EQ(2u, curve.size());
    EXPECT_EQ(0.0f, curve[1]);
    Set(twoTap, 0, rate, 2, rate, true, false);
    curve = Pull(pFreq);
    ASSERT_EQ(2u, curve.size());
    EXPECT_EQ(-INFINITY, curve[1]);

    for (int n : {0, -3}) {
        Set(twoTap, 0, rate, n, rate, false, false);
        EXPECT_TRUE(Pull(pFreq).empty()) << n;
    }

    Feed(pPhase);
    for (bool bLog : {false, true}) {
        Set(unity, 20, 20000, 8, rate, bLog, false);
        curve = Pull(pPhase);
        ASSERT_EQ(8u, curve.size());
        for (float v : curve)
            EXPECT_FLOAT_EQ(static_cast<float>(kPi / 2), v);
    }
}

TEST_F(BiquadResponseTest, ComputesOncePerTriggerId)
{
    for (WORD typeId : {WORD(356), WORD(357)}) {
        SCOPED_TRACE(typeId);
        CInst* p = Make<CInst>(typeId);
        ASSERT_NE(nullptr, p);
        Feed(p);
        Set(kFilters[0], 0, 1000, 16, 48000, false, false);
        CMathsSink* pSink = Sink(kConnectorFloatArray);
        Connect(p, 0, pSink, 0);
        pSink->m_triggers.clear();
        for (int n = 0; n < p->GetInputCount(); ++n)
            EXPECT_FALSE(p->IsInputLinked(n)) << n;

        const DWORD id = NewId();
        const std::vector<float> first = *p->GetOutput(0)->GetFloatArray(id);
        const int asks = Asks();
        EXPECT_EQ(p->GetInputCount(), asks);
        EXPECT_EQ(first, *p->GetOutput(0)->GetFloatArray(id));
        EXPECT_EQ(asks, Asks());

        // A trigger passes on with its own id and computes nothing.
        m_sources[8]->m_i = 4;
        const DWORD triggerId = NewId();
        p->GetInput(8)->Trigger(triggerId);
        ASSERT_EQ(1u, pSink->m_triggers.size());
        EXPECT_EQ(triggerId, pSink->m_triggers[0]);
        EXPECT_EQ(asks, Asks());
        EXPECT_EQ(4u, p->GetOutput(0)->GetFloatArray(NewId())->size());
        EXPECT_EQ(2 * asks, Asks());
    }
}

class BiquadResponseThreads : public streamrender_test::StreamRenderFixture {
protected:
    CMathsSource* AddSource(int type)
    {
        auto p = std::make_unique<CMathsSource>(&m_module, type);
        CMathsSource* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
};

// The user-interface thread pulls curves while the audio thread renders a saw through a biquad in
// the real block loop; the curve is rebuilt only under the global engine mutex. test.sh runs this
// under ThreadSanitizer.
TEST_F(BiquadResponseThreads, PullWhileAudioRenders)
{
    CInstStreamFrame* pSaw = AddById(27);
    CInstStreamFrame* pFilter = AddById(40);
    ASSERT_TRUE(pSaw && pFilter);
    Connect(pSaw->GetOutput(0), pFilter->GetInput(0));
    Build({pFilter->GetOutput(0)});
    m_synth.SetActiveAudioOutput(m_pOutput.get());

    auto* pFreq = AddStream<CInstBiquadFreq>(356);
    std::vector<CMathsSource*> sources;
    for (int n = 0; n < pFreq->GetInputCount(); ++n) {
        CMathsSource* pSource = AddSource(pFreq->GetInput(n)->GetType());
        Connect(pSource->GetOutput(0), pFreq->GetInput(n));
        sources.push_back(pSource);
    }
    const float values[] = {0.0625f, 0, -0.0625f, 1, -1.75f, 0.875f, 20, 20000, 0, 48000};
    for (int n = 0; n < 10; ++n)
        sources[n]->m_f = values[n];
    sources[8]->m_i = 256;
    sources[11]->m_b = true;

    streamrender_test::CRenderThread audio(m_synth);
    size_t size = 0;
    for (int i = 0; i < 100; ++i) {
        DWORD id = 0;
        {
            CEngineLock lock(g_engineMutex);
            id = pFreq->NewTriggerId();
        }
        size = pFreq->GetOutput(0)->GetFloatArray(id)->size();
    }
    audio.Stop();
    m_synth.SetActiveAudioOutput(nullptr);
    EXPECT_EQ(256u, size);
    EXPECT_GE(audio.Blocks(), 4);
}

} // namespace
