#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "plugin/RunMode.h"
#include "support/ImageProbe.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;
namespace S = SchematicStyle;

namespace {

constexpr ARGB kPage = 0xFFFFFFFF;
constexpr ARGB kBody = 0xFF2040C0;
constexpr ARGB kShadow = 0xFF000000;
constexpr ARGB kIcon = 0xFFFF0000;
constexpr ARGB kOther = 0xFF00C000;

void SetColor(int id, ARGB colour) { GetSchematicThemeStyles().SetValue(id, CStyleValue(CString(), DWORD(colour))); }
void SetFloat(int id, float value) { GetSchematicThemeStyles().SetValue(id, CStyleValue(CString(), value)); }

// Distinct opaque colours for the styles the tests look for, on a white page.
class FaceDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSchematicStyles();
        for (int id : {S::ColorPrimitiveBackground, S::ColorInlinePrimitiveGrayBackground,
                       S::ColorRoundPrimitiveGreenBackground, S::ColorInOutPrimitiveModuleIOBackground,
                       S::ColorEditPrimitiveBackground, S::ColorPrimitiveInputLabelEnabledBackground,
                       S::ColorPrimitiveTitleBackground})
            SetColor(id, kBody);
        for (int id : {S::ColorInlinePrimitiveGreenBackground, S::ColorPrimitiveInputLabelDisabledBackground})
            SetColor(id, kOther);
        for (int id : {S::ColorPrimitiveShadow, S::ColorInlinePrimitiveGrayShadow})
            SetColor(id, kShadow);
        for (int id : {S::ColorPrimitivePropertyIcon, S::ColorInlinePrimitiveGrayIcon, S::ColorRoundPrimitiveGreenIcon,
                       S::ColorInOutPrimitiveModuleIOText, S::ColorPrimitiveInputLabelEnabledText,
                       S::ColorPrimitiveTitleText, S::ColorEditForeground})
            SetColor(id, kIcon);
        SetColor(S::ColorPrimitiveInputLabelDisabledText, 0xFF808000);
        SetColor(S::ColorEditBackground, kOther);
        SetFloat(S::FloatPrimitiveShadowX, 0);
        SetFloat(S::FloatPrimitiveShadowY, 0);
        SetFloat(S::FloatPrimitiveCorner, 0.5f);
        m_graphics.Clear(Gdiplus::Color(kPage));
    }
    void TearDown() override { ResetStylesForTest(); }

    void Clear() { m_graphics.Clear(Gdiplus::Color(kPage)); }
    probe::Box Ink(ARGB colour, int tolerance = 0) const { return probe::InkBounds(m_page, colour, tolerance); }

    Gdiplus::Bitmap m_page{400, 300};
    Gdiplus::Graphics m_graphics{&m_page};
};

// The ink of a text drawn straight into the rectangle, for comparing with what a face draws.
probe::Box ReferenceText(const CString& text, const RectF& rect, float size, unsigned styleFont = 12, int hAlign = 1,
                         int vAlign = 1)
{
    Gdiplus::Bitmap page(400, 300);
    Gdiplus::Graphics graphics(&page);
    graphics.Clear(Gdiplus::Color(kPage));
    CAntiAliasScope smooth(&graphics, true);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(styleFont, size));
    DrawStringInRect(&graphics, rect, text, pFont.get(), Gdiplus::Color(kIcon), hAlign, vAlign, false);
    return probe::InkBounds(page, kIcon, 90);
}

