// Wave clips and their medium: playback into the audio track's buffer per segment, the medium's
// chunks and record, the clip's rectangle in a view, and its drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "SeqSchematicFixture.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "sequencer/SeqClipWave.h"
#include "sequencer/AudioFileReader.h"
#include "sequencer/SeqSharedWave.h"
#include "sequencer/SeqView.h"
#include "sequencer/WaveFileWriter.h"
#include "tests/sequencer/SeqTestOwner.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"

using namespace seqschematic_test;

namespace {

// A view with a fixed timeline geometry.
class CTestView : public ISeqView {
public:
    void RepaintTrackHeaders() override {}
    void RepaintTimeline() override {}
    ISeqIO* GetSelectedTrack() override { return nullptr; }
    void DropSelectedTrack() override {}
    void PostCommand(unsigned id) override { m_commands.push_back(id); }
    double GetPixelsPerBeat() override { return m_ppb; }
    double GetScrollInBeats() override { return m_scroll; }
    float GetTimelineLeft() override { return m_left; }

    double m_ppb = 20.0;
    double m_scroll = 0.0;
    float m_left = 0.0f;
    std::vector<unsigned> m_commands;
};

// A clip read from its record, as a schematic load makes it.
CSeqClip* LoadClip(CSeqTrack* pTrack, int type, double start, int unit, double length, double offset, int media)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CString("clip") << 8 << start << unit << length << offset << media;
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CSeqClip* pClip = pTrack->CreateClip(type);
    pClip->Load(ar, 171);
    return pClip;
}

class WaveClipTest : public SeqSchematicFixture {
protected:
    void SetUp() override
    {
        SeqSchematicFixture::SetUp();
        m_pTrack = Create<CInstSeqStream>(804);
        ASSERT_NE(m_pTrack, nullptr);
        // 100 samples per beat.
        Manager().SetSampleRate(200.0);
        Manager().SetTempo(120.0);
    }
    void TearDown() override
    {
        Manager().SetView(nullptr);
        SeqSchematicFixture::TearDown();
    }
    CSeqSharedWave* AddWave(DWORD frames, DWORD rate, DWORD channels = 1)
    {
        auto* pWave = static_cast<CSeqSharedWave*>(Manager().GetMediaPool().CreateMedia(0));
        pWave->SetFormat(channels, rate);
        std::vector<float> values;
        for (DWORD i = 0; i < frames; ++i)
            for (DWORD c = 0; c < channels; ++c)
                values.push_back(static_cast<float>(i + 1) + 0.25f * static_cast<float>(c));
        pWave->AppendFrames(values.data(), frames, channels);
        Manager().GetMediaPool().AssignIndices();
        return pWave;
    }
    void SetRecord(bool bRecord)
    {
        CSeqTrackFlags flags = m_pTrack->GetTrack()->GetFlags();
        flags.record = bRecord ? 1 : 0;
        m_pTrack->GetTrack()->SetFlags(flags);
    }
    // Lane 0 of the frames the track would mix into the block.
    std::vector<float> PlayBlock(ULONGLONG position, int nFrames)
    {
        Manager().SetPosition(position);
        Manager().SetPlaying(true);
        Manager().PlanBlock(nFrames);
        Manager().SetPlaying(false);
        std::vector<float> lane(static_cast<size_t>(nFrames));
        for (int i = 0; i < nFrames; ++i)
            lane[static_cast<size_t>(i)] = m_pTrack->GetBuffer()[i * 4];
        return lane;
    }

    CInstSeqStream* m_pTrack = nullptr;
};

std::vector<float> Expect(int n, int first, std::vector<float> values)
{
    std::vector<float> v(static_cast<size_t>(n), 0.0f);
    for (size_t i = 0; i < values.size(); ++i)
        v[static_cast<size_t>(first) + i] = values[i];
    return v;
}

std::vector<float> Count(int from, int to, int step = 1)
{
    std::vector<float> v;
    for (int i = from; i <= to; i += step)
        v.push_back(static_cast<float>(i));
    return v;
}

