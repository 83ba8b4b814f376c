#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/Disassembler.h"
#include "asm/ReloadSplitting.h"
#include "asm/SelectShortening.h"
#include "asm/StoreForwarding.h"
#include "tests/asm/GeneratedCodeRunner.h"

using namespace generated_code;

namespace {

using RewriteFn = bool (*)(const BYTE*, int, std::vector<BYTE>&);

// The code as the rewrite leaves it: itself when there was nothing to change.
std::vector<BYTE> RewrittenOrSame(RewriteFn rewrite, const std::vector<BYTE>& code)
{
    std::vector<BYTE> rewritten;
    return rewrite(code.data(), static_cast<int>(code.size()), rewritten) ? rewritten : code;
}

CString ListingOf(const std::vector<BYTE>& code)
{
    return DisassembleCode(code.data(), static_cast<int>(code.size()), 0, 400);
}

// Every text below runs in both versions over random blocks and frames and must leave the same
// bytes; the listing of the rewritten code must still decode.
void ExpectSameResults(const std::vector<BYTE>& code, const std::vector<BYTE>& rewritten, unsigned seed)
{
    const CString listing = ListingOf(rewritten);
    EXPECT_EQ(listing.Find("<-ERROR->"), -1) << listing.GetString();
    ExpectSameOverRandomStates(code, rewritten, seed);
    for (long counter : {0L, 5L})
        EXPECT_EQ(BlockAfter(rewritten, counter, RegisterSet(-3.5f)), BlockAfter(code, counter, RegisterSet(-3.5f)));
}

}  // namespace

