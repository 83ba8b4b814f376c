#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/Disassembler.h"
#include "asm/LoopReads.h"
#include "asm/StoreForwarding.h"
#include "tests/asm/GeneratedCodeRunner.h"

using namespace generated_code;

namespace {

// The listing loads the slot into a register with movups, as the rewrite does before a loop.
bool LoadsAhead(const CString& listing, const char* pszSlot)
{
    const std::string text = listing.GetString();
    const std::string slot = std::string(",[ebp+") + pszSlot + "]";
    for (size_t at = text.find("movups xmm"); at != std::string::npos; at = text.find("movups xmm", at + 1))
        if (text.compare(text.find(',', at), slot.size(), slot) == 0)
            return true;
    return false;
}

CString ListingOf(const std::vector<BYTE>& code) { return DisassembleCode(code.data(), static_cast<int>(code.size()), 0, 400); }

}  // namespace

// A loop of three passes that reads [rbp+4800] twice a pass and keeps a sum at [rbp+4816], loaded
// at the start of each pass and stored at its end.
TEST(LoopReads, SlotsAreKeptInRegistersOverALoop)
{
    const std::string kBody = "movaps xmm0,[rbp+4816];addps xmm0,[rbp+4800];mulps xmm0,[rbp+4800];";
    const std::string kEnd = "movaps [rbp+4816],xmm0;dec eax;jg top;";
    struct SCase {
        const char* pszName;
        std::string text;
        bool bKeeps4800, bKeeps4816;
    };
    const SCase cases[] = {
        {"slots read on every pass", "mov eax,3;top:" + kBody + kEnd, true, true},
        {"a loop inside a loop", "mov ecx,2;outer:mov eax,3;top:" + kBody + kEnd + "dec ecx;jg outer;", true, true},
        // Every register but xmm7 holds a value the code after the loop stores; the slot read most
        // takes it.
        {"the one register free", "mov eax,3;top:" + kBody + kEnd +
                                      "movaps [rbp+7008],xmm1;movaps [rbp+7024],xmm2;movaps [rbp+7040],xmm3;"
                                      "movaps [rbp+7056],xmm4;movaps [rbp+7072],xmm5;movaps [rbp+7088],xmm6;",
         true, false},
        {"a slot stored whole in the middle", "mov eax,3;top:" + kBody + "movaps [rbp+4800],xmm0;addps xmm0,[rbp+4800];" +
                                                  kEnd,
         true, true},
        {"a lane the loop writes", "mov eax,3;top:" + kBody + "movss [rbp+4808],xmm0;" + kEnd, false, true},
        {"an x87 store in the loop", "mov eax,3;top:" + kBody + "fld [rbp+6000];fstp [rbp+4804];" + kEnd, false, true},
        {"a store across two slots", "mov eax,3;top:" + kBody + "movups [rbp+4808],xmm0;" + kEnd, false, false},
        {"a store at a computed address", "mov eax,3;top:" + kBody + "movups [rbp+rax+4784],xmm0;" + kEnd, false,
         false},
        {"a branch from before into the loop", "mov eax,3;cmp ecx,0;je top;top:" + kBody + kEnd, false, false},
        {"no register the loop leaves alone",
         "mov eax,3;top:" + kBody + "addps xmm1,xmm2;addps xmm3,xmm4;addps xmm5,xmm6;addps xmm7,xmm0;" + kEnd +
             "movaps [rbp+7008],xmm1;movaps [rbp+7024],xmm3;movaps [rbp+7040],xmm5;movaps [rbp+7056],xmm7;",
         false, false},
        {"a change of the block register in the loop",
         "mov eax,3;top:" + kBody + "mov rdx,rbp;xchg rbp,rdx;movaps xmm1,[rbp+6000];xchg rbp,rdx;" + kEnd, false,
         false},
    };
    unsigned seed = 500;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        std::vector<BYTE> rewritten;
        const bool bAny = c.bKeeps4800 || c.bKeeps4816;
        EXPECT_EQ(KeepLoopReadsInRegisters(code.data(), static_cast<int>(code.size()), rewritten), bAny);
        if (!bAny) {
            EXPECT_TRUE(rewritten.empty());
            continue;
        }
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(LoadsAhead(listing, "4800"), c.bKeeps4800) << listing.GetString();
        EXPECT_EQ(LoadsAhead(listing, "4816"), c.bKeeps4816) << listing.GetString();
        EXPECT_EQ(listing.Find("<-ERROR->"), -1) << listing.GetString();
        ExpectSameOverRandomStates(code, rewritten, seed++, 200, 3);
    }
}

