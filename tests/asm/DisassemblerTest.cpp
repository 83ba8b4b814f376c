#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/Disassembler.h"
#include "asm/Literals.h"

namespace {

const char kErrorHead[] = "\r\n<-ERROR->\r\n";

struct SInstructionCase {
    std::vector<BYTE> bytes;
    const char* pszText;   // nullptr: the error block
    int nConsumed;         // bytes the cursor moves; -1: left 10 past the last byte
};

void CheckInstruction(const SInstructionCase& c)
{
    SCOPED_TRACE(c.pszText ? c.pszText : "error block");
    const BYTE* pStart = c.bytes.data();
    const BYTE* pLast = pStart + c.bytes.size() - 1;
    const BYTE* p = pStart;
    CString text = DisassembleInstruction(p, pLast);
    if (c.pszText)
        EXPECT_EQ(text, CString(c.pszText));
    else
        EXPECT_EQ(text.Left(static_cast<int>(sizeof kErrorHead) - 1), CString(kErrorHead)) << text.GetString();
    if (c.nConsumed < 0) {
        EXPECT_EQ(p, pLast + 10);
        EXPECT_TRUE(IsDisassemblyFailure(p, pLast));
    } else {
        EXPECT_EQ(p - pStart, c.nConsumed);
        EXPECT_FALSE(IsDisassemblyFailure(p, pLast));
    }
}

}  // namespace

