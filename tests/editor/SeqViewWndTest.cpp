// The sequencer view, headless, over an engine whose tracks are real preset components: the header
// buttons toggle the track flags, the transport and the ruler drive the sequencer, clips are drawn at
// their view rectangles, and repaint requests from other threads only mark the panes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "editor/SeqViewWnd.h"
#include "editor/support/Styles.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/RunMode.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqClip.h"
#include "sequencer/SeqClipWave.h"
#include "sequencer/SeqSharedWave.h"
#include "sequencer/SeqTrackComponents.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqTrack.h"
#include "sequencer/SeqTrackHeader.h"
#include "tests/support/HeadlessFixture.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::RectF;

constexpr WORD kTypeIdPresetFloat = 189;

void SetUi(int id, ARGB colour)
{
    GetUiStyle(id);   // loads the family first, so the value is not overwritten by the load
    GetUiThemeStyles().SetValue(id, CStyleValue(CString(), DWORD(colour)));
}

DWORD Rgb(ARGB colour) { return colour & 0xFFFFFF; }

class SeqViewWndTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        m_runMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallSequencerSeams();
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
        for (int i = 0; i < 2; ++i) {
            CInst* pInst = CreateInstById(kTypeIdPresetFloat, m_pModule.get(), nullptr);
            ASSERT_NE(pInst, nullptr);
            m_pModule->GetModuleContents().AddInst(pInst);
        }
        ASSERT_EQ(Manager().GetTracks().size(), 2u);
        m_pView = std::make_unique<CSeqViewWnd>(m_pSynth.get());
        ASSERT_TRUE(m_pView->Create(nullptr, true, 900, 300));
        Headless::RunUntilIdle();
    }
    void TearDown() override
    {
        m_pView.reset();
        m_pModule.reset();
        m_pSynth.reset();
        ResetStylesForTest();
        ResetEngineSeams();
        SetRunMode(m_runMode);
        HeadlessTest::TearDown();
    }

    CSeqManager& Manager() { return *m_pSynth->GetSeqManager(); }
    ISeqIO* Owner(int i) { return Manager().GetTracks()[static_cast<size_t>(i)]; }
    CSeqTrack& Track(int i) { return *Owner(i)->GetTrack(); }
    CGOSeqTrackTitle& Title(int i) { return Track(i).GetControls()->GetTitle(); }
    POINT Screen(float x, float y) const
    {
        POINT p{static_cast<int>(x), static_cast<int>(y)};
        ::ClientToScreen(m_pView->m_hWnd, &p);
        return p;
    }
    POINT CentreOf(const RectF& r) const { return Screen(r.X + r.Width / 2, r.Y + r.Height / 2); }
    POINT CentreOf(const CRect& r) const { return Screen(static_cast<float>(r.CenterPoint().x), static_cast<float>(r.CenterPoint().y)); }
    void Click(POINT p)
    {
        Headless::MouseMove(p.x, p.y);
        Headless::Click(Headless::Left, p.x, p.y);
        Headless::RunUntilIdle();
    }
    void Drag(POINT from, POINT to)
    {
        Headless::MouseMove(from.x, from.y);
        Headless::MouseButton(Headless::Left, true, from.x, from.y);
        Headless::RunUntilIdle();
        for (int k = 1; k <= 4; ++k) {
            Headless::MouseMove(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
            Headless::RunUntilIdle();
        }
        Headless::MouseButton(Headless::Left, false, to.x, to.y);
        Headless::RunUntilIdle();
    }
    DWORD Pixel(float x, float y) const
    {
        return Headless::ClientPixel(m_pView->m_hWnd, static_cast<int>(x), static_cast<int>(y));
    }

    int m_runMode = kRunModeUnset;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
    std::unique_ptr<CSeqViewWnd> m_pView;
};

TEST_F(SeqViewWndTest, AttachesWhileOpenAndLaysOutOneHeaderPerTrackInOrder)
{
    EXPECT_EQ(Manager().GetView(), m_pView.get());
    for (int i = 0; i < 2; ++i) {
        const RectF header = Track(i).GetControls()->GetRect();
        const CRect row = m_pView->GetTrackRowRect(i);
        EXPECT_EQ(header.Y, static_cast<float>(row.top)) << i;
        EXPECT_EQ(header.Width, static_cast<float>(CSeqViewWnd::kHeaderWidth));
        const float* lane = Track(i).GetViewData().m_lane;
        EXPECT_EQ(lane[0], static_cast<float>(CSeqViewWnd::kHeaderWidth));
        EXPECT_EQ(lane[1], header.Y);
        EXPECT_EQ(lane[3], static_cast<float>(CSeqViewWnd::kTrackHeight));
    }
    EXPECT_LT(Track(0).GetControls()->GetRect().Y, Track(1).GetControls()->GetRect().Y);
    m_pView->DestroyWindow();
    EXPECT_EQ(Manager().GetView(), nullptr);
}

