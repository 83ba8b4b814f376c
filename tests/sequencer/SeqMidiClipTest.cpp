// MIDI clips and their medium: a phrase played into the MIDI track while the transport runs comes
// back in the same blocks, clips cut into notes at their edges, the medium's record, and Standard
// MIDI file import and export.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "SeqSchematicFixture.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "sequencer/MidiFile.h"
#include "sequencer/SeqClipMidi.h"
#include "sequencer/SeqSharedMidi.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"

using namespace seqschematic_test;

namespace {

class MidiClipTest : public SeqMidiTrackFixture {
protected:
    void SetUp() override
    {
        SeqMidiTrackFixture::SetUp();
        // 512 samples per beat: one block of 512 frames is one beat.
        Manager().SetSampleRate(1024.0);
    }
    // A MIDI clip on the track over a new medium holding notes {note, on, off} in beats.
    CSeqClipMidi* AddClip(double start, double length, double offset, const std::vector<std::vector<double>>& notes)
    {
        auto* pClip = static_cast<CSeqClipMidi*>(m_pTrack->GetTrack()->CreateClip(1));
        for (const auto& n : notes) {
            pClip->AddMidi(n[1], Msg(0x90, static_cast<int>(n[0]), 100));
            pClip->AddMidi(n[2], Msg(0x80, static_cast<int>(n[0]), 0));
        }
        pClip->SetStart(start, 0);
        pClip->SetLengthInBeats(length, 0.0);
        pClip->SetMediaOffset(offset);
        m_pTrack->GetTrack()->AddClip(pClip);
        return pClip;
    }
};

TEST_F(MidiClipTest, RecordsAPhraseAndPlaysItBackInTheSameBlocks)
{
    SetFlags(m_pTrack->GetTrack(), false, false, true);
    Manager().SetPlaying(true);
    EXPECT_EQ(Block(), Triples{});
    // Played live during beat 1: it passes through at once and is recorded at the block's start.
    m_pTrack->L2R_MidiEvent(1, Msg(0x90, 60, 100), 0);
    EXPECT_EQ(ToTriples(m_pProbe->m_received), (Triples{{0x90, 60, 100}}));
    EXPECT_EQ(m_pTrack->GetMeterLevel(), 1.0f);
    Block();
    Block();
    m_pTrack->L2R_MidiEvent(1, Msg(0x80, 60, 0), 0);
    m_pTrack->L2R_MidiEvent(1, Msg(0x90, 64, 90), 0);
    Block();
    Manager().SetPlaying(false);   // the recording stays; 64 is closed at the clip's end
    SetFlags(m_pTrack->GetTrack(), false, false, false);
    const auto& clips = m_pTrack->GetTrack()->GetClips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_DOUBLE_EQ(clips[0]->GetStart(), 1.0);
    EXPECT_DOUBLE_EQ(clips[0]->GetLengthInBeats(0.0), 3.0);

    Manager().SetPosition(0);
    Manager().SetPlaying(true);
    EXPECT_EQ(Block(), Triples{});
    EXPECT_EQ(Block(), (Triples{{0x90, 60, 100}}));
    EXPECT_EQ(Block(), Triples{});
    // At one time a note-on sorts before a note-off.
    EXPECT_EQ(Block(), (Triples{{0x90, 64, 90}, {0x80, 60, 0}}));
    // The clip ends here: its last note is let go.
    EXPECT_EQ(Block(), (Triples{{0x80, 64, 0}}));
    EXPECT_EQ(Block(), Triples{});
    Manager().SetPlaying(false);
}

// A take that held more notes than its supply had room to end keeps them open only until the next
// top-up, which ends them at the clip's end.
TEST_F(MidiClipTest, NotesATakeHadNoRoomToEndAreEndedByTheNextTopUp)
{
    SetFlags(m_pTrack->GetTrack(), false, false, true);
    Manager().SetPlaying(true);
    Block();
    CSeqSharedMidi* pMedia = nullptr;
    int held = 0;
    for (; held < 16 * 128 && !(pMedia && pMedia->GetLostEventCount()); ++held) {
        m_pTrack->L2R_MidiEvent(1, Msg(0x90 | (held % 16), held / 16, 100), 0);
        CSeqClip* pTake = m_pTrack->GetTrack()->GetRecordingClip();
        pMedia = pTake ? dynamic_cast<CSeqSharedMidi*>(pTake->GetMedia()) : nullptr;
    }
    ASSERT_TRUE(pMedia && pMedia->GetLostEventCount() == 1);
    // The last one found no room.
    const size_t notes = static_cast<size_t>(held - 1);
    Block();
    Manager().SetPlaying(false);
    ASSERT_EQ(m_pTrack->GetTrack()->GetClips().size(), 1u);
    EXPECT_DOUBLE_EQ(m_pTrack->GetTrack()->GetClips()[0]->GetLengthInBeats(0.0), 1.0);
    EXPECT_EQ(pMedia->GetBuffer()->GetPendingNoteOns().size(), notes);
    EXPECT_EQ(pMedia->GetLostEventCount(), 2u);

    Manager().PrepareRecordings();
    EXPECT_FALSE(pMedia->HasSupply());
    EXPECT_TRUE(pMedia->GetBuffer()->GetPendingNoteOns().empty());
    ASSERT_EQ(pMedia->GetBuffer()->GetCount(), 2 * notes);
    for (const CMidiBuffer::CEntry* pEntry : *pMedia->GetBuffer())
        if (pEntry->IsNoteOff()) {
            EXPECT_DOUBLE_EQ(pEntry->m_time, 1.0);
        }
}

TEST_F(MidiClipTest, ClipEdgesStartAndEndTheNotesUnderWay)
{
    struct Case {
        const char* name;
        double start, length, offset;
        ULONGLONG position;
        Triples expected;
    } cases[] = {
        // Media: 60 over 0-2 beats, 62 over 1-3.
        {"starts inside the block at offset 1.5", 0.25, 4.0, 1.5, 0, {{0x90, 60, 100}, {0x90, 62, 100}, {0x80, 60, 0}}},
        {"ends inside the block", -0.5, 1.0, 0.0, 0, {{0x90, 60, 100}, {0x80, 60, 0}}},
        {"a jump into the middle", 0.0, 4.0, 0.0, 512 + 256, {{0x90, 60, 100}, {0x90, 62, 100}, {0x80, 60, 0}}},
        {"from the clip's start", 0.0, 4.0, 0.0, 0, {{0x90, 60, 100}}},
        {"starts after the block", 2.0, 4.0, 0.0, 0, {}},
    };
    for (const Case& c : cases) {
        CSeqClipMidi* pClip = AddClip(c.start, c.length, c.offset, {{60, 0.0, 2.0}, {62, 1.0, 3.0}});
        Manager().SetPosition(c.position);
        Manager().SetPlaying(true);
        Manager().PlanBlock(512);
        Manager().SetPlaying(false);
        // What the clip gave the owner for the block's one segment.
        std::vector<CMidiMessage*> list;
        const CSeqSegment segment = Manager().GetSegment(0);
        CSeqSegment copy = segment;
        pClip->CollectMidi(const_cast<CSeqBlockInfo*>(&Manager().GetBlockInfo()), &copy, list);
        EXPECT_EQ(ToTriples(list), c.expected) << c.name;
        m_pTrack->GetTrack()->RemoveClip(pClip);
        delete pClip;
    }
}

TEST_F(MidiClipTest, ARepeatedNoteIsEndedFirstAndRemovingAClipSilencesTheTrack)
{
    AddClip(0.0, 4.0, 0.0, {{60, 0.0, 3.0}});
    CSeqClipMidi* pSecond = AddClip(0.0, 4.0, 0.0, {{60, 0.0, 3.0}});
    Manager().SetPlaying(true);
    EXPECT_EQ(Block(), (Triples{{0x90, 60, 100}, {0x80, 60, 0}, {0x90, 60, 100}}));
    m_pProbe->m_received.clear();
    m_pTrack->GetTrack()->RemoveClip(pSecond);
    delete pSecond;
    EXPECT_EQ(ToTriples(m_pProbe->m_received), Triples{});
    EXPECT_EQ(Block(), (Triples{{0x80, 60, 0}}));
    Manager().SetPlaying(false);
}

TEST_F(MidiClipTest, MediumRecordRoundTrips)
{
    CSeqSharedMidi midi(nullptr);
    midi.m_name = "riff";
    midi.AddEvent(0.0, Msg(0x90, 60, 100));
    midi.AddEvent(1.5, Msg(0x80, 60, 0));
    CMidiMessage sysex;
    const BYTE bytes[] = {0xF0, 0x7E, 0x01, 0xF7};
    sysex.Assign(bytes, 4);
    midi.AddEvent(2.0, sysex);
    midi.GetBuffer()->SetLength(4.0);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        midi.Save(ar);
        CSeqSharedMidi empty(nullptr);
        empty.Save(ar);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CSeqSharedMidi copy(nullptr), empty(nullptr);
    copy.Load(ar, 171);
    empty.Load(ar, 171);
    EXPECT_EQ(copy.m_name, CString("riff"));
    ASSERT_NE(copy.GetBuffer(), nullptr);
    EXPECT_EQ(copy.GetLength().m_value, 4.0);
    std::vector<CMidiMessage*> all;
    EXPECT_EQ(copy.CollectRange(0.0, 10.0, all), 3);
    EXPECT_EQ(all[2]->GetLength(), 4);
    std::vector<CMidiMessage*> sounding;
    EXPECT_EQ(copy.CollectSounding(1.0, sounding), 1);
    EXPECT_EQ(empty.GetBuffer(), nullptr);
}

TEST_F(MidiClipTest, DamagedMediumRecordsAreRefused)
{
    struct Case {
        const char* name;
        double length;
        int count;
        double time;
        DWORD bytes;
    } cases[] = {
        {"negative count", 1.0, -1, 0.0, 0},
        {"more entries than bytes", 1.0, 100000, 0.0, 0},
        {"a time that is no number", 1.0, 1, std::nan(""), 0},
        {"a length that is no number", std::nan(""), 1, 0.0, 0},
        {"message bytes missing", 1.0, 1, 0.0, 1000},
    };
    for (const Case& c : cases) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << CString("m") << static_cast<BYTE>(1) << c.length << c.count << c.time << c.bytes;
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        CSeqSharedMidi midi(nullptr);
        EXPECT_THROW(midi.Load(ar, 171), CArchiveException) << c.name;
    }
}