TEST(StoreForwarding, HeldValuesComeFromRegisters)
{
    struct SCase {
        const char* pszName;
        std::string text;
        int nLoadsLeft;   // loads of [rbp+4800] left in the rewritten code
    };
    const SCase cases[] = {
        {"an operation reads the register it stored",
         "movaps xmm0,[rbp+6000];addps xmm0,[rbp+6016];movaps [rbp+4800],xmm0;cvttps2dq xmm0,[rbp+4800];"
         "movaps [rbp+4816],xmm0;",
         0},
        {"a load into another register becomes a move",
         "movaps xmm1,[rbp+6000];movaps [rbp+4800],xmm1;movaps xmm0,[rbp+4800];mulps xmm0,[rbp+4800];"
         "movaps [rbp+4816],xmm0;",
         0},
        {"a load into the register that holds the value goes",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;movaps xmm0,[rbp+4800];shufps xmm0,[rbp+4800],27;"
         "movaps [rbp+4816],xmm0;",
         0},
        {"a loaded value is read again from its register",
         "movaps xmm2,[rbp+4800];movaps xmm0,[rbp+6016];addps xmm0,[rbp+4800];movaps [rbp+4816],xmm0;"
         "movaps [rbp+4832],xmm2;",
         1},
        {"a copy of the register holds it too",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;movaps xmm3,xmm0;movaps xmm0,[rbp+6016];"
         "subps xmm0,[rbp+4800];movaps [rbp+4816],xmm0;",
         0},
        {"a free register keeps a copy of a value written over",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;addps xmm0,xmm0;movaps xmm1,[rbp+4800];"
         "movaps [rbp+4816],xmm1;movaps [rbp+4832],xmm0;",
         0},
        // Every register is read after the store, the caller's xmm2 to xmm7 as they came.
        // Every other register holds a slot, but none that is loaded again: one of them takes the copy.
        {"a register whose slots are not loaded again keeps a copy",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;movaps xmm1,[rbp+6016];movaps [rbp+7008],xmm1;"
         "movaps xmm2,[rbp+6032];movaps [rbp+7024],xmm2;movaps xmm3,[rbp+6048];movaps [rbp+7040],xmm3;"
         "movaps xmm4,[rbp+6064];movaps [rbp+7056],xmm4;movaps xmm5,[rbp+6080];movaps [rbp+7072],xmm5;"
         "movaps xmm6,[rbp+6096];movaps [rbp+7088],xmm6;movaps xmm7,[rbp+6112];movaps [rbp+7104],xmm7;"
         "addps xmm0,xmm0;movaps xmm1,[rbp+4800];movaps [rbp+4816],xmm1;movaps [rbp+4832],xmm0;",
         0},
        // The only register free after the add is the one it now reads its operand from.
        {"the register an operation now reads keeps no copy",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;movaps xmm3,[rbp+6016];addps xmm0,[rbp+6016];"
         "addps xmm1,[rbp+4800];movaps [rbp+7008],xmm0;movaps [rbp+7024],xmm1;movaps [rbp+7040],xmm2;"
         "movaps [rbp+7072],xmm4;movaps [rbp+7088],xmm5;movaps [rbp+7104],xmm6;movaps [rbp+7120],xmm7;",
         1},
        {"without a free register the load stays",
         "movaps xmm0,[rbp+6000];movaps xmm1,[rbp+6016];movaps [rbp+4800],xmm0;addps xmm0,xmm0;"
         "addps xmm1,[rbp+4800];movaps [rbp+7008],xmm0;movaps [rbp+7024],xmm1;movaps [rbp+7040],xmm2;"
         "movaps [rbp+7056],xmm3;movaps [rbp+7072],xmm4;movaps [rbp+7088],xmm5;movaps [rbp+7104],xmm6;"
         "movaps [rbp+7120],xmm7;",
         1},
        {"a narrow store into the slot ends what is held",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov eax,[rbp+6000];mov [rbp+4804],eax;"
         "movaps xmm1,[rbp+4800];movaps [rbp+4816],xmm1;",
         1},
        {"an x87 store into the slot ends what is held",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;fld [rbp+6020];fstp [rbp+4808];"
         "movaps xmm1,[rbp+4800];movaps [rbp+4816],xmm1;",
         1},
        {"a store at a computed address ends everything held",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov eax,16;movaps [rbp+rax+4784],xmm2;"
         "movaps xmm1,[rbp+4800];movaps [rbp+4816],xmm1;",
         1},
        // rdx is the block too: moved on by 16 bytes, [rbp+4800] after the exchange is the slot at 4816.
        {"a change of the block register ends what is held",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov rdx,rbp;mov eax,16;add rdx,rax;xchg rbp,rdx;"
         "movaps xmm1,[rbp+4800];xchg rbp,rdx;movaps [rbp+4832],xmm1;",
         1},
        // From the branch the store was never made.
        {"a load others jump to is left as it is",
         "movaps xmm0,[rbp+6000];cmp ecx,0;je over;movaps [rbp+4800],xmm0;over:movaps xmm1,[rbp+4800];"
         "movaps [rbp+4816],xmm1;",
         1},
        {"the way on past a branch keeps what is held",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;cmp ecx,0;je over;addps xmm0,[rbp+4800];"
         "movaps [rbp+4816],xmm0;over:",
         0},
        // An unaligned store says nothing of whether an aligned operand there would fault.
        {"an unaligned store feeds only unaligned loads",
         "movaps xmm0,[rbp+6000];movups [rbp+4800],xmm0;movups xmm1,[rbp+4800];movaps [rbp+4816],xmm1;", 0},
    };
    unsigned seed = 1;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        // Where nothing else is, the exit stub's reload of xmm6 and xmm7 is rewritten.
        const std::vector<BYTE> rewritten = RewrittenOrSame(ForwardStoredValues, code);
        const CString listing = ListingOf(rewritten);
        int loads = 0;
        for (int at = listing.Find(",[ebp+4800]"); at >= 0; at = listing.Find(",[ebp+4800]", at + 1))
            ++loads;
        EXPECT_EQ(loads, c.nLoadsLeft) << listing.GetString();
        ExpectSameResults(code, rewritten, seed++);
    }
}

TEST(StoreForwarding, StoresWrittenOverAreDropped)
{
    struct SCase {
        const char* pszName;
        std::string text;
        int nStoresLeft;   // xmm stores to [rbp+4800] left in the rewritten code
    };
    const SCase cases[] = {
        {"a store written over is dropped",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;addps xmm0,xmm0;movaps [rbp+4800],xmm0;", 1},
        {"a store written over in parts is dropped",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov eax,7;mov [rbp+4800],eax;mov [rbp+4804],eax;"
         "fld [rbp+6000];fstp [rbp+4808];movsd [rbp+4808],xmm0;mov [rbp+4812],eax;",
         0},
        {"a part left keeps it",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov eax,7;mov [rbp+4800],eax;mov [rbp+4808],eax;"
         "mov [rbp+4812],eax;",
         1},
        {"a read of a part between keeps it",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov eax,[rbp+4812];mov [rbp+6000],eax;"
         "movaps [rbp+4800],xmm1;",
         2},
        {"a read at a computed address keeps it",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov eax,16;movaps xmm1,[rbp+rax+4784];"
         "movaps [rbp+6000],xmm1;movaps [rbp+4800],xmm2;",
         2},
        {"a store before a branch stays",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;cmp ecx,0;je over;movaps xmm1,[rbp+4800];"
         "movaps [rbp+6000],xmm1;over:movaps [rbp+4800],xmm2;",
         2},
        {"a store before a change of the block register stays",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov rdx,rbp;mov eax,16;add rdx,rax;xchg rbp,rdx;"
         "movaps [rbp+4800],xmm1;xchg rbp,rdx;",
         2},
        {"the last store stays for others", "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;", 1},
    };
    unsigned seed = 50;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = RewrittenOrSame(DropOverwrittenStores, code);
        const CString listing = ListingOf(rewritten);
        int stores = 0;
        for (int at = listing.Find("[ebp+4800],xmm"); at >= 0; at = listing.Find("[ebp+4800],xmm", at + 1))
            ++stores;
        EXPECT_EQ(stores, c.nStoresLeft) << listing.GetString();
        ExpectSameResults(code, rewritten, seed++);
    }
}