// A click on a header button of a real preset track toggles its flag and the button shows it;
// the button looks pressed while held and hovered under the pointer; a click on a header selects
// its track.
TEST_F(SeqViewWndTest, HeaderButtonsToggleTheTrackFlagsAndAHeaderClickSelects)
{
    constexpr ARGB kNormal = 0xFF102030, kSelected = 0xFFE02020, kPressed = 0xFF20E020;
    for (int first : {UiStyle::ColorSequencerTrackMuteBtnBackground, UiStyle::ColorSequencerTrackSoloBtnBackground,
                      UiStyle::ColorSequencerTrackRecordBtnBackground})
        for (int i = 0; i < 3; ++i) {
            SetUi(first + i, kNormal);
            SetUi(first + 3 + i, kSelected);
            SetUi(first + 6 + i, kPressed);
        }
    SetUi(UiStyle::ColorSequencerTrackControlsMuteOverlay, 0xFF0000F0);
    m_pView->Invalidate(FALSE);
    Headless::RunUntilIdle();

    const struct {
        int track;
        CGOSeqTrackButton* pButton;
        BYTE CSeqTrackFlags::*pFlag;
    } cases[] = {
        {1, &Title(1).GetMuteBtn(), &CSeqTrackFlags::mute},
        {0, &Title(0).GetSoloBtn(), &CSeqTrackFlags::solo},
        {0, &Title(0).GetRecordBtn(), &CSeqTrackFlags::record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pButton->GetKind());
        const RectF r = c.pButton->GetRect();
        EXPECT_EQ(Pixel(r.X + r.Width / 2, r.Y + r.Height / 2), Rgb(kNormal));
        const POINT p = CentreOf(r);
        Headless::MouseMove(p.x, p.y);
        Headless::RunUntilIdle();
        EXPECT_TRUE(c.pButton->IsHover());
        Headless::MouseButton(Headless::Left, true, p.x, p.y);
        Headless::RunUntilIdle();
        EXPECT_TRUE(c.pButton->IsDown());
        EXPECT_EQ(Pixel(r.X + r.Width / 2, r.Y + r.Height / 2), Rgb(kPressed));
        EXPECT_EQ(Track(c.track).GetFlags().*(c.pFlag), 0);
        Headless::MouseButton(Headless::Left, false, p.x, p.y);
        Headless::RunUntilIdle();
        EXPECT_FALSE(c.pButton->IsDown());
        EXPECT_EQ(Track(c.track).GetFlags().*(c.pFlag), 1);
        EXPECT_EQ(m_pView->GetSelectedTrack(), Owner(c.track));
        if (c.pFlag != &CSeqTrackFlags::mute) {
            EXPECT_EQ(Pixel(r.X + r.Width / 2, r.Y + r.Height / 2), Rgb(kSelected));
        }
    }
    // The muted track is covered while the other is soloed... and is audible once it solos too.
    EXPECT_FALSE(Track(1).IsAudible());
    EXPECT_EQ(Pixel(100, Track(1).GetControls()->GetRect().Y + 30), 0x0000F0u);
    EXPECT_TRUE(Manager().IsAnyTrackSoloed());

    // A press moved off the button and released there changes nothing.
    const RectF mute = Title(0).GetMuteBtn().GetRect();
    Drag(CentreOf(mute), Screen(mute.X + 60, mute.Y + 30));
    EXPECT_EQ(Track(0).GetFlags().mute, 0);
    EXPECT_FALSE(Title(0).GetMuteBtn().IsDown());

    // A click elsewhere on a header or on a lane selects the track.
    Click(Screen(150, Track(1).GetControls()->GetRect().Y + 35));
    EXPECT_EQ(m_pView->GetSelectedTrack(), Owner(1));
    EXPECT_TRUE(Track(1).IsCurrentTrack());
    Click(Screen(500, Track(0).GetControls()->GetRect().Y + 20));
    EXPECT_EQ(m_pView->GetSelectedTrack(), Owner(0));
    // The selected track's owner going drops the selection.
    CInst* pGone = dynamic_cast<CInst*>(Owner(0));
    m_pModule->GetModuleContents().RemoveInst(pGone);
    delete pGone;
    EXPECT_EQ(m_pView->GetSelectedTrack(), nullptr);
    EXPECT_EQ(Manager().GetTracks().size(), 1u);
    Headless::Advance(40);   // the view paints what is left
}

