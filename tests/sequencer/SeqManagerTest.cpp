#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "tests/sequencer/SeqTestOwner.h"

namespace {

using SeqManager = SeqFixture;

TEST(SeqManagerSeams, EngineMakesItsManagerOnlyWithTheSeamsInstalled)
{
    {
        CSynth synth;
        EXPECT_EQ(synth.GetSeqManager(), nullptr);
        // Owners of an engine without a sequencer do nothing and stay silent.
        CTestSeqOwner owner(&synth);
        owner.RefreshTrackViews();
        EXPECT_FALSE(owner.GetTrack()->IsAudible());
        owner.SetTrackFlags(false, true, true);
        EXPECT_TRUE(owner.GetTrack()->IsAudible());
        EXPECT_TRUE(owner.GetTrack()->IsRecording());
    }
    InstallSequencerSeams();
    {
        CSynth synth;
        ASSERT_NE(synth.GetSeqManager(), nullptr);
        EXPECT_EQ(synth.GetSeqManager()->GetSynth(), &synth);
        synth.SetSampleRate(48000.0f);
        EXPECT_EQ(synth.GetSeqManager()->GetSampleRate(), 48000.0);
    }
    ResetEngineSeams();
}

TEST_F(SeqManager, OwnersJoinInConstructionOrderAndNamelessOnesAreNamed)
{
    CTestSeqOwner& a = AddOwner();
    CTestSeqOwner& b = AddOwner(true);
    CTestSeqOwner& c = AddOwner(true);
    EXPECT_EQ(Manager().GetTracks(), (std::vector<ISeqIO*>{&a, &b, &c}));
    EXPECT_EQ(a.m_name, "");          // cannot name its track
    EXPECT_EQ(b.m_name, "Track 2");
    EXPECT_EQ(c.m_name, "Track 3");
    // Adding again neither duplicates nor renames a named track.
    b.m_name = "Lead";
    Manager().AddTrack(&b);
    EXPECT_EQ(Manager().GetTracks().size(), 3u);
    EXPECT_EQ(b.m_name, "Lead");
    Manager().AddTrack(nullptr);
    Manager().RemoveTrack(nullptr);
    EXPECT_EQ(Manager().GetTracks().size(), 3u);
}

TEST_F(SeqManager, RemovedOwnerReturnsToItsPlace)
{
    CTestSeqOwner& a = AddOwner();
    CTestSeqOwner& b = AddOwner();
    CTestSeqOwner& c = AddOwner();
    b.RemoveFromSequencer();
    EXPECT_EQ(b.GetOrderIndex(), 1);
    EXPECT_EQ(Manager().GetTracks(), (std::vector<ISeqIO*>{&a, &c}));
    b.AddToSequencer();
    EXPECT_EQ(Manager().GetTracks(), (std::vector<ISeqIO*>{&a, &b, &c}));
    // An index past the end appends and is left as it was.
    c.RemoveFromSequencer();
    c.SetOrderIndex(7);
    c.AddToSequencer();
    EXPECT_EQ(Manager().GetTrackIndex(&c), 2);
    EXPECT_EQ(c.GetOrderIndex(), 7);
}

TEST_F(SeqManager, MoveTrackPlacesRelativeToTheReference)
{
    CTestSeqOwner outsider(nullptr);
    struct Case {
        char track;
        char reference;   // 0 none, 'x' an owner not in the list
        bool bAfter;
        bool expectMoved;
        const char* expectOrder;
    };
    const Case cases[] = {
        {'d', 'b', false, true, "adbc"},
        {'a', 'c', true, true, "bcad"},
        {'c', 0, true, true, "cabd"},
        {'b', 0, false, true, "acdb"},
        {'a', 'x', false, true, "bcda"},
        {'b', 'b', false, false, "abcd"},
        {0, 'a', false, false, "abcd"},
    };
    for (const Case& c : cases) {
        m_owners.clear();
        std::map<char, ISeqIO*> byName{{0, nullptr}, {'x', &outsider}};
        for (char name : std::string("abcd"))
            byName[name] = &AddOwner();
        EXPECT_EQ(Manager().MoveTrack(byName[c.track], byName[c.reference], c.bAfter), c.expectMoved)
            << c.track << c.reference;
        std::string order;
        for (ISeqIO* pTrack : Manager().GetTracks())
            for (const auto& [name, pOwner] : byName)
                if (pOwner == pTrack)
                    order += name;
        EXPECT_EQ(order, c.expectOrder) << c.track << c.reference << c.bAfter;
    }
}

TEST_F(SeqManager, SoloStateFollowsTheTracksFlags)
{
    CTestSeqOwner& a = AddOwner();
    AddOwner();
    EXPECT_FALSE(Manager().IsAnyTrackSoloed());
    a.SetTrackFlags(false, true, false);
    EXPECT_TRUE(Manager().IsAnyTrackSoloed());
    a.RemoveFromSequencer();
    EXPECT_FALSE(Manager().IsAnyTrackSoloed());
    a.AddToSequencer();
    EXPECT_TRUE(Manager().IsAnyTrackSoloed());
}

TEST_F(SeqManager, PositionInBeatsAndSampleRateChanges)
{
    Manager().SetPosition(44100);
    EXPECT_DOUBLE_EQ(Manager().GetSamplesPerBeat(), 22050.0);
    EXPECT_DOUBLE_EQ(Manager().GetPositionInBeats(), 2.0);
    Manager().SetTempo(90.0);
    EXPECT_DOUBLE_EQ(Manager().GetSecondsPerBeat(), 60.0 / 90.0);
    EXPECT_DOUBLE_EQ(Manager().GetPositionInBeats(), 1.5);

    Manager().SetLoop(1000, 2000, true);
    EXPECT_FALSE(Manager().SetSampleRate(44100.0));
    EXPECT_FALSE(Manager().SetSampleRate(0.0));
    EXPECT_FALSE(Manager().SetSampleRate(-1.0));
    EXPECT_EQ(Manager().GetPosition(), 44100u);
    EXPECT_TRUE(Manager().SetSampleRate(88200.0));
    EXPECT_EQ(Manager().GetPosition(), 88200u);
    // The loop points follow the rate: a block from 3,900 wraps at 4,000 back to 2,000.
    Manager().SetPosition(3900);
    Manager().PlanBlock(200);
    ASSERT_EQ(Manager().GetSegmentCount(), 2);
    EXPECT_EQ(Manager().GetSegment(1).m_start, 2000u);
}

struct PlanCase {
    ULONGLONG position;
    ULONGLONG loopStart, loopEnd;
    bool bLoopEnabled;
    ULONGLONG reference;
    int frames;
    // frames, start, offset per segment
    std::vector<std::array<ULONGLONG, 3>> segments;
};

TEST_F(SeqManager, BlocksAreCutIntoSegmentsAtTheLoopEnd)
{
    const PlanCase cases[] = {
        {1900, 1000, 2000, true, 0, 512, {{100, 1900, 0}, {412, 1000, 100}}},
        {1100, 1000, 1200, true, 0, 512, {{100, 1100, 0}, {200, 1000, 100}, {200, 1000, 300}, {12, 1000, 500}}},
        {2500, 1000, 2000, true, 0, 100, {{100, 1000, 0}}},
        {1900, 1000, 2000, false, 0, 512, {{512, 1900, 0}}},
        {1900, 2000, 2000, true, 0, 512, {{512, 1900, 0}}},
        {1900, 1000, 2000, true, 2000, 512, {{512, 1900, 0}}},
        // A loop of one sample uses up the 64 segments and leaves the rest unplanned.
        {0, 0, 1, true, 0, 100, std::vector<std::array<ULONGLONG, 3>>(64, {1, 0, 0})},
    };
    for (const PlanCase& c : cases) {
        Manager().SetPosition(c.position);
        Manager().SetLoop(c.loopStart, c.loopEnd, c.bLoopEnabled);
        Manager().SetReferencePosition(c.reference);
        Manager().PlanBlock(c.frames);
        ASSERT_EQ(Manager().GetSegmentCount(), static_cast<int>(c.segments.size())) << c.position;
        for (size_t i = 0; i < c.segments.size(); ++i) {
            const CSeqSegment& seg = Manager().GetSegment(static_cast<int>(i));
            EXPECT_EQ(static_cast<ULONGLONG>(seg.m_frames), c.segments[i][0]) << c.position << " #" << i;
            EXPECT_EQ(seg.m_start, c.segments[i][1]) << c.position << " #" << i;
            EXPECT_EQ(seg.m_end, seg.m_start + c.segments[i][0]);
            if (c.segments.size() < 64) {
                EXPECT_EQ(static_cast<ULONGLONG>(seg.m_offset), c.segments[i][2]) << c.position << " #" << i;
            }
            EXPECT_DOUBLE_EQ(seg.m_endBeats, static_cast<double>(seg.m_end) / 22050.0);
        }
        Manager().FinishBlock();
    }
}

TEST_F(SeqManager, PlayingAdvancesThePositionAndJumpsMarkDiscontinuities)
{
    Manager().SetLoop(1000, 2000, true);
    Manager().SetPosition(1900);
    // The first block after creation is a jump.
    Manager().PlanBlock(512);
    EXPECT_TRUE(Manager().GetSegment(0).m_jump);
    EXPECT_TRUE(Manager().GetSegment(1).m_jump);
    Manager().FinishBlock();
    // Stopped: the position stays and every block starts with a jump.
    EXPECT_EQ(Manager().GetPosition(), 1900u);
    Manager().PlanBlock(50);
    EXPECT_TRUE(Manager().GetSegment(0).m_jump);
    Manager().FinishBlock();

    Manager().SetPlaying(true);
    Manager().PlanBlock(512);
    EXPECT_TRUE(Manager().GetBlockInfo().m_playing);
    Manager().FinishBlock();
    EXPECT_EQ(Manager().GetPosition(), 1412u);
    Manager().PlanBlock(100);
    EXPECT_FALSE(Manager().GetSegment(0).m_jump);
    Manager().FinishBlock();
    EXPECT_EQ(Manager().GetPosition(), 1512u);
    // Ending exactly at the loop end wraps the position to the loop start.
    Manager().PlanBlock(488);
    Manager().FinishBlock();
    EXPECT_EQ(Manager().GetPosition(), 1000u);
    // A moved position is a jump.
    Manager().SetPosition(1200);
    Manager().PlanBlock(10);
    EXPECT_TRUE(Manager().GetSegment(0).m_jump);
    Manager().FinishBlock();
}

TEST_F(SeqManager, TimeSignatureTakesPowersOfTwoBelowItsLimits)
{
    const struct {
        int numerator, denominator;
        bool expectTaken;
    } cases[] = {{7, 8, true}, {64, 64, true}, {1, 1, true}, {0, 4, false}, {65, 4, false},
                 {4, 3, false}, {4, 0, false}, {4, 128, false}, {-3, 4, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Manager().SetTimeSignature(3, 4));
        EXPECT_EQ(Manager().SetTimeSignature(c.numerator, c.denominator), c.expectTaken) << c.numerator << "/" << c.denominator;
        int n = 0, d = 0;
        Manager().GetTimeSignature(n, d);
        EXPECT_EQ(n, c.expectTaken ? c.numerator : 3);
        EXPECT_EQ(d, c.expectTaken ? c.denominator : 4);
    }
}

} // namespace
