// The oscillators rendered through the engine: every lane follows the phase ramp, table row choice,
// interpolation and sync rules, computed here from the same tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <vector>

#include "asm/CodeStubCache.h"
#include "asm/WaveTables.h"
#include "components/stream/StreamOscillators.h"
#include "StreamRenderRig.h"

using namespace streamrender_test;

namespace {

constexpr double kPi = 3.14159265358979323846;

enum class EWave { Saw, Triangle, Sine };

// One lane of an oscillator, step by step as the stream code computes it.
template <class T> struct SOscLane {
    T ramp = 0;
    int lastSync = 0;

    T Step(EWave wave, const T* pTable, T freq, T phase, int sync)
    {
        const int edge = sync & ~lastSync;
        lastSync = sync;
        const T start = edge ? T(0) : ramp;
        T r = freq * T(0.5) + start;
        r = r - static_cast<T>(static_cast<int>(r));
        ramp = r;
        const T pos = start + phase;
        if (wave == EWave::Sine)
            return pTable[static_cast<int>(std::nearbyint(pos * T(65536))) & 65535];
        const int row = (static_cast<int>(std::min(T(1) / freq, T(1023))) & 1023) << 11;
        const T x = pos * T(2048);
        const int i = static_cast<int>(std::nearbyint(x));
        const T d = static_cast<T>(i) - x;
        const T s1 = pTable[row + (i & 2047)];
        const T s2 = pTable[row + ((i + 1) & 2047)];
        return (s1 - s2) * d + s1;
    }
};

struct SOscClass {
    const char* pszName;
    WORD typeId;
    EWave wave;
    bool bDouble;
};

const void* TableOf(const SOscClass& c)
{
    switch (c.wave) {
    case EWave::Saw:
        return c.bDouble ? static_cast<const void*>(GetDoubleSawtoothTable(true)) : GetSawtoothTable(true);
    case EWave::Triangle:
        return c.bDouble ? static_cast<const void*>(GetDoubleTriangleTable(true)) : GetTriangleTable(true);
    default:
        return c.bDouble ? static_cast<const void*>(GetDoubleSineTable()) : GetSineTable();
    }
}

using SyncFn = std::array<int, 4> (*)(int frame);

std::array<int, 4> NoSync(int) { return {0, 0, 0, 0}; }

// Lane 0 high in frames 40..59, lane 1 high throughout, lane 2 high in 25, 26 and 70, lane 3 never.
std::array<int, 4> SyncRuns(int frame)
{
    return Masks(frame >= 40 && frame < 60, true, frame == 25 || frame == 26 || frame == 70, false);
}

struct SOscCase {
    SOscClass osc;
    std::array<double, 4> freq;
    std::array<double, 4> phase;
    SyncFn sync;
};

// Saw and triangle lanes: about 100 and 22 harmonics, a frequency of 0 (the richest row) with a
// quarter phase, and a frequency above Nyquist (the silent row). Sine lanes: 440 Hz at 44.1 kHz,
// a quarter-period shift, above Nyquist, and a half-period shift.
constexpr std::array<double, 4> kBandFreq = {1.0 / 100.5, 0.0437, 0.0, 1.5};
constexpr std::array<double, 4> kBandPhase = {0.0, 0.25, 0.25, 0.0};
constexpr std::array<double, 4> kSineFreq = {880.0 / 44100.0, 0.1, 1.5, 0.0123};
constexpr std::array<double, 4> kSinePhase = {0.0, 0.25, 0.0, 0.5};

constexpr SOscClass kSaw = {"Saw", 27, EWave::Saw, false};
constexpr SOscClass kSawDouble = {"SawDouble", 1149, EWave::Saw, true};
constexpr SOscClass kTriangle = {"Triangle", 165, EWave::Triangle, false};
constexpr SOscClass kTriangleDouble = {"TriangleDouble", 1150, EWave::Triangle, true};
constexpr SOscClass kSine = {"Sine", 33, EWave::Sine, false};
constexpr SOscClass kSineDouble = {"SineDouble", 1148, EWave::Sine, true};

const SOscCase kOscCases[] = {
    {kSaw, kBandFreq, kBandPhase, &NoSync},
    {kSawDouble, kBandFreq, kBandPhase, &NoSync},
    {kTriangle, kBandFreq, kBandPhase, &NoSync},
    {kTriangleDouble, kBandFreq, kBandPhase, &NoSync},
    {kSine, kSineFreq, kSinePhase, &NoSync},
    {kSineDouble, kSineFreq, kSinePhase, &NoSync},
    {kSaw, kBandFreq, {0, 0, 0, 0}, &SyncRuns},
    {kTriangleDouble, kBandFreq, {0, 0, 0, 0}, &SyncRuns},
    {kSine, {0.01, 0.02, 0.03, 0.04}, {0, 0, 0, 0}, &SyncRuns},
    {kSineDouble, {0.01, 0.02, 0.03, 0.04}, {0, 0, 0, 0}, &SyncRuns},
};

void PrintTo(const SOscCase& c, std::ostream* os) { *os << c.osc.pszName; }

constexpr int kFrames = 300;

class StreamOscillatorRender : public StreamRenderFixture, public ::testing::WithParamInterface<SOscCase> {
protected:
    // The rendered lanes and the lanes computed here, frame by frame, as doubles.
    template <class T>
    void Render(const SOscCase& c, std::vector<std::array<double, 4>>& got, std::vector<std::array<double, 4>>& want)
    {
        CInstStreamFrame* pOsc = AddById(c.osc.typeId);
        ASSERT_NE(nullptr, pOsc);
        ASSERT_NE(nullptr, pOsc->GetCodeModule());
        ASSERT_FALSE(pOsc->GetCodeModule()->m_failed);
        Build({pOsc->GetOutput(0)});
        if (HasFatalFailure())
            return;
        std::array<T, 4> freq{}, phase{};
        for (int lane = 0; lane < 4; ++lane) {
            freq[lane] = static_cast<T>(c.freq[lane]);
            phase[lane] = static_cast<T>(c.phase[lane]);
        }
        const int fSlot = InputSlot(pOsc, 0), pSlot = InputSlot(pOsc, 1), sSlot = InputSlot(pOsc, 2);
        const auto frames = Collect<T>(pOsc, 0, kFrames, [&](BYTE* pBlock, int frame) {
            PutLanes(pBlock, fSlot, freq);
            PutLanes(pBlock, pSlot, phase);
            PutLanes(pBlock, sSlot, c.sync(frame));
        });
        const T* pTable = static_cast<const T*>(TableOf(c.osc));
        SOscLane<T> lanes[4];
        for (int k = 0; k < kFrames; ++k) {
            std::array<double, 4> w{}, g{};
            const std::array<int, 4> sync = c.sync(k);
            for (int lane = 0; lane < 4; ++lane) {
                w[lane] = lanes[lane].Step(c.osc.wave, pTable, freq[lane], phase[lane], sync[lane]);
                g[lane] = k < static_cast<int>(frames.size()) ? frames[k][lane] : NAN;
            }
            want.push_back(w);
            got.push_back(g);
        }
    }
    void Render(const SOscCase& c, std::vector<std::array<double, 4>>& got, std::vector<std::array<double, 4>>& want)
    {
        if (c.osc.bDouble)
            Render<double>(c, got, want);
        else
            Render<float>(c, got, want);
    }
};

TEST_P(StreamOscillatorRender, EveryLaneFollowsTheOscillatorRules)
{
    const SOscCase& c = GetParam();
    std::vector<std::array<double, 4>> got, want;
    Render(c, got, want);
    ASSERT_EQ(static_cast<size_t>(kFrames), got.size());
    const double tolerance = c.osc.bDouble ? 1e-12 : 2e-6;
    // A free sine also against the closed form: phase k * f / 2 + offset cycles in frame k.
    const bool bClosedForm = c.osc.wave == EWave::Sine && c.sync == &NoSync;
    for (int k = 0; k < kFrames; ++k)
        for (int lane = 0; lane < 4; ++lane) {
            ASSERT_NEAR(want[k][lane], got[k][lane], tolerance) << "frame " << k << " lane " << lane;
            const double cycles = k * c.freq[lane] / 2 + c.phase[lane];
            if (bClosedForm) {
                ASSERT_NEAR(std::sin(2 * kPi * cycles), got[k][lane], 5e-4) << "frame " << k << " lane " << lane;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Oscillators, StreamOscillatorRender, ::testing::ValuesIn(kOscCases),
                         [](const ::testing::TestParamInfo<SOscCase>& info) {
                             return std::string(info.param.osc.pszName) +
                                    (info.param.sync == &SyncRuns ? "Sync" : "Free");
                         });

class StreamOscillatorEdges : public StreamRenderFixture {};

// The band-limited rows: a frequency of 0 holds row 1023 at the phase offset, a frequency above
// Nyquist reads the silent row 0, while the sine keeps sounding there.
TEST_F(StreamOscillatorEdges, RowChoiceAtTheFrequencyExtremes)
{
    CInstStreamFrame* pSaw = AddById(27);
    CInstStreamFrame* pSine = AddById(33);
    ASSERT_TRUE(pSaw && pSine);
    Build({pSaw->GetOutput(0), pSine->GetOutput(0)});
    const std::array<float, 4> freq = {0.0f, 1.5f, 1.5f, 3.0f};
    const std::array<float, 4> phase = {0.25f, 0.0f, 0.125f, 0.0f};
    std::vector<std::array<float, 4>> saw, sine;
    m_pOutput->m_before = [&](BYTE* pBlock, int) {
        for (CInstStreamFrame* p : {pSaw, pSine}) {
            PutLanes(pBlock, InputSlot(p, 0), freq);
            PutLanes(pBlock, InputSlot(p, 1), phase);
        }
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        saw.push_back(GetLanes<float>(pBlock, OutputSlot(pSaw, 0)));
        sine.push_back(GetLanes<float>(pBlock, OutputSlot(pSine, 0)));
    };
    Run(16);
    const float* pSawTable = GetSawtoothTable(true);
    const float richest = pSawTable[1023 * 2048 + 512];
    EXPECT_GT(std::fabs(richest), 0.1f);
    double sineEnergy = 0;
    for (size_t k = 0; k < saw.size(); ++k) {
        EXPECT_EQ(richest, saw[k][0]) << k;
        for (int lane = 1; lane < 4; ++lane)
            EXPECT_EQ(0.0f, saw[k][lane]) << k << " lane " << lane;
        sineEnergy += sine[k][2] * sine[k][2];
    }
    EXPECT_GT(sineEnergy, 1.0);
}

// A sync held true restarts the phase only once: the lane that rises at frame 10 reads the table
// start there and then runs on as if free.
TEST_F(StreamOscillatorEdges, HeldSyncRestartsOnlyOnTheRisingEdge)
{
    CInstStreamFrame* pSine = AddById(33);
    ASSERT_NE(nullptr, pSine);
    Build({pSine->GetOutput(0)});
    constexpr float kFreq = 0.02f;
    const auto frames = Collect<float>(pSine, 0, 60, [&](BYTE* pBlock, int frame) {
        PutLanes(pBlock, InputSlot(pSine, 0), std::array<float, 4>{kFreq, kFreq, kFreq, kFreq});
        PutLanes(pBlock, InputSlot(pSine, 2), Masks(frame >= 10, false, false, false));
    });
    ASSERT_EQ(60u, frames.size());
    EXPECT_EQ(0.0f, frames[10][0]);
    EXPECT_NE(0.0f, frames[9][0]);
    for (int k = 10; k < 60; ++k) {
        const double expected = std::sin(2 * kPi * (k - 10) * kFreq / 2);
        EXPECT_NEAR(expected, frames[k][0], 5e-4) << k;
        EXPECT_NEAR(std::sin(2 * kPi * k * kFreq / 2), frames[k][1], 5e-4) << k;
    }
}

// One assembled module per class, but each instance runs on its own ramp: two sines of different
// frequencies in one process stay apart.
TEST_F(StreamOscillatorEdges, InstancesShareTheModuleButNotTheirRamps)
{
    CInstStreamFrame* pSlow = AddById(33);
    CInstStreamFrame* pFast = AddById(33);
    ASSERT_TRUE(pSlow && pFast);
    ASSERT_NE(pSlow->GetCodeModule(), pFast->GetCodeModule());
    EXPECT_NE(nullptr, FindCachedCodeModule("CInstStreamOscSine", false));
    Build({pSlow->GetOutput(0), pFast->GetOutput(0)});
    std::vector<float> slow, fast;
    m_pOutput->m_before = [&](BYTE* pBlock, int) {
        PutLanes(pBlock, InputSlot(pSlow, 0), std::array<float, 4>{0.01f, 0.01f, 0.01f, 0.01f});
        PutLanes(pBlock, InputSlot(pFast, 0), std::array<float, 4>{0.05f, 0.05f, 0.05f, 0.05f});
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        slow.push_back(GetLanes<float>(pBlock, OutputSlot(pSlow, 0))[0]);
        fast.push_back(GetLanes<float>(pBlock, OutputSlot(pFast, 0))[0]);
    };
    Run(100);
    for (int k = 0; k < 100; ++k) {
        ASSERT_NEAR(std::sin(2 * kPi * k * 0.005), slow[k], 5e-4) << k;
        ASSERT_NEAR(std::sin(2 * kPi * k * 0.025), fast[k], 5e-4) << k;
    }
}

} // namespace
