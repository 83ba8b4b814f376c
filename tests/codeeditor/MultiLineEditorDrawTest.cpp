#include <gtest/gtest.h>

#include "platform/gdiplus/Graphics.h"
#include "tests/codeeditor/EditorOwnerFixture.h"
#include "tests/support/HeadlessFixture.h"
#include "tests/support/ImageProbe.h"

namespace {

using probe::At;
using probe::Near;
using Gdiplus::ARGB;

constexpr float kZoom = 8.0f;   // a 16-pixel font

struct SPicture {
    std::unique_ptr<Gdiplus::Bitmap> pBitmap;
    int cw = 0, lh = 0, margin = 0;
    ARGB at(int x, int y) const { return At(*pBitmap, x, y); }
    // Whether any pixel of the box is near the colour.
    bool Has(int x0, int y0, int x1, int y1, DWORD colour, int tolerance = 24) const
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Near(at(x, y), colour, tolerance))
                    return true;
        return false;
    }
    // The cell of a column of a line (text area).
    bool CellHas(int line, int col0, int col1, DWORD colour, int tolerance = 24) const
    {
        return Has(margin + col0 * cw, line * lh, margin + col1 * cw, (line + 1) * lh, colour, tolerance);
    }
    bool MarginHas(int line, DWORD colour, int tolerance = 24) const
    {
        return Has(0, line * lh, margin, (line + 1) * lh, colour, tolerance);
    }
};

SPicture Render(CMultiLineEditor& editor, int width = 480, int height = 200, float zoom = kZoom)
{
    SPicture p;
    p.pBitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics g(p.pBitmap.get());
    editor.DrawToGraphics(&g, RECT{0, 0, width, height}, zoom);
    p.cw = editor.GetCharWidth();
    p.lh = editor.GetLineHeight();
    p.margin = editor.GetMarginWidth();
    return p;
}

DWORD C(int part) { return CTestEditorOwner::PartColor(part); }

class MultiLineEditorDraw : public HeadlessTest {};

TEST_F(MultiLineEditorDraw, AnEditorWithAWindowDrawsNothing)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText("text");
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, TextViewClassName(), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(editor.CreateEditorWindow(&parent, RECT{0, 0, 200, 100}, 3));
    Gdiplus::Bitmap bitmap(100, 50, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    g.Clear(Gdiplus::Color(0xFF123456));
    editor.DrawToGraphics(&g, RECT{0, 0, 100, 50}, kZoom);
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 100; x += 7)
            ASSERT_EQ(At(bitmap, x, y), 0xFF123456u);
    editor.DestroyWindow();
}

TEST_F(MultiLineEditorDraw, MarginOnlyWhenTheAreaIsLargeEnough)
{
    const struct {
        int width, height;
        float zoom;
        bool margin;
    } cases[] = {{80, 60, 2.0f, false}, {81, 60, 2.0f, true}, {200, 4, 2.0f, false}, {200, 5, 2.0f, true},
                 {320, 100, 8.0f, false}, {321, 100, 8.0f, true}};
    for (const auto& c : cases) {
        CTestEditorOwner owner;
        CMultiLineEditor editor(&owner);
        editor.SetText("x");
        SPicture p = Render(editor, c.width, c.height, c.zoom);
        EXPECT_EQ(editor.GetSelectionMargin(), c.margin) << c.width << "x" << c.height;
        EXPECT_EQ(p.Has(0, 0, p.margin, std::min(p.lh, c.height), C(kColorMarginBackground), 0), c.margin)
            << c.width << "x" << c.height;
    }
}

TEST_F(MultiLineEditorDraw, BackBufferRendersOncePerChangeOrSize)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText("one\ntwo");
    Render(editor);
    const int first = owner.m_colorQueries;
    EXPECT_GT(first, 0);
    SPicture again = Render(editor);
    EXPECT_EQ(owner.m_colorQueries, first);
    EXPECT_TRUE(again.CellHas(0, 0, 3, C(kColorText)));   // the cached picture is drawn
    editor.ResetBackBuffer();
    Render(editor);
    EXPECT_GT(owner.m_colorQueries, first);
    const int second = owner.m_colorQueries;
    Render(editor, 300, 200);
    EXPECT_GT(owner.m_colorQueries, second);
}

TEST_F(MultiLineEditorDraw, MoreBelowWhenTheTextContinues)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    CString text;
    for (int i = 0; i < 30; ++i)
        text += "line\n";
    editor.SetText(text);
    Render(editor, 480, 100);
    EXPECT_TRUE(editor.IsMoreBelow());
    editor.SetText("short");
    editor.ResetBackBuffer();
    Render(editor, 480, 100);
    EXPECT_FALSE(editor.IsMoreBelow());
}

TEST_F(MultiLineEditorDraw, LinePartWithoutAlphaFallsBackToTheOrdinaryColours)
{
    CTestEditorOwner owner;
    owner.m_colors[kColorErrorLineBackground] = 0x00FF00FF;
    owner.m_colors[kColorErrorLineText] = 0x0000FFFF;
    CMultiLineEditor editor(&owner);
    editor.SetText("error here\nwarning here");
    editor.SetErrorMarker(0, 0, true);
    editor.SetWarningMarker(1, 0, true);
    SPicture p = Render(editor);
    EXPECT_TRUE(Near(p.at(p.margin + 20 * p.cw, p.lh / 2), C(kColorBackground)));
    EXPECT_TRUE(p.CellHas(0, 0, 5, C(kColorText)));
    EXPECT_TRUE(Near(p.at(p.margin + 20 * p.cw, p.lh + p.lh / 2), C(kColorWarningLineBackground)));
    EXPECT_TRUE(p.CellHas(1, 0, 7, C(kColorWarningLineText)));
}

