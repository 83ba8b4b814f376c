// Stream maths, comparison and cosine rendered through the engine: every id builds as its current
// id, runs the operation it names lane by lane (NaN, infinity and division by zero as the SSE unit
// gives them) and has its own cache entry per operation and precision.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "asm/WaveTables.h"
#include "components/stream/StreamMaths.h"
#include "StreamRenderRig.h"

using namespace streamrender_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class EOp { Add, Sub, Mul, Div, Min, Max, Rcp, Abs, Inv, Sqrt, Lt, Lte, Gt, Gte, Eq };

bool IsCompare(EOp op) { return op >= EOp::Lt; }
bool IsUnary(EOp op) { return op >= EOp::Rcp && op <= EOp::Sqrt; }

// The SSE result of one lane: min and max give the second operand when either is a NaN.
template <class T> T Apply(EOp op, T a, T b)
{
    switch (op) {
    case EOp::Add:
        return a + b;
    case EOp::Sub:
        return a - b;
    case EOp::Mul:
        return a * b;
    case EOp::Div:
        return a / b;
    case EOp::Min:
        return a < b ? a : b;
    case EOp::Max:
        return a > b ? a : b;
    case EOp::Rcp:
        return T(1) / a;
    case EOp::Abs:
        return std::fabs(a);
    case EOp::Inv:
        return T(0) - a;
    case EOp::Sqrt:
        return std::sqrt(a);
    default:
        return 0;
    }
}

bool Holds(EOp op, double a, double b)
{
    switch (op) {
    case EOp::Lt:
        return a < b;
    case EOp::Lte:
        return a <= b;
    case EOp::Gt:
        return !(a <= b);
    case EOp::Gte:
        return !(a < b);
    default:
        return a == b;
    }
}

struct SOpCase {
    WORD typeId;
    WORD builtAs;
    EOp op;
    bool bDouble;
    const char* pszKey;
};

void PrintTo(const SOpCase& c, std::ostream* os) { *os << c.typeId; }

const SOpCase kOpCases[] = {
    {15, 15, EOp::Add, false, "CInstStreamMath:add"},
    {298, 15, EOp::Add, false, "CInstStreamMath:add"},
    {295, 295, EOp::Sub, false, "CInstStreamMath:sub"},
    {297, 295, EOp::Sub, false, "CInstStreamMath:sub"},
    {20, 20, EOp::Mul, false, "CInstStreamMath:mul"},
    {78, 20, EOp::Mul, false, "CInstStreamMath:mul"},
    {294, 294, EOp::Div, false, "CInstStreamMath:div"},
    {296, 294, EOp::Div, false, "CInstStreamMath:div"},
    {86, 86, EOp::Min, false, "CInstStreamMath:min"},
    {307, 86, EOp::Min, false, "CInstStreamMath:min"},
    {85, 85, EOp::Max, false, "CInstStreamMath:max"},
    {308, 85, EOp::Max, false, "CInstStreamMath:max"},
    {38, 38, EOp::Rcp, false, "CInstStreamMath:rcp"},
    {1133, 1133, EOp::Abs, false, "CInstStreamMath:abs"},
    {1135, 1135, EOp::Inv, false, "CInstStreamMath:inv"},
    {1137, 1137, EOp::Sqrt, false, "CInstStreamMath:sqrt"},
    {522, 522, EOp::Add, true, "CInstStreamMathDouble:add"},
    {524, 524, EOp::Sub, true, "CInstStreamMathDouble:sub"},
    {525, 525, EOp::Mul, true, "CInstStreamMathDouble:mul"},
    {1114, 1114, EOp::Div, true, "CInstStreamMathDouble:div"},
    {1118, 1118, EOp::Min, true, "CInstStreamMathDouble:min"},
    {1119, 1119, EOp::Max, true, "CInstStreamMathDouble:max"},
    {1132, 1132, EOp::Rcp, true, "CInstStreamMathDouble:rcp"},
    {1134, 1134, EOp::Abs, true, "CInstStreamMathDouble:abs"},
    {1136, 1136, EOp::Inv, true, "CInstStreamMathDouble:inv"},
    {1138, 1138, EOp::Sqrt, true, "CInstStreamMathDouble:sqrt"},
    {318, 318, EOp::Lt, false, "CInstStreamCompare:lt"},
    {322, 318, EOp::Lt, false, "CInstStreamCompare:lt"},
    {319, 319, EOp::Lte, false, "CInstStreamCompare:lte"},
    {323, 319, EOp::Lte, false, "CInstStreamCompare:lte"},
    {320, 320, EOp::Gt, false, "CInstStreamCompare:gt"},
    {324, 320, EOp::Gt, false, "CInstStreamCompare:gt"},
    {321, 321, EOp::Gte, false, "CInstStreamCompare:gte"},
    {325, 321, EOp::Gte, false, "CInstStreamCompare:gte"},
    {1123, 1123, EOp::Eq, false, "CInstStreamCompare:eq"},
    {1125, 1125, EOp::Lt, true, "CInstStreamCompareDouble:lt"},
    {1126, 1126, EOp::Lte, true, "CInstStreamCompareDouble:lte"},
    {1127, 1127, EOp::Gt, true, "CInstStreamCompareDouble:gt"},
    {1128, 1128, EOp::Gte, true, "CInstStreamCompareDouble:gte"},
    {1124, 1124, EOp::Eq, true, "CInstStreamCompareDouble:eq"},
};

