// Assembler text through the assembler and back through the disassembler: the listing text is the
// canonical form, and the canonical form assembles to the same bytes.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/AsmInstruction.h"
#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/Disassembler.h"

namespace {

struct SAssembled {
    bool bOk = false;
    std::vector<BYTE> bytes;   // section 1
};

SAssembled Assemble(const std::string& text, int target, const std::vector<std::pair<const char*, int>>& offsets = {})
{
    std::unique_ptr<CCodeModule> pModule(AssembleCode(text.c_str(), target));
    SAssembled result;
    result.bOk = !pModule->m_failed;
    for (const auto& [pszName, nOffset] : offsets)
        pModule->SetVariableOffset(pszName, nOffset);
    const BYTE* p = pModule->GetSectionData(1);
    result.bytes.assign(p, p + pModule->GetSectionSize(1));
    return result;
}

// Each instruction's text, one per line without the byte column; "" when a line failed to decode.
std::vector<std::string> ListInstructions(const std::vector<BYTE>& bytes)
{
    std::vector<std::string> texts;
    if (bytes.empty())
        return texts;
    const BYTE* p = bytes.data();
    const BYTE* pLast = p + bytes.size() - 1;
    while (p <= pLast) {
        CString text = DisassembleInstruction(p, pLast);
        texts.push_back(IsDisassemblyFailure(p, pLast) ? std::string() : std::string(text.GetString()));
    }
    return texts;
}

std::string Join(const std::vector<std::string>& texts)
{
    std::string all;
    for (const auto& text : texts)
        all += text;
    return all;
}

// Canonical texts the assembler language has no form for; they still list the right bytes. A
// negative displacement lists as "+-4", which is no signed displacement of the language.
bool IsListingOnlyText(const std::string& text)
{
    if (text.find("+-") != std::string::npos)
        return true;
    static const char* const kTexts[] = {"movsxd rax,rbx;", "movsxd rdx,rbx;"};
    for (const char* psz : kTexts)
        if (text == psz)
            return true;
    return false;
}

}  // namespace

