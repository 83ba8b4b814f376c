// Sequencer tracks on the device block path, on a thread marked as an audio thread: the blocks
// that play their clips and record audio, MIDI and automation allocate nothing and take no lock but
// the ones listed below.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/Listeners.h"
#include "engine/EngineMutex.h"
#include "platform/mfc/Sync.h"
#include "sequencer/MidiBuffer.h"
#include "sequencer/SeqClip.h"
#include "sequencer/SeqSharedFloat.h"
#include "sequencer/SeqSharedMidi.h"
#include "tests/sequencer/SeqSchematicFixture.h"
#include "tests/sequencer/SeqTestOwner.h"
#include "tests/support/RealtimeProbe.h"

using namespace seqschematic_test;

namespace {

constexpr int kFrames = 64;
// A loop of 16 blocks, and batches of three passes with a top-up between them.
constexpr int kLoopBlocks = 16;
constexpr int kBatchBlocks = 3 * kLoopBlocks;
constexpr int kBatches = 4;

// Calls feed with the block's number at the start of every block, on the audio thread, as the
// engine delivers a device's MIDI and a control's values there.
class CBlockFeed : public IBufferedInput {
public:
    CBlockFeed(CSynth* pSynth, std::function<void(int)> feed) : IBufferedInput(pSynth), m_feed(std::move(feed))
    {
        Register();
    }
    ~CBlockFeed() override { Unregister(); }
    void OnBlockStart(int nFrames) override
    {
        (void)nFrames;
        m_feed(m_block++);
    }

    int m_block = 0;

private:
    std::function<void(int)> m_feed;
};

template <class Fixture> class RealtimeSequencer : public Fixture {
protected:
    void SetUp() override
    {
        if (!CRealtimeProbe::IsActive())
            GTEST_SKIP() << "a sanitizer owns the allocation functions";
        Fixture::SetUp();
        CRealtimeProbe::ClearAllowedLocks();
        // The block loop holds the engine mutex while it renders.
        CRealtimeProbe::AllowLock(g_engineMutex.native_handle());
        // The sequencer's lock, which a block and a recorded event only try (one that finds it held
        // plans and records later), is a kernel object: its tries and releases take the kernel
        // objects' state lock.
        CRealtimeProbe::AllowLock(GetKernelStateLock());
    }
    void TearDown() override
    {
        if (!CRealtimeProbe::IsActive())
            return;
        CRealtimeProbe::ClearAllowedLocks();
        m_pFeed.reset();
        Fixture::TearDown();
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
                this->m_pSynth->RenderBlock(kFrames, &io, true);
            CRealtimeProbe::MarkThread(false);
        });
        device.join();
    }
    // feed gets the number of each block from the next one on, at its start. One block runs first,
    // unmarked and stopped, so that the engine's block lists find their room.
    void Feed(std::function<void(int)> feed)
    {
        m_pFeed = std::make_unique<CBlockFeed>(this->m_pSynth.get(), [feed](int block) {
            if (block > 0)
                feed(block - 1);
        });
        Blocks(1, false);
    }
    // Records over loop wraps: every batch of blocks clean, the manager's top-up between them.
    // feed gets each block's place in the loop.
    void RecordOverLoopWraps(CSeqTrack* pTrack, std::function<void(int)> feed)
    {
        Feed([feed](int block) { feed(block % kLoopBlocks); });
        this->SetFlags(pTrack, false, false, true);
        this->Manager().SetLoop(0, kLoopBlocks * kFrames, true);
        this->Manager().SetPosition(0);
        this->Manager().SetPlaying(true);
        for (int batch = 0; batch < kBatches; ++batch) {
            Blocks(kBatchBlocks, true);
            ExpectClean();
            this->Manager().PrepareRecordings();
        }
        this->Manager().SetPlaying(false);
        this->SetFlags(pTrack, false, false, false);
        m_pFeed.reset();
        EXPECT_EQ(pTrack->GetLostRecordCount(), 0u);
        EXPECT_EQ(pTrack->GetMissedTakeCount(), 0u);
    }
    // Blocks in beats.
    double BlockBeats() { return kFrames / this->Manager().GetSamplesPerBeat(); }

    static void ExpectClean()
    {
        const SRealtimeCounts c = CRealtimeProbe::GetCounts();
        EXPECT_TRUE(c.IsClean()) << c.m_allocations << " allocations, " << c.m_frees << " frees, " << c.m_locks
                                 << " locks, " << c.m_waits << " waits; first:\n"
                                 << CRealtimeProbe::DescribeFirstOffence();
    }

    std::unique_ptr<CBlockFeed> m_pFeed;
};

