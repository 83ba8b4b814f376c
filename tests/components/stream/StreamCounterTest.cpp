// The counters, the impulse, the glide and the dezips rendered through the engine: counts and
// resets in the component's own cell, the one-shot impulse, the 128-sample hops of the ramps
// against a lane-by-lane model, and the dezips' rate-dependent cells.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "asm/CodeModule.h"
#include "components/stream/StreamCounter.h"
#include "StreamRenderRig.h"

using namespace streamrender_test;

namespace {

constexpr WORD kFloatSourceId = 895;

// A component with one Float output that answers a settable value.
class CFloatSource : public CInst {
public:
    explicit CFloatSource(CInstCustom* pParent) : CInst(kFloatSourceId, pParent, nullptr) {}
    float R2L_GetFloat(DWORD id, int index) override
    {
        (void)id, (void)index;
        return m_value;
    }
    float m_value = 0;
};

void RegisterFloatSource()
{
    if (GetInstSymbol(kFloatSourceId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kFloatSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 6));
    p->AddOutput(1, kConnectorFloat, "", "");
}

class StreamCounterFixture : public StreamRenderFixture {
protected:
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        RegisterFloatSource();
    }
    CFloatSource* AddSource(CInst* pTo, int input, float value)
    {
        CFloatSource* p = Add<CFloatSource>();
        p->m_value = value;
        Connect(p->GetOutput(0), pTo->GetInput(input));
        return p;
    }
};

// ---- counters -------------------------------------------------------------------------------------

struct SCounterCase {
    const char* pszName;
    WORD typeId;
    bool bDouble;
};

void PrintTo(const SCounterCase& c, std::ostream* os) { *os << c.pszName; }

class StreamCounterRender : public StreamCounterFixture, public ::testing::WithParamInterface<SCounterCase> {
protected:
    template <class T> void CheckCounts()
    {
        CInstStreamFrame* p = AddById(GetParam().typeId);
        ASSERT_NE(nullptr, p);
        ASSERT_NE(nullptr, p->GetCodeModule());
        ASSERT_FALSE(p->GetCodeModule()->m_failed);
        Build({p->GetOutput(0)});
        if (HasFatalFailure())
            return;
        auto expectRun = [&](int nFrames, T first, const char* pszWhat) {
            const auto got = Collect<T>(p, 0, nFrames, nullptr);
            ASSERT_EQ(static_cast<size_t>(nFrames), got.size());
            for (int k = 0; k < nFrames; ++k)
                for (int lane = 0; lane < 4; ++lane)
                    ASSERT_EQ(first + T(k), got[k][lane]) << pszWhat << " frame " << k << " lane " << lane;
        };
        expectRun(10, 0, "start");
        // Triggers at other inputs are ignored.
        p->L2R_TriggerId(p->NewTriggerId(), 1);
        expectRun(5, 10, "after a foreign trigger");
        p->L2R_TriggerId(p->NewTriggerId(), 0);
        expectRun(7, 0, "after the reset");
        // The count belongs to the component, not to the data block: a rebuild keeps it.
        m_pOutput->Rebuild(m_synth.NewPassId());
        expectRun(3, 7, "after a rebuild");
    }
};

TEST_P(StreamCounterRender, CountsFromZeroAndRestartsOnReset)
{
    if (GetParam().bDouble)
        CheckCounts<double>();
    else
        CheckCounts<float>();
}

const SCounterCase kCounterCases[] = {{"Float", 343, false}, {"Double", 1144, true}};

INSTANTIATE_TEST_SUITE_P(Counters, StreamCounterRender, ::testing::ValuesIn(kCounterCases),
                         [](const ::testing::TestParamInfo<SCounterCase>& info) { return info.param.pszName; });

// Two counters count apart: each binds its own cell into its module copy.
TEST_F(StreamCounterFixture, CountersKeepTheirOwnCells)
{
    CInstStreamFrame* pA = AddById(343);
    CInstStreamFrame* pB = AddById(343);
    ASSERT_TRUE(pA && pB);
    Build({pA->GetOutput(0), pB->GetOutput(0)});
    Run(4);
    pB->L2R_TriggerId(pB->NewTriggerId(), 0);
    std::vector<float> a, b;
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        a.push_back(GetLanes<float>(pBlock, OutputSlot(pA, 0))[3]);
        b.push_back(GetLanes<float>(pBlock, OutputSlot(pB, 0))[3]);
    };
    Run(3);
    EXPECT_EQ((std::vector<float>{4, 5, 6}), a);
    EXPECT_EQ((std::vector<float>{0, 1, 2}), b);
}

