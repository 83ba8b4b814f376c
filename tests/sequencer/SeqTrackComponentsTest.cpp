// The track components in a schematic: audio through the audio track's generated code while the
// sequencer records and plays wave clips, and MIDI through the MIDI track.
#include <gtest/gtest.h>

#include <vector>

#include "SeqSchematicFixture.h"
#include "asm/CodeModule.h"
#include "engine/DeviceStreams.h"
#include "engine/Timers.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/Time.h"
#include "sequencer/SeqClip.h"
#include "sequencer/SeqClipWave.h"
#include "sequencer/SeqSharedWave.h"
#include "sequencer/SeqTrackHeader.h"

using namespace seqschematic_test;

namespace {

constexpr int kFrames = 64;

std::vector<float> Ramp(int n, float first, float step)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = first + step * static_cast<float>(i);
    return v;
}

class AudioTrackTest : public SeqAudioTrackFixture {
protected:
    // Records two blocks of a ramp from position 0 and stops: the track then holds one clip.
    CSeqClip* RecordTwoBlocks()
    {
        SetFlags(m_pTrack->GetTrack(), false, false, true);
        Manager().SetPosition(0);
        Manager().SetPlaying(true);
        std::vector<float> out;
        RenderDeviceBlock(Ramp(kFrames, 1.0f, 1.0f), out);
        RenderDeviceBlock(Ramp(kFrames, 1.0f + kFrames, 1.0f), out);
        Manager().SetPlaying(false);
        SetFlags(m_pTrack->GetTrack(), false, false, false);
        const auto& clips = m_pTrack->GetTrack()->GetClips();
        return clips.size() == 1 ? clips[0] : nullptr;
    }
};

TEST_F(AudioTrackTest, RecordsItsInputAndPlaysTheClipBack)
{
    // Stopped: the input passes through untouched.
    std::vector<float> out;
    const std::vector<float> ramp = Ramp(kFrames, 0.5f, 0.25f);
    RenderDeviceBlock(ramp, out);
    EXPECT_EQ(out, ramp);

    SetFlags(m_pTrack->GetTrack(), false, false, true);
    Manager().SetPlaying(true);
    RenderDeviceBlock(Ramp(kFrames, 1.0f, 1.0f), out);
    // While recording the input still reaches the output.
    EXPECT_EQ(out, Ramp(kFrames, 1.0f, 1.0f));
    RenderDeviceBlock(Ramp(kFrames, 1.0f + kFrames, 1.0f), out);
    ASSERT_NE(m_pTrack->GetTrack()->GetRecordingClip(), nullptr);
    Manager().SetPlaying(false);
    SetFlags(m_pTrack->GetTrack(), false, false, false);

    const auto& clips = m_pTrack->GetTrack()->GetClips();
    ASSERT_EQ(clips.size(), 1u);
    auto* pWave = dynamic_cast<CSeqClipWave*>(clips[0])->GetWaveMedia();
    ASSERT_NE(pWave, nullptr);
    EXPECT_EQ(pWave->GetFrameCount(), 2u * kFrames);
    EXPECT_EQ(pWave->GetChannels(), 4u);
    EXPECT_EQ(pWave->GetSampleRate(), 44100u);
    EXPECT_EQ(clips[0]->GetLengthInSamples(0.0), 2.0 * kFrames);
    EXPECT_EQ(clips[0]->GetName().Left(10), CString("Recording "));

    // Played from frame 32 of the recording on, with silence at the input: the recorded ramp,
    // then silence past the clip's end.
    const std::vector<float> silence(kFrames, 0.0f);
    Manager().SetPosition(32);
    Manager().SetPlaying(true);
    RenderDeviceBlock(silence, out);
    EXPECT_EQ(out, Ramp(kFrames, 33.0f, 1.0f));
    RenderDeviceBlock(silence, out);
    std::vector<float> tail = Ramp(32, 97.0f, 1.0f);
    tail.resize(kFrames, 0.0f);
    EXPECT_EQ(out, tail);
    // Playback mixes into the input.
    Manager().SetPosition(0);
    RenderDeviceBlock(std::vector<float>(kFrames, 1000.0f), out);
    EXPECT_EQ(out, Ramp(kFrames, 1001.0f, 1.0f));
    EXPECT_GT(m_pTrack->GetMeterLevel(), 0.0f);
}

TEST_F(AudioTrackTest, MuteAndSoloDecideWhatPlays)
{
    CSeqClip* pClip = RecordTwoBlocks();
    ASSERT_NE(pClip, nullptr);
    auto* pOther = Create<CInstSeqStream>(804);
    ASSERT_NE(pOther, nullptr);
    struct Case {
        const char* name;
        bool mute, solo, otherSolo;
        bool bHeard;
    } cases[] = {
        {"plain", false, false, false, true},
        {"muted", true, false, false, false},
        {"muted but soloed", true, true, false, true},
        {"another track soloed", false, false, true, false},
        {"both soloed", false, true, true, true},
    };
    const std::vector<float> silence(kFrames, 0.0f);
    for (const Case& c : cases) {
        SetFlags(m_pTrack->GetTrack(), c.mute, c.solo, false);
        SetFlags(pOther->GetTrack(), false, c.otherSolo, false);
        Manager().SetPosition(0);
        Manager().SetPlaying(true);
        std::vector<float> out;
        RenderDeviceBlock(silence, out);
        Manager().SetPlaying(false);
        EXPECT_EQ(out, c.bHeard ? Ramp(kFrames, 1.0f, 1.0f) : silence) << c.name;
    }
}