TEST_F(MultiLineEditorDraw, SpansPaintInTheirColoursWithTabsExpanded)
{
    CTestEditorOwner owner;
    const DWORD kKeyBk = 0xFF2040E0, kKeyText = 0xFFF0F000, kNumText = 0xFFE01010;
    owner.m_syntax[{3, true}] = kKeyBk;
    owner.m_syntax[{3, false}] = kKeyText;
    owner.m_syntax[{5, false}] = kNumText;   // its background has no alpha: the line's stays
    CFixedParser parser;
    // "ab\tcde": the tab fills columns 2 and 3, so "cde" starts at column 4. A span from outside
    // data starting before the line is kept inside it.
    parser.m_lines = {{{-6, 1, 3}, {2, 2, -1}, {3, 5, 5}, {9, 20, 3}}};
    owner.m_pParser = &parser;
    CMultiLineEditor editor(&owner);
    editor.SetText("ab\tcde");
    editor.Reparse();
    SPicture p = Render(editor);
    EXPECT_TRUE(Near(p.at(p.margin + 1, 1), kKeyBk, 2));
    EXPECT_TRUE(p.CellHas(0, 0, 2, kKeyText));
    EXPECT_TRUE(Near(p.at(p.margin + 2 * p.cw + p.cw / 2, 1), C(kColorBackground), 2));
    EXPECT_FALSE(p.CellHas(0, 2, 4, kNumText));
    EXPECT_TRUE(p.CellHas(0, 4, 7, kNumText));
    EXPECT_TRUE(Near(p.at(p.margin + 5 * p.cw, 1), C(kColorBackground), 2));
    EXPECT_FALSE(p.CellHas(0, 7, 30, kKeyBk, 2));
    probe::WritePng(*p.pBitmap, probe::OutputFolder() / probe::TestFileName(".png"));
}

// ---- markers in the margin and the line colours ----

struct SMarkerCase {
    const char* name;
    DWORD flags;
    int lineBk;        // colour part of the line's background
    int lineText;      // and its text
    int fill;          // the margin circle's fill, -1 for the line number
    bool bMarkerText;  // a digit or sign in the circle
};

class MultiLineEditorMarkerPaint : public MultiLineEditorDraw, public ::testing::WithParamInterface<SMarkerCase> {};

TEST_P(MultiLineEditorMarkerPaint, LineColoursAndMargin)
{
    const SMarkerCase& c = GetParam();
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText("plain\nmarked line\nplain");
    editor.SetLineFlag(1, c.flags, true, false);
    SPicture p = Render(editor);
    EXPECT_TRUE(Near(p.at(p.margin + 25 * p.cw, p.lh + p.lh / 2), C(c.lineBk), 2));
    EXPECT_TRUE(p.CellHas(1, 0, 11, C(c.lineText)));
    if (c.fill < 0) {
        EXPECT_TRUE(p.MarginHas(1, C(kColorMarginText)));
    } else {
        EXPECT_FALSE(p.MarginHas(1, C(kColorMarginText), 8));
        EXPECT_TRUE(p.MarginHas(1, C(c.fill), 2));
        EXPECT_EQ(p.MarginHas(1, C(c.fill + 1), 40), c.bMarkerText);
    }
    // The rows around keep their numbers.
    EXPECT_TRUE(p.MarginHas(0, C(kColorMarginText)));
    EXPECT_TRUE(p.MarginHas(2, C(kColorMarginText)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiLineEditorMarkerPaint,
    ::testing::Values(
        SMarkerCase{"ErrorAndBookmark3", 1u | LineNrBookmark(3), kColorErrorLineBackground, kColorErrorLineText,
                    kColorErrorFill, true},
        SMarkerCase{"Bookmark0", LineNrBookmark(0), kColorNrBookmarkLineBackground, kColorNrBookmarkLineText,
                    kColorBookmarkFill, true},
        SMarkerCase{"Unnumbered", kLineBookmark, kColorBookmarkLineBackground, kColorBookmarkLineText,
                    kColorBookmarkFill, false},
        SMarkerCase{"InfoAndWarning", 0x10000u | 0x100u, kColorWarningLineBackground, kColorWarningLineText,
                    kColorWarningFill, true},
        SMarkerCase{"Info", 0x40000u, kColorInfoLineBackground, kColorInfoLineText, kColorInfoFill, true},
        SMarkerCase{"None", 0, kColorBackground, kColorText, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiLineEditorDraw, LineNumbersAreZeroPaddedToTheDigitsOfTheLineCount)
{
    const struct {
        int lines;
        int digits;
    } cases[] = {{9, 2}, {150, 3}};
    for (const auto& c : cases) {
        CTestEditorOwner owner;
        CMultiLineEditor editor(&owner);
        CString text;
        for (int i = 1; i < c.lines; ++i)
            text += "\n";
        editor.SetText(text);
        editor.ScrollToLine(7);   // line index 7 on the first row
        SPicture p = Render(editor);
        EXPECT_EQ(editor.GetLineNumberDigits(), c.digits);
        Gdiplus::Bitmap row(p.margin, p.lh, PixelFormat32bppARGB);
        for (int y = 0; y < p.lh; ++y)
            for (int x = 0; x < p.margin; ++x)
                row.SetPixel(x, y, Gdiplus::Color(p.at(x, y)));
        const probe::Box ink = probe::InkBounds(row, C(kColorMarginText), 60);
        ASSERT_TRUE(ink.found);
        // "08" spans about two cells, "008" about three.
        EXPECT_GT(ink.Width(), (c.digits - 1) * p.cw + p.cw / 4) << c.lines;
        EXPECT_LT(ink.Width(), c.digits * p.cw) << c.lines;
    }
}

}  // namespace
