#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/GdiplusFlat.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/CodePage.h"
#include "support/ImageProbe.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kBlack = 0xFF000000;

struct Page {
    Bitmap bitmap;
    Graphics graphics;
    explicit Page(INT w = 200, INT h = 80) : bitmap(w, h), graphics(&bitmap)
    {
        graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
    }
    probe::Box Ink() const { return probe::PaintedBounds(bitmap); }
};

RectF Measure(const std::u16string& text, const Font& font, const RectF& rect = RectF(0, 0, 0, 0),
              const StringFormat* format = nullptr, INT* fitted = nullptr, INT* lines = nullptr)
{
    Page page;
    RectF box;
    EXPECT_EQ(Ok, page.graphics.MeasureString(text.c_str(), -1, &font, rect, format, &box, fitted, lines));
    return box;
}

std::u16string U(const char* s) { return Utf8ToUtf16(s); }

} // namespace

TEST(GdiplusTextTest, FamilyTableNamesTheOtherSystemsFamilies)
{
    for (const char* name : {"Arial", "Segoe UI", "Tahoma", "Consolas", "Times New Roman", "Courier New",
                             "Segoe UI Black", "Arial Black"}) {
        SCOPED_TRACE(name);
        const FontFamily family(U(name).c_str());
        ASSERT_TRUE(family.IsAvailable());
        WCHAR buf[LF_FACESIZE];
        family.GetFamilyName(buf);
        EXPECT_EQ(name, Utf16ToUtf8(buf));
    }
    // Arial draws with Liberation Sans's advances.
    const Font arial(u"Arial", 20, FontStyleRegular, UnitPixel);
    const Font liberation(u"Liberation Sans", 20, FontStyleRegular, UnitPixel);
    EXPECT_NEAR(Measure(u"Hamburgefonts", arial).Width, Measure(u"Hamburgefonts", liberation).Width, 0.01);

    FontFamily::SetNameTableEnabled(false);
    EXPECT_FALSE(FontFamily(u"Arial").IsAvailable());
    FontFamily::SetNameTableEnabled(true);
    FontFamily::SetNameTableEnabled("segoe ui black", false);
    EXPECT_FALSE(FontFamily(u"Segoe UI Black").IsAvailable());
    EXPECT_TRUE(FontFamily(u"Segoe UI").IsAvailable());
    FontFamily::SetNameTableEnabled("Segoe UI Black", true);
    EXPECT_TRUE(FontFamily(u"Segoe UI Black").IsAvailable());
    const FontFamily none(u"NoSuchFamily");
    EXPECT_EQ(FontFamilyNotFound, none.GetLastStatus());
}