TEST(StoreForwarding, RegisterMovesAreFolded)
{
    struct SCase {
        const char* pszName;
        std::string text;
        bool bFolds;   // the move "movaps xmm1,xmm2" goes
        bool bBackGoes = false;   // and so does "movaps xmm2,xmm1"
    };
    const SCase cases[] = {
        {"a copy stored out",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;movaps [rbp+4800],xmm1;movaps xmm1,[rbp+6016];"
         "movaps [rbp+4816],xmm1;",
         true},
        {"a copy read by operations and converted over",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;movaps xmm3,[rbp+6016];addps xmm3,xmm1;cvtdq2ps xmm1,xmm1;"
         "movaps [rbp+4800],xmm3;movaps [rbp+4816],xmm1;",
         true},
        {"a copy cleared after its store", "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;movaps [rbp+4800],xmm1;"
         "xorps xmm1,xmm1;movaps [rbp+4816],xmm1;movaps [rbp+4832],xmm2;", true},
        {"a copy changed in place while its source is needed stays",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;addps xmm1,xmm1;movaps [rbp+4800],xmm1;"
         "movaps xmm1,[rbp+6016];movaps [rbp+4816],xmm2;",
         false},
        {"a copy of a source that dies takes its place",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;addps xmm1,xmm1;movaps [rbp+4800],xmm1;movaps xmm3,xmm1;"
         "mulps xmm3,xmm1;movaps xmm1,[rbp+6016];movaps xmm2,xmm1;movaps [rbp+4816],xmm3;"
         "movaps [rbp+4832],xmm2;",
         true},
        {"a move back into the source stays",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;movaps xmm2,[rbp+6016];addps xmm1,xmm2;"
         "movaps [rbp+4800],xmm1;movaps xmm1,[rbp+6032];movaps [rbp+4816],xmm2;",
         false},
        // A running sum taken out of its register, added to, stored and put back.
        {"a move back into a dead source goes with the copy",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;addps xmm1,[rbp+6016];movaps [rbp+4800],xmm1;"
         "movaps xmm2,xmm1;movaps xmm1,[rbp+6032];addps xmm2,xmm1;movaps [rbp+4816],xmm2;",
         true, true},
        {"a move back while the copy is read after stays",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;addps xmm1,[rbp+6016];movaps xmm2,xmm1;"
         "movaps [rbp+4800],xmm1;movaps [rbp+4816],xmm2;",
         false},
        {"a copy whose source changes stays",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;addps xmm2,xmm2;movaps [rbp+4800],xmm1;"
         "movaps xmm1,[rbp+6016];movaps [rbp+4816],xmm2;",
         false},
        {"a copy the way out may need stays", "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;movaps [rbp+4800],xmm1;",
         false},
        {"a copy past a branch stays",
         "movaps xmm2,[rbp+6000];movaps xmm1,xmm2;cmp ecx,0;je over;movaps [rbp+4800],xmm1;"
         "over:movaps xmm1,[rbp+6016];movaps [rbp+4816],xmm1;",
         false},
    };
    unsigned seed = 70;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = RewrittenOrSame(FoldRegisterMoves, code);
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(listing.Find("movaps xmm1,xmm2;") < 0, c.bFolds) << listing.GetString();
        if (c.bBackGoes) {
            EXPECT_LT(listing.Find("movaps xmm2,xmm1;"), 0) << listing.GetString();
        }
        ExpectSameResults(code, rewritten, seed++);
    }
}