TEST_F(FaceDrawingTest, ThePropertiesTabHangsBelowTheBodyAndFillsWithItInOneShape)
{
    CGOStdPrimitiveBackground body(RectF(0, 0, 9, 11));
    const PointF origin(1, 1);   // the body's pixels: (8, 8) to (80, 96)
    const RectF tab = body.GetPropertyTabRect(8, origin);
    EXPECT_NEAR(tab.Width, 22.4f, 1e-4f);
    EXPECT_NEAR(tab.Height, 20.0f, 1e-4f);
    EXPECT_NEAR(96 - tab.Y, 10.0f, 1e-4f);
    EXPECT_NEAR(tab.X + tab.Width, 80.0f, 1e-4f);

    // Half-transparent fill: a second fill over the body would show darker where they overlap.
    SetColor(S::ColorPrimitiveBackground, 0x802040C0);
    body.SetShowProperties(true);
    body.Draw(&m_graphics, 8, origin);
    const ARGB inside = probe::At(m_page, 40, 50);
    EXPECT_FALSE(probe::Near(inside, kPage, 4));
    EXPECT_TRUE(probe::Near(probe::At(m_page, 70, 92), inside, 2));   // where tab and body overlap
    EXPECT_TRUE(probe::Near(probe::At(m_page, 62, 101), inside, 2));  // the tab's lower half, beside the glyph
    EXPECT_EQ(probe::At(m_page, 40, 101), kPage);                      // below the body, away from the tab
    const probe::Box glyph = Ink(kIcon, 60);
    ASSERT_TRUE(glyph.found);
    EXPECT_GE(glyph.top, 96);   // the P sits in the part that hangs below
    EXPECT_GE(glyph.left, static_cast<INT>(tab.X));

    Clear();
    body.SetShowProperties(false);
    body.Draw(&m_graphics, 8, origin);
    EXPECT_EQ(probe::At(m_page, 70, 101), kPage);
    EXPECT_FALSE(Ink(kIcon, 60).found);
}

