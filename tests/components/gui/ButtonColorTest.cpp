// The trigger button and the colour: firing per press and from the panel, the alpha slider's drag
// as one undo step (and its end without a window that records), the chooser on the swatch, the
// trigger at the input, the face drawn, and the record's bytes.
#include <gtest/gtest.h>

#include "components/gui/ButtonColor.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/CommonDialogs.h"
#include "tests/components/gui/EditFixture.h"
#include "tests/support/ArchiveBytes.h"

using namespace editfix;

namespace {

class ButtonColorTest : public EditComponentTest {
protected:
    CInstColor* MakeColour(float x = 0, float y = 0) { return dynamic_cast<CInstColor*>(Make(403, x, y)); }
    static Gdiplus::ARGB Snapshot(const std::unique_ptr<CStateData>& p)
    {
        auto* pColour = dynamic_cast<const CColorEditStateData*>(p.get());
        return pColour ? pColour->m_value : 0x12345678u;
    }
};

TEST_F(ButtonColorTest, ButtonFiresOncePerLeftPressInEitherMode)
{
    CInst* p = Make(17, 2, 2);
    ASSERT_NE(dynamic_cast<CInstButtonTrigger*>(p), nullptr);
    LogOutput(p, 0);
    for (int round = 0; round < 2; ++round) {
        m_pLog->m_ids[0].clear();
        Mouse(p, kMouseLeftDown, 4, 5);
        Mouse(p, kMouseRightDown, 4, 5);
        Mouse(p, kMouseLeftUp, 4, 5);
        EXPECT_EQ(m_pLog->m_ids[0].size(), 1u) << "round " << round;
        if (round == 0)
            p->OnPropertyEdit();   // into property mode
    }
    ASSERT_TRUE(p->IsProperty());
    m_pLog->m_ids[0].clear();
    p->OnPropertyValueChanged(4321, 0);
    EXPECT_EQ(m_pLog->m_ids[0], std::vector<DWORD>{4321});

    ASSERT_NE(p->HitTest(Gdiplus::PointF(2, 3)), nullptr);
    EXPECT_EQ(p->HitTest(Gdiplus::PointF(2, 3))->m_cursorType, -1);
    EXPECT_EQ(p->HitTest(Gdiplus::PointF(0.5f, 3)), nullptr);
}

TEST_F(ButtonColorTest, SliderDragIsOneStepFromPressToRelease)
{
    CInstColor* p = MakeColour(10, 10);
    LogOutput(p, 0);
    OpenWindow();
    struct Case {
        Gdiplus::ARGB start;
        float dx;
        Gdiplus::ARGB end;
    };
    const Case cases[] = {{0x80FF0000, 10, 0xFFFF0000}, {0x80123456, -10, 0x00123456}, {0x40000000, 1, 0x68000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << " by " << c.dx);
        CColorEditStateData start(c.start);
        p->SetData(&start);
        m_window.m_steps.clear();
        m_pLog->m_ids[0].clear();
        Mouse(p, kMouseLeftDown, 12, 15);
        ASSERT_TRUE(p->IsDragging());
        Mouse(p, kMouseCapturedMove, 12 + c.dx / 2, 15);
        Mouse(p, kMouseCapturedMove, 12 + c.dx, 15);
        EXPECT_EQ(p->GetColour(), c.end);
        EXPECT_TRUE(m_pLog->m_ids[0].empty()) << "nothing fires while the slider moves";
        Mouse(p, kMouseLeftUpCaptured, 12 + c.dx, 15);
        EXPECT_FALSE(p->IsDragging());
        ASSERT_EQ(m_window.m_steps.size(), 1u);
        EXPECT_EQ(Snapshot(m_window.m_steps[0].pBefore), c.start);
        EXPECT_EQ(Snapshot(m_window.m_steps[0].pAfter), c.end);
        EXPECT_EQ(p->GetColour(), c.end);
        EXPECT_EQ(m_pLog->m_ids[0].size(), 1u) << "the undo step's SetData fires";
    }

    // A window that records nothing leaves the start colour.
    m_window.m_bRecords = false;
    CColorEditStateData start(0x80FF0000);
    p->SetData(&start);
    Mouse(p, kMouseLeftDown, 12, 15);
    Mouse(p, kMouseCapturedMove, 20, 15);
    Mouse(p, kMouseLeftUpCaptured, 20, 15);
    EXPECT_EQ(p->GetColour(), 0x80FF0000u);
}

TEST_F(ButtonColorTest, SwatchOpensTheChooserOnALeftPressOnly)
{
    CInstColor* p = MakeColour();
    OpenWindow();
    CColorEditStateData start(0x80102030);
    p->SetData(&start);
    TakeCommonDialogs();
    Mouse(p, kMouseRightDown, 2, 3);
    EXPECT_TRUE(TakeCommonDialogs().empty());

    CommonDialogAnswer answer;
    answer.colour = RGB(0xAA, 0xBB, 0xCC);
    PushCommonDialogAnswer(answer);
    Mouse(p, kMouseLeftDown, 2, 3);
    const std::vector<CommonDialogRecord> shown = TakeCommonDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].colour, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(p->GetColour(), 0x80AABBCCu) << "alpha kept";

