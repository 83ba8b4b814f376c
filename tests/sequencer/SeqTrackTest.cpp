#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <functional>
#include <string>

#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "sequencer/SeqClipFloat.h"
#include "sequencer/SeqSharedFloat.h"
#include "sequencer/SeqView.h"
#include "tests/sequencer/SeqTestOwner.h"
#include "tests/support/ArchiveBytes.h"

namespace {

using SeqTrack = SeqFixture;

constexpr short kVersion = 171;
constexpr double kSamplesPerBeat = 22050.0;   // 120 BPM at 44.1 kHz

class CTestView : public ISeqView {
public:
    void RepaintTrackHeaders() override { ++m_headerPaints; }
    void RepaintTimeline() override {}
    ISeqIO* GetSelectedTrack() override { return m_pSelected; }
    void DropSelectedTrack() override { m_pSelected = nullptr; }
    void PostCommand(unsigned id) override { m_commands.push_back(id); }
    int m_headerPaints = 0;
    ISeqIO* m_pSelected = nullptr;
    std::vector<unsigned> m_commands;
};

CSeqClip* AddFloatClip(CSeqTrack& track, const char* name, double start, std::vector<std::pair<double, float>> points)
{
    CSeqClip* pClip = track.CreateClip(2);
    pClip->SetName(name);
    pClip->SetStart(start, 0);
    for (const auto& [time, value] : points)
        pClip->AddPoint(time, value);
    track.AddClip(pClip);
    return pClip;
}

std::map<double, float> PointsOf(CSeqClip* pClip)
{
    auto* pMedia = static_cast<CSeqClipFloat*>(pClip)->GetFloatMedia();
    return pMedia ? pMedia->GetPoints() : std::map<double, float>();
}

int RecordingNumber(const CString& name)
{
    int n = -1;
    return std::sscanf(name, "Recording %d", &n) == 1 ? n : -1;
}

TEST_F(SeqTrack, SoloAndMuteDecideAudibilityAndRecording)
{
    struct Case {
        bool bMute, bSolo, bRecord, bOtherSolo;
        bool expectAudible, expectRecording;
    };
    const Case cases[] = {
        {false, false, false, false, true, false},
        {true, false, true, false, false, true},
        {true, true, true, false, true, true},
        {false, false, true, true, false, false},
        {true, true, false, true, true, false},
        {false, true, true, true, true, true},
        {false, false, false, true, false, false},
    };
    CTestSeqOwner& self = AddOwner();
    CTestSeqOwner& other = AddOwner();
    for (const Case& c : cases) {
        self.SetTrackFlags(c.bMute, c.bSolo, c.bRecord);
        other.SetTrackFlags(false, c.bOtherSolo, false);
        EXPECT_EQ(self.GetTrack()->IsAudible(), c.expectAudible) << c.bMute << c.bSolo << c.bRecord << c.bOtherSolo;
        EXPECT_EQ(self.GetTrack()->IsRecording(), c.expectRecording) << c.bMute << c.bSolo << c.bRecord << c.bOtherSolo;
    }
}

TEST_F(SeqTrack, SetFlagsReportsOnlyChanges)
{
    CTestSeqOwner& owner = AddOwner();
    CSeqTrackFlags flags = owner.GetTrack()->GetFlags();
    EXPECT_EQ(flags, (CSeqTrackFlags{1, 0, 0, 0}));
    EXPECT_FALSE(owner.GetTrack()->SetFlags(flags));
    flags.flag0 = 0;
    EXPECT_TRUE(owner.GetTrack()->SetFlags(flags));
    EXPECT_EQ(owner.GetTrack()->GetFlags(), flags);
}

TEST_F(SeqTrack, TrackRoundTripsThroughTheOwnerRecordIntoAnotherEngine)
{
    CTestSeqOwner& owner = AddOwner();
    owner.SetOrderIndex(4);
    owner.GetTrack()->SetFlags(CSeqTrackFlags{0, 1, 1, 1});
    owner.GetTrack()->SetViewValue(0.25f);
    CSeqClip* pLater = AddFloatClip(*owner.GetTrack(), "later", 3.0, {{0.0, 0.5f}, {2.0, 0.75f}});
    pLater->SetColorIndex(3);
    CSeqClip* pEarlier = AddFloatClip(*owner.GetTrack(), "earlier", 0.5, {{1.0, 0.125f}});
    // A clone shares its original's medium.
    CSeqClip* pClone = pEarlier->Clone();
    pClone->SetStart(8.0, 0);
    owner.GetTrack()->AddClip(pClone);
    ASSERT_EQ(owner.GetTrack()->GetClips(), (std::vector<CSeqClip*>{pEarlier, pLater, pClone}));
    EXPECT_EQ(Manager().GetMediaPool().GetCount(), 2);

    const Bytes bytes = Write([&](CArchive& ar) {
        Manager().GetMediaPool().Save(ar);
        owner.SaveTrack(ar, m_pSynth.get());
    });

    CSynth other;
    CTestSeqOwner copy(&other);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) {
                  other.GetSeqManager()->GetMediaPool().Load(ar, kVersion);
                  copy.LoadTrack(ar, kVersion);
              }),
              0u);
    EXPECT_EQ(copy.GetOrderIndex(), 4);
    EXPECT_EQ(copy.GetTrack()->GetFlags(), (CSeqTrackFlags{0, 1, 1, 1}));
    EXPECT_FLOAT_EQ(copy.GetTrack()->GetViewValue(), 0.25f);
    EXPECT_TRUE(other.GetSeqManager()->IsAnyTrackSoloed());
    const auto& clips = copy.GetTrack()->GetClips();
    ASSERT_EQ(clips.size(), 3u);
    const struct {
        const char* name;
        double start, length;
        int color;
        std::map<double, float> points;
    } expected[] = {
        {"earlier", 0.5, 1.0, 8, {{1.0, 0.125f}}},
        {"later", 3.0, 2.0, 3, {{0.0, 0.5f}, {2.0, 0.75f}}},
        {"earlier", 8.0, 1.0, 8, {{1.0, 0.125f}}},
    };
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i]->GetName(), expected[i].name) << i;
        EXPECT_DOUBLE_EQ(clips[i]->GetStart(), expected[i].start) << i;
        EXPECT_DOUBLE_EQ(clips[i]->GetLengthInBeats(0.0), expected[i].length) << i;
        EXPECT_EQ(clips[i]->GetColorIndex(), expected[i].color) << i;
        EXPECT_EQ(PointsOf(clips[i]), expected[i].points) << i;
        EXPECT_EQ(clips[i]->GetTrack(), copy.GetTrack());
    }
    EXPECT_EQ(clips[0]->GetMedia(), clips[2]->GetMedia());
}

