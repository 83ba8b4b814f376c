#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "tests/support/EditorStylesFixture.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

void ExpectRectNear(const RectF& actual, const RectF& expected)
{
    constexpr float kTol = 1e-4f;
    EXPECT_NEAR(actual.X, expected.X, kTol);
    EXPECT_NEAR(actual.Y, expected.Y, kTol);
    EXPECT_NEAR(actual.Width, expected.Width, kTol);
    EXPECT_NEAR(actual.Height, expected.Height, kTol);
}

void ExpectPointNear(const PointF& actual, const PointF& expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-4f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-4f);
}

int Channel(ARGB argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

TEST(ConnectorSymbol, ShapePerType)
{
    struct Case {
        int typeId;
        int shape;
    };
    const Case cases[] = {
        {0, kShapeNone},   {41, kShapeNone},           {1, kShapeCircle},      {20, kShapeCircle},
        {52, kShapeCircle}, {23, kShapeArray},         {24, kShapeArray},      {29, kShapeArray},
        {32, kShapeArray}, {33, kShapeArray},          {45, kShapeD},          {46, kShapeD},
        {47, kShapeD},     {48, kShapeD},              {35, kShapeRectangle},  {37, kShapeRectangle},
        {38, kShapeRectangle}, {36, kShapeDoubleRectangle}, {39, kShapeCircle}, {49, kShapeCircle},
    };
    for (const Case& c : cases) {
        const CGOConnectorSymbol* pSymbol = GetConnectorSymbol(c.typeId);
        ASSERT_NE(pSymbol, nullptr) << c.typeId;
        EXPECT_EQ(pSymbol->GetShape(), c.shape) << c.typeId;
    }
}

// Style entry numbers as the schematic key table numbers "ColorConnector<stem>Background" and its kin.
TEST(ConnectorSymbol, StyleKeysPerType)
{
    struct Case {
        int typeId;
        CConnectorStyleKeys keys; // background, border, shadow, icon, link, highlight, contrast
    };
    const Case cases[] = {
        {1, {763, 808, 898, 853, 614, 659, 704}},   // String
        {2, {766, 811, 901, 856, 617, 662, 707}},   // Float
        {23, {767, 812, 902, 857, 619, 664, 709}},  // FloatArray: link keys skip FloatDisabled
        {49, {775, 820, 910, 865, 618, 663, 708}},  // FloatDisabled
        {50, {774, 819, 909, 864, 623, 668, 713}},  // BooleanDisabled
        {9, {771, 816, 906, 861, 624, 669, 714}},   // Trigger
        {32, {776, 821, 911, 866, 627, 672, 717}},  // BitmapArray: both orders agree from here on
        {14, {782, 827, 917, 872, 633, 678, 723}},  // PaintTool
        {20, {799, 844, 934, 889, 650, 695, 740}},  // All
        {48, {795, 840, 930, 885, 646, 691, 736}},  // Mono4Double
        {21, {807, 852, 942, 897, 658, 703, 748}},  // Bus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        const CConnectorStyleKeys& k = GetConnectorSymbol(c.typeId)->GetStyleKeys();
        EXPECT_EQ(k.background, c.keys.background);
        EXPECT_EQ(k.border, c.keys.border);
        EXPECT_EQ(k.shadow, c.keys.shadow);
        EXPECT_EQ(k.icon, c.keys.icon);
        EXPECT_EQ(k.link, c.keys.link);
        EXPECT_EQ(k.linkHighlight, c.keys.linkHighlight);
        EXPECT_EQ(k.linkContrast, c.keys.linkContrast);
    }
}

TEST(ConnectorSymbol, TypesWithoutKeysGiveColourZero)
{
    for (int typeId : {0, 41}) {
        SCOPED_TRACE(typeId);
        const CGOConnectorSymbol* pSymbol = GetConnectorSymbol(typeId);
        EXPECT_EQ(pSymbol->GetStyleKeys().link, 0);
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f}) {
            EXPECT_EQ(pSymbol->GetLinkColor(t).GetValue(), 0u);
            EXPECT_EQ(pSymbol->GetLinkContrastColor(t).GetValue(), 0u);
        }
        EXPECT_EQ(pSymbol->GetBackgroundColor().GetValue(), 0u);
        EXPECT_EQ(pSymbol->GetShadowColor().GetValue(), 0u);
    }
}