TEST_F(FaceDrawingTest, AShadowNeedsANonZeroOffsetAndTakesTheKindsColour)
{
    struct Case {
        float dx, dy;
        bool bShadow;
    } cases[] = {{0, 0, false}, {0.5f, 0, true}, {0, -0.25f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Clear();
        SetFloat(S::FloatPrimitiveShadowX, c.dx);
        SetFloat(S::FloatPrimitiveShadowY, c.dy);
        CGOInlinePrimitiveBackground unknown(9, CString(), RectF(2, 2, 6, 2));   // any kind beyond 2 draws as 0
        unknown.DrawShadowIfVisible(&m_graphics, 10, PointF());
        const probe::Box shadow = Ink(kShadow);
        ASSERT_EQ(shadow.found, c.bShadow);
        if (c.bShadow) {
            EXPECT_EQ(shadow.left, static_cast<INT>(std::lround((2 + c.dx) * 10)));
            EXPECT_EQ(shadow.top, static_cast<INT>(std::lround((2 + c.dy) * 10)));
        }
        unknown.SetVisible(false);
        Clear();
        unknown.DrawShadowIfVisible(&m_graphics, 10, PointF());
        EXPECT_FALSE(Ink(kShadow).found);
    }
}

TEST_F(FaceDrawingTest, UnknownKindsDrawInTheColoursOfKindZero)
{
    for (int kind : {0, 1, -1, 3, 77}) {
        SCOPED_TRACE(kind);
        Clear();
        CGOInlinePrimitiveBackground body(kind, CString(), RectF(1, 1, 4, 2));
        body.Draw(&m_graphics, 10, PointF());
        EXPECT_EQ(probe::At(m_page, 30, 20), kind == 1 ? kOther : kBody);
    }
}

TEST_F(FaceDrawingTest, RoundBodiesDrawGlyphsOnlyForTheirExactNames)
{
    const float z = 40;
    const RectF r(40, 40, 80, 80);   // the body (1, 1, 2, 2) in pixels
    // "Add" is a plus: ink only on the two centre lines.
    CGORoundPrimitiveBackground plus(0, "Add", RectF(1, 1, 2, 2));
    plus.Draw(&m_graphics, z, PointF());
    const probe::Box cross = Ink(kIcon, 60);
    ASSERT_TRUE(cross.found);
    EXPECT_NEAR(cross.left, 60, 5);
    EXPECT_NEAR(cross.right, 100, 5);
    EXPECT_NEAR(cross.top, 60, 5);
    EXPECT_TRUE(probe::Near(probe::At(m_page, 80, 65), kIcon, 60));
    EXPECT_TRUE(probe::Near(probe::At(m_page, 65, 80), kIcon, 60));
    EXPECT_TRUE(probe::Near(probe::At(m_page, 70, 70), kBody, 8));

    // Any other text, the lower-case word included, is drawn as the word; "a" 0.1 units higher.
    struct Case {
        const char* text;
        float rise;
    } cases[] = {{"add", 0}, {"U", 0}, {"a", 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Clear();
        CGORoundPrimitiveBackground word(0, c.text, RectF(1, 1, 2, 2));
        word.Draw(&m_graphics, z, PointF());
        const probe::Box ink = Ink(kIcon, 90);
        const probe::Box expected = ReferenceText(c.text, RectF(r.X + 0.03f * z, r.Y, r.Width, r.Height), 1.375f * z);
        ASSERT_TRUE(ink.found);
        EXPECT_NEAR(ink.left, expected.left, 1);
        EXPECT_NEAR(ink.right, expected.right, 1);
        EXPECT_NEAR(ink.top, expected.top - c.rise * z, 1);
    }
}

TEST_F(FaceDrawingTest, InlineBodiesShiftASingleMAndDrawEdgesAsSteps)
{
    const float z = 40;
    const RectF r(40, 40, 160, 80);
    struct Case {
        const char* text;
        float shift;
    } cases[] = {{"M", 0.25f}, {"m", 0.25f}, {"MM", 0}, {"1/x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Clear();
        CGOInlinePrimitiveBackground body(0, c.text, RectF(1, 1, 4, 2));
        body.Draw(&m_graphics, z, PointF());
        const probe::Box ink = Ink(kIcon, 90);
        const probe::Box expected = ReferenceText(c.text, r, 1.1f * z);
        ASSERT_TRUE(ink.found);
        EXPECT_NEAR(ink.left, expected.left + c.shift * z, 1);
        EXPECT_NEAR(ink.top, expected.top, 1);
    }

    // "B2T" rises from left to right, "B2F" falls: compare the ink's height at both ends.
    for (const char* edge : {"B2T", "B2F"}) {
        SCOPED_TRACE(edge);
        Clear();
        CGOInlinePrimitiveBackground body(0, edge, RectF(1, 1, 4, 2));
        body.Draw(&m_graphics, z, PointF());
        const probe::Box ink = Ink(kIcon, 60);
        ASSERT_TRUE(ink.found);
        EXPECT_NEAR(ink.Width(), 80, 3);   // h wide
        const bool bRising = edge[2] == 'T';
        const INT lowY = 80 + 16, highY = 80 - 16;   // cy +- h/5
        EXPECT_TRUE(probe::Near(probe::At(m_page, 90, bRising ? lowY : highY), kIcon, 60));
        EXPECT_TRUE(probe::Near(probe::At(m_page, 150, bRising ? highY : lowY), kIcon, 60));
    }
}

TEST_F(FaceDrawingTest, InOutBodiesRoundOnlyTheSystemKindOnTheLeft)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        Clear();
        SetColor(S::ColorInOutPrimitiveSystemBackground, kBody);
        CGOInOutPrimitiveBackground body(kind, CString(), RectF(1, 1, 8, 2));
        body.Draw(&m_graphics, 20, PointF());
        // Corners: the top-left pixel is rounded away for kind 1 only; the right corners stay square.
        EXPECT_EQ(probe::At(m_page, 21, 21) == kPage, kind == 1);
        EXPECT_EQ(probe::At(m_page, 178, 21), kBody);
        EXPECT_EQ(probe::At(m_page, 178, 58), kBody);
    }
    Clear();
    CGOInOutPrimitiveBackground word(0, "In", RectF(1, 1, 8, 2));
    word.Draw(&m_graphics, 20, PointF());
    const probe::Box ink = Ink(kIcon, 90);
    const probe::Box expected = ReferenceText("In", RectF(40, 20, 120, 40), 1.65f * 20);
    ASSERT_TRUE(ink.found);
    EXPECT_NEAR(ink.left, expected.left, 1);
    EXPECT_NEAR(ink.top, expected.top, 1);
}

TEST_F(FaceDrawingTest, TheBadgeShiftsTheCaptionOnlyWithRoomBetweenZeroAndTwo)
{
    Gdiplus::Bitmap scratch(10, 10, PixelFormat32bppPARGB);
    Gdiplus::Graphics measure(&scratch);
    CGOStdPrimitiveTitle probeTitle(RectF(0, 0, 10, 3), "Caption", 0);
    const float preferred = probeTitle.GetCaptionText().GetPreferredSize(&measure).Width;
    ASSERT_GT(preferred, 1.0f);
    EXPECT_EQ(probeTitle.GetRect().Height, 1.5f);
    struct Case {
        int available64;
        float room, shift;
    } cases[] = {{0, 1, 0.5f}, {0, 0, 0}, {0, 2, 0}, {0, 1.5f, 0.25f}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.available64 << " room " << c.room);
        CGOStdPrimitiveTitle title(RectF(0, 0, preferred + 3 + c.room, 1.5f), "Caption", c.available64);
        EXPECT_NEAR(title.GetCaptionShift(&measure), c.shift, 1e-4f);
    }

    // Drawn: the caption's ink moves by the shift against an unbadged title of the same width.
    SetColor(S::ColorPrimitiveTitle32BitText, kOther);
    probe::Box ink[2];
    for (int available64 : {1, 0}) {
        Clear();
        CGOStdPrimitiveTitle title(RectF(1, 1, preferred + 4, 1.5f), "Caption", available64);
        title.Draw(&m_graphics, 20, PointF());
        ink[available64 == 0] = Ink(kIcon, 90);
        ASSERT_TRUE(ink[available64 == 0].found);
    }
    EXPECT_NEAR(ink[1].left - ink[0].left, 0.5f * 20, 1.5f);
    EXPECT_TRUE(Ink(kOther, 90).found);   // the "32"
}

