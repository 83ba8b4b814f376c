// The ramp, rounding, selection and table sine and tangent rendered through the engine: the ramp's
// phase, wrap and sync against a lane model, the four rounding modes of both precisions against the
// C library over halves, zeros, NaN and values at and past the 32-bit range, the selection's zero
// test, and the table reads against the tables and the functions they sample.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "asm/WaveTables.h"
#include "components/stream/StreamShaping.h"
#include "StreamRenderRig.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"

using namespace streamrender_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTwoPi = 6.283185307179586476925286766559;

// ---- ramp -----------------------------------------------------------------------------------------

// One lane of the ramp's code: the output is the phase before the step.
struct SRampLane {
    float cnt = 0;
    bool prev = false;
    float Step(float freq, bool sync)
    {
        const float p = sync && !prev ? 0.0f : cnt;
        prev = sync;
        float s = p + freq * 0.5f;
        if (!(s < 1.0f))
            s = s - 1.0f;
        cnt = s;
        return p;
    }
};

class StreamShapingRender : public StreamRenderFixture {};

TEST_F(StreamShapingRender, RampStepsWrapsAndRestartsOnARisingSync)
{
    CInstStreamFrame* p = AddById(32);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->GetCodeModule());
    ASSERT_FALSE(p->GetCodeModule()->m_failed);
    Build({p->GetOutput(0)});
    // Lane 0: a quarter of the rate; lane 1: 2.2 (steps of 1.1); lane 2: a sync pulse at frame 3
    // held until 6, again at 9; lane 3: 0.3 with sync held high from the start.
    const std::array<float, 4> freq = {0.5f, 2.2f, 0.5f, 0.3f};
    auto sync = [](int k, int lane) {
        if (lane == 2)
            return (k >= 3 && k < 6) || k == 9;
        return lane == 3;
    };
    const int n = 12;
    const auto got = Collect<float>(p, 0, n, [&](BYTE* pBlock, int k) {
        PutLanes(pBlock, InputSlot(p, 0), freq);
        PutLanes(pBlock, InputSlot(p, 1), Masks(sync(k, 0), sync(k, 1), sync(k, 2), sync(k, 3)));
    });
    ASSERT_EQ(static_cast<size_t>(n), got.size());
    std::vector<OracleCase> cases;
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<double> f, sy, actual;
        for (int k = 0; k < n; ++k) {
            f.push_back(freq[lane]);
            sy.push_back(sync(k, lane) ? 1 : 0);
            actual.push_back(got[k][lane]);
        }
        cases.push_back(OracleCase("ramp", "ramp lane " + std::to_string(lane))
                            .Numbers("freq", f)
                            .Numbers("sync", sy)
                            .Numbers("actual", actual)
                            .Number("atol", 0)
                            .Number("rtol", 0));
    }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, cases));
    std::array<SRampLane, 4> model;
    for (int k = 0; k < n; ++k)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(model[lane].Step(freq[lane], sync(k, lane)), got[k][lane]) << "frame " << k << " lane " << lane;
    const std::vector<float> quarter = {0, 0.25f, 0.5f, 0.75f, 0, 0.25f};
    for (size_t k = 0; k < quarter.size(); ++k)
        EXPECT_EQ(quarter[k], got[k][0]) << k;
    // 2.2 wraps once per sample: 0, 0.1, 0.2, ...
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(0.1 * k, got[k][1], 1e-5) << k;
    // The rising edges restart lane 2; holding the sync does not.
    EXPECT_EQ(0.0f, got[3][2]);
    EXPECT_EQ(0.25f, got[4][2]);
    EXPECT_EQ(0.0f, got[9][2]);
}

// ---- rounding -------------------------------------------------------------------------------------

struct SRoundCase {
    WORD typeId;
    bool bDouble;
    ERoundMode mode;
    const char* pszKey;
    const char* pszNumpy;
};

void PrintTo(const SRoundCase& c, std::ostream* os) { *os << c.typeId; }

