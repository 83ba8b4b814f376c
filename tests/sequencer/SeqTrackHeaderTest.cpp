// The track header: layout of its parts, hit tests, and what it draws for the track's flags.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "sequencer/SeqTrackHeader.h"
#include "tests/sequencer/SeqTestOwner.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/RectExpect.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

void SetUi(int id, ARGB colour)
{
    GetUiStyle(id);   // loads the family first, so the value is not overwritten by the load
    GetUiThemeStyles().SetValue(id, CStyleValue(CString(), DWORD(colour)));
}

class SeqTrackHeader : public SeqFixture {
protected:
    void TearDown() override
    {
        ResetStylesForTest();
        SeqFixture::TearDown();
    }
};

TEST_F(SeqTrackHeader, TheKindsValueObjectAndTitleAreLaidOutByTheHeader)
{
    CTestSeqOwner& owner = AddOwner();
    CGOSeqTrackControlsWithKnob knob(&owner.Track());
    CGOSeqTrackControlsWithLed led(&owner.Track());
    CGOSeqTrackControlsWithMeter meter(&owner.Track());
    struct Case {
        CGOSeqTrackControls* pControls;
        RectF rect;
        RectF expectValue, expectTitle;
    } cases[] = {
        {&knob, RectF(10, 100, 200, 40), RectF(188, 102, 18, 18), RectF(15, 102, 169, 16)},
        {&led, RectF(0, 0, 150, 12), RectF(128, 2, 18, 18), RectF(5, 2, 119, 8)},
        {&meter, RectF(10, 100, 200, 40), RectF(189, 103, 16, 34), RectF(15, 103, 169, 16)},
        {&meter, RectF(0, 0, 150, 10), RectF(129, 3, 16, 4), RectF(5, 3, 119, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.pControls->SetRect(c.rect));
        EXPECT_FALSE(c.pControls->SetRect(c.rect)) << "the same rectangle again changes nothing";
        const RectF v = c.pControls->GetValueObject()->GetRect();
        ExpectRect(v, c.expectValue.X, c.expectValue.Y, c.expectValue.Width, c.expectValue.Height, "value");
        const RectF t = c.pControls->GetTitle().GetRect();
        ExpectRect(t, c.expectTitle.X, c.expectTitle.Y, c.expectTitle.Width, c.expectTitle.Height, "title");
    }
    EXPECT_EQ(knob.GetKind(), 3600);
    EXPECT_EQ(knob.GetValueObject()->GetKind(), 3608);
    EXPECT_EQ(led.GetValueObject()->GetKind(), 3609);
    EXPECT_EQ(meter.GetValueObject()->GetKind(), 3607);
    EXPECT_TRUE(static_cast<CGOSeqTrackMeter*>(meter.GetValueObject())->IsLogarithmic());
}

TEST_F(SeqTrackHeader, ANarrowTitleHidesIconAndButtons)
{
    CTestSeqOwner& owner = AddOwner();
    CGOSeqTrackTitle title(&owner.Track());
    EXPECT_TRUE(title.SetRect(RectF(0, 0, 60, 16)));
    for (CGraphicsObj* pPart : std::initializer_list<CGraphicsObj*>{&title.GetTypeIcon(), &title.GetMuteBtn(),
                                                                     &title.GetSoloBtn(), &title.GetRecordBtn()})
        EXPECT_FALSE(pPart->IsVisible()) << pPart->GetKind();
    ExpectRect(title.GetText().GetRect(), 4, 0, 56, 16, "text of a narrow title");
    EXPECT_EQ(title.HitTest(PointF(10, 8)), nullptr);

    EXPECT_TRUE(title.SetRect(RectF(100, 10, 61, 16)));
    // A 20-pixel icon square centred on the 16-pixel row, then three 14-pixel buttons.
    ExpectRect(title.GetTypeIcon().GetRect(), 100, 8, 20, 20, "icon");
    ExpectRect(title.GetMuteBtn().GetRect(), 121, 11, 14, 14, "mute");
    ExpectRect(title.GetSoloBtn().GetRect(), 135, 11, 14, 14, "solo");
    ExpectRect(title.GetRecordBtn().GetRect(), 149, 11, 14, 14, "record");
    ExpectRect(title.GetText().GetRect(), 166, 10, -5, 16, "text");
    EXPECT_TRUE(title.GetRecordBtn().IsVisible());
    EXPECT_EQ(title.GetText().GetKind(), 3602);

    // Left and top edges belong to a button, right and bottom do not.
    const struct {
        PointF point;
        int expectKind;
    } hits[] = {{{121, 11}, 3604}, {{134.9f, 24.9f}, 3604}, {{135, 11}, 3605}, {{162.9f, 12}, 3606},
                {{163, 12}, 0},    {{121, 25}, 0},          {{105, 15}, 0}};
    for (const auto& h : hits) {
        CGraphicsObj* pHit = title.HitTest(h.point);
        EXPECT_EQ(pHit ? pHit->GetKind() : 0, h.expectKind) << h.point.X << "," << h.point.Y;
    }
}

TEST_F(SeqTrackHeader, HitTestsFindTheValueObjectThenAButtonThenTheHeader)
{
    CTestSeqOwner& owner = AddOwner();
    CGOSeqTrackControls& header = *owner.Track().GetControls();
    header.SetRect(RectF(0, 0, 200, 30));
    EXPECT_EQ(header.HitTest(PointF(180, 10)), header.GetValueObject());
    const RectF mute = header.GetTitle().GetMuteBtn().GetRect();
    EXPECT_EQ(header.HitTest(PointF(mute.X + 1, mute.Y + 1)), &header.GetTitle().GetMuteBtn());
    EXPECT_EQ(header.HitTest(PointF(100, 25)), &header);
    EXPECT_EQ(header.HitTest(PointF(200, 25)), nullptr);
}

// The header of a real automation track, drawn at 1:1, shows each button in its flag's colours and
// is covered by the mute overlay only while the track is silent.
TEST_F(SeqTrackHeader, ButtonsShowTheirFlagsAndAMutedHeaderIsCovered)
{
    constexpr ARGB kNormal = 0xFF102030, kSelected = 0xFFE02020, kPressed = 0xFF20E020, kOverlay = 0xFF0000F0;
    for (int first : {UiStyle::ColorSequencerTrackMuteBtnBackground, UiStyle::ColorSequencerTrackSoloBtnBackground,
                      UiStyle::ColorSequencerTrackRecordBtnBackground}) {
        for (int i = 0; i < 3; ++i) {
            SetUi(first + i, kNormal);
            SetUi(first + 3 + i, kSelected);
            SetUi(first + 6 + i, kPressed);
        }
    }
    SetUi(UiStyle::ColorSequencerTrackControlsBackground, 0xFFFFFFFF);
    SetUi(UiStyle::ColorSequencerTrackControlsMuteOverlay, kOverlay);

    CTestSeqOwner& owner = AddOwner();
    owner.m_name = "Lead";
    CGOSeqTrackControls& header = *owner.Track().GetControls();
    header.SetRect(RectF(0, 0, 200, 30));
    CGOSeqTrackTitle& title = header.GetTitle();
    // Fill, border and letter share a colour per state, so the button's centre shows it.
    auto centre = [](CGraphicsObj& obj) {
        const RectF r = obj.GetRect();
        return std::pair<INT, INT>(static_cast<INT>(r.X + r.Width / 2), static_cast<INT>(r.Y + r.Height / 2));
    };
    const struct {
        bool bMute, bSolo, bRecord, bSoloDown;
        ARGB expectMute, expectSolo, expectRecord;
        bool expectOverlay;
    } cases[] = {
        {false, false, false, false, kNormal, kNormal, kNormal, false},
        {true, false, false, false, kSelected, kNormal, kNormal, true},
        {true, true, false, false, kSelected, kSelected, kNormal, false},
        {false, true, true, true, kNormal, kPressed, kSelected, false},
        {false, false, true, false, kNormal, kNormal, kSelected, false},
    };
    for (const auto& c : cases) {
        owner.SetTrackFlags(c.bMute, c.bSolo, c.bRecord);
        title.GetSoloBtn().SetDown(c.bSoloDown);
        Gdiplus::Bitmap page(200, 30);
        Gdiplus::Graphics graphics(&page);
        graphics.Clear(Gdiplus::Color(0));
        header.Draw(&graphics, 1, PointF());
        const auto [mx, my] = centre(title.GetMuteBtn());
        const auto [sx, sy] = centre(title.GetSoloBtn());
        const auto [rx, ry] = centre(title.GetRecordBtn());
        if (c.expectOverlay) {
            EXPECT_EQ(probe::At(page, mx, my), kOverlay);
            EXPECT_EQ(probe::At(page, 100, 28), kOverlay);
            continue;
        }
        EXPECT_EQ(probe::At(page, mx, my), c.expectMute) << c.bMute << c.bSolo << c.bRecord;
        EXPECT_EQ(probe::At(page, sx, sy), c.expectSolo) << c.bMute << c.bSolo << c.bRecord;
        EXPECT_EQ(probe::At(page, rx, ry), c.expectRecord) << c.bMute << c.bSolo << c.bRecord;
        EXPECT_EQ(probe::At(page, 100, 28), 0xFFFFFFFFu) << "header background";
        EXPECT_EQ(title.GetText().GetText(), "Lead");
    }
}

TEST_F(SeqTrackHeader, LogarithmicMeterMapsFullScaleBelowTheTop)
{
    CTestSeqOwner& owner = AddOwner();
    CGOSeqTrackMeter logMeter(&owner.Track(), true), linearMeter(&owner.Track(), false);
    const struct {
        CGOSeqTrackMeter* pMeter;
        float level, expect;
    } cases[] = {
        {&logMeter, 1.0f, 10.0f / 11.0f}, {&logMeter, 0.001f, 0.0f}, {&logMeter, 0.0001f, 0.0f},
        {&logMeter, 0.0f, 0.0f},          {&logMeter, 4.0f, 1.0f},   {&linearMeter, 0.25f, 0.25f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.pMeter->MapLevel(c.level), c.expect, 1e-5f) << c.level;

    // Drawn: at 1.0 the bar fills 10/11 of the 110 inner pixels, its top row under the full-scale
    // line; at 0.001 there is none.
    SetUi(UiStyle::ColorSequencerTrackControlsMeterBackground, 0xFF000000);
    for (int id : {UiStyle::ColorSequencerTrackControlsMeterRed, UiStyle::ColorSequencerTrackControlsMeterYellow,
                   UiStyle::ColorSequencerTrackControlsMeterGreen})
        SetUi(id, 0xFF00FF00);
    SetUi(UiStyle::ColorSequencerTrackControlsMeterErrorMargin, 0xFF000000);
    SetUi(UiStyle::ColorSequencerTrackControlsMeterBorder, 0xFF000000);
    logMeter.SetRect(RectF(0, 0, 16, 112));
    for (const auto& [level, expectBar] : {std::pair<float, int>{1.0f, 99}, {0.001f, 0}}) {
        logMeter.SetValue(level);
        Gdiplus::Bitmap page(16, 112);
        Gdiplus::Graphics graphics(&page);
        graphics.Clear(Gdiplus::Color(0));
        logMeter.Draw(&graphics, 1, PointF());
        const probe::Box bar = probe::InkBounds(page, 0xFF00FF00, 8);
        EXPECT_EQ(bar.found ? bar.Height() : 0, expectBar) << level;
    }
}

TEST_F(SeqTrackHeader, KnobAtHalfLightsItsArcUpToTheTop)
{
    constexpr ARGB kLit = 0xFFFF0000, kUnlit = 0xFF0000FF;
    SetUi(UiStyle::ColorSequencerTrackControlsKnobBackground, 0xFFFFFFFF);
    SetUi(UiStyle::ColorSequencerTrackControlsKnobBorder, 0xFFFFFFFF);
    SetUi(UiStyle::ColorSequencerTrackControlsKnobIndicatorBackground, kUnlit);
    SetUi(UiStyle::ColorSequencerTrackControlsKnobIndicator, kLit);
    CTestSeqOwner& owner = AddOwner();
    CGOSeqTrackKnob knob(&owner.Track());
    knob.SetRect(RectF(0, 0, 100, 100));
    EXPECT_TRUE(knob.SetValue(0.5f));
    EXPECT_FALSE(knob.SetValue(0.5f));
    Gdiplus::Bitmap page(100, 100);
    Gdiplus::Graphics graphics(&page);
    graphics.Clear(Gdiplus::Color(0));
    knob.Draw(&graphics, 1, PointF());
    // The arc runs at radius 50 - 12 = 38 around the centre; angles clockwise from the right.
    auto at = [&](float degrees) {
        const float a = degrees * 3.14159265f / 180;
        return probe::At(page, static_cast<INT>(50 + 38 * std::cos(a)), static_cast<INT>(50 + 38 * std::sin(a)));
    };
    EXPECT_EQ(at(135), kLit) << "start of the arc";
    EXPECT_EQ(at(-100), kLit) << "just before the top";
    EXPECT_EQ(at(-80), kUnlit) << "just after the top";
    EXPECT_EQ(at(40), kUnlit) << "end of the arc";
    EXPECT_NE(at(90), kLit) << "the gap at the bottom";
    EXPECT_NE(at(90), kUnlit);
}

} // namespace