class ConnectorSymbolColours : public EditorStylesTest {};

TEST_F(ConnectorSymbolColours, EveryDrawnTypeHasItsOwnOpaqueColours)
{
    std::vector<ARGB> seen;
    for (int id = 0; id < kConnectorTypeSlots; ++id) {
        const CGOConnectorSymbol* pSymbol = GetConnectorSymbol(id);
        if (!pSymbol || pSymbol->GetShape() == kShapeNone)
            continue;
        SCOPED_TRACE(id);
        const ARGB link = pSymbol->GetLinkColor(0).GetValue();
        EXPECT_EQ(link >> 24, 0xFFu);
        EXPECT_NE(pSymbol->GetLinkColor(1).GetValue(), link);
        EXPECT_NE(pSymbol->GetLinkContrastColor(1).GetValue(), link);
        EXPECT_NE(pSymbol->GetBorderColor().GetValue(), pSymbol->GetBackgroundColor().GetValue());
        EXPECT_NE(pSymbol->GetShadowColor().GetValue() >> 24, 0u);
        for (ARGB other : seen)
            EXPECT_NE(other, link);
        seen.push_back(link);
    }
    EXPECT_EQ(seen.size(), 45u);
}

TEST_F(ConnectorSymbolColours, LinkColourOverT)
{
    for (int typeId : {1, 9, 20, 36, 49}) {
        SCOPED_TRACE(typeId);
        const CGOConnectorSymbol* pSymbol = GetConnectorSymbol(typeId);
        const ARGB link = pSymbol->GetLinkColor(0).GetValue();
        const ARGB highlight = pSymbol->GetLinkColor(1).GetValue();
        const ARGB contrast = pSymbol->GetLinkContrastColor(1).GetValue();
        EXPECT_EQ(pSymbol->GetLinkColor(-0.5f).GetValue(), link);
        EXPECT_EQ(pSymbol->GetLinkColor(2).GetValue(), highlight);
        EXPECT_EQ(pSymbol->GetLinkContrastColor(-0.5f).GetValue(), link);
        EXPECT_EQ(pSymbol->GetLinkContrastColor(2).GetValue(), contrast);
        EXPECT_EQ(pSymbol->GetLinkContrastColor(0).GetValue(), link);

        for (float t : {0.25f, 0.5f, 0.75f}) {
            SCOPED_TRACE(t);
            const ARGB blended = pSymbol->GetLinkColor(t).GetValue();
            const ARGB blendedContrast = pSymbol->GetLinkContrastColor(t).GetValue();
            for (int shift = 0; shift < 32; shift += 8) {
                const double a = Channel(link, shift);
                EXPECT_EQ(Channel(blended, shift), static_cast<int>(a + (Channel(highlight, shift) - a) * t));
                EXPECT_EQ(Channel(blendedContrast, shift), static_cast<int>(a + (Channel(contrast, shift) - a) * t));
            }
        }
    }
}

