#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqClipFloat.h"
#include "sequencer/SeqSharedFloat.h"
#include "tests/sequencer/SeqTestOwner.h"
#include "platform/gdiplus/Bitmap.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"

namespace {

using SeqClip = SeqFixture;
using Points = std::map<double, float>;

TEST(SeqLength, ConvertsBetweenBeatsAndSamples)
{
    struct Case {
        int unit;
        double value, s;
        double expectBeats, expectSamples;
    };
    const Case cases[] = {
        {CSeqLength::kBeats, 2.0, 100.0, 2.0, 200.0},
        {CSeqLength::kSamples, 300.0, 100.0, 3.0, 300.0},
        {CSeqLength::kBeats, 2.0, 0.0, 2.0, 0.0},
        {CSeqLength::kSamples, 300.0, -1.0, 0.0, 300.0},
    };
    for (const Case& c : cases) {
        CSeqLength length{c.unit, c.value};
        EXPECT_DOUBLE_EQ(length.InBeats(c.s), c.expectBeats) << c.unit << " " << c.s;
        EXPECT_DOUBLE_EQ(length.InSamples(c.s), c.expectSamples) << c.unit << " " << c.s;
    }
    CSeqLength samples{CSeqLength::kSamples, 0.0};
    EXPECT_TRUE(samples.SetBeats(1.5, 100.0));
    EXPECT_DOUBLE_EQ(samples.m_value, 150.0);
    EXPECT_FALSE(samples.SetSamples(150.0, 100.0));
}

TEST(SeqSharedFloat, KeepsTheFirstValuePerTimeAndAnswersTheLastPointBefore)
{
    CSeqSharedFloat media(nullptr);
    media.AddPoint(1.0, 0.25f);
    media.AddPoint(3.0, 0.75f);
    media.AddPoint(1.0, 0.5f);
    EXPECT_EQ(media.GetPoints(), (Points{{1.0, 0.25f}, {3.0, 0.75f}}));
    EXPECT_DOUBLE_EQ(media.GetLength().InBeats(0.0), 3.0);
    const struct {
        double time;
        bool expectFound;
        float expectValue;
    } cases[] = {{0.5, false, 0.0f}, {1.0, true, 0.25f}, {2.9, true, 0.25f}, {3.0, true, 0.75f}, {50.0, true, 0.75f}};
    for (const auto& c : cases) {
        float value = -1.0f;
        EXPECT_EQ(media.GetValueAt(c.time, value), c.expectFound) << c.time;
        if (c.expectFound) {
            EXPECT_FLOAT_EQ(value, c.expectValue) << c.time;
        }
    }
}

// A take's points come from its supply: a time that holds a point takes none, a point that finds
// none ready is counted and left out, and the next top-up makes room again.
TEST(SeqSharedFloat, RecordingPointsComeFromTheSupplyAndWhatFindsNoneIsCounted)
{
    CSeqSharedFloat media(nullptr);
    media.SupplyRecording();
    ASSERT_TRUE(media.HasSupply());
    int distinct = 0;
    for (; media.GetLostPointCount() == 0; ++distinct) {
        media.AddPoint(distinct, 0.5f);
        if (media.GetLostPointCount() == 0)
            media.AddPoint(distinct, 0.25f);
    }
    // The last of them found none.
    const size_t ready = static_cast<size_t>(distinct - 1);
    EXPECT_GT(ready, 300u);
    EXPECT_EQ(media.GetPoints().size(), ready);
    EXPECT_EQ(media.GetPoints().count(static_cast<double>(ready)), 0u);
    EXPECT_EQ(media.GetPoints().at(0.0), 0.5f);
    EXPECT_DOUBLE_EQ(media.GetLength().InBeats(0.0), static_cast<double>(ready - 1));

    media.SupplyRecording();
    media.AddPoint(-1.0, 1.0f);
    EXPECT_EQ(media.GetPoints().begin()->second, 1.0f);
    EXPECT_EQ(media.GetLostPointCount(), 1u);
    media.ReleaseSupply();
    EXPECT_FALSE(media.HasSupply());
    media.AddPoint(10000.0, 0.0f);
    EXPECT_EQ(media.GetPoints().size(), ready + 2);
}

TEST(SeqSharedFloat, AutomationFilesCarryTheChosenRange)
{
    TempDir dir;
    CSeqSharedFloat media(nullptr);
    for (double t : {0.0, 1.0, 2.0, 3.0, 4.0})
        media.AddPoint(t, static_cast<float>(t) / 10.0f);
    const struct {
        double start, length;
        Points expect;
    } cases[] = {
        {0.0, 0.0, media.GetPoints()},
        {1.5, 0.0, {{0.5, 0.2f}, {1.5, 0.3f}, {2.5, 0.4f}}},
        {1.0, 2.0, {{0.0, 0.1f}, {1.0, 0.2f}, {2.0, 0.3f}}},
        {-3.0, 1.0, {{0.0, 0.0f}, {1.0, 0.1f}}},
        {9.0, 0.0, {}},
    };
    const CString path = dir.file("points.qna").c_str();
    for (const auto& c : cases) {
        ASSERT_TRUE(media.ExportFile(path, c.start, c.length));
        CSeqSharedFloat copy(nullptr);
        copy.AddPoint(7.0, 1.0f);
        ASSERT_TRUE(copy.ImportFile(path));
        EXPECT_EQ(copy.GetPoints(), c.expect) << c.start << " " << c.length;
    }
    // Anything but the magic is refused and changes nothing.
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write("QnAx\xab\x00\x00\x00\x00\x00", 10);
    }
    EXPECT_FALSE(media.ImportFile(path));
    EXPECT_FALSE(media.ImportFile(dir.file("missing.qna").c_str()));
    EXPECT_EQ(media.GetPoints().size(), 5u);
}

