// Assembler texts coloured by the formatter's instance of the assembler grammar: every span in the
// order the actions recorded it (failed operand forms included) and the error offset.
#include <gtest/gtest.h>

#include <vector>

#include "codeeditor/colouring/AsmFormatter.h"
#include "platform/win32/DebugOutput.h"
#include "tests/codeeditor/ColouringSupport.h"

namespace {

const SColouringCase kAsmCases[] = {
    {"", -1, ""},
    {"// only a comment", -1, "0\"// only a comment\""},
    {"// line comment\r\nmov eax,ebx; /* block */ ret;", -1, "0\"// line comment\r\n\" 5\"mov\" 32\"eax\" 33\"ebx\" 1\"/* block */\" 5\"ret\""},
    {"mov eax,ebx; /* open", 13, "5\"mov\" 32\"eax\" 33\"ebx\""},
    {"MOV EAX,EBX;", 0, ""},
    {"mov eax,ebx", 0, "5\"mov\" 32\"eax\" 33\"ebx\" 32\"eax\" 33\"ebx\""},
    {"x86_32;\r\nmov eax,ebx;\r\nx86_64;\r\nmov rax,rbx;", -1, "3\"x86_32;\" 4\"mov eax,ebx;\" 3\"x86_64;\" 5\"mov\" 32\"rax\" 33\"rbx\""},
    {"x86_32;\r\nmov eax, /*c*/ ebx; // after", -1, "3\"x86_32;\" 4\"mov eax, /*c*/ ebx;\" 0\"// after\""},
    {"#COMPATIBILITY_3_0_8\r\nfloat sine;\r\nmovaps xmm0,sine; mov eax,_PI;", -1, "2\"#COMPATIBILITY_3_0_8\" 17\"float\" 18\"sine\" 5\"movaps\" 32\"xmm0\" 6\"sine\" 5\"mov\" 32\"eax\" 7\"_PI\""},
    {"float sine;", 0, "17\"float\""},
    {"# COMPATIBILITY_3_0_8", -1, "2\"# COMPATIBILITY_3_0_8\""},
    {"mov eax,ebx;\r\n#COMPATIBILITY_3_0_8", 14, "5\"mov\" 32\"eax\" 33\"ebx\""},
    {"mov eax,_PI;", -1, "5\"mov\" 32\"eax\" 6\"_PI\""},
    {"mov rax,sine; mov rax,sine+4; mov rax,4+sine;", -1, "5\"mov\" 32\"rax\" 31\"sine\" 5\"mov\" 32\"rax\" 31\"sine\" 30\"+4\" 5\"mov\" 32\"rax\" 30\"4\" 31\"sine\""},
    {"mov eax,sine;", 0, "5\"mov\" 32\"eax\""},
    {"__const k1, k2;\r\nmov rax,k1;", -1, "17\"__const\" 28\"k1\" 28\"k2\" 5\"mov\" 32\"rax\" 31\"k1\""},
    {"float v;\r\nmovaps xmm0,v[eax*4+8 byte];", -1, "17\"float\" 18\"v\" 5\"movaps\" 32\"xmm0\" 6\"v\" 9\"eax\" 10\"4\" 11\"byte\" 12\"+8 byte\""},
    {"mov ecx,[esp+4];", -1, "5\"mov\" 32\"ecx\" 8\"esp\" 10\"4\" 12\"+4\""},
    {"mov rax,[rsp+8];", 0, "5\"mov\" 32\"rax\""},
    {"mov eax,[ebx*2];", -1, "5\"mov\" 32\"eax\" 9\"ebx\" 10\"2\""},
    {"mov eax,[8];", -1, "5\"mov\" 32\"eax\" 10\"8\" 12\"8\""},
    {"mov eax,[0x10+ebx];", -1, "5\"mov\" 32\"eax\" 10\"0x1\" 12\"0x10\" 8\"ebx\""},
    {"mov eax,[ebx+0x10];", 0, "5\"mov\" 32\"eax\" 8\"ebx\" 10\"0x1\" 12\"+0\" 8\"ebx\" 12\"+0\" 9\"ebx\" 32\"eax\""},
    {"movaps xmm0,xmm8;", 0, "5\"movaps\" 32\"xmm0\""},
    {"float a=1,b={1,2,3,4},c[2]=rand(0,1);", -1, "17\"float\" 18\"a\" 20\"1\" 18\"b\" 21\"1\" 22\"2\" 23\"3\" 24\"4\" 18\"c\" 25\"2\" 19\"rand\" 26\"0\" 27\"1\""},
    {"bool b[2]=rand(0,1);", 0, "17\"bool\" 18\"b\" 25\"2\""},
    {"float x;\r\nfloat x;", 10, "17\"float\" 18\"x\" 17\"float\""},
    {"streamin a; memin m[4];", -1, "16\"streamin\" 18\"a\" 16\"memin\" 18\"m\" 25\"4\""},
    {"stage 2 ;", -1, "15\"stage 2 ;\""},
    {"stage4;", 0, ""},
    {"loop1: jmp loop1;", -1, "14\"loop1:\" 5\"jmp\" 29\"loop1\""},
    {"float v;\r\njmp v;", -1, "17\"float\" 18\"v\" 5\"jmp\" 6\"v\""},
    {"fadd st(0),st(1);", -1, "5\"fadd\" 34\"st(0)\" 34\"st(1)\""},
    {"fld st ( 1 );", -1, "5\"fld\" 34\"st ( 1 )\""},
    {"cmpps xmm0,xmm1,2; shufps xmm0,xmm1,0x1b; shl eax,cl;", -1, "5\"cmpps\" 32\"xmm0\" 33\"xmm1\" 30\"2\" 5\"shufps\" 32\"xmm0\" 33\"xmm1\" 30\"0x1b\" 5\"shl\" 32\"eax\" 33\"cl\""},
};

TEST(AsmColouring, SpansAndErrorOffsets)
{
    ExpectColourings(FormatAsmText, kAsmCases);
}

}  // namespace