TEST(StoreForwarding, CopiesPassedOnAreMadeAtOnce)
{
    const std::string kCopy = "movaps xmm0,[rbp+6000];movaps xmm5,xmm0;cvttps2dq xmm0,xmm0;";
    struct SCase {
        const char* pszName;
        std::string text;
        bool bFolds;   // the copy into xmm5 goes
    };
    const SCase cases[] = {
        {"a copy passed on", kCopy + "movaps xmm1,xmm5;subps xmm1,xmm0;movaps [rbp+4800],xmm1;", true},
        {"a copy read again after", kCopy + "movaps xmm1,xmm5;subps xmm1,xmm5;movaps [rbp+4800],xmm1;", false},
        {"a copy read before", kCopy + "addps xmm0,xmm5;movaps xmm1,xmm5;movaps [rbp+4800],xmm1;"
                                       "movaps [rbp+4816],xmm0;", false},
        {"a destination read between", kCopy + "addps xmm0,xmm1;movaps xmm1,xmm5;movaps [rbp+4800],xmm1;"
                                               "movaps [rbp+4816],xmm0;", false},
        {"a way in between", "movaps xmm0,[rbp+6000];movaps xmm5,xmm0;cmp ecx,0;je in;in:movaps xmm1,xmm5;"
                             "movaps [rbp+4800],xmm1;", false},
    };
    unsigned seed = 80;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = RewrittenOrSame(FoldCopyChains, code);
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(listing.Find("movaps xmm5,xmm0;") < 0, c.bFolds) << listing.GetString();
        ExpectSameResults(code, rewritten, seed++);
    }
}

// xmm1 holds a value that the code still stores after it loads xmm1 anew; xmm5 keeps the copy.
TEST(StoreForwarding, CopiesBeforeAWriteGo)
{
    const std::string kCopy = "movaps xmm1,[rbp+6000];mulps xmm1,[rbp+6016];movaps xmm5,xmm1;"
                              "movaps xmm0,[rbp+6032];mulps xmm0,xmm5;";
    struct SCase {
        const char* pszName;
        std::string text;
        bool bGoes;   // the copy into xmm5 goes
    };
    const SCase cases[] = {
        {"a copy stored after its source is loaded anew",
         kCopy + "movaps xmm1,[rbp+6048];addps xmm0,xmm1;movaps [rbp+4800],xmm5;movaps [rbp+4816],xmm0;", true},
        {"a source changed in place before", kCopy + "addps xmm1,xmm1;movaps xmm1,[rbp+6048];addps xmm0,xmm1;"
                                                     "movaps [rbp+4800],xmm5;movaps [rbp+4816],xmm0;", false},
        {"a copy written before the source", kCopy + "addps xmm5,xmm0;movaps xmm1,[rbp+6048];addps xmm0,xmm1;"
                                                     "movaps [rbp+4800],xmm5;movaps [rbp+4816],xmm0;", false},
        {"a way in after the write", kCopy + "movaps xmm1,[rbp+6048];cmp ecx,0;je in;in:addps xmm0,xmm1;"
                                             "movaps [rbp+4800],xmm5;movaps [rbp+4816],xmm0;", false},
    };
    unsigned seed = 85;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = RewrittenOrSame(RenameCopiedRegisters, code);
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(listing.Find("movaps xmm5,xmm1;") < 0, c.bGoes) << listing.GetString();
        ExpectSameResults(code, rewritten, seed++);
    }
}

TEST(StoreForwarding, SavesOfUnchangedRegistersGo)
{
    struct SCase {
        const char* pszName;
        std::string text;
        bool bSixKept, bSevenKept;
    };
    const SCase cases[] = {
        {"code that leaves both alone", "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;", false, false},
        {"code that reads them", "movaps xmm0,xmm6;addps xmm0,xmm7;movaps [rbp+4800],xmm0;", false, false},
        {"code that changes one", "movaps xmm6,[rbp+6000];addps xmm6,xmm7;movaps [rbp+4800],xmm6;", true, false},
        {"code that reads a slot",
         "mov eax,[rbp+" + std::to_string(DataBlock::kXmm7Save + 4) + "];mov [rbp+4800],eax;", false, true},
    };
    unsigned seed = 90;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        std::vector<BYTE> rewritten;
        ASSERT_TRUE(DropUnneededSaves(code.data(), static_cast<int>(code.size()), rewritten));
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(listing.Find("],xmm6;") >= 0, c.bSixKept) << listing.GetString();
        EXPECT_EQ(listing.Find("],xmm7;") >= 0, c.bSevenKept) << listing.GetString();
        ExpectSameResults(code, rewritten, seed++);
    }
}