// The canonical forms: aliases print under one name, variables as their place in the data block,
// labels as displacements, and forms that share an encoding as one text.
TEST(DisassemblerRoundTrip, PrintsCanonicalText)
{
    const struct {
        const char* pszSource;
        const char* pszCanonical;
        int target;
    } cases[] = {
        {"float x; movaps xmm0,x;", "movaps xmm0,[ebp+64];", 2},
        {"float x; movaps x,xmm1;", "movaps [ebp+64],xmm1;", 2},
        {"float x[4]; movss xmm0,x[2];", "movss xmm0,[ebp+72];", 2},
        {"float x[4]; movss xmm0,x[8 byte];", "movss xmm0,[ebp+72];", 2},
        {"double d[2]; movsd xmm0,d[1];", "movsd xmm0,[ebp+136];", 2},
        {"float x[4]; mov eax,x[ebx*4+4];", "mov eax,[ebp+ebx*4+80];", 2},
        {"float x; jmp x;", "jmp [ebp+64];", 2},
        {"float x; push x;", "push [ebp+64];", 2},
        {"float x; mov x,5;", "mov [ebp+64],5;", 2},
        {"float x; fld x;", "fld [ebp+64];", 2},
        {"float x; dfld x;", "dfld [ebp+64];", 2},
        {"mov eax,[rbp];", "mov eax,[ebp];", 2},
        {"mov eax,[esp];", "mov eax,[esp];", 2},
        {"mov eax,[eax-4];", "mov eax,[eax+-4];", 2},
        {"mov eax,[0x10+eax];", "mov eax,[eax+16];", 2},
        {"mov eax,[ecx*4+rdx];", "mov eax,[edx+ecx*4];", 2},
        {"mov eax,[4*ecx];", "mov eax,[ecx*4];", 2},
        {"fadd;", "faddp;", 2},
        {"fsub;", "fsubp;", 2},
        {"dfdivr;", "fdivrp;", 2},
        {"fadd st(0),st(2);", "fadd st(2);", 2},
        {"fsub st(1),st(0);", "fsub st(1),st(0);", 2},
        {"fsubp st(1),st(0);", "fsubp;", 2},
        {"dfld st(1);", "fld st(1);", 2},
        {"dfst st(1);", "fst st(1);", 2},
        {"fcomi st(0),st(1);", "fcomi st(1);", 2},
        {"fxch;", "fxch;", 2},
        {"fxch st(1);", "fxch;", 2},
        {"lab: jz lab;", "je -6;", 2},
        {"jz lab; lab:", "je 0;", 2},
        {"jnae lab; ret; lab:", "jc 1;ret;", 2},
        {"jnbe 16;", "ja 16;", 2},
        {"call lab; lab: ret;", "call 0;ret;", 2},
        {"cmovz eax,ebx;", "cmove eax,ebx;", 2},
        {"cmovnc eax,ebx;", "cmovae eax,ebx;", 2},
        {"cmovbe eax,ebx;", "cmovna eax,ebx;", 2},
        {"cmovnp eax,ebx;", "cmovpo eax,ebx;", 2},
        {"cmovge eax,ebx;", "cmovnl eax,ebx;", 2},
        {"cmpgtps xmm0,xmm1;", "cmpps xmm0,xmm1,6;", 2},
        {"cmpgtepd xmm0,xmm1;", "cmppd xmm0,xmm1,5;", 2},
        {"cmpunordps xmm0,xmm1;", "cmpps xmm0,xmm1,3;", 2},
        {"movlps xmm0,[eax];", "movlps xmm0,[eax];", 2},
        {"movhlps xmm0,xmm1;", "movhlps xmm0,xmm1;", 2},
        {"sal eax,cl;", "shl eax,cl;", 2},
        {"sal eax,4;", "shl eax,4;", 2},
        {"push ebx;", "push rbx;", 2},
        {"push 1;", "push 1;", 2},
        {"pop [eax];", "pop [eax];", 2},
        {"call rax;", "call rax;", 2},
        {"imul eax,10;", "imul eax,eax,10;", 2},
        {"mov rax,5;", "mov rax,5;", 2},
        {"mov rax,5;", "mov eax,5;", 1},
        {"add rax,rbx;", "add rax,rbx;", 2},
        {"add rax,rbx;", "add eax,ebx;", 1},
        {"add eax,5;", "add eax,5;", 2},
        {"mov cl,eax;", "mov cl,eax;", 2},
        {"mov eax,cl;", "mov eax,cl;", 2},
        {"xchg eax,ebx;", "xchg eax,ebx;", 2},
        {"xchg [esi],ebx;", "xchg ebx,[esi];", 2},
        {"movsxd rax,ebx;", "movsxd rax,rbx;", 2},
        {"cvtsd2si eax,xmm0;", "cvtsd2si eax,xmm0;", 2},
        {"pslld xmm2,3;", "pslld xmm2,3;", 2},
        {"mov rax,-1;", "mov rax,-1;", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszSource);
        SAssembled assembled = Assemble(c.pszSource, c.target, {{"x", 64}, {"d", 128}});
        ASSERT_TRUE(assembled.bOk);
        EXPECT_EQ(Join(ListInstructions(assembled.bytes)), c.pszCanonical);
        if (!IsListingOnlyText(c.pszCanonical)) {
            EXPECT_EQ(Assemble(c.pszCanonical, c.target).bytes, assembled.bytes);
        }
    }
}