TEST_F(WaveClipTest, PlaysItsPartOfEachSegment)
{
    struct Case {
        const char* name;
        DWORD mediaFrames, mediaRate;
        double start, lengthBeats, offset;
        ULONGLONG position;
        std::vector<float> expected;
    } cases[] = {
        {"starts inside the block", 50, 200, 1.0, 0.5, 0.0, 0, Expect(256, 100, Count(1, 50))},
        {"began before the block", 50, 200, 0.0, 0.5, 0.0, 10, Expect(256, 0, Count(11, 50))},
        {"double media rate", 100, 400, 0.0, 1.0, 0.0, 0, Expect(256, 0, Count(1, 99, 2))},
        {"longer than its media", 50, 200, 0.0, 2.0, 0.0, 0, Expect(256, 0, Count(1, 50))},
        {"shorter than its media", 50, 200, 0.0, 0.2, 0.0, 0, Expect(256, 0, Count(1, 20))},
        {"media offset", 50, 200, 0.0, 2.0, 0.1, 0, Expect(256, 0, Count(11, 50))},
        {"starts after the block", 50, 200, 3.0, 1.0, 0.0, 0, Expect(256, 0, {})},
    };
    for (const Case& c : cases) {
        CSeqSharedWave* pWave = AddWave(c.mediaFrames, c.mediaRate);
        CSeqClip* pClip = LoadClip(m_pTrack->GetTrack(), 0, c.start, CSeqLength::kBeats, c.lengthBeats, c.offset,
                                   pWave->m_index);
        ASSERT_EQ(pClip->GetMedia(), pWave) << c.name;
        m_pTrack->GetTrack()->AddClip(pClip);
        EXPECT_EQ(PlayBlock(c.position, 256), c.expected) << c.name;
        m_pTrack->GetTrack()->RemoveClip(pClip);
        delete pClip;   // the last owner deletes the medium
        EXPECT_EQ(Manager().GetMediaPool().GetCount(), 0) << c.name;
    }
}

// Wave clips play through the manager's scratch, which comes with the first audio track: an engine
// with automation and MIDI tracks only holds none.
using SeqScratchTest = SeqSchematicFixture;

TEST_F(SeqScratchTest, ComesWithTheFirstAudioTrack)
{
    CTestSeqOwner automation(m_pSynth.get());
    ASSERT_NE(Create<CInstSeqMidi>(805), nullptr);
    EXPECT_EQ(Manager().GetBlockInfo().m_pScratch, nullptr);
    ASSERT_NE(Create<CInstSeqStream>(804), nullptr);
    const float* pScratch = Manager().GetBlockInfo().m_pScratch;
    ASSERT_NE(pScratch, nullptr);
    ASSERT_NE(Create<CInstSeqStream>(804), nullptr);
    EXPECT_EQ(Manager().GetBlockInfo().m_pScratch, pScratch);
}