TEST_F(SeqTrack, ExportsAndThePluginsSchematicCarryNoTrack)
{
    CTestSeqOwner& owner = AddOwner();
    m_pSynth->m_export = 1;
    EXPECT_TRUE(Write([&](CArchive& ar) { owner.SaveTrack(ar, m_pSynth.get()); }).empty());
    m_pSynth->m_export = 0;
    EXPECT_FALSE(Write([&](CArchive& ar) { owner.SaveTrack(ar, m_pSynth.get()); }).empty());

    // The exported runtimes read nothing either.
    const Bytes bytes = Write([&](CArchive& ar) { owner.SaveTrack(ar, m_pSynth.get()); });
    for (int mode : {kRunModeExe, kRunModeVst2, kRunModeVst3}) {
        SetRunMode(mode);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { owner.LoadTrack(ar, kVersion); }), bytes.size()) << mode;
    }
}

TEST_F(SeqTrack, OlderRecordsStoreMuteAsAnIntegerAndLackTheViewValueAndOrder)
{
    struct Case {
        short version;
        std::function<void(CArchive&)> write;
        CSeqTrackFlags expectFlags;
        float expectViewValue;
        int expectOrder;
    };
    const Case cases[] = {
        {162, [](CArchive& ar) { ar << 1 << 0; }, {1, 1, 0, 0}, 1.0f, -1},
        {162, [](CArchive& ar) { ar << 5 << 0; }, {1, 1, 0, 0}, 1.0f, -1},
        {162, [](CArchive& ar) { ar << -1 << 0; }, {1, 0, 0, 0}, 1.0f, -1},
        {163, [](CArchive& ar) { ar << BYTE(0) << BYTE(2) << BYTE(1) << BYTE(0) << 0; }, {0, 1, 1, 0}, 1.0f, -1},
        {164, [](CArchive& ar) { ar << 2 << BYTE(1) << BYTE(0) << BYTE(0) << BYTE(7) << 0.5f << 0; },
         {1, 0, 0, 1}, 0.5f, 2},
    };
    for (const Case& c : cases) {
        m_owners.clear();
        CTestSeqOwner& owner = AddOwner();
        owner.SetOrderIndex(9);
        EXPECT_EQ(Read(Write(c.write), [&](CArchive& ar) { owner.LoadTrack(ar, c.version); }), 0u) << c.version;
        EXPECT_EQ(owner.GetTrack()->GetFlags(), c.expectFlags) << c.version;
        EXPECT_FLOAT_EQ(owner.GetTrack()->GetViewValue(), c.expectViewValue) << c.version;
        EXPECT_EQ(owner.GetOrderIndex(), c.expectOrder) << c.version;
    }
}

