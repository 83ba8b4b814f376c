// The formatters against the compilers' instances of the same grammars: over real texts and
// mutated copies of them both accept the same texts and stop at the same place, and a colouring
// run leaves the compilers' state alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "asm/AsmCompiler.h"
#include "asm/AsmGrammar.h"
#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "codeeditor/colouring/AsmFormatter.h"
#include "codeeditor/colouring/DspFormatter.h"
#include "dsp/DspTranslator.h"
#include "platform/win32/DebugOutput.h"

namespace {

const char* const kDspCorpus[] = {
    "float a, b, y; y = a + b;",
    "float a[8]; float b[4] = {1, 2,3,4}; polyintin p, q;",
    "#COMPATIBILITY_3_0_8\r\nfloat sine; sine = 1;",
    "streamin in; streamout out; float g = 0.5;\r\nout = in * g; // gain\r\n",
    "float x, y; y = x > 0.5 ? 1 : -1;",
    "float y; y = -(0); y += 2 ^ 3;",
    "float a, c[4] = rand(0.1, 1); int i; c[i] = a; a = c[i + 1];",
    "float a; a{0,1} = a(2) * sin1(a{3}) + pow(a, 2) - min(a, max(a, 1));",
    "streamin x; streamout y; float s;\r\nstage(0) { s = 0; }\r\nstage(2) { hop(16) { s = s + x; } y = s; }",
    "float n, a; loop(n) { a = a + 1; } loop(0x10) { a = a * 2; } loop(32769) { a = 0; }",
    "double d; int k; bool b; d = 0x123456789; k = k << 2 >> 1 >>> 1; b = !b;",
    "float a, b; a = (a & b) | (a ~ b); b = a % 3 <= 2 == (a != 1); /* done */",
    "polyboolin g; monodoubleout m; memin buf[0x100]; floatarrayin t[3];",
    "float a; a = floor(a) + ceil(a) + trunc(a) + round(a) + rndint(a) + abs(sign(a));",
    "float a; a = sqrt(exp(ln(log2(log10(a))))) + denorm(a) + tan1(cos1(a)) + float(int(a)) + double(bool(a));",
};

const char* const kAsmCorpus[] = {
    "streamin in; streamout out; float g = 0.5;\r\nmovaps xmm0,in; mulps xmm0,g; movaps out,xmm0;",
    "// line comment\r\nmov eax,ebx; /* block */ ret;",
    "x86_32;\r\nmov eax,ebx;\r\nx86_64;\r\nmov rax,rbx;\r\nx86;\r\nadd eax,4;",
    "#COMPATIBILITY_3_0_8\r\nfloat sine;\r\nmovaps xmm0,sine; mov eax,_PI;",
    "mov rax,sine; mov rax,sine+4; mov rax,4+sine; mov rax,-9000000000;",
    "__const k1, k2;\r\nmov rax,k1; lea:\r\nstage2; jmp lea;",
    "float v[4];\r\nmovaps xmm0,v[eax*4+8 byte]; mov ecx,[esp+4]; mov eax,[ebx*2]; mov eax,[0x10+ebx];",
    "float a=1,b={1,2,3,4},c[2]=rand(0,1); int i[3]={1,2,3,0x7fffffff}; bool q;",
    "loop1: dec ecx; jnz loop1; call loop1; ret;",
    "fld st(1); fadd st(0),st(1); fstp st ( 2 ); fld1; fsincos;",
    "cmpps xmm0,xmm1,2; shufps xmm0,xmm1,0x1b; shl eax,cl; imul eax,ebx,4; cvtsi2ss xmm0,eax;",
    "memin m[8]; memrefin r; memarrayrefin ra; polyintin p; movd xmm1,[rax+rcx*4-16]; push rbx; pop rbx;",
    "stage 0; float t; movss xmm2,t; ucomiss xmm2,xmm3; ja done; xorps xmm2,xmm2; done: movss t,xmm2;",
};

int TranslatorStop(const std::string& text);
int AssemblerStop(const std::string& text);

// Deletes, duplicates or swaps characters at a few random places.
std::string Mutate(const std::string& text, std::mt19937& random)
{
    std::string s = text;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < edits && !s.empty(); ++i) {
        const size_t at = random() % s.size();
        switch (random() % 3) {
        case 0:
            s.erase(at, 1);
            break;
        case 1:
            s.insert(at, 1, s[at]);
            break;
        default:
            if (at + 1 < s.size())
                std::swap(s[at], s[at + 1]);
        }
    }
    return s;
}

// The texts (each one valid) and a thousand and more mutated copies.
std::vector<std::string> Variants(const char* const* ppTexts, size_t count, int (*pfnStop)(const std::string&))
{
    std::mt19937 random(67);
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(pfnStop(ppTexts[i]), -1) << ppTexts[i];
        texts.push_back(ppTexts[i]);
        for (int n = 0; n < 150; ++n)
            texts.push_back(Mutate(ppTexts[i], random));
    }
    return texts;
}

// The translator's grammar: -1 or the stop offset; -2 when a translation error ended the parse.
int TranslatorStop(const std::string& text)
{
    CDspTranslator::ResetState();
    try {
        return ParseDspText(CString(text.c_str()));
    } catch (const CDspTranslatorError&) {
        return -2;
    }
}

