// AssembleCode end to end: sections and stages, target masks, labels, the error line and the
// empty module, and the state reset between texts.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "asm/AsmCompiler.h"
#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "platform/win32/DebugOutput.h"

namespace {

typedef std::vector<BYTE> Bytes;

std::unique_ptr<CCodeModule> Assemble(const char* text, int target = ARCH_X86_64)
{
    ClearDebugOutput();
    return std::unique_ptr<CCodeModule>(AssembleCode(text, target));
}

Bytes Section(const CCodeModule& module, int index) { return module.m_sections[index]; }

bool IsEmpty(const CCodeModule& module)
{
    for (const std::vector<BYTE>& section : module.m_sections)
        if (!section.empty())
            return false;
    return module.m_variables.empty() && module.m_inputs.empty() && module.m_outputs.empty() &&
           module.m_symbolRefs.empty();
}

// One text, the bytes expected in each of the four sections.
struct SSectionCase {
    const char* text;
    int target;
    Bytes sections[4];
};

const SSectionCase kSectionCases[] = {
    {"", 2, {{}, {}, {}, {}}},
    {"// only a comment\n/* and a block */", 2, {{}, {}, {}, {}}},
    {"ret;", 2, {{}, {0xC3}, {}, {}}},
    {"cdq; stage0; ret; stage1; cdq; cdq; stage3; rdtsc; stage2; ret;", 2,
     {{0xC3}, {0x99, 0xC3}, {0x99, 0x99}, {0x0F, 0x31}}},
    {"stage 1 ; ret;", 2, {{}, {}, {0xC3}, {}}},
    // Target masks: x86_32 code is skipped for x86-64 and the other way round.
    {"x86_32; cdq; x86_64; ret; x86; rdtsc;", 2, {{}, {0xC3, 0x0F, 0x31}, {}, {}}},
    {"x86_32; cdq; x86_64; ret; x86; rdtsc;", 1, {{}, {0x99, 0x0F, 0x31}, {}, {}}},
    {"x86_64; stage0; ret; x86_32_64; cdq;", 1, {{}, {0x99}, {}, {}}},
    {"x86_32; stage0; x86_64_32; ret;", 2, {{}, {0xC3}, {}, {}}},
    {"mov rax, 5;", 2, {{}, {0x48, 0xB8, 5, 0, 0, 0, 0, 0, 0, 0}, {}, {}}},
    {"mov rax, 5;", 1, {{}, {0xC7, 0xC0, 5, 0, 0, 0}, {}, {}}},
    // Labels: the placeholder holds the distance from its own end to the definition.
    {"jmp end; cdq; end: ret;", 2, {{}, {0xE9, 1, 0, 0, 0, 0x99, 0xC3}, {}, {}}},
    {"top: cdq; jmp top;", 2, {{}, {0x99, 0xE9, 0xFA, 0xFF, 0xFF, 0xFF}, {}, {}}},
    {"a: cdq; a: ret; jmp a;", 2, {{}, {0x99, 0xC3, 0xE9, 0xF9, 0xFF, 0xFF, 0xFF}, {}, {}}},
    {"stage0; a: ret; stage2; cdq; a: jmp a;", 2, {{0xC3}, {0x99, 0xE9, 0xFB, 0xFF, 0xFF, 0xFF}, {}, {}}},
    // A label in a switched-off section is not defined.
    {"x86_32; a: x86; a: cdq; jmp a;", 2, {{}, {0x99, 0xE9, 0xFA, 0xFF, 0xFF, 0xFF}, {}, {}}},
};

class AsmDriverSections : public ::testing::TestWithParam<SSectionCase> {};

TEST_P(AsmDriverSections, CodeLandsInTheSelectedSection)
{
    const SSectionCase& c = GetParam();
    std::unique_ptr<CCodeModule> pModule = Assemble(c.text, c.target);
    EXPECT_FALSE(pModule->m_failed) << c.text;
    EXPECT_EQ(pModule->m_target, c.target) << c.text;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Section(*pModule, i), c.sections[i]) << c.text << " section " << i;
    EXPECT_TRUE(TakeDebugOutput().empty()) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, AsmDriverSections, ::testing::ValuesIn(kSectionCases));