TEST(GdiplusTextTest, MeasuringFollowsAdvancesPaddingAndSize)
{
    const Font font(u"DejaVu Sans", 16, FontStyleRegular, UnitPixel);
    EXPECT_EQ(0, Measure(u"", font, RectF(5, 7, 100, 100)).Width);
    EXPECT_EQ(5, Measure(u"", font, RectF(5, 7, 100, 100)).X);
    const double m1 = Measure(u"M", font).Width, m2 = Measure(u"MM", font).Width, m4 = Measure(u"MMMM", font).Width;
    const double advance = m2 - m1;
    EXPECT_NEAR(m4 - m2, 2 * advance, 1);
    EXPECT_NEAR(m1 - advance, 16.0 / 3, 1) << "a sixth of an em either side";
    const Font small(u"DejaVu Sans", 8, FontStyleRegular, UnitPixel);
    const double w8 = Measure(u"Label text", small).Width, w16 = Measure(u"Label text", font).Width;
    EXPECT_NEAR(w16 / w8, 2.0, 0.02);
    const Font points(u"DejaVu Sans", 12, FontStyleRegular, UnitPoint);
    EXPECT_NEAR(Measure(u"Label text", points).Width, w16, 0.05) << "12 points are 16 pixels";

    const std::u16string sentence = u"The quick brown fox jumps over the lazy dog again and again";
    StringFormat noWrap(StringFormatFlagsNoWrap);
    INT fitted = 0, lines = 0;
    Measure(sentence, font, RectF(0, 0, 100, 1000), &noWrap, &fitted, &lines);
    EXPECT_EQ(1, lines);
    const RectF wrapped = Measure(sentence, font, RectF(0, 0, 100, 1000), nullptr, &fitted, &lines);
    EXPECT_GT(lines, 3);
    EXPECT_EQ(INT(sentence.size()), fitted);
    EXPECT_LE(wrapped.Width, 100.5);
    // Only whole lines with the line limit: a box two and a half lines high shows two.
    const double lineHeight = Measure(u"A", font).Height;
    StringFormat limit(StringFormatFlagsLineLimit);
    Measure(sentence, font, RectF(0, 0, 100, REAL(2.5 * lineHeight)), &limit, &fitted, &lines);
    EXPECT_EQ(2, lines);
    EXPECT_LT(fitted, INT(sentence.size()));
    Measure(sentence, font, RectF(0, 0, 100, REAL(2.5 * lineHeight)), nullptr, &fitted, &lines);
    EXPECT_EQ(3, lines);

    // What is drawn is what was measured.
    Page page(200, 200);
    SolidBrush brush{Color(kBlack)};
    page.graphics.DrawString(sentence.c_str(), -1, &font, RectF(0, 0, 100, 1000), nullptr, &brush);
    const probe::Box ink = page.Ink();
    EXPECT_LE(ink.bottom, wrapped.GetBottom() + 1);
    EXPECT_GT(ink.bottom, wrapped.GetBottom() - lineHeight);
}

TEST(GdiplusTextTest, AlignmentDirectionAndTabsPlaceTheInk)
{
    const Font font(u"DejaVu Sans", 14, FontStyleRegular, UnitPixel);
    SolidBrush brush{Color(kBlack)};
    const RectF box(10, 10, 180, 60);
    auto inkOf = [&](StringFormat& format, const char16_t* text = u"Centre") {
        Page page;
        EXPECT_EQ(Ok, page.graphics.DrawString(text, -1, &font, box, &format, &brush));
        return page.Ink();
    };
    StringFormat centred;
    centred.SetAlignment(StringAlignmentCenter);
    centred.SetLineAlignment(StringAlignmentCenter);
    const probe::Box c = inkOf(centred);
    EXPECT_NEAR((c.left + c.right) / 2.0, 100, 1.5);
    EXPECT_NEAR((c.top + c.bottom) / 2.0, 40, 2.5);

    StringFormat nearFormat, farFormat, rtl(StringFormatFlagsDirectionRightToLeft);
    farFormat.SetAlignment(StringAlignmentFar);
    const double pad = 14.0 / 6;
    EXPECT_NEAR(inkOf(nearFormat).left, 10 + pad, 2);
    EXPECT_NEAR(inkOf(farFormat).right, 190 - pad, 2);
    EXPECT_NEAR(inkOf(rtl).right, 190 - pad, 2) << "near is the right for right-to-left text";

    StringFormat vertical(StringFormatFlagsDirectionVertical);
    const probe::Box v = inkOf(vertical, u"Vertical");
    EXPECT_GT(v.Height(), v.Width());

    StringFormat tabs;
    const REAL stop = 40;
    tabs.SetTabStops(0, 1, &stop);
    Page a, b;
    a.graphics.DrawString(u"a\tb", -1, &font, PointF(0, 0), &tabs, &brush);
    b.graphics.DrawString(u"a", -1, &font, PointF(0, 0), &tabs, &brush);
    // The columns right of a's ink that only "a\tb" inks start at the stop or beyond.
    const probe::Box aInk = b.Ink();
    INT bLeft = 200;
    for (INT y = 0; y < 80; ++y)
        for (INT x = aInk.right + 1; x < 200; ++x)
            if (probe::At(a.bitmap, x, y) >> 24)
                bLeft = std::min(bLeft, x);
    EXPECT_GE(bLeft, 40);
    EXPECT_LT(bLeft, 60);
}