const SRoundCase kRoundCases[] = {
    {1106, false, ERoundMode::Floor, "CInstStreamRound:floor", "floor"},
    {1108, false, ERoundMode::Ceil, "CInstStreamRound:ceil", "ceil"},
    {1121, false, ERoundMode::Nearest, "CInstStreamRound:nearest", "rint"},
    {1122, false, ERoundMode::Trunc, "CInstStreamRound:trunc", "trunc"},
    {1105, true, ERoundMode::Floor, "CInstStreamRoundDouble:floor", "floor"},
    {1107, true, ERoundMode::Ceil, "CInstStreamRoundDouble:ceil", "ceil"},
    {523, true, ERoundMode::Nearest, "CInstStreamRoundDouble:nearest", "rint"},
    {1120, true, ERoundMode::Trunc, "CInstStreamRoundDouble:trunc", "trunc"},
};

template <class T> T Rounded(ERoundMode mode, T x)
{
    switch (mode) {
    case ERoundMode::Floor:
        return std::floor(x);
    case ERoundMode::Ceil:
        return std::ceil(x);
    case ERoundMode::Trunc:
        return std::trunc(x);
    case ERoundMode::Nearest:
        break;
    }
    return std::nearbyint(x);
}

// Halves both ways, signed zeros, NaN and infinities, the edges of the 32-bit range, the float
// whole-number edge 2^23 and the double one 2^52, and doubles between them with fractions.
const std::vector<double> kRoundInputs = {
    -1.5,         -0.5,          0.5,           1.5,          2.5,           -2.5,         0.0,
    -0.0,         0.4,           -0.4,          1e-30,        -1e-30,        kNaN,         kInf,
    -kInf,        3e9,           -3e9,          2147483647.0, 2147483648.0,  -2147483648.0, -2147483649.0,
    2147483647.5, -2147483648.5, 1073741823.75, 1073741824.5, 8388607.5,     8388608.0,    8388609.0,
    -8388607.5,   16777217.0,    1e20,          -1e20,        3e9 + 0.5,     -3e9 - 0.25,  4503599627370495.5,
    -4503599627370495.5,         4503599627370496.0,          4503599627370497.0,          -9007199254740993.0,
    123456789012.7,              -98765432109.3,
};

class StreamRoundRender : public StreamRenderFixture, public ::testing::WithParamInterface<SRoundCase> {
protected:
    template <class T> void Check(const SRoundCase& c)
    {
        CInstStreamFrame* p = AddById(c.typeId);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.typeId, p->GetTypeId());
        ASSERT_NE(nullptr, p->GetCodeModule());
        ASSERT_FALSE(p->GetCodeModule()->m_failed);
        EXPECT_NE(nullptr, FindCachedCodeModule(c.pszKey, false));
        Build({p->GetOutput(0)});
        if (HasFatalFailure())
            return;
        const int n = static_cast<int>((kRoundInputs.size() + 3) / 4);
        auto input = [](int k, int lane) {
            const size_t i = static_cast<size_t>(k * 4 + lane);
            return T(i < kRoundInputs.size() ? kRoundInputs[i] : 0.0);
        };
        const auto got = Collect<T>(p, 0, n, [&](BYTE* pBlock, int k) {
            PutLanes(pBlock, InputSlot(p, 0), std::array<T, 4>{input(k, 0), input(k, 1), input(k, 2), input(k, 3)});
        });
        ASSERT_EQ(static_cast<size_t>(n), got.size());
        std::vector<double> inputs, actual;
        for (int k = 0; k < n; ++k)
            for (int lane = 0; lane < 4; ++lane) {
                inputs.push_back(input(k, lane));
                actual.push_back(got[k][lane]);
            }
        TempDir dir;
        EXPECT_EQ("", RunStreamOracle(dir, {OracleCase("ufunc", c.pszKey)
                                                .Text("function", c.pszNumpy)
                                                .Text("dtype", c.bDouble ? "float64" : "float32")
                                                .Numbers("input", inputs)
                                                .Numbers("actual", actual)
                                                .Number("atol", 0)
                                                .Number("rtol", 0)}));
        for (int k = 0; k < n; ++k)
            for (int lane = 0; lane < 4; ++lane) {
                const T x = input(k, lane);
                const T want = Rounded(c.mode, x);
                if (std::isnan(want))
                    EXPECT_TRUE(std::isnan(got[k][lane])) << "input " << x;
                else
                    EXPECT_EQ(want, got[k][lane]) << std::setprecision(20) << "input " << x;
            }
    }
};

