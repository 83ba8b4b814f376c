// Draw components in a view chain, drawn on a bitmap: text, bitmaps with opacity and colour
// matrices, clip modes, rotation of drawing, clicks and redraw areas, the loop and smoothing.
#include <gtest/gtest.h>

#include <cmath>

#include "components/gui/DrawComponents.h"
#include "components/gui/DrawingScopes.h"
#include "tests/components/gui/ViewChainFixture.h"
#include "tests/support/ImageProbe.h"

using namespace viewtest;

namespace {

constexpr Gdiplus::ARGB kRed = 0xFFFF0000;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;

class DrawComponentsTest : public ViewChainTest {
protected:
    void Draw(CInst* p, SCanvas& canvas, float step = 8, PointF origin = PointF(0, 0))
    {
        p->L2R_Draw(NewId(), &canvas.graphics, origin, step, nullptr, 5, 0);
    }
};

TEST_F(DrawComponentsTest, TextDrawsInItsBoxAndAlwaysPassesOn)
{
    struct Case {
        const char* what;
        const char* text;
        bool colour;
        bool box;
        bool inked;
    };
    const Case cases[] = {
        {"text, box and colour", "HH", true, true, true},
        {"an empty text", "", true, true, false},
        {"no colour", "HH", false, true, false},
        {"no box", "HH", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Make(96);
        CViewEnd* pEnd = Chain(p);
        CValueSource* pSource = Source();
        pSource->V(Feed(pSource, kConnectorArea, p, 1)).area =
            c.box ? std::optional<RectF>(RectF(1, 1, 8, 4)) : std::nullopt;
        const int colour = Feed(pSource, kConnectorColour, p, 2);
        if (c.colour)
            pSource->V(colour).colour = kRed;
        pSource->V(Feed(pSource, kConnectorString, p, 3)).s = c.text;
        SCanvas canvas(96, 48);
        Draw(p, canvas);
        EXPECT_EQ(pEnd->m_draws.size(), 1u);
        const probe::Box ink = probe::InkBounds(canvas.bitmap, kRed, 100);
        EXPECT_EQ(canvas.Count(kWhite, 0) < 96 * 48, c.inked);
        if (c.inked) {
            // Centred in the box (8..72, 8..40) by default.
            EXPECT_GE(ink.left, 8);
            EXPECT_LE(ink.right, 72);
            EXPECT_NEAR((ink.left + ink.right) / 2.0, 40, 4);
            EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 24, 5);
        }
    }
}

TEST_F(DrawComponentsTest, FontSizesAreGridUnitsScaledByTheStep)
{
    const CFontSpec font("Arial", 2.0f, 0);
    const CDrawTextFont sized(&font, 16.0f, nullptr);
    ASSERT_NE(sized.Get(), nullptr);
    EXPECT_FLOAT_EQ(sized.Get()->GetSize(), 32.0f);
    EXPECT_EQ(sized.Get()->GetUnit(), Gdiplus::UnitPixel);
    EXPECT_FLOAT_EQ(font.GetSize(), 2.0f);

    const CDrawTextFont fallback(nullptr, 16.0f, nullptr);
    ASSERT_NE(fallback.Get(), nullptr);
    EXPECT_FLOAT_EQ(fallback.Get()->GetSize(), 16.0f);
    EXPECT_EQ(fallback.Get()->GetUnit(), Gdiplus::UnitPixel);
    EXPECT_EQ(fallback.Get()->GetStyle(), Gdiplus::FontStyleRegular);
}

TEST_F(DrawComponentsTest, BitmapWithoutAreaHasItsNaturalSizeAtEightPixelsPerUnit)
{
    Gdiplus::Bitmap picture(64, 32, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&picture);
        g.Clear(Gdiplus::Color(kRed));
    }
    for (float step : {8.0f, 16.0f}) {
        SCOPED_TRACE(step);
        CInst* p = Make(106);
        CViewEnd* pEnd = Chain(p);
        CValueSource* pSource = Source();
        Feed(pSource, kConnectorArea, p, 1);
        pSource->V(Feed(pSource, kConnectorBitmap, p, 2)).pBitmap = &picture;
        SCanvas canvas(160, 80);
        Draw(p, canvas, step);
        const probe::Box ink = probe::InkBounds(canvas.bitmap, kRed, 8);
        ASSERT_TRUE(ink.found);
        EXPECT_EQ(ink.left, 0);
        EXPECT_EQ(ink.top, 0);
        EXPECT_EQ(ink.Width(), static_cast<int>(64 * step / 8));
        EXPECT_EQ(ink.Height(), static_cast<int>(32 * step / 8));
        EXPECT_EQ(pEnd->m_draws.size(), 1u);
    }
}

