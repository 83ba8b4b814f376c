#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/Fonts.h"
#include "platform/win32/CodePage.h"

using namespace Gdiplus;

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string NameOf(const FontFamily& family)
{
    WCHAR name[LF_FACESIZE];
    if (family.GetFamilyName(name) != Ok)
        return "";
    return Utf16ToUtf8(name);
}

std::vector<BYTE> ReadFile(const char* path)
{
    std::vector<BYTE> bytes;
    if (std::FILE* f = std::fopen(path, "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<BYTE>(c));
        std::fclose(f);
    }
    return bytes;
}

std::vector<std::string> FamiliesOf(const FontCollection& collection)
{
    INT count = collection.GetFamilyCount();
    std::vector<FontFamily> families(static_cast<size_t>(count > 0 ? count : 1));
    INT found = 0;
    collection.GetFamilies(count, families.data(), &found);
    std::vector<std::string> names;
    for (INT i = 0; i < found; ++i)
        names.push_back(NameOf(families[static_cast<size_t>(i)]));
    return names;
}

} // namespace

TEST(GdiplusFonts, InstalledFamiliesMatchExactNamesOnly)
{
    struct Case {
        const char16_t* name;
        bool available;
        const char* spelling;
    } cases[] = {
        {u"DejaVu Sans", true, "DejaVu Sans"},
        {u"dejavu sans", true, "DejaVu Sans"},
        {u"DejaVu", false, ""},
        {u"No Such Family 4711", false, ""},
        {u"", false, ""},
    };
    for (const Case& c : cases) {
        FontFamily family(c.name);
        EXPECT_EQ(c.available, family.IsAvailable() != FALSE) << Utf16ToUtf8(c.name);
        EXPECT_EQ(c.available ? Ok : FontFamilyNotFound, family.GetLastStatus()) << Utf16ToUtf8(c.name);
        EXPECT_EQ(c.spelling, NameOf(family)) << Utf16ToUtf8(c.name);
    }
    InstalledFontCollection installed;
    std::vector<std::string> names = FamiliesOf(installed);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "DejaVu Sans"));
}

TEST(GdiplusFonts, FontOfAMissingFamilyFallsBackToSansSerif)
{
    Font font(u"No Such Family 4711", 12.0f, FontStyleBold, UnitPixel);
    EXPECT_EQ(Ok, font.GetLastStatus());
    FontFamily family;
    ASSERT_EQ(Ok, font.GetFamily(&family));
    EXPECT_EQ(NameOf(*FontFamily::GenericSansSerif()), NameOf(family));
    EXPECT_FALSE(NameOf(family).empty());
    EXPECT_EQ(FontStyleBold, font.GetStyle());
    EXPECT_EQ(UnitPixel, font.GetUnit());

    Font bad(u"DejaVu Sans", 0.0f);
    EXPECT_EQ(InvalidParameter, bad.GetLastStatus());
    EXPECT_FALSE(bad.IsAvailable());
}

TEST(GdiplusFonts, PrivateCollectionHoldsOnlyItsOwnFonts)
{
    std::vector<BYTE> bytes = ReadFile(kDejaVuSans);
    ASSERT_FALSE(bytes.empty());
    FontFamily kept;
    {
        PrivateFontCollection collection;
        EXPECT_EQ(0, collection.GetFamilyCount());
        EXPECT_EQ(Ok, collection.AddMemoryFont(bytes.data(), static_cast<INT>(bytes.size())));
        EXPECT_EQ(std::vector<std::string>{"DejaVu Sans"}, FamiliesOf(collection));
        EXPECT_FALSE(FontFamily(u"DejaVu Serif", &collection).IsAvailable());

        std::vector<BYTE> garbage(1000, 0x5A);
        EXPECT_NE(Ok, collection.AddMemoryFont(garbage.data(), static_cast<INT>(garbage.size())));
        EXPECT_EQ(FileNotFound, collection.AddFontFile(u"/nonexistent/qn/font.ttf"));
        EXPECT_EQ(1, collection.GetFamilyCount());

        kept = FontFamily(u"DejaVu Sans", &collection);
    }
    // The family outlives its collection object, and with it the font set it is found in.
    EXPECT_TRUE(kept.IsAvailable());
    EXPECT_NE(nullptr, kept.GetFcConfig());
    Font font(&kept, 10.0f);
    EXPECT_EQ(Ok, font.GetLastStatus());
}