TEST_F(SeqViewWndTest, TransportButtonsRulerClickAndDragDriveTheSequencer)
{
    const double spb = Manager().GetSamplesPerBeat();
    Click(CentreOf(m_pView->GetTransportPartRect(CSeqViewWnd::kPartPlay)));
    EXPECT_TRUE(Manager().IsPlaying());
    Click(CentreOf(m_pView->GetTransportPartRect(CSeqViewWnd::kPartPlay)));
    EXPECT_FALSE(Manager().IsPlaying()) << "the play button pauses while playing";

    // A click on the ruler locates: 24 pixels a beat from the timeline's left edge.
    const CRect ruler = m_pView->GetRulerRect();
    Click(Screen(static_cast<float>(CSeqViewWnd::kHeaderWidth + 96), static_cast<float>(ruler.CenterPoint().y)));
    EXPECT_EQ(Manager().GetPosition(), static_cast<ULONGLONG>(4 * spb));
    EXPECT_EQ(Manager().GetReferencePosition(), Manager().GetPosition());
    EXPECT_EQ(m_pView->GetPositionText(), "2:1");

    // A drag sets the loop on whole beats, either way round, and enables it.
    Click(CentreOf(m_pView->GetTransportPartRect(CSeqViewWnd::kPartLoop)));
    Drag(Screen(static_cast<float>(CSeqViewWnd::kHeaderWidth + 8 * 24 + 5), static_cast<float>(ruler.CenterPoint().y)),
         Screen(static_cast<float>(CSeqViewWnd::kHeaderWidth + 2 * 24 - 4), static_cast<float>(ruler.CenterPoint().y)));
    ULONGLONG start = 0, end = 0;
    bool bEnabled = false;
    Manager().GetLoop(start, end, bEnabled);
    EXPECT_EQ(start, static_cast<ULONGLONG>(2 * spb));
    EXPECT_EQ(end, static_cast<ULONGLONG>(8 * spb));
    EXPECT_TRUE(bEnabled);
    EXPECT_EQ(Manager().GetPosition(), static_cast<ULONGLONG>(4 * spb)) << "a drag does not locate";
    Click(CentreOf(m_pView->GetTransportPartRect(CSeqViewWnd::kPartLoop)));
    Manager().GetLoop(start, end, bEnabled);
    EXPECT_FALSE(bEnabled);

    // Tempo and signature by the wheel; the position stays on its beat.
    const POINT tempo = CentreOf(m_pView->GetTransportPartRect(CSeqViewWnd::kPartTempo));
    Headless::Wheel(2, tempo.x, tempo.y);
    Headless::RunUntilIdle();
    EXPECT_DOUBLE_EQ(Manager().GetTempo(), 122.0);
    EXPECT_NEAR(Manager().GetPositionInBeats(), 4.0, 1e-4);   // to the sample
    const CRect sig = m_pView->GetTransportPartRect(CSeqViewWnd::kPartSignature);
    const POINT numerator = Screen(static_cast<float>(sig.left + 5), static_cast<float>(sig.CenterPoint().y));
    Headless::Wheel(-1, numerator.x, numerator.y);
    const POINT denominator = Screen(static_cast<float>(sig.right - 5), static_cast<float>(sig.CenterPoint().y));
    Headless::Wheel(1, denominator.x, denominator.y);
    Headless::RunUntilIdle();
    int n = 0, d = 0;
    Manager().GetTimeSignature(n, d);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(d, 8);
    EXPECT_EQ(m_pView->GetPositionText(), "3:3") << "4 quarter notes: a bar of 3/8 and 5 eighths";

    // Play, then stop returns to the start.
    Click(CentreOf(m_pView->GetTransportPartRect(CSeqViewWnd::kPartPlay)));
    EXPECT_TRUE(Manager().IsPlaying());
    Click(CentreOf(m_pView->GetTransportPartRect(CSeqViewWnd::kPartStop)));
    EXPECT_FALSE(Manager().IsPlaying());
    EXPECT_EQ(Manager().GetPosition(), 0u);
    EXPECT_EQ(m_pView->GetPositionText(), "1:1");
}