// rdx is the block moved on by 16 bytes, as a voice's block would be.
TEST(StoreForwarding, ExchangesToReachAVoiceBlockGo)
{
    const std::string kVoice = "mov rdx,rbp;mov eax,16;add rdx,rax;";
    struct SCase {
        const char* pszName;
        std::string text;
        bool bGoes;
    };
    const SCase cases[] = {
        {"a mask and a value collected",
         kVoice + "xorps xmm0,xmm0;xchg rbp,rdx;movaps xmm1,[rbp+4800];andps xmm1,[rbp+4816];xchg rbp,rdx;"
                  "addps xmm0,xmm1;movaps [rbp+4832],xmm0;",
         true},
        {"a general register between stays",
         kVoice + "xchg rbp,rdx;mov eax,[rbp+4800];movaps xmm1,[rbp+4816];xchg rbp,rdx;mov [rbp+4832],eax;"
                  "movaps [rbp+4848],xmm1;",
         false},
        {"a way in between stays",
         kVoice + "xchg rbp,rdx;movaps xmm1,[rbp+4800];cmp ecx,0;je in;in:movaps xmm2,[rbp+4816];xchg rbp,rdx;"
                  "movaps [rbp+4832],xmm1;movaps [rbp+4848],xmm2;",
         false},
    };
    unsigned seed = 110;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = RewrittenOrSame(DropVoiceBlockSwaps, code);
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(listing.Find("xchg") < 0, c.bGoes) << listing.GetString();
        ExpectSameResults(code, rewritten, seed++);
    }
}

TEST(StoreForwarding, UnreadCounterShiftsGo)
{
    const std::string kShift = "push rcx;mov eax,[rbp+6000];sub ecx,eax;";
    struct SCase {
        const char* pszName;
        std::string text;
        bool bGoes;
    };
    const SCase cases[] = {
        {"float code between",
         kShift + "movaps xmm0,[rbp+6016];fld [rbp+6032];fstp [rbp+4804];movaps [rbp+4816],xmm0;pop rcx;", true},
        {"a branch on the counter between",
         kShift + "cmp ecx,0;jl low;movaps xmm0,[rbp+6016];movaps [rbp+4816],xmm0;low:pop rcx;", false},
        {"a read of eax between", kShift + "mov [rbp+4800],eax;pop rcx;", false},
        {"a read of the flags after",
         kShift + "movaps xmm0,[rbp+6016];pop rcx;jl over;movaps [rbp+4816],xmm0;over:", false},
    };
    unsigned seed = 120;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = RewrittenOrSame(DropUnreadCounterShifts, code);
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(listing.Find("push rcx") < 0, c.bGoes) << listing.GetString();
        for (long counter : {0L, 7L, -3L})
            EXPECT_EQ(BlockAfter(rewritten, counter), BlockAfter(code, counter)) << counter;
        ExpectSameResults(code, rewritten, seed++);
    }
}

TEST(StoreForwarding, BlockRegisterSetupGoesForFloatCode)
{
    struct SCase {
        const char* pszName;
        std::string text;
        bool bGoes;
    };
    const SCase cases[] = {
        {"float code", "movaps xmm0,[rbp+6000];fld [rbp+6016];fstp [rbp+4804];addps xmm0,[rbp+4800];"
                       "movaps [rbp+4816],xmm0;", true},
        {"a branch between", "movaps xmm0,[rbp+6000];comiss xmm0,[rbp+6016];jb over;movaps [rbp+4816],xmm0;over:", true},
        {"a general register", "mov eax,[rbp+6000];mov [rbp+4800],eax;", false},
        {"an address computed from rbp", "mov eax,16;movaps xmm0,[rbp+6000];movaps [rbp+rax+4800],xmm0;", false},
    };
    unsigned seed = 125;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = RewrittenOrSame(DropBlockRegisterSetup, code);
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(listing.Find("push rbp") < 0, c.bGoes) << listing.GetString();
        ExpectSameResults(code, rewritten, seed++);
    }
}