TEST(ConnectorSymbolHitTest, EdgesOfTheGlyphSquare)
{
    CGOConnectorSymbol symbol(kConnectorFloat, "Float");
    ExpectRectNear(symbol.GetRect(), RectF(-1, -1, 2, 2));
    struct Case {
        PointF point;
        bool bHit;
    };
    const Case cases[] = {
        {{-1, -1}, true},       {{0, 0}, true},          {{0.999f, 0.999f}, true}, {{1, -1}, false},
        {{-1, 1}, false},       {{1, 1}, false},         {{-1.001f, 0}, false},    {{0, -1.001f}, false},
        {{std::nanf(""), 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(symbol.HitTest(c.point) == &symbol, c.bHit) << c.point.X << "," << c.point.Y;

    EXPECT_FALSE(symbol.SetVisible(true));
    EXPECT_TRUE(symbol.SetVisible(false));
    EXPECT_FALSE(symbol.IsVisible());
    for (const Case& c : cases)
        EXPECT_EQ(symbol.HitTest(c.point), nullptr);
}

TEST(ConnectorSymbolHitTest, SetRectReportsChangeOnly)
{
    CGOConnectorSymbol symbol(kConnectorInt, "Int");
    EXPECT_FALSE(symbol.SetRect(RectF(-1, -1, 2, 2)));
    EXPECT_TRUE(symbol.SetRect(RectF(-1, -1, 2, 3)));
    ExpectRectNear(symbol.GetRect(), RectF(-1, -1, 2, 3));
    const Gdiplus::SizeF size = symbol.GetSize(nullptr);
    EXPECT_EQ(size.Width, 2);
    EXPECT_EQ(size.Height, 3);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(RectsEqual(RectF(1, 2, 3, 4), RectF(1, 2, 3, 4)));
    EXPECT_FALSE(RectsEqual(RectF(1, 2, 3, 4), RectF(1, 2, 3, 5)));
    EXPECT_FALSE(RectsEqual(RectF(nan, 2, 3, 4), RectF(nan, 2, 3, 4)));
}

// Outlines at z = 10 around the glyph corner (4, 4), i.e. a symbol placed at (5, 5).
TEST(ConnectorSymbolOutline, PlainOutlinePerShape)
{
    const PointF corner(4, 4);
    struct Case {
        int shape;
        std::vector<CGlyphPathItem::Kind> kinds;
        RectF first;
        bool bAlternate, bMerge;
    };
    using K = CGlyphPathItem;
    const Case cases[] = {
        {kShapeCircle, {K::Ellipse}, RectF(41, 41, 18, 18), false, false},
        {kShapeArray, {K::Ellipse, K::Ellipse, K::Ellipse, K::Ellipse, K::Ellipse}, RectF(40, 40, 10, 10), false, true},
        {kShapeD, {K::Arc, K::Line, K::CloseFigure}, RectF(41, 41, 18, 18), false, false},
        {kShapeRectangle, {K::Rectangle}, RectF(41, 45, 18, 10), false, false},
        {kShapeDoubleRectangle, {K::Rectangle, K::Rectangle}, RectF(41, 44, 14, 8), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        CGlyphOutline outline;
        ASSERT_TRUE(CGOConnectorSymbol::BuildOutlineAt(c.shape, corner, 10, nullptr, outline));
        std::vector<CGlyphPathItem::Kind> kinds;
        for (const CGlyphPathItem& item : outline.items)
            kinds.push_back(item.kind);
        EXPECT_EQ(kinds, c.kinds);
        ExpectRectNear(outline.items[0].rect, c.first);
        EXPECT_EQ(outline.bAlternateFill, c.bAlternate);
        EXPECT_EQ(outline.bMergeToOutline, c.bMerge);
    }
}

TEST(ConnectorSymbolOutline, DetailsOfArrayAndD)
{
    CGlyphOutline outline;
    ASSERT_TRUE(CGOConnectorSymbol::BuildOutlineAt(kShapeArray, PointF(0, 0), 10, nullptr, outline));
    ExpectRectNear(outline.items[2].rect, RectF(10, 10, 10, 10));
    ExpectRectNear(outline.items[4].rect, RectF(1.5f, 1.5f, 17, 17));

    ASSERT_TRUE(CGOConnectorSymbol::BuildOutlineAt(kShapeD, PointF(0, 0), 10, nullptr, outline));
    EXPECT_EQ(outline.items[0].startAngle, -90);
    EXPECT_EQ(outline.items[0].sweepAngle, 180);
    ExpectPointNear(outline.items[1].from, PointF(1, 19));
    ExpectPointNear(outline.items[1].to, PointF(1, 1));

    ASSERT_TRUE(CGOConnectorSymbol::BuildOutlineAt(kShapeDoubleRectangle, PointF(0, 0), 10, nullptr, outline));
    ExpectRectNear(outline.items[1].rect, RectF(5, 8, 14, 8));
}

TEST(ConnectorSymbolOutline, ShadowIsMovedAndGrown)
{
    const PointF offset(0.2f, 0.3f);
    using K = CGlyphPathItem;
    struct Case {
        int shape;
        std::vector<CGlyphPathItem::Kind> kinds;
        RectF first;
        bool bMerge;
    };
    // Corner (0, 0) moved to (0.2, 0.3), grown by 0.15; z = 10.
    const Case cases[] = {
        {kShapeCircle, {K::Ellipse}, RectF(1.5f, 2.5f, 21, 21), false},
        {kShapeArray, {K::Ellipse, K::Ellipse, K::Ellipse, K::Ellipse, K::Ellipse}, RectF(0.5f, 1.5f, 13, 13), true},
        {kShapeD, {K::Arc, K::Arc, K::Line, K::Arc, K::CloseFigure}, RectF(1.5f, 2.5f, 21, 21), false},
        {kShapeRectangle, {K::RoundRect}, RectF(1.5f, 6.5f, 21, 13), false},
        {kShapeDoubleRectangle, {K::RoundRect, K::RoundRect}, RectF(1.5f, 5.5f, 17, 11), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        CGlyphOutline outline;
        ASSERT_TRUE(CGOConnectorSymbol::BuildOutlineAt(c.shape, PointF(0, 0), 10, &offset, outline));
        std::vector<CGlyphPathItem::Kind> kinds;
        for (const CGlyphPathItem& item : outline.items) {
            kinds.push_back(item.kind);
            if (item.kind == K::RoundRect) {
                EXPECT_NEAR(item.cornerSize, 3, 1e-4f);
            }
        }
        EXPECT_EQ(kinds, c.kinds);
        ExpectRectNear(outline.items[0].rect, c.first);
        EXPECT_FALSE(outline.bAlternateFill);
        EXPECT_EQ(outline.bMergeToOutline, c.bMerge);
    }
}

TEST(ConnectorSymbolOutline, NothingForShapeNoneOrZeroShadowOffsets)
{
    const PointF noOffset(0, 0);
    for (int shape = kShapeCircle; shape <= kShapeNone; ++shape) {
        SCOPED_TRACE(shape);
        CGlyphOutline outline;
        outline.items.resize(3);
        EXPECT_FALSE(CGOConnectorSymbol::BuildOutlineAt(shape, PointF(1, 1), 8, &noOffset, outline));
        EXPECT_TRUE(outline.items.empty());
    }
    CGlyphOutline outline;
    EXPECT_FALSE(CGOConnectorSymbol::BuildOutlineAt(kShapeNone, PointF(1, 1), 8, nullptr, outline));
    EXPECT_FALSE(CGOConnectorSymbol::BuildOutlineAt(-1, PointF(1, 1), 8, nullptr, outline));
    EXPECT_FALSE(CGOConnectorSymbol::BuildOutlineAt(6, PointF(1, 1), 8, nullptr, outline));
    EXPECT_FALSE(GetConnectorSymbol(0)->BuildOutline(kShapeNone, 8, PointF(3, 3), true, outline));
}

TEST(ConnectorSymbolOutline, SymbolPlacesItsSquareOnThePin)
{
    CGlyphOutline outline;
    ASSERT_TRUE(GetConnectorSymbol(kConnectorString)->BuildOutline(kShapeCircle, 8, PointF(5, 7), false, outline));
    ExpectRectNear(outline.items[0].rect, RectF(4.1f * 8, 6.1f * 8, 1.8f * 8, 1.8f * 8));
}

TEST(ConnectorSymbolIcon, StepsPerType)
{
    using I = CGlyphIconItem;
    struct Case {
        int typeId;
        std::vector<I::Kind> kinds;
        I::Paint paint; // of the first item
    };
    const Case cases[] = {
        {1, {I::Arc, I::Arc}, I::Stroke},
        {33, {I::Arc, I::Arc}, I::Stroke},
        {2, {I::Line, I::Line, I::Line}, I::Stroke},
        {34, {I::Line, I::Line, I::Line}, I::Stroke},
        {4, {I::Polyline}, I::Stroke},
        {46, {I::Arc, I::Arc}, I::Stroke},
        {38, {I::Ellipse}, I::Fill},
        {51, {I::Line, I::Line}, I::Stroke},
        {12, {I::Line, I::Arc}, I::Stroke},
        {14, {I::Line, I::Line, I::Line, I::Line, I::Line}, I::Stroke},
        {44, {I::Line, I::Line, I::Line, I::Line, I::Line}, I::Stroke},
        {32, {I::Rectangle}, I::Stroke},
        {17, {I::Line, I::Line, I::Line, I::Arc}, I::Stroke},
        {18, {I::Line, I::Line, I::Line, I::Arc}, I::Stroke},
        {21, {I::Line, I::Arc, I::Arc}, I::Stroke},
        {48, {I::Ellipse, I::Ellipse, I::Ellipse, I::Ellipse}, I::Fill},
        {52, {I::Ellipse}, I::Stroke},
        {36, {I::Rectangle}, I::FillInBackground},
        {37, {I::Ellipse, I::Ellipse}, I::Fill},
        {43, {I::Line, I::Line}, I::Stroke},
        {20, {}, I::Stroke},
        {30, {}, I::Stroke},
        {35, {}, I::Stroke},
        {49, {}, I::Stroke},
        {50, {}, I::Stroke},
        {0, {}, I::Stroke},
        {41, {}, I::Stroke},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        const std::vector<I> items = CGOConnectorSymbol::BuildIcon(c.typeId, PointF(0, 0), 10);
        std::vector<I::Kind> kinds;
        for (const I& item : items)
            kinds.push_back(item.kind);
        EXPECT_EQ(kinds, c.kinds);
        if (!items.empty()) {
            EXPECT_EQ(items[0].paint, c.paint);
        }
    }
}

TEST(ConnectorSymbolIcon, GeometryIsScaledFromTheCorner)
{
    // The trigger's inverted T and the mono4 dots around the glyph corner (2, 3) at z = 10.
    const std::vector<CGlyphIconItem> t = CGOConnectorSymbol::BuildIcon(kConnectorTrigger, PointF(2, 3), 10);
    ASSERT_EQ(t.size(), 2u);
    ExpectPointNear(t[0].points[0], PointF(25, 43));
    ExpectPointNear(t[0].points[1], PointF(35, 43));
    ExpectPointNear(t[1].points[0], PointF(30, 43));
    ExpectPointNear(t[1].points[1], PointF(30, 37));

    const std::vector<CGlyphIconItem> dots = CGOConnectorSymbol::BuildIcon(kConnectorMono4, PointF(2, 3), 10);
    ASSERT_EQ(dots.size(), 4u);
    ExpectRectNear(dots[3].rect, RectF(30.5f, 40.5f, 4, 4));

    const std::vector<CGlyphIconItem> m = CGOConnectorSymbol::BuildIcon(kConnectorMidi, PointF(0, 0), 10);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(m[0].points.size(), 5u);
    ExpectPointNear(m[0].points[2], PointF(10, 10));

    const std::vector<CGlyphIconItem> s = CGOConnectorSymbol::BuildIcon(kConnectorString, PointF(0, 0), 10);
    ASSERT_EQ(s.size(), 2u);
    ExpectRectNear(s[1].rect, RectF(8, 10, 4, 4));
    EXPECT_EQ(s[1].startAngle, -90);
    EXPECT_EQ(s[1].sweepAngle, 230);
}

} // namespace
