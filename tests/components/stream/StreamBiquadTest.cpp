// The biquad and its coefficients rendered through the engine: filter responses against the
// recursion computed here, coefficients against the low-pass formulas, and the two in a chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include <xmmintrin.h>

#include "asm/WaveTables.h"
#include "components/stream/StreamBiquad.h"
#include "StreamRenderRig.h"

using namespace streamrender_test;

namespace {

constexpr double kPi = 3.14159265358979323846;

using Coefs = std::array<double, 5>;  // b0, b1, b2, a1, a2

// Low-pass coefficients for a cutoff (1.0 is half the sample rate) and a resonance.
Coefs LowPass(double cutoff, double q)
{
    const double k = std::tan(cutoff * kPi / 2);
    const double n = 1 / (k * k + 1 + k / q);
    return {k * k * n, 2 * k * k * n, k * k * n, 2 * k * k * n - 2 * n, (k * k + 1 - k / q) * n};
}

// The component's coefficients: the cutoff held to 0.01 .. 0.997 and rounded to the quarter-period
// step of the sine table before the tangent is taken.
Coefs TableLowPass(double cutoff, double q, bool bDouble)
{
    int i = 0;
    if (bDouble) {
        i = static_cast<int>(std::nearbyint(std::clamp(cutoff, 0.01, 0.997) * 16384.0));
    } else {
        const float f = std::max(std::min(static_cast<float>(cutoff), 0.997f), 0.01f);
        i = static_cast<int>(std::nearbyint(f * 16384.0f));
    }
    return LowPass(i / 16384.0, q);
}

// The float component's arithmetic step by step: float table values, float divisions and the
// hardware's reciprocal estimate.
Coefs FloatComponentCoefs(double cutoff, double q)
{
    const float f = std::max(std::min(static_cast<float>(cutoff), 0.997f), 0.01f);
    const int i = static_cast<int>(std::nearbyint(f * 16384.0f));
    const float* pSine = GetSineTable();
    const float k = pSine[i] / pSine[i + 16384];
    const float k2 = k * k;
    const float kq = k / static_cast<float>(q);
    const float t = k2 + 1.0f;
    const float n = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(t + kq)));
    const float b0 = k2 * n;
    const float b1 = b0 + b0;
    return {b0, b1, b0, (b1 - n) - n, (t - kq) * n};
}

// One lane of the filter, as the Part's recursion runs it in T; the float filter flushes the value
// that becomes d2 through +1e-18 -1e-18.
template <class T> struct SBiquadLane {
    T d1 = 0, d2 = 0;
    T Step(T x, const Coefs& c)
    {
        const T b0 = T(c[0]), b1 = T(c[1]), b2 = T(c[2]), a1 = T(c[3]), a2 = T(c[4]);
        T w = x - a1 * d1;
        w = w - a2 * d2;
        T y = w * b0 + b1 * d1;
        y = y + b2 * d2;
        T old = d1;
        if constexpr (sizeof(T) == sizeof(float))
            old = (old + T(1e-18)) - T(1e-18);
        d2 = old;
        d1 = w;
        return y;
    }
};

enum class ESignal { Impulse, Step, Noise };

double Signal(ESignal s, int frame)
{
    switch (s) {
    case ESignal::Impulse:
        return frame == 0 ? 1.0 : 0.0;
    case ESignal::Step:
        return 1.0;
    default: {
        std::uint32_t v = static_cast<std::uint32_t>(frame) * 2654435761u + 12345u;
        v ^= v >> 13;
        return (static_cast<double>(v % 20001) - 10000.0) / 10000.0;
    }
    }
}

// Lanes: two low-passes, the pass-through (b0 = 1), and a two-sample delay (b2 = 1).
const std::array<Coefs, 4> kLaneCoefs = {LowPass(0.1, 0.707), LowPass(0.5, 2.0), Coefs{1, 0, 0, 0, 0},
                                         Coefs{0, 0, 1, 0, 0}};