// Forms whose text depends on details GNU as cannot be made to emit, or that the tables single out.
TEST(Disassembler, DecodesSpecialForms)
{
    const SInstructionCase cases[] = {
        // The reg field prints 64-bit after REX.W, the memory base stays 32-bit.
        {{0x48, 0x8B, 0x85, 0x10, 0x00, 0x00, 0x00}, "mov rax,[ebp+16];", 7},
        {{0x8A, 0x0E}, "mov cl,[esi];", 2},
        {{0x88, 0x0E}, "mov [esi],cl;", 2},
        // The reg field of the byte moves is not looked at.
        {{0x88, 0xD8}, "mov eax,cl;", 2},
        // Calls and jumps print the displacement, not the target.
        {{0xE8, 0xEC, 0xFF, 0xFF, 0xFF}, "call -20;", 5},
        {{0x0F, 0x8F, 0x00, 0x00, 0x00, 0x80}, "jg -2147483648;", 6},
        // A byte displacement is not read: the instruction comes out one byte short.
        {{0x8B, 0x40, 0x08}, "mov eax,[eax];", 2},
        {{0x8B, 0x85, 0xF0, 0xFF, 0xFF, 0xFF}, "mov eax,[ebp+-16];", 6},
        {{0x8B, 0x04, 0x8D, 0x00, 0x00, 0x00, 0x00}, "mov eax,[ecx*4];", 7},
        {{0x8B, 0x05, 0x00, 0x00, 0x00, 0x00}, "mov eax,;", 6},
        {{0x8B, 0x84, 0x24, 0x08, 0x00, 0x00, 0x00}, "mov eax,[esp+8];", 7},
        // The element loads of split reloads.
        {{0x66, 0x0F, 0x3A, 0x21, 0x9D, 0xA4, 0x32, 0x00, 0x00, 0x10}, "insertps xmm3,[ebp+12964],16;", 10},
        {{0x66, 0x0F, 0x3A, 0x16, 0xE0, 0x03}, "pextrd eax,xmm4,3;", 6},
        {{0x66, 0x0F, 0x3A, 0x22, 0xC1, 0x00}, nullptr, -1},
        // B8+r always carries eight bytes.
        {{0xB9, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "mov rcx,-2;", 9},
        // Several REX.W prefixes: each is skipped.
        {{0x48, 0x4F, 0x03, 0xC3}, "add rax,rbx;", 4},
        // Operand bytes that run out print in place.
        {{0xE8, 0xEC, 0xFF}, "call <-ERROR->;", -1},
        {{0x8B}, "mov <-ERROR->,<-ERROR->;", -1},
        {{0x8B, 0x85, 0x10, 0x00}, "mov eax,<-ERROR->;", -1},
        {{0x8B, 0x04}, "mov eax,<-ERROR->;", -1},
        {{0x48, 0xB8, 0x01, 0x02}, "mov rax,<-ERROR->;", -1},
        {{0xC1, 0xE0}, "shl eax,<-ERROR->;", -1},
        {{0x69, 0xC3, 0x01}, "imul eax,ebx,<-ERROR->;", -1},
        {{0x0F, 0xC2, 0xC1}, "cmpps xmm0,xmm1,<-ERROR->;", -1},
        {{0xD9, 0x85, 0x00}, "fld <-ERROR->;", -1},
        // Unlisted bytes and combinations.
        {{0x40, 0x8B, 0xC0}, nullptr, -1},
        {{0x47, 0x8B, 0xC0}, nullptr, -1},
        {{0x66, 0x90}, nullptr, -1},
        {{0x66, 0x48, 0x0F, 0x28, 0xC1}, nullptr, -1},
        {{0xF3, 0x0F, 0x58, 0xC1}, nullptr, -1},
        {{0xF2, 0x0F, 0x5B, 0xC1}, nullptr, -1},
        {{0x66, 0x0F, 0x72, 0xC2, 0x03}, nullptr, -1},
        {{0x0F, 0x0B}, nullptr, -1},
        {{0x0F}, nullptr, -1},
        {{0x66, 0x0F}, nullptr, -1},
        {{0x48}, nullptr, -1},
        {{0x83, 0xC0, 0x05}, nullptr, -1},
        {{0x81}, nullptr, -1},
        {{0x81, 0xD0, 0x05, 0x00, 0x00, 0x00}, nullptr, -1},
        {{0x8F, 0xC8}, nullptr, -1},
        {{0xC1, 0xF0, 0x03}, nullptr, -1},
        {{0xC7, 0xC8, 0x00, 0x00, 0x00, 0x00}, nullptr, -1},
        {{0xD3, 0xC0}, nullptr, -1},
        {{0xF7, 0xD0}, nullptr, -1},
        {{0xFF, 0xD8}, nullptr, -1},
        {{0x90}, nullptr, -1},
        {{0xD8, 0xD1}, nullptr, -1},
        {{0xD9, 0xE0}, nullptr, -1},
        {{0xD9, 0xF3}, nullptr, -1},
        {{0xD9, 0xF6}, nullptr, -1},
        {{0xD9, 0x08}, nullptr, -1},
        {{0xDA, 0x10}, nullptr, -1},
        {{0xDB, 0x20}, nullptr, -1},
        {{0xDC, 0xD0}, nullptr, -1},
        {{0xDD, 0x08}, nullptr, -1},
        {{0xDE, 0x00}, nullptr, -1},
        {{0xDE, 0xD9}, nullptr, -1},
        {{0xDF, 0xC0}, nullptr, -1},
        {{0xDF, 0x00}, nullptr, -1},
    };
    for (const auto& c : cases)
        CheckInstruction(c);
}

// Rows the encoder never emits but the tables still name, printed as the tables say.
TEST(Disassembler, DecodesRegisterFormsOfTheFpuTables)
{
    const SInstructionCase cases[] = {
        {{0xD9, 0xC3}, "fld st(3);", 2},
        {{0xD9, 0xD1}, "fst st(1);", 2},
        {{0xD9, 0xDA}, "fstp st(2);", 2},
        {{0xDA, 0xC1}, "fiadd st(1);", 2},
        {{0xDB, 0xC2}, "fild st(2);", 2},
        {{0xDD, 0xC0}, "dfld st(0);", 2},
        {{0xD8, 0xE3}, "fsub st(3);", 2},
        {{0xDC, 0xE3}, "fsubr st(3),st(0);", 2},
        {{0xDE, 0xE1}, "fsubrp;", 2},
        {{0xDE, 0xE2}, "fsubrp st(2),st(0);", 2},
    };
    for (const auto& c : cases)
        CheckInstruction(c);
}

TEST(Disassembler, ErrorBlockShowsTheBytesFromTheInstructionStart)
{
    const BYTE bytes[] = {0x40, 0x8B, 0xC0};
    const BYTE* p = bytes;
    EXPECT_EQ(DisassembleInstruction(p, bytes + 2), CString("\r\n<-ERROR->\r\n40 8b c0 \r\n\r\n\r\n\r\n\r\n"));

    // Ten bytes a row, five rows at most.
    std::vector<BYTE> many(60);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<BYTE>(0x90 + i);
    many[0] = 0x0F;
    many[1] = 0xFF;
    std::string expected = kErrorHead;
    for (int row = 0; row < 5; ++row) {
        for (int i = 0; i < 10; ++i) {
            char sz[8];
            snprintf(sz, sizeof sz, "%02x ", many[row * 10 + i]);
            expected += sz;
        }
        expected += "\r\n";
    }
    p = many.data();
    EXPECT_EQ(DisassembleInstruction(p, &many.back()), CString(expected));
}

TEST(Disassembler, RexFlagLastsOneInstruction)
{
    SetRexWFlag(false);
    const BYTE bytes[] = {0x48, 0x8B, 0xC3, 0x8B, 0xC3};
    const BYTE* p = bytes;
    EXPECT_EQ(DisassembleInstruction(p, bytes + 4), CString("mov rax,rbx;"));
    EXPECT_FALSE(IsRexWFlagSet());
    EXPECT_EQ(DisassembleInstruction(p, bytes + 4), CString("mov eax,ebx;"));

    // A listing starts with the flag cleared, whatever it was.
    SetRexWFlag(true);
    EXPECT_EQ(DisassembleCode(bytes + 3, 2, 0, 400), CString("mov eax,ebx;                  \t// 8b c3\r\n"));
    EXPECT_FALSE(IsRexWFlagSet());
}

TEST(Disassembler, ListsCode)
{
    const std::string movaps = "movaps xmm0,xmm1;             \t// 0f 28 c1\r\n";
    const std::string ret = "ret;                          \t// c3\r\n";
    const std::string error40 = std::string(kErrorHead) + "40 8b c0 \r\n\r\n\r\n\r\n\r\n\r\n";
    const struct {
        std::vector<BYTE> bytes;
        int nStart;
        int nLimit;
        std::string expected;
    } cases[] = {
        {{0x0F, 0x28, 0xC1, 0xC3}, 0, 400, movaps + ret},
        {{0x0F, 0x28, 0xC1, 0xC3}, 0, 1, movaps + "// there are 1 more machine codes\r\n"},
        {{0x0F, 0x28, 0xC1, 0xC3}, 0, 0, "// there are 4 more machine codes\r\n"},
        // Instructions before the start are walked over but neither listed nor counted.
        {{0x0F, 0x28, 0xC1, 0xC3}, 3, 400, ret},
        {{0x0F, 0x28, 0xC1, 0xC3, 0xC3}, 3, 1, ret + "// there are 1 more machine codes\r\n"},
        // A start inside an instruction lists from the next boundary.
        {{0x0F, 0x28, 0xC1, 0xC3}, 1, 400, ret},
        {{0x0F, 0x28, 0xC1, 0xC3}, 4, 400, ""},
        // An error ends the listing, even before the start and even at the limit.
        {{0xC3, 0x40, 0x8B, 0xC0}, 0, 400, ret + error40},
        {{0xC3, 0x40, 0x8B, 0xC0}, 0, 2, ret + error40},
        {{0x40, 0x8B, 0xC0, 0xC3}, 3, 400, std::string(kErrorHead) + "40 8b c0 c3 \r\n\r\n\r\n\r\n\r\n\r\n"},
        {{0xE8, 0x01}, 0, 400, "call <-ERROR->;\r\n"},
        {{}, 0, 400, ""},
        // The prefix of mov rbp,rdx does not reach the next line.
        {{0x48, 0x89, 0xD5, 0x8B, 0xC1}, 0, 400,
         "mov rbp,rdx;                  \t// 48 89 d5\r\nmov eax,ecx;                  \t// 8b c1\r\n"},
        // B8+r is the encoder's 64-bit move: eight immediate bytes and the 64-bit name, prefix or not.
        {{0x48, 0x89, 0xD5, 0xB8, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0xC3}, 0, 400,
         "mov rbp,rdx;                  \t// 48 89 d5\r\n"
         "mov rax,1065353216;           \t// b8 00 00 80 3f 00 00 00 00\r\n" + ret},
        // Memory bases print with their 32-bit names; addss is not among the encoder's forms.
        {{0x0F, 0x29, 0xB5, 0x70, 0x10, 0x00, 0x00, 0xF3, 0x0F, 0x58, 0xC1}, 0, 400,
         "movaps [ebp+4208],xmm6;       \t// 0f 29 b5 70 10 00 00\r\n" + std::string(kErrorHead) +
             "f3 0f 58 c1 \r\n\r\n\r\n\r\n\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DisassembleCode(c.bytes.data(), static_cast<int>(c.bytes.size()), c.nStart, c.nLimit),
                  CString(c.expected));
    }
}

TEST(Disassembler, TextsLongerThanTheColumnAreNotCut)
{
    const BYTE bytes[] = {0x0F, 0xC2, 0x85, 0x00, 0x00, 0x00, 0x80, 0xFF};
    EXPECT_EQ(DisassembleCode(bytes, 8, 0, 400),
              CString("cmpps xmm0,[ebp+-2147483648],255;\t// 0f c2 85 00 00 00 80 ff\r\n"));
}
