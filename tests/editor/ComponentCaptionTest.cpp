#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/ComponentCaption.h"
#include "editor/support/styles/StyleFonts.h"
#include "support/ImageProbe.h"

using Gdiplus::ARGB;

namespace {

constexpr ARGB kFill = 0xFF00C000;
constexpr ARGB kBorder = 0xFF0000FF;
constexpr ARGB kText = 0xFFFF0000;

// Pixel centres lie at whole coordinates: the pixel a coordinate falls in is the coordinate + 0.5.
float Px(float coordinate) { return coordinate + 0.5f; }

// Caption styles of distinct colours, in a transparent page.
class ComponentCaptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSchematicStyles();
        CStyleSet& theme = GetSchematicThemeStyles();
        theme.SetValue(SchematicStyle::FloatCaptionCorner, CStyleValue(CString(), 0.4f));
        theme.SetValue(SchematicStyle::ColorCaptionBackground, CStyleValue(CString(), DWORD(kFill)));
        theme.SetValue(SchematicStyle::FloatCaptionBorder, CStyleValue(CString(), 0.3f));
        theme.SetValue(SchematicStyle::ColorCaptionBorder, CStyleValue(CString(), DWORD(kBorder)));
        theme.SetValue(SchematicStyle::ColorCaptionText, CStyleValue(CString(), DWORD(kText)));
    }
    void TearDown() override { ResetStylesForTest(); }

    // The caption's measured box as the badge lays it out: Arial at the zoom's size.
    static Gdiplus::RectF Measure(const CString& caption, float emSize)
    {
        Gdiplus::Bitmap bitmap(10, 10);
        Gdiplus::Graphics graphics(&bitmap);
        std::unique_ptr<Gdiplus::FontFamily> pFamily(CreateFontFamilyWithFallback(u"Arial", u"Arial"));
        const Gdiplus::Font font(pFamily.get(), emSize, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        return MeasureStringBounds(&graphics, caption, &font, 1000.0f);
    }

    Gdiplus::Bitmap m_page{400, 120};
    Gdiplus::Graphics m_graphics{&m_page};
};

TEST_F(ComponentCaptionTest, AnEmptyCaptionChangesNothingAndACaptionKeepsTheModes)
{
    m_graphics.Clear(Gdiplus::Color(0xFF808080));
    m_graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    m_graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintSingleBitPerPixel);
    DrawComponentCaption(&m_graphics, CString(), Gdiplus::PointF(2, 3), 10, 10);
    EXPECT_EQ(m_graphics.GetSmoothingMode(), Gdiplus::SmoothingModeNone);
    EXPECT_EQ(m_graphics.GetTextRenderingHint(), Gdiplus::TextRenderingHintSingleBitPerPixel);
    const probe::Box grey = probe::InkBounds(m_page, 0xFF808080);
    EXPECT_EQ(grey.Width() * grey.Height(), 400 * 120);
    DrawComponentCaption(nullptr, "Label", Gdiplus::PointF(2, 3), 10, 10);

    // A caption is drawn smoothed (edges blend into the grey) and the modes come back afterwards.
    DrawComponentCaption(&m_graphics, "Label", Gdiplus::PointF(2, 3), 10, 10);
    EXPECT_EQ(m_graphics.GetSmoothingMode(), Gdiplus::SmoothingModeNone);
    EXPECT_EQ(m_graphics.GetTextRenderingHint(), Gdiplus::TextRenderingHintSingleBitPerPixel);
    EXPECT_TRUE(probe::InkBounds(m_page, kFill).found);
    int blended = 0;
    for (INT y = 0; y < 120; ++y)
        for (INT x = 0; x < 400; ++x) {
            const ARGB v = probe::At(m_page, x, y);
            blended += !probe::Near(v, 0xFF808080, 2) && !probe::Near(v, kFill, 2) && !probe::Near(v, kBorder, 2) &&
                       !probe::Near(v, kText, 2);
        }
    EXPECT_GT(blended, 20);
}

