// Bytes made by GNU as for the encodings the assembler emits, decoded into the assembler's
// canonical text. "{disp32}" keeps as on the 32-bit displacement forms the decoder expects.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/Disassembler.h"
#include "support/TempDir.h"

namespace {

struct SAsCase {
    const char* pszLine;   // GNU as, Intel syntax
    const char* pszText;   // what the disassembler prints
};

// Assembles all lines in one run; each line's bytes, or an empty result with the reason.
std::vector<std::vector<BYTE>> AssembleLines(const std::vector<SAsCase>& cases, const TempDir& dir, std::string& error)
{
    std::string source = ".intel_syntax noprefix\n.text\n";
    for (size_t i = 0; i < cases.size(); ++i)
        source += ".Ls" + std::to_string(i) + ":\n" + cases[i].pszLine + "\n";
    source += ".Ls" + std::to_string(cases.size()) + ":\n";
    // The lengths follow the code, one byte per line.
    for (size_t i = 0; i < cases.size(); ++i)
        source += ".byte .Ls" + std::to_string(i + 1) + "-.Ls" + std::to_string(i) + "\n";
    std::ofstream(dir.file("lines.s")) << source;

    std::string command = "as --64 -o '" + dir.file("lines.o") + "' '" + dir.file("lines.s") + "' 2>'" +
                          dir.file("as.txt") + "' && objcopy -O binary --only-section=.text '" +
                          dir.file("lines.o") + "' '" + dir.file("lines.bin") + "'";
    if (std::system(command.c_str()) != 0) {
        std::ifstream log(dir.file("as.txt"));
        error = "as failed: " + std::string(std::istreambuf_iterator<char>(log), {});
        return {};
    }
    std::ifstream in(dir.file("lines.bin"), std::ios::binary);
    std::vector<BYTE> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (all.size() < cases.size()) {
        error = "object too short";
        return {};
    }
    size_t nCode = all.size() - cases.size();
    std::vector<std::vector<BYTE>> lines;
    size_t offset = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        size_t n = all[nCode + i];
        if (offset + n > nCode) {
            error = "lengths do not add up";
            return {};
        }
        lines.emplace_back(all.begin() + offset, all.begin() + offset + n);
        offset += n;
    }
    return lines;
}

std::string HexOf(const std::vector<BYTE>& bytes)
{
    std::string text;
    for (BYTE b : bytes) {
        char sz[4];
        snprintf(sz, sizeof sz, "%02x ", b);
        text += sz;
    }
    return text;
}

// Each line decodes to its text and exactly its own bytes.
void CheckAgainstGnuAs(const std::vector<SAsCase>& cases)
{
    if (std::system("as --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU as is not installed";
    TempDir dir;
    std::string error;
    std::vector<std::vector<BYTE>> lines = AssembleLines(cases, dir, error);
    ASSERT_EQ(lines.size(), cases.size()) << error;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::vector<BYTE>& bytes = lines[i];
        SCOPED_TRACE(std::string(cases[i].pszLine) + " = " + HexOf(bytes));
        ASSERT_FALSE(bytes.empty());
        const BYTE* p = bytes.data();
        const BYTE* pLast = p + bytes.size() - 1;
        CString text = DisassembleInstruction(p, pLast);
        EXPECT_EQ(text, CString(cases[i].pszText));
        EXPECT_EQ(p, pLast + 1);
    }
}

}  // namespace