using SequencerRealtimeTest = RealtimeSequencer<SeqAudioTrackFixture>;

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
// manager's ticker makes the next takes ready, as it does while the editor runs.
TEST_F(SequencerRealtimeTest, RecordingWithLoopWrapsRendersCleanly)
{
    CSeqTrack* pTrack = m_pTrack->GetTrack();
    SetFlags(pTrack, false, false, true);
    Manager().SetLoop(0, kLoopBlocks * kFrames, true);
    Manager().SetPosition(0);
    Manager().SetPlaying(true);
    for (int batch = 0; batch < kBatches; ++batch) {
        Blocks(kBatchBlocks, true);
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
        EXPECT_EQ(pClip->GetMedia()->GetLength().m_value, kLoopBlocks * kFrames);
    }
    EXPECT_EQ(pTrack->GetLostRecordCount(), 0u);
}

// A phrase played into the MIDI track every pass: a note held and let go, a controller, and a note
// still held at the wrap, which the end of the take closes.
using MidiRecordingRealtimeTest = RealtimeSequencer<SeqMidiTrackFixture>;

TEST_F(MidiRecordingRealtimeTest, RecordingWithLoopWrapsRendersCleanly)
{
    CSeqTrack* pTrack = m_pTrack->GetTrack();
    // What passes through reaches the probe, which keeps it in room of its own.
    m_pProbe->m_received.reserve(4 * kBatches * kBatchBlocks);
    const std::vector<std::pair<int, CMidiMessage>> phrase = {
        {2, Msg(0x90, 60, 100)}, {5, Msg(0xB0, 7, 90)}, {6, Msg(0x80, 60, 0)}, {10, Msg(0x90, 64, 80)}};
    RecordOverLoopWraps(pTrack, [this, &phrase](int place) {
        for (const auto& [at, message] : phrase)
            if (at == place)
                m_pTrack->L2R_MidiEvent(1, message, 0);
    });
    // A take a pass, from the first message to the loop's end.
    ASSERT_EQ(pTrack->GetClips().size(), static_cast<size_t>(3 * kBatches));
    const double block = BlockBeats();
    const Triples expected = {{0x90, 60, 100}, {0xB0, 7, 90}, {0x80, 60, 0}, {0x90, 64, 80}, {0x80, 64, 0}};
    const std::vector<double> times = {0.0, 3 * block, 4 * block, 8 * block, 14 * block};
    for (CSeqClip* pClip : pTrack->GetClips()) {
        EXPECT_DOUBLE_EQ(pClip->GetStart(), 2 * block);
        EXPECT_DOUBLE_EQ(pClip->GetLengthInBeats(0.0), 14 * block);
        auto* pMedia = dynamic_cast<CSeqSharedMidi*>(pClip->GetMedia());
        ASSERT_TRUE(pMedia && pMedia->GetBuffer());
        EXPECT_EQ(pMedia->GetLostEventCount(), 0u);
        std::vector<CMidiMessage*> messages;
        std::vector<double> at;
        for (const CMidiBuffer::CEntry* pEntry : *pMedia->GetBuffer()) {
            messages.push_back(pEntry->m_pMessage);
            at.push_back(pEntry->m_time);
        }
        EXPECT_EQ(ToTriples(messages), expected);
        ASSERT_EQ(at.size(), times.size());
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_NEAR(at[i], times[i], 1e-9) << i;
        EXPECT_TRUE(pMedia->GetBuffer()->GetPendingNoteOns().empty());
    }
}