struct SFilterCase {
    const char* pszName;
    WORD typeId;
    bool bDouble;
    ESignal signal;
};

void PrintTo(const SFilterCase& c, std::ostream* os) { *os << c.pszName; }

const SFilterCase kFilterCases[] = {
    {"FloatImpulse", 40, false, ESignal::Impulse}, {"DoubleImpulse", 1157, true, ESignal::Impulse},
    {"FloatStep", 40, false, ESignal::Step},       {"DoubleStep", 1157, true, ESignal::Step},
    {"FloatNoise", 40, false, ESignal::Noise},     {"DoubleNoise", 1157, true, ESignal::Noise},
};

constexpr int kFrames = 300;

class StreamBiquadRender : public StreamRenderFixture, public ::testing::WithParamInterface<SFilterCase> {
protected:
    // Fixed coefficients per lane in inputs 1 to 5, the signal in input 0.
    template <class T> std::vector<std::array<T, 4>> RenderFilter(CInstStreamFrame* pFilter, ESignal signal, int frames)
    {
        return Collect<T>(pFilter, 0, frames, [=](BYTE* pBlock, int frame) {
            const T x = static_cast<T>(Signal(signal, frame));
            PutLanes(pBlock, InputSlot(pFilter, 0), std::array<T, 4>{x, x, x, x});
            for (int c = 0; c < 5; ++c) {
                std::array<T, 4> lanes{};
                for (int lane = 0; lane < 4; ++lane)
                    lanes[lane] = static_cast<T>(kLaneCoefs[lane][c]);
                PutLanes(pBlock, InputSlot(pFilter, 1 + c), lanes);
            }
        });
    }

    template <class T> void CheckFilter(const SFilterCase& c)
    {
        CInstStreamFrame* pFilter = AddById(c.typeId);
        ASSERT_NE(nullptr, pFilter);
        ASSERT_EQ(6, pFilter->GetInputCount());
        Build({pFilter->GetOutput(0)});
        const auto got = RenderFilter<T>(pFilter, c.signal, kFrames);
        ASSERT_EQ(static_cast<size_t>(kFrames), got.size());
        SBiquadLane<T> model[4];
        SBiquadLane<double> exact[4];
        const double modelTolerance = c.bDouble ? 1e-13 : 1e-6;
        const double exactTolerance = c.bDouble ? 1e-12 : 1e-4;
        for (int k = 0; k < kFrames; ++k) {
            const double x = Signal(c.signal, k);
            for (int lane = 0; lane < 4; ++lane) {
                const T m = model[lane].Step(static_cast<T>(x), kLaneCoefs[lane]);
                const double e = exact[lane].Step(x, kLaneCoefs[lane]);
                ASSERT_NEAR(m, got[k][lane], modelTolerance) << "frame " << k << " lane " << lane;
                ASSERT_NEAR(e, got[k][lane], exactTolerance) << "frame " << k << " lane " << lane;
            }
            // Pass-through and delay are exact.
            ASSERT_EQ(static_cast<T>(x), got[k][2]) << k;
            ASSERT_EQ(static_cast<T>(k >= 2 ? Signal(c.signal, k - 2) : 0.0), got[k][3]) << k;
        }
        if (c.signal == ESignal::Step) {
            // Unity gain at DC.
            EXPECT_NEAR(1.0, got.back()[0], 1e-4);
            EXPECT_NEAR(1.0, got.back()[1], 1e-4);
        }
    }
};

TEST_P(StreamBiquadRender, ResponseFollowsTheRecursion)
{
    const SFilterCase& c = GetParam();
    if (c.bDouble)
        CheckFilter<double>(c);
    else
        CheckFilter<float>(c);
}

INSTANTIATE_TEST_SUITE_P(Filters, StreamBiquadRender, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<SFilterCase>& info) { return info.param.pszName; });