// Aliases and alternative forms that must produce the same bytes, and near twins that must not.
struct SPairCase {
    const char* first;
    const char* second;
    int target;
    bool same;
};

const SPairCase kPairCases[] = {
    {"shl eax, cl;", "sal eax, cl;", 2, true},
    {"jz done; done:", "je done; done:", 2, true},
    {"cmovnae eax, ebx;", "cmovb eax, ebx;", 2, true},
    {"cmpgtps xmm0, xmm1;", "cmpnleps xmm0, xmm1;", 2, true},
    {"cmpgtepd xmm2, xmm3;", "cmpnltpd xmm2, xmm3;", 2, true},
    {"fadd;", "faddp st(1), st(0);", 2, true},
    {"fadd st(2);", "fadd st(0), st(2);", 2, true},
    {"fadd st(1), st(0);", "fadd st(0), st(1);", 2, false},
    {"fcomi st(1);", "fcomi st(0), st(1);", 2, true},
    {"fcomip st(0), st(1);", "fcomi st(0), st(1);", 2, false},
    {"dfld st(1);", "fld st(1);", 2, true},
    {"float x; dfld x;", "float x; fld x;", 2, false},
    {"fxch;", "fxch st(1);", 2, true},
    {"push rbx;", "push ebx;", 2, true},
    {"add rax, rbx;", "add eax, ebx;", 1, true},
    {"add rax, rbx;", "add eax, ebx;", 2, false},
    {"mov rax, 5;", "mov eax, 5;", 1, true},
    {"imul eax, 10;", "imul eax, eax, 10;", 2, true},
    {"mov eax, [rax];", "mov eax, [eax];", 2, true},
};

class AsmDriverPairs : public ::testing::TestWithParam<SPairCase> {};

TEST_P(AsmDriverPairs, SameOrDifferentBytes)
{
    const SPairCase& c = GetParam();
    std::unique_ptr<CCodeModule> pFirst = Assemble(c.first, c.target);
    std::unique_ptr<CCodeModule> pSecond = Assemble(c.second, c.target);
    ASSERT_FALSE(pFirst->m_failed) << c.first;
    ASSERT_FALSE(pSecond->m_failed) << c.second;
    ASSERT_FALSE(Section(*pFirst, 1).empty()) << c.first;
    EXPECT_EQ(Section(*pFirst, 1) == Section(*pSecond, 1), c.same) << c.first << " / " << c.second;
}

INSTANTIATE_TEST_SUITE_P(Texts, AsmDriverPairs, ::testing::ValuesIn(kPairCases));