TEST_F(DrawComponentsTest, BitmapOpacityAppliesOnlyWhenLinked)
{
    Gdiplus::Bitmap picture(16, 16, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&picture);
        g.Clear(Gdiplus::Color(0xFF000000));
    }
    struct Case {
        const char* what;
        bool linked;
        int opacity;
        int grey;   // expected red channel over white
    };
    const Case cases[] = {
        {"unlinked reads 0 but draws opaque", false, 0, 0},
        {"linked 255 draws plainly", true, 255, 0},
        {"linked 128 draws about half", true, 128, 127},
        {"linked 0 draws nothing", true, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Make(106);
        Chain(p);
        CValueSource* pSource = Source();
        pSource->V(Feed(pSource, kConnectorArea, p, 1)).area = RectF(0, 0, 4, 4);
        pSource->V(Feed(pSource, kConnectorBitmap, p, 2)).pBitmap = &picture;
        if (c.linked)
            pSource->V(Feed(pSource, kConnectorInt, p, 3)).i = c.opacity;
        SCanvas canvas(40, 40);
        Draw(p, canvas);
        EXPECT_NEAR(probe::Channel(canvas.At(16, 16), 16), c.grey, 3);
        EXPECT_EQ(canvas.At(36, 36), kWhite);
    }
}

TEST_F(DrawComponentsTest, ColourMatricesRecolourTheBitmapAndTheSourceAreaIsInBitmapPixels)
{
    // Left half red, right half blue.
    Gdiplus::Bitmap picture(20, 10, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&picture);
        g.Clear(Gdiplus::Color(0xFF0000FF));
        Gdiplus::SolidBrush red{Gdiplus::Color(kRed)};
        g.FillRectangle(&red, 0.0f, 0.0f, 10.0f, 10.0f);
    }
    Gdiplus::ColorMatrix swap{};   // red and blue change places
    swap.m[0][2] = swap.m[1][1] = swap.m[2][0] = swap.m[3][3] = swap.m[4][4] = 1.0f;

    {
        SCOPED_TRACE("372 with a matrix");
        CInst* p = Make(372);
        Chain(p);
        CValueSource* pSource = Source();
        pSource->V(Feed(pSource, kConnectorArea, p, 1)).area = RectF(0, 0, 4, 2);
        pSource->V(Feed(pSource, kConnectorBitmap, p, 2)).pBitmap = &picture;
        pSource->V(Feed(pSource, kConnectorColourMatrix, p, 3)).matrix = swap;
        SCanvas canvas(40, 20);
        Draw(p, canvas);
        EXPECT_EQ(canvas.At(4, 8), 0xFF0000FFu);
        EXPECT_EQ(canvas.At(28, 8), kRed);
    }
    struct Case {
        const char* what;
        bool matrix;
        bool source;
        Gdiplus::ARGB expected;
    };
    const Case cases[] = {
        {"172 draws the right half of the bitmap", false, true, 0xFF0000FF},
        {"172 through the matrix", true, true, kRed},
        {"172 without a source area draws nothing", false, false, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Make(172);
        CViewEnd* pEnd = Chain(p);
        CValueSource* pSource = Source();
        pSource->V(Feed(pSource, kConnectorBitmap, p, 1)).pBitmap = &picture;
        const int source = Feed(pSource, kConnectorArea, p, 2);
        if (c.source)
            pSource->V(source).area = RectF(10, 0, 10, 10);
        pSource->V(Feed(pSource, kConnectorArea, p, 3)).area = RectF(0, 0, 4, 2);
        const int matrix = Feed(pSource, kConnectorColourMatrix, p, 4);
        if (c.matrix)
            pSource->V(matrix).matrix = swap;
        SCanvas canvas(40, 20);
        Draw(p, canvas);
        EXPECT_EQ(canvas.At(4, 8), c.expected);
        EXPECT_EQ(canvas.At(28, 8), c.expected);
        EXPECT_EQ(pEnd->m_draws.size(), 1u);
    }
}