class StreamBiquadEdges : public StreamRenderFixture {
protected:
    // Output lane 3 (the two-sample delay) two frames after a value of `tiny` went in.
    template <class T> T DelayedTiny(WORD typeId, T tiny)
    {
        CInstStreamFrame* pFilter = AddById(typeId);
        EXPECT_NE(nullptr, pFilter);
        if (!pFilter)
            return T(-1);
        Build({pFilter->GetOutput(0)});
        const auto got = Collect<T>(pFilter, 0, 3, [=](BYTE* pBlock, int frame) {
            const T x = frame == 0 ? tiny : T(0);
            PutLanes(pBlock, InputSlot(pFilter, 0), std::array<T, 4>{x, x, x, x});
            PutLanes(pBlock, InputSlot(pFilter, 3), std::array<T, 4>{1, 1, 1, 1});
        });
        return got.size() == 3 ? got[2][3] : T(-1);
    }
};

// Values far below 1e-18 die in the float filter's state; the Double filter keeps them.
TEST_F(StreamBiquadEdges, FloatStateFlushesTinyValues)
{
    EXPECT_EQ(0.0f, DelayedTiny<float>(40, 1e-30f));
    EXPECT_EQ(1e-10f, DelayedTiny<float>(40, 1e-10f));
}

TEST_F(StreamBiquadEdges, DoubleStateKeepsTinyValues) { EXPECT_EQ(1e-30, DelayedTiny<double>(1157, 1e-30)); }

// ---- coefficients -------------------------------------------------------------------------------------

struct SCoefsCase {
    const char* pszName;
    WORD typeId;
    bool bDouble;
    int startCounter;
};

void PrintTo(const SCoefsCase& c, std::ostream* os) { *os << c.pszName; }

const SCoefsCase kCoefsCases[] = {
    {"Float", 41, false, 0},
    {"Double", 1158, true, 0},
    {"FloatCounter2", 41, false, 2},
    {"DoubleCounter2", 1158, true, 2},
};

class StreamBiquadCoefsRender : public StreamRenderFixture, public ::testing::WithParamInterface<SCoefsCase> {
protected:
    static double Tolerance(const SCoefsCase& c, double value)
    {
        // The float class takes the reciprocal estimate (about 12 bits).
        return c.bDouble ? 1e-9 * std::max(1.0, std::fabs(value)) : 2e-3;
    }

    // All five outputs, frame by frame.
    template <class T>
    std::vector<std::array<std::array<double, 4>, 5>> RenderCoefs(CInstStreamFrame* p, int frames,
                                                                  std::array<double, 4> (*cutoff)(int),
                                                                  const std::array<double, 4>& q)
    {
        std::vector<std::array<std::array<double, 4>, 5>> out;
        m_pOutput->m_before = [=](BYTE* pBlock, int frame) {
            std::array<T, 4> f{}, r{};
            const std::array<double, 4> c = cutoff(frame);
            for (int lane = 0; lane < 4; ++lane) {
                f[lane] = static_cast<T>(c[lane]);
                r[lane] = static_cast<T>(q[lane]);
            }
            PutLanes(pBlock, InputSlot(p, 0), f);
            PutLanes(pBlock, InputSlot(p, 1), r);
        };
        m_pOutput->m_after = [&](const BYTE* pBlock, int) {
            std::array<std::array<double, 4>, 5> row{};
            for (int o = 0; o < 5; ++o) {
                const std::array<T, 4> lanes = GetLanes<T>(pBlock, OutputSlot(p, o));
                for (int lane = 0; lane < 4; ++lane)
                    row[o][lane] = lanes[lane];
            }
            out.push_back(row);
        };
        Run(frames);
        return out;
    }
    std::vector<std::array<std::array<double, 4>, 5>> RenderCoefs(const SCoefsCase& c, int frames,
                                                                  std::array<double, 4> (*cutoff)(int),
                                                                  const std::array<double, 4>& q)
    {
        CInstStreamFrame* p = AddById(c.typeId);
        EXPECT_NE(nullptr, p);
        if (!p)
            return {};
        EXPECT_EQ(5, p->GetOutputCount());
        Build({p->GetOutput(0)});
        if (HasFatalFailure())
            return {};
        m_pOutput->SetSampleCounter(c.startCounter);
        return c.bDouble ? RenderCoefs<double>(p, frames, cutoff, q) : RenderCoefs<float>(p, frames, cutoff, q);
    }
};