TEST_P(StreamRoundRender, EqualsTheLibraryRoundingEverywhere)
{
    if (GetParam().bDouble)
        Check<double>(GetParam());
    else
        Check<float>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shaping, StreamRoundRender, ::testing::ValuesIn(kRoundCases),
                         [](const ::testing::TestParamInfo<SRoundCase>& info) {
                             return "Id" + std::to_string(info.param.typeId);
                         });

// An id the table does not know rounds to nearest, under the nearest key.
TEST(StreamRoundModes, UnknownIdsRoundToNearest)
{
    EXPECT_EQ(ERoundMode::Nearest, CInstStreamRound::GetMode(523));
    EXPECT_EQ(CString("CInstStreamRound:nearest"), CInstStreamRound::GetCacheKey(523));
    EXPECT_EQ(ERoundMode::Nearest, CInstStreamRoundDouble::GetMode(1121));
    EXPECT_EQ(CString("CInstStreamRoundDouble:floor"), CInstStreamRoundDouble::GetCacheKey(1105));
}

// ---- selection ------------------------------------------------------------------------------------

TEST_F(StreamShapingRender, SelectTakesTheSecondInputWhereTheLaneIsNotZero)
{
    CInstStreamFrame* pFloat = AddById(1139);
    CInstStreamFrame* pDouble = AddById(1140);
    ASSERT_TRUE(pFloat && pDouble);
    ASSERT_TRUE(pFloat->GetCodeModule() && pDouble->GetCodeModule());
    ASSERT_FALSE(pFloat->GetCodeModule()->m_failed);
    ASSERT_FALSE(pDouble->GetCodeModule()->m_failed);
    Build({pFloat->GetOutput(0), pDouble->GetOutput(0)});
    // Frame by frame the condition lanes as bits: true, 0, -0.0, 1.0; then NaN bits, 0, 2.0, -0.0.
    const std::array<std::array<uint32_t, 4>, 2> conds = {{
        {0xffffffffu, 0u, 0x80000000u, 0x3f800000u},
        {0x7fc00000u, 0u, 0x40000000u, 0x80000000u},
    }};
    const std::array<bool, 8> takesSecond = {true, false, false, true, true, false, true, false};
    const std::array<double, 4> a = {1.0, 2.0, 3.0, 4.0};
    const std::array<double, 4> b = {-10.0, -20.0, -30.0, -40.0};
    std::vector<std::array<float, 4>> f;
    std::vector<std::array<double, 4>> d;
    m_pOutput->m_before = [&](BYTE* pBlock, int k) {
        PutLanes(pBlock, InputSlot(pFloat, 0), std::array<float, 4>{1, 2, 3, 4});
        PutLanes(pBlock, InputSlot(pFloat, 1), std::array<float, 4>{-10, -20, -30, -40});
        PutLanes(pBlock, InputSlot(pDouble, 0), a);
        PutLanes(pBlock, InputSlot(pDouble, 1), b);
        PutLanes(pBlock, InputSlot(pFloat, 2), conds[k]);
        PutLanes(pBlock, InputSlot(pDouble, 2), conds[k]);
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        f.push_back(GetLanes<float>(pBlock, OutputSlot(pFloat, 0)));
        d.push_back(GetLanes<double>(pBlock, OutputSlot(pDouble, 0)));
    };
    Run(2);
    ASSERT_EQ(2u, f.size());
    for (int k = 0; k < 2; ++k)
        for (int lane = 0; lane < 4; ++lane) {
            const bool second = takesSecond[k * 4 + lane];
            EXPECT_EQ(second ? b[lane] : a[lane], f[k][lane]) << "float frame " << k << " lane " << lane;
            EXPECT_EQ(second ? b[lane] : a[lane], d[k][lane]) << "double frame " << k << " lane " << lane;
        }
}

// ---- table sine and tangent -----------------------------------------------------------------------

struct STableCase {
    WORD typeId;
    bool bDouble;
    bool bTangent;
};

void PrintTo(const STableCase& c, std::ostream* os) { *os << c.typeId; }