// The assembler's grammar for 64-bit code: -1 or the offset where it stopped, past blanks and
// comments; -2 when an encoder or a declaration ended the parse.
int AssemblerStop(const std::string& text)
{
    CCodeModule module;
    module.m_target = ARCH_X86_64;
    SetCurrentAsmModule(&module);
    ClearLabelTables();
    ResetAssemblerState();
    int result = -2;
    try {
        const char* begin = text.c_str();
        const char* end = begin + text.size();
        const char* stop = RunAsmGrammar<CAsmCompiler>(begin, end);
        result = stop ? static_cast<int>(CAsmBase<CAsmCompiler>::SkipBlanksAndComments(stop, end) - begin) : -1;
    } catch (...) {
    }
    ResetAssemblerState();
    ClearLabelTables();
    SetCurrentAsmModule(nullptr);
    return result;
}

int Format(int (*pfnFormat)(const CString&, CFlatSpanList&), const std::string& text)
{
    CFlatSpanList spans;
    const int result = pfnFormat(CString(text.c_str()), spans);
    DeleteSpans(spans);
    return result;
}

// Compares the formatter with its compiler over the corpus and its variants; texts that the
// compiler gave up on for other reasons than syntax are left out.
template <size_t N>
void ExpectAgreement(const char* const (&corpus)[N], int (*pfnStop)(const std::string&),
                     int (*pfnFormat)(const CString&, CFlatSpanList&))
{
    int compared = 0;
    for (const std::string& text : Variants(corpus, N, pfnStop)) {
        const int expected = pfnStop(text);
        if (expected == -2)
            continue;
        ++compared;
        ASSERT_EQ(Format(pfnFormat, text), expected) << text;
    }
    EXPECT_GT(compared, 1000);
    TakeDebugOutput();
}

TEST(ColouringAgreement, DspFormatterStopsWhereTheTranslatorsGrammarStops)
{
    ExpectAgreement(kDspCorpus, TranslatorStop, FormatDspText);
}

TEST(ColouringAgreement, AsmFormatterStopsWhereTheAssemblersGrammarStops)
{
    ExpectAgreement(kAsmCorpus, AssemblerStop, FormatAsmText);
}

TEST(ColouringAgreement, ColouringLeavesTheCompilersStateAlone)
{
    const char* pszAsm = "streamin in; streamout out; float g = 0.5;\r\nmovaps xmm0,in; mulps xmm0,g; movaps out,xmm0;";
    std::unique_ptr<CCodeModule> pBefore(AssembleCode(pszAsm, ARCH_X86_64));
    const CString dspBefore = TranslateDspCode(kDspCorpus[8]);

    // Mid-assembly state that a colouring run must not touch.
    ResetAssemblerState();
    SetTargetMask(ARCH_X86_32);
    SetCompatibilityMode(COMPAT_3_0_8);
    const char kName[] = "kept";
    EnterDeclaredName(kName, kName + 4);
    Format(FormatAsmText, "x86_64; __const kept2; float other; mov eax,_PI;");
    Format(FormatDspText, "#COMPATIBILITY_3_0_8\r\nfloat sine;");
    EXPECT_EQ(GetTargetMask(), ARCH_X86_32);
    EXPECT_TRUE(IsCompatibilityMode());
    EXPECT_TRUE(IsDeclaredName(kName, kName + 4));
    const char kOther[] = "other", kKept2[] = "kept2";
    EXPECT_FALSE(IsDeclaredName(kOther, kOther + 5));
    EXPECT_FALSE(IsSymbolName(kKept2, kKept2 + 5));
    ResetAssemblerState();

    std::unique_ptr<CCodeModule> pAfter(AssembleCode(pszAsm, ARCH_X86_64));
    EXPECT_EQ(std::string(pAfter->Dump().GetString()), std::string(pBefore->Dump().GetString()));
    EXPECT_EQ(std::string(TranslateDspCode(kDspCorpus[8]).GetString()), std::string(dspBefore.GetString()));
    TakeDebugOutput();
}

TEST(ColouringAgreement, NestingPastTheLimitFailsInBothDspInstances)
{
    for (int depth : {150, 100000}) {
        const std::string text = "float a;\r\na = " + std::string(static_cast<size_t>(depth), '(') + "a" +
                                 std::string(static_cast<size_t>(depth), ')') + ";";
        const int expected = depth == 150 ? -1 : 10;
        EXPECT_EQ(TranslatorStop(text), expected) << depth;
        EXPECT_EQ(Format(FormatDspText, text), expected) << depth;
    }
    // Prefix operators and blocks nest as well.
    const std::string negations = "float a;\r\na = " + std::string(100000, '-') + "a;";
    std::string blocks = "float a;\r\n";
    for (int i = 0; i < 100000; ++i)
        blocks += "loop(2){";
    for (const std::string& text : {negations, blocks}) {
        EXPECT_EQ(TranslatorStop(text), 10);
        EXPECT_EQ(Format(FormatDspText, text), 10);
    }
}

}  // namespace