TEST_F(AudioTrackTest, ANewRecordingStartsAtEveryJump)
{
    SetFlags(m_pTrack->GetTrack(), false, false, true);
    Manager().SetPlaying(true);
    std::vector<float> out;
    RenderDeviceBlock(Ramp(kFrames, 1.0f, 1.0f), out);
    // Located elsewhere while recording: the first clip stays, a second one begins there.
    Manager().SetPosition(1000);
    RenderDeviceBlock(Ramp(kFrames, 1.0f, 1.0f), out);
    Manager().SetPlaying(false);
    const auto& clips = m_pTrack->GetTrack()->GetClips();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_DOUBLE_EQ(clips[1]->GetStart(), 1000.0 / Manager().GetSamplesPerBeat());
}

// Takes are made ready ahead, outside the media the file stores: jumps beyond them are counted
// as missed takes until the manager's ticker tops them up (no view need be open), and recording
// goes on from there.
TEST_F(AudioTrackTest, JumpsBeyondTheReadyTakesAreCountedUntilTheNextTopUp)
{
    CSeqTrack* pTrack = m_pTrack->GetTrack();
    SetFlags(pTrack, false, false, true);
    EXPECT_EQ(Manager().GetMediaPool().GetCount(), 0);
    Manager().SetPlaying(true);
    std::vector<float> out;
    const auto jumpAndRecord = [&] {
        Manager().SetPosition(1000);
        RenderDeviceBlock(Ramp(kFrames, 1.0f, 1.0f), out);
    };
    for (size_t i = 0; i < CSeqTrack::kSpareClips + 2; ++i)
        jumpAndRecord();
    EXPECT_EQ(pTrack->GetClips().size(), CSeqTrack::kSpareClips);
    EXPECT_EQ(pTrack->GetMissedTakeCount(), 2u);
    CThreadTimerTable& timers = CThreadTimerTable::Get();
    timers.Pump(timers.GetNow() + 50);
    jumpAndRecord();
    Manager().SetPlaying(false);
    EXPECT_EQ(pTrack->GetClips().size(), CSeqTrack::kSpareClips + 1);
    EXPECT_EQ(pTrack->GetMissedTakeCount(), 2u);
    EXPECT_EQ(Manager().GetMediaPool().GetCount(), static_cast<int>(CSeqTrack::kSpareClips + 1));
}

TEST_F(AudioTrackTest, ACopyOfTheTrackSharesItsClipsMedium)
{
    // A medium made and dropped before the recording moves it up in the pool.
    CSeqClip* pEarlier = m_pTrack->GetTrack()->CreateClip(0);
    pEarlier->RecordWave(m_pTrack, const_cast<CSeqBlockInfo*>(&Manager().GetBlockInfo()),
                         const_cast<CSeqSegment*>(&Manager().GetSegment(0)));
    CSeqClip* pClip = RecordTwoBlocks();
    ASSERT_NE(pClip, nullptr);
    delete pEarlier;
    ASSERT_EQ(Manager().GetMediaPool().GetCount(), 1);
    CInst* pCopy = CloneInst(m_pTrack, m_pModule.get());
    ASSERT_NE(pCopy, nullptr);
    m_parts.emplace_back(pCopy);
    auto* pTrackCopy = dynamic_cast<CInstSeqStream*>(pCopy);
    ASSERT_NE(pTrackCopy, nullptr);
    ASSERT_EQ(pTrackCopy->GetTrack()->GetClips().size(), 1u);
    EXPECT_EQ(pTrackCopy->GetTrack()->GetClips()[0]->GetMedia(), pClip->GetMedia());
    EXPECT_EQ(pClip->GetMedia()->GetOwners().size(), 2u);
}

TEST_F(AudioTrackTest, MeterFallsToZeroWhenNothingPassesTheBuffer)
{
    std::vector<float> out;
    RenderDeviceBlock(Ramp(kFrames, 1.0f, 1.0f), out);
    EXPECT_EQ(m_pTrack->GetCounter(), 0);
    EXPECT_EQ(m_pTrack->GetMeterLevel(), 0.0f);
}

// ---- the MIDI track ------------------------------------------------------------------------------

using MidiTrackTest = SeqMidiTrackFixture;

