#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/CodePage.h"

using Gdiplus::Font;
using Gdiplus::FontFamily;

namespace {

std::string FamilyName(const FontFamily& family)
{
    WCHAR name[LF_FACESIZE];
    family.GetFamilyName(name);
    return Utf16ToUtf8(name);
}

std::string FamilyName(const Font& font)
{
    FontFamily family;
    font.GetFamily(&family);
    return FamilyName(family);
}

Gdiplus::RectF Measure(const WCHAR* text, const Font& font)
{
    Gdiplus::Bitmap bitmap(10, 10);
    Gdiplus::Graphics graphics(&bitmap);
    Gdiplus::RectF box;
    graphics.MeasureString(text, -1, &font, Gdiplus::RectF(0, 0, 1000, 1000000), &box);
    return box;
}

// Switches one name of the drawing layer's family table off for the life of the guard.
class MissingFamily {
public:
    explicit MissingFamily(std::string name) : m_name(std::move(name))
    {
        FontFamily::SetNameTableEnabled(m_name.c_str(), false);
    }
    ~MissingFamily() { FontFamily::SetNameTableEnabled(m_name.c_str(), true); }

private:
    std::string m_name;
};

struct Design {
    std::vector<unsigned int> indexes;
    const char* family;
    const char* fallback;
    INT style;
};

// The index table as the style fonts are documented.
std::vector<Design> Designs()
{
    std::vector<Design> designs = {
        {{1, 2, 3, 34, 56, 57}, "Segoe UI", "Arial", Gdiplus::FontStyleBold},
        {{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 21, 31, 37}, "Arial", "Arial", Gdiplus::FontStyleRegular},
        {{16, 17, 18, 20, 41}, "Arial", "Arial", Gdiplus::FontStyleBold},
        {{26, 27, 29}, "Segoe UI Black", "Arial", Gdiplus::FontStyleRegular},
        {{38, 42, 43, 46, 47}, "Consolas", "Times New Roman", Gdiplus::FontStyleRegular},
        {{39, 44, 45}, "Consolas", "Times New Roman", Gdiplus::FontStyleBold},
        {{0, 4, 5, 22, 23, 24, 25, 28, 30, 32, 33, 35, 36, 40, 48, 49, 50, 51, 52, 53, 54, 55, 58, 59}, "Segoe UI",
         "Arial", Gdiplus::FontStyleRegular},
        {{60, 61, 1000, static_cast<unsigned int>(-1)}, "Arial", "Arial", Gdiplus::FontStyleRegular},
    };
    return designs;
}

TEST(StyleFontsTest, EveryIndexGivesItsFamilyItsFallbackAndItsWeight)
{
    std::vector<bool> seen(60, false);
    for (const Design& d : Designs())
        for (unsigned int index : d.indexes) {
            SCOPED_TRACE(testing::Message() << "index " << static_cast<int>(index));
            if (index < 60) {
                EXPECT_FALSE(seen[index]) << "listed twice";
                seen[index] = true;
            }
            {
                std::unique_ptr<Font> pFont(CreateStyleFont(index, 11.0f));
                ASSERT_TRUE(pFont);
                ASSERT_TRUE(pFont->IsAvailable());
                EXPECT_EQ(FamilyName(*pFont), d.family);
                EXPECT_EQ(pFont->GetStyle(), d.style);
                EXPECT_EQ(pFont->GetUnit(), Gdiplus::UnitPixel);
                EXPECT_EQ(pFont->GetSize(), 11.0f);
            }
            // Without the family the fallback draws; without both there is no font to draw with.
            const MissingFamily missing(d.family);
            std::unique_ptr<Font> pFont(CreateStyleFont(index, 11.0f));
            ASSERT_TRUE(pFont);
            if (std::string(d.family) == d.fallback) {
                EXPECT_FALSE(pFont->IsAvailable());
                continue;
            }
            ASSERT_TRUE(pFont->IsAvailable());
            EXPECT_EQ(FamilyName(*pFont), d.fallback);
            EXPECT_EQ(pFont->GetStyle(), d.style);
        }
    for (unsigned int i = 0; i < 60; ++i)
        EXPECT_TRUE(seen[i]) << "index " << i << " missing from the table";
}

TEST(StyleFontsTest, SizesOfOneOrLessGiveOnePixel)
{
    for (float size : {0.5f, 1.0f, -3.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(size);
        std::unique_ptr<Font> pFont(CreateStyleFont(7, size));
        ASSERT_TRUE(pFont && pFont->IsAvailable());
        EXPECT_EQ(pFont->GetSize(), 1.0f);
        EXPECT_EQ(pFont->GetUnit(), Gdiplus::UnitPixel);
    }
    std::unique_ptr<Font> pFont(CreateStyleFont(7, 1.5f));
    EXPECT_EQ(pFont->GetSize(), 1.5f);
}

TEST(StyleFontsTest, AStyleFontMeasuresText)
{
    std::unique_ptr<Font> pFont(CreateStyleFont(7, 11.0f));
    ASSERT_TRUE(pFont);
    const Gdiplus::RectF box = Measure(u"Label", *pFont);
    EXPECT_GT(box.Width, 11.0f);
    EXPECT_GT(box.Height, 8.0f);
    // Each call makes a font of its own.
    std::unique_ptr<Font> pOther(CreateStyleFont(7, 11.0f));
    EXPECT_NE(pFont.get(), pOther.get());
}

TEST(StyleFontsTest, AFamilyFallsBackAndWithoutBothHoldsNoFamily)
{
    std::unique_ptr<FontFamily> pFallback(CreateFontFamilyWithFallback(u"No Such Family 48", u"DejaVu Sans"));
    ASSERT_TRUE(pFallback && pFallback->IsAvailable());
    EXPECT_EQ(FamilyName(*pFallback), "DejaVu Sans");

    std::unique_ptr<FontFamily> pFirst(CreateFontFamilyWithFallback(u"DejaVu Sans Mono", u"DejaVu Sans"));
    ASSERT_TRUE(pFirst && pFirst->IsAvailable());
    EXPECT_EQ(FamilyName(*pFirst), "DejaVu Sans Mono");

    std::unique_ptr<FontFamily> pNone(CreateFontFamilyWithFallback(u"No Such Family 48", u"Nor This One"));
    ASSERT_TRUE(pNone);
    EXPECT_FALSE(pNone->IsAvailable());
    const Font font(pNone.get(), 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    const Gdiplus::RectF box = Measure(u"Label", font);
    EXPECT_EQ(box.Width, 0.0f);
    EXPECT_EQ(box.Height, 0.0f);
}

} // namespace