// The view holds the sequencer's lock while it draws: messages played meanwhile wait for the blocks
// that get it, and neither they nor the blocks wait for it.
TEST_F(MidiRecordingRealtimeTest, MessagesGivenWhileTheLockIsHeldAreRecordedByALaterBlock)
{
    CSeqTrack* pTrack = m_pTrack->GetTrack();
    m_pProbe->m_received.reserve(16);
    const std::vector<CMidiMessage> phrase = {Msg(0x90, 60, 100), Msg(0xB0, 7, 90), Msg(0x80, 60, 0),
                                              Msg(0x90, 62, 80)};
    std::atomic<bool> bPlayingPhrase{false};
    size_t next = 0;
    Feed([&](int) {
        if (bPlayingPhrase && next < phrase.size())
            m_pTrack->L2R_MidiEvent(1, phrase[next++], 0);
    });
    SetFlags(pTrack, false, false, true);
    Manager().SetPlaying(true);
    Blocks(2, true);
    ExpectClean();
    {
        CLockHolder holder(Manager());
        bPlayingPhrase = true;
        Blocks(static_cast<int>(phrase.size()), true);
        ExpectClean();
        bPlayingPhrase = false;
    }
    Blocks(2, true);
    ExpectClean();
    Manager().SetPlaying(false);
    SetFlags(pTrack, false, false, false);
    EXPECT_EQ(pTrack->GetLostRecordCount(), 0u);
    ASSERT_EQ(pTrack->GetClips().size(), 1u);
    auto* pMedia = dynamic_cast<CSeqSharedMidi*>(pTrack->GetClips()[0]->GetMedia());
    ASSERT_TRUE(pMedia && pMedia->GetBuffer());
    // All at the position where the blocks stopped advancing; at one time, controls first.
    std::vector<CMidiMessage*> messages;
    for (const CMidiBuffer::CEntry* pEntry : *pMedia->GetBuffer())
        messages.push_back(pEntry->m_pMessage);
    EXPECT_EQ(ToTriples(messages),
              (Triples{{0xB0, 7, 90}, {0x90, 60, 100}, {0x90, 62, 80}, {0x80, 60, 0}, {0x80, 62, 0}}));
}

// A control's values recorded into an automation track every pass; a second value at one block's
// position leaves the first.
class AutomationRecordingRealtimeTest : public RealtimeSequencer<SeqSchematicFixture> {
protected:
    void SetUp() override
    {
        RealtimeSequencer<SeqSchematicFixture>::SetUp();
        if (!IsSkipped())
            m_pOwner = std::make_unique<CTestSeqOwner>(m_pSynth.get());
    }
    void TearDown() override
    {
        m_pOwner.reset();
        RealtimeSequencer<SeqSchematicFixture>::TearDown();
    }

    std::unique_ptr<CTestSeqOwner> m_pOwner;
};

TEST_F(AutomationRecordingRealtimeTest, RecordingWithLoopWrapsRendersCleanly)
{
    CSeqTrack* pTrack = m_pOwner->GetTrack();
    RecordOverLoopWraps(pTrack, [pTrack](int place) {
        if (place == 2 || place == 6 || place == 10)
            pTrack->RecordValue(place / 16.0f);
        if (place == 6)
            pTrack->RecordValue(1.0f);
    });
    ASSERT_EQ(pTrack->GetClips().size(), static_cast<size_t>(3 * kBatches));
    const double block = BlockBeats();
    for (CSeqClip* pClip : pTrack->GetClips()) {
        EXPECT_DOUBLE_EQ(pClip->GetStart(), 2 * block);
        EXPECT_DOUBLE_EQ(pClip->GetLengthInBeats(0.0), 14 * block);
        auto* pMedia = dynamic_cast<CSeqSharedFloat*>(pClip->GetMedia());
        ASSERT_NE(pMedia, nullptr);
        EXPECT_EQ(pMedia->GetLostPointCount(), 0u);
        std::vector<std::pair<double, float>> points(pMedia->GetPoints().begin(), pMedia->GetPoints().end());
        ASSERT_EQ(points.size(), 3u);
        const std::pair<double, float> expected[] = {{0.0, 2 / 16.0f}, {4 * block, 6 / 16.0f}, {8 * block, 10 / 16.0f}};
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].first, expected[i].first, 1e-9) << i;
            EXPECT_EQ(points[i].second, expected[i].second) << i;
        }
    }
}

} // namespace