TEST_F(ComponentCaptionTest, TheBadgeStartsAtTheStripOrOverhangsBothSidesEqually)
{
    // The strip: x from 100 to 100 + width * 10 pixels, top 30, at zoom 10.
    struct Case {
        const char* caption;
        float width;
        bool bWider;
    } cases[] = {{"ab", 20.0f, false}, {"A much longer caption", 3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        m_graphics.Clear(Gdiplus::Color(0));
        DrawComponentCaption(&m_graphics, c.caption, Gdiplus::PointF(10, 3), c.width, 10);

        const Gdiplus::RectF b = Measure(c.caption, 11.0f);
        const float excess = b.Width - c.width * 10;
        ASSERT_EQ(excess > 0, c.bWider);
        const float left = 100 + b.X - (c.bWider ? excess / 2 : 0);
        const float top = 30 + b.Y - 0.3f * b.Height;
        const float right = left + b.Width + 0.6f * b.Height, bottom = top + 1.4f * b.Height;
        if (c.bWider) {   // the text's box lies as far beyond the strip's right edge as before its left one
            EXPECT_NEAR(100 - (left - b.X), (left - b.X + b.Width) - (100 + c.width * 10), 0.01f);
        }

        // The 3-pixel border is centred on the badge's edge.
        const probe::Box ink = probe::PaintedBounds(m_page);
        ASSERT_TRUE(ink.found);
        EXPECT_NEAR(ink.left, Px(left - 1.5f), 1.0f);
        EXPECT_NEAR(ink.top, Px(top - 1.5f), 1.0f);
        EXPECT_NEAR(ink.right, Px(right + 1.5f), 1.0f);
        EXPECT_NEAR(ink.bottom, Px(bottom + 1.5f), 1.0f);

        // Border colour on the edge, fill colour inside, text inside the badge from its drawing point on.
        const INT midY = static_cast<INT>(Px((top + bottom) / 2));
        EXPECT_TRUE(probe::Near(probe::At(m_page, static_cast<INT>(Px(left)), midY), kBorder, 40));
        EXPECT_TRUE(probe::Near(probe::At(m_page, static_cast<INT>(Px(left + 2.5f)), midY), kFill, 8));
        const probe::Box text = probe::InkBounds(m_page, kText, 90);
        ASSERT_TRUE(text.found);
        EXPECT_GE(text.left, Px(std::round(left + 0.3f * b.Height)));
        EXPECT_GE(text.top, Px(std::round(top + 0.2f * b.Height)));
        EXPECT_LE(text.right, Px(right));
        EXPECT_LE(text.bottom, Px(bottom));
    }
}

TEST_F(ComponentCaptionTest, AtHalfZoomTheFontIsOnePixel)
{
    // Twenty device pixels a world unit make a 1-pixel font visible.
    m_graphics.Clear(Gdiplus::Color(0));
    m_graphics.ScaleTransform(20, 20);
    DrawComponentCaption(&m_graphics, "Label", Gdiplus::PointF(2, 2), 30, 0.5f);
    const Gdiplus::RectF b = Measure("Label", 1.0f);
    const probe::Box ink = probe::PaintedBounds(m_page);
    ASSERT_TRUE(ink.found);
    const float border = 0.3f * 0.5f * 20;
    EXPECT_NEAR(ink.Height(), 1.4f * b.Height * 20 + border, 2.0f);
    EXPECT_NEAR(ink.Width(), (b.Width + 0.6f * b.Height) * 20 + border, 2.0f);
    EXPECT_NEAR(ink.left, Px((1 + b.X) * 20 - border / 2), 1.0f);
}

TEST_F(ComponentCaptionTest, TheBadgeCornersHaveTheStyleRadiusTimesTheZoom)
{
    // Radius 0.8 at zoom 20: 16 pixels; a transparent border leaves the fill's own outline.
    CStyleSet& theme = GetSchematicThemeStyles();
    theme.SetValue(SchematicStyle::FloatCaptionCorner, CStyleValue(CString(), 0.8f));
    theme.SetValue(SchematicStyle::ColorCaptionBorder, CStyleValue(CString(), DWORD(0)));
    m_graphics.Clear(Gdiplus::Color(0));
    DrawComponentCaption(&m_graphics, "ab", Gdiplus::PointF(1, 1), 10, 20);

    const Gdiplus::RectF b = Measure("ab", 22.0f);
    const float left = 20 + b.X, top = 20 + b.Y - 0.3f * b.Height;
    const float right = left + b.Width + 0.6f * b.Height, bottom = top + 1.4f * b.Height;
    ASSERT_GT(bottom - top, 32.0f) << "the corners must not be clamped";
    // Along each corner's diagonal: 3.5 pixels in lies outside a 16-pixel arc (inside an 8-pixel
    // one), 6.5 pixels in lies inside it.
    const struct {
        float x, y, dx, dy;
    } corners[] = {{left, top, 1, 1}, {right, top, -1, 1}, {right, bottom, -1, -1}, {left, bottom, 1, -1}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const auto at = [&](float d) {
            return probe::At(m_page, static_cast<INT>(c.x + c.dx * d), static_cast<INT>(c.y + c.dy * d));
        };
        EXPECT_EQ(at(3.5f) >> 24, 0u);
        EXPECT_TRUE(probe::Near(at(6.5f), kFill, 8));
    }
}

} // namespace
