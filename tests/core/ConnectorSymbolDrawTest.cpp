#include <gtest/gtest.h>

#include <string>

#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/ImageProbe.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;

namespace {

constexpr float kZoom = 20.0f;
constexpr INT kSide = 80;
// The glyph's pin at (2, 2) grid units: its square covers pixels 20 to 60.
const PointF kPin(2, 2);

struct SCanvas {
    SCanvas() { graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality); }
    Gdiplus::Bitmap image{kSide, kSide, PixelFormat32bppARGB};
    Gdiplus::Graphics graphics{&image};
};

// Whether the painted pixels lie in the square (left, top) .. (right, bottom) in grid units.
::testing::AssertionResult InkWithin(const Gdiplus::Bitmap& image, float left, float top, float right, float bottom)
{
    const probe::Box box = probe::PaintedBounds(image);
    if (!box.found)
        return ::testing::AssertionFailure() << "no ink";
    // Pixel i covers i - 0.5 .. i + 0.5.
    if (box.left + 0.5f < left * kZoom || box.top + 0.5f < top * kZoom || box.right - 1.5f > right * kZoom ||
        box.bottom - 1.5f > bottom * kZoom)
        return ::testing::AssertionFailure() << "ink " << box.left << "," << box.top << " .. " << box.right << ","
                                             << box.bottom;
    return ::testing::AssertionSuccess();
}

// The pixel at (x, y) grid units from the glyph's top-left corner.
ARGB AtGlyph(const Gdiplus::Bitmap& image, float x, float y)
{
    return probe::At(image, static_cast<INT>((kPin.X - 1 + x) * kZoom + 0.5f),
                     static_cast<INT>((kPin.Y - 1 + y) * kZoom + 0.5f));
}

class ConnectorSymbolDraw : public EditorStylesTest {};

} // namespace

TEST_F(ConnectorSymbolDraw, EveryTypeDrawsInsideItsSquareAndItsShadowInsideTheMovedSquare)
{
    const float dx = GetSchematicStyle(SchematicStyle::FloatPrimitiveShadowX).m_float;
    const float dy = GetSchematicStyle(SchematicStyle::FloatPrimitiveShadowY).m_float;
    ASSERT_TRUE(dx != 0 || dy != 0);
    constexpr ARGB kIconProbe = 0xFF00FF00;
    for (int id = 0; id < kConnectorTypeSlots; ++id) {
        CGOConnectorSymbol* pSymbol = GetConnectorSymbol(id);
        if (!pSymbol)
            continue;
        SCOPED_TRACE(id);
        SetTheme(pSymbol->GetStyleKeys().icon, CStyleValue("icon", DWORD{kIconProbe}));
        SCanvas glyph, shadow;
        pSymbol->Draw(&glyph.graphics, kZoom, kPin);
        pSymbol->DrawShadow(&shadow.graphics, kZoom, kPin);
        if (pSymbol->GetShape() == kShapeNone) {
            EXPECT_FALSE(probe::PaintedBounds(glyph.image).found);
            EXPECT_FALSE(probe::PaintedBounds(shadow.image).found);
            continue;
        }
        EXPECT_TRUE(InkWithin(glyph.image, 0.85f, 0.85f, 3.15f, 3.15f));
        EXPECT_TRUE(InkWithin(shadow.image, 0.85f + dx, 0.85f + dy, 3.15f + dx, 3.15f + dy));
        EXPECT_TRUE(probe::Near(probe::At(shadow.image, 40, 40), pSymbol->GetShadowColor().GetValue(), 2));

        const bool bIconInIconColour = !CGOConnectorSymbol::BuildIcon(id, PointF(0, 0), 1).empty() && id != 36;
        EXPECT_EQ(probe::InkBounds(glyph.image, kIconProbe, 40).found, bIconInIconColour);
    }
}

TEST_F(ConnectorSymbolDraw, NoShadowWithBothOffsetsZero)
{
    SetTheme(SchematicStyle::FloatPrimitiveShadowX, CStyleValue("FloatPrimitiveShadowX", 0.0f));
    SetTheme(SchematicStyle::FloatPrimitiveShadowY, CStyleValue("FloatPrimitiveShadowY", 0.0f));
    for (int id = 0; id < kConnectorTypeSlots; ++id) {
        CGOConnectorSymbol* pSymbol = GetConnectorSymbol(id);
        if (!pSymbol)
            continue;
        SCOPED_TRACE(id);
        SCanvas shadow;
        pSymbol->DrawShadow(&shadow.graphics, kZoom, kPin);
        EXPECT_FALSE(probe::PaintedBounds(shadow.image).found);
        Gdiplus::GraphicsPath path;
        EXPECT_FALSE(pSymbol->AddOutlineToPath(&path, pSymbol->GetShape(), kZoom, kPin, true));
        EXPECT_EQ(path.GetPointCount(), 0);
    }
}