// Device blocks whose plan, finish or both find the lock held: the track's code (here the test)
// goes on storing a ramp, and every frame stored while it records ends up once, in order, in the
// recorded media, with the position where the frames took it.
TEST_F(WaveClipTest, BlocksThatFindTheLockHeldLoseNoRecordedFrame)
{
    struct Case {
        const char* name;
        bool bMissPlan, bMissFinish;
        ULONGLONG loopEnd;
    } cases[] = {
        {"plans missed", true, false, 0},
        {"finishes missed", false, true, 0},
        {"both missed", true, true, 0},
        {"both missed across loop wraps", true, true, 700},
        {"plans missed across loop wraps", true, false, 300},
    };
    constexpr int kBlock = 128;
    for (const Case& c : cases) {
        Manager().SetLoop(0, c.loopEnd, c.loopEnd > 0);
        Manager().SetPosition(0);
        Manager().SetReferencePosition(0);
        SetRecord(true);
        Manager().SetPlaying(true);
        float next = 1.0f;
        int stored = 0;
        for (int block = 0; block < 24; ++block) {
            // Blocks 4 to 11 meet a held lock.
            const bool bHeld = block >= 4 && block < 12;
            // The user-interface ticker makes the next takes ready while it gets the lock; these
            // loops wrap faster than it ticks.
            if (!bHeld)
                Manager().PrepareRecordings();
            std::unique_ptr<CLockHolder> pHolder;
            if (bHeld && c.bMissPlan)
                pHolder = std::make_unique<CLockHolder>(Manager());
            Manager().PlanBlock(kBlock);
            if (!c.bMissFinish)
                pHolder.reset();
            if (m_pTrack->m_mode == -1) {
                auto* pBuffer = const_cast<float*>(m_pTrack->GetBuffer());
                for (int i = 0; i < kBlock; ++i, ++stored, next += 1.0f) {
                    std::fill(pBuffer + m_pTrack->m_counter, pBuffer + m_pTrack->m_counter + 4, next);
                    m_pTrack->m_counter += 4;
                }
            }
            if (bHeld && c.bMissFinish && !pHolder)
                pHolder = std::make_unique<CLockHolder>(Manager());
            Manager().FinishBlock();
        }
        EXPECT_EQ(stored, 24 * kBlock) << c.name;
        const ULONGLONG position = Manager().GetPosition();
        Manager().SetPlaying(false);
        EXPECT_EQ(position, c.loopEnd ? static_cast<ULONGLONG>(stored) % c.loopEnd : static_cast<ULONGLONG>(stored))
            << c.name;
        // Each medium a run of the ramp; together the whole ramp.
        std::vector<std::pair<float, DWORD>> runs;
        for (CSeqClip* pClip : std::vector<CSeqClip*>(m_pTrack->GetTrack()->GetClips())) {
            auto* pWave = static_cast<CSeqClipWave*>(pClip)->GetWaveMedia();
            ASSERT_NE(pWave, nullptr) << c.name;
            for (DWORD i = 0; i < pWave->GetFrameCount(); ++i)
                ASSERT_EQ(pWave->GetSample(i, 0), pWave->GetSample(0, 0) + static_cast<float>(i)) << c.name << i;
            EXPECT_DOUBLE_EQ(pClip->GetLengthInSamples(0.0), pWave->GetFrameCount()) << c.name;
            runs.emplace_back(pWave->GetSample(0, 0), pWave->GetFrameCount());
            m_pTrack->GetTrack()->RemoveClip(pClip);
            delete pClip;
        }
        std::sort(runs.begin(), runs.end());
        float expected = 1.0f;
        for (const auto& run : runs) {
            EXPECT_EQ(run.first, expected) << c.name;
            expected = run.first + static_cast<float>(run.second);
        }
        EXPECT_EQ(expected, next) << c.name;
    }
}

// A block that follows a longer recorded one leaves its buffer silent past its own frames, which is
// what the track's code plays on when the next block finds the lock held.
TEST_F(WaveClipTest, ABufferIsSilentPastItsBlock)
{
    SetRecord(true);
    Manager().SetPlaying(true);
    Manager().PlanBlock(512);
    auto* pBuffer = const_cast<float*>(m_pTrack->GetBuffer());
    std::fill(pBuffer, pBuffer + 512 * 4, 0.5f);
    m_pTrack->m_counter = 512 * 4;
    Manager().FinishBlock();
    SetRecord(false);
    CSeqSharedWave* pWave = AddWave(400, 200);
    CSeqClip* pClip = LoadClip(m_pTrack->GetTrack(), 0, 0.0, CSeqLength::kBeats, 4.0, 0.0, pWave->m_index);
    m_pTrack->GetTrack()->AddClip(pClip);
    Manager().PlanBlock(256);
    Manager().SetPlaying(false);
    EXPECT_EQ(std::count(pBuffer + 256 * 4, pBuffer + 1024 * 4, 0.0f), 768 * 4);
}

TEST_F(WaveClipTest, FourChannelsPlayInTheirLanesAndALoopWrapPlaysBothParts)
{
    CSeqSharedWave* pWave = AddWave(400, 200, 4);
    CSeqClip* pClip = LoadClip(m_pTrack->GetTrack(), 0, 0.0, CSeqLength::kSamples, 400.0, 0.0, pWave->m_index);
    m_pTrack->GetTrack()->AddClip(pClip);
    Manager().SetLoop(100, 200, true);
    PlayBlock(150, 100);
    const float* b = m_pTrack->GetBuffer();
    // 150..199, then 100..149 from block frame 50 on.
    EXPECT_EQ(b[0], 151.0f);
    EXPECT_EQ(b[3], 151.75f);
    EXPECT_EQ(b[49 * 4], 200.0f);
    EXPECT_EQ(b[50 * 4 + 2], 101.5f);
    EXPECT_EQ(b[99 * 4], 150.0f);
}