// Lanes: below the lowest cutoff, two ordinary ones, above the highest.
std::array<double, 4> FixedCutoffs(int) { return {0.001, 0.25, 0.9, 1.5}; }
constexpr std::array<double, 4> kFixedQ = {0.707, 1.0, 4.0, 0.5};

std::array<double, 4> RisingCutoff(int frame)
{
    const double f = 0.1 + 0.005 * frame;
    return {f, f, f, f};
}

TEST_P(StreamBiquadCoefsRender, CoefficientsFollowTheLowPassFormulas)
{
    const SCoefsCase& c = GetParam();
    const auto got = RenderCoefs(c, 12, &FixedCutoffs, kFixedQ);
    ASSERT_EQ(12u, got.size());
    for (int lane = 0; lane < 4; ++lane) {
        const Coefs want = TableLowPass(FixedCutoffs(0)[lane], kFixedQ[lane], c.bDouble);
        for (int o = 0; o < 5; ++o)
            EXPECT_NEAR(want[o], got.back()[o][lane], Tolerance(c, want[o])) << "output " << o << " lane " << lane;
        if (c.bDouble)
            continue;
        const Coefs model = FloatComponentCoefs(FixedCutoffs(0)[lane], kFixedQ[lane]);
        for (int o = 0; o < 5; ++o)
            EXPECT_NEAR(model[o], got.back()[o][lane], 1e-6 * std::max(1.0, std::fabs(model[o])))
                << "output " << o << " lane " << lane;
    }
    // The clamped lanes give the coefficients of the bounds.
    const Coefs low = LowPass(std::nearbyint(0.01 * 16384) / 16384, kFixedQ[0]);
    EXPECT_NEAR(low[0], got.back()[0][0], Tolerance(c, low[0]));
}

// New values only in samples whose counter is a multiple of 4; zero before the first one.
TEST_P(StreamBiquadCoefsRender, OutputsChangeEveryFourthSampleAndHold)
{
    const SCoefsCase& c = GetParam();
    constexpr int kCount = 24;
    const auto got = RenderCoefs(c, kCount, &RisingCutoff, {1.0, 1.0, 1.0, 1.0});
    ASSERT_EQ(static_cast<size_t>(kCount), got.size());
    int updated = -1;
    for (int k = 0; k < kCount; ++k) {
        // The engine counts the sample before it runs it.
        if ((c.startCounter + k + 1) % 4 == 0)
            updated = k;
        const Coefs want = updated < 0 ? Coefs{0, 0, 0, 0, 0} : TableLowPass(RisingCutoff(updated)[0], 1.0, c.bDouble);
        for (int o = 0; o < 5; ++o)
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_NEAR(want[o], got[k][o][lane], Tolerance(c, want[o]))
                    << "frame " << k << " output " << o << " lane " << lane;
    }
}

INSTANTIATE_TEST_SUITE_P(Coefficients, StreamBiquadCoefsRender, ::testing::ValuesIn(kCoefsCases),
                         [](const ::testing::TestParamInfo<SCoefsCase>& info) { return info.param.pszName; });

// ---- the two together ---------------------------------------------------------------------------------

struct SChainCase {
    const char* pszName;
    WORD coefsId;
    WORD filterId;
    bool bDouble;
    double tolerance;      // against the recursion with the component's own coefficients
    double gainTolerance;  // of the settled step; the float reciprocal estimate shifts the DC gain
};

void PrintTo(const SChainCase& c, std::ostream* os) { *os << c.pszName; }