// Frame by frame the operand lanes: ordinary values, equal operands, signs and zeros, NaN and
// infinity on either side.
const std::array<std::array<double, 4>, 4> kA = {{
    {3.5, -2.0, 0.25, 7.0},
    {2.0, 2.0, -0.0, -9.0},
    {kNaN, 1.0, kInf, 4.0},
    {-kInf, 0.0, 16.0, 1e-30},
}};
const std::array<std::array<double, 4>, 4> kB = {{
    {1.25, 0.0, -0.5, 7.0},
    {2.0, 3.0, 0.0, -9.5},
    {1.0, kNaN, 2.0, kInf},
    {3.0, 0.0, -16.0, 2.0},
}};

template <class T> std::array<T, 4> Lanes(const std::array<double, 4>& v)
{
    return {T(v[0]), T(v[1]), T(v[2]), T(v[3])};
}

class StreamMathsRender : public StreamRenderFixture, public ::testing::WithParamInterface<SOpCase> {
protected:
    template <class T> void Check(const SOpCase& c)
    {
        CInstStreamFrame* p = AddById(c.typeId);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.builtAs, p->GetTypeId());
        ASSERT_NE(nullptr, p->GetCodeModule());
        ASSERT_FALSE(p->GetCodeModule()->m_failed);
        EXPECT_NE(nullptr, FindCachedCodeModule(c.pszKey, false));
        ASSERT_EQ(IsUnary(c.op) ? 1 : 2, p->GetInputCount());
        Build({p->GetOutput(0)});
        if (HasFatalFailure())
            return;
        const int aSlot = InputSlot(p, 0);
        const int bSlot = IsUnary(c.op) ? -1 : InputSlot(p, 1);
        auto feed = [&](BYTE* pBlock, int k) {
            PutLanes(pBlock, aSlot, Lanes<T>(kA[k]));
            if (bSlot >= 0)
                PutLanes(pBlock, bSlot, Lanes<T>(kB[k]));
        };
        const int n = static_cast<int>(kA.size());
        if (IsCompare(c.op)) {
            const auto got = Collect<int>(p, 0, n, feed);
            ASSERT_EQ(kA.size(), got.size());
            for (int k = 0; k < n; ++k)
                for (int lane = 0; lane < 4; ++lane) {
                    const T a = T(kA[k][lane]), b = T(kB[k][lane]);
                    EXPECT_EQ(Holds(c.op, a, b) ? -1 : 0, got[k][lane]) << "frame " << k << " lane " << lane;
                }
            return;
        }
        const auto got = Collect<T>(p, 0, n, feed);
        ASSERT_EQ(kA.size(), got.size());
        for (int k = 0; k < n; ++k)
            for (int lane = 0; lane < 4; ++lane) {
                const T want = Apply<T>(c.op, T(kA[k][lane]), T(kB[k][lane]));
                const T value = got[k][lane];
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(value)) << "frame " << k << " lane " << lane << ": " << value;
                } else if (c.op == EOp::Rcp && !c.bDouble && std::isfinite(want) && want != 0) {
                    // The packed estimate: about 12 bits.
                    EXPECT_NEAR(want, value, std::fabs(want) * 1.5 / 4096) << "frame " << k << " lane " << lane;
                } else {
                    EXPECT_EQ(want, value) << "frame " << k << " lane " << lane;
                    EXPECT_EQ(std::signbit(want), std::signbit(value)) << "frame " << k << " lane " << lane;
                }
            }
    }
};

