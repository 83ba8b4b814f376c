#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/CodeModule.h"
#include "asm/CodeRewriting.h"
#include "asm/Disassembler.h"
#include "asm/FixedSlots.h"
#include "asm/SelectShortening.h"
#include "dsp/DspTranslator.h"
#include "tests/asm/GeneratedCodeRunner.h"

using namespace generated_code;

namespace {

int InstructionCount(const std::vector<BYTE>& code)
{
    CodeRewriting::CCodeListing listing;
    EXPECT_TRUE(listing.Decode(code.data(), static_cast<int>(code.size())));
    return listing.GetCount();
}

SFixedSlot Slot(int32_t disp, uint32_t lane)
{
    SFixedSlot slot{disp, {}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(slot.bytes + 4 * i, &lane, 4);
    return slot;
}

// The rewritten code, or the code itself when there was nothing to change; it must leave the same
// bytes as the original from random states with the constants in place.
std::vector<BYTE> ExpectSameWhenShortened(const std::vector<BYTE>& code, const std::vector<SFixedSlot>& fixed,
                                          unsigned seed)
{
    std::vector<BYTE> rewritten;
    if (!ShortenSelects(code.data(), static_cast<int>(code.size()), fixed, rewritten))
        return code;
    const CString listing = DisassembleCode(rewritten.data(), static_cast<int>(rewritten.size()), 0, 400);
    EXPECT_EQ(listing.Find("<-ERROR->"), -1) << listing.GetString();
    ExpectSameOverRandomStates(code, rewritten, seed, 200, 3, fixed);
    return rewritten;
}

}  // namespace

// The translator's conditionals of every kind: the float select of a comparison's result, a
// condition and values in variables, a value in a register, ints, and doubles by halves.
TEST(SelectShortening, TranslatedConditionalsLeaveTheSameState)
{
    struct SCase {
        const char* pszName;
        const char* pszStatement;
        int nShorter;   // instructions fewer
    };
    const SCase cases[] = {
        {"a wrap by a comparison", "p = (p >= 1) ? p - 1 : p;", 2},
        {"a condition and both values in variables", "p = a ? p : q;", 1},
        {"the false value in a register", "p = a ? 1 : q + a;", 1},
        {"ints chosen by an int comparison", "i = (i > 3) ? i - 3 : i + 1;", 1},
        {"doubles by a comparison", "d = (d > e) ? d - e : e;", 4},
        {"doubles by a condition in a variable", "e = a ? d : e;", 2},
    };
    unsigned seed = 10;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string text = std::string("streamin a; streamout out; float p, q; int i; double d, e;\r\n") +
                                 c.pszStatement + "\r\nout = p + q + i + d + e;\r\n";
        std::vector<SFixedSlot> fixed;
        const std::vector<BYTE> code = BufferOfDsp(text.c_str(), &fixed);
        ASSERT_FALSE(code.empty());
        const std::vector<BYTE> rewritten = ExpectSameWhenShortened(code, fixed, seed++);
        EXPECT_EQ(InstructionCount(code) - InstructionCount(rewritten), c.nShorter);
    }
}