TEST(DisassemblerGnuAs, IntegerForms)
{
    CheckAgainstGnuAs({
        {"add ebx,1000", "add ebx,1000;"},
        {"or dword ptr [rax],-1000", "or [eax],-1000;"},
        {"and ecx,0x7fffffff", "and ecx,2147483647;"},
        {"sub edx,1000", "sub edx,1000;"},
        {"xor esi,0x80000", "xor esi,524288;"},
        {"cmp edi,1000", "cmp edi,1000;"},
        {"add rbx,1000", "add rbx,1000;"},
        {"sub rsp,1000", "sub rsp,1000;"},
        {"cmp rcx,-1000", "cmp rcx,-1000;"},
        {"add [rcx],eax", "add [ecx],eax;"},
        {"{load} add eax,ebx", "add eax,ebx;"},
        {"{store} add eax,ebx", "add eax,ebx;"},
        {"or eax,[rcx]", "or eax,[ecx];"},
        {"and [rdx],esi", "and [edx],esi;"},
        {"{disp32} sub eax,[rbp+8]", "sub eax,[ebp+8];"},
        {"xor [rdi],ebx", "xor [edi],ebx;"},
        {"cmp eax,[rsi]", "cmp eax,[esi];"},
        {"{load} add rax,rbx", "add rax,rbx;"},
        {"sub [rax],rcx", "sub [eax],rcx;"},
        {"cmp rdx,[rbx]", "cmp rdx,[ebx];"},
        {"test ebx,1000", "test ebx,1000;"},
        {"test [rax],ecx", "test [eax],ecx;"},
        {"mov dword ptr [rax],1000", "mov [eax],1000;"},
        {"mov rax,-1", "mov rax,-1;"},
        {"{store} mov eax,ebx", "mov eax,ebx;"},
        {"{load} mov eax,ebx", "mov eax,ebx;"},
        {"mov [rsp],edx", "mov [esp],edx;"},
        {"{disp32} mov eax,[rsp+8]", "mov eax,[esp+8];"},
        {"{disp32} mov eax,[rbp]", "mov eax,[ebp];"},
        {"mov eax,[rcx*4+rdx]", "mov eax,[edx+ecx*4];"},
        {"mov eax,[rcx*4]", "mov eax,[ecx*4];"},
        // an absolute address: SIB with neither base nor index
        {"mov eax,dword ptr ds:4096", "mov eax,[4096];"},
        {"movaps xmmword ptr ds:0x2000,xmm1", "movaps [8192],xmm1;"},
        {"mov eax,[rax*8+1000]", "mov eax,[eax*8+1000];"},
        {"mov eax,[rbx+rsi*2+1000]", "mov eax,[ebx+esi*2+1000];"},
        {"mov eax,[rbx+rsi]", "mov eax,[ebx+esi];"},
        {"{disp32} mov eax,[rbp+rsi]", "mov eax,[ebp+esi];"},
        {"mov eax,ds:[1000]", "mov eax,[1000];"},
        {"{disp32} mov eax,[rbp-8]", "mov eax,[ebp+-8];"},
        {"{load} mov rax,rbx", "mov rax,rbx;"},
        {"mov [rbx],rsi", "mov [ebx],rsi;"},
        {"{disp32} mov rax,[rbp+16]", "mov rax,[ebp+16];"},
        {"movabs rax,-2", "mov rax,-2;"},
        {"movabs rdi,0x123456789abcdef0", "mov rdi,1311768467463790320;"},
        {"mov cl,[rsi]", "mov cl,[esi];"},
        {"mov [rsi],cl", "mov [esi],cl;"},
        {"movsxd rax,ebx", "movsxd rax,rbx;"},
        {"movsxd rax,dword ptr [rcx]", "movsxd rax,[ecx];"},
        {"xchg ecx,ebx", "xchg ebx,ecx;"},
        {"xchg [rax],edx", "xchg edx,[eax];"},
        {"xchg rcx,rbx", "xchg rbx,rcx;"},
        {"inc ebx", "inc ebx;"},
        {"dec dword ptr [rax]", "dec [eax];"},
        {"mul ebx", "mul ebx;"},
        {"imul dword ptr [rcx]", "imul [ecx];"},
        {"idiv ecx", "idiv ecx;"},
        {"imul eax,ebx", "imul eax,ebx;"},
        {"imul edx,[rsi]", "imul edx,[esi];"},
        {"imul eax,ebx,1000", "imul eax,ebx,1000;"},
        {"imul eax,eax,-1000", "imul eax,eax,-1000;"},
        {"cdq", "cdq;"},
        {"ret", "ret;"},
        {"rdtsc", "rdtsc;"},
        {"shl eax,3", "shl eax,3;"},
        {"sal dword ptr [rax],31", "shl [eax],31;"},
        {"shr ebx,200", "shr ebx,200;"},
        {"sar ecx,7", "sar ecx,7;"},
        {"shl eax,cl", "shl eax,cl;"},
        {"shr dword ptr [rdx],cl", "shr [edx],cl;"},
        {"sar esi,cl", "sar esi,cl;"},
        {"push 1000", "push 1000;"},
        {"push rbp", "push rbp;"},
        {"push rax", "push rax;"},
        {"pop rdi", "pop rdi;"},
        {"pop rbp", "pop rbp;"},
        {"push qword ptr [rax]", "push [eax];"},
        {"{disp32} push qword ptr [rbp+8]", "push [ebp+8];"},
        {"pop qword ptr [rcx]", "pop [ecx];"},
        {"call rax", "call rax;"},
        {"call qword ptr [rbx]", "call [ebx];"},
        {"jmp rax", "jmp eax;"},
        {"jmp qword ptr [rdx]", "jmp [edx];"},
        {"call .-15", "call -20;"},
        {"{disp32} jmp .+21", "jmp 16;"},
        {"{disp32} jmp .", "jmp -5;"},
    });
}