struct SegmentCase {
    const char* what;
    double start, length, offset;
    Points points;
    double segStart, segEnd;
    bool expectValue;
    float expect;
};

TEST_F(SeqClip, FloatClipGivesTheValueAtTheSegmentsEndInsideTheClip)
{
    const Points ramp{{0.0, 0.1f}, {2.0, 0.5f}, {4.0, 0.9f}};
    const SegmentCase cases[] = {
        {"inside", 0.0, 4.0, 0.0, ramp, 1.0, 1.5, true, 0.1f},
        {"past a point", 0.0, 4.0, 0.0, ramp, 1.5, 2.5, true, 0.5f},
        {"starts after the segment", 3.0, 4.0, 0.0, ramp, 1.0, 2.0, false, 0.0f},
        {"starts at the segment end", 2.0, 4.0, 0.0, ramp, 1.0, 2.0, false, 0.0f},
        {"ended before the segment", 0.0, 1.0, 0.0, ramp, 2.0, 3.0, false, 0.0f},
        {"clip shorter than its media", 0.0, 1.0, 0.0, ramp, 0.5, 1.5, true, 0.1f},
        {"media offset", 0.0, 4.0, 2.0, ramp, 0.5, 1.0, true, 0.5f},
        {"offset leaves less media", 0.0, 4.0, 2.0, ramp, 2.5, 3.0, false, 0.0f},
        {"no point before the time", 0.0, 4.0, 0.0, {{1.0, 0.7f}, {4.0, 0.7f}}, 0.0, 0.5, false, 0.0f},
        {"no media", 0.0, 4.0, 0.0, {}, 0.0, 1.0, false, 0.0f},
    };
    CTestSeqOwner& owner = AddOwner();
    for (const SegmentCase& c : cases) {
        CSeqClipFloat clip(owner.GetTrack());
        for (const auto& [time, value] : c.points)
            clip.AddPoint(time, value);
        clip.SetStart(c.start, 0);
        clip.SetLengthInBeats(c.length, 0.0);
        clip.SetMediaOffset(c.offset);
        CSeqBlockInfo block;
        block.m_samplesPerBeat = 22050.0;
        CSeqSegment segment;
        segment.m_startBeats = c.segStart;
        segment.m_endBeats = c.segEnd;
        float value = -1.0f;
        EXPECT_EQ(clip.GetSegmentValue(&block, &segment, value), c.expectValue) << c.what;
        if (c.expectValue) {
            EXPECT_FLOAT_EQ(value, c.expect) << c.what;
        }
    }
}