TEST_F(SeqTrack, LoadingOneAfterAnotherRestoresTheSavedOrder)
{
    CTestSeqOwner& a = AddOwner();
    CTestSeqOwner& b = AddOwner();
    CTestSeqOwner& c = AddOwner();
    CTestView view;
    Manager().SetView(&view);
    for (const auto& [pOwner, order] : {std::pair{&a, 2}, std::pair{&b, 0}, std::pair{&c, 1}}) {
        const int stored = order;   // a structured binding is no lambda capture for every compiler
        auto* const pStored = pOwner;
        const Bytes bytes = Write([&](CArchive& ar) {
            ar << stored;
            pStored->GetTrack()->Save(ar);
        });
        Read(bytes, [&](CArchive& ar) { pStored->LoadTrack(ar, kVersion); });
    }
    EXPECT_EQ(Manager().GetTracks(), (std::vector<ISeqIO*>{&b, &c, &a}));
    EXPECT_EQ(view.m_headerPaints, 2);   // the two owners that moved
    // While the engine loads, owners ask for no repaint.
    m_pSynth->m_loading = 1;
    a.RefreshTrackViews();
    m_pSynth->m_loading = 0;
    EXPECT_EQ(view.m_headerPaints, 2);
    a.RefreshTrackViews();
    EXPECT_EQ(view.m_headerPaints, 3);
    // Nor while it deletes something.
    ++m_pSynth->m_busy;
    a.RefreshTrackViews();
    --m_pSynth->m_busy;
    EXPECT_EQ(view.m_headerPaints, 3);
    Manager().SetView(nullptr);
}

TEST_F(SeqTrack, RemovingTheSelectedTrackClearsTheViewsSelection)
{
    CTestSeqOwner& a = AddOwner();
    CTestSeqOwner& b = AddOwner();
    CTestView view;
    Manager().SetView(&view);
    view.m_pSelected = &a;
    EXPECT_TRUE(a.GetTrack()->IsCurrentTrack());
    EXPECT_FALSE(b.GetTrack()->IsCurrentTrack());
    b.RemoveFromSequencer();
    EXPECT_EQ(view.m_pSelected, &a);
    a.RemoveFromSequencer();
    EXPECT_EQ(view.m_pSelected, nullptr);
    EXPECT_FALSE(a.GetTrack()->IsCurrentTrack());
    Manager().SetView(nullptr);
}

TEST_F(SeqTrack, BadTrackRecordsRaiseArchiveErrors)
{
    auto header = [](CArchive& ar) { ar << -1 << BYTE(1) << BYTE(0) << BYTE(0) << BYTE(0) << 1.0f; };
    auto clipFields = [](CArchive& ar, int unit) {
        ar << CString("c") << 8 << 0.0 << unit << 1.0 << 0.0 << -1;
    };
    const struct {
        const char* what;
        std::function<void(CArchive&)> write;
    } cases[] = {
        {"negative clip count", [&](CArchive& ar) { header(ar); ar << -1; }},
        {"more clips than bytes", [&](CArchive& ar) { header(ar); ar << 1000000; }},
        {"an unknown clip type", [&](CArchive& ar) { header(ar); ar << 1 << 9; clipFields(ar, 1); }},
        {"a length unit that is neither", [&](CArchive& ar) { header(ar); ar << 1 << 2; clipFields(ar, 7); }},
        {"a start that is no number", [&](CArchive& ar) {
             header(ar);
             ar << 1 << 2 << CString("c") << 8 << std::nan("") << 1 << 1.0 << 0.0 << -1;
         }},
        {"a clip cut short", [&](CArchive& ar) {
             header(ar);
             ar << 2 << 2;
             clipFields(ar, 1);
             ar << 2 << CString("c") << 8;
         }},
        {"flags cut short", [](CArchive& ar) { ar << -1 << BYTE(1); }},
    };
    for (const auto& c : cases) {
        m_owners.clear();
        CTestSeqOwner& owner = AddOwner();
        const Bytes bytes = Write(c.write);
        EXPECT_THROW(Read(bytes, [&](CArchive& ar) { owner.LoadTrack(ar, kVersion); }), CArchiveException) << c.what;
        EXPECT_LE(owner.GetTrack()->GetClips().size(), 1u) << c.what;
    }
}