TEST_F(MidiClipTest, ExportedRangeAndImportedFile)
{
    TempDir dir;
    auto* pMidi = static_cast<CSeqSharedMidi*>(Manager().GetMediaPool().CreateMedia(1));
    pMidi->AddEvent(3.0, Msg(0x90, 60, 100));
    pMidi->AddEvent(5.0, Msg(0x80, 60, 0));
    pMidi->AddEvent(6.0, Msg(0x91, 64, 80));
    pMidi->AddEvent(10.0, Msg(0x81, 64, 0));
    const CString path = dir.file("range.mid").c_str();
    ASSERT_TRUE(pMidi->ExportFile(path, 4.0, 4.0));

    std::unique_ptr<CMidiFile> pFile = LoadMidiFile(path);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_format, 1);
    EXPECT_EQ(pFile->m_division, 96);
    ASSERT_EQ(pFile->m_tracks.size(), 2u);
    const CMidiBuffer& tempo = *pFile->m_tracks[0];
    ASSERT_GE(tempo.GetCount(), 1u);
    const CMidiMessage* pTempo = (*tempo.begin())->m_pMessage;
    ASSERT_EQ(pTempo->GetLength(), 6);
    EXPECT_EQ(std::vector<BYTE>(pTempo->GetData(), pTempo->GetData() + 6),
              (std::vector<BYTE>{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
    std::vector<std::pair<double, std::vector<int>>> notes;
    for (const CMidiBuffer::CEntry* p : *pFile->m_tracks[1])
        if (p->m_pMessage && p->m_pMessage->GetStatus() != 0xFF)
            notes.push_back({p->m_time, {p->m_pMessage->GetStatus(), p->m_pMessage->GetData1()}});
    const std::vector<std::pair<double, std::vector<int>>> expected = {
        {0.0, {0x90, 60}}, {1.0, {0x80, 60}}, {2.0, {0x91, 64}}, {4.0, {0x80 | 1, 64}}};
    ASSERT_EQ(notes.size(), expected.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_DOUBLE_EQ(notes[i].first, expected[i].first) << i;
        EXPECT_EQ(notes[i].second[1], expected[i].second[1]) << i;
        EXPECT_EQ(notes[i].second[0] & 0xF0, expected[i].second[0] & 0xF0) << i;
    }
    EXPECT_DOUBLE_EQ(pFile->m_tracks[1]->GetLength(), 4.0);

    // Read back into another medium: the file's tracks merged, its meta events left out.
    CSeqSharedMidi imported(nullptr);
    ASSERT_TRUE(imported.ImportFile(path));
    std::vector<CMidiMessage*> all;
    imported.CollectRange(0.0, 100.0, all);
    EXPECT_EQ(all.size(), 4u);
    for (CMidiMessage* m : all)
        EXPECT_NE(m->GetStatus(), 0xFF);
    // A file that is not one keeps what the medium had.
    const std::string junk = dir.file("junk.mid");
    std::ofstream(junk) << "not a midi file";
    EXPECT_FALSE(imported.ImportFile(junk.c_str()));
    EXPECT_EQ(imported.GetBuffer()->GetCount(), 4u);
}

TEST_F(MidiClipTest, ThumbnailDrawsABarPerNote)
{
    CSeqClipMidi* pClip = AddClip(0.0, 4.0, 0.0, {{60, 0.0, 2.0}, {72, 2.0, 4.0}});
    Gdiplus::Bitmap* pBitmap = pClip->RenderThumbnail(0.0, 4.0, 80.0f, 46.0f);
    ASSERT_NE(pBitmap, nullptr);
    DWORD colors[7];
    pClip->GetColors(colors);
    // The low note in the left half near the bottom, the high one in the right half at the top.
    EXPECT_TRUE(probe::Near(probe::At(*pBitmap, 20, 40), colors[1], 2));
    EXPECT_EQ(probe::At(*pBitmap, 20, 5) >> 24, 0u);
    EXPECT_TRUE(probe::Near(probe::At(*pBitmap, 60, 5), colors[1], 2));
    EXPECT_EQ(probe::At(*pBitmap, 60, 40) >> 24, 0u);
}

} // namespace