// Code templates of the stream components, as they are assembled for the sound processes.
const char* const kComponentTemplates[] = {
    "float fHALF=0.5;float ramp=0;float lastsync=0;int tmp=0;movaps xmm2,in2;movaps xmm1,lastsync;"
     "movaps lastsync,xmm2;andnps xmm1,xmm2;andnps xmm1,ramp;movaps xmm0,in0;mulps xmm0,fHALF;"
     "addps xmm0,xmm1;cvttps2dq xmm2,xmm0;cvtdq2ps xmm2,xmm2;subps xmm0,xmm2;movaps ramp,xmm0;"
     "addps xmm1,in1;mulps xmm1,fTABLESIZE;cvtps2dq xmm1,xmm1;pand xmm1,iTABLEMASK;movaps tmp,xmm1;"
     "push rcx;mov rcx,sine;mov eax,tmp[0];fld [rcx+rax*4];mov eax,tmp[1];fld [rcx+rax*4];mov eax,tmp[2];"
     "fld [rcx+rax*4];mov eax,tmp[3];fld [rcx+rax*4];pop rcx;fstp out0[3];fstp out0[2];fstp out0[1];"
     "fstp out0[0];",
    "float fONE=1.0;float fMAXCUTOFF=0.997;float fMINCUTOFF=0.01;float sin;float cos;mov eax,ecx;"
     "and eax,3;cmp eax,0;jnz end;movaps xmm0,in0;minps xmm0,fMAXCUTOFF;maxps xmm0,fMINCUTOFF;"
     "mulps xmm0,fQUARTERTABLESIZE;cvtps2dq xmm0,xmm0;movaps sin,xmm0;push rcx;mov rcx,sine;"
     "mov eax,sin[0];fld [rcx+rax*4];mov eax,sin[1];fld [rcx+rax*4];mov eax,sin[2];fld [rcx+rax*4];"
     "mov eax,sin[3];fld [rcx+rax*4];pop rcx;fstp sin[3];fstp sin[2];fstp sin[1];fstp sin[0];"
     "movaps xmm0,in0;minps xmm0,fMAXCUTOFF;maxps xmm0,fMINCUTOFF;mulps xmm0,fQUARTERTABLESIZE;"
     "cvtps2dq xmm0,xmm0;movaps cos,xmm0;push rcx;mov rcx,cosine;mov eax,cos[0];fld [rcx+rax*4];"
     "mov eax,cos[1];fld [rcx+rax*4];mov eax,cos[2];fld [rcx+rax*4];mov eax,cos[3];fld [rcx+rax*4];"
     "pop rcx;fstp cos[3];fstp cos[2];fstp cos[1];fstp cos[0];movaps xmm1,sin;divps xmm1,cos;"
     "movaps xmm0,xmm1;mulps xmm0,xmm0;divps xmm1,in1;movaps xmm2,xmm0;addps xmm2,fONE;movaps xmm3,xmm2;"
     "addps xmm3,xmm1;rcpps xmm3,xmm3;subps xmm2,xmm1;mulps xmm2,xmm3;movaps out4,xmm2;mulps xmm0,xmm3;"
     "movaps out0,xmm0;movaps out2,xmm0;addps xmm0,xmm0;movaps out1,xmm0;subps xmm0,xmm3;subps xmm0,xmm3;"
     "movaps out3,xmm0;end:",
    "double dONE=1.0;double dMAXCUTOFF=0.997;double dMINCUTOFF=0.01;double sin;double cos;int tmp=0;"
     "mov eax,ecx;and eax,3;cmp eax,0;jnz end;movapd xmm0,in0[0];minpd xmm0,dMAXCUTOFF;"
     "maxpd xmm0,dMINCUTOFF;mulpd xmm0,dQUARTERTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];"
     "minpd xmm1,dMAXCUTOFF;maxpd xmm1,dMINCUTOFF;mulpd xmm1,dQUARTERTABLESIZE;cvtpd2dq xmm1,xmm1;"
     "shufps xmm0,xmm1,68;pslld xmm0,3;movaps tmp,xmm0;push rcx;mov rcx,dsine;mov eax,tmp[0];"
     "dfld [rcx+rax];mov eax,tmp[1];dfld [rcx+rax];mov eax,tmp[2];dfld [rcx+rax];mov eax,tmp[3];"
     "dfld [rcx+rax];pop rcx;dfstp sin[3];dfstp sin[2];dfstp sin[1];dfstp sin[0];movapd xmm0,in0[0];"
     "minpd xmm0,dMAXCUTOFF;maxpd xmm0,dMINCUTOFF;mulpd xmm0,dQUARTERTABLESIZE;cvtpd2dq xmm0,xmm0;"
     "movapd xmm1,in0[2];minpd xmm1,dMAXCUTOFF;maxpd xmm1,dMINCUTOFF;mulpd xmm1,dQUARTERTABLESIZE;"
     "cvtpd2dq xmm1,xmm1;shufps xmm0,xmm1,68;pslld xmm0,3;movaps tmp,xmm0;push rcx;mov rcx,dcosine;"
     "mov eax,tmp[0];dfld [rcx+rax];mov eax,tmp[1];dfld [rcx+rax];mov eax,tmp[2];dfld [rcx+rax];"
     "mov eax,tmp[3];dfld [rcx+rax];pop rcx;dfstp cos[3];dfstp cos[2];dfstp cos[1];dfstp cos[0];"
     "movapd xmm3,dONE;movapd xmm1,sin[0];divpd xmm1,cos[0];movapd xmm0,xmm1;mulpd xmm0,xmm0;"
     "divpd xmm1,in1[0];movapd xmm2,xmm0;addpd xmm2,xmm3;movapd xmm7,xmm2;addpd xmm7,xmm1;divpd xmm3,xmm7;"
     "subpd xmm2,xmm1;mulpd xmm2,xmm3;movapd out4[0],xmm2;mulpd xmm0,xmm3;movapd out0[0],xmm0;"
     "movapd out2[0],xmm0;addpd xmm0,xmm0;movapd out1[0],xmm0;subpd xmm0,xmm3;subpd xmm0,xmm3;"
     "movapd out3[0],xmm0;movapd xmm3,dONE;movapd xmm1,sin[2];divpd xmm1,cos[2];movapd xmm0,xmm1;"
     "mulpd xmm0,xmm0;divpd xmm1,in1[2];movapd xmm2,xmm0;addpd xmm2,xmm3;movapd xmm7,xmm2;addpd xmm7,xmm1;"
     "divpd xmm3,xmm7;subpd xmm2,xmm1;mulpd xmm2,xmm3;movapd out4[2],xmm2;mulpd xmm0,xmm3;"
     "movapd out0[2],xmm0;movapd out2[2],xmm0;addpd xmm0,xmm0;movapd out1[2],xmm0;subpd xmm0,xmm3;"
     "subpd xmm0,xmm3;movapd out3[2],xmm0;end:",
    "int tmp=0;movaps xmm0,in0;mulps xmm0,fTABLESIZE;cvtps2dq xmm0,xmm0;pand xmm0,iTABLEMASK;"
     "movaps tmp,xmm0;push rcx;mov rcx,cosine;mov eax,tmp[0];fld [rcx+rax*4];mov eax,tmp[1];"
     "fld [rcx+rax*4];mov eax,tmp[2];fld [rcx+rax*4];mov eax,tmp[3];fld [rcx+rax*4];pop rcx;fstp out0[3];"
     "fstp out0[2];fstp out0[1];fstp out0[0];",
    "int tmp=0;movapd xmm0,in0[0];mulpd xmm0,dTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];"
     "mulpd xmm1,dTABLESIZE;cvtpd2dq xmm1,xmm1;shufps xmm0,xmm1,68;pand xmm0,iTABLEMASK;pslld xmm0,3;"
     "movaps tmp,xmm0;push rcx;mov rcx,dcosine;mov eax,tmp[0];dfld [rcx+rax];mov eax,tmp[1];"
     "dfld [rcx+rax];mov eax,tmp[2];dfld [rcx+rax];mov eax,tmp[3];dfld [rcx+rax];pop rcx;dfstp out0[3];"
     "dfstp out0[2];dfstp out0[1];dfstp out0[0];",
    "float f_increment = 1;__const p_counter;mov rax,p_counter;movaps xmm0,[rax];movaps out0,xmm0;"
     "addps xmm0,f_increment;movaps [rax],xmm0;",
    "streamdoubleout out0;double f_increment = 1;__const p_counter;mov rax,p_counter;movapd xmm0,[rax];"
     "movapd xmm1,[rax+16];movapd out0[0],xmm0;movapd out0[2],xmm1;addpd xmm0,f_increment[0];"
     "addpd xmm1,f_increment[2];movapd [rax],xmm0;movapd [rax+16],xmm1;",
    "__const p_time;float cnt = -1;float prevIn = 0;float step = 0;float fHOP = 128;float DENORM = 1e-18;"
     "movaps xmm7, out0;test ecx, 127;jnz endCalcStep;movaps xmm6, in0;movaps xmm1, fHOP;"
     "movaps xmm5, prevIn;cmpneqps xmm5, xmm6;movaps prevIn, xmm6;subps xmm6, xmm7;movaps xmm4, cnt;"
     "xorps xmm3, xmm3;cmpleps xmm3, xmm4;mov rax,p_time;andps xmm3,[rax];subps xmm4, xmm1;"
     "xorps xmm2, xmm2;maxps xmm4, xmm2;subps xmm3, xmm4;andps xmm3, xmm5;addps xmm4, xmm3;"
     "movaps cnt, xmm4;maxps xmm1, xmm4;movaps xmm3, xmm6;divps xmm3, xmm1;cmpgtps xmm4, xmm2;"
     "andps xmm3, xmm4;addps xmm3, DENORM;subps xmm3, DENORM;movaps step, xmm3;cmpeqps xmm3, xmm2;"
     "andps xmm3, xmm6;addps xmm7, xmm3;endCalcStep:addps xmm7, step;movaps out0, xmm7;",
    "__const p_target;__const p_posstep;__const p_negstep;stage0;mov rax,p_target;movaps xmm0,[rax];"
     "movaps out0,xmm0;stage2;mov rax,p_target;movaps xmm0,[rax];comiss xmm0,out0;je bypass;"
     "subps xmm0,out0;mov rax,p_negstep;maxps xmm0,[rax];mov rax,p_posstep;minps xmm0,[rax];"
     "addps xmm0,out0;movaps out0,xmm0;bypass:",
    "__const p_address;mov rax,p_address; fld [rax];fst out0[0];fst out0[1];fst out0[2];fstp out0[3];",
    "streamdoubleout out0;__const p_address;mov rax,p_address; dfld [rax];dfst out0[0];dfst out0[1];"
     "dfst out0[2];dfstp out0[3];",
    "streamdoublein in0;streamout out0;dfld in0[0];fstp out0[0];dfld in0[1];fstp out0[1];dfld in0[2];"
     "fstp out0[2];dfld in0[3];fstp out0[3];",
    "int mask = 2047;int tmp;__const p_buffer;cvtps2dq xmm0,in1;pand xmm0,mask;movaps tmp,xmm0;push rcx;"
     "mov rcx,p_buffer;mov eax,tmp[0];fld [rcx+eax*4];mov eax,tmp[1];fld [rcx+eax*4];mov eax,tmp[2];"
     "fld [rcx+eax*4];mov eax,tmp[3];fld [rcx+eax*4];pop rcx;fstp out0[3];fstp out0[2];fstp out0[1];"
     "fstp out0[0];",
    "__const p_baseNoteFreqs;float inv12=0.0833333;float F69=69;float F0P5=0.5;float a0=1;"
     "float a1=0.693147034;float a2=0.2402295;float a3=0.055484164;float a4=0.009678109;"
     "float a5=0.001243999;float a6=0.000217193;int I127=127;movaps xmm0,in0;subps xmm0,F69;"
     "mulps xmm0,inv12;movaps xmm1,xmm0;subps xmm1,F0P5;cvtps2dq xmm1,xmm1;cvtdq2ps xmm2,xmm1;"
     "subps xmm0,xmm2;paddd xmm1,I127;pslld xmm1,23;movaps xmm2,a6;mulps xmm2,xmm0;addps xmm2,a5;"
     "mulps xmm2,xmm0;addps xmm2,a4;mulps xmm2,xmm0;addps xmm2,a3;mulps xmm2,xmm0;addps xmm2,a2;"
     "mulps xmm2,xmm0;addps xmm2,a1;mulps xmm2,xmm0;addps xmm2,a0;mulps xmm2,xmm1;mov rax,p_baseNoteFreqs;"
     "mulps xmm2,[rax];movaps out0,xmm2;",
    "__const p_value;movaps xmm0,in;shufps xmm0,xmm0,0;mov rax,p_value;movaps [rax],xmm0;",
    "__const p_value;mov rax,p_value;movaps xmm0,[rax];movaps out,xmm0;",
    "__const p_codeMem;__const p_nProcesses;__const p_dataMems;xorps xmm0,xmm0;push rbx;"
     "mov rbx,p_nProcesses;mov ebx,[rbx];cmp ebx,0;jz bypass_all_processing;push rdx;push rdi;"
     "mov rdi,p_dataMems;push rsi;mov rsi,p_codeMem;mov rsi,[rsi];cmp rsi,0;jz collect_output;push rbx;"
     "call_loop:dec ebx;mov rdx,[rdi+rbx*8];call rsi;cmp ebx,0;jnz call_loop;pop rbx;xorps xmm0,xmm0;"
     "collect_output:push rax;cvtss2si eax,inSelect;cmp ebx,eax;jle bypass_select;mov rdx,[rdi+eax*8];"
     "xchg rbp,rdx;movaps xmm0,_CHANNEL_MASK_OFFSET;andps xmm0,inPoly;xchg rbp,rdx;bypass_select:pop rax;"
     "pop rsi;pop rdi;pop rdx;bypass_all_processing:movaps outMono,xmm0;pop rbx;",
};