// Recording starts on the first value once the transport runs; how it ends decides the clip.
TEST_F(SeqTrack, RecordingClipStaysOnlyOnceASegmentGaveItALength)
{
    const struct {
        const char* how;
        bool bBlockFirst;
        std::function<void(SeqTrack&, CTestSeqOwner&)> end;
        bool expectKept;
    } cases[] = {
        {"stop before a block", false, [](SeqTrack& t, CTestSeqOwner&) { t.Manager().SetPlaying(false); }, false},
        {"stop after a block", true, [](SeqTrack& t, CTestSeqOwner&) { t.Manager().SetPlaying(false); }, true},
        {"record off", true, [](SeqTrack&, CTestSeqOwner& o) { o.SetTrackFlags(false, false, false); }, true},
        {"position moved", true, [](SeqTrack& t, CTestSeqOwner&) {
             t.Manager().SetPosition(0);
             t.RunBlock(64);
         }, true},
        {"a new recording", true, [](SeqTrack&, CTestSeqOwner& o) { o.GetTrack()->StartRecordingClip(5.0); }, true},
    };
    CTestView view;
    Manager().SetView(&view);
    int firstNumber = -1;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        m_owners.clear();
        view.m_commands.clear();
        CTestSeqOwner& owner = AddOwner();
        owner.SetTrackFlags(false, false, true);
        Manager().SetPosition(0);
        Manager().SetPlaying(true);
        RunBlock(2205);   // the transport is under way: the next block goes on without a jump
        owner.GetTrack()->RecordValue(0.3f);
        CSeqClip* pRecording = owner.GetTrack()->GetRecordingClip();
        ASSERT_NE(pRecording, nullptr) << c.how;
        EXPECT_TRUE(pRecording->IsRecording());
        EXPECT_DOUBLE_EQ(pRecording->GetStart(), 0.1);
        const int number = RecordingNumber(pRecording->GetName());
        if (firstNumber < 0)
            firstNumber = number;
        // Every started recording takes a number, kept or not.
        EXPECT_EQ(number, firstNumber + static_cast<int>(i)) << c.how;
        if (c.bBlockFirst)
            RunBlock(2205);
        c.end(*this, owner);
        EXPECT_NE(owner.GetTrack()->GetRecordingClip(), pRecording) << c.how;
        const auto& clips = owner.GetTrack()->GetClips();
        ASSERT_EQ(clips.size(), c.expectKept ? 1u : 0u) << c.how;
        EXPECT_EQ(view.m_commands, c.expectKept ? std::vector<unsigned>{kSeqCmdRecordingKept} : std::vector<unsigned>())
            << c.how;
        if (c.expectKept) {
            EXPECT_EQ(clips[0], pRecording);
            EXPECT_FALSE(clips[0]->IsRecording());
            EXPECT_NEAR(clips[0]->GetLengthInBeats(0.0), 0.1, 1e-9) << c.how;
            EXPECT_EQ(PointsOf(clips[0]), (std::map<double, float>{{0.0, 0.3f}}));
        }
        Manager().SetPlaying(false);
    }
    Manager().SetView(nullptr);
}

TEST_F(SeqTrack, ValuesAreRecordedOnlyWhileTheTrackRecordsAndTheTransportPlays)
{
    const struct {
        bool bPlaying, bRecord, bSolo, bOtherSolo;
        bool expectRecorded;
    } cases[] = {
        {true, true, false, false, true},
        {false, true, false, false, false},
        {true, false, false, false, false},
        {true, true, false, true, false},
        {true, true, true, true, true},
    };
    for (const auto& c : cases) {
        m_owners.clear();
        CTestSeqOwner& owner = AddOwner();
        CTestSeqOwner& other = AddOwner();
        other.SetTrackFlags(false, c.bOtherSolo, false);
        owner.SetTrackFlags(false, c.bSolo, c.bRecord);
        Manager().SetPlaying(c.bPlaying);
        Manager().SetPosition(44100);
        owner.GetTrack()->RecordValue(0.5f);
        owner.GetTrack()->RecordValue(0.7f);   // same position: the first value stays
        CSeqClip* pClip = owner.GetTrack()->GetRecordingClip();
        EXPECT_EQ(pClip != nullptr, c.expectRecorded) << c.bPlaying << c.bRecord << c.bSolo << c.bOtherSolo;
        if (pClip) {
            EXPECT_DOUBLE_EQ(pClip->GetStart(), 2.0);
            EXPECT_EQ(PointsOf(pClip), (std::map<double, float>{{0.0, 0.5f}}));
        }
        Manager().SetPlaying(false);
    }
}