    CommonDialogAnswer cancel;
    cancel.bOk = false;
    PushCommonDialogAnswer(cancel);
    Mouse(p, kMouseLeftDown, 2, 3);
    EXPECT_EQ(p->GetColour(), 0x80AABBCCu);
}

TEST_F(ButtonColorTest, TriggerTakesTheInputOrOpaqueBlack)
{
    CInstColor* p = MakeColour();
    LogOutput(p, 0);
    p->L2R_TriggerId(5, 0);
    EXPECT_EQ(*p->R2L_GetColor(6, 0), 0xFF000000u);
    EXPECT_EQ(m_pLog->m_ids[0].size(), 1u);
    Link(kColourOut, p, 0);
    m_pSource->m_bColour = true;
    m_pSource->m_colour = 0x11223344;
    p->L2R_TriggerId(7, 0);
    EXPECT_EQ(p->GetColour(), 0x11223344u);
    EXPECT_EQ(m_pLog->m_ids[0].size(), 2u);
}

TEST_F(ButtonColorTest, RecordHoldsTheBytesARGB)
{
    CInstColor* p = MakeColour();
    CColorEditStateData colour(0x80FF0000);
    p->SetData(&colour);
    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(Bytes(saved.end() - 4, saved.end()), (Bytes{128, 255, 0, 0}));
    CInstColor* pLoaded = MakeColour();
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pLoaded->GetColour(), 0x80FF0000u);
    EXPECT_EQ(Write([&](CArchive& ar) { pLoaded->SaveData(ar); }), saved);
}

TEST_F(ButtonColorTest, SwatchShowsTheColourOverACheckerboard)
{
    CInstColor* p = MakeColour();
    Gdiplus::Bitmap bitmap(80, 80, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    g.Clear(Gdiplus::Color(0xFF000000));
    CColorEditStateData opaque(0xFF0000FF);
    p->SetData(&opaque);
    p->DrawCustom(&g, Gdiplus::PointF(0, 0), 10, nullptr, 0);
    Gdiplus::Color c;
    bitmap.GetPixel(25, 30, &c);   // inside the swatch (13.75 .. 36.25, 20 .. 40)
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
    // Every corner is rounded off.
    const int corners[][2] = {{14, 20}, {35, 20}, {35, 39}, {14, 39}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(testing::Message() << corner[0] << ", " << corner[1]);
        bitmap.GetPixel(corner[0], corner[1], &c);
        EXPECT_NE(c.GetValue(), 0xFF0000FFu);
    }

    // Fully transparent: the checkerboard's two colours show inside.
    CColorEditStateData clear(0x000000FF);
    p->SetData(&clear);
    g.Clear(Gdiplus::Color(0xFF000000));
    p->DrawCustom(&g, Gdiplus::PointF(0, 0), 10, nullptr, 0);
    bool light = false, white = false;
    for (int x = 16; x < 34; ++x) {
        bitmap.GetPixel(x, 30, &c);
        light = light || c.GetValue() == 0xFFC8C8C8u;
        white = white || c.GetValue() == 0xFFFFFFFFu;
    }
    EXPECT_TRUE(light && white);
    // The handle sits at the left end of the slider for alpha 0.
    bitmap.GetPixel(8, 52, &c);
    EXPECT_NE(c.GetValue(), 0xFF000000u);
    bitmap.GetPixel(40, 52, &c);
    EXPECT_EQ(c.GetValue(), 0xFF000000u);
}

} // namespace