TEST_F(DrawComponentsTest, ClipNeverWidensAndRestoresTheClip)
{
    EXPECT_EQ(DrawClipCombineMode(-3), Gdiplus::CombineModeIntersect);
    EXPECT_EQ(DrawClipCombineMode(7), Gdiplus::CombineModeXor);
    struct Case {
        const char* what;
        bool area;
        int mode;
        bool inside;    // pixel (12, 12), inside the clip rectangle (1, 1, 2, 2)
        bool outside;   // pixel (30, 30)
    };
    const Case cases[] = {
        {"no area", false, 2, true, true},
        {"intersect", true, 0, true, false},
        {"union", true, 1, true, true},
        {"complement", true, 2, false, false},
        {"exclude", true, 3, false, true},
        {"xor", true, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Make(428);
        CViewEnd* pEnd = Chain(p);
        pEnd->m_fill = kRed;
        CValueSource* pSource = Source();
        const int area = Feed(pSource, kConnectorArea, p, 1);
        if (c.area)
            pSource->V(area).area = RectF(1, 1, 2, 2);
        pSource->V(Feed(pSource, kConnectorInt, p, 2)).i = c.mode;
        SCanvas canvas(40, 40);
        // The view's own clip (0, 0, 36, 36) stays in force.
        canvas.graphics.SetClip(RectF(0, 0, 36, 36));
        Draw(p, canvas);
        EXPECT_EQ(canvas.At(12, 12) == kRed, c.inside);
        EXPECT_EQ(canvas.At(30, 30) == kRed, c.outside);
        EXPECT_EQ(canvas.At(38, 38), kWhite);
        RectF after;
        canvas.graphics.GetClipBounds(&after);
        EXPECT_FLOAT_EQ(after.Width, 36.0f);
    }
}

TEST_F(DrawComponentsTest, RotationTurnsDrawingClicksAndRedrawAreas)
{
    CInst* p = Make(107);
    CViewTop* pTop = nullptr;
    CViewEnd* pEnd = Chain(p, &pTop);
    CValueSource* pSource = Source();
    const int cx = Feed(pSource, kConnectorFloat, p, 1);
    const int cy = Feed(pSource, kConnectorFloat, p, 2);
    const int angle = Feed(pSource, kConnectorFloat, p, 3);
    pSource->V(angle).f = 90;

    CGuiMouseEvent click(kMouseLeftDown, PointF(0, 1));
    p->L2R_MouseEvent(NewId(), &click, 0);
    ASSERT_EQ(pEnd->m_events.size(), 1u);
    EXPECT_NEAR(pEnd->m_events[0].m_point.X, 1, 1e-5);
    EXPECT_NEAR(pEnd->m_events[0].m_point.Y, 0, 1e-5);
    EXPECT_EQ(click.m_point.X, 0);
    EXPECT_EQ(click.m_point.Y, 1);

    p->R2L_RedrawArea(NewId(), RectF(1, 0, 2, 1), 0);
    ASSERT_EQ(pTop->m_areas.size(), 1u);
    EXPECT_NEAR(pTop->m_areas[0].X, -1, 1e-5);
    EXPECT_NEAR(pTop->m_areas[0].Y, 1, 1e-5);
    EXPECT_NEAR(pTop->m_areas[0].Width, 1, 1e-5);
    EXPECT_NEAR(pTop->m_areas[0].Height, 2, 1e-5);

    // A point turned in and back about another centre.
    pSource->V(cx).f = 2;
    pSource->V(cy).f = -1;
    for (float a : {30.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE(a);
        pSource->V(angle).f = a;
        pEnd->m_questions.clear();
        p->L2R_GetMousePositionInfo(NewId(), PointF(3.5f, 4.25f), 0);
        ASSERT_EQ(pEnd->m_questions.size(), 1u);
        const PointF back = TurnPoint(pEnd->m_questions[0], PointF(2, -1), a);
        EXPECT_NEAR(back.X, 3.5, 1e-4);
        EXPECT_NEAR(back.Y, 4.25, 1e-4);
    }

    // A bar (5, 4, 3, 2) turned a quarter about (5, 5) at step 8 stands below the centre.
    pSource->V(cx).f = 5;
    pSource->V(cy).f = 5;
    pSource->V(angle).f = 90;
    pEnd->m_fill = kRed;
    pEnd->m_fillRect = RectF(5, 4, 3, 2);
    SCanvas canvas(80, 80);
    Draw(p, canvas);
    EXPECT_EQ(canvas.At(40, 58), kRed);
    EXPECT_EQ(canvas.At(58, 40), kWhite);
    Gdiplus::Matrix after;
    canvas.graphics.GetTransform(&after);
    EXPECT_TRUE(after.IsIdentity());
}

TEST_F(DrawComponentsTest, LoopDrawsItsChainOncePerValueWithNewIds)
{
    struct Case {
        const char* what;
        float start, step, end;
        std::vector<float> values;   // empty with passes: only the count is checked
        size_t passes;
    };
    const Case cases[] = {
        {"0 to 3 by 1", 0, 1, 3, {0, 1, 2}, 3},
        {"step 0", 0, 0, 3, {}, 0},
        {"start at the end", 3, 1, 3, {}, 0},
        {"0.001 up to 10 stops at the limit", 0, 0.001f, 10, {}, 1001},
        {"a negative step below the end runs to the limit", 0, -1, 3, {}, 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Make(116);
        CViewEnd* pEnd = Chain(p);
        CValueSource* pSource = Source();
        pSource->V(Feed(pSource, kConnectorFloat, p, 1)).f = c.start;
        pSource->V(Feed(pSource, kConnectorFloat, p, 2)).f = c.step;
        pSource->V(Feed(pSource, kConnectorFloat, p, 3)).f = c.end;
        std::vector<float> seen;
        pEnd->m_onDraw = [&](DWORD id, Gdiplus::Graphics*) { seen.push_back(p->GetOutput(1)->GetFloat(id)); };
        SCanvas canvas(8, 8);
        const DWORD requestId = NewId();
        p->L2R_Draw(requestId, &canvas.graphics, PointF(0, 0), 8, nullptr, 5, 0);
        EXPECT_EQ(pEnd->m_draws.size(), c.passes);
        if (!c.values.empty()) {
            EXPECT_EQ(seen, c.values);
        }
        for (size_t i = 0; i < pEnd->m_draws.size(); ++i) {
            EXPECT_NE(pEnd->m_draws[i].id, requestId);
            if (i > 0) {
                EXPECT_NE(pEnd->m_draws[i].id, pEnd->m_draws[i - 1].id);
            }
        }
    }
}

TEST_F(DrawComponentsTest, SmoothSetsTheRenderModesForTheChainOnly)
{
    struct Case {
        const char* what;
        bool antiAlias;
        int clearType;   // -1 unlinked
        Gdiplus::SmoothingMode smoothing;
        Gdiplus::TextRenderingHint hint;
    };
    const Case cases[] = {
        {"both unlinked: no anti-alias, ClearType text", false, -1, Gdiplus::SmoothingModeNone,
         Gdiplus::TextRenderingHintClearTypeGridFit},
        {"anti-alias, ClearType unlinked: grey text", true, -1, Gdiplus::SmoothingModeHighQuality,
         Gdiplus::TextRenderingHintAntiAlias},
        {"anti-alias with ClearType linked on", true, 1, Gdiplus::SmoothingModeHighQuality,
         Gdiplus::TextRenderingHintClearTypeGridFit},
        {"no anti-alias, ClearType linked off", false, 0, Gdiplus::SmoothingModeNone,
         Gdiplus::TextRenderingHintSystemDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Make(224);
        CViewEnd* pEnd = Chain(p);
        CValueSource* pSource = Source();
        const int aa = pSource->Add(kConnectorBoolean);
        pSource->V(aa).b = c.antiAlias;
        if (c.antiAlias)
            Link(pSource->GetOutput(aa), p->GetInput(1));
        if (c.clearType >= 0)
            pSource->V(Feed(pSource, kConnectorBoolean, p, 2)).b = c.clearType == 1;
        Gdiplus::SmoothingMode smoothing = Gdiplus::SmoothingModeInvalid;
        Gdiplus::TextRenderingHint hint = Gdiplus::TextRenderingHintSingleBitPerPixel;
        pEnd->m_onDraw = [&](DWORD, Gdiplus::Graphics* g) {
            smoothing = g->GetSmoothingMode();
            hint = g->GetTextRenderingHint();
        };
        SCanvas canvas(8, 8);
        canvas.graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        Draw(p, canvas);
        EXPECT_EQ(smoothing, c.smoothing);
        EXPECT_EQ(hint, c.hint);
        EXPECT_EQ(canvas.graphics.GetSmoothingMode(), Gdiplus::SmoothingModeAntiAlias);
    }
}

} // namespace