// ---- impulse --------------------------------------------------------------------------------------

// 1.0 in every lane in the first sample after the data block is set up, then 0; again after a
// rebuild.
TEST_F(StreamCounterFixture, ImpulseFiresOncePerDataBlock)
{
    CInstStreamFrame* p = AddById(36);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->GetCodeModule());
    Build({p->GetOutput(0)});
    for (int round = 0; round < 2; ++round) {
        const auto got = Collect<float>(p, 0, 6, nullptr);
        ASSERT_EQ(6u, got.size());
        for (int k = 0; k < 6; ++k)
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(k == 0 ? 1.0f : 0.0f, got[k][lane])
                    << "round " << round << " frame " << k << " lane " << lane;
        m_pOutput->Rebuild(m_synth.NewPassId());
    }
}

// ---- glide and dezip ------------------------------------------------------------------------------

// One lane of the glide and dezip code, float op for float op.
struct SRampLane {
    float cnt = -1, prevIn = 0, step = 0, out = 0;

    float Step(bool bRecompute, float target, float length)
    {
        if (bRecompute) {
            const bool changed = !(prevIn == target);
            prevIn = target;
            const float d = target - out;
            const float l = cnt >= 0 ? length : 0.0f;
            float r = cnt - 128.0f;
            r = r > 0.0f ? r : 0.0f;
            const float newCnt = changed ? r + (l - r) : r + 0.0f;
            cnt = newCnt;
            const float div = newCnt > 128.0f ? newCnt : 128.0f;
            float s = newCnt > 0.0f ? d / div : 0.0f;
            s = (s + 1e-18f) - 1e-18f;
            step = s;
            if (s == 0.0f)
                out = out + d;
        }
        out = out + step;
        return out;
    }
};

using TargetFn = float (*)(int frame, int lane);

// Lane 0 steps to 1 at frame 300 and to -2 at 1500; lane 1 steps up at 0 (before the first hop);
// lane 2 steps to 4 at 1 and again at 200; lane 3 stays at 0.
float Steps(int k, int lane)
{
    switch (lane) {
    case 0:
        return k < 300 ? 0.0f : k < 1500 ? 1.0f : -2.0f;
    case 1:
        return 0.75f;
    case 2:
        return k < 1 ? 0.0f : k < 200 ? 4.0f : 0.5f;
    default:
        return 0.0f;
    }
}

struct SRampCase {
    const char* pszName;
    WORD typeId;
    std::array<float, 4> length;   // glide: the time stream; dezip: time in ms per lane (one value)
    float dezipMs;                  // dezip only; 0 leaves the time input unlinked
    int startCounter;
};

void PrintTo(const SRampCase& c, std::ostream* os) { *os << c.pszName; }

const SRampCase kRampCases[] = {
    {"GlideLong", 533, {1000, 1000, 1000, 1000}, 0, 0},
    {"GlideMixed", 533, {50, 128, 300, 2000}, 0, 127},
    {"GlideOffset", 533, {1000, 0, 777, 1000}, 0, 55},
    {"DezipDefault", 535, {}, 0, 0},
    {"DezipTenMs", 535, {}, 10, 127},
    {"DezipOldId", 534, {}, 5, 13},
};

constexpr int kRampFrames = 3000;

class StreamRampRender : public StreamCounterFixture, public ::testing::WithParamInterface<SRampCase> {};