TEST_F(SeqViewWndTest, ClipsAreDrawnAtTheirViewRectangleWhichFollowsScrollAndZoom)
{
    constexpr ARGB kClip = 0xFF30C060;
    SetUi(UiStyle::ColorSequencerClipColor1Background + 14 * 8, kClip);
    CSeqClip* pClip = Track(1).CreateClip(2);
    pClip->SetName("Sweep");
    pClip->SetStart(2.0, 0);
    pClip->AddPoint(0.0, 0.2f);
    pClip->AddPoint(4.0, 0.8f);
    Track(1).AddClip(pClip);
    Owner(1)->RefreshTrackViews();
    Headless::Advance(40);

    float v[4];
    pClip->GetViewRect(v);
    const float laneY = Track(1).GetViewData().m_lane[1];
    EXPECT_FLOAT_EQ(v[0], CSeqViewWnd::kHeaderWidth + 2 * 24.0f);
    EXPECT_FLOAT_EQ(v[1], laneY + 1);
    EXPECT_FLOAT_EQ(v[2], 4 * 24.0f);
    EXPECT_FLOAT_EQ(v[3], CSeqViewWnd::kTrackHeight - 4.0f);
    EXPECT_EQ(Pixel(v[0] + v[2] / 2, v[1] + v[3] - 6), Rgb(kClip));
    EXPECT_NE(Pixel(v[0] - 4, v[1] + v[3] - 6), Rgb(kClip));
    EXPECT_NE(Pixel(v[0] + v[2] + 4, v[1] + v[3] - 6), Rgb(kClip));

    // The wheel scrolls back and forth in time; with Ctrl it zooms about the pointer.
    const POINT onLane = Screen(v[0] + 10, v[1] + 10);
    Headless::Wheel(-1, onLane.x, onLane.y);
    Headless::RunUntilIdle();
    EXPECT_DOUBLE_EQ(m_pView->GetScrollInBeats(), 60.0 / 24);
    pClip->GetViewRect(v);
    EXPECT_FLOAT_EQ(v[0], CSeqViewWnd::kHeaderWidth + (2 - 2.5f) * 24.0f);
    Headless::Wheel(1, onLane.x, onLane.y);
    Headless::RunUntilIdle();
    const double beatUnder = m_pView->BeatAtX(CSeqViewWnd::kHeaderWidth + 2 * 24 + 10);
    Headless::Key(VK_CONTROL, true);
    Headless::Wheel(1, onLane.x, onLane.y);
    Headless::Key(VK_CONTROL, false);
    Headless::RunUntilIdle();
    EXPECT_DOUBLE_EQ(m_pView->GetPixelsPerBeat(), 30.0);
    EXPECT_NEAR(m_pView->BeatAtX(CSeqViewWnd::kHeaderWidth + 2 * 24 + 10), beatUnder, 1e-9);
    pClip->GetViewRect(v);
    EXPECT_FLOAT_EQ(v[2], 4 * 30.0f);
    EXPECT_EQ(Pixel(v[0] + v[2] / 2, v[1] + v[3] - 6), Rgb(kClip));
}

// Repaint requests may come from the audio thread: they mark the panes there and the window paints
// later on its own thread. A kept recording posts the lanes' refresh.
TEST_F(SeqViewWndTest, RequestsFromAnotherThreadPaintOnTheWindowsThread)
{
    Headless::Advance(40);
    const int before = m_pView->GetPaintCount();
    std::thread other([this] {
        m_pView->RepaintTrackHeaders();
        m_pView->RepaintTimeline();
        Manager().RedrawViews(Owner(0));
    });
    other.join();
    EXPECT_EQ(m_pView->GetPaintCount(), before);
    Headless::Advance(40);
    EXPECT_GT(m_pView->GetPaintCount(), before);
    EXPECT_EQ(m_pView->GetPaintThread(), std::this_thread::get_id());

    // While the engine is busy the sequencer asks for nothing.
    Headless::Advance(40);
    const int idle = m_pView->GetPaintCount();
    ++m_pSynth->m_busy;
    Manager().RedrawViews(Owner(0));
    --m_pSynth->m_busy;
    Headless::Advance(40);
    EXPECT_EQ(m_pView->GetPaintCount(), idle);

    // An automation recording that got a length stays in its track and the lanes are refreshed.
    CSeqTrackFlags flags = Track(0).GetFlags();
    flags.record = 1;
    Track(0).SetFlags(flags);
    m_pView->TogglePlay();
    Manager().PlanBlock(512);   // the first block is a jump, which ends any recording
    Manager().FinishBlock();
    Track(0).RecordValue(0.5f);
    Manager().PlanBlock(512);
    Manager().FinishBlock();
    Headless::Advance(40);
    const int recorded = m_pView->GetPaintCount();
    Headless::StartLog(m_pView->m_hWnd);
    std::thread audio([this] { Manager().SetPlaying(false); });
    audio.join();
    EXPECT_EQ(Track(0).GetClips().size(), 1u);
    // The view's timer posts it on the view's thread.
    Headless::Advance(40);
    Headless::RunUntilIdle();
    bool bCommand = false;
    for (const Headless::SLogged& m : Headless::TakeLog(m_pView->m_hWnd))
        bCommand |= m.message == WM_COMMAND && LOWORD(m.wParam) == kSeqCmdRecordingKept;
    EXPECT_TRUE(bCommand);
    EXPECT_GT(m_pView->GetPaintCount(), recorded);
}