TEST(DisassemblerGnuAs, ConditionalForms)
{
    CheckAgainstGnuAs({
        {"{disp32} jo .+22", "jo 16;"},
        {"{disp32} jno .+22", "jno 16;"},
        {"{disp32} jb .+22", "jc 16;"},
        {"{disp32} jnae .+22", "jc 16;"},
        {"{disp32} jnb .+22", "jae 16;"},
        {"{disp32} jz .+22", "je 16;"},
        {"{disp32} jnz .+22", "jne 16;"},
        {"{disp32} jna .+22", "jbe 16;"},
        {"{disp32} jnbe .+22", "ja 16;"},
        {"{disp32} js .-100", "js -106;"},
        {"{disp32} jns .+22", "jns 16;"},
        {"{disp32} jpe .+22", "jp 16;"},
        {"{disp32} jpo .+22", "jnp 16;"},
        {"{disp32} jnge .+22", "jl 16;"},
        {"{disp32} jnl .+22", "jge 16;"},
        {"{disp32} jng .+22", "jle 16;"},
        {"{disp32} jnle .+22", "jg 16;"},
        {"cmovo eax,ebx", "cmovo eax,ebx;"},
        {"cmovno eax,ebx", "cmovno eax,ebx;"},
        {"cmovc eax,ebx", "cmovb eax,ebx;"},
        {"cmovnb eax,ebx", "cmovae eax,ebx;"},
        {"cmovz ecx,[rdx]", "cmove ecx,[edx];"},
        {"cmovnz eax,ebx", "cmovne eax,ebx;"},
        {"cmovbe eax,ebx", "cmovna eax,ebx;"},
        {"cmovnbe eax,ebx", "cmova eax,ebx;"},
        {"cmovs eax,ebx", "cmovs eax,ebx;"},
        {"cmovns eax,ebx", "cmovns eax,ebx;"},
        {"cmovpe eax,ebx", "cmovp eax,ebx;"},
        {"cmovnp eax,ebx", "cmovpo eax,ebx;"},
        {"cmovnge eax,ebx", "cmovl eax,ebx;"},
        {"cmovge eax,ebx", "cmovnl eax,ebx;"},
        {"cmovng eax,ebx", "cmovle eax,ebx;"},
        {"cmovnle edi,esi", "cmovg edi,esi;"},
    });
}

