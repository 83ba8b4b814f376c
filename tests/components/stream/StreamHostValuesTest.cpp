// The host value and timing streams rendered through the engine while the test drives the host time
// store as the plug-in does: every lane follows the float or double copy, the playing stream is all
// ones or all zeros, and the sample position follows the main sound process's frame field, holds
// while stopped, moves to a new main process, reads 0 without one, and is apart per engine.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "asm/CodeModule.h"
#include "components/stream/StreamHostValues.h"
#include "engine/DataBlockLayout.h"
#include "engine/SoundProcess.h"
#include "plugin/HostTimeInfo.h"
#include "StreamRenderRig.h"

using namespace streamrender_test;

namespace {

// What the store holds before any host reports its transport.
void ResetHostStore()
{
    CHostTimeInfo& info = GetHostTimeInfo();
    info.StoreValue(kHostInfoTempo, 120.0);
    info.StoreValue(kHostInfoNumerator, 4.0);
    info.StoreValue(kHostInfoDenominator, 4.0);
    info.SetSongPosition(0.0);
    info.StoreFlag(kHostInfoPlaying, false);
}

class StreamHostRender : public StreamRenderFixture {
protected:
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        ResetHostStore();
    }
    void TearDown() override
    {
        ResetHostStore();
        StreamRenderFixture::TearDown();
    }
};

struct SHostOutput {
    WORD typeId;
    int output;
    bool bDouble;
    int item;
};

const SHostOutput kHostOutputs[] = {
    {468, 0, false, kHostInfoBarStart},     {1154, 0, true, kHostInfoBarStart},
    {467, 0, false, kHostInfoSongPosition}, {1153, 0, true, kHostInfoSongPosition},
    {470, 0, false, kHostInfoTempo},        {1156, 0, true, kHostInfoTempo},
    {469, 0, false, kHostInfoNumerator},    {469, 1, false, kHostInfoDenominator},
    {1155, 0, true, kHostInfoNumerator},    {1155, 1, true, kHostInfoDenominator},
};

TEST_F(StreamHostRender, StreamsFollowTheHostStoreInBothPrecisions)
{
    std::vector<CInstStreamFrame*> parts;
    std::vector<CConnectorOut*> outputs;
    for (const SHostOutput& h : kHostOutputs) {
        CInstStreamFrame* p = nullptr;
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i]->GetTypeId() == h.typeId)
                p = parts[i];
        if (!p) {
            p = AddBuilt(h.typeId);
            ASSERT_NE(nullptr, p);
            parts.push_back(p);
        }
        outputs.push_back(p->GetOutput(h.output));
    }
    Build(outputs);
    CHostTimeInfo& info = GetHostTimeInfo();
    auto check = [&](const char* pszWhen, std::function<void(int)> drive, int nFrames) {
        std::vector<std::array<double, 4>> got;
        m_pOutput->m_before = [&](BYTE*, int k) {
            if (drive)
                drive(k);
        };
        m_pOutput->m_after = [&](const BYTE* pBlock, int) {
            size_t n = 0;
            for (size_t i = 0; i < parts.size(); ++i)
                for (int o = 0; o < parts[i]->GetOutputCount(); ++o, ++n) {
                    const SHostOutput& h = kHostOutputs[n];
                    std::array<double, 4> lanes{};
                    if (h.bDouble) {
                        lanes = GetLanes<double>(pBlock, OutputSlot(parts[i], o));
                    } else {
                        const auto f = GetLanes<float>(pBlock, OutputSlot(parts[i], o));
                        lanes = {f[0], f[1], f[2], f[3]};
                    }
                    for (int lane = 0; lane < 4; ++lane) {
                        const double want = h.bDouble ? info.GetValue(h.item) : double(info.GetFloat(h.item));
                        EXPECT_EQ(want, lanes[lane]) << pszWhen << ": id " << h.typeId << " output " << o;
                    }
                    got.push_back(lanes);
                }
        };
        Run(nFrames);
        m_pOutput->m_before = nullptr;
        m_pOutput->m_after = nullptr;
        return got;
    };
    // No transport information: 120 and 4/4.
    const auto idle = check("idle", nullptr, 1);
    ASSERT_EQ(std::size(kHostOutputs), idle.size());
    EXPECT_EQ(120.0, idle[4][0]);
    EXPECT_EQ(120.0, idle[5][3]);
    EXPECT_EQ(4.0, idle[6][0]);
    EXPECT_EQ(4.0, idle[9][2]);
    // A host block: 3/8 at 133.5 bpm from 10.3 quarter notes (bar start 9), then the position moving
    // on sample by sample into the next bar.
    info.StoreValue(kHostInfoTempo, 133.5);
    info.StoreValue(kHostInfoNumerator, 3.0);
    info.StoreValue(kHostInfoDenominator, 8.0);
    info.SetSongPosition(10.3);
    info.StoreFlag(kHostInfoPlaying, true);
    const auto moving = check("moving", [&](int k) { if (k > 0) info.AdvanceSongPosition(0.1); }, 4);
    EXPECT_EQ(float(10.3), moving[2][0]);
    EXPECT_EQ(10.3, moving[3][0]);
    EXPECT_EQ(9.0, moving[1][0]);
    const size_t last = moving.size() - std::size(kHostOutputs);
    EXPECT_DOUBLE_EQ(10.6, moving[last + 3][0]);
    EXPECT_EQ(10.5, moving[last + 1][0]);
    EXPECT_EQ(3.0, moving[last + 8][0]);
    EXPECT_EQ(8.0, moving[last + 9][1]);
}