TEST(AsmDriver, ComponentTemplatesAssemble)
{
    for (const char* text : kComponentTemplates) {
        std::unique_ptr<CCodeModule> pModule = Assemble(text);
        EXPECT_FALSE(pModule->m_failed) << text;
        int size = 0;
        for (int i = 0; i < 4; ++i)
            size += pModule->GetSectionSize(i);
        // An unresolved label would have emptied the module.
        EXPECT_GT(size, 0) << text;
        EXPECT_TRUE(TakeDebugOutput().empty()) << text;
    }
}

// Syntax errors: the error line names the rest of the text from where the grammar stopped.
struct SErrorCase {
    const char* text;
    const char* rest;
};

const SErrorCase kErrorCases[] = {
    {"ADD eax,ebx;", "ADD eax,ebx;"},
    {"ret; cdq", " cdq"},
    {"float x; mov eax,;", " mov eax,;"},
    {"mov eax, 4294967296;", "mov eax, 4294967296;"},
    {"cmpps xmm0,xmm1,8;", "cmpps xmm0,xmm1,8;"},
    {"pslld xmm0, 256;\nret;", "pslld xmm0, 256;\nret;"},
    {"streamin a; float b; float a;", " float a;"},
    {"ret; /* open", " /* open"},
    {"stage4;", "stage4;"},
};