TEST_F(FaceDrawingTest, EditFieldsCutTheirFontSizeAndDrawOnlyTheBackgroundWhenEmpty)
{
    CGOEditPrimitiveEditArea field(0, RectF(1, 1, 20, 2));
    field.Draw(&m_graphics, 8, PointF());
    const probe::Box background = Ink(kOther);
    ASSERT_TRUE(background.found);
    EXPECT_EQ(background.left, 8);
    EXPECT_EQ(background.Width(), 160);
    EXPECT_EQ(background.Height(), 16);
    EXPECT_FALSE(Ink(kIcon, 120).found);

    // 16 - 3.2 = 12.8 pixels, drawn at 12.
    field.SetText("0.125");
    field.Draw(&m_graphics, 8, PointF());
    const probe::Box ink = Ink(kIcon, 90);
    Gdiplus::Bitmap page(400, 300);
    Gdiplus::Graphics graphics(&page);
    graphics.Clear(Gdiplus::Color(kOther));
    CNoAntiAliasScope sharp(&graphics, true);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(37, 12));
    DrawStringInRect(&graphics, RectF(8, 8, 160, 16), "0.125", pFont.get(), Gdiplus::Color(kIcon), 0, 0, false);
    const probe::Box expected = probe::InkBounds(page, kIcon, 90);
    ASSERT_TRUE(ink.found);
    EXPECT_EQ(ink.left, expected.left);
    EXPECT_EQ(ink.right, expected.right);
    EXPECT_EQ(ink.Height(), expected.Height());
}