TEST(GdiplusTextTest, StylesTrimmingHintsBrushesClipAndTransform)
{
    SolidBrush brush{Color(kBlack)};
    const Font plain(u"DejaVu Sans", 16, FontStyleRegular, UnitPixel);
    const Font lower(u"DejaVu Sans", 40, FontStyleRegular, UnitPixel);
    const Font underlined(u"DejaVu Sans", 40, FontStyleUnderline, UnitPixel);
    Page p, u;
    p.graphics.DrawString(u"ace", -1, &lower, PointF(0, 0), &brush);
    u.graphics.DrawString(u"ace", -1, &underlined, PointF(0, 0), &brush);
    EXPECT_GT(u.Ink().bottom, p.Ink().bottom) << p.Ink().top << " " << u.Ink().top;

    StringFormat ellipsis(StringFormatFlagsNoWrap);
    ellipsis.SetTrimming(StringTrimmingEllipsisCharacter);
    Page e;
    const RectF box(10, 10, 60, 30);
    e.graphics.DrawString(u"A long label that does not fit", -1, &plain, box, &ellipsis, &brush);
    const probe::Box ink = e.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 70);
    EXPECT_GT(ink.right, 50) << "the ellipsis ends the line near the edge";

    Page bilevel;
    bilevel.graphics.SetTextRenderingHint(TextRenderingHintSingleBitPerPixelGridFit);
    bilevel.graphics.DrawString(u"Bilevel", -1, &plain, PointF(0, 0), &brush);
    bool anyInk = false;
    for (INT y = 0; y < 80; ++y)
        for (INT x = 0; x < 200; ++x) {
            const ARGB v = probe::At(bilevel.bitmap, x, y);
            EXPECT_TRUE(v == 0 || v == kBlack) << x << "," << y;
            anyInk |= v == kBlack;
        }
    EXPECT_TRUE(anyInk);

    LinearGradientBrush gradient(PointF(0, 0), PointF(200, 0), Color(255, 255, 0, 0), Color(255, 0, 0, 255));
    const Font big(u"DejaVu Sans", 40, FontStyleBold, UnitPixel);
    Page g(200, 60);
    g.graphics.DrawString(u"IIIIIIII", -1, &big, PointF(0, 0), &gradient);
    auto reddest = [&](INT x0, INT x1) {
        int best = 0;
        for (INT y = 0; y < 60; ++y)
            for (INT x = x0; x < x1; ++x)
                if ((probe::At(g.bitmap, x, y) >> 24) == 255)
                    best = std::max(best, probe::Channel(probe::At(g.bitmap, x, y), 16));
        return best;
    };
    EXPECT_GT(reddest(0, 40), reddest(120, 200) + 60);

    Page clipped, moved;
    clipped.graphics.SetClip(RectF(0, 0, 20, 80));
    clipped.graphics.DrawString(u"Clipped text", -1, &plain, PointF(0, 0), &brush);
    EXPECT_LE(clipped.Ink().right, 20);
    moved.graphics.TranslateTransform(50, 30);
    moved.graphics.ScaleTransform(2, 2);
    moved.graphics.DrawString(u"Ab", -1, &plain, PointF(0, 0), &brush);
    Page still;
    still.graphics.DrawString(u"Ab", -1, &plain, PointF(0, 0), &brush);
    EXPECT_GE(moved.Ink().left, 50);
    EXPECT_NEAR(moved.Ink().Height(), 2 * still.Ink().Height(), 2);
}