TEST_F(ConnectorSymbolDraw, MergedAndAlternateOutlines)
{
    // The array's circles form one shape: where an inner circle's edge would run the inside shows.
    CGOConnectorSymbol* pArray = GetConnectorSymbol(kConnectorFloatArray);
    SCanvas array;
    pArray->Draw(&array.graphics, kZoom, kPin);
    const ARGB background = pArray->GetBackgroundColor().GetValue();
    EXPECT_TRUE(probe::Near(AtGlyph(array.image, 0.4f, 0.4f), background, 2)) << std::hex << AtGlyph(array.image, 0.4f, 0.4f);
    EXPECT_TRUE(probe::Near(AtGlyph(array.image, 1.6f, 1.6f), background, 2));

    // The double rectangle's overlap is left out of the fill; the icon puts the background there.
    CGOConnectorSymbol* pDouble = GetConnectorSymbol(36);
    SCanvas twin;
    pDouble->Draw(&twin.graphics, kZoom, kPin);
    EXPECT_TRUE(probe::Near(AtGlyph(twin.image, 1.0f, 1.05f), pDouble->GetBackgroundColor().GetValue(), 2));
    Gdiplus::GraphicsPath path;
    ASSERT_TRUE(pDouble->AddOutlineToPath(&path, kShapeDoubleRectangle, kZoom, kPin, false));
    EXPECT_EQ(path.GetFillMode(), Gdiplus::FillModeAlternate);
    EXPECT_FALSE(path.IsVisible((kPin.X - 1 + 1.0f) * kZoom, (kPin.Y - 1 + 1.0f) * kZoom)) << "overlap is a hole";
    EXPECT_TRUE(path.IsVisible((kPin.X - 1 + 0.3f) * kZoom, (kPin.Y - 1 + 0.6f) * kZoom));

    // Merged shadows: one figure each for the array and the double rectangle.
    for (int id : {int(kConnectorFloatArray), 36}) {
        SCOPED_TRACE(id);
        Gdiplus::GraphicsPath shadow;
        ASSERT_TRUE(GetConnectorSymbol(id)->AddOutlineToPath(&shadow, GetConnectorSymbol(id)->GetShape(), kZoom,
                                                              kPin, true));
        int figures = 0;
        for (BYTE type : shadow.Types())
            figures += (type & Gdiplus::PathPointTypePathTypeMask) == Gdiplus::PathPointTypeStart;
        EXPECT_EQ(figures, 1);
    }
}

