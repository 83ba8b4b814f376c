// A sequencer audio track on the device block path, on a thread marked as an audio thread: the
// blocks that play its clips allocate nothing and take no lock but the ones listed below.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/EngineMutex.h"
#include "platform/mfc/Sync.h"
#include "sequencer/SeqClip.h"
#include "tests/sequencer/SeqSchematicFixture.h"
#include "tests/support/RealtimeProbe.h"

using namespace seqschematic_test;

namespace {

constexpr int kFrames = 64;

class SequencerRealtimeTest : public SeqAudioTrackFixture {
protected:
    void SetUp() override
    {
        if (!CRealtimeProbe::IsActive())
            GTEST_SKIP() << "a sanitizer owns the allocation functions";
        SeqAudioTrackFixture::SetUp();
        CRealtimeProbe::ClearAllowedLocks();
        // The block loop holds the engine mutex while it renders.
        CRealtimeProbe::AllowLock(g_engineMutex.native_handle());
        // The sequencer's lock, which a block only tries (one that finds it held plans and records
        // later), is a kernel object: its tries and releases take the kernel objects' state lock.
        CRealtimeProbe::AllowLock(GetKernelStateLock());
    }
    void TearDown() override
    {
        if (!CRealtimeProbe::IsActive())
            return;
        CRealtimeProbe::ClearAllowedLocks();
        SeqAudioTrackFixture::TearDown();
    }
    // n device blocks of a constant input on a new thread, as an audio device's thread renders them.
    void Blocks(int n, bool bMarked)
    {
        CRealtimeProbe::Reset();
        std::thread device([this, n, bMarked] {
            std::vector<float> input(kFrames, 0.25f), left(kFrames), right(kFrames);
            const float* ins[] = {input.data(), input.data()};
            float* outs[] = {left.data(), right.data()};
            SBlockIO io{ins, 2, outs, 2};
            CRealtimeProbe::MarkThread(bMarked);
            for (int i = 0; i < n; ++i)
                m_pSynth->RenderBlock(kFrames, &io, true);
            CRealtimeProbe::MarkThread(false);
        });
        device.join();
    }
};

void ExpectClean()
{
    const SRealtimeCounts c = CRealtimeProbe::GetCounts();
    EXPECT_TRUE(c.IsClean()) << c.m_allocations << " allocations, " << c.m_frees << " frees, " << c.m_locks
                             << " locks, " << c.m_waits << " waits; first:\n"
                             << CRealtimeProbe::DescribeFirstOffence();
}

TEST_F(SequencerRealtimeTest, PlayingARecordedClipRendersCleanly)
{
    SetFlags(m_pTrack->GetTrack(), false, false, true);
    Manager().SetPosition(0);
    Manager().SetPlaying(true);
    Blocks(16, false);
    Manager().SetPlaying(false);
    SetFlags(m_pTrack->GetTrack(), false, false, false);
    ASSERT_EQ(m_pTrack->GetTrack()->GetClips().size(), 1u);
    Manager().SetPosition(0);
    Manager().SetPlaying(true);
    Blocks(32, true);
    ExpectClean();
}

// Each loop wrap ends the take (kept as a clip) and starts the next; between batches of wraps the
// view's timer makes the next takes ready, as it does while the editor runs.
TEST_F(SequencerRealtimeTest, RecordingWithLoopWrapsRendersCleanly)
{
    CSeqTrack* pTrack = m_pTrack->GetTrack();
    SetFlags(pTrack, false, false, true);
    Manager().SetLoop(0, 16 * kFrames, true);
    Manager().SetPosition(0);
    Manager().SetPlaying(true);
    constexpr int kBatches = 4;
    for (int batch = 0; batch < kBatches; ++batch) {
        Blocks(48, true);
        ExpectClean();
        Manager().PrepareRecordings();
    }
    Manager().SetPlaying(false);
    SetFlags(pTrack, false, false, false);
    // Three wraps a batch; every take was kept whole.
    ASSERT_EQ(pTrack->GetClips().size(), static_cast<size_t>(3 * kBatches));
    for (CSeqClip* pClip : pTrack->GetClips()) {
        EXPECT_EQ(pClip->GetStart(), 0.0);
        ASSERT_NE(pClip->GetMedia(), nullptr);
        EXPECT_EQ(pClip->GetMedia()->GetLength().m_value, 16.0 * kFrames);
    }
    EXPECT_EQ(pTrack->GetLostRecordCount(), 0u);
}

} // namespace
