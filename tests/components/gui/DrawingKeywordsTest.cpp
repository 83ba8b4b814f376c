#include <gtest/gtest.h>

#include <string>

#include "components/gui/DrawingKeywords.h"

TEST(DrawingKeywordsTest, ColorTexts)
{
    struct Case {
        const char* text;
        Gdiplus::ARGB argb;
    };
    const Case cases[] = {
        {"Red", 0xFFFF0000},        {" red ", 0xFFFF0000},       {"(red)", 0xFFFF0000},
        {"((red))", 0xFFFF0000},    {"tblue", 0x800000FF},       {"ttan", 0xFF000000},
        {"tan", 0xFFD2B48C},        {"transparent", 0x00FFFFFF}, {"ttransparent", 0xFF000000},
        {"darkseagreen", 0xFF8FBC8B}, {"aqua", 0xFF00FFFF},      {"cyan", 0xFF00FFFF},
        {"fuchsia", 0xFFFF00FF},    {"#f80", 0xFFFF8800},        {"#FF8800", 0xFFFF8800},
        {"0x80ff0000", 0x80FF0000}, {"#1234", 0xFF000000},       {"#", 0xFF000000},
        {"128", 0xFF808080},        {"64,255,0,0", 0x40FF0000},  {"300,-5,0", 0xFFFF0000},
        {"1,2,3,4,5", 0xFF000000},  {"", 0xFF000000},            {"   ", 0xFF000000},
        {"(0,0,255)", 0xFF0000FF},  {"10:20:30", 0xFF0A141E},    {"128,64", 0x80404040},
        {"1,,3", 0xFF010003},       {"99999999999999999999", 0xFFFFFFFF}, {"zzz", 0xFF000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColorText(c.text), c.argb) << '"' << c.text << '"';
}

TEST(DrawingKeywordsTest, KeywordParsers)
{
    using Parser = int (*)(CString);
    struct Case {
        const char* parser;
        Parser parse;
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"dash", ParseDashStyle, "Dash", 1},          {"dash", ParseDashStyle, " dash", 0},
        {"dash", ParseDashStyle, "dashdotdot", 4},    {"dash", ParseDashStyle, "3", 3},
        {"dash", ParseDashStyle, "5", 0},             {"dash", ParseDashStyle, "", 0},
        {"dash cap", ParseDashCap, "ROUND", 2},       {"dash cap", ParseDashCap, "1", 0},
        {"line cap", ParseLineCap, "arrowanchor", 20}, {"line cap", ParseLineCap, "255", 255},
        {"line cap", ParseLineCap, "4", 0},           {"join", ParseLineJoin, "miterclipped", 3},
        {"alignment", ParsePenAlignment, "inset", 1}, {"alignment", ParsePenAlignment, "center", 0},
        {"hatch", ParseHatchStyle, "21", 21},         {"hatch", ParseHatchStyle, "31", 31},
        {"hatch", ParseHatchStyle, "0", 0},           {"hatch", ParseHatchStyle, "53", 0},
        {"hatch", ParseHatchStyle, "SolidDiamond", 52}, {"hatch", ParseHatchStyle, "downwarddiagonal", 2},
        {"hatch", ParseHatchStyle, "upwarddiagonal", 3}, {"hatch", ParseHatchStyle, "largegrid", 4},
        {"hatch", ParseHatchStyle, "cross", 4},       {"hatch", ParseHatchStyle, "05percent", 6},
        {"hatch", ParseHatchStyle, "horizontal", 0},  {"wrap", ParseWrapMode, "4", 4},
        {"wrap", ParseWrapMode, "flipxy", 3},         {"font", ParseFontStyle, "12", 12},
        {"font", ParseFontStyle, "0", 0},             {"font", ParseFontStyle, "strikeout", 8},
        {"font", ParseFontStyle, "Bold Italic", 3},   {"font", ParseFontStyle, "italic,bold", 3},
        {"font", ParseFontStyle, " 5x", 5},           {"font", ParseFontStyle, "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(c.text), c.value) << c.parser << " \"" << c.text << '"';

    // Long and odd texts fall back to the default.
    const CString noise(std::string(100000, 'd').c_str());
    EXPECT_EQ(ParseDashStyle(noise), 0);
    EXPECT_EQ(ParseHatchStyle(CString("\x01\xff")), 0);
}

TEST(DrawingKeywordsTest, StylesBackToText)
{
    struct Case {
        bool font;
        int style;
        const char* text;
    };
    const Case cases[] = {
        {false, 1, "dash"}, {false, 4, "dashdotdot"}, {false, 0, "solid"}, {false, 7, "solid"},
        {true, 5, "bold, underline"}, {true, 16, "16"}, {true, 17, "17"}, {true, 0, ""},
        {true, 15, "bold, italic, underline, strike"}, {true, 2, "italic"},
    };
    for (const Case& c : cases) {
        const CString text = c.font ? FontStyleToText(c.style) : DashStyleToText(c.style);
        EXPECT_EQ(text.str(), c.text) << c.style;
    }
}