TEST(DisassemblerGnuAs, SseForms)
{
    CheckAgainstGnuAs({
        {"movups xmm0,xmm1", "movups xmm0,xmm1;"},
        {"movups [rax],xmm2", "movups [eax],xmm2;"},
        {"movhlps xmm0,xmm1", "movhlps xmm0,xmm1;"},
        {"movlps xmm0,[rax]", "movlps xmm0,[eax];"},
        {"movlps [rcx],xmm3", "movlps [ecx],xmm3;"},
        {"unpcklps xmm4,xmm5", "unpcklps xmm4,xmm5;"},
        {"unpckhps xmm6,xmm7", "unpckhps xmm6,xmm7;"},
        {"movlhps xmm2,xmm3", "movlhps xmm2,xmm3;"},
        {"movhps xmm2,[rdx]", "movhps xmm2,[edx];"},
        {"movhps [rdx],xmm2", "movhps [edx],xmm2;"},
        {"movaps xmm0,xmm1", "movaps xmm0,xmm1;"},
        {"{disp32} movaps xmm1,[rbp+64]", "movaps xmm1,[ebp+64];"},
        {"{disp32} movaps [rbp+64],xmm1", "movaps [ebp+64],xmm1;"},
        {"{disp32} movaps xmm7,[rax+rcx*8+16]", "movaps xmm7,[eax+ecx*8+16];"},
        {"{disp32} movaps xmm0,[rbp+rax*4]", "movaps xmm0,[ebp+eax*4];"},
        {"ucomiss xmm0,xmm1", "ucomiss xmm0,xmm1;"},
        {"comiss xmm0,[rax]", "comiss xmm0,[eax];"},
        {"sqrtps xmm0,xmm1", "sqrtps xmm0,xmm1;"},
        {"rcpps xmm0,xmm1", "rcpps xmm0,xmm1;"},
        {"andps xmm0,xmm1", "andps xmm0,xmm1;"},
        {"andnps xmm0,xmm1", "andnps xmm0,xmm1;"},
        {"orps xmm0,xmm1", "orps xmm0,xmm1;"},
        {"xorps xmm0,xmm1", "xorps xmm0,xmm1;"},
        {"addps xmm0,xmm1", "addps xmm0,xmm1;"},
        {"mulps xmm0,[rbx]", "mulps xmm0,[ebx];"},
        {"cvtps2pd xmm0,xmm1", "cvtps2pd xmm0,xmm1;"},
        {"cvtdq2ps xmm0,xmm1", "cvtdq2ps xmm0,xmm1;"},
        {"subps xmm0,xmm1", "subps xmm0,xmm1;"},
        {"minps xmm0,xmm1", "minps xmm0,xmm1;"},
        {"divps xmm0,xmm1", "divps xmm0,xmm1;"},
        {"maxps xmm0,xmm1", "maxps xmm0,xmm1;"},
        {"cmpps xmm0,xmm1,5", "cmpps xmm0,xmm1,5;"},
        {"cmpnleps xmm0,xmm1", "cmpps xmm0,xmm1,6;"},
        {"cmpeqps xmm2,[rax]", "cmpps xmm2,[eax],0;"},
        {"shufps xmm0,xmm1,0xe4", "shufps xmm0,xmm1,228;"},
        {"movupd xmm0,xmm1", "movupd xmm0,xmm1;"},
        {"movupd [rax],xmm1", "movupd [eax],xmm1;"},
        {"movlpd xmm0,[rax]", "movlpd xmm0,[eax];"},
        {"movlpd [rax],xmm0", "movlpd [eax],xmm0;"},
        {"movhpd xmm0,[rax]", "movhpd xmm0,[eax];"},
        {"movhpd [rax],xmm0", "movhpd [eax],xmm0;"},
        {"movapd xmm0,xmm1", "movapd xmm0,xmm1;"},
        {"movapd [rsi],xmm1", "movapd [esi],xmm1;"},
        {"ucomisd xmm0,xmm1", "ucomisd xmm0,xmm1;"},
        {"comisd xmm0,xmm1", "comisd xmm0,xmm1;"},
        {"sqrtpd xmm0,xmm1", "sqrtpd xmm0,xmm1;"},
        {"andpd xmm0,xmm1", "andpd xmm0,xmm1;"},
        {"andnpd xmm0,xmm1", "andnpd xmm0,xmm1;"},
        {"orpd xmm0,xmm1", "orpd xmm0,xmm1;"},
        {"xorpd xmm0,xmm1", "xorpd xmm0,xmm1;"},
        {"addpd xmm0,xmm1", "addpd xmm0,xmm1;"},
        {"mulpd xmm0,xmm1", "mulpd xmm0,xmm1;"},
        {"cvtpd2ps xmm0,xmm1", "cvtpd2ps xmm0,xmm1;"},
        {"cvtps2dq xmm0,xmm1", "cvtps2dq xmm0,xmm1;"},
        {"subpd xmm0,xmm1", "subpd xmm0,xmm1;"},
        {"minpd xmm0,xmm1", "minpd xmm0,xmm1;"},
        {"divpd xmm0,xmm1", "divpd xmm0,xmm1;"},
        {"maxpd xmm0,xmm1", "maxpd xmm0,xmm1;"},
        {"pcmpgtd xmm0,xmm1", "pcmpgtd xmm0,xmm1;"},
        {"movd xmm1,eax", "movd xmm1,eax;"},
        {"movd xmm1,[rax]", "movd xmm1,[eax];"},
        {"psrld xmm2,3", "psrld xmm2,3;"},
        {"psrad xmm2,31", "psrad xmm2,31;"},
        {"pslld xmm2,3", "pslld xmm2,3;"},
        {"pcmpeqd xmm0,xmm1", "pcmpeqd xmm0,xmm1;"},
        {"movd eax,xmm1", "movd eax,xmm1;"},
        {"movd [rcx],xmm1", "movd [ecx],xmm1;"},
        {"cmppd xmm0,xmm1,7", "cmppd xmm0,xmm1,7;"},
        {"cmpltpd xmm0,xmm1", "cmppd xmm0,xmm1,1;"},
        {"shufpd xmm0,xmm1,1", "shufpd xmm0,xmm1,1;"},
        {"psrld xmm2,xmm3", "psrld xmm2,xmm3;"},
        {"psrad xmm2,xmm3", "psrad xmm2,xmm3;"},
        {"pslld xmm2,xmm3", "pslld xmm2,xmm3;"},
        {"pand xmm0,xmm1", "pand xmm0,xmm1;"},
        {"pandn xmm0,xmm1", "pandn xmm0,xmm1;"},
        {"por xmm0,xmm1", "por xmm0,xmm1;"},
        {"pxor xmm0,xmm1", "pxor xmm0,xmm1;"},
        {"cvttpd2dq xmm0,xmm1", "cvttpd2dq xmm0,xmm1;"},
        {"pmuludq xmm0,xmm1", "pmuludq xmm0,xmm1;"},
        {"psubd xmm0,xmm1", "psubd xmm0,xmm1;"},
        {"paddd xmm0,[rax]", "paddd xmm0,[eax];"},
        {"movsd xmm0,xmm1", "movsd xmm0,xmm1;"},
        {"movsd [rax],xmm1", "movsd [eax],xmm1;"},
        {"cvtsi2sd xmm0,eax", "cvtsi2sd xmm0,eax;"},
        {"cvtsi2sd xmm0,dword ptr [rax]", "cvtsi2sd xmm0,[eax];"},
        {"cvttsd2si eax,xmm0", "cvttsd2si eax,xmm0;"},
        {"cvtsd2si eax,xmm0", "cvtsd2si eax,xmm0;"},
        {"cvtsd2si ecx,[rax]", "cvtsd2si ecx,[eax];"},
        {"cvtsd2ss xmm0,xmm1", "cvtsd2ss xmm0,xmm1;"},
        {"cvtpd2dq xmm0,xmm1", "cvtpd2dq xmm0,xmm1;"},
        {"movss xmm0,xmm1", "movss xmm0,xmm1;"},
        {"movss [rax],xmm1", "movss [eax],xmm1;"},
        {"cvtsi2ss xmm0,ebx", "cvtsi2ss xmm0,ebx;"},
        {"cvttss2si eax,xmm0", "cvttss2si eax,xmm0;"},
        {"cvtss2si eax,xmm0", "cvtss2si eax,xmm0;"},
        {"cvtss2sd xmm0,xmm1", "cvtss2sd xmm0,xmm1;"},
        {"cvttps2dq xmm0,xmm1", "cvttps2dq xmm0,xmm1;"},
        {"cvtdq2pd xmm0,xmm1", "cvtdq2pd xmm0,xmm1;"},
    });
}