// Count-down loops over the block: ebx (the caller's, kept on the stack) from 3, with the
// counter's sign to tell the ways after.
TEST(StoreForwarding, CompareAfterACountDownGoes)
{
    const std::string kLoop = "push rbx;mov ebx,3;xorps xmm0,xmm0;again:dec ebx;mov rdx,rbp;addps xmm0,[rdx+6000];";
    const std::string kEnd = "movaps [rbp+4800],xmm0;over:pop rbx;";
    struct SCase {
        const char* pszName;
        std::string text;
        bool bGoes;
    };
    const SCase cases[] = {
        {"a collect loop", kLoop + "cmp ebx,0;jnz again;" + kEnd, true},
        {"a flag set between", kLoop + "add eax,1;cmp ebx,0;jnz again;" + kEnd, false},
        {"the register written between", kLoop + "mov ebx,ebx;cmp ebx,0;jnz again;" + kEnd, false},
        {"the carry read after", kLoop + "cmp ebx,0;jnz again;jb over;" + kEnd, false},
        {"the carry set again after", kLoop + "cmp ebx,0;jnz again;cmp ecx,2;jb over;" + kEnd, true},
    };
    unsigned seed = 130;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        const std::vector<BYTE> rewritten = RewrittenOrSame(DropRepeatedZeroCompares, code);
        const CString listing = ListingOf(rewritten);
        EXPECT_EQ(listing.Find("cmp ebx,0") < 0, c.bGoes) << listing.GetString();
        ExpectSameResults(code, rewritten, seed++);
    }
}

// The translator's own code for patches of the kind that run most: each rewrite in turn must find
// something to change in them and leave the same state and outputs frame after frame.
TEST(StoreForwarding, TranslatedCodeLeavesTheSameState)
{
    const char* const texts[] = {
        // A saw into a biquad, its wrap through an int.
        "streamin mix; streamout out; float phase, inc, saw, y, x1, x2, y1, y2, b0, b1, b2, a1, a2; int k;\r\n"
        "phase = phase + inc;\r\nk = phase;\r\nphase = phase - k;\r\nsaw = phase * 2 - 1;\r\n"
        "y = b0 * saw + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;\r\n"
        "x2 = x1;\r\nx1 = saw;\r\ny2 = y1;\r\ny1 = y;\r\nout = mix + y;\r\n",
        // The wrap as a comparison, a select by masks and a lane sum.
        "streamin a; streamout out; float p, inc, s, t;\r\n"
        "p = p + inc;\r\np = p - ((p >= 1) & 1);\r\ns = (p > 0.5) & p | (p <= 0.5) & (1 - p);\r\n"
        "t = t * 0.99 + s * 0.01;\r\nout = t(0) + t(1) + t(2) + t(3) + a;\r\n",
        // Doubles and ints between floats.
        "streamin a; streamout out; double d; int i, j; float f;\r\n"
        "d = d * 0.5 + a;\r\ni = i + 3;\r\nj = (i << 2) >> 1;\r\n"
        "f = d + j;\r\nout = f * a;\r\n",
    };
    std::vector<std::vector<BYTE>> codes;
    for (const char* pszText : texts) {
        codes.push_back(BufferOfDsp(pszText));
        ASSERT_FALSE(codes.back().empty()) << pszText;
    }
    const std::vector<std::vector<BYTE>> originals = codes;
    unsigned seed = 100;
    for (RewriteFn rewrite : {ForwardStoredValues, DropOverwrittenStores, FoldRegisterMoves, DropUnneededSaves}) {
        int changed = 0;
        for (size_t t = 0; t < codes.size(); ++t) {
            SCOPED_TRACE(texts[t]);
            std::vector<BYTE> rewritten;
            if (!rewrite(codes[t].data(), static_cast<int>(codes[t].size()), rewritten))
                continue;
            ++changed;
            ExpectSameResults(originals[t], rewritten, seed++);
            codes[t] = rewritten;
        }
        EXPECT_GT(changed, 0);
    }
}

// Code the rewrite cannot follow is handed back untouched.
TEST(StoreForwarding, UnknownCodeIsLeftAlone)
{
    const std::vector<BYTE> code =
        BufferOf("movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;addps xmm0,[rbp+4800];movaps [rbp+4816],xmm0;");
    std::vector<BYTE> bytes = code;
    bytes.push_back(0x90);
    std::vector<BYTE> rewritten;
    EXPECT_FALSE(ForwardStoredValues(bytes.data(), static_cast<int>(bytes.size()), rewritten));
    EXPECT_TRUE(rewritten.empty());
    EXPECT_FALSE(ForwardStoredValues(nullptr, 0, rewritten));
}

