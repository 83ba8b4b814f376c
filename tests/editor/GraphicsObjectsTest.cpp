#include <gtest/gtest.h>

#include "core/ConnectorTypes.h"
#include "editor/support/Styles.h"
#include "editor/support/graphics/Button.h"
#include "editor/support/graphics/IconConnector.h"
#include "editor/support/graphics/SingleLineText.h"
#include "platform/gdiplus/Graphics.h"
#include "support/ImageProbe.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

TEST(SingleLineTextTest, MeasuresTheSameAtEveryZoomAndDrawsNothingWhenEmpty)
{
    Gdiplus::Bitmap page(300, 100);
    Gdiplus::Graphics graphics(&page);
    CGOSingleLineText text("Frequency", 8, 1.1f, 1);
    EXPECT_EQ(text.GetKind(), 1);
    const Gdiplus::SizeF first = text.GetPreferredSize(&graphics);
    EXPECT_GT(first.Width, 3.0f);
    EXPECT_GT(first.Height, 1.0f);
    text.SetRect(RectF(0, 0, 20, 3));
    for (float z : {4.0f, 8.0f, 16.0f}) {
        text.Draw(&graphics, z, PointF());
        const Gdiplus::SizeF again = text.GetPreferredSize(&graphics);
        EXPECT_FLOAT_EQ(again.Width, first.Width);
        EXPECT_FLOAT_EQ(again.Height, first.Height);
    }

    // Drawn in its colour inside its pixel rectangle; nothing for no text or no height.
    graphics.Clear(Gdiplus::Color(0));
    text.SetColor(0xFFFF0000);
    text.SetRect(RectF(1, 1, 20, 3));
    text.Draw(&graphics, 10, PointF());
    const probe::Box ink = probe::InkBounds(page, 0xFFFF0000, 90);
    ASSERT_TRUE(ink.found);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 40);
    for (auto change : {+[](CGOSingleLineText& t) { t.SetText(CString()); },
                        +[](CGOSingleLineText& t) { t.SetRect(RectF(1, 1, 20, 0)); }}) {
        CGOSingleLineText other("Frequency", 8, 1.1f, 1);
        other.SetRect(RectF(1, 1, 20, 3));
        change(other);
        graphics.Clear(Gdiplus::Color(0));
        other.Draw(&graphics, 10, PointF());
        EXPECT_FALSE(probe::PaintedBounds(page).found);
    }
}

class TestButton : public CGOButton {
public:
    using CGOButton::CGOButton;
    void Draw(Gdiplus::Graphics*, float, const PointF&) override {}
};

TEST(ButtonTest, EachSetterAnswersWhetherItsStateChanged)
{
    TestButton button(RectF(0, 0, 4, 4), true);
    EXPECT_EQ(button.GetKind(), 0);
    EXPECT_TRUE(button.SetHover(true));
    EXPECT_FALSE(button.SetHover(true));
    EXPECT_TRUE(button.IsHover());
    EXPECT_TRUE(button.SetSelected(true));
    EXPECT_FALSE(button.SetSelected(true));
    EXPECT_TRUE(button.SetDown(true));
    EXPECT_TRUE(button.SetDown(false));
    EXPECT_FALSE(button.IsDown());
    EXPECT_TRUE(button.IsSelected());
}

class IconConnectorTest : public ::testing::Test {
protected:
    void SetUp() override { LoadSchematicStyles(); }
    void TearDown() override { ResetStylesForTest(); }
};

TEST_F(IconConnectorTest, RendersTheSymbolOnceCentredAtItsSize)
{
    CGOIconConnector icon(kConnectorFloat, RectF(1, 1, 22, 22), true);
    EXPECT_EQ(icon.GetKind(), 20);
    Gdiplus::Bitmap page(100, 100, PixelFormat32bppPARGB);
    Gdiplus::Graphics graphics(&page);
    icon.Draw(&graphics, 1, PointF(9, 9));   // the icon's pixels: (10, 10) to (32, 32)
    Gdiplus::Bitmap* pFirst = icon.GetBitmap(22, 22);
    ASSERT_NE(pFirst, nullptr);
    const probe::Box ink = probe::PaintedBounds(page);
    ASSERT_TRUE(ink.found);
    EXPECT_NEAR(ink.Width(), 17.6, 2.5);
    EXPECT_NEAR(ink.Height(), 17.6, 2.5);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 21, 1);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 21, 1);

    // Drawn again at half opacity from the same bitmap: the centre's alpha halves.
    const int fullAlpha = static_cast<int>(probe::At(page, 21, 21) >> 24);
    ASSERT_GT(fullAlpha, 200);
    graphics.Clear(Gdiplus::Color(0));
    icon.SetOpacity(0.5f);
    icon.Draw(&graphics, 1, PointF(9, 9));
    EXPECT_NEAR(static_cast<int>(probe::At(page, 21, 21) >> 24), fullAlpha / 2, 3);
    EXPECT_EQ(icon.GetBitmap(22, 22), pFirst);
    Gdiplus::Bitmap* pLarger = icon.GetBitmap(40, 30);
    ASSERT_NE(pLarger, nullptr);
    EXPECT_EQ(pLarger->GetWidth(), 40u);
    EXPECT_EQ(pLarger->GetHeight(), 30u);
    EXPECT_EQ(probe::PaintedBounds(*pLarger).Height(), probe::PaintedBounds(*pLarger).Width());
}

TEST_F(IconConnectorTest, ATypeWithoutSymbolDrawsNothingAndANewTypeShowsItsOwn)
{
    constexpr int kRetired = 19;   // an empty slot of the type table
    CGOIconConnector none(kRetired, RectF(0, 0, 22, 22), true);
    ASSERT_EQ(GetConnectorSymbol(kRetired), nullptr);
    Gdiplus::Bitmap page(40, 40, PixelFormat32bppPARGB);
    Gdiplus::Graphics graphics(&page);
    none.Draw(&graphics, 1, PointF());
    EXPECT_FALSE(probe::PaintedBounds(page).found);
    EXPECT_EQ(none.GetBitmap(22, 22), nullptr);

    // The float symbol is round, the memory symbol square; the new type must not show the old picture.
    CGOIconConnector icon(kConnectorFloat, RectF(0, 0, 22, 22), true);
    Gdiplus::Bitmap floatPicture(22, 22, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&floatPicture);
        icon.Draw(&g, 1, PointF());
    }
    icon.SetConnectorType(35);   // Mem: a rectangle
    Gdiplus::Bitmap stringPicture(22, 22, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&stringPicture);
        icon.Draw(&g, 1, PointF());
    }
    EXPECT_GT(probe::Differences(floatPicture, stringPicture, 16), 10);
}

} // namespace