TEST(DisassemblerGnuAs, FpuForms)
{
    CheckAgainstGnuAs({
        {"fadd dword ptr [rax]", "fadd [eax];"},
        {"fmul dword ptr [rax]", "fmul [eax];"},
        {"fsub dword ptr [rax]", "fsub [eax];"},
        {"fsubr dword ptr [rax]", "fsubr [eax];"},
        {"fdiv dword ptr [rax]", "fdiv [eax];"},
        {"{disp32} fdivr dword ptr [rbp+32]", "fdivr [ebp+32];"},
        {"fadd st(0),st(3)", "fadd st(3);"},
        {"fmul st(0),st(1)", "fmul st(1);"},
        {"fsub st(0),st(2)", "fsub st(2);"},
        {"fsubr st(0),st(2)", "fsubr st(2);"},
        {"fdiv st(0),st(4)", "fdiv st(4);"},
        {"fdivr st(0),st(7)", "fdivr st(7);"},
        {"fadd st(3),st(0)", "fadd st(3),st(0);"},
        {"fmul st(3),st(0)", "fmul st(3),st(0);"},
        {"fsub st(1),st(0)", "fsub st(1),st(0);"},
        {"fsubr st(1),st(0)", "fsubr st(1),st(0);"},
        {"fdiv st(1),st(0)", "fdiv st(1),st(0);"},
        {"fdivr st(1),st(0)", "fdivr st(1),st(0);"},
        {"faddp st(1),st(0)", "faddp;"},
        {"faddp st(3),st(0)", "faddp st(3),st(0);"},
        {"fmulp st(1),st(0)", "fmulp;"},
        {"fmulp st(2),st(0)", "fmulp st(2),st(0);"},
        {"fsubp st(1),st(0)", "fsubp;"},
        {"fsubp st(2),st(0)", "fsubp st(2),st(0);"},
        {"fsubrp st(1),st(0)", "fsubrp;"},
        {"fdivp st(1),st(0)", "fdivp;"},
        {"fdivp st(5),st(0)", "fdivp st(5),st(0);"},
        {"fdivrp st(1),st(0)", "fdivrp;"},
        {"fdivrp st(6),st(0)", "fdivrp st(6),st(0);"},
        {"fadd qword ptr [rax]", "dfadd [eax];"},
        {"fmul qword ptr [rax]", "dfmul [eax];"},
        {"fsub qword ptr [rax]", "dfsub [eax];"},
        {"fsubr qword ptr [rax]", "dfsubr [eax];"},
        {"fdiv qword ptr [rax]", "dfdiv [eax];"},
        {"fdivr qword ptr [rax]", "dfdivr [eax];"},
        {"fiadd dword ptr [rax]", "fiadd [eax];"},
        {"fimul dword ptr [rax]", "fimul [eax];"},
        {"fisub dword ptr [rax]", "fisub [eax];"},
        {"fisubr dword ptr [rax]", "fisubr [eax];"},
        {"fidiv dword ptr [rax]", "fidiv [eax];"},
        {"fidivr dword ptr [rax]", "fidivr [eax];"},
        {"fld dword ptr [rax]", "fld [eax];"},
        {"fld st(3)", "fld st(3);"},
        {"fst dword ptr [rax]", "fst [eax];"},
        {"fstp dword ptr [rax]", "fstp [eax];"},
        {"{disp32} fld qword ptr [rbp+8]", "dfld [ebp+8];"},
        {"fst qword ptr [rax]", "dfst [eax];"},
        {"fstp qword ptr [rax]", "dfstp [eax];"},
        {"fst st(2)", "fst st(2);"},
        {"fstp st(2)", "fstp st(2);"},
        {"fild dword ptr [rax]", "fild [eax];"},
        {"fisttp dword ptr [rax]", "fisttp [eax];"},
        {"fist dword ptr [rax]", "fist [eax];"},
        {"fistp dword ptr [rax]", "fistp [eax];"},
        {"fcomi st(0),st(2)", "fcomi st(2);"},
        {"fucomi st(0),st(3)", "fucomi st(3);"},
        {"fcomip st(0),st(2)", "fcomip st(2);"},
        {"fucomip st(0),st(1)", "fucomip st(1);"},
        {"fxch st(3)", "fxch st(3);"},
        {"fxch st(0)", "fxch st(0);"},
        {"fxch", "fxch;"},
        {"f2xm1", "f2xm1;"},
        {"fyl2x", "fyl2x;"},
        {"fptan", "fptan;"},
        {"fxtract", "fxtract;"},
        {"fprem1", "fprem1;"},
        {"fprem", "fprem;"},
        {"fyl2xp1", "fyl2xp1;"},
        {"fsqrt", "fsqrt;"},
        {"fsincos", "fsincos;"},
        {"frndint", "frndint;"},
        {"fscale", "fscale;"},
        {"fsin", "fsin;"},
        {"fcos", "fcos;"},
        {"fld1", "fld1;"},
        {"fldl2t", "fldl2t;"},
        {"fldl2e", "fldl2e;"},
        {"fldpi", "fldpi;"},
        {"fldlg2", "fldlg2;"},
        {"fldln2", "fldln2;"},
        {"fldz", "fldz;"},
    });
}