// Random programs of the forms the translator and the stubs write, over a few slots and all eight
// registers, with narrow stores, x87 stores, branches and visits to another block between: all the
// rewrites in turn must leave what the original leaves, from every start.
TEST(StoreForwarding, RandomProgramsLeaveTheSameState)
{
    std::mt19937 random(2024);
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto reg = [&]() { return "xmm" + std::to_string(pick(8)); };
    auto slot = [&](int offset = 0) { return "[rbp+" + std::to_string(4800 + 16 * pick(6) + offset) + "]"; };
    const bool bSse41 = HasSse41();
    int rewritten = 0;
    for (int program = 0; program < 300; ++program) {
        std::string text;
        int labels = 0;
        std::vector<int> open;
        const int length = 8 + pick(40);
        for (int n = 0; n < length; ++n) {
            switch (pick(17)) {
            case 0: case 1: case 2: text += "movaps " + reg() + "," + slot() + ";"; break;
            case 3: case 4: case 5: text += "movaps " + slot() + "," + reg() + ";"; break;
            case 6: text += "addps " + reg() + "," + slot() + ";"; break;
            case 7: text += "mulps " + reg() + "," + reg() + ";"; break;
            case 8: text += "movaps " + reg() + "," + reg() + ";"; break;
            case 9:
                text += (pick(2) ? "cvttps2dq " : "cvtdq2ps ") + reg() + "," + (pick(2) ? slot() : reg()) + ";";
                break;
            case 10: text += "cmpps " + reg() + "," + slot() + "," + std::to_string(pick(8)) + ";"; break;
            case 11: text += (pick(2) ? "subps " : "xorps ") + reg() + "," + reg() + ";"; break;
            case 12:
                text += pick(2) ? "movss " + slot(4 * pick(4)) + "," + reg() + ";"
                                : "movss " + reg() + "," + slot(4 * pick(4)) + ";";
                break;
            case 13: text += "mov eax," + slot(4 * pick(4)) + ";mov " + slot(4 * pick(4)) + ",eax;"; break;
            case 14: text += "fld " + slot(4 * pick(4)) + ";fstp " + slot(4 * pick(4)) + ";"; break;
            // The end points' way into another block and back: rbp moved on by 16 bytes or more.
            case 15:
                text += "mov rdx,rbp;mov eax," + std::to_string(16 * (1 + pick(3))) + ";add rdx,rax;xchg rbp,rdx;" +
                        (pick(2) ? "movaps " + slot() + "," + reg() : "addps " + reg() + "," + slot()) +
                        ";xchg rbp,rdx;";
                break;
            default:
                if (!open.empty() && pick(2)) {
                    text += "l" + std::to_string(open.back()) + ":";
                    open.pop_back();
                } else {
                    text += "cmp ecx," + std::to_string(pick(3)) + ";jne l" + std::to_string(labels) + ";";
                    open.push_back(labels++);
                }
            }
        }
        for (int label : open)
            text += "l" + std::to_string(label) + ":";
        if (pick(2))
            text = "push rcx;mov eax,[rbp+4800];sub ecx,eax;" + text + "pop rcx;";
        SCOPED_TRACE(text);
        const std::vector<BYTE> original = BufferOf(text);
        ASSERT_FALSE(original.empty());
        std::vector<BYTE> code = original;
        const RewriteFn rewrites[] = {ForwardStoredValues, DropOverwrittenStores, FoldRegisterMoves, FoldCopyChains,
                                      RenameCopiedRegisters, DropUnneededSaves, DropVoiceBlockSwaps, DropUnreadCounterShifts,
                                      DropRepeatedZeroCompares, SplitNarrowStoreReloads, DropBlockRegisterSetup};
        for (RewriteFn rewrite : rewrites) {
            if (rewrite == SplitNarrowStoreReloads && !bSse41)
                continue;
            std::vector<BYTE> next;
            if (rewrite(code.data(), static_cast<int>(code.size()), next)) {
                code = next;
                ++rewritten;
            }
        }
        ExpectSameOverRandomStates(original, code, 3000 + program, 12, 3);
        if (HasFailure())
            return;
    }
    EXPECT_GT(rewritten, 300);
}