const SChainCase kChainCases[] = {
    {"Float", 41, 40, false, 1e-5, 0.05},
    {"Double", 1158, 1157, true, 1e-9, 1e-9},
};

class StreamBiquadChain : public StreamRenderFixture, public ::testing::WithParamInterface<SChainCase> {};

// The coefficient outputs drive the filter's inputs 1 to 5: an impulse after the coefficients have
// settled rings as the low-pass of the formulas, and a step settles at 1.
TEST_P(StreamBiquadChain, CoefficientsDriveTheFilter)
{
    const SChainCase& c = GetParam();
    CInstStreamFrame* pCoefs = AddById(c.coefsId);
    CInstStreamFrame* pFilter = AddById(c.filterId);
    ASSERT_TRUE(pCoefs && pFilter);
    for (int i = 0; i < 5; ++i)
        Connect(pCoefs->GetOutput(i), pFilter->GetInput(1 + i));
    Build({pFilter->GetOutput(0)});
    constexpr std::array<double, 4> kCutoff = {0.05, 0.2, 0.6, 0.9};
    constexpr std::array<double, 4> kQ = {0.707, 2.0, 0.5, 1.0};
    constexpr int kImpulseFrame = 8;
    auto feed = [&](BYTE* pBlock, int frame) {
        const double x = frame < 200 ? (frame == kImpulseFrame ? 1.0 : 0.0) : 1.0;
        if (c.bDouble) {
            PutLanes(pBlock, InputSlot(pFilter, 0), std::array<double, 4>{x, x, x, x});
            PutLanes(pBlock, InputSlot(pCoefs, 0), kCutoff);
            PutLanes(pBlock, InputSlot(pCoefs, 1), kQ);
        } else {
            const float xf = static_cast<float>(x);
            PutLanes(pBlock, InputSlot(pFilter, 0), std::array<float, 4>{xf, xf, xf, xf});
            PutLanes(pBlock, InputSlot(pCoefs, 0), std::array<float, 4>{0.05f, 0.2f, 0.6f, 0.9f});
            PutLanes(pBlock, InputSlot(pCoefs, 1), std::array<float, 4>{0.707f, 2.0f, 0.5f, 1.0f});
        }
    };
    std::vector<std::array<double, 4>> got;
    if (c.bDouble) {
        for (const auto& lanes : Collect<double>(pFilter, 0, 600, feed))
            got.push_back(lanes);
    } else {
        for (const auto& lanes : Collect<float>(pFilter, 0, 600, feed))
            got.push_back({lanes[0], lanes[1], lanes[2], lanes[3]});
    }
    ASSERT_EQ(600u, got.size());
    for (int lane = 0; lane < 4; ++lane) {
        const Coefs coefs = c.bDouble ? TableLowPass(kCutoff[lane], kQ[lane], true)
                                      : FloatComponentCoefs(kCutoff[lane], kQ[lane]);
        SBiquadLane<double> reference;
        for (int k = kImpulseFrame; k < 200; ++k) {
            const double want = reference.Step(k == kImpulseFrame ? 1.0 : 0.0, coefs);
            ASSERT_NEAR(want, got[k][lane], c.tolerance) << "frame " << k << " lane " << lane;
        }
        EXPECT_NEAR(1.0, got.back()[lane], c.gainTolerance) << lane;
    }
}