TEST_P(StreamRampRender, EveryLaneFollowsTheHopRules)
{
    const SRampCase& c = GetParam();
    CInstStreamFrame* p = AddById(c.typeId);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->GetCodeModule());
    ASSERT_FALSE(p->GetCodeModule()->m_failed);
    const bool bDezip = c.typeId != 533;
    std::array<float, 4> length = c.length;
    if (bDezip) {
        EXPECT_EQ(535, p->GetTypeId());
        if (c.dezipMs != 0)
            AddSource(p, 1, c.dezipMs);
        p->Init();
        const float ms = c.dezipMs != 0 ? c.dezipMs : 40.0f;
        const float samples = 44100.0f * ms / 1000.0f;
        EXPECT_FLOAT_EQ(samples, static_cast<CInstStreamDezip*>(p)->GetRampSamples());
        length = {samples, samples, samples, samples};
    }
    Build({p->GetOutput(0)});
    m_pOutput->SetSampleCounter(c.startCounter);
    const int tSlot = InputSlot(p, 0);
    const int lSlot = bDezip ? -1 : InputSlot(p, 1);
    const auto got = Collect<float>(p, 0, kRampFrames, [&](BYTE* pBlock, int k) {
        PutLanes(pBlock, tSlot, std::array<float, 4>{Steps(k, 0), Steps(k, 1), Steps(k, 2), Steps(k, 3)});
        if (lSlot >= 0)
            PutLanes(pBlock, lSlot, length);
    });
    ASSERT_EQ(static_cast<size_t>(kRampFrames), got.size());
    SRampLane lanes[4];
    for (int k = 0; k < kRampFrames; ++k) {
        const bool bRecompute = (c.startCounter + k + 1) % 128 == 0;
        for (int lane = 0; lane < 4; ++lane) {
            const float want = lanes[lane].Step(bRecompute, Steps(k, lane), length[lane]);
            ASSERT_EQ(want, got[k][lane]) << "frame " << k << " lane " << lane;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ramps, StreamRampRender, ::testing::ValuesIn(kRampCases),
                         [](const ::testing::TestParamInfo<SRampCase>& info) { return info.param.pszName; });

// The ramp shapes themselves: the first change after start-up jumps; a later change with a glide
// time of 1,000 samples lands after eight hops (1,024 samples); below 128 it lands within one hop.
TEST_F(StreamCounterFixture, GlideJumpsFirstThenRampsInHops)
{
    CInstStreamFrame* p = AddById(533);
    ASSERT_NE(nullptr, p);
    Build({p->GetOutput(0)});
    // Frame k runs with counter k + 128, so frames 0, 128, 256 ... recompute.
    m_pOutput->SetSampleCounter(127);
    const int tSlot = InputSlot(p, 0), lSlot = InputSlot(p, 1);
    const auto got = Collect<float>(p, 0, 1400, [&](BYTE* pBlock, int k) {
        const float later = k < 128 ? 1.0f : 3.0f;
        PutLanes(pBlock, tSlot, std::array<float, 4>{1.0f, later, later, 1.0f});
        PutLanes(pBlock, lSlot, std::array<float, 4>{1000, 1000, 100, 1000});
    });
    ASSERT_EQ(1400u, got.size());
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(1.0f, got[0][lane]) << lane;
    // Lane 1: from frame 128 eight hops (1,024 samples) bring it to 3 by frame 1151; the next
    // recompute finds no length left and settles it exactly.
    EXPECT_GT(got[128][1], 1.0f);
    EXPECT_LT(got[1150][1], 3.0f);
    EXPECT_NEAR(3.0f, got[1151][1], 1e-5f);
    for (int k = 1152; k < 1400; ++k)
        ASSERT_EQ(3.0f, got[k][1]) << k;
    for (int k = 129; k < 1152; ++k)
        ASSERT_GT(got[k][1], got[k - 1][1]) << k;
    // Lane 2: a time of 100 reaches 3 by the end of its first hop and stays.
    EXPECT_NEAR(3.0f, got[255][2], 1e-5f);
    EXPECT_NEAR(got[255][2], got[1000][2], 1e-6f);
    // Lanes 0 and 3 never change after the jump.
    for (int k = 0; k < 1400; ++k)
        ASSERT_EQ(1.0f, got[k][0]) << k;
}

// The ramp length follows the rate: a trigger at the time input and a rate change both recompute it.
TEST_F(StreamCounterFixture, DezipTimeFollowsInputAndSampleRate)
{
    auto* p = dynamic_cast<CInstStreamDezip*>(AddById(535));
    ASSERT_NE(nullptr, p);
    p->Init();
    EXPECT_FLOAT_EQ(1764.0f, p->GetRampSamples());
    CFloatSource* pTime = AddSource(p, 1, 20.0f);
    p->L2R_TriggerId(p->NewTriggerId(), 1);
    EXPECT_FLOAT_EQ(882.0f, p->GetRampSamples());
    pTime->m_value = 0.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    EXPECT_FLOAT_EQ(882.0f, p->GetRampSamples());
    p->L2R_TriggerId(p->NewTriggerId(), 1);
    EXPECT_FLOAT_EQ(1764.0f, p->GetRampSamples());
    p->Attach(nullptr);
    ASSERT_TRUE(m_synth.SetSampleRate(48000.0f));
    EXPECT_FLOAT_EQ(1920.0f, p->GetRampSamples());
    p->Detach(nullptr);
    ASSERT_TRUE(m_synth.SetSampleRate(96000.0f));
    EXPECT_FLOAT_EQ(1920.0f, p->GetRampSamples());
}

// A time of 100 ms at 48 kHz moves by 1000 / 4,800,000 per sample: 0 to 0.5 in 2,400 samples, and
// down at the same rate. The output starts at the target.
TEST_F(StreamCounterFixture, FloatDezipMovesAtTheClampedStep)
{
    ASSERT_TRUE(m_synth.SetSampleRate(48000.0f));
    auto* p = dynamic_cast<CInstStreamFloatDezip*>(AddById(594));
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->GetCodeModule());
    ASSERT_FALSE(p->GetCodeModule()->m_failed);
    CFloatSource* pTarget = AddSource(p, 0, 0.25f);
    AddSource(p, 1, 100.0f);
    p->Init();
    const float step = 1000.0f / (48000.0f * 100.0f);
    EXPECT_FLOAT_EQ(step, p->GetPositiveStep());
    EXPECT_FLOAT_EQ(-step, p->GetNegativeStep());
    EXPECT_EQ(0.25f, p->GetTarget());
    Build({p->GetOutput(0)});
    for (const auto& lanes : Collect<float>(p, 0, 5, nullptr))
        for (float v : lanes)
            EXPECT_EQ(0.25f, v);
    // Restart the sound at 0, then head for 0.5.
    pTarget->m_value = 0.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    m_pOutput->Rebuild(m_synth.NewPassId());
    ASSERT_EQ(0.0f, Collect<float>(p, 0, 1, nullptr).at(0)[2]);
    pTarget->m_value = 0.5f;
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    const auto up = Collect<float>(p, 0, 2500, nullptr);
    ASSERT_EQ(2500u, up.size());
    for (int k = 0; k < 2390; ++k)
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_NEAR(step * static_cast<float>(k + 1), up[k][lane], 1e-4f) << "frame " << k << " lane " << lane;
    EXPECT_LT(up[2390][0], 0.5f);
    for (int k = 2410; k < 2500; ++k)
        ASSERT_EQ(0.5f, up[k][1]) << k;
    pTarget->m_value = 0.4f;
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    const auto down = Collect<float>(p, 0, 600, nullptr);
    ASSERT_EQ(600u, down.size());
    EXPECT_NEAR(0.5f - 100 * step, down[99][3], 1e-5f);
    EXPECT_EQ(0.4f, down[599][3]);
}

// Without an engine: no module, and the parameter and trigger operations leave the cells alone.
TEST_F(StreamCounterFixture, WithoutAnEngineNothingIsBuiltOrComputed)
{
    CInstCustom orphan(0, nullptr, nullptr, nullptr);
    for (WORD typeId : {343, 1144, 36, 533, 534, 535, 594}) {
        std::unique_ptr<CInst> p(CreateInstById(typeId, &orphan, nullptr));
        auto* pFrame = dynamic_cast<CInstStreamFrame*>(p.get());
        ASSERT_NE(nullptr, pFrame) << typeId;
        EXPECT_EQ(nullptr, pFrame->GetCodeModule()) << typeId;
        p->Init();
        for (int input = 0; input < 2; ++input)
            p->L2R_TriggerId(input + 1, input);
        if (auto* pDezip = dynamic_cast<CInstStreamDezip*>(p.get())) {
            EXPECT_EQ(0.0f, pDezip->GetRampSamples());
        }
        if (auto* pFloatDezip = dynamic_cast<CInstStreamFloatDezip*>(p.get())) {
            EXPECT_EQ(0.0f, pFloatDezip->GetPositiveStep());
        }
    }
}

} // namespace
