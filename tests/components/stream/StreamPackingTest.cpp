// Packing, unpacking, the precision conversions and the float-array read rendered through the
// engine: which lanes move where, which bytes of an output are left alone, rounding to float, and
// the array table's index wrap, half-to-even rounding and kept tail.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "asm/CodeModule.h"
#include "components/stream/StreamPacking.h"
#include "StreamRenderRig.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"

using namespace streamrender_test;

namespace {

class StreamPackingRender : public StreamRenderFixture {};

// Lane 0 of input k becomes lane k; the other input lanes carry values that must not show.
TEST_F(StreamPackingRender, PackTakesLaneZeroOfEachInput)
{
    CInstStreamFrame* pFloat = AddBuilt(205);
    CInstStreamFrame* pDouble = AddBuilt(1130);
    ASSERT_TRUE(pFloat && pDouble);
    Build({pFloat->GetOutput(0), pDouble->GetOutput(0)});
    std::array<float, 4> f{};
    std::array<double, 4> d{};
    m_pOutput->m_before = [&](BYTE* pBlock, int) {
        for (int k = 0; k < 4; ++k) {
            const float v = float(k + 1);
            PutLanes(pBlock, InputSlot(pFloat, k), std::array<float, 4>{v, 90 + v, 80 + v, 70 + v});
            PutLanes(pBlock, InputSlot(pDouble, k), std::array<double, 4>{v, 90 + v, 80 + v, 70 + v});
        }
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        f = GetLanes<float>(pBlock, OutputSlot(pFloat, 0));
        d = GetLanes<double>(pBlock, OutputSlot(pDouble, 0));
    };
    Run(1);
    EXPECT_EQ((std::array<float, 4>{1, 2, 3, 4}), f);
    EXPECT_EQ((std::array<double, 4>{1, 2, 3, 4}), d);
}

// Output k carries lane k in lane 0; the float outputs are zero elsewhere, and the Double outputs'
// doubles 2 and 3 are never written.
TEST_F(StreamPackingRender, UnpackSpreadsTheLanes)
{
    CInstStreamFrame* pFloat = AddBuilt(206);
    CInstStreamFrame* pDouble = AddBuilt(1131);
    ASSERT_TRUE(pFloat && pDouble);
    ASSERT_EQ(4, pFloat->GetOutputCount());
    ASSERT_EQ(4, pDouble->GetOutputCount());
    Build({pFloat->GetOutput(0), pFloat->GetOutput(1), pFloat->GetOutput(2), pFloat->GetOutput(3),
           pDouble->GetOutput(0), pDouble->GetOutput(1), pDouble->GetOutput(2), pDouble->GetOutput(3)});
    constexpr double kMark = 99.0;
    std::array<std::array<float, 4>, 4> f{};
    std::array<std::array<double, 4>, 4> d{};
    m_pOutput->m_before = [&](BYTE* pBlock, int) {
        PutLanes(pBlock, InputSlot(pFloat, 0), std::array<float, 4>{1, 2, 3, 4});
        PutLanes(pBlock, InputSlot(pDouble, 0), std::array<double, 4>{1, 2, 3, 4});
        for (int k = 0; k < 4; ++k)
            PutLanes(pBlock, OutputSlot(pDouble, k), std::array<double, 4>{kMark, kMark, kMark, kMark});
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        for (int k = 0; k < 4; ++k) {
            f[k] = GetLanes<float>(pBlock, OutputSlot(pFloat, k));
            d[k] = GetLanes<double>(pBlock, OutputSlot(pDouble, k));
        }
    };
    Run(1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ((std::array<float, 4>{float(k + 1), 0, 0, 0}), f[k]) << k;
    EXPECT_EQ((std::array<float, 4>{3, 0, 0, 0}), f[2]);
    const std::array<std::array<double, 4>, 4> wantDouble = {{
        {1, 2, kMark, kMark},
        {2, 1, kMark, kMark},
        {3, 4, kMark, kMark},
        {4, 3, kMark, kMark},
    }};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(wantDouble[k], d[k]) << k;
}

// Float lanes widen exactly; double lanes round to the nearest float (ties to even), overflow to
// infinity and keep NaN.
TEST_F(StreamPackingRender, PrecisionConversionsRoundLikeTheIeeeCast)
{
    CInstStreamFrame* pToDouble = AddBuilt(520);
    CInstStreamFrame* pToStream = AddBuilt(521);
    ASSERT_TRUE(pToDouble && pToStream);
    Build({pToDouble->GetOutput(0), pToStream->GetOutput(0)});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::array<std::array<double, 4>, 2> doubles = {{
        {0.1, 1.0 / 3.0, 16777217.0, -2.5e-40},
        {1e300, -1e300, nan, -0.0},
    }};
    const std::array<std::array<float, 4>, 2> floats = {{
        {0.1f, -3.75f, 1e-42f, std::numeric_limits<float>::max()},
        {std::numeric_limits<float>::infinity(), -0.0f, 123456.789f, 7.0f},
    }};
    std::vector<std::array<double, 4>> widened;
    std::vector<std::array<float, 4>> narrowed;
    m_pOutput->m_before = [&](BYTE* pBlock, int k) {
        PutLanes(pBlock, InputSlot(pToDouble, 0), floats[k]);
        PutLanes(pBlock, InputSlot(pToStream, 0), doubles[k]);
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        widened.push_back(GetLanes<double>(pBlock, OutputSlot(pToDouble, 0)));
        narrowed.push_back(GetLanes<float>(pBlock, OutputSlot(pToStream, 0)));
    };
    Run(2);
    ASSERT_EQ(2u, widened.size());
    for (int k = 0; k < 2; ++k)
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(static_cast<double>(floats[k][lane]), widened[k][lane]) << k << " " << lane;
            const double x = doubles[k][lane];
            if (std::isnan(x)) {
                EXPECT_TRUE(std::isnan(narrowed[k][lane]));
                continue;
            }
            const float want = std::fabs(x) > std::numeric_limits<float>::max()
                                   ? std::copysign(std::numeric_limits<float>::infinity(), float(x))
                                   : static_cast<float>(x);
            EXPECT_EQ(want, narrowed[k][lane]) << k << " " << lane;
            EXPECT_EQ(std::signbit(want), std::signbit(narrowed[k][lane])) << k << " " << lane;
        }
    std::vector<double> inputs, actual;
    for (int k = 0; k < 2; ++k)
        for (int lane = 0; lane < 4; ++lane) {
            inputs.push_back(doubles[k][lane]);
            actual.push_back(narrowed[k][lane]);
        }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, {OracleCase("ufunc", "double to stream")
                                            .Text("function", "float32")
                                            .Text("dtype", "float32")
                                            .Numbers("input", inputs)
                                            .Numbers("actual", actual)
                                            .Number("atol", 0)
                                            .Number("rtol", 0)}));
    EXPECT_EQ(0.1f, narrowed[0][0]);
    EXPECT_EQ(16777216.0f, narrowed[0][2]);
}

