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