// Values given while another thread holds the lock do not wait for it (a wait would never end
// here): the next holder records them first, at the position they were given at.
TEST_F(SeqTrack, ValuesGivenWhileTheLockIsHeldAreRecordedByItsNextHolder)
{
    const struct {
        const char* next;
        std::function<void(SeqTrack&, CTestSeqOwner&)> take;
    } cases[] = {
        {"a block", [](SeqTrack& t, CTestSeqOwner&) { t.RunBlock(2205); }},
        // At the same position the first value stays.
        {"a value", [](SeqTrack&, CTestSeqOwner& o) { o.GetTrack()->RecordValue(0.7f); }},
        {"a save", [](SeqTrack&, CTestSeqOwner& o) {
             CMemFile file;
             CArchive ar(&file, CArchive::store);
             o.GetTrack()->Save(ar);
         }},
    };
    for (const auto& c : cases) {
        m_owners.clear();
        CTestSeqOwner& owner = AddOwner();
        owner.SetTrackFlags(false, false, true);
        Manager().SetPosition(0);
        Manager().SetPlaying(true);
        RunBlock(2205);
        {
            CLockHolder holder(Manager());
            owner.GetTrack()->RecordValue(0.5f);
            EXPECT_EQ(owner.GetTrack()->GetRecordingClip(), nullptr) << c.next;
        }
        c.take(*this, owner);
        CSeqClip* pClip = owner.GetTrack()->GetRecordingClip();
        ASSERT_NE(pClip, nullptr) << c.next;
        EXPECT_DOUBLE_EQ(pClip->GetStart(), 0.1) << c.next;
        EXPECT_EQ(PointsOf(pClip), (std::map<double, float>{{0.0, 0.5f}})) << c.next;
        EXPECT_EQ(owner.GetTrack()->GetLostRecordCount(), 0u) << c.next;
        Manager().SetPlaying(false);
    }
}

TEST_F(SeqTrack, PlaybackSendsTheLastClipsValueToTheOwner)
{
    const struct {
        const char* what;
        bool bMute, bRecord, bOtherSolo;
        std::vector<float> expectPlayed;
    } cases[] = {
        {"plain", false, false, false, {0.2f, 0.9f}},
        {"muted", true, false, false, {}},
        {"recording", false, true, false, {}},
        {"another soloed", false, false, true, {}},
    };
    for (const auto& c : cases) {
        m_owners.clear();
        CTestSeqOwner& owner = AddOwner();
        CTestSeqOwner& other = AddOwner();
        // Both clips cover beats 0 to 2; the later one in the list wins where both have a value.
        CSeqClip* pFirst = AddFloatClip(*owner.GetTrack(), "a", 0.0, {{0.0, 0.2f}, {2.0, 0.2f}});
        CSeqClip* pSecond = AddFloatClip(*owner.GetTrack(), "b", 0.0, {{1.0, 0.9f}, {2.0, 0.9f}});
        ASSERT_EQ(owner.GetTrack()->GetClips(), (std::vector<CSeqClip*>{pFirst, pSecond}));
        owner.SetTrackFlags(c.bMute, false, c.bRecord);
        other.SetTrackFlags(false, c.bOtherSolo, false);
        Manager().SetPosition(0);
        Manager().SetPlaying(true);
        RunBlock(static_cast<int>(kSamplesPerBeat / 2));   // to beat 0.5: only the first clip has a point
        Manager().SetPosition(static_cast<ULONGLONG>(kSamplesPerBeat));
        RunBlock(static_cast<int>(kSamplesPerBeat / 2));   // to beat 1.5: both have
        Manager().SetPlaying(false);
        RunBlock(64);                                        // stopped: nothing plays
        EXPECT_EQ(owner.m_played, c.expectPlayed) << c.what;
    }
}

} // namespace