// The translator's loop over a constant and a variable its init stage sets, with the other rewrites
// in the engine's order around it: the same outputs and state frame after frame.
TEST(LoopReads, TranslatedLoopKeepsItsOutputsAndState)
{
    const char* const pszText = "streamin a; streamout out; float t, k;\r\nstage(0) { k = 0.5; }\r\n"
                                "loop(4) { t = t * k + a * 0.25; }\r\nout = t;\r\n";
    const std::vector<BYTE> original = BufferOfDsp(pszText);
    ASSERT_FALSE(original.empty());
    using RewriteFn = bool (*)(const BYTE*, int, std::vector<BYTE>&);
    std::vector<BYTE> code = original, next;
    bool bKept = false;
    for (RewriteFn rewrite : {ForwardStoredValues, DropOverwrittenStores, FoldRegisterMoves, KeepLoopReadsInRegisters,
                              DropUnneededSaves}) {
        if (!rewrite(code.data(), static_cast<int>(code.size()), next))
            continue;
        bKept = bKept || rewrite == KeepLoopReadsInRegisters;
        code = next;
    }
    EXPECT_TRUE(bKept) << ListingOf(code).GetString();
    ExpectSameOverRandomStates(original, code, 600, 200, 4);
}

// Random loops over a few slots and all eight registers, with stores of whole slots and of lanes
// inside and code before and after: the rewritten code must leave what the original leaves.
TEST(LoopReads, RandomLoopsLeaveTheSameState)
{
    std::mt19937 random(77);
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto reg = [&]() { return "xmm" + std::to_string(pick(8)); };
    auto slot = [&](int offset = 0) { return "[rbp+" + std::to_string(4800 + 16 * pick(6) + offset) + "]"; };
    auto straight = [&](int length) {
        std::string text;
        for (int n = 0; n < length; ++n) {
            switch (pick(8)) {
            case 0: case 1: text += "movaps " + reg() + "," + slot() + ";"; break;
            case 2: text += "movaps " + slot() + "," + reg() + ";"; break;
            case 3: text += "addps " + reg() + "," + slot() + ";"; break;
            case 4: text += "mulps " + reg() + "," + reg() + ";"; break;
            case 5: text += "cvttps2dq " + reg() + "," + slot() + ";"; break;
            case 6: text += "movss " + slot(4 * pick(4)) + "," + reg() + ";"; break;
            default: text += "shufps " + reg() + "," + slot() + "," + std::to_string(pick(256)) + ";"; break;
            }
        }
        return text;
    };
    int rewritten = 0;
    for (int program = 0; program < 200; ++program) {
        const std::string text = straight(pick(6)) + "mov eax," + std::to_string(1 + pick(4)) + ";top:" +
                                 straight(2 + pick(10)) + "dec eax;jg top;" + straight(pick(6));
        SCOPED_TRACE(text);
        const std::vector<BYTE> code = BufferOf(text);
        std::vector<BYTE> out;
        if (!KeepLoopReadsInRegisters(code.data(), static_cast<int>(code.size()), out))
            continue;
        ++rewritten;
        ExpectSameOverRandomStates(code, out, 700 + program, 20, 3);
        if (HasFailure())
            return;
    }
    EXPECT_GT(rewritten, 50);
}