class AsmDriverErrors : public ::testing::TestWithParam<SErrorCase> {};

TEST_P(AsmDriverErrors, FailedTextGivesTheErrorLineAndAnEmptyModule)
{
    const SErrorCase& c = GetParam();
    std::unique_ptr<CCodeModule> pModule = Assemble(c.text);
    EXPECT_TRUE(pModule->m_failed) << c.text;
    EXPECT_TRUE(IsEmpty(*pModule)) << c.text;
    EXPECT_EQ(pModule->m_currentSection, 1) << c.text;
    std::vector<CString> lines = TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u) << c.text;
    EXPECT_STREQ(lines[0].GetString(), (CString("ASM Code Error near: ") + c.rest + "\r\n").GetString());
}

INSTANTIATE_TEST_SUITE_P(Texts, AsmDriverErrors, ::testing::ValuesIn(kErrorCases));

TEST(AsmDriver, ErrorInTheLastStatementDropsEverythingBefore)
{
    std::unique_ptr<CCodeModule> pModule = Assemble("streamin a; float b = 1; stage0; movaps xmm0, a; ret; jmp;");
    EXPECT_TRUE(pModule->m_failed);
    EXPECT_TRUE(IsEmpty(*pModule));
}

// A jump to a label its section never defines fails the text with a line naming the label.
TEST(AsmDriver, LabelWithoutDefinitionInItsSectionFailsTheModule)
{
    struct SCase {
        const char* text;
        const char* label;
    };
    const SCase cases[] = {
        {"jmp nowhere; ret;", "nowhere"},
        {"stage0; away: ret; stage2; jmp away;", "away"},
        {"x86_32; a: x86; jmp a;", "a"},
    };
    for (const SCase& c : cases) {
        std::unique_ptr<CCodeModule> pModule = Assemble(c.text);
        EXPECT_TRUE(pModule->m_failed) << c.text;
        EXPECT_TRUE(IsEmpty(*pModule)) << c.text;
        std::vector<CString> lines = TakeDebugOutput();
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_STREQ(lines[0].GetString(), (CString("ASM Code Error: undefined label: ") + c.label + "\r\n").GetString());
    }
}