TEST_F(StreamHostRender, PlayingIsAllOnesWhilePlayingAndAllZerosWhenStopped)
{
    CInstStreamFrame* p = AddBuilt(1142);
    ASSERT_NE(nullptr, p);
    Build({p->GetOutput(0)});
    CHostTimeInfo& info = GetHostTimeInfo();
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), Collect<int32_t>(p, 0, 1, nullptr).at(0));
    info.StoreFlag(kHostInfoPlaying, true);
    EXPECT_EQ((std::array<int32_t, 4>{-1, -1, -1, -1}), Collect<int32_t>(p, 0, 1, nullptr).at(0));
    info.StoreFlag(kHostInfoPlaying, false);
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), Collect<int32_t>(p, 0, 1, nullptr).at(0));
}

// ---- sample position ------------------------------------------------------------------------------

class StreamSamplePosRender : public StreamHostRender {
protected:
    // Runs n frames from the position; lane 3 of each output per frame.
    std::vector<std::array<double, 3>> RunFrom(double position, bool bMoving, int n)
    {
        std::vector<std::array<double, 3>> got;
        m_pOutput->m_after = [&](const BYTE* pBlock, int) {
            got.push_back({GetLanes<float>(pBlock, OutputSlot(m_pA, 0))[3], GetLanes<float>(pBlock, OutputSlot(m_pB, 0))[3],
                           GetLanes<double>(pBlock, OutputSlot(m_pD, 0))[3]});
        };
        m_pOutput->RunSamples(0, n, nullptr, position, bMoving);
        m_pOutput->m_after = nullptr;
        return got;
    }
    void MakeParts()
    {
        m_pA = dynamic_cast<CInstStreamSamplePosBase*>(AddBuilt(180));
        m_pB = dynamic_cast<CInstStreamSamplePosBase*>(AddBuilt(180));
        m_pD = dynamic_cast<CInstStreamSamplePosBase*>(AddBuilt(1152));
        ASSERT_TRUE(m_pA && m_pB && m_pD);
    }
    void BuildAndActivate()
    {
        Build({m_pA->GetOutput(0), m_pB->GetOutput(0), m_pD->GetOutput(0)});
        m_synth.SetActiveAudioOutput(m_pOutput.get());
    }
    const float* FrameField() const
    {
        return reinterpret_cast<const float*>(m_pOutput->GetProcess()->GetDataBlock() + DataBlock::kFramePosition);
    }
    CInstStreamSamplePosBase* m_pA = nullptr;
    CInstStreamSamplePosBase* m_pB = nullptr;
    CInstStreamSamplePosBase* m_pD = nullptr;
};