TEST_F(MidiTrackTest, PassesMidiThroughInTheEditorOnly)
{
    struct Case {
        int mode;
        size_t expected;
    } cases[] = {{kRunModeEditor, 1}, {kRunModeExe, 0}, {kRunModeVst3, 0}};
    for (const Case& c : cases) {
        SetRunMode(c.mode);
        m_pProbe->m_received.clear();
        m_pTrack->L2R_MidiEvent(1, Msg(0x90, 60, 100), 0);
        ASSERT_EQ(m_pProbe->m_received.size(), c.expected) << c.mode;
        if (c.expected) {
            EXPECT_EQ(m_pProbe->m_received[0], Msg(0x90, 60, 100));
        }
    }
    SetRunMode(kRunModeEditor);
}

TEST_F(MidiTrackTest, HeldNotesAreEndedBeforeARepeatAndByAllNotesOff)
{
    CMidiMessage on60 = Msg(0x90, 60, 100), on60ch3 = Msg(0x93, 60, 90);
    m_pTrack->PlayMidiEvents(nullptr, {&on60, &on60ch3});
    EXPECT_EQ(Block(), (Triples{{0x90, 60, 100}, {0x93, 60, 90}}));
    EXPECT_EQ(m_pTrack->GetHeldNotes(60), (1 << 0) | (1 << 3));

    m_pTrack->PlayMidiEvents(nullptr, {&on60});
    EXPECT_EQ(Block(), (Triples{{0x80, 60, 0}, {0x90, 60, 100}}));

    m_pTrack->AllNotesOff();
    EXPECT_EQ(Block(), (Triples{{0x80, 60, 0}, {0x83, 60, 0}}));
    EXPECT_EQ(m_pTrack->GetHeldNotes(60), 0);
    // A note-on of velocity 0 also lets the note go.
    CMidiMessage on61 = Msg(0x91, 61, 1), off61 = Msg(0x91, 61, 0);
    m_pTrack->PlayMidiEvents(nullptr, {&on61, &off61});
    EXPECT_EQ(m_pTrack->GetHeldNotes(61), 0);
}

TEST_F(MidiTrackTest, ActivityLightLastsAQuarterSecond)
{
    const DWORD now = timeGetTime();
    m_pTrack->SetLastActivity(now - 100);
    EXPECT_EQ(m_pTrack->GetMeterLevel(), 1.0f);
    m_pTrack->SetLastActivity(now - 300);
    EXPECT_EQ(m_pTrack->GetMeterLevel(), 0.0f);
    // A time ahead of the clock (it wrapped) counts as long ago.
    m_pTrack->SetLastActivity(now + 100000);
    EXPECT_EQ(m_pTrack->GetMeterLevel(), 0.0f);
    EXPECT_EQ(m_pTrack->GetLastActivity(), 0u);
}

TEST_F(MidiTrackTest, FilesOfVersion163AndOlderHoldNoOrderIndex)
{
    struct Case {
        short version;
        bool bOrder;
    } cases[] = {{162, false}, {163, false}, {164, true}};
    for (const Case& c : cases) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            if (c.bOrder)
                ar << 7;
            if (c.version < 163) {
                ar << 1;   // mute as an int32
            } else {
                for (BYTE b : {1, 0, 0, 0})
                    ar << b;
            }
            if (c.version > 163)
                ar << 1.0f;
            ar << 0;   // clips
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        m_pTrack->LoadData(ar, c.version);
        EXPECT_EQ(m_pTrack->GetOrderIndex(), c.bOrder ? 7 : -1) << c.version;
        EXPECT_EQ(m_pTrack->GetTrack()->GetFlags().mute, c.version < 163 ? 1 : 0) << c.version;
    }
}

TEST(SeqTrackComponentNames, LabelRectTypesAndHeaders)
{
    // The older ids 800-803 build the current types.
    for (WORD id : {800, 804}) {
        std::unique_ptr<CInst> p(CreateInstById(id, nullptr, nullptr));
        auto* pStream = dynamic_cast<CInstSeqStream*>(p.get());
        ASSERT_NE(pStream, nullptr) << id;
        EXPECT_EQ(p->GetTypeId(), 804) << id;
        EXPECT_TRUE(pStream->GetTrack()->IsAudioTrack());
        EXPECT_NE(dynamic_cast<CGOSeqTrackControlsWithMeter*>(pStream->GetTrack()->GetControls()), nullptr);
    }
    for (WORD id : {802, 805}) {
        std::unique_ptr<CInst> p(CreateInstById(id, nullptr, nullptr));
        auto* pMidi = dynamic_cast<CInstSeqMidi*>(p.get());
        ASSERT_NE(pMidi, nullptr) << id;
        EXPECT_EQ(p->GetTypeId(), 805) << id;
        EXPECT_TRUE(pMidi->GetTrack()->IsMidiTrack());
        EXPECT_NE(dynamic_cast<CGOSeqTrackControlsWithLed*>(pMidi->GetTrack()->GetControls()), nullptr);
        const Gdiplus::RectF r = p->GetLabelRect(Gdiplus::PointF(3.0f, 4.0f));
        EXPECT_EQ(r.X, 3.0f);
        EXPECT_EQ(r.Y, 2.5f);
        EXPECT_EQ(r.Height, 2.0f);
        EXPECT_EQ(r.Width, p->GetSymbol()->GetFaceRect().Width - 1.0f);
    }
}

} // namespace
