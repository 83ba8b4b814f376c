// The assembler grammar on its own: which texts it accepts, which operand form of a mnemonic it
// picks and what the capture actions hold when the form's encoder would run. The probe keeps the
// real mnemonic table but swaps each row's encoder for a recorder of its form.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "asm/AsmCompiler.h"
#include "asm/AsmGrammar.h"
#include "asm/CodeModule.h"

namespace {

struct SCapture {
    EAsmForm form;
    CAsmInstruction state;
};
std::vector<SCapture> g_captures;

template <int F>
void Record()
{
    g_captures.push_back({static_cast<EAsmForm>(F), GetAsmInstruction()});
}

template <int... F>
constexpr std::array<AsmEncoder, sizeof...(F)> MakeRecorders(std::integer_sequence<int, F...>)
{
    return {&Record<F>...};
}
const std::array<AsmEncoder, kAsmFormCount> kRecorders = MakeRecorders(std::make_integer_sequence<int, kAsmFormCount>());

struct CProbe : CAsmCompiler {
    static SAsmMnemonic FindMnemonic(It a, It b, bool bCode64)
    {
        static std::vector<SAsmFormRow> rows;
        SAsmMnemonic real = ::FindMnemonic(a, b, bCode64);
        rows.clear();
        for (int i = 0; i < real.nRows; ++i)
            rows.push_back({real.pRows[i].form, kRecorders[real.pRows[i].form]});
        return {rows.data(), real.nRows};
    }
};

// Parses with the probe into a scratch module of the target; true when the whole text matched.
bool Parse(const char* text, int target = ARCH_X86_64)
{
    CCodeModule module;
    module.m_target = target;
    SetCurrentAsmModule(&module);
    ClearLabelTables();
    ResetAssemblerState();
    g_captures.clear();
    const char* stop = RunAsmGrammar<CProbe>(text, text + std::strlen(text));
    ResetAssemblerState();
    ClearLabelTables();
    SetCurrentAsmModule(nullptr);
    return stop == nullptr;
}

struct SAcceptCase {
    const char* text;
    int target;
    bool accepted;
};

const SAcceptCase kAcceptCases[] = {
    // Keywords are whole words and lower-case.
    {"addps xmm0,xmm1;", 2, true},
    {"ADD eax,ebx;", 2, false},
    {"add2 eax,ebx;", 2, false},
    {"add eax,ebx", 2, false},
    {"add eax,;", 2, false},
    {"add eax;", 2, false},
    {"nop;", 2, false},
    // Displacements: signed decimals glue to their sign; hex only in the leading position.
    {"mov eax,[eax+16];", 2, true},
    {"mov eax,[eax -4];", 2, true},
    {"mov eax,[0x10+eax];", 2, true},
    {"mov eax,[eax+0x10];", 2, false},
    {"mov eax,[eax+ 16];", 2, false},
    {"mov eax,[eax + 16];", 2, false},
    {"mov eax,[eax + ebx*4];", 2, true},
    {"mov eax,[eax+16+ebx];", 2, true},
    {"mov eax,[eax+2147483648];", 2, false},
    {"mov eax,[0x123456789];", 2, false},
    // Stack pointers: esp is a base, rsp is not; neither is an index.
    {"mov eax,[esp+8];", 2, true},
    {"mov eax,[esp+8];", 1, true},
    {"mov eax,[rsp+8];", 2, false},
    {"mov eax,[ebx+esp];", 2, false},
    {"mov eax,[rbx+rcx*8];", 2, true},
    {"mov eax,[eax*3];", 2, false},
    {"movaps xmm8,xmm0;", 2, false},
    {"movaps xmm0,xmm12;", 2, false},
    {"mov eax,0x;", 2, false},
    // Symbols inside brackets and immediates only in 32-bit code; imm64 takes them in both.
    {"mov eax,[eax+sine];", 1, true},
    {"mov eax,[eax+sine];", 2, false},
    {"mov eax,sine+4;", 1, true},
    {"mov eax,sine-4;", 1, true},
    {"mov eax,4+sine;", 1, true},
    {"mov eax,sine+4;", 2, false},
    {"mov rax,sine;", 2, true},
    {"mov rax,sine+8;", 2, true},
    // Immediate ranges.
    {"mov eax,0xFFFFFFFF;", 2, true},
    {"mov eax,4294967296;", 2, false},
    {"mov rax,0x123456789;", 2, true},
    {"mov rax,-9223372036854775808;", 2, true},
    {"mov rax,9223372036854775808;", 2, false},
    {"pslld xmm0,255;", 2, true},
    {"pslld xmm0,256;", 2, false},
    {"pslld xmm0,0x1FF;", 2, false},
    {"cmpps xmm0,xmm1,7;", 2, true},
    {"cmpps xmm0,xmm1,8;", 2, false},
    {"cmpps xmm0,xmm1,0x3;", 2, true},
    // 64-bit registers only where a form takes them.
    {"and rax,rbx;", 2, false},
    {"inc rax;", 2, false},
    {"shl rax,1;", 2, false},
    {"movd rax,xmm0;", 2, false},
    {"add rax,rbx;", 1, true},
    {"push rbx;", 1, true},
    // x87 register operands.
    {"fadd st ( 2 ) ;", 2, true},
    {"fadd st(1),st(2);", 2, false},
    {"fadd st(8);", 2, false},
    {"fxch;", 2, true},
    // Stages and sections.
    {"stage2;", 2, true},
    {"stage 2 ;", 2, true},
    {"stage4;", 2, false},
    {"x86_32; mov eax,ebx; x86_64_32; ret;", 2, true},
    {"x86_32; mov eax,;", 2, false},
    {"x86_16; ret;", 2, false},
    // Labels.
    {"a: jmp a;", 2, true},
    {"float a; a: ret;", 2, false},
    {"eax: ret;", 2, false},
    {"sine: ret;", 2, false},
    {"cl: ret;", 2, false},
    {"sinewave: ret;", 2, true},
    {"add: ret;", 2, true},
    // Comments and blanks.
    {"", 2, true},
    {"  \r\n\t ", 2, true},
    {"/* a */ // b", 2, true},
    {"/* a", 2, false},
    {"ret; /* a", 2, false},
    {"ret; // last", 2, true},
    {"ret /* between */ ;", 2, true},
    {"mov eax, /* c */ [ebx + /* d */ ecx];", 2, true},
    {"mov eax,[ebx]// c\n;", 2, true},
    {"ret;//", 2, true},
    {"ret; /* a */ */", 2, false},
    // Declarations.
    {"float a; float a;", 2, false},
    {"float sine;", 2, false},
    {"#COMPATIBILITY_3_0_8\nfloat sine;", 2, true},
    {"# COMPATIBILITY_3_0_8 float _PI;", 2, true},
    {"float _PI;", 2, false},
    {"ret; #COMPATIBILITY_3_0_8", 2, false},
    {"float eax;", 2, false},
    {"float xmm3;", 2, false},
    {"float xmm3a;", 2, true},
    {"float st;", 2, true},
    {"float v = 0.5;", 2, true},
    {"float v = {1,2,3,4};", 2, true},
    {"float v = {1,2,3};", 2, false},
    {"float v = rand(0,1);", 2, false},
    {"float t[16] = rand(-1,1);", 2, true},
    {"float t[16] = rand();", 2, true},
    {"float t[16] = rand(2);", 2, true},
    {"bool m[4] = rand(0,1);", 2, false},
    {"bool m[4] = {1,0,true,false};", 2, true},
    {"int n = 0xFFFFFFFF;", 2, true},
    {"int n = 2147483648;", 2, false},
    {"int n = -2147483648;", 2, true},
    {"float t[0];", 2, false},
    {"int t[0x10];", 2, true},
    {"int t[2147483648];", 2, false},
    {"double d = 0x3FF0000000000000;", 2, true},
    {"float f = 0x3FF0000000000000;", 2, false},
    {"float f = .5e-3;", 2, true},
    {"float f = true;", 2, true},
    {"float f", 2, false},
    {"streamin a, b; streamout c;", 2, true},
    {"streamin a[4];", 2, false},
    {"memin buf[1024]; memrefin r;", 2, true},
    {"memin buf;", 2, false},
    {"__const k; mov eax,k;", 1, true},
    {"__const k; float k;", 2, false},
    {"__const eax;", 2, false},
    // Memory operands through names.
    {"float x[4]; movss xmm0,x[2];", 2, true},
    {"float x[4]; movss xmm0,x[8 byte];", 2, true},
    {"float x[4]; movss xmm0,x[ebx*4+4];", 2, true},
    {"float x[4]; movss xmm0,x[-1];", 2, true},
    {"float x[4]; movss xmm0,x[ebx+];", 2, false},
    {"float x[4]; movss xmm0,x[2+ 4];", 2, false},
    {"movss xmm0,undeclared;", 2, true},
    {"movss xmm0,eax;", 2, false},
};

class AsmGrammarAccept : public ::testing::TestWithParam<SAcceptCase> {};

TEST_P(AsmGrammarAccept, WholeTextMatchesOrNot)
{
    const SAcceptCase& c = GetParam();
    EXPECT_EQ(Parse(c.text, c.target), c.accepted) << c.text << " (target " << c.target << ")";
}

INSTANTIATE_TEST_SUITE_P(Texts, AsmGrammarAccept, ::testing::ValuesIn(kAcceptCases));

struct SFormCase {
    const char* text;
    int target;
    EAsmForm form;
};

const SFormCase kFormCases[] = {
    {"mov rax,5;", 2, operands_r64_imm64},
    {"mov rax,5;", 1, operands_rm_imm32},
    {"mov eax,ebx;", 2, operands_r32_rm32},
    {"mov eax,ebx;", 1, operands_r_rm},
    {"float x; mov x,eax;", 2, operands_rm32_r32},
    {"float x; mov x,5;", 2, operands_rm32_imm32},
    {"mov cl,eax;", 2, operands_cl_rm32},
    {"mov eax,cl;", 2, operands_rm32_cl},
    {"mov rax,[rbx];", 2, operands_r64_rm64},
    {"float x; mov x,rax;", 2, operands_rm64_r64},
    {"add rax,rbx;", 2, operands_r64_rm64},
    {"add rax,rbx;", 1, operands_r_rm},
    {"add eax,[ebx];", 2, operands_r32_rm32},
    {"add [ebx],eax;", 2, operands_rm32_r32},
    {"add rax,1;", 2, operands_rm64_imm32},
    {"shl eax,cl;", 2, operands_rm32_cl},
    {"shl eax,4;", 2, operands_rm32_imm8},
    {"imul eax,10;", 2, operands_r32_imm32},
    {"imul eax,ebx,10;", 2, operands_r32_rm32_imm32},
    {"imul ebx;", 2, operands_rm32},
    {"movsxd rax,ebx;", 2, operands_r64_rm32},
    {"fadd;", 2, operands_none},
    {"fadd st(2);", 2, operands_sti},
    {"fadd st(0),st(2);", 2, operands_st0_sti},
    {"fadd st(1),st(0);", 2, operands_sti_st0},
    {"float x; fadd x;", 2, operands_m},
    {"fcomi st(0),st(1);", 2, operands_st0_sti},
    {"jz done; done:", 2, operands_label},
    {"float x; jmp x;", 2, operands_rm32},
    {"jmp 16;", 2, operands_imm32},
    {"push 1;", 2, operands_imm32},
    {"push rbx;", 2, operands_rm},
    {"movaps xmm0,xmm1;", 2, operands_xmm_xmmm},
    {"float x; movaps x,xmm1;", 2, operands_xmmm_xmm},
    {"float x; movsd x,xmm1;", 2, operands_m_xmm},
    {"float x; movlps xmm0,x;", 2, operands_xmm_m},
    {"movhlps xmm0,xmm1;", 2, operands_xmm_xmm},
    {"movd xmm0,eax;", 2, operands_xmm_rm32},
    {"movd eax,xmm0;", 2, operands_rm32_xmm},
    {"cvtss2si eax,xmm1;", 2, operands_r32_xmmm},
    {"pslld xmm0,xmm1;", 2, operands_xmm_xmmm},
    {"pslld xmm0,3;", 2, operands_xmm_imm8},
    {"cmpps xmm0,xmm1,5;", 2, operands_xmm_xmmm_pred},
    {"shufps xmm0,xmm1,0x1B;", 2, operands_xmm_xmmm_imm8},
    {"ret;", 2, operands_none},
};

class AsmGrammarForm : public ::testing::TestWithParam<SFormCase> {};

TEST_P(AsmGrammarForm, FirstMatchingFormRunsItsEncoder)
{
    const SFormCase& c = GetParam();
    ASSERT_TRUE(Parse(c.text, c.target)) << c.text;
    ASSERT_EQ(g_captures.size(), 1u) << c.text;
    EXPECT_EQ(g_captures[0].form, c.form) << c.text << " (target " << c.target << ")";
}

INSTANTIATE_TEST_SUITE_P(Statements, AsmGrammarForm, ::testing::ValuesIn(kFormCases));

struct SMemoryCase {
    const char* text;
    int target;
    const char* variable;
    BYTE base;
    BYTE index;
    char scale;
    int displacement;
    const char* symbol;
    bool byteFlag;
};

constexpr BYTE N = kNoRegister;

const SMemoryCase kMemoryCases[] = {
    {"mov eax,[ebx];", 2, "", 3, N, '1', 0, "", false},
    {"mov eax,[rbp];", 2, "", 5, N, '1', 0, "", false},
    {"mov eax,[eax*4];", 2, "", N, 0, '4', 0, "", false},
    {"mov eax,[8*esi];", 2, "", N, 6, '8', 0, "", false},
    {"mov eax,[eax+ebx];", 2, "", 0, 3, '1', 0, "", false},
    {"mov eax,[ecx*4+rdx];", 2, "", 2, 1, '4', 0, "", false},
    {"mov eax,[eax+ebx*2-12];", 2, "", 0, 3, '2', -12, "", false},
    {"mov eax,[edi-8+ecx];", 2, "", 7, 1, '1', -8, "", false},
    {"mov eax,[0x10+eax];", 2, "", 0, N, '1', 16, "", false},
    {"mov eax,[64];", 2, "", N, N, '1', 64, "", false},
    {"mov eax,[16+ebx*0x2];", 2, "", N, 3, '2', 16, "", false},
    {"mov eax,[ebx + sine +8];", 1, "", 3, N, '1', 8, "sine", false},
    {"mov eax,[sine+ecx*4];", 1, "", N, 1, '4', 0, "sine", false},
    {"mov eax,[eax+4*ebx+4];", 2, "", 0, 3, '4', 4, "", false},
    {"float x[4]; mov eax,x;", 2, "x", N, N, '1', 0, "", false},
    {"float x[4]; mov eax,x[2];", 2, "x", N, N, '1', 8, "", false},
    {"double x[4]; mov eax,x[2];", 2, "x", N, N, '1', 16, "", false},
    {"float x[4]; mov eax,x[8 byte];", 2, "x", N, N, '1', 8, "", true},
    {"float x[4]; mov eax,x[ebx*4+4];", 2, "x", N, 3, '4', 16, "", false},
    {"float x[4]; mov eax,x[1+ebx];", 2, "x", N, 3, '1', 4, "", false},
    {"mov eax,_SAMPLE_POS_OFFSET;", 2, "_SAMPLE_POS_OFFSET", N, N, '1', 0, "", false},
};

class AsmGrammarMemory : public ::testing::TestWithParam<SMemoryCase> {};

TEST_P(AsmGrammarMemory, OperandFieldsReachTheEncoder)
{
    const SMemoryCase& c = GetParam();
    ASSERT_TRUE(Parse(c.text, c.target)) << c.text;
    ASSERT_EQ(g_captures.size(), 1u) << c.text;
    const CAsmInstruction& s = g_captures[0].state;
    EXPECT_EQ(s.m_firstRegister, 0) << c.text;
    EXPECT_EQ(s.m_secondRegister, N) << c.text;
    EXPECT_STREQ(s.m_operand.m_variableName.GetString(), c.variable) << c.text;
    EXPECT_EQ(s.m_operand.m_base, c.base) << c.text;
    EXPECT_EQ(s.m_operand.m_index, c.index) << c.text;
    EXPECT_EQ(s.m_operand.m_scale, c.scale) << c.text;
    EXPECT_EQ(s.m_operand.m_displacement, c.displacement) << c.text;
    EXPECT_STREQ(s.m_operand.m_symbolName.GetString(), c.symbol) << c.text;
    EXPECT_EQ(s.m_byteDisplacement, c.byteFlag) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Operands, AsmGrammarMemory, ::testing::ValuesIn(kMemoryCases));

struct SValueCase {
    const char* text;
    int target;
    BYTE first;
    BYTE second;
    BYTE fpu;
    int64_t immediate;
    const char* symbol;
    const char* label;
};

const SValueCase kValueCases[] = {
    {"mov rax,-1;", 2, 0, N, N, -1, "", ""},
    {"mov rsi,0xFFFFFFFFFFFFFFFF;", 2, 6, N, N, -1, "", ""},
    {"mov rdi,5000000000;", 2, 7, N, N, 5000000000LL, "", ""},
    {"mov rax,sine;", 2, 0, N, N, 0, "sine", ""},
    {"mov rcx,dsine-16;", 2, 1, N, N, -16, "dsine", ""},
    {"mov rdx,16+cosine;", 2, 2, N, N, 16, "cosine", ""},
    {"mov ebx,triangle+4;", 1, 3, N, N, 4, "triangle", ""},
    {"imul esp,ebp,0x7FFFFFFF;", 2, 4, 5, N, 0x7FFFFFFF, "", ""},
    {"mov cl,edx;", 2, 1, 2, N, 0, "", ""},
    {"shr edi,cl;", 2, 7, 1, N, 0, "", ""},
    {"add rax,rbx;", 1, 0, 3, N, 0, "", ""},
    {"movd xmm7,esi;", 2, 7, 6, N, 0, "", ""},
    {"fsub st(3),st(0);", 2, N, N, 3, 0, "", ""},
    {"fxch st(7);", 2, N, N, 7, 0, "", ""},
    {"shufps xmm2,xmm3,255;", 2, 2, 3, N, 255, "", ""},
    {"jne done; done:", 2, N, N, N, 0, "", "done"},
    {"call sub1; sub1:", 2, N, N, N, 0, "", "sub1"},
};

class AsmGrammarValues : public ::testing::TestWithParam<SValueCase> {};

TEST_P(AsmGrammarValues, RegistersImmediatesAndLabels)
{
    const SValueCase& c = GetParam();
    ASSERT_TRUE(Parse(c.text, c.target)) << c.text;
    ASSERT_EQ(g_captures.size(), 1u) << c.text;
    const CAsmInstruction& s = g_captures[0].state;
    EXPECT_EQ(s.m_firstRegister, c.first) << c.text;
    EXPECT_EQ(s.m_secondRegister, c.second) << c.text;
    EXPECT_EQ(s.m_fpuIndex, c.fpu) << c.text;
    EXPECT_EQ(s.m_immediate, c.immediate) << c.text;
    EXPECT_STREQ(s.m_immediateSymbol.GetString(), c.symbol) << c.text;
    EXPECT_STREQ(s.m_jumpLabel.GetString(), c.label) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Operands, AsmGrammarValues, ::testing::ValuesIn(kValueCases));

// Nothing captured by one statement reaches the next.
TEST(AsmGrammarState, EachStatementStartsFromAClearedInstruction)
{
    ASSERT_TRUE(Parse("mov rax, sine; mov eax, [ebx+4]; fld st(3); ret;"));
    ASSERT_EQ(g_captures.size(), 4u);
    const CAsmInstruction& mov = g_captures[1].state;
    EXPECT_EQ(mov.m_immediate, 0);
    EXPECT_TRUE(mov.m_immediateSymbol.IsEmpty());
    const CAsmInstruction& ret = g_captures[3].state;
    EXPECT_EQ(ret.m_firstRegister, N);
    EXPECT_EQ(ret.m_fpuIndex, N);
    EXPECT_EQ(ret.m_operand.m_base, N);
    EXPECT_EQ(ret.m_operand.m_displacement, 0);
}

// Inactive sections are checked for syntax but run no action.
TEST(AsmGrammarState, SwitchedOffStatementsCaptureNothing)
{
    ASSERT_TRUE(Parse("x86_32; mov eax, ebx; x86_64; ret; x86; cdq;", ARCH_X86_64));
    ASSERT_EQ(g_captures.size(), 2u);
    ASSERT_TRUE(Parse("x86_64; mov eax, ebx; x86_32; ret; x86_32_64; cdq;", ARCH_X86_32));
    ASSERT_EQ(g_captures.size(), 2u);
}

}  // namespace