TEST_F(SeqClip, TrimmingTheLeftEdgeStopsAtTheMediaStart)
{
    const struct {
        double x;
        int mode;
        bool expectChanged;
        double expectStart, expectOffset;
    } cases[] = {
        {1.0, 2, true, 2.0, 0.0},   // by -3 with an offset of 2: by -2 only
        {5.0, 2, true, 5.0, 3.0},
        {4.0, 2, false, 4.0, 2.0},
        {7.0, 0, true, 7.0, 2.0},
        {4.0, 1, false, 4.0, 2.0},
    };
    for (const auto& c : cases) {
        m_owners.clear();
        CTestSeqOwner& owner = AddOwner();
        CSeqClip* pClip = owner.GetTrack()->CreateClip(2);
        pClip->AddPoint(0.0, 0.0f);
        pClip->AddPoint(8.0, 1.0f);
        pClip->SetStart(4.0, 0);
        ASSERT_TRUE(pClip->SetMediaOffset(2.0));
        CSeqClip* pOther = owner.GetTrack()->CreateClip(2);
        pOther->SetStart(4.5, 0);
        owner.GetTrack()->AddClip(pClip);
        owner.GetTrack()->AddClip(pOther);
        EXPECT_EQ(pClip->SetStart(c.x, c.mode), c.expectChanged) << c.x << " " << c.mode;
        EXPECT_DOUBLE_EQ(pClip->GetStart(), c.expectStart) << c.x << " " << c.mode;
        EXPECT_DOUBLE_EQ(pClip->GetMediaOffset(), c.expectOffset) << c.x << " " << c.mode;
        EXPECT_DOUBLE_EQ(pClip->GetLengthInBeats(0.0), 8.0);
        // The track keeps its clips in start order.
        const auto& clips = owner.GetTrack()->GetClips();
        EXPECT_EQ(clips.front(), c.expectStart < 4.5 ? pClip : pOther) << c.x << " " << c.mode;
    }
}

TEST_F(SeqClip, MediaOffsetIsClampedToTheMedia)
{
    CTestSeqOwner& owner = AddOwner();
    CSeqClipFloat clip(owner.GetTrack());
    clip.AddPoint(0.0, 0.0f);
    clip.AddPoint(4.0, 1.0f);
    for (auto [x, expect] : {std::pair{6.0, 4.0}, std::pair{-1.0, 0.0}, std::pair{2.5, 2.5}}) {
        clip.SetMediaOffset(x);
        EXPECT_DOUBLE_EQ(clip.GetMediaOffset(), expect) << x;
    }
    EXPECT_FALSE(clip.SetMediaOffset(2.5));
    // Without an engine there is no manager, no medium and no offset.
    CTestSeqOwner loose(nullptr);
    CSeqClipFloat orphan(loose.GetTrack());
    orphan.AddPoint(1.0, 1.0f);
    EXPECT_TRUE(orphan.HasNoMedia());
    EXPECT_FALSE(orphan.SetMediaOffset(1.0));
}