TEST_F(FaceDrawingTest, LabelsKeepTheirShapeWhenDisabledAndPlaceTheirText)
{
    CGOStdPrimitiveInputLabel label(0, "In", 0);
    EXPECT_TRUE(label.SetRect(RectF(0, 2.2f, 6, 1.6f)));
    EXPECT_TRUE(label.SetRect(RectF(0, 2.2f, 6, 1.6f)));
    const RectF text = label.GetLabelText().GetRect();
    EXPECT_FLOAT_EQ(text.X, 1.25f);
    EXPECT_FLOAT_EQ(text.Width, 6 - 1.75f);
    EXPECT_NEAR(text.Y, 2.2f + 0.11f, 1e-5f);

    probe::Box shapes[2];
    for (bool bDisabled : {false, true}) {
        Clear();
        label.SetDisabled(bDisabled);
        label.Draw(&m_graphics, 20, PointF(1, 0));
        shapes[bDisabled] = Ink(bDisabled ? kOther : kBody);
        ASSERT_TRUE(shapes[bDisabled].found);
        EXPECT_FALSE(Ink(bDisabled ? kBody : kOther).found);
        EXPECT_EQ(Ink(bDisabled ? 0xFF808000 : kIcon, 90).found, true);
    }
    EXPECT_EQ(shapes[0].left, shapes[1].left);
    EXPECT_EQ(shapes[0].right, shapes[1].right);
    EXPECT_EQ(shapes[0].top, shapes[1].top);
    EXPECT_EQ(shapes[0].bottom, shapes[1].bottom);
    // Square left end, round right end.
    EXPECT_EQ(probe::At(m_page, 21, 45), kOther);
    EXPECT_EQ(probe::At(m_page, 138, 45), kPage);

    CGOStdPrimitiveOutputLabel output(0, "Out", 0);
    output.SetRect(RectF(3, 2.2f, 6, 1.6f));
    EXPECT_FLOAT_EQ(output.GetLabelText().GetRect().X, 3 - 1.25f);
    EXPECT_EQ(output.GetLabelText().GetAlignment(), 2);
}

// Labels repeated at one size, colour and sub-pixel phase are painted from a kept picture after their
// first draws: a run of draws must leave what each draw leaves alone, done by a fresh thread (which
// keeps nothing), also after the colour, the zoom or the phase changes at the same place.
TEST_F(FaceDrawingTest, RepeatedLabelsDrawAsEachDrawAlone)
{
    struct Look {
        bool bInput;
        float zoom, phase;
        ARGB fill;
    };
    const Look looks[] = {{true, 8, 0.5f, kBody},   {true, 8, 0.5f, kOther}, {true, 10, 0.5f, kBody},
                          {true, 8, 0.3f, kBody},   {false, 8, 0.5f, kBody}, {false, 8, 0.5f, kOther}};
    CGOStdPrimitiveInputLabel input(0, CString(), 0);
    CGOStdPrimitiveOutputLabel output(0, CString(), 0);
    input.SetRect(RectF(0, 0, 4, 1.6f));
    output.SetRect(RectF(0, 0, 4, 1.6f));
    auto drawLook = [&](Gdiplus::Graphics& g, const Look& look, int i, Gdiplus::SmoothingMode smoothing,
                        float shift) {
        SetColor(S::ColorPrimitiveInputLabelEnabledBackground, look.fill);
        SetColor(S::ColorPrimitiveOutputLabelEnabledBackground, look.fill);
        g.SetSmoothingMode(smoothing);
        g.ResetTransform();
        g.TranslateTransform(shift, shift * 0.5f);
        CGOStdPrimitiveLabel& label = look.bInput ? static_cast<CGOStdPrimitiveLabel&>(input) : output;
        label.Draw(&g, look.zoom, PointF(look.phase + 4.5f * static_cast<float>(i), 2.0f * (&look - looks) + 0.25f));
    };
    for (Gdiplus::SmoothingMode smoothing : {Gdiplus::SmoothingModeHighQuality, Gdiplus::SmoothingModeAntiAlias})
        for (float shift : {0.0f, 13.37f}) {
            SCOPED_TRACE(::testing::Message() << "smoothing " << smoothing << ", shift " << shift);
            Gdiplus::Bitmap alone(400, 300);
            Gdiplus::Graphics(&alone).Clear(Gdiplus::Color(kPage));
            Clear();
            for (const Look& look : looks)
                for (int i = 0; i < 4; ++i) {
                    drawLook(m_graphics, look, i, smoothing, shift);
                    std::thread([&] {
                        Gdiplus::Graphics g(&alone);
                        drawLook(g, look, i, smoothing, shift);
                    }).join();
                }
            EXPECT_TRUE(probe::SameImage(m_page, alone, 0));
        }
}

