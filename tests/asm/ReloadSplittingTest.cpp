#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "asm/Disassembler.h"
#include "asm/ReloadSplitting.h"
#include "tests/asm/GeneratedCodeRunner.h"

namespace {

using namespace generated_code;

// Four x87 lanes from 6000 into 4800, the way the table readers of the stream code write them.
const std::string kFourLanes = "fld [rbp+6000];fstp [rbp+4800];fld [rbp+6004];fstp [rbp+4804];"
                               "fld [rbp+6008];fstp [rbp+4808];fld [rbp+6012];fstp [rbp+4812];";

}  // namespace

// Each text runs as it is and as rewritten, on equal blocks, with the counter zero and not: the
// blocks must come out byte for byte equal, and the listing must still decode.
TEST(ReloadSplitting, RewrittenCodeLeavesTheSameResults)
{
    struct SCase {
        const char* pszName;
        std::string text;
        bool bRewrites;
        bool bNeedsSse41;
    };
    const SCase cases[] = {
        {"a load of four x87 lanes", kFourLanes + "movaps xmm3,[rbp+4800];movaps [rbp+7008],xmm3;", true, true},
        // xmm0 is written after the subtraction, then the code returns.
        {"an operation on them gathers in a dead register",
         kFourLanes + "movaps xmm3,[rbp+6016];subps xmm3,[rbp+4800];movaps [rbp+7008],xmm3;", true, true},
        {"an immediate stays with its instruction",
         kFourLanes + "movaps xmm2,[rbp+6032];shufps xmm2,[rbp+4800],27;movaps [rbp+7008],xmm2;", true, true},
        {"a conversion gathers in its own register",
         "mov eax,[rbp+6000];mov [rbp+4800],eax;mov eax,[rbp+6004];mov [rbp+4804],eax;"
         "mov eax,[rbp+6008];mov [rbp+4808],eax;mov eax,[rbp+6012];mov [rbp+4812],eax;"
         "cvtdq2ps xmm5,[rbp+4800];movaps [rbp+7008],xmm5;",
         true, true},
        {"doubles gather by halves",
         "dfld [rbp+6000];dfstp [rbp+4800];dfld [rbp+6008];dfstp [rbp+4808];movapd xmm1,[rbp+6016];"
         "mulpd xmm1,[rbp+4800];movapd [rbp+7008],xmm1;",
         true, false},
        // Every other register is read before it is written again, so none can hold the lanes.
        {"no free register leaves the code as it is",
         kFourLanes + "movaps xmm3,[rbp+6016];subps xmm3,[rbp+4800];movaps [rbp+7008],xmm0;movaps [rbp+7024],xmm1;"
                      "movaps [rbp+7040],xmm2;movaps [rbp+7056],xmm3;movaps [rbp+7072],xmm4;movaps [rbp+7088],xmm5;"
                      "movaps [rbp+7104],xmm6;movaps [rbp+7120],xmm7;",
         false, true},
        {"a whole store before the load needs nothing",
         "movaps xmm0,[rbp+6000];movaps [rbp+4800],xmm0;movaps xmm1,[rbp+4800];movaps [rbp+7008],xmm1;", false,
         false},
        // The scratch register is live on the branch's path: xmm1 and xmm2 are read there.
        {"both ways out of a branch are followed",
         kFourLanes + "movaps xmm0,[rbp+6016];addps xmm0,[rbp+4800];cmp ecx,0;jne other;"
                      "movaps [rbp+7008],xmm0;movaps xmm1,[rbp+6032];jmp done;"
                      "other:movaps [rbp+7024],xmm1;done:",
         true, true},
        {"jumps across a split still land",
         "mov eax,3;again:" + kFourLanes +
             "movaps xmm3,[rbp+4800];addps xmm3,[rbp+7008];movaps [rbp+7008],xmm3;dec eax;cmp eax,0;jne again;",
         true, true},
        {"lanes of a whole store are read from its register",
         "movaps xmm4,[rbp+6000];movaps [rbp+4800],xmm4;mov eax,[rbp+4800];mov [rbp+7008],eax;"
         "mov eax,[rbp+4804];mov [rbp+7012],eax;mov eax,[rbp+4812];mov [rbp+7016],eax;",
         true, true},
        {"a register changed after its store is not read back",
         "movaps xmm4,[rbp+6000];movaps [rbp+4800],xmm4;addps xmm4,xmm4;mov eax,[rbp+4804];mov [rbp+7008],eax;",
         false, true},
        // From the branch the store was never made.
        {"a load others jump to is left as it is",
         "movaps xmm4,[rbp+6000];cmp ecx,0;je over;movaps [rbp+4800],xmm4;over:mov eax,[rbp+4800];"
         "mov [rbp+7008],eax;",
         false, true},
        // xmm0 would be the first free register for the subtraction, but the lane load now reads it.
        {"a register read back is no scratch register",
         "movaps xmm0,[rbp+6016];movaps [rbp+4832],xmm0;" + kFourLanes +
             "movaps xmm3,[rbp+6032];subps xmm3,[rbp+4800];movaps [rbp+7008],xmm3;mov eax,[rbp+4832];"
             "mov [rbp+7024],eax;",
         true, true},
    };
    const bool bSse41 = HasSse41();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        if (c.bNeedsSse41 && !bSse41)
            continue;
        const std::vector<BYTE> code = BufferOf(c.text);
        std::vector<BYTE> rewritten;
        ASSERT_EQ(SplitNarrowStoreReloads(code.data(), static_cast<int>(code.size()), rewritten), c.bRewrites);
        if (!c.bRewrites) {
            EXPECT_TRUE(rewritten.empty());
            continue;
        }
        const CString listing = DisassembleCode(rewritten.data(), static_cast<int>(rewritten.size()), 0, 400);
        EXPECT_EQ(listing.Find("<-ERROR->"), -1) << listing.GetString();
        for (float base : {1.0f, -3.5f})
            for (long counter : {0L, 5L})
                EXPECT_EQ(BlockAfter(rewritten, counter, RegisterSet(base)), BlockAfter(code, counter, RegisterSet(base)))
                    << "counter " << counter << ", registers from " << base;
    }
}