TEST_F(SeqClip, LoadedClipsFindTheirMediaByIndex)
{
    CTestSeqOwner& owner = AddOwner();
    CSeqMediaPool& pool = Manager().GetMediaPool();
    for (int i = 0; i < 3; ++i)
        pool.CreateMedia(2);
    pool.AssignIndices();
    for (auto [index, expectFound] : {std::pair{1, true}, std::pair{5, false}, std::pair{-1, false}, std::pair{3, false}}) {
        const int stored = index;   // a structured binding is no lambda capture for every compiler
        const Bytes bytes = Write([&](CArchive& ar) {
            ar << CString("clip") << 2 << 1.0 << 1 << 2.0 << 0.5 << stored;
        });
        auto pClip = std::make_unique<CSeqClipFloat>(owner.GetTrack());
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pClip->Load(ar, 171); }), 0u);
        EXPECT_EQ(pClip->GetMedia(), expectFound ? pool.GetMedia(index) : nullptr) << index;
        if (expectFound) {
            EXPECT_EQ(pool.GetMedia(index)->GetOwners(), std::vector<CSeqClip*>{pClip.get()});
            // Written back it is the same record.
            EXPECT_EQ(Write([&](CArchive& ar) { pClip->Save(ar); }), bytes);
        }
    }
}

TEST_F(SeqClip, TheLastClipToLetGoDeletesTheMedium)
{
    CTestSeqOwner& owner = AddOwner();
    auto pClip = std::make_unique<CSeqClipFloat>(owner.GetTrack());
    pClip->SetName("x");
    pClip->SetColorIndex(2);
    pClip->SetSelected(true);
    pClip->AddPoint(1.0, 0.5f);
    ASSERT_EQ(Manager().GetMediaPool().GetCount(), 1);
    std::unique_ptr<CSeqClip> pClone(pClip->Clone());
    EXPECT_EQ(pClone->GetMedia(), pClip->GetMedia());
    EXPECT_EQ(pClone->GetName(), "x");
    EXPECT_TRUE(pClone->IsSelected());
    EXPECT_EQ(pClone->GetColorIndex(), 8);
    EXPECT_DOUBLE_EQ(pClone->GetLengthInBeats(0.0), 1.0);
    pClip.reset();
    EXPECT_EQ(Manager().GetMediaPool().GetCount(), 1);
    EXPECT_EQ(pClone->GetMedia()->GetOwners(), std::vector<CSeqClip*>{pClone.get()});
    pClone.reset();
    EXPECT_EQ(Manager().GetMediaPool().GetCount(), 0);
}

TEST_F(SeqClip, PoolRecordsRejectUnknownKindsAndShortCounts)
{
    const struct {
        const char* what;
        std::function<void(CArchive&)> write;
    } cases[] = {
        {"a wave medium cut short", [](CArchive& ar) { ar << 1 << 0 << CString("w") << BYTE(1); }},
        {"a negative count", [](CArchive& ar) { ar << -2; }},
        {"more media than bytes", [](CArchive& ar) { ar << 100000; }},
        {"more points than bytes", [](CArchive& ar) { ar << 1 << 2 << CString("f") << BYTE(1) << 100000; }},
    };
    for (const auto& c : cases) {
        const Bytes bytes = Write(c.write);
        EXPECT_THROW(Read(bytes, [&](CArchive& ar) { Manager().GetMediaPool().Load(ar, 171); }), CArchiveException)
            << c.what;
    }
}

TEST_F(SeqClip, FloatThumbnailJoinsThePointsInTheRange)
{
    CTestSeqOwner& owner = AddOwner();
    CSeqClipFloat clip(owner.GetTrack());
    clip.AddPoint(0.0, 0.5f);
    clip.AddPoint(3.0, 0.5f);
    clip.AddPoint(3.5, 1.0f);
    Gdiplus::Bitmap* pBitmap = clip.RenderThumbnail(0.0, 4.0, 40.0f, 20.0f);
    ASSERT_NE(pBitmap, nullptr);
    DWORD colors[7];
    clip.GetColors(colors);
    // Value 0.5 runs along the middle row, value 1 reaches the top.
    EXPECT_TRUE(probe::Near(probe::At(*pBitmap, 15, 10), colors[1], 40));
    EXPECT_EQ(probe::At(*pBitmap, 15, 3) >> 24, 0u);
    EXPECT_EQ(probe::At(*pBitmap, 15, 17) >> 24, 0u);
    // No point in the range: no picture.
    EXPECT_EQ(clip.RenderThumbnail(3.6, 4.0, 40.0f, 20.0f), nullptr);
}

} // namespace