// ---- float-array read -----------------------------------------------------------------------------

class StreamArrayReadRender : public StreamPackingRender {
protected:
    void SetUp() override
    {
        StreamPackingRender::SetUp();
        m_pRead = dynamic_cast<CInstStreamFloatArrayRead*>(AddBuilt(1129));
        ASSERT_NE(nullptr, m_pRead);
        m_pSource = AddProbe();
        Connect(m_pSource->GetOutput(1), m_pRead->GetInput(0));
        Build({m_pRead->GetOutput(0)});
    }
    std::array<float, 4> Read(const std::array<float, 4>& index)
    {
        const auto got = Collect<float>(m_pRead, 0, 1,
                                        [&](BYTE* pBlock, int) { PutLanes(pBlock, InputSlot(m_pRead, 1), index); });
        return got.empty() ? std::array<float, 4>{} : got.back();
    }
    CInstStreamFloatArrayRead* m_pRead = nullptr;
    CProbe* m_pSource = nullptr;
};

TEST_F(StreamArrayReadRender, IndexWrapsAndRoundsHalvesToEven)
{
    for (int i = 0; i < CInstStreamFloatArrayRead::kTableSize + 100; ++i)
        m_pSource->m_array.push_back(float(i) * 0.5f + 1.0f);
    m_pRead->Init();
    EXPECT_EQ((std::array<float, 4>{1.0f, 1024.5f, 2.0f, 2.5f}), Read({2048.0f, -1.0f, 2.5f, 3.4f}));
    EXPECT_EQ((std::array<float, 4>{1.5f, 2.0f, 1.0f, 1024.0f}), Read({0.5001f, 1.5f, 4096.0f, 2045.6f}));
}

// A trigger at any input copies the array again; a shorter array leaves the tail, an empty one or
// none changes nothing.
TEST_F(StreamArrayReadRender, TriggersRefillAndShortArraysKeepTheTail)
{
    m_pSource->m_array = {10, 11, 12, 13, 14};
    m_pRead->Init();
    EXPECT_EQ((std::array<float, 4>{10, 11, 14, 0}), Read({0, 1, 4, 5}));
    m_pSource->m_array = {20, 21};
    m_pRead->L2R_TriggerId(m_pRead->NewTriggerId(), 1);
    EXPECT_EQ((std::array<float, 4>{20, 21, 12, 14}), Read({0, 1, 2, 4}));
    m_pSource->m_array.clear();
    m_pRead->L2R_TriggerId(m_pRead->NewTriggerId(), 0);
    EXPECT_EQ((std::array<float, 4>{20, 21, 12, 14}), Read({0, 1, 2, 4}));
    EXPECT_EQ(20.0f, m_pRead->GetTable()[0]);
}

} // namespace