// A resonance of 0, below 0, NaN or never written (an unlinked input reads 0): the coefficients stay
// finite, nothing infinite reaches the filter, and once Q is valid again the filter forgets it and
// follows one that only ever saw the valid Q.
TEST_P(StreamBiquadChain, ResonanceAtOrBelowZeroIsHeldToAFloor)
{
    const SChainCase& c = GetParam();
    CInstStreamFrame* pCoefs[2] = {AddById(c.coefsId), AddById(c.coefsId)};
    CInstStreamFrame* pFilter[2] = {AddById(c.filterId), AddById(c.filterId)};
    for (int chain = 0; chain < 2; ++chain) {
        ASSERT_TRUE(pCoefs[chain] && pFilter[chain]);
        for (int i = 0; i < 5; ++i)
            Connect(pCoefs[chain]->GetOutput(i), pFilter[chain]->GetInput(1 + i));
    }
    Build({pFilter[0]->GetOutput(0), pFilter[1]->GetOutput(0)});
    // The last lane has the highest cutoff, where k is largest.
    constexpr std::array<double, 4> kCutoff = {0.05, 0.2, 0.6, 0.997};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct SBadQ {
        const char* pszName;
        std::array<double, 4> q;
        bool bWritten;
    };
    const SBadQ kBad[] = {{"zero, negative, NaN, -inf", {0.0, -1.0, nan, -inf}, true},
                          {"never written", {0, 0, 0, 0}, false}};
    // Silence at the end: the float filter's state near the highest cutoff carries rounding noise
    // far above 1e-6 while a signal flows, in both filters alike.
    constexpr int kBadFrames = 100, kSilentFrom = 1000, kFrames = 8000;
    for (const SBadQ& bad : kBad) {
        SCOPED_TRACE(bad.pszName);
        bool bFinite = true;
        double lastDifference = 0;
        auto put = [&](BYTE* pBlock, int offset, const std::array<double, 4>& v) {
            if (c.bDouble)
                PutLanes(pBlock, offset, v);
            else
                PutLanes(pBlock, offset, std::array<float, 4>{float(v[0]), float(v[1]), float(v[2]), float(v[3])});
        };
        auto get = [&](const BYTE* pBlock, int offset) {
            if (c.bDouble)
                return GetLanes<double>(pBlock, offset);
            const auto f = GetLanes<float>(pBlock, offset);
            return std::array<double, 4>{f[0], f[1], f[2], f[3]};
        };
        m_pOutput->m_before = [&](BYTE* pBlock, int frame) {
            const double x = frame < kSilentFrom ? Signal(ESignal::Noise, frame) : 0.0;
            for (int chain = 0; chain < 2; ++chain) {
                put(pBlock, InputSlot(pFilter[chain], 0), {x, x, x, x});
                put(pBlock, InputSlot(pCoefs[chain], 0), kCutoff);
            }
            put(pBlock, InputSlot(pCoefs[1], 1), {0.707, 0.707, 0.707, 0.707});
            if (frame >= kBadFrames)
                put(pBlock, InputSlot(pCoefs[0], 1), {0.707, 0.707, 0.707, 0.707});
            else if (bad.bWritten)
                put(pBlock, InputSlot(pCoefs[0], 1), bad.q);
            else
                put(pBlock, InputSlot(pCoefs[0], 1), {0, 0, 0, 0});
        };
        m_pOutput->m_after = [&](const BYTE* pBlock, int) {
            std::array<double, 4> out[2];
            for (int chain = 0; chain < 2; ++chain) {
                out[chain] = get(pBlock, OutputSlot(pFilter[chain], 0));
                for (double v : out[chain])
                    bFinite = bFinite && std::isfinite(v);
                for (int o = 0; o < 5; ++o)
                    for (double v : get(pBlock, OutputSlot(pCoefs[chain], o)))
                        bFinite = bFinite && std::isfinite(v);
            }
            lastDifference = 0;
            for (int lane = 0; lane < 4; ++lane)
                lastDifference = std::max(lastDifference, std::fabs(out[0][lane] - out[1][lane]));
        };
        Run(kFrames);
        EXPECT_TRUE(bFinite);
        EXPECT_LT(lastDifference, 1e-6);
    }
    m_pOutput->m_before = nullptr;
    m_pOutput->m_after = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Chains, StreamBiquadChain, ::testing::ValuesIn(kChainCases),
                         [](const ::testing::TestParamInfo<SChainCase>& info) { return info.param.pszName; });

} // namespace
