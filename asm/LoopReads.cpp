#include "asm/LoopReads.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "asm/CodeRewriting.h"

using namespace CodeRewriting;

namespace {

// A slot read in a loop and the register that holds it there.
struct SKept {
    int32_t disp;
    int reg;
};

struct SLoop {
    int start;   // the branch target
    int end;     // the branch
    std::vector<SKept> kept;
};

// movaps or movups of a whole register to [rbp+disp32].
bool IsWholeSlotStore(const SInsn& in)
{
    return in.map == kTwoByte && (in.prefix == 0 || in.prefix == 0x66) && (in.op == 0x11 || in.op == 0x29) &&
           in.IsRbpDisp32() && !in.rexW;
}

// The slots that instructions of the loop read whole as a source operand and would read from a
// register as well, and that the loop writes only whole from a register, most read first; empty
// when the loop is no loop the rewrite takes.
std::vector<int32_t> ReadSlots(const CCodeListing& listing, int start, int end)
{
    const int count = listing.GetCount();
    // Entered only by falling into its start, from an instruction that was itself reached.
    if (start < 1 || end >= count)
        return {};
    const EFlow before = FlowOf(listing.At(start - 1));
    if (before != kFlowNext && before != kFlowBranch)
        return {};
    for (int j = 0; j < count; ++j) {
        const SInsn& in = listing.At(j);
        if (in.rel32At < 0 || (j >= start && j <= end))
            continue;
        const int target = listing.TargetIndex(in);
        if (target >= start && target <= end)
            return {};
    }
    std::map<int32_t, int> reads;
    struct SWrite {
        long long at;
        int width;
        bool bWhole;
    };
    std::vector<SWrite> written;
    for (int j = start; j <= end; ++j) {
        const SInsn& in = listing.At(j);
        const EFlow flow = FlowOf(in);
        if (flow == kFlowCall || flow == kFlowIndirect || flow == kFlowReturn || MayWriteRbp(in))
            return {};
        const int bytes = WrittenBytes(in);
        if (bytes < 0 || (bytes > 0 && !in.IsRbpDisp32()))
            return {};
        if (bytes > 0)
            written.push_back({listing.Displacement(in), bytes, IsWholeSlotStore(in)});
        else if (ReadsSixteen(in) && in.IsRbpDisp32() && !in.rexW)
            ++reads[listing.Displacement(in)];
    }
    std::vector<std::pair<int, int32_t>> ranked;
    for (const auto& [disp, n] : reads) {
        // A whole store of a register there is followed by a copy into the kept register.
        const bool bWritten = std::any_of(written.begin(), written.end(), [d = disp](const SWrite& w) {
            return w.at < d + 16LL && d < w.at + w.width && !(w.bWhole && w.at == d);
        });
        if (!bWritten)
            ranked.push_back({-n, disp});
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<int32_t> slots;
    for (const auto& r : ranked)
        slots.push_back(r.second);
    return slots;
}

// The registers that nothing in the loop touches and whose value at the loop's start nothing reads.
unsigned FreeInLoop(const CCodeListing& listing, int start, int end)
{
    unsigned touched = listing.LiveXmmFrom(start);
    for (int j = start; j <= end; ++j)
        touched |= XmmTouched(listing.At(j));
    return ~touched & 0xFFu;
}

}  // namespace

bool KeepLoopReadsInRegisters(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    CCodeListing listing;
    if (!listing.Decode(pCode, nLength))
        return false;
    const int count = listing.GetCount();
    std::vector<SLoop> loops;
    // By the branch's place: an inner loop comes before the one around it, which it then keeps.
    for (int b = 0; b < count; ++b) {
        const SInsn& branch = listing.At(b);
        const EFlow flow = FlowOf(branch);
        if (flow != kFlowBranch && flow != kFlowJump)
            continue;
        const int start = listing.TargetIndex(branch);
        if (start < 0 || start > b)
            continue;
        if (std::any_of(loops.begin(), loops.end(), [&](const SLoop& l) { return l.end >= start - 1; }))
            continue;
        const std::vector<int32_t> slots = ReadSlots(listing, start, b);
        unsigned free = FreeInLoop(listing, start, b);
        SLoop loop{start, b, {}};
        for (int32_t disp : slots) {
            if (!free)
                break;
            const int reg = __builtin_ctz(free);
            free &= free - 1;
            loop.kept.push_back({disp, reg});
        }
        if (!loop.kept.empty())
            loops.push_back(loop);
    }
    if (loops.empty())
        return false;
    std::vector<int> loopAt(static_cast<size_t>(count), -1);
    for (size_t l = 0; l < loops.size(); ++l)
        for (int j = loops[l].start - 1; j <= loops[l].end; ++j)
            loopAt[static_cast<size_t>(j)] = static_cast<int>(l);
    out = listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const int l = loopAt[static_cast<size_t>(index)];
        if (l < 0)
            return false;
        const SLoop& loop = loops[static_cast<size_t>(l)];
        const SInsn& in = listing.At(index);
        const BYTE* pIn = listing.GetCode() + in.start;
        if (index == loop.start - 1) {
            // The loads go after the instruction that falls into the loop, so the branch back to
            // the start does not run them again.
            code.insert(code.end(), pIn, pIn + in.length);
            for (const SKept& k : loop.kept) {
                int32_t disp = k.disp;
                const BYTE* pDisp = reinterpret_cast<const BYTE*>(&disp);
                code.insert(code.end(), {0x0F, 0x10, static_cast<BYTE>(0x85 | (k.reg << 3))});   // movups reg,[rbp+disp32]
                code.insert(code.end(), pDisp, pDisp + 4);
            }
            return true;
        }
        const bool bStore = IsWholeSlotStore(in);
        if (!bStore && (!ReadsSixteen(in) || !in.IsRbpDisp32() || in.rexW))
            return false;
        const int32_t disp = listing.Displacement(in);
        const auto it = std::find_if(loop.kept.begin(), loop.kept.end(), [disp](const SKept& k) { return k.disp == disp; });
        if (it == loop.kept.end())
            return false;
        if (bStore) {
            code.insert(code.end(), pIn, pIn + in.length);
            code.insert(code.end(), {0x0F, 0x28, static_cast<BYTE>(0xC0 | (it->reg << 3) | in.Reg())});   // movaps
        } else {
            AppendWithRegisterOperand(listing, in, it->reg, code);
        }
        return true;
    });
    return true;
}
