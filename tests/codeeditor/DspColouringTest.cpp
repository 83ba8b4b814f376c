// DSP texts coloured by the formatter's instance of the DSP grammar: every span in the order the
// actions recorded it (failed alternatives and repeats included) and the error offset.
#include <gtest/gtest.h>

#include "codeeditor/colouring/DspFormatter.h"
#include "tests/codeeditor/ColouringSupport.h"

namespace {

const SColouringCase kDspCases[] = {
    {"", -1, ""},
    {"float a;\r\n// end", -1, "5\"float\" 6\"a\" 2\";\" 0\"// end\""},
    {"float a; /* open", 9, "5\"float\" 6\"a\" 2\";\""},
    {"#COMPATIBILITY_3_0_8\r\nfloat sine;\r\nsine = _PI;", 35, "3\"#COMPATIBILITY_3_0_8\" 5\"float\" 6\"sine\" 2\";\" 16\"sine\" 2\"=\""},
    {"float sine;", 0, "5\"float\""},
    {"hop(16){}", -1, "19\"hop\" 2\"(\" 20\"16\" 2\")\" 2\"{\" 2\"}\""},
    {"hop(3){}", 0, "19\"hop\" 2\"(\""},
    {"loop(32768){}", -1, "21\"loop\" 2\"(\" 22\"32768\" 2\")\" 2\"{\" 2\"}\""},
    {"loop(0x10){}", -1, "21\"loop\" 2\"(\" 22\"0x10\" 2\")\" 2\"{\" 2\"}\""},
    {"loop(32769){}", -1, "21\"loop\" 2\"(\" 10\"32769\" 2\")\" 2\"{\" 2\"}\""},
    {"loop(0){}", -1, "21\"loop\" 2\"(\" 10\"0\" 2\")\" 2\"{\" 2\"}\""},
    {"float n;\r\nloop(n){}", -1, "5\"float\" 6\"n\" 2\";\" 21\"loop\" 2\"(\" 12\"n\" 2\")\" 2\"{\" 2\"}\""},
    {"float n;\r\nloop(n+1){}", -1, "5\"float\" 6\"n\" 2\";\" 21\"loop\" 2\"(\" 12\"n\" 2\"+\" 10\"1\" 2\")\" 2\"{\" 2\"}\""},
    {"float x = rand(0,1);", 0, "5\"float\" 6\"x\" 2\"=\""},
    {"float x[2] = rand(0,1);", -1, "5\"float\" 2\"[\" 6\"x\" 2\"[\" 7\"2\" 2\"]\" 2\"=\" 8\"rand\" 2\"(\" 2\",\" 2\")\" 2\";\""},
    {"float a = 1, b = {1,2,3,4};", -1, "5\"float\" 6\"a\" 2\"=\" 9\"1\" 2\",\" 6\"b\" 2\"=\" 2\"{\" 2\",\" 2\",\" 2\",\" 2\"}\" 9\"{1,2,3,4}\" 2\";\""},
    {"polyin x;\r\nstreamout y;", -1, "4\"polyin\" 6\"x\" 2\";\" 4\"streamout\" 6\"y\" 2\";\""},
    {"stage(0x2){}", -1, "23\"stage\" 2\"(\" 24\"0x2\" 2\")\" 2\"{\" 2\"}\""},
    {"float a;\r\na = 0x123456789;", -1, "5\"float\" 6\"a\" 2\";\" 16\"a\" 2\"=\" 10\"0x12345678\" 11\"0x123456789\" 2\";\""},
    {"float a, b[2];\r\nb[0] = a + b[1];", -1, "5\"float\" 6\"a\" 2\",\" 2\"[\" 6\"b\" 2\"[\" 7\"2\" 2\"]\" 2\";\" 16\"b\" 2\"[\" 10\"0\" 2\"]\" 2\"=\" 12\"a\" 2\"+\" 13\"b\" 2\"[\" 10\"1\" 2\"]\" 2\";\""},
    {"float a;\r\na{0,1} = a(2) * sin1(a{3});", -1, "5\"float\" 6\"a\" 2\";\" 16\"a\" 2\"{\" 17\"0\" 2\",\" 17\"1\" 2\"}\" 2\"=\" 12\"a\" 2\"(\" 15\"2\" 2\")\" 2\"*\" 25\"sin1\" 2\"(\" 12\"a\" 2\"{\" 14\"3\" 2\"}\" 2\")\" 2\";\""},
    {"float a;\r\na = b;", 10, "5\"float\" 6\"a\" 2\";\" 16\"a\" 2\"=\""},
    {"float eax;", 0, "5\"float\""},
};

TEST(DspColouring, SpansAndErrorOffsets)
{
    ExpectColourings(FormatDspText, kDspCases);
}


TEST(DspColouring, NameTablesAndModeStartEmptyInEveryRun)
{
    Colour(FormatDspText, "#COMPATIBILITY_3_0_8\r\nfloat sine, a[2];");
    // The last run's names are gone and the predefined names are back.
    EXPECT_EQ(Colour(FormatDspText, "float a;\r\na = _PI;").result, -1);
    EXPECT_EQ(Colour(FormatDspText, "float s;\r\ns = sine;").result, 10);
}

TEST(DspColouring, TheTextEndsAtItsFirstNul)
{
    CString text("float a;");
    text += '\0';
    text += "junk";
    CFlatSpanList spans;
    EXPECT_EQ(FormatDspText(text, spans), -1);
    DeleteSpans(spans);
}

}  // namespace