TEST_F(ConnectorSymbolDraw, GlyphsMatchTheirGoldenImages)
{
    struct Case {
        int typeId;
        PointF inside;   // grid units from the glyph's top-left corner: the background shows
        PointF shadow;   // only the shadow shows
    };
    const Case cases[] = {
        {1, {0.3f, 1.0f}, {2.2f, 1.2f}},  {9, {0.3f, 1.0f}, {2.2f, 1.2f}},  {23, {0.45f, 1.0f}, {2.2f, 1.6f}},
        {36, {0.3f, 1.0f}, {2.2f, 1.2f}}, {37, {0.3f, 1.0f}, {2.2f, 1.2f}}, {45, {0.3f, 1.0f}, {2.2f, 1.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        CGOConnectorSymbol* pSymbol = GetConnectorSymbol(c.typeId);
        SCanvas canvas;
        pSymbol->DrawShadow(&canvas.graphics, kZoom, kPin);
        pSymbol->Draw(&canvas.graphics, kZoom, kPin);
        EXPECT_TRUE(probe::Near(AtGlyph(canvas.image, c.inside.X, c.inside.Y),
                                pSymbol->GetBackgroundColor().GetValue(), 2));
        EXPECT_TRUE(probe::Near(AtGlyph(canvas.image, c.shadow.X, c.shadow.Y), pSymbol->GetShadowColor().GetValue(),
                                2));
        EXPECT_TRUE(probe::MatchesGolden(canvas.image, "connector-symbol-" + std::to_string(c.typeId), 8, 4));
    }
}

namespace {

// The largest channel difference between two pictures of one size.
int LargestDifference(const Gdiplus::Bitmap& a, const Gdiplus::Bitmap& b)
{
    int largest = 0;
    for (INT y = 0; y < static_cast<INT>(a.GetHeight()); ++y)
        for (INT x = 0; x < static_cast<INT>(a.GetWidth()); ++x)
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(probe::Channel(probe::At(a, x, y), shift) -
                                                     probe::Channel(probe::At(b, x, y), shift)));
    return largest;
}

// A two-colour background under the glyph, and the world transform moved.
void Prepare(SCanvas& canvas, const PointF& move)
{
    canvas.graphics.Clear(Gdiplus::Color(0xFFF0F0E0));
    Gdiplus::SolidBrush half(Gdiplus::Color(0xFF304050));
    canvas.graphics.FillRectangle(&half, 0.0f, 0.0f, 40.0f, 80.0f);
    canvas.graphics.TranslateTransform(move.X, move.Y);
}

void DrawBoth(CGOConnectorSymbol* pSymbol, SCanvas& canvas, float z, const PointF& pin)
{
    pSymbol->DrawShadow(&canvas.graphics, z, pin);
    pSymbol->Draw(&canvas.graphics, z, pin);
}

} // namespace

// Glyphs are drawn from kept pictures. A picture is composited once where the strokes were
// composited one by one, so an edge pixel may round a step or two apart, no more; and a glyph
// drawn again gives the same pixels.
TEST_F(ConnectorSymbolDraw, KeptPicturesDrawWhatTheStrokesDraw)
{
    struct Setting {
        const char* what;
        PointF pin;
        PointF move;   // world transform
        float z;
    };
    const Setting settings[] = {
        {"whole pixels", PointF(2, 2), PointF(0, 0), 20},
        {"fractions", PointF(1.93f, 2.37f), PointF(0.3f, -0.45f), 13.7f},
        {"small", PointF(3.1f, 2.6f), PointF(0, 0), 6.5f},
    };
    for (const Setting& s : settings)
        for (int id = 0; id < kConnectorTypeSlots; ++id) {
            CGOConnectorSymbol* pSymbol = GetConnectorSymbol(id);
            if (!pSymbol || pSymbol->GetShape() == kShapeNone)
                continue;
            SCOPED_TRACE(std::string(s.what) + " type " + std::to_string(id));
            CGOConnectorSymbol::DropGlyphPictures();
            SCanvas strokes, kept, again;
            CGOConnectorSymbol::UseGlyphPictures(false);
            Prepare(strokes, s.move);
            DrawBoth(pSymbol, strokes, s.z, s.pin);
            CGOConnectorSymbol::UseGlyphPictures(true);
            for (SCanvas* pCanvas : {&kept, &again}) {
                Prepare(*pCanvas, s.move);
                DrawBoth(pSymbol, *pCanvas, s.z, s.pin);
            }
            EXPECT_LE(LargestDifference(strokes.image, kept.image), 2);
            EXPECT_EQ(LargestDifference(kept.image, again.image), 0);
        }
}

// A kept picture is cut by the clip like any drawing, and drawn at a new place, zoom or colour
// no old picture shows.
TEST_F(ConnectorSymbolDraw, KeptPicturesFollowClipPlaceZoomAndStyle)
{
    CGOConnectorSymbol* pSymbol = GetConnectorSymbol(kConnectorFloat);
    auto draw = [&](SCanvas& canvas, float z, const PointF& pin) {
        Prepare(canvas, PointF(0, 0));
        DrawBoth(pSymbol, canvas, z, pin);
    };
    CGOConnectorSymbol::DropGlyphPictures();
    SCanvas whole, clipped;
    draw(whole, kZoom, kPin);
    Prepare(clipped, PointF(0, 0));
    clipped.graphics.SetClip(Gdiplus::RectF(0, 0, 45, 80));
    DrawBoth(pSymbol, clipped, kZoom, kPin);
    SCanvas background;
    Prepare(background, PointF(0, 0));
    for (INT y = 0; y < kSide; ++y)
        for (INT x = 0; x < kSide; ++x)
            ASSERT_EQ(probe::At(clipped.image, x, y), probe::At(x < 45 ? whole.image : background.image, x, y))
                << x << "," << y;

    // After each change the glyph is what it is with no pictures kept.
    struct Change {
        const char* what;
        float z;
        PointF pin;
        int style;
        CStyleValue value;
        Gdiplus::PixelOffsetMode offset = Gdiplus::PixelOffsetModeDefault;
    };
    const Change changes[] = {
        {"zoom", 17, kPin, 0, {}},
        {"pin moved within its pixel", kZoom, PointF(2.013f, 2.2f), 0, {}},
        {"icon colour", kZoom, kPin, pSymbol->GetStyleKeys().icon, CStyleValue("icon", DWORD{0xFF00FF00})},
        {"background colour", kZoom, kPin, pSymbol->GetStyleKeys().background, CStyleValue("bg", DWORD{0xFFFF0000})},
        {"shadow colour", kZoom, kPin, pSymbol->GetStyleKeys().shadow, CStyleValue("sh", DWORD{0x800000FF})},
        {"shadow offset", kZoom, kPin, SchematicStyle::FloatPrimitiveShadowX, CStyleValue("FloatPrimitiveShadowX", 0.6f)},
        {"pixel offset", kZoom, kPin, 0, {}, Gdiplus::PixelOffsetModeHalf},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        CGOConnectorSymbol::DropGlyphPictures();
        SCanvas kept;
        draw(kept, kZoom, kPin);   // the old picture is made
        if (c.style)
            SetTheme(c.style, c.value);
        SCanvas changed[2];
        for (SCanvas& canvas : changed) {
            canvas.graphics.SetPixelOffsetMode(c.offset);
            draw(canvas, c.z, c.pin);
        }
        CGOConnectorSymbol::DropGlyphPictures();
        SCanvas first;
        first.graphics.SetPixelOffsetMode(c.offset);
        draw(first, c.z, c.pin);
        for (SCanvas& canvas : changed)
            EXPECT_EQ(LargestDifference(first.image, canvas.image), 0);
        EXPECT_GT(LargestDifference(first.image, kept.image), 16) << "the change shows";
        ResetStylesForTest();
    }
}