class StreamTableRender : public StreamRenderFixture, public ::testing::WithParamInterface<STableCase> {
protected:
    template <class T> void Check(const STableCase& c)
    {
        CInstStreamFrame* p = AddById(c.typeId);
        ASSERT_NE(nullptr, p);
        ASSERT_NE(nullptr, p->GetCodeModule());
        ASSERT_FALSE(p->GetCodeModule()->m_failed);
        Build({p->GetOutput(0)});
        if (HasFatalFailure())
            return;
        const std::array<std::array<double, 4>, 3> phases = {{
            {0.25, 1.25, 0.0, 0.125},
            {-0.75, 0.1, 3.0 + 1.0 / 3.0, 0.6},
            {12345.678, -2.2, 0.999, 1e-6},
        }};
        const auto got = Collect<T>(p, 0, 3, [&](BYTE* pBlock, int k) {
            const auto& v = phases[k];
            PutLanes(pBlock, InputSlot(p, 0), std::array<T, 4>{T(v[0]), T(v[1]), T(v[2]), T(v[3])});
        });
        ASSERT_EQ(3u, got.size());
        const T* pSine = static_cast<const T*>(GetWaveTable(c.bDouble ? "dsine" : "sine"));
        const T* pCosine = static_cast<const T*>(GetWaveTable(c.bDouble ? "dcosine" : "cosine"));
        ASSERT_TRUE(pSine && pCosine);
        // numpy's sin or tan of the angle of the rounded index; the tangent leaves out the lanes at
        // a quarter and three quarters, where the table's cosine entry is 0 or nearly so.
        std::vector<double> inputs, actual;
        for (int k = 0; k < 3; ++k)
            for (int lane = 0; lane < 4; ++lane) {
                const T x = T(phases[k][lane]);
                const int index = static_cast<int>(std::nearbyint(x * T(65536))) & 65535;
                if (c.bTangent && (index == 16384 || index == 49152))
                    continue;
                inputs.push_back(x);
                actual.push_back(got[k][lane]);
            }
        TempDir dir;
        EXPECT_EQ("", RunStreamOracle(dir, {OracleCase("table", std::to_string(c.typeId))
                                                .Text("function", c.bTangent ? "tan" : "sin")
                                                .Text("dtype", c.bDouble ? "float64" : "float32")
                                                .Numbers("input", inputs)
                                                .Numbers("actual", actual)
                                                .Number("atol", c.bDouble ? 1e-13 : 2e-7)
                                                .Number("rtol", c.bDouble ? 1e-12 : 1e-6)}));
        for (int k = 0; k < 3; ++k)
            for (int lane = 0; lane < 4; ++lane) {
                const T x = T(phases[k][lane]);
                const int index = static_cast<int>(std::nearbyint(x * T(65536))) & 65535;
                const double angle = kTwoPi * index / 65536.0;
                const T value = got[k][lane];
                if (!c.bTangent) {
                    EXPECT_EQ(pSine[index], value) << "frame " << k << " lane " << lane;
                    EXPECT_NEAR(std::sin(angle), value, c.bDouble ? 1e-12 : 1e-6);
                    continue;
                }
                // The x87 unit divides at extended precision and rounds once on the store.
                const T want = static_cast<T>(static_cast<long double>(pSine[index]) / pCosine[index]);
                EXPECT_EQ(want, value) << "frame " << k << " lane " << lane;
                if (std::fabs(std::cos(angle)) > 1e-3) {
                    // tan, not its reciprocal.
                    const double t = std::tan(angle);
                    EXPECT_NEAR(t, value, std::fabs(t) * (c.bDouble ? 1e-9 : 1e-4) + 1e-6)
                        << "frame " << k << " lane " << lane;
                }
            }
        // 0.25 and 1.25 read entry 16,384.
        EXPECT_EQ(got[0][0], got[0][1]);
        if (!c.bTangent) {
            EXPECT_EQ(pSine[16384], got[0][0]);
        }
    }
};

TEST_P(StreamTableRender, ReadsTheTablesAtTheRoundedIndex)
{
    if (GetParam().bDouble)
        Check<double>(GetParam());
    else
        Check<float>(GetParam());
}

const STableCase kTableCases[] = {{42, false, false}, {1145, true, false}, {44, false, true}, {1147, true, true}};

INSTANTIATE_TEST_SUITE_P(Shaping, StreamTableRender, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<STableCase>& info) {
                             return "Id" + std::to_string(info.param.typeId);
                         });

} // namespace