TEST_P(StreamMathsRender, EveryLaneFollowsTheOperation)
{
    if (GetParam().bDouble)
        Check<double>(GetParam());
    else
        Check<float>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Maths, StreamMathsRender, ::testing::ValuesIn(kOpCases),
                         [](const ::testing::TestParamInfo<SOpCase>& info) {
                             return "Id" + std::to_string(info.param.typeId);
                         });

class StreamMathsEdges : public StreamRenderFixture {};

// The exact Double reciprocal against the float estimate, which is near but not exact.
TEST_F(StreamMathsEdges, DoubleReciprocalIsExactFloatIsAnEstimate)
{
    CInstStreamFrame* pFloat = AddById(38);
    CInstStreamFrame* pDouble = AddById(1132);
    ASSERT_TRUE(pFloat && pDouble);
    Build({pFloat->GetOutput(0), pDouble->GetOutput(0)});
    const std::array<double, 4> x = {2.0, 3.0, -7.0, 0.1};
    std::vector<std::array<float, 4>> f;
    std::vector<std::array<double, 4>> d;
    m_pOutput->m_before = [&](BYTE* pBlock, int) {
        PutLanes(pBlock, InputSlot(pFloat, 0), Lanes<float>(x));
        PutLanes(pBlock, InputSlot(pDouble, 0), x);
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        f.push_back(GetLanes<float>(pBlock, OutputSlot(pFloat, 0)));
        d.push_back(GetLanes<double>(pBlock, OutputSlot(pDouble, 0)));
    };
    Run(1);
    ASSERT_EQ(1u, f.size());
    bool anyInexact = false;
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(1.0 / x[lane], d[0][lane]) << lane;
        EXPECT_NEAR(1.0 / x[lane], f[0][lane], std::fabs(1.0 / x[lane]) * 1.5 / 4096) << lane;
        anyInexact = anyInexact || f[0][lane] != static_cast<float>(1.0 / x[lane]);
    }
    EXPECT_TRUE(anyInexact);
}

struct SCosCase {
    WORD typeId;
    bool bDouble;
};

void PrintTo(const SCosCase& c, std::ostream* os) { *os << c.typeId; }

class StreamCos1Render : public StreamRenderFixture, public ::testing::WithParamInterface<SCosCase> {
protected:
    template <class T> void Check()
    {
        CInstStreamFrame* p = AddById(GetParam().typeId);
        ASSERT_NE(nullptr, p);
        ASSERT_NE(nullptr, p->GetCodeModule());
        ASSERT_FALSE(p->GetCodeModule()->m_failed);
        Build({p->GetOutput(0)});
        if (HasFatalFailure())
            return;
        // Whole cycles, a quarter (index 16,384), beyond one cycle and negative phases.
        const std::array<std::array<double, 4>, 3> phases = {{
            {0.0, 0.25, 0.5, 0.75},
            {1.125, -0.5, 3.0 + 1.0 / 3.0, 0.1},
            {-2.25, 0.999, 12345.678, 1e-6},
        }};
        const auto got =
            Collect<T>(p, 0, 3, [&](BYTE* pBlock, int k) { PutLanes(pBlock, InputSlot(p, 0), Lanes<T>(phases[k])); });
        ASSERT_EQ(3u, got.size());
        const T* pCosine = static_cast<const T*>(GetWaveTable(GetParam().bDouble ? "dcosine" : "cosine"));
        ASSERT_NE(nullptr, pCosine);
        for (int k = 0; k < 3; ++k)
            for (int lane = 0; lane < 4; ++lane) {
                const T x = T(phases[k][lane]);
                const int index = static_cast<int>(std::nearbyint(x * T(65536))) & 65535;
                EXPECT_EQ(pCosine[index], got[k][lane]) << "frame " << k << " lane " << lane;
                EXPECT_NEAR(std::cos(2 * 3.14159265358979323846 * (index / 65536.0)), got[k][lane], 1e-6);
            }
        EXPECT_NEAR(0.0, got[0][1], 1e-6);
        EXPECT_NEAR(-1.0, got[0][2], 1e-6);
    }
};

TEST_P(StreamCos1Render, ReadsTheCosineTableWithoutInterpolation)
{
    if (GetParam().bDouble)
        Check<double>();
    else
        Check<float>();
}

const SCosCase kCosCases[] = {{43, false}, {1146, true}};

INSTANTIATE_TEST_SUITE_P(Maths, StreamCos1Render, ::testing::ValuesIn(kCosCases),
                         [](const ::testing::TestParamInfo<SCosCase>& info) {
                             return "Id" + std::to_string(info.param.typeId);
                         });

} // namespace