TEST(AsmColouring, FailureWritesTheRestOfTheTextToTheDebugOutput)
{
    ClearDebugOutput();
    Colour(FormatAsmText, "mov eax,ebx;");
    EXPECT_TRUE(TakeDebugOutput().empty());
    Colour(FormatAsmText, "mov eax,ebx;  /* open\r\nret;");
    std::vector<CString> output = TakeDebugOutput();
    ASSERT_EQ(output.size(), 1u);
    EXPECT_STREQ(output[0].GetString(), "ASM Code Error near: /* open\r\nret;\r\n");
}

TEST(AsmColouring, EveryRunStartsAndEndsWithTheSameState)
{
    // A run that changes all of it: compatibility, a 32-bit section, a pointer name, a variable.
    Colour(FormatAsmText, "#COMPATIBILITY_3_0_8\r\n__const k;\r\nfloat sine;\r\nx86_32;\r\n");
    const char kSine[] = "sine", kPi[] = "_PI", kK[] = "k";
    EXPECT_FALSE(CAsmFormatter::IsCompatibilityMode());
    EXPECT_TRUE(CAsmFormatter::IsCode64());
    EXPECT_TRUE(CAsmFormatter::SectionMatchesTarget());
    EXPECT_TRUE(CAsmFormatter::IsSymbolName(kSine, kSine + 4));
    EXPECT_FALSE(CAsmFormatter::IsSymbolName(kK, kK + 1));
    EXPECT_FALSE(CAsmFormatter::IsDeclaredName(kSine, kSine + 4));
    EXPECT_FALSE(CAsmFormatter::IsDeclaredName(kPi, kPi + 3));
    // A statement of the 32-bit section of the last run is coloured for both again.
    EXPECT_EQ(Colour(FormatAsmText, "mov eax,_PI;").spans, "5\"mov\" 32\"eax\" 6\"_PI\"");
}

TEST(AsmColouring, TheTextStartOfTheRunBeforeIsRestored)
{
    const char kOuter[] = "outer";
    CColourRecorder& recorder = CAsmFormatter::Recorder();
    recorder.pTextStart = kOuter;
    Colour(FormatAsmText, "ret;");
    EXPECT_EQ(recorder.pTextStart, kOuter);
}