TEST_F(FaceDrawingTest, DragHandlesAndTriggerButtonsPaintTheirParts)
{
    SetColor(S::ColorEditPrimitiveDragBackground, kBody);
    SetColor(S::ColorEditPrimitiveDragDownBackground, kOther);
    SetColor(S::ColorEditPrimitiveDragIcon, kIcon);
    CGOEditPrimitiveDragArea handle(RectF(1, 1, 1, 2));
    for (bool bDown : {false, true}) {
        Clear();
        handle.SetDown(bDown);
        handle.Draw(&m_graphics, 20, PointF());
        const probe::Box fill = Ink(bDown ? kOther : kBody);
        ASSERT_TRUE(fill.found);
        EXPECT_EQ(fill.left, 20);
        EXPECT_EQ(fill.bottom, 60);
        EXPECT_EQ(Ink(kIcon, 40).found, !bDown);
    }
    SetColor(S::ColorTriggerPrimitiveButtonBackground, kBody);
    SetColor(S::ColorTriggerPrimitiveButtonBorder, kIcon);
    Clear();
    CGOTriggerPrimitiveButton button(RectF(1, 2, 2, 2));
    button.Draw(&m_graphics, 20, PointF());
    EXPECT_EQ(probe::At(m_page, 40, 60), kBody);
    const probe::Box border = Ink(kIcon, 40);
    EXPECT_NEAR(border.left, 18, 1);
    EXPECT_NEAR(border.right, 62, 1);
}

} // namespace

namespace {

// The four bodies in the built-in styles, without any text: compared with a reviewed rendering.
TEST(FaceReferenceTest, FourFacesMatchTheReferenceRendering)
{
    // The built-in styles load in the editor only.
    const int savedMode = GetRunMode();
    SetRunMode(kRunModeEditor);
    LoadSchematicStyles();
    Gdiplus::Bitmap page(360, 160, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&page);
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    const float z = 8;

    CGOStdPrimitiveBackground body(RectF(0, 0, 9, 11));
    body.SetShowProperties(true);
    CGOStdPrimitiveTitle title(RectF(0, 0, 9, 1.5f), CString(), 1);
    CGOStdPrimitiveInputLabel in(0, CString(), 0);
    CGOStdPrimitiveOutputLabel out(0, CString(), 0);
    in.SetRect(RectF(0, 2.2f, 4, 1.6f));
    out.SetRect(RectF(5, 2.2f, 4, 1.6f));
    CGOInlinePrimitiveBackground step(0, "B2T", RectF(0, 0.125f, 6, 1.75f));
    CGORoundPrimitiveBackground plus(0, "Add", RectF(1, 1, 2, 2));
    CGOInOutPrimitiveBackground system(1, CString(), RectF(0, 0, 8, 2));

    struct Placed {
        CGOPrimitiveElement* pObject;
        PointF origin;
    } placed[] = {{&body, {2, 2}},  {&title, {2, 2}},  {&in, {2, 2}},     {&out, {2, 2}},
                  {&step, {16, 3}}, {&plus, {16, 8}}, {&system, {28, 3}}};
    for (const Placed& p : placed)
        if (p.pObject->IsBackground())
            static_cast<CGOPrimitiveBackground*>(p.pObject)->DrawShadowIfVisible(&graphics, z, p.origin);
    for (const Placed& p : placed)
        p.pObject->Draw(&graphics, z, p.origin);

    // The probes the reference was reviewed with: the body at its centre, the tab below it.
    EXPECT_EQ(probe::At(page, 52, 60), GetSchematicStyle(S::ColorPrimitiveBackground).m_color);
    EXPECT_EQ(probe::At(page, 84, 110), GetSchematicStyle(S::ColorPrimitiveBackground).m_color);
    EXPECT_EQ(probe::At(page, 40, 110), 0xFFFFFFFFu);
    EXPECT_TRUE(probe::MatchesGolden(page, "face_bodies_zoom8", 8, 40));
    ResetStylesForTest();
    SetRunMode(savedMode);
}

} // namespace