// An audio track records in a loop on an audio thread (every wrap keeps a clip) while the view
// paints, the header buttons toggle and the tracks save: under the thread sanitizer nothing is
// touched by both threads without the lock. (This audio thread runs unpaced, so a long hold may
// outlast what a track buffer keeps; the sequencer's own tests count the frames.)
TEST_F(SeqViewWndTest, RecordingInALoopWhileTheViewPaintsTogglesAndSaves)
{
    constexpr WORD kTypeIdAudioTrack = 804;
    auto* pAudio = dynamic_cast<CInstSeqStream*>(CreateInstById(kTypeIdAudioTrack, m_pModule.get(), nullptr));
    ASSERT_NE(pAudio, nullptr);
    m_pModule->GetModuleContents().AddInst(pAudio);
    CSeqTrack& track = *pAudio->GetTrack();
    CSeqTrackFlags flags = track.GetFlags();
    flags.record = 1;
    track.SetFlags(flags);
    Manager().SetLoop(0, 3000, true);
    m_pView->TogglePlay();
    Headless::Advance(40);

    // A fixed number of blocks (about 35 loop wraps), so that the work does not grow with how
    // slowly the interface side runs.
    constexpr int kBlocks = 400;
    std::atomic<bool> bDone{false};
    std::atomic<int> stored{0};
    std::thread audio([&] {
        constexpr int kBlock = 256;
        float next = 1.0f;
        for (int block = 0; block < kBlocks; ++block) {
            Manager().PlanBlock(kBlock);
            // The track's code while it records.
            if (pAudio->m_mode == -1) {
                auto* pBuffer = const_cast<float*>(pAudio->GetBuffer());
                for (int i = 0; i < kBlock; ++i, next += 1.0f) {
                    std::fill(pBuffer + pAudio->m_counter, pBuffer + pAudio->m_counter + 4, next);
                    pAudio->m_counter = (pAudio->m_counter + 4) % (kSeqMaxBlockFrames * 4);
                }
                stored += kBlock;
            }
            Manager().FinishBlock();
            std::this_thread::yield();
        }
        Manager().PlanBlock(0);   // what a last missed block held
        bDone = true;
    });
    const int audioRow = Manager().GetTrackIndex(pAudio);
    CGOSeqTrackTitle& title = track.GetControls()->GetTitle();
    for (int round = 0; !bDone; ++round) {
        Click(CentreOf(round % 2 ? title.GetMuteBtn().GetRect() : title.GetSoloBtn().GetRect()));
        Click(CentreOf(Title(round % 2).GetRecordBtn().GetRect()));
        m_pView->Invalidate(FALSE);
        Headless::Advance(30);
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        for (ISeqIO* pOwner : Manager().GetTracks())
            pOwner->SaveTrack(ar, m_pSynth.get());
        ar.Close();
    }
    audio.join();
    m_pView->TogglePlay();
    EXPECT_EQ(Manager().GetTrackIndex(pAudio), audioRow);
    ASSERT_GT(stored.load(), 0);
    DWORD frames = 0;
    for (CSeqClip* pClip : track.GetClips()) {
        CSeqSharedWave* pWave = static_cast<CSeqClipWave*>(pClip)->GetWaveMedia();
        ASSERT_NE(pWave, nullptr);
        frames += pWave->GetFrameCount();
    }
    EXPECT_GT(frames, 0u);
    EXPECT_LE(frames, static_cast<DWORD>(stored.load()));
    EXPECT_GT(track.GetClips().size(), 1u);
}

} // namespace