// Names declared by one text are unknown to the next; the predefined names come back.
TEST(AsmDriver, NameTablesStartAfreshForEveryText)
{
    std::unique_ptr<CCodeModule> pFirst = Assemble("float a; __const k;");
    ASSERT_FALSE(pFirst->m_failed);
    std::unique_ptr<CCodeModule> pThird = Assemble("float a; float k;");
    EXPECT_FALSE(pThird->m_failed);
    std::unique_ptr<CCodeModule> pCompat = Assemble("#COMPATIBILITY_3_0_8\nfloat _PI; float sine;");
    EXPECT_FALSE(pCompat->m_failed);
    std::unique_ptr<CCodeModule> pAfter = Assemble("float _PI;");
    EXPECT_TRUE(pAfter->m_failed);
    EXPECT_EQ(GetTargetMask(), ARCH_X86_BOTH);
    EXPECT_FALSE(IsCompatibilityMode());
    EXPECT_EQ(GetCurrentAsmModule(), nullptr);
}

TEST(AsmDriver, DeclarationsInSwitchedOffSectionsStillCount)
{
    std::unique_ptr<CCodeModule> pModule = Assemble("x86_32; streamin a; float b; cdq;", ARCH_X86_64);
    ASSERT_FALSE(pModule->m_failed);
    ASSERT_EQ(pModule->m_variables.size(), 2u);
    ASSERT_EQ(pModule->m_inputs.size(), 1u);
    EXPECT_TRUE(Section(*pModule, 1).empty());
}