namespace {

// Sample operands for each form, a register and a memory variant where the form has an r/m.
std::vector<std::string> SampleOperands(EAsmForm form)
{
    const std::string mem = "[ebx+ecx*4+64]";
    switch (form) {
    case operands_none: return {""};
    case operands_r32_rm32: return {" edx,ebx", " edx," + mem};
    case operands_rm32_r32: return {" ebx,edx", " " + mem + ",edx"};
    case operands_rm32_cl: return {" ebx,cl", " " + mem + ",cl"};
    case operands_cl_rm32: return {" cl,ebx", " cl," + mem};
    case operands_r32_imm32: return {" edx,-1000"};
    case operands_rm32_imm8: return {" ebx,200", " " + mem + ",7"};
    case operands_rm32_imm32: return {" ebx,1000", " " + mem + ",-1000"};
    case operands_r32_rm32_imm32: return {" edx,ebx,1000", " edx," + mem + ",-7"};
    case operands_r64_rm64: return {" rdx,rbx", " rdx," + mem};
    case operands_rm64_r64: return {" rbx,rdx", " " + mem + ",rdx"};
    case operands_r64_imm64: return {" rdx,-2", " rdx,4886718345"};
    case operands_rm64_imm32: return {" rbx,1000", " " + mem + ",-1000"};
    case operands_r64_rm32: return {" rdx,ebx", " rdx," + mem};
    case operands_r_rm: return {" edx,ebx", " rdx," + mem};
    case operands_rm_r: return {" ebx,edx", " " + mem + ",edx"};
    case operands_rm_imm32: return {" ebx,1000", " " + mem + ",-1000"};
    case operands_rm: return {" rbx", " " + mem};
    case operands_rm32: return {" ebx", " " + mem};
    case operands_m: return {" " + mem};
    case operands_imm32: return {" 1000"};
    case operands_label: return {" lab; ret; lab:"};   // the caller adds no ";"
    case operands_sti: return {" st(3)"};
    case operands_st0_sti: return {" st(0),st(3)"};
    case operands_sti_st0: return {" st(3),st(0)"};
    case operands_xmm_xmm: return {" xmm2,xmm5"};
    case operands_xmm_m: return {" xmm2," + mem};
    case operands_m_xmm: return {" " + mem + ",xmm2"};
    case operands_xmm_xmmm: return {" xmm2,xmm5", " xmm2," + mem};
    case operands_xmmm_xmm: return {" xmm5,xmm2", " " + mem + ",xmm2"};
    case operands_xmm_rm32: return {" xmm2,ebx", " xmm2," + mem};
    case operands_rm32_xmm: return {" ebx,xmm2", " " + mem + ",xmm2"};
    case operands_r32_xmmm: return {" edx,xmm5", " edx," + mem};
    case operands_xmm_imm8: return {" xmm2,200"};
    case operands_xmm_xmmm_pred: return {" xmm2,xmm5,5", " xmm2," + mem + ",7"};
    case operands_xmm_xmmm_imm8: return {" xmm2,xmm5,200", " xmm2," + mem + ",1"};
    case kAsmFormCount: break;
    }
    return {};
}

}  // namespace

// Every row of every mnemonic, in both targets: what the assembler emits decodes without error,
// and the listing assembles back to the same bytes.
TEST(DisassemblerRoundTrip, EveryEncoderRowListsAndReassembles)
{
    int nCount = 0;
    const char* const* ppNames = GetMnemonicNames(&nCount);
    ASSERT_GT(nCount, 0);
    for (int target : {2, 1}) {
        for (int i = 0; i < nCount; ++i) {
            std::string mnemonic = ppNames[i];
            SAsmMnemonic rows = FindMnemonic(mnemonic.data(), mnemonic.data() + mnemonic.size(), target == 2);
            for (int r = 0; r < rows.nRows; ++r) {
                for (const std::string& operands : SampleOperands(rows.pRows[r].form)) {
                    std::string source = mnemonic + operands;
                    if (rows.pRows[r].form != operands_label)
                        source += ";";
                    SCOPED_TRACE("target " + std::to_string(target) + ": " + source);
                    SAssembled assembled = Assemble(source, target);
                    // A sample another form of the mnemonic takes first still exercises some row.
                    if (!assembled.bOk) {
                        ADD_FAILURE() << "does not assemble";
                        continue;
                    }
                    std::vector<std::string> texts = ListInstructions(assembled.bytes);
                    std::string listing = Join(texts);
                    ASSERT_FALSE(texts.empty());
                    bool bDecoded = true;
                    for (const auto& text : texts)
                        bDecoded = bDecoded && !text.empty();
                    EXPECT_TRUE(bDecoded) << listing;
                    if (!bDecoded || IsListingOnlyText(listing))
                        continue;
                    SAssembled again = Assemble(listing, target);
                    EXPECT_TRUE(again.bOk) << listing;
                    EXPECT_EQ(again.bytes, assembled.bytes) << listing;
                }
            }
        }
    }
}