TEST_F(WaveClipTest, MediumKeepsChunksAndRoundTripsItsRecord)
{
    CSeqSharedWave* pWave = AddWave(70000, 48000, 2);
    EXPECT_EQ(pWave->GetChunkCount(), 2u);
    pWave->m_name = "take";
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pWave->Save(ar);
        ar.Close();
    }
    // name, flag, three counts, then 65,536 and 4,464 frames of two floats.
    EXPECT_EQ(file.GetLength(), 5u + 1u + 12u + 70000u * 2u * 4u);
    file.SeekToBegin();
    CSeqSharedWave copy(nullptr);
    CArchive ar(&file, CArchive::load);
    copy.Load(ar, 171);
    EXPECT_EQ(copy.m_name, CString("take"));
    EXPECT_EQ(copy.GetFrameCount(), 70000u);
    EXPECT_EQ(copy.GetChannels(), 2u);
    EXPECT_EQ(copy.GetSampleRate(), 48000u);
    EXPECT_EQ(copy.GetChunkCount(), 2u);
    EXPECT_EQ(copy.GetSample(69999, 1), 70000.25f);
    EXPECT_EQ(copy.GetSample(65536, 0), 65537.0f);
}

// A recording medium takes its chunks from the supply made ahead; a take that outgrows it keeps
// what fit and counts the rest, then goes on once topped up. Its record holds its frames only.
TEST_F(WaveClipTest, RecordingMediumTakesChunksFromItsSupply)
{
    CSeqSharedWave wave(nullptr);
    wave.SetFormat(1, 48000);
    wave.SupplyChunks(1);
    std::vector<float> ramp(CSeqSharedWave::kChunkFrames + 10);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    wave.AppendFrames(ramp.data(), static_cast<DWORD>(ramp.size()), 1);
    EXPECT_EQ(wave.GetFrameCount(), CSeqSharedWave::kChunkFrames);
    EXPECT_EQ(wave.GetLostFrameCount(), 10u);
    wave.SupplyChunks(1);
    wave.AppendFrames(ramp.data() + CSeqSharedWave::kChunkFrames, 10, 1);
    EXPECT_EQ(wave.GetFrameCount(), CSeqSharedWave::kChunkFrames + 10);
    EXPECT_EQ(wave.GetLostFrameCount(), 10u);
    EXPECT_EQ(wave.GetSample(CSeqSharedWave::kChunkFrames + 9, 0), ramp.back());
    wave.SupplyChunks(2);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        wave.Save(ar);
        ar.Close();
    }
    // An empty name, flag, three counts, the frames.
    EXPECT_EQ(file.GetLength(), 1u + 1u + 12u + (CSeqSharedWave::kChunkFrames + 10u) * 4u);
    // Without a supply the medium grows as any other.
    wave.ReleaseSupply();
    wave.AppendFrames(ramp.data(), static_cast<DWORD>(ramp.size()), 1);
    EXPECT_EQ(wave.GetFrameCount(), 2 * CSeqSharedWave::kChunkFrames + 20);
}

TEST_F(WaveClipTest, ShortOrDamagedMediumRecordsAreRefused)
{
    struct Case {
        const char* name;
        DWORD frames, channels;
        size_t samplesWritten;
    } cases[] = {
        {"samples missing", 1000, 2, 10},
        {"frames without channels", 10, 0, 0},
        {"huge frame count", 0xFFFFFFFF, 4, 0},
    };
    for (const Case& c : cases) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << CString("x") << static_cast<BYTE>(1) << c.frames << c.channels << static_cast<DWORD>(44100);
            for (size_t i = 0; i < c.samplesWritten; ++i)
                ar << 0.5f;
            ar.Close();
        }
        file.SeekToBegin();
        CSeqSharedWave wave(nullptr);
        CArchive ar(&file, CArchive::load);
        EXPECT_THROW(wave.Load(ar, 171), CArchiveException) << c.name;
    }
}