TEST(AsmDriver, VariableOperandsRecordFixUps)
{
    std::unique_ptr<CCodeModule> pModule = Assemble("float x[4]; stage0; ret; stage2; movaps xmm1, x[1]; movaps x, xmm0;");
    ASSERT_FALSE(pModule->m_failed);
    CVar* pVar = pModule->FindVariable("x");
    ASSERT_NE(pVar, nullptr);
    ASSERT_EQ(pVar->GetFixUpCount(), 2);
    EXPECT_EQ(pVar->GetFixUp(0)->offset, 3);
    EXPECT_EQ(pVar->GetFixUp(0)->section, 1);
    EXPECT_EQ(pVar->GetFixUp(0)->addend, 4);
    EXPECT_EQ(pVar->GetFixUp(1)->offset, 10);
    EXPECT_EQ(pVar->GetFixUp(1)->addend, 0);
}

// A module whose counts do not fit its stored record never comes out of the assembler.
TEST(AsmDriver, CountsBeyondTheStoredFieldsFail)
{
    struct SCase {
        const char* what;
        CString text;
    };
    CString inputs, outputs, variables, fixUps = "float x; ";
    for (int i = 0; i < 256; ++i) {
        CString name;
        name.Format("streamin i%d; ", i);
        inputs += name;
        name.Format("monoout o%d; ", i);
        outputs += name;
    }
    for (int i = 0; i < 32768; ++i) {
        fixUps += "movss xmm0, x; ";
        CString name;
        name.Format("int v%d; ", i);
        variables += name;
    }
    const SCase cases[] = {{"inputs", inputs}, {"outputs", outputs}, {"variables", variables}, {"fix-ups", fixUps}};
    for (const SCase& c : cases) {
        std::unique_ptr<CCodeModule> pModule = Assemble(c.text);
        EXPECT_TRUE(pModule->m_failed) << c.what;
        EXPECT_TRUE(IsEmpty(*pModule)) << c.what;
        std::vector<CString> lines = TakeDebugOutput();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].Find("ASM Code Error near: "), 0) << c.what;
    }
    // One below each limit still assembles.
    CString most;
    for (int i = 0; i < 255; ++i) {
        CString name;
        name.Format("streamin i%d; ", i);
        most += name;
    }
    std::unique_ptr<CCodeModule> pModule = Assemble(most);
    EXPECT_FALSE(pModule->m_failed);
    EXPECT_EQ(pModule->m_inputs.size(), 255u);
}

}  // namespace