// Slots 4800 and 4816 hold variables that only the code reads; the comparison leaves them out.
TEST(StoreForwarding, StoresNothingReadsAgainGo)
{
    const std::vector<int32_t> kPrivate = {4800, 4816};
    struct SCase {
        const char* pszName;
        std::string text;
        int nDropped;
    };
    const SCase cases[] = {
        {"a value used in registers only", "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;addps xmm0,xmm0;"
                                           "movaps [rbp+4832],xmm0;", 1},
        {"a value read again in the call", "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;addps xmm0,[rbp+4800];"
                                           "movaps [rbp+4832],xmm0;", 0},
        {"a lane read again", "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov eax,[rbp+4808];mov [rbp+4832],eax;",
         0},
        // The value is the state the next call starts from.
        {"a slot read before the code writes it", "movaps xmm1,[rbp+4800];movaps xmm0,[rbp+6000];"
                                                  "movaps [rbp+4800],xmm0;movaps [rbp+4832],xmm1;", 0},
        {"a slot written first on one way only", "cmp ecx,0;je over;movaps [rbp+4800],xmm0;over:"
                                                 "movaps [rbp+4800],xmm1;movaps xmm2,[rbp+4800];movaps [rbp+4832],xmm2;",
         0},
        {"a read on a branch's way", "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;cmp ecx,0;je over;"
                                     "movaps xmm1,[rbp+4800];movaps [rbp+4832],xmm1;over:", 0},
        {"written again on every way", "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;cmp ecx,0;je over;"
                                       "movaps [rbp+4800],xmm1;jmp done;over:movaps [rbp+4800],xmm2;done:"
                                       "movaps xmm3,[rbp+4800];movaps [rbp+4832],xmm3;", 1},
        {"a slot others read", "movaps xmm0,[rbp+6000];movaps [rbp+4864],xmm0;addps xmm0,xmm0;movaps [rbp+4832],xmm0;",
         0},
        {"a change of the block register after", "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;mov rdx,rbp;"
                                                 "mov eax,16;add rdx,rax;xchg rbp,rdx;movaps xmm1,[rbp+4784];"
                                                 "xchg rbp,rdx;movaps [rbp+4832],xmm1;", 0},
    };
    unsigned seed = 150;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<BYTE> code = BufferOf(c.text);
        std::vector<BYTE> rewritten = code;
        std::vector<BYTE> out;
        if (DropUnreadStores(code.data(), static_cast<int>(code.size()), kPrivate, out))
            rewritten = out;
        EXPECT_EQ(code.size() - rewritten.size(), 7u * static_cast<size_t>(c.nDropped)) << ListingOf(rewritten).GetString();
        ExpectSameOverRandomStates(code, rewritten, seed++, 200, 3, {}, kPrivate);
    }
}

// The translated patch with every rewrite in the engine's order, its variables that only the code
// reads left out of the comparison: outputs and the state for the next call stay the same.
TEST(StoreForwarding, TranslatedPatchKeepsItsOutputsAndState)
{
    const char* const texts[] = {
        "streamin mix; streamout out; float phase, inc, saw, y, x1, x2, y1, y2, b0, b1, b2, a1, a2; int k;\r\n"
        "phase = phase + inc;\r\nk = phase;\r\nphase = phase - k;\r\nsaw = phase * 2 - 1;\r\n"
        "y = b0 * saw + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;\r\n"
        "x2 = x1;\r\nx1 = saw;\r\ny2 = y1;\r\ny1 = y;\r\nout = mix + y;\r\n",
        "streamin a; streamout out; float p, inc, s, t; double d;\r\n"
        "p = p + inc;\r\np = (p >= 1) ? p - 1 : p;\r\ns = a ? p : 1 - p;\r\nd = s * 0.5;\r\n"
        "t = t * 0.99 + d * 0.01;\r\nout = t(0) + t(1) + t(2) + t(3) + a;\r\n",
    };
    unsigned seed = 170;
    for (const char* pszText : texts) {
        SCOPED_TRACE(pszText);
        std::vector<SFixedSlot> fixed;
        std::vector<int32_t> privateSlots;
        const std::vector<BYTE> original = BufferOfDsp(pszText, &fixed, &privateSlots);
        ASSERT_FALSE(original.empty());
        std::vector<BYTE> code = original, next;
        if (ShortenSelects(code.data(), static_cast<int>(code.size()), fixed, next))
            code = next;
        if (ForwardStoredValues(code.data(), static_cast<int>(code.size()), next))
            code = next;
        ASSERT_TRUE(DropUnreadStores(code.data(), static_cast<int>(code.size()), privateSlots, next));
        code = next;
        for (RewriteFn rewrite :
             {DropOverwrittenStores, FoldRegisterMoves, FoldCopyChains, RenameCopiedRegisters, DropUnneededSaves,
              SplitNarrowStoreReloads})
            if (rewrite(code.data(), static_cast<int>(code.size()), next))
                code = next;
        ExpectSameOverRandomStates(original, code, seed++, 200, 4, fixed, privateSlots);
    }
}