// Stores the assembler itself never writes but the rewrite decodes: each writes into the lane
// that a whole store wrote just before, so the lane must be read from memory, not the register.
TEST(ReloadSplitting, EveryStoreFormEndsALaneRead)
{
    auto rbp = [](BYTE op, int digit, int32_t disp) {
        std::vector<BYTE> bytes = {op, static_cast<BYTE>(0x85 | (digit << 3))};
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<BYTE>(disp >> (8 * b)));
        return bytes;
    };
    auto afterLoad = [&rbp](BYTE op, int digit) {
        std::vector<BYTE> bytes = rbp(0xD9, 0, 6000);   // fld [rbp+6000]
        const std::vector<BYTE> store = rbp(op, digit, 4804);
        bytes.insert(bytes.end(), store.begin(), store.end());
        return bytes;
    };
    struct SCase {
        const char* pszName;
        std::vector<BYTE> store;
    };
    const SCase cases[] = {
        {"neg", rbp(0xF7, 3, 4804)},
        {"not", rbp(0xF7, 2, 4804)},
        {"fistp of a word", afterLoad(0xDF, 3)},
        {"fstp of ten bytes", afterLoad(0xDB, 7)},
        {"fnstcw", rbp(0xD9, 7, 4804)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<BYTE> body = {0x0F, 0x28, 0xA5, 0x70, 0x17, 0x00, 0x00,    // movaps xmm4,[rbp+6000]
                                  0x0F, 0x29, 0xA5, 0xC0, 0x12, 0x00, 0x00};   // movaps [rbp+4800],xmm4
        body.insert(body.end(), c.store.begin(), c.store.end());
        for (const std::vector<BYTE>& move : {rbp(0x8B, 0, 4804), rbp(0x89, 0, 7008)})   // mov eax,[4804]; mov [7008],eax
            body.insert(body.end(), move.begin(), move.end());
        const std::vector<BYTE> code = Wrapped(body);
        std::vector<BYTE> rewritten;
        if (!SplitNarrowStoreReloads(code.data(), static_cast<int>(code.size()), rewritten))
            continue;
        for (long counter : {0L, 5L})
            EXPECT_EQ(BlockAfter(rewritten, counter), BlockAfter(code, counter)) << counter;
    }
}

// An absolute address does not move with the code, so code reading one is still rewritten, and
// both versions read the value there.
TEST(ReloadSplitting, AbsoluteAddressesAreNoObstacle)
{
    if (!HasSse41())
        GTEST_SKIP() << "the split lane loads need SSE4.1";
    void* pPage = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(pPage, MAP_FAILED);
    const int32_t value = 0x5a17c0de;
    std::memcpy(static_cast<BYTE*>(pPage) + 64, &value, 4);
    const std::string address = std::to_string(reinterpret_cast<uintptr_t>(pPage) + 64);
    const std::vector<BYTE> code = BufferOf(kFourLanes + "movaps xmm3,[rbp+4800];movaps [rbp+7008],xmm3;mov eax,[" +
                                            address + "];mov [rbp+7100],eax;");
    std::vector<BYTE> rewritten;
    ASSERT_TRUE(SplitNarrowStoreReloads(code.data(), static_cast<int>(code.size()), rewritten));
    const CString listing = DisassembleCode(rewritten.data(), static_cast<int>(rewritten.size()), 0, 400);
    EXPECT_NE(listing.Find(("mov eax,[" + address + "];").c_str()), -1) << listing.GetString();
    const std::vector<BYTE>* const versions[] = {&code, &rewritten};
    for (const std::vector<BYTE>* pCode : versions) {
        const std::vector<BYTE> block = BlockAfter(*pCode, 0);
        int32_t read;
        std::memcpy(&read, block.data() + 7100, 4);
        EXPECT_EQ(read, value);
    }
    munmap(pPage, 4096);
}

// Code the rewrite cannot follow is handed back untouched.
TEST(ReloadSplitting, UnknownCodeIsLeftAlone)
{
    std::vector<BYTE> code = BufferOf(kFourLanes + "movaps xmm3,[rbp+4800];movaps [rbp+7008],xmm3;");
    const std::vector<BYTE> tails[] = {
        {0x90},                                 // an instruction the assembler never writes
        {0x8B, 0x05, 0x00, 0x00, 0x00, 0x00},   // a load relative to the instruction pointer
        {0xE9, 0x00, 0x10, 0x00, 0x00},         // a jump out of the code
        {0x0F, 0x28},                           // cut short
    };
    for (const std::vector<BYTE>& tail : tails) {
        std::vector<BYTE> bytes = code;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        std::vector<BYTE> rewritten;
        EXPECT_FALSE(SplitNarrowStoreReloads(bytes.data(), static_cast<int>(bytes.size()), rewritten))
            << static_cast<int>(tail[0]);
        EXPECT_TRUE(rewritten.empty());
    }
    std::vector<BYTE> rewritten;
    EXPECT_FALSE(SplitNarrowStoreReloads(nullptr, 0, rewritten));
}