// Memory the allocator holds for the process now.
size_t HeldBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A record or a file of one frame and many channels asks for no more than a few times its size,
// and a recording may still add frames to what was read.
TEST_F(WaveClipTest, WideMediaAskOnlyForTheBytesTheyHold)
{
    TempDir dir;
    struct Case {
        const char* name;
        bool bImport;
        DWORD channels;
    } cases[] = {
        {"record of 3 channels (not whole 16-byte units)", false, 3},
        {"record of 1,024 channels", false, 1024},
        {"record of 16,384 channels", false, 16384},
        {"wave file of 1,024 channels", true, 1024},
        {"wave file of 16,384 channels", true, 16384},
    };
    for (const Case& c : cases) {
        std::vector<float> frame(c.channels);
        for (DWORD i = 0; i < c.channels; ++i)
            frame[i] = static_cast<float>(i) / static_cast<float>(c.channels);
        CMemFile file;
        const std::string path = dir.file("wide.wav");
        if (c.bImport) {
            CWaveFileWriter writer;
            ASSERT_TRUE(writer.Open(path.c_str(), 4, 44100, static_cast<int>(c.channels))) << c.name;
            ASSERT_TRUE(writer.WriteSamples(frame.data(), c.channels)) << c.name;
            writer.Close();
        } else {
            CArchive ar(&file, CArchive::store);
            ar << CString("x") << static_cast<BYTE>(1) << DWORD(1) << c.channels << DWORD(44100);
            ar.Write(frame.data(), c.channels * 4);
            ar.Close();
            file.SeekToBegin();
        }
        const size_t bytes = c.channels * 4;
        const size_t before = HeldBytes();
        auto pWave = std::make_unique<CSeqSharedWave>(nullptr);
        if (c.bImport) {
            ASSERT_TRUE(pWave->ImportFile(path.c_str())) << c.name;
        } else {
            CArchive ar(&file, CArchive::load);
            pWave->Load(ar, 171);
        }
        EXPECT_LT(HeldBytes() - std::min(before, HeldBytes()), 4 * bytes + 65536) << c.name;
        ASSERT_EQ(pWave->GetFrameCount(), 1u) << c.name;
        ASSERT_EQ(pWave->GetChannels(), c.channels) << c.name;
        EXPECT_EQ(pWave->GetSample(0, c.channels - 1), frame.back()) << c.name;
        pWave->AppendFrames(frame.data(), 1, c.channels);
        EXPECT_EQ(pWave->GetFrameCount(), 2u) << c.name;
        EXPECT_EQ(pWave->GetSample(0, 1), frame[1]) << c.name;
        EXPECT_EQ(pWave->GetSample(1, c.channels - 1), frame.back()) << c.name;
    }
}

TEST_F(WaveClipTest, ViewRectFollowsTheViewGeometry)
{
    CSeqSharedWave* pWave = AddWave(100, 200);
    CSeqClip* pClip = LoadClip(m_pTrack->GetTrack(), 0, 2.0, CSeqLength::kBeats, 1.5, 0.0, pWave->m_index);
    m_pTrack->GetTrack()->AddClip(pClip);
    float r[4];
    pClip->GetViewRect(r);
    EXPECT_EQ(std::vector<float>(r, r + 4), std::vector<float>(4, 0.0f));

    CTestView view;
    view.m_ppb = 20.0;
    view.m_scroll = 0.5;
    view.m_left = 100.0f;
    Manager().SetView(&view);
    CSeqTrack* pTrack = m_pTrack->GetTrack();
    pTrack->GetViewData().m_lane[1] = 30.0f;
    pTrack->GetViewData().m_lane[3] = 50.0f;
    pClip->GetViewRect(r);
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{130.0f, 31.0f, 30.0f, 46.0f}));
}