// By hand, with all ones at 6000, zeros at 6016 and halves at 6032.
TEST(SelectShortening, OnlyKnownConstantsAndUntouchedMasksAreTaken)
{
    const std::vector<SFixedSlot> fixed = {Slot(6000, 0xFFFFFFFFu), Slot(6016, 0), Slot(6032, 0x3F000000u)};
    const std::string kMask = "movaps xmm0,[rbp+4800];cmpps xmm0,[rbp+4816],2;";
    struct SCase {
        const char* pszName;
        std::string text;
        int nShorter;
    };
    const SCase cases[] = {
        {"the test of a mask just made", kMask + "movaps xmm1,[rbp+4864];cmpps xmm0,[rbp+6016],0;"
                                                 "movaps [rbp+4848],xmm0;movaps [rbp+4880],xmm1;", 1},
        {"an integer test of a mask", kMask + "pcmpeqd xmm0,[rbp+6016];movaps [rbp+4848],xmm0;", 1},
        {"a mask read before its test", kMask + "movaps [rbp+4832],xmm0;cmpps xmm0,[rbp+6016],0;"
                                                "movaps [rbp+4848],xmm0;", 0},
        {"a way in before the test", kMask + "cmp ecx,0;je in;in:cmpps xmm0,[rbp+6016],0;movaps [rbp+4848],xmm0;", 0},
        {"a test against other than zeros", kMask + "cmpps xmm0,[rbp+6032],0;movaps [rbp+4848],xmm0;", 0},
        {"a complement and an and", "movaps xmm1,[rbp+4800];xorps xmm1,[rbp+6000];andps xmm1,[rbp+4816];"
                                    "movaps [rbp+4832],xmm1;", 1},
        {"a complement of a condition", "movaps xmm2,[rbp+6000];xorps xmm2,xmm0;andps xmm2,[rbp+4800];"
                                        "movaps [rbp+4816],xmm2;", 1},
        {"an and of the register itself", "movaps xmm1,[rbp+4800];xorps xmm1,[rbp+6000];andps xmm1,xmm1;"
                                          "movaps [rbp+4832],xmm1;", 0},
        {"a slot that is not all ones", "movaps xmm1,[rbp+4800];xorps xmm1,[rbp+6032];andps xmm1,[rbp+4816];"
                                        "movaps [rbp+4832],xmm1;", 0},
        {"a constant the code writes", "movaps [rbp+6000],xmm3;movaps xmm1,[rbp+4800];xorps xmm1,[rbp+6000];"
                                       "andps xmm1,[rbp+4816];movaps [rbp+4832],xmm1;", 0},
        // rbp then points 16 bytes on, where the slot holds something else.
        {"another block", "mov rdx,rbp;mov eax,16;add rdx,rax;xchg rbp,rdx;movaps xmm1,[rbp+4800];"
                          "xorps xmm1,[rbp+6000];andps xmm1,[rbp+4816];movaps [rbp+4832],xmm1;xchg rbp,rdx;", 0},
    };
    unsigned seed = 40;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = ExpectSameWhenShortened(code, fixed, seed++);
        EXPECT_EQ(InstructionCount(code) - InstructionCount(rewritten), c.nShorter);
    }
    std::vector<BYTE> out;
    const std::vector<BYTE> code = BufferOf("movaps xmm1,[rbp+4800];xorps xmm1,[rbp+6000];andps xmm1,[rbp+4816];");
    EXPECT_FALSE(ShortenSelects(code.data(), static_cast<int>(code.size()), {}, out));
    EXPECT_FALSE(ShortenSelects(nullptr, 0, fixed, out));
    EXPECT_TRUE(out.empty());
}

// Only what the code never writes and nothing else feeds is a constant: not the stream input or
// output, not a variable a stage writes.
TEST(SelectShortening, ConstantsAreTheModulesUnwrittenValues)
{
    std::unique_ptr<CCodeModule> pModule(AssembleCode(
        TranslateDspCode("streamin a; streamout out; float p, k; stage(0) { p = 2; }\r\nout = a ? p * 3 : k;\r\n"),
        ARCH_X86_64));
    ASSERT_TRUE(pModule && !pModule->m_failed);
    int offset = 8192;
    for (CVar* pVar : pModule->m_variables) {
        pModule->SetVariableOffset(pVar->m_name, offset);
        offset += 32;
    }
    std::vector<SFixedSlot> fixed;
    CollectFixedSlots(pModule.get(), 8192, fixed);
    for (const char* pszName : {"a", "out", "p"})
        EXPECT_EQ(FindFixedSlot(fixed, pModule->FindVariable(pszName)->m_offset), nullptr) << pszName;
    const SFixedSlot* pK = FindFixedSlot(fixed, pModule->FindVariable("k")->m_offset);
    ASSERT_NE(pK, nullptr);
    EXPECT_EQ(std::vector<BYTE>(pK->bytes, pK->bytes + 16), std::vector<BYTE>(16, 0));
    // The constant 3, and placed below the given offset, nothing.
    float three = 0;
    for (const SFixedSlot& slot : fixed)
        if (std::memcmp(slot.bytes, "\0\0\x40\x40", 4) == 0)
            std::memcpy(&three, slot.bytes, 4);
    EXPECT_EQ(three, 3.0f);
    fixed.clear();
    CollectFixedSlots(pModule.get(), offset, fixed);
    EXPECT_TRUE(fixed.empty());
}