TEST(GdiplusTextTest, TrimmingCutsLinesAtTheLastWholeCharacterOrWord)
{
    const Font font(u"DejaVu Sans", 16, FontStyleRegular, UnitPixel);
    SolidBrush brush{Color(kBlack)};
    const double lineHeight = Measure(u"A", font).Height;
    // A box that ends between the "r" and the "o" of "brown".
    const REAL width = Measure(u"The quick br", font).Width + 2;
    auto fits = [&](const std::u16string& text) { return Measure(text, font).Width <= width; };
    // The longest start of `text` that fits, cut anywhere or only before a space, with the mark after
    // it (and no white space before the mark); and how many characters that keeps, a word's space too.
    struct Cut {
        std::u16string shown;
        size_t kept = 0;
    };
    auto longest = [&](const std::u16string& text, bool bWord, const std::u16string& mark = u"") {
        Cut best;
        for (size_t k = 1; k <= text.size(); ++k) {
            if (bWord && k < text.size() && text[k] != u' ')
                continue;
            std::u16string shown = text.substr(0, k);
            while (!mark.empty() && !shown.empty() && shown.back() == u' ')
                shown.pop_back();
            if (fits(shown + mark))
                best = {shown + mark, bWord && k < text.size() ? k + 1 : k};
        }
        return best;
    };
    const std::u16string sentence = u"The quick brown fox jumps";
    const std::u16string rest = u"brown fox jumps";
    const std::u16string dots = u"\u2026";
    struct Case {
        const char* name;
        StringTrimming trimming;
        INT flags;
        double lines;                 // box height in lines
        std::u16string text, shown;   // what is drawn, and a text that draws the same
        size_t fitted;                // the characters up to the end of the last cut
    };
    const Cut chars = longest(sentence, false), words = longest(sentence, true);
    const Cut restChars = longest(rest, false), restWords = longest(rest, true);
    const Cut long1 = longest(u"Incomprehensibilities", false);
    // With a long word at the edge, an ellipsis after a word and after a character differ.
    const std::u16string longWord = u"An incomprehensible word";
    const Cut charsDots = longest(longWord, false, dots), wordsDots = longest(longWord, true, dots);
    const Cut restWordsDots = longest(rest, true, dots);
    const Case cases[] = {
        {"character, one line", StringTrimmingCharacter, StringFormatFlagsNoWrap, 1, sentence, chars.shown, chars.kept},
        {"word, one line", StringTrimmingWord, StringFormatFlagsNoWrap, 1, sentence, words.shown, words.kept},
        {"word too long for the line", StringTrimmingWord, StringFormatFlagsNoWrap, 1, u"Incomprehensibilities",
         long1.shown, long1.kept},
        {"each line of its own", StringTrimmingCharacter, StringFormatFlagsNoWrap, 3, sentence + u"\nab\n" + sentence,
         chars.shown + u"\nab\n" + chars.shown, sentence.size() + 4 + chars.kept},
        {"character, last wrapped line", StringTrimmingCharacter, 0, 1.5, sentence, u"The quick\n" + restChars.shown,
         10 + restChars.kept},
        {"word, last wrapped line", StringTrimmingWord, 0, 1.5, sentence, u"The quick\n" + restWords.shown,
         10 + restWords.kept},
        {"a line ending its paragraph stays", StringTrimmingCharacter, 0, 0.5, u"The quick\nbrown", u"The quick", 9},
        {"ellipsis after a character", StringTrimmingEllipsisCharacter, StringFormatFlagsNoWrap, 1, longWord,
         charsDots.shown, charsDots.kept},
        {"ellipsis after a word", StringTrimmingEllipsisWord, StringFormatFlagsNoWrap, 1, longWord, wordsDots.shown,
         wordsDots.kept},
        {"ellipsis word, last wrapped line", StringTrimmingEllipsisWord, 0, 1.5, sentence,
         u"The quick\n" + restWordsDots.shown, 10 + restWordsDots.kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringFormat format(c.flags);
        format.SetTrimming(c.trimming);
        const RectF rect(4, 4, width, REAL(c.lines * lineHeight));
        Page drawn(220, 90), expected(220, 90);
        ASSERT_EQ(Ok, drawn.graphics.DrawString(c.text.c_str(), -1, &font, rect, &format, &brush));
        ASSERT_EQ(Ok, expected.graphics.DrawString(c.shown.c_str(), -1, &font, rect, &format, &brush));
        EXPECT_TRUE(drawn.Ink().found);
        EXPECT_TRUE(probe::SameImage(drawn.bitmap, expected.bitmap, 0));
        RectF box;
        INT fitted = 0, lines = 0;
        drawn.graphics.MeasureString(c.text.c_str(), -1, &font, rect, &format, &box, &fitted, &lines);
        EXPECT_LE(box.GetRight(), rect.GetRight() + 0.01);
        EXPECT_EQ(INT(c.fitted), fitted);
    }
    // Without trimming the line runs on to the edge, clipped there.
    StringFormat none(StringFormatFlagsNoWrap);
    none.SetTrimming(StringTrimmingNone);
    Page page(220, 90);
    page.graphics.DrawString(sentence.c_str(), -1, &font, RectF(4, 4, width, REAL(lineHeight)), &none, &brush);
    EXPECT_GE(page.Ink().right, INT(4 + width) - 1);
    INT fitted = 0, lines = 0;
    Measure(sentence, font, RectF(4, 4, width, REAL(lineHeight)), &none, &fitted, &lines);
    EXPECT_EQ(INT(sentence.size()), fitted);
    // A label drawn in the box it measured keeps every character.
    RectF box = Measure(u"Osc Freq (Hz", font);
    Measure(u"Osc Freq (Hz", font, RectF(0, 0, box.Width, box.Height), nullptr, &fitted, &lines);
    EXPECT_EQ(12, fitted);
    EXPECT_EQ(1, lines);
}

TEST(GdiplusTextTest, TrailingSpacesCountOnlyWhenMeasured)
{
    const Font font(u"DejaVu Sans", 16, FontStyleRegular, UnitPixel);
    SolidBrush brush{Color(kBlack)};
    const double space = Measure(u"a b", font).Width - Measure(u"ab", font).Width;
    ASSERT_GT(space, 3);
    const RectF rect(10, 10, 180, 60);
    auto inkRight = [&](const char16_t* text, INT flags, StringAlignment align) {
        StringFormat format(flags);
        format.SetAlignment(align);
        Page page;
        EXPECT_EQ(Ok, page.graphics.DrawString(text, -1, &font, rect, &format, &brush));
        return page.Ink().right;
    };
    struct Case {
        const char* name;
        INT flags;
        StringAlignment align;
        double shift;   // how far "ab   " lies left of "ab", in spaces
    };
    const Case cases[] = {
        {"far", 0, StringAlignmentFar, 0},
        {"centre", 0, StringAlignmentCenter, 0},
        {"far, measured", StringFormatFlagsMeasureTrailingSpaces, StringAlignmentFar, 3},
        {"centre, measured", StringFormatFlagsMeasureTrailingSpaces, StringAlignmentCenter, 1.5},
        {"near, measured", StringFormatFlagsMeasureTrailingSpaces, StringAlignmentNear, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(inkRight(u"ab", c.flags, c.align) - inkRight(u"ab   ", c.flags, c.align), c.shift * space, 1.5);
        StringFormat format(c.flags);
        EXPECT_NEAR(Measure(u"ab   ", font, RectF(0, 0, 0, 0), &format).Width - Measure(u"ab", font).Width,
                    c.flags ? 3 * space : 0, 1);
    }
    // The space where a line wraps is no part of it: wrapped lines end at the far padding.
    StringFormat far;
    far.SetAlignment(StringAlignmentFar);
    Page wrapped;
    wrapped.graphics.DrawString(u"abc def ghi jkl", -1, &font, RectF(10, 10, 80, 60), &far, &brush);
    EXPECT_NEAR(wrapped.Ink().right, 90 - 16.0 / 6, 2);

    // Trailing spaces left out of the box still carry their underline, drawn in full.
    const Font underlined(u"DejaVu Sans", 16, FontStyleUnderline, UnitPixel);
    const char16_t* spaced = u"ab            ";
    StringFormat trailing(StringFormatFlagsMeasureTrailingSpaces);
    const RectF whole = Measure(spaced, underlined, RectF(0, 0, 0, 0), &trailing);
    Page line(220, 60);
    line.graphics.DrawString(spaced, -1, &underlined, PointF(0, 0), &brush);
    EXPECT_NEAR(line.Ink().right, whole.GetRight() - 16.0 / 6, 2);
}

TEST(GdiplusTextTest, OverhangingGlyphsMoveInsideUnlessAllowed)
{
    const RectF rect(30, 10, 400, 150);
    SolidBrush brush{Color(kBlack)};
    struct Case {
        const char* name;
        const char16_t* family;
        INT style;
        StringAlignment align;
        const char16_t* text;   // its first or last glyph overhangs by more than the padding
    };
    const Case cases[] = {
        {"start", u"DejaVu Sans Mono", FontStyleRegular, StringAlignmentNear, u"\u038E\u03C8\u03BF\u03C2"},
        {"end", u"Liberation Sans", FontStyleItalic, StringAlignmentFar, u"a\u01B4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Font font(c.family, 100, c.style, UnitPixel);
        for (const bool bAllowed : {false, true}) {
            StringFormat format(StringFormatFlagsNoClip | (bAllowed ? StringFormatFlagsNoFitBlackBox : 0));
            format.SetAlignment(c.align);
            Page page(500, 180);
            ASSERT_EQ(Ok, page.graphics.DrawString(c.text, -1, &font, rect, &format, &brush));
            const probe::Box ink = page.Ink();
            const bool inside = ink.left >= 30 && ink.right <= 430;
            EXPECT_EQ(!bAllowed, inside) << ink.left << ".." << ink.right;
        }
    }
}

TEST(GdiplusTextTest, LanguagePicksTheGlyphs)
{
    // DejaVu Sans has its own "be" for Serbian and Macedonian.
    const Font font(u"DejaVu Sans", 40, FontStyleRegular, UnitPixel);
    SolidBrush brush{Color(kBlack)};
    auto draw = [&](Page& page, LANGID language) {
        StringFormat format(0, language);
        EXPECT_EQ(language, format.GetLanguage());
        EXPECT_EQ(Ok, page.graphics.DrawString(u"\u0431\u0433", -1, &font, RectF(0, 0, 200, 80), &format, &brush));
    };
    Page english;
    draw(english, 0x0409);
    const struct {
        LANGID language;
        bool bOwnGlyph;
    } cases[] = {{0x042F, true}, {0x0C1A, true}, {0x0419, false}, {0x0809, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Page page;
        draw(page, c.language);
        EXPECT_EQ(!c.bOwnGlyph, probe::SameImage(page.bitmap, english.bitmap, 0));
    }
    GpStringFormat* flat = nullptr;
    ASSERT_EQ(Ok, GdipCreateStringFormat(0, 0x042F, &flat));
    Page viaFlat, macedonian;
    const RectF rect(0, 0, 200, 80);
    ASSERT_EQ(Ok, GdipDrawString(&viaFlat.graphics, u"\u0431\u0433", -1, &font, &rect, flat, &brush));
    draw(macedonian, 0x042F);
    EXPECT_TRUE(probe::SameImage(viaFlat.bitmap, macedonian.bitmap, 0));
    const std::unique_ptr<StringFormat> clone(flat->Clone());
    EXPECT_EQ(0x042F, clone->GetLanguage());
    GdipDeleteStringFormat(flat);
}

TEST(GdiplusTextTest, TextIsPlainAndInvalidInputIsRefused)
{
    const Font font(u"DejaVu Sans", 16, FontStyleRegular, UnitPixel);
    // "é" from Windows-1252 is one character, as wide as the precomposed one.
    const std::u16string e = AnsiToUtf16("\xE9");
    ASSERT_EQ(1u, e.size());
    EXPECT_NEAR(Measure(e, font).Width, Measure(u"\u00E9", font).Width, 0.01);
    // Markup is text: "<b>" measures as its three characters.
    EXPECT_NEAR(Measure(u"<b>x", font).Width - Measure(u"x", font).Width,
                Measure(u"<b>", font).Width - 16.0 / 3, 1);
    // A lone surrogate draws the replacement character.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_NEAR(Measure(lone, font).Width, Measure(u"a\uFFFDb", font).Width, 0.01);
    // Control characters draw nothing unless shown.
    EXPECT_NEAR(Measure(u"a\x01" u"b", font).Width, Measure(u"ab", font).Width, 0.01);

    Page page;
    SolidBrush brush{Color(kBlack)};
    EXPECT_EQ(InvalidParameter, page.graphics.DrawString(u"abc", 5, &font, PointF(0, 0), &brush));
    EXPECT_EQ(InvalidParameter, page.graphics.DrawString(u"abc", -2, &font, PointF(0, 0), &brush));
    EXPECT_EQ(InvalidParameter, page.graphics.DrawString(u"abc", -1, nullptr, PointF(0, 0), &brush));
    EXPECT_EQ(InvalidParameter, page.graphics.MeasureString(u"abc", -1, &font, PointF(0, 0), nullptr));
    EXPECT_FALSE(Font(u"DejaVu Sans", 40000, FontStyleRegular, UnitPixel).IsAvailable());
    EXPECT_FALSE(Font(u"DejaVu Sans", std::nanf(""), FontStyleRegular, UnitPixel).IsAvailable());
    EXPECT_EQ(InvalidParameter, StringFormat(0x8000).GetInitStatus());
    StringFormat format;
    EXPECT_EQ(InvalidParameter, format.SetAlignment(static_cast<StringAlignment>(3)));
    EXPECT_FALSE(page.Ink().found);
}

TEST(GdiplusTextTest, PrivateMemoryFontDrawsLikeTheInstalledOne)
{
    std::vector<BYTE> bytes;
    if (std::FILE* f = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<BYTE>(c));
        std::fclose(f);
    }
    ASSERT_FALSE(bytes.empty());
    PrivateFontCollection collection;
    ASSERT_EQ(Ok, collection.AddMemoryFont(bytes.data(), INT(bytes.size())));
    const FontFamily family(u"DejaVu Sans", &collection);
    ASSERT_TRUE(family.IsAvailable());
    const Font privateFont(&family, 18, FontStyleRegular, UnitPixel);
    const Font installed(u"DejaVu Sans", 18, FontStyleRegular, UnitPixel);
    EXPECT_NEAR(Measure(u"Private font", privateFont).Width, Measure(u"Private font", installed).Width, 0.01);
    Page a, b;
    SolidBrush brush{Color(kBlack)};
    a.graphics.DrawString(u"Private font", -1, &privateFont, PointF(3, 3), &brush);
    b.graphics.DrawString(u"Private font", -1, &installed, PointF(3, 3), &brush);
    EXPECT_TRUE(probe::SameImage(a.bitmap, b.bitmap, 0));
}

TEST(GdiplusTextTest, ThreadsDrawingTextGetTheSamePixels)
{
    const Font font(u"DejaVu Sans", 12, FontStyleRegular, UnitPixel);
    auto draw = [&](Bitmap& bitmap, int times) {
        Graphics g(&bitmap);
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        SolidBrush brush{Color(kBlack)};
        for (int i = 0; i < times; ++i) {
            g.Clear(Color(0, 0, 0, 0));
            g.DrawString(u"Thread label", -1, &font, RectF(2, 2, 100, 30), nullptr, &brush);
        }
    };
    Bitmap reference(120, 40), first(120, 40), second(120, 40);
    draw(reference, 1);
    std::thread t1([&] { draw(first, 1000); });
    std::thread t2([&] { draw(second, 1000); });
    t1.join();
    t2.join();
    EXPECT_TRUE(probe::SameImage(first, reference, 0));
    EXPECT_TRUE(probe::SameImage(second, reference, 0));
}

TEST(GdiplusTextTest, FlatStringFormatAndTextCalls)
{
    GpStringFormat* format = nullptr;
    ASSERT_EQ(Ok, GdipCreateStringFormat(0, 0, &format));
    EXPECT_EQ(Ok, GdipSetStringFormatFlags(format, StringFormatFlagsNoWrap | StringFormatFlagsNoClip));
    EXPECT_EQ(Ok, GdipSetStringFormatAlign(format, StringAlignmentCenter));
    EXPECT_EQ(Ok, GdipSetStringFormatLineAlign(format, StringAlignmentFar));
    EXPECT_EQ(Ok, GdipSetStringFormatTrimming(format, StringTrimmingEllipsisWord));
    const REAL stops[2] = {20, 30};
    EXPECT_EQ(Ok, GdipSetStringFormatTabStops(format, 5, 2, stops));
    INT flags = 0;
    StringAlignment align = StringAlignmentNear, lineAlign = StringAlignmentNear;
    EXPECT_EQ(Ok, GdipGetStringFormatFlags(format, &flags));
    EXPECT_EQ(Ok, GdipGetStringFormatAlign(format, &align));
    EXPECT_EQ(Ok, GdipGetStringFormatLineAlign(format, &lineAlign));
    EXPECT_EQ(StringFormatFlagsNoWrap | StringFormatFlagsNoClip, flags);
    EXPECT_EQ(StringAlignmentCenter, align);
    EXPECT_EQ(StringAlignmentFar, lineAlign);

    StringFormat classes(StringFormatFlagsNoWrap | StringFormatFlagsNoClip);
    classes.SetAlignment(StringAlignmentCenter);
    classes.SetLineAlignment(StringAlignmentFar);
    classes.SetTrimming(StringTrimmingEllipsisWord);
    classes.SetTabStops(5, 2, stops);
    const Font font(u"DejaVu Sans", 13, FontStyleBold, UnitPixel);
    SolidBrush brush{Color(kBlack)};
    const RectF rect(10, 5, 150, 60);
    Page a, b;
    ASSERT_EQ(Ok, GdipDrawString(&a.graphics, u"Flat\ttext", -1, &font, &rect, format, &brush));
    ASSERT_EQ(Ok, b.graphics.DrawString(u"Flat\ttext", -1, &font, rect, &classes, &brush));
    EXPECT_TRUE(a.Ink().found);
    EXPECT_TRUE(probe::SameImage(a.bitmap, b.bitmap, 0));
    RectF flatBox, classBox;
    INT fitted = 0, lines = 0;
    ASSERT_EQ(Ok, GdipMeasureString(&a.graphics, u"Flat\ttext", -1, &font, &rect, format, &flatBox, &fitted, &lines));
    b.graphics.MeasureString(u"Flat\ttext", -1, &font, rect, &classes, &classBox);
    EXPECT_TRUE(flatBox.Equals(classBox));
    EXPECT_EQ(9, fitted);
    EXPECT_EQ(1, lines);

    EXPECT_EQ(InvalidParameter, GdipDrawString(nullptr, u"x", -1, &font, &rect, format, &brush));
    EXPECT_EQ(InvalidParameter, GdipMeasureString(&a.graphics, u"x", -1, &font, &rect, format, nullptr, nullptr, nullptr));
    EXPECT_EQ(InvalidParameter, GdipSetStringFormatAlign(format, static_cast<StringAlignment>(7)));
    GpStringFormat* refused = nullptr;
    EXPECT_EQ(InvalidParameter, GdipCreateStringFormat(0x10000, 0, &refused));
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(Ok, GdipDeleteStringFormat(format));
    EXPECT_EQ(InvalidParameter, GdipDeleteStringFormat(nullptr));
}