TEST_F(WaveClipTest, DrawsFrameTitleAndWaveform)
{
    // Samples alternating between +-0.5 over a clip 100 pixels wide and 60 high, title bar included.
    auto* pWave = static_cast<CSeqSharedWave*>(Manager().GetMediaPool().CreateMedia(0));
    pWave->SetFormat(1, 200);
    std::vector<float> square(200);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 ? -0.5f : 0.5f;
    pWave->AppendFrames(square.data(), 200, 1);
    Manager().GetMediaPool().AssignIndices();
    CSeqClip* pClip = LoadClip(m_pTrack->GetTrack(), 0, 0.0, CSeqLength::kBeats, 2.0, 0.0, pWave->m_index);
    m_pTrack->GetTrack()->AddClip(pClip);
    CTestView view;
    view.m_ppb = 50.0;
    Manager().SetView(&view);
    CSeqTrack* pTrack = m_pTrack->GetTrack();
    const float lane[4] = {0.0f, 0.0f, 200.0f, 64.0f};
    std::copy(lane, lane + 4, pTrack->GetViewData().m_lane);
    std::copy(lane, lane + 4, pTrack->GetViewData().m_visibleLane);

    Gdiplus::Bitmap drawn(200, 64, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&drawn);
        pClip->Draw(&g);
    }
    TempDir dir;
    ASSERT_TRUE(probe::WritePng(drawn, dir.file("clip.png")));
    std::unique_ptr<Gdiplus::Bitmap> pRead = probe::ReadPng(dir.file("clip.png"));
    ASSERT_NE(pRead, nullptr);
    const Gdiplus::Bitmap& bitmap = *pRead;
    DWORD colors[7];
    pClip->GetColors(colors);
    // The contents area is 100 x 48 from y 13 on, below the title: the wave fills 13 + 24 -+ 12.
    const probe::Box wave = probe::InkBounds(bitmap, colors[1], 8);
    ASSERT_TRUE(wave.found);
    EXPECT_NEAR(wave.top, 25, 1);
    EXPECT_NEAR(wave.bottom, 49, 1);
    EXPECT_NEAR(wave.left, 1, 1);
    EXPECT_NEAR(wave.right, 99, 1);
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 50, 6), colors[4], 8));    // title bar
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 50, 16), colors[0], 8));   // background above the wave
    EXPECT_EQ(probe::At(bitmap, 150, 30) >> 24, 0u);                     // nothing beyond the clip

    // The thumbnail is kept while size, range and colours stay.
    Gdiplus::Bitmap* pFirst = pClip->RenderThumbnail(0.0, 2.0, 100.0f, 48.0f);
    EXPECT_EQ(pClip->RenderThumbnail(0.0, 2.0, 100.0f, 48.0f), pFirst);
    EXPECT_NE(pClip->RenderThumbnail(0.0, 1.0, 100.0f, 48.0f), nullptr);
    EXPECT_EQ(pClip->RenderThumbnail(1.0, 1.0, 100.0f, 48.0f), nullptr);
}

TEST_F(WaveClipTest, ExportsARangeAndImportsAudioFiles)
{
    TempDir dir;
    // 100 samples per beat; frames 50 to 149 of the third channel and the first.
    CSeqSharedWave* pWave = AddWave(200, 200, 3);
    const CString path = dir.file("part.wav").c_str();
    ASSERT_TRUE(pWave->ExportChannels(path, 0.5, 1.0, {0, 2}, 4));
    CSeqSharedWave imported(nullptr);
    ASSERT_TRUE(imported.ImportFile(path));
    EXPECT_EQ(imported.GetFrameCount(), 100u);
    EXPECT_EQ(imported.GetChannels(), 2u);
    EXPECT_EQ(imported.GetSampleRate(), 200u);
    EXPECT_EQ(imported.GetSample(0, 0), 51.0f);
    EXPECT_EQ(imported.GetSample(0, 1), 51.5f);
    EXPECT_EQ(imported.GetSample(99, 1), 150.5f);

    // Through the dialog, confirmed as it stands: every channel at 16 bits.
    const CString all = dir.file("all.wav").c_str();
    ASSERT_TRUE(pWave->ExportFile(all, 0.0, 10.0));
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> pReader(OpenAudioFileReader(all.GetString()));
    ASSERT_NE(pReader, nullptr);
    EXPECT_EQ(pReader->GetChannels(), 3);
    EXPECT_EQ(std::filesystem::file_size(all.GetString()), 44u + 200u * 3u * 2u);
    pReader->Close();

    // Nothing to write, a channel the medium lacks, a file that is no audio: refused, nothing lost.
    EXPECT_FALSE(pWave->ExportChannels(dir.file("none.wav").c_str(), 5.0, 1.0, {0}, 1));
    EXPECT_FALSE(pWave->ExportChannels(dir.file("none.wav").c_str(), 0.0, 1.0, {3}, 1));
    const std::string junk = dir.file("junk.wav");
    std::ofstream(junk) << "no audio here";
    EXPECT_FALSE(imported.ImportFile(junk.c_str()));
    EXPECT_EQ(imported.GetFrameCount(), 100u);
}

} // namespace