TEST_F(StreamSamplePosRender, GrowsWhilePlayingAndHoldsWhileStopped)
{
    MakeParts();
    ASSERT_FALSE(HasFatalFailure());
    BuildAndActivate();
    ASSERT_EQ(FrameField(), m_pA->GetPositionSource());
    const auto playing = RunFrom(1000.0, true, 5);
    ASSERT_EQ(5u, playing.size());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ((std::array<double, 3>{1000.0 + k, 1000.0 + k, 1000.0 + k}), playing[k]) << k;
    const auto stopped = RunFrom(1004.0, false, 3);
    for (const auto& frame : stopped)
        EXPECT_EQ((std::array<double, 3>{1004, 1004, 1004}), frame);
    // A float position: exact up to 2^24, and the Double twin reads the same float.
    const auto far = RunFrom(16777216.0, true, 2);
    EXPECT_EQ(16777216.0, far[0][2]);
    EXPECT_EQ(16777216.0, far[1][2]);
}

TEST_F(StreamSamplePosRender, FollowsANewMainProcessAndReadsZeroWithoutOne)
{
    MakeParts();
    ASSERT_FALSE(HasFatalFailure());
    // Built but not the engine's active output: no main sound process, so the zero float.
    Build({m_pA->GetOutput(0), m_pB->GetOutput(0), m_pD->GetOutput(0)});
    EXPECT_EQ(nullptr, m_synth.GetMainSoundProcess());
    for (const auto& frame : RunFrom(50.0, true, 2))
        EXPECT_EQ((std::array<double, 3>{0, 0, 0}), frame);
    m_synth.SetActiveAudioOutput(m_pOutput.get());
    EXPECT_EQ(50.0, RunFrom(50.0, true, 1).at(0)[0]);
    // A rebuild that makes a new main process: the cells move with it.
    BuildAndActivate();
    ASSERT_EQ(FrameField(), m_pA->GetPositionSource());
    ASSERT_EQ(FrameField(), m_pD->GetPositionSource());
    EXPECT_EQ((std::array<double, 3>{77, 77, 77}), RunFrom(77.0, true, 1).at(0));
}

// Detaching one instance points its class's cell at zero for every instance of that class in the
// engine; the other class keeps its own cell; attaching points it back.
TEST_F(StreamSamplePosRender, DetachPointsTheClassCellAtZero)
{
    MakeParts();
    ASSERT_FALSE(HasFatalFailure());
    BuildAndActivate();
    m_pB->Detach(nullptr);
    EXPECT_EQ((std::array<double, 3>{0, 0, 300}), RunFrom(300.0, true, 1).at(0));
    m_pB->Attach(nullptr);
    EXPECT_EQ((std::array<double, 3>{301, 301, 301}), RunFrom(301.0, true, 1).at(0));
}

// An instance in another engine has a cell of its own: it never points at this engine's process,
// and its detach leaves this engine's instances alone.
TEST_F(StreamSamplePosRender, EachEngineHasItsOwnPositionCell)
{
    MakeParts();
    ASSERT_FALSE(HasFatalFailure());
    BuildAndActivate();
    CSynth other;
    CInstCustom otherModule(0, nullptr, nullptr, &other);
    {
        CInstStreamSamplePos there(180, &otherModule, nullptr);
        EXPECT_NE(FrameField(), there.GetPositionSource());
        EXPECT_EQ(0.0f, *there.GetPositionSource());
        there.Detach(nullptr);
        EXPECT_EQ(FrameField(), m_pA->GetPositionSource());
    }
    EXPECT_EQ((std::array<double, 3>{12, 12, 12}), RunFrom(12.0, true, 1).at(0));
}

} // namespace
