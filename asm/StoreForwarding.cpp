#include "asm/StoreForwarding.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "asm/CodeRewriting.h"

using namespace CodeRewriting;

namespace {

// The xmm registers an instruction may change (a superset).
unsigned XmmWrites(const SInsn& in)
{
    if (!IsXmm(in) || (in.HasMemory() && WrittenBytes(in) != 0))
        return 0;
    if (in.map == kThreeByte && in.op == 0x16)
        return 0;
    // Register forms write the reg field but for the stores and the shifts by an immediate.
    const bool bRmWritten = in.Mod() == 3 && in.map == kTwoByte &&
                            (in.op == 0x11 || in.op == 0x29 || (in.prefix == 0x66 && in.op == 0x72));
    return (1u << in.Reg()) | (bRmWritten ? 1u << in.Rm() : 0u);
}

bool IsWholeStore(const SInsn& in)
{
    return in.map == kTwoByte && (in.prefix == 0 || in.prefix == 0x66) && (in.op == 0x11 || in.op == 0x29) &&
           in.HasMemory();
}

bool IsAlignedForm(const SInsn& in) { return in.op == 0x28 || in.op == 0x29; }

// A slot of the data block, [rbp+disp] to 16 bytes on, that a register holds. Aligned when an
// aligned move made it so: then an operand there cannot fault, and the register may stand in for
// any instruction's operand, not only an unaligned load's.
struct SHeld {
    int32_t disp;
    int reg;
    bool bAligned;
};

class CForwarding {
public:
    bool Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

private:
    // A register keeps a copy of a value that instruction index writes over.
    struct SCopy {
        int to;
        int from;
    };

    void Forget(unsigned regs);
    void ForgetBytes(long long at, int width);
    void Follow(const SInsn& in);
    unsigned WrittenUntilReadAgain(int index, const SHeld& held) const;
    int FreeRegister(int index, unsigned busy);
    void KeepOverwritten(int index, int from, std::vector<SCopy>& copies);
    void Emit(const SInsn& in, int from, std::vector<BYTE>& out) const;

    CCodeListing m_listing;
    std::vector<SHeld> m_held;
};

void CForwarding::Forget(unsigned regs)
{
    std::erase_if(m_held, [regs](const SHeld& h) { return (regs >> h.reg) & 1u; });
}

void CForwarding::ForgetBytes(long long at, int width)
{
    std::erase_if(m_held, [at, width](const SHeld& h) { return at < h.disp + 16LL && h.disp < at + width; });
}

// What the instruction (as it was, or as rewritten: both leave the same) does to what is held.
void CForwarding::Follow(const SInsn& in)
{
    const EFlow flow = FlowOf(in);
    if ((flow != kFlowNext && flow != kFlowBranch) || MayWriteRbp(in)) {
        m_held.clear();
        return;
    }
    Forget(XmmWrites(in));
    const int written = WrittenBytes(in);
    if (written < 0 || (written > 0 && !in.IsRbpDisp32())) {
        m_held.clear();
        return;
    }
    const bool bRbpSlot = in.IsRbpDisp32() && !in.rexW;
    if (written > 0) {
        const int32_t at = m_listing.Displacement(in);
        ForgetBytes(at, written);
        if (IsWholeStore(in) && bRbpSlot)
            m_held.push_back({at, in.Reg(), IsAlignedForm(in)});
        return;
    }
    if (!IsPlainLoad(in))
        return;
    if (bRbpSlot) {
        m_held.push_back({m_listing.Displacement(in), in.Reg(), IsAlignedForm(in)});
    } else if (in.Mod() == 3) {
        const std::vector<SHeld> copied = m_held;
        for (const SHeld& h : copied)
            if (h.reg == in.Rm())
                m_held.push_back({h.disp, in.Reg(), h.bAligned});
    }
}

// The straight code after the instruction loads the held slot again as a 16-byte operand: the
// xmm registers written on the way there, with bit 31 set for "found"; 0 when a store there, a way
// in or out, or a long search comes first.
unsigned CForwarding::WrittenUntilReadAgain(int index, const SHeld& held) const
{
    constexpr int kWindow = 256;
    constexpr unsigned kFound = 1u << 31;
    const int end = std::min(m_listing.GetCount(), index + 1 + kWindow);
    unsigned written = 0;
    for (int j = index + 1; j < end; ++j) {
        if (m_listing.IsTarget(j))
            return 0;
        const SInsn& in = m_listing.At(j);
        if (ReadsSixteen(in) && in.IsRbpDisp32() && !in.rexW && m_listing.Displacement(in) == held.disp &&
            (held.bAligned || (IsPlainLoad(in) && in.op == 0x10)))
            return written | kFound;
        const EFlow flow = FlowOf(in);
        const int bytes = WrittenBytes(in);
        if ((flow != kFlowNext && flow != kFlowBranch) || MayWriteRbp(in) || bytes < 0 ||
            (bytes > 0 && !in.IsRbpDisp32()))
            return 0;
        if (bytes > 0) {
            const long long at = m_listing.Displacement(in);
            if (at < held.disp + 16LL && held.disp < at + bytes)
                return 0;
        }
        written |= XmmWrites(in);
    }
    return 0;
}

// A register whose value nothing reads from the instruction on and that is none of busy; -1 for
// none. The high ones first: the translator's statements work in the low ones.
int CForwarding::FreeRegister(int index, unsigned busy)
{
    for (int reg = 7; reg >= 0; --reg)
        if (!((busy >> reg) & 1u) && m_listing.IsDeadFrom(index, reg))
            return reg;
    return -1;
}

// Before an instruction writes over a register that holds a slot the code loads again soon, a
// free register takes a copy (a move costs less than a load that waits for its store).
void CForwarding::KeepOverwritten(int index, int from, std::vector<SCopy>& copies)
{
    const SInsn& in = m_listing.At(index);
    const unsigned clobbered = XmmWrites(in);
    if (!clobbered)
        return;
    const std::vector<SHeld> held = m_held;
    unsigned busy = 0;
    bool bBusyKnown = false;
    for (const SHeld& h : held) {
        if (!((clobbered >> h.reg) & 1u))
            continue;
        const bool bElsewhere = std::any_of(held.begin(), held.end(), [&](const SHeld& other) {
            return other.disp == h.disp && !((clobbered >> other.reg) & 1u);
        });
        const unsigned way = bElsewhere ? 0 : WrittenUntilReadAgain(index, h);
        if (!way)
            continue;
        // A register that holds only slots the code does not load again soon may take the copy: its
        // values are lost to the forwarding, not to the code.
        if (!bBusyKnown) {
            // from is the register the instruction now takes its operand from, if any.
            busy = clobbered | XmmReads(in) | (from >= 0 ? 1u << from : 0u);
            for (const SHeld& other : held)
                if (!((busy >> other.reg) & 1u) && WrittenUntilReadAgain(index, other))
                    busy |= 1u << other.reg;
            bBusyKnown = true;
        }
        const int to = FreeRegister(index, busy | way);
        if (to < 0)
            return;
        Forget(1u << to);
        copies.push_back({to, h.reg});
        m_held.push_back({h.disp, to, h.bAligned});
        busy |= 1u << to;
    }
}

// The instruction on the register that holds its operand; a plain load into that same register
// needs nothing.
void CForwarding::Emit(const SInsn& in, int from, std::vector<BYTE>& out) const
{
    AppendWithRegisterOperand(m_listing, in, from, out);
}

bool CForwarding::Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    if (!m_listing.Decode(pCode, nLength))
        return false;
    const int count = m_listing.GetCount();
    std::vector<int> from(static_cast<size_t>(count), -1);
    std::vector<std::vector<SCopy>> copies(static_cast<size_t>(count));
    bool bAny = false;
    for (int i = 0; i < count; ++i) {
        // Another way in brings other values.
        if (m_listing.IsTarget(i))
            m_held.clear();
        const SInsn& in = m_listing.At(i);
        if (ReadsSixteen(in) && in.IsRbpDisp32() && !in.rexW) {
            const int32_t disp = m_listing.Displacement(in);
            const bool bUnaligned = IsPlainLoad(in) && in.op == 0x10;
            for (const SHeld& h : m_held)
                if (h.disp == disp && (h.bAligned || bUnaligned)) {
                    from[static_cast<size_t>(i)] = h.reg;
                    bAny = true;
                    break;
                }
        }
        KeepOverwritten(i, from[static_cast<size_t>(i)], copies[static_cast<size_t>(i)]);
        Follow(in);
    }
    if (!bAny)
        return false;
    out = m_listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const std::vector<SCopy>& before = copies[static_cast<size_t>(index)];
        const int reg = from[static_cast<size_t>(index)];
        if (reg < 0 && before.empty())
            return false;
        for (const SCopy& copy : before)
            code.insert(code.end(), {0x0F, 0x28, static_cast<BYTE>(0xC0 | (copy.to << 3) | copy.from)});   // movaps
        const SInsn& in = m_listing.At(index);
        if (reg >= 0)
            Emit(in, reg, code);
        else
            code.insert(code.end(), m_listing.GetCode() + in.start, m_listing.GetCode() + in.start + in.length);
        return true;
    });
    return true;
}

// Stores that do nothing but write their memory operand: dropping one changes nothing else.
bool IsPureStore(const SInsn& in)
{
    if (!in.HasMemory())
        return false;
    if (in.map == kOneByte)
        return in.op == 0x88 || in.op == 0x89 || in.op == 0xC7;
    return in.map == kTwoByte && StoreWidth(in) > 0;
}

// Bytes from an [rbp+disp32] operand that an instruction may read: 16 covers every form of the
// subset but the x87 environment and state loads, for which the answer is -1.
int ReadBytes(const SInsn& in)
{
    if (!in.HasMemory() || IsPureStore(in))
        return 0;
    // The x87 stores and pop only write.
    if (in.map == kOneByte && ((in.op >= 0xD8 && in.op <= 0xDF && StoreWidth(in) > 0) || in.op == 0x8F))
        return 0;
    if (in.map == kOneByte && (in.op == 0xD9 || in.op == 0xDD) && in.Reg() >= 4)
        return -1;
    return 16;
}

// The code without the instructions marked in drop; false when none is.
bool ReassembleWithout(const CCodeListing& listing, const std::vector<bool>& drop, std::vector<BYTE>& out)
{
    if (std::find(drop.begin(), drop.end(), true) == drop.end())
        return false;
    out = listing.Reassemble([&drop](int index, std::vector<BYTE>&) { return drop[static_cast<size_t>(index)]; });
    return true;
}

class CDeadStores {
public:
    bool Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

private:
    bool IsOverwritten(int index) const;

    CCodeListing m_listing;
};

// True when the straight code after the store writes all its bytes again before anything may read
// them. A branch, a call, the way out, a read at an address that is not [rbp+disp32] or a long
// search all end the search with false.
bool CDeadStores::IsOverwritten(int index) const
{
    constexpr int kWindow = 256;
    const SInsn& store = m_listing.At(index);
    const long long at = m_listing.Displacement(store);
    const int width = StoreWidth(store);
    unsigned live = width >= 16 ? 0xFFFFu : (1u << width) - 1u;   // by byte
    const int end = std::min(m_listing.GetCount(), index + 1 + kWindow);
    for (int j = index + 1; j < end; ++j) {
        const SInsn& in = m_listing.At(j);
        if (FlowOf(in) != kFlowNext || MayWriteRbp(in))
            return false;
        if (!in.HasMemory())
            continue;
        const int read = ReadBytes(in);
        if (read != 0) {
            if (read < 0 || !in.IsRbpDisp32())
                return false;
            const long long from = m_listing.Displacement(in);
            if (from < at + width && at < from + read)
                return false;
        }
        const int written = WrittenBytes(in);
        if (written <= 0 || !in.IsRbpDisp32())
            continue;
        const long long to = m_listing.Displacement(in);
        for (int b = 0; b < width; ++b)
            if (at + b >= to && at + b < to + written)
                live &= ~(1u << b);
        if (live == 0)
            return true;
    }
    return false;
}

bool CDeadStores::Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    if (!m_listing.Decode(pCode, nLength))
        return false;
    const int count = m_listing.GetCount();
    std::vector<bool> drop(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        const SInsn& in = m_listing.At(i);
        drop[static_cast<size_t>(i)] = IsPureStore(in) && in.IsRbpDisp32() && IsOverwritten(i);
    }
    return ReassembleWithout(m_listing, drop, out);
}

// Stores to slots that only the buffer's code reads, and that the code writes whole at the start
// of every call before anything reads them: such a store is dropped when no way from it to the end
// of the call reads the slot before it is written whole again. Operands at computed addresses
// reach arrays and connectors' slots, never such a variable, and so are no reads of it here.
class CUnreadStores {
public:
    bool Run(const BYTE* pCode, int nLength, const std::vector<int32_t>& slots, std::vector<BYTE>& out);

private:
    enum EAccess { kNone, kRead, kKill };
    EAccess AccessOf(const SInsn& in, int32_t disp) const;
    bool IsWrittenFirst(int32_t disp) const;
    bool IsUnreadAfter(int index, int32_t disp) const;

    CCodeListing m_listing;
    int m_first = 0;
    int m_end = 0;
};

CUnreadStores::EAccess CUnreadStores::AccessOf(const SInsn& in, int32_t disp) const
{
    if (!in.IsRbpDisp32())
        return kNone;
    const long long at = m_listing.Displacement(in);
    const int read = ReadBytes(in);
    if (read < 0 || (read > 0 && at < disp + 16LL && disp < at + read))
        return kRead;
    const int written = WrittenBytes(in);
    return written >= 16 && at <= disp && disp + 16LL <= at + written ? kKill : kNone;
}

// The straight code from the entry writes all 16 bytes before anything may read them.
bool CUnreadStores::IsWrittenFirst(int32_t disp) const
{
    for (int j = m_first; j < m_end; ++j) {
        const SInsn& in = m_listing.At(j);
        if (m_listing.IsTarget(j) || FlowOf(in) != kFlowNext)
            return false;
        const EAccess access = AccessOf(in, disp);
        if (access != kNone)
            return access == kKill;
    }
    return false;
}

// Every way on from the instruction writes the slot whole before any read, or leaves the call.
bool CUnreadStores::IsUnreadAfter(int index, int32_t disp) const
{
    return m_listing.AllWaysEnd({index + 1}, 8192, [&](int j) {
        const SInsn& in = m_listing.At(j);
        // Past the block's range only the exit's pop rbp; ret is known.
        if (j < m_first || j >= m_end) {
            const bool bExit = in.map == kOneByte && in.op == 0x5D && j + 1 < m_listing.GetCount() &&
                               FlowOf(m_listing.At(j + 1)) == kFlowReturn;
            return bExit ? CCodeListing::kWayEnds : CCodeListing::kWayFails;
        }
        const EAccess access = AccessOf(in, disp);
        return access == kRead ? CCodeListing::kWayFails : access == kKill ? CCodeListing::kWayEnds : CCodeListing::kWayOn;
    });
}

bool CUnreadStores::Run(const BYTE* pCode, int nLength, const std::vector<int32_t>& slots, std::vector<BYTE>& out)
{
    if (slots.empty() || !m_listing.Decode(pCode, nLength) || !FindBlockRange(m_listing, m_first, m_end))
        return false;
    std::vector<int32_t> scratch;
    for (int32_t disp : slots)
        if (IsWrittenFirst(disp))
            scratch.push_back(disp);
    std::vector<bool> drop(static_cast<size_t>(m_listing.GetCount()), false);
    for (int i = m_first; i < m_end && !scratch.empty(); ++i) {
        const SInsn& in = m_listing.At(i);
        if (!IsWholeStore(in) || !in.IsRbpDisp32())
            continue;
        const int32_t disp = m_listing.Displacement(in);
        drop[static_cast<size_t>(i)] =
            std::find(scratch.begin(), scratch.end(), disp) != scratch.end() && IsUnreadAfter(i, disp);
    }
    return ReassembleWithout(m_listing, drop, out);
}

// Whether the reg and the rm field of a register form name xmm registers (not general ones, nor
// an extension of the opcode).
bool RegIsXmm(const SInsn& in)
{
    if (!IsXmm(in))
        return false;
    if ((in.prefix == 0xF3 || in.prefix == 0xF2) && (in.op == 0x2C || in.op == 0x2D))
        return false;
    return !(in.map == kTwoByte && in.prefix == 0x66 && in.op == 0x72);
}

bool RmIsXmm(const SInsn& in)
{
    if (!IsXmm(in) || in.Mod() != 3)
        return false;
    if (in.map == kThreeByte)
        return in.op == 0x21;
    if ((in.prefix == 0xF3 || in.prefix == 0xF2) && in.op == 0x2A)
        return false;
    return !(in.prefix == 0x66 && (in.op == 0x6E || in.op == 0x7E));
}

bool IsRegisterMove(const SInsn& in)
{
    return IsPlainLoad(in) && in.map == kTwoByte && in.Mod() == 3 && in.Reg() != in.Rm();
}

// The fields of an instruction that a fold renames.
enum EUse : BYTE { kNoUse = 0, kRmUse = 1, kRegUse = 2 };

class CMoveFolding {
public:
    bool Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

private:
    int FoldEnd(int index, bool bSourceDead, std::vector<BYTE>& uses) const;

    CCodeListing m_listing;
};

// For a move R <- S: the instruction after it that writes R whole, when the straight way there
// can use S for R: with S still needed, R may only be read (by an operation's register operand or
// a store) and S must stay as it is; with S dead after the move, S must not appear on the way and
// R is renamed wherever it appears. Those places are marked in uses; -1 when there is no such way.
int CMoveFolding::FoldEnd(int index, bool bSourceDead, std::vector<BYTE>& uses) const
{
    constexpr int kWindow = 64;
    const SInsn& move = m_listing.At(index);
    const int r = move.Reg();
    const unsigned sBit = 1u << move.Rm();
    const int end = std::min(m_listing.GetCount(), index + 1 + kWindow);
    for (int j = index + 1; j < end; ++j) {
        const SInsn& in = m_listing.At(j);
        const unsigned sTouched = bSourceDead ? XmmReads(in) | XmmWrites(in) : XmmWrites(in);
        if (m_listing.IsTarget(j) || FlowOf(in) != kFlowNext)
            return -1;
        const bool bRmUse = RmIsXmm(in) && in.Rm() == r && !IsZeroIdiom(in);
        if (sTouched & sBit) {
            // A dead S is next written whole by a move of R back into it, which S then already
            // holds, when R is not needed after. (Any other write of S ends no fold: a shorter
            // fold of a later move often saves as much.)
            if (!bSourceDead || !IsRegisterMove(in) || in.Reg() != move.Rm() || in.Rm() != r ||
                !m_listing.IsDeadFrom(j + 1, r))
                return -1;
            uses[static_cast<size_t>(j)] = kRmUse;
            return j;
        }
        const bool bRegUse = RegIsXmm(in) && in.Reg() == r;
        const bool bKills = bRegUse && WritesRegWhole(in);
        // With S still needed, R may not change: not as the register a store form or a shift by an
        // immediate writes in its rm field, and in the reg field only a store reads it.
        const bool bRmWritten =
            in.map == kTwoByte && (in.op == 0x11 || in.op == 0x29 || (in.prefix == 0x66 && in.op == 0x72));
        if (!bSourceDead && bRmUse && bRmWritten)
            return -1;
        BYTE& use = uses[static_cast<size_t>(j)];
        use = bRmUse ? kRmUse : kNoUse;
        if (bKills)
            return j;
        if (!bRegUse)
            continue;
        if (!bSourceDead && !(in.HasMemory() && StoreWidth(in) > 0))
            return -1;
        use |= kRegUse;
    }
    return -1;
}

bool CMoveFolding::Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    if (!m_listing.Decode(pCode, nLength))
        return false;
    const int count = m_listing.GetCount();
    std::vector<int> renameTo(static_cast<size_t>(count), -1);
    std::vector<BYTE> uses(static_cast<size_t>(count), kNoUse), found(static_cast<size_t>(count), kNoUse);
    std::vector<bool> drop(static_cast<size_t>(count), false);
    bool bAny = false;
    for (int i = 0; i < count; ++i) {
        const SInsn& move = m_listing.At(i);
        if (!IsRegisterMove(move))
            continue;
        int kill = FoldEnd(i, false, found);
        if (kill < 0 && m_listing.IsDeadFrom(i + 1, move.Rm()))
            kill = FoldEnd(i, true, found);
        if (kill < 0)
            continue;
        drop[static_cast<size_t>(i)] = true;
        for (int j = i + 1; j <= kill; ++j)
            if (found[static_cast<size_t>(j)] != kNoUse) {
                uses[static_cast<size_t>(j)] = found[static_cast<size_t>(j)];
                renameTo[static_cast<size_t>(j)] = move.Rm();
            }
        bAny = true;
        // The move of R back into S, which already holds it, goes too.
        const SInsn& last = m_listing.At(kill);
        const bool bBack = IsRegisterMove(last) && last.Reg() == move.Rm() && last.Rm() == move.Reg();
        if (bBack)
            drop[static_cast<size_t>(kill)] = true;
        // The ranges of two folds do not meet: each sees the code as it was.
        i = bBack ? kill : kill - 1;
    }
    if (!bAny)
        return false;
    out = m_listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const size_t i = static_cast<size_t>(index);
        if (drop[i])
            return true;
        if (renameTo[i] < 0)
            return false;
        const SInsn& in = m_listing.At(index);
        const size_t at = code.size();
        code.insert(code.end(), m_listing.GetCode() + in.start, m_listing.GetCode() + in.start + in.length);
        BYTE& modrm = code[at + static_cast<size_t>(in.modrmAt)];
        if (uses[i] & kRmUse)
            modrm = static_cast<BYTE>((modrm & ~7) | renameTo[i]);
        if (uses[i] & kRegUse)
            modrm = static_cast<BYTE>((modrm & ~0x38) | (renameTo[i] << 3));
        return true;
    });
    return true;
}

// A copy T <- S that only passes S on to R a few instructions later (R <- T, T unread after and
// neither T nor R touched between) becomes R <- S at once, and the second move goes.
bool MarkCopyChains(const CCodeListing& listing, std::vector<int>& direct, std::vector<bool>& drop)
{
    constexpr int kWindow = 16;
    const int count = listing.GetCount();
    bool bAny = false;
    for (int i = 0; i < count; ++i) {
        const SInsn& first = listing.At(i);
        if (!IsRegisterMove(first))
            continue;
        const unsigned t = 1u << first.Reg();
        for (int k = i + 1; k < std::min(count, i + 1 + kWindow); ++k) {
            const SInsn& in = listing.At(k);
            if (listing.IsTarget(k) || FlowOf(in) != kFlowNext)
                break;
            if (!(XmmTouched(in) & t))
                continue;
            const unsigned r = 1u << in.Reg();
            bool bFree = IsRegisterMove(in) && in.Rm() == first.Reg() && k + 1 < count &&
                         !(listing.LiveXmmFrom(k + 1) & t);
            for (int j = i + 1; j < k && bFree; ++j)
                bFree = !(XmmTouched(listing.At(j)) & r);
            if (bFree) {
                direct[static_cast<size_t>(i)] = in.Reg();
                drop[static_cast<size_t>(k)] = true;
                bAny = true;
                // Chains do not overlap: each sees the code as it was.
                i = k;
            }
            break;
        }
    }
    return bAny;
}

// A copy T <- S kept because S is written over while T's value is still needed: instead, the code
// from that write of S on uses T where it used S and S where it used T, up to where neither holds
// a value read later, and the copy goes. Before the write, reads of T read S, which is unchanged
// there. renameAt gives each instruction's renaming: -1 none, else (1 << 8 | from << 4 | to) for
// a read of T as S, or 2 << 8 for the exchange of S and T.
bool MarkCopiesBeforeAWrite(const CCodeListing& listing, std::vector<int>& renameAt, std::vector<bool>& drop)
{
    constexpr int kWindow = 96;
    const int count = listing.GetCount();
    bool bAny = false;
    for (int i = 0; i < count; ++i) {
        const SInsn& copy = listing.At(i);
        if (!IsRegisterMove(copy))
            continue;
        const int t = copy.Reg(), sReg = copy.Rm();
        const unsigned both = (1u << t) | (1u << sReg);
        std::vector<std::pair<int, int>> plan;   // instruction, renaming
        int w = -1, e = -1;
        for (int j = i + 1; j < std::min(count, i + 1 + kWindow) && e < 0; ++j) {
            const SInsn& in = listing.At(j);
            if (listing.IsTarget(j) || FlowOf(in) != kFlowNext)
                break;
            if (w >= 0 && !(listing.LiveXmmFrom(j) & both)) {
                e = j;
                break;
            }
            const unsigned touched = XmmTouched(in);
            if (!(touched & both))
                continue;
            if (!RegIsXmm(in) || (in.Mod() == 3 && !RmIsXmm(in)))
                break;
            if (w >= 0) {
                plan.push_back({j, 2 << 8});
                continue;
            }
            const bool bRmWritten = in.Mod() == 3 && in.map == kTwoByte &&
                                    (in.op == 0x11 || in.op == 0x29 || (in.prefix == 0x66 && in.op == 0x72));
            const bool bRegStored = in.HasMemory() && StoreWidth(in) > 0;
            if (WritesRegWhole(in) && in.Reg() == sReg) {
                // The write of S starts the exchange; what it reads of T or S is the value both held.
                w = j;
                plan.push_back({j, 3 << 8});
                continue;
            }
            // Before the write S and T may only be read.
            const bool bRegRead = bRegStored || !(touched & (1u << in.Reg()) & both);
            const bool bRmRead = in.Mod() != 3 || !((1u << in.Rm()) & both) || !bRmWritten;
            const bool bWritesReg = !bRegStored && ((1u << in.Reg()) & both);
            if (!bRegRead || !bRmRead || bWritesReg)
                break;
            plan.push_back({j, 1 << 8});
        }
        if (e < 0)
            continue;
        drop[static_cast<size_t>(i)] = true;
        for (const auto& [j, how] : plan)
            renameAt[static_cast<size_t>(j)] = how | (sReg << 4) | t;
        bAny = true;
        // The ranges do not meet: each sees the code as it was.
        i = e - 1;
    }
    return bAny;
}

// The entry stub keeps xmm6 and xmm7 for the caller in slots of its own and the exit stub puts
// them back. Code that never changes one of them needs neither: the save and every restore of it
// go. Only known [rbp+disp32] operands are checked against the slot; an operand at a computed
// address that met the stub's own slot would have broken the original already.
bool MarkUnchangedSaves(const CCodeListing& listing, std::vector<bool>& drop)
{
    const int count = listing.GetCount();
    bool bAny = false;
    for (int r = 6; r <= 7; ++r) {
        const unsigned rBit = 1u << r;
        int save = -1;
        for (int i = 0; i < count && save < 0; ++i) {
            const SInsn& in = listing.At(i);
            if (listing.IsTarget(i) || FlowOf(in) != kFlowNext || (XmmWrites(in) & rBit))
                break;
            if (IsWholeStore(in) && in.Reg() == r && in.IsRbpDisp32() && !in.rexW)
                save = i;
        }
        if (save < 0)
            continue;
        const long long slot = listing.Displacement(listing.At(save));
        std::vector<int> restores;
        bool bKeep = false;
        for (int i = 0; i < count && !bKeep; ++i) {
            const SInsn& in = listing.At(i);
            if (i == save)
                continue;
            const EFlow flow = FlowOf(in);
            const bool bKnown = in.HasMemory() && in.IsRbpDisp32() && !in.rexW;
            const long long at = bKnown ? listing.Displacement(in) : 0;
            if (bKnown && IsPlainLoad(in) && in.Reg() == r && at == slot) {
                restores.push_back(i);
                continue;
            }
            bKeep = flow == kFlowCall || flow == kFlowIndirect || (XmmWrites(in) & rBit) ||
                    (bKnown && at < slot + 16 && slot < at + 16);
        }
        if (bKeep)
            continue;
        drop[static_cast<size_t>(save)] = true;
        for (int i : restores)
            drop[static_cast<size_t>(i)] = true;
        bAny = true;
    }
    return bAny;
}

bool IsBlockSwap(const SInsn& in)
{
    return in.map == kOneByte && in.op == 0x87 && in.rexW && in.Mod() == 3 &&
           ((in.Reg() == 5 && in.Rm() == 2) || (in.Reg() == 2 && in.Rm() == 5));
}

// An SSE instruction on xmm registers and at most an [rbp+disp32] operand: nothing else of rbp or rdx.
bool UsesOnlyRbpBase(const SInsn& in)
{
    if (!IsXmm(in) || in.rexW || !RegIsXmm(in))
        return false;
    return in.Mod() == 3 ? RmIsXmm(in) : in.IsRbpDisp32();
}

// The end points reach a voice's block by exchanging rbp with rdx, which holds it, for a few SSE
// instructions and back. Those instructions can address [rdx+disp32] instead, and the exchanges go.
bool DropBlockSwaps(const CCodeListing& listing, std::vector<bool>& drop, std::vector<bool>& rebase)
{
    constexpr int kWindow = 32;
    const int count = listing.GetCount();
    bool bAny = false;
    for (int i = 0; i < count; ++i) {
        if (!IsBlockSwap(listing.At(i)))
            continue;
        int back = -1;
        for (int j = i + 1; j < std::min(count, i + kWindow) && back < 0; ++j) {
            if (listing.IsTarget(j))
                break;
            if (IsBlockSwap(listing.At(j)))
                back = j;
            else if (!UsesOnlyRbpBase(listing.At(j)))
                break;
        }
        if (back < 0)
            continue;
        drop[static_cast<size_t>(i)] = drop[static_cast<size_t>(back)] = true;
        for (int j = i + 1; j < back; ++j)
            rebase[static_cast<size_t>(j)] = listing.At(j).HasMemory();
        bAny = true;
        i = back;
    }
    return bAny;
}

// Touches no general register, flag or the stack: SSE on xmm registers and x87, with memory only
// at [rbp+disp32].
bool IsFloatOnly(const SInsn& in)
{
    if (in.map == kOneByte && in.op >= 0xD8 && in.op <= 0xDF)
        return in.Mod() == 3 || in.IsRbpDisp32();
    return UsesOnlyRbpBase(in);
}

// Code that is entered with the block in rdx and between the entry's push rbp; mov rbp,rdx and
// the exit's pop rbp; ret runs only float code and branches can address [rdx+disp32] itself: the
// three instructions go (rbp is the caller's throughout, rdx is scratch for it).
bool MarkBlockRegisterSetup(const CCodeListing& listing, std::vector<bool>& drop, std::vector<bool>& rebase)
{
    const int count = listing.GetCount();
    if (count < 4)
        return false;
    const SInsn& push = listing.At(0);
    const SInsn& entry = listing.At(1);
    const SInsn& pop = listing.At(count - 2);
    const bool bFrame = push.map == kOneByte && push.op == 0x55 && entry.map == kOneByte && entry.op == 0x8B &&
                        entry.rexW && entry.Mod() == 3 && entry.Reg() == 5 && entry.Rm() == 2 &&
                        pop.map == kOneByte && pop.op == 0x5D && FlowOf(listing.At(count - 1)) == kFlowReturn;
    if (!bFrame || listing.IsTarget(1) || listing.IsTarget(count - 2) || listing.IsTarget(count - 1))
        return false;
    for (int i = 2; i < count - 2; ++i) {
        const SInsn& in = listing.At(i);
        const EFlow flow = FlowOf(in);
        if (!(flow == kFlowBranch || flow == kFlowJump || IsFloatOnly(in)) ||
            (in.rel32At >= 0 && listing.TargetIndex(in) < 2))
            return false;
        rebase[static_cast<size_t>(i)] = in.HasMemory();
    }
    drop[0] = drop[1] = drop[static_cast<size_t>(count - 2)] = true;
    return true;
}

// Nothing reads the flags after the instruction before they are set again or the code returns.
bool FlagsUnreadFrom(const CCodeListing& listing, int index)
{
    for (int j = index; j < listing.GetCount(); ++j) {
        const SInsn& in = listing.At(j);
        if (FlowOf(in) == kFlowReturn)
            return true;
        if (in.map == kOneByte && (In(in.op, {0x01, 0x03, 0x09, 0x0B, 0x21, 0x23, 0x29, 0x2B, 0x31, 0x33, 0x39, 0x3B,
                                              0x85}) ||
                                   (in.op == 0x81 && in.Reg() == 7)))
            return true;
        const bool bQuiet = IsFloatOnly(in) || (in.map == kOneByte && in.op >= 0x58 && in.op <= 0x5F);
        if (!bQuiet || listing.IsTarget(j))
            return false;
    }
    return false;
}

// The counter stub of a voice process (push rcx; mov eax,[rbp+disp32]; sub ecx,eax) shifts the
// counter for the code up to its pop rcx. When nothing there reads a general register and nothing
// after reads the flags the subtraction set, the shift and the push and pop around it go: eax and
// the flags are scratch for the caller.
bool MarkUnreadCounterShifts(const CCodeListing& listing, std::vector<bool>& drop)
{
    constexpr int kWindow = 4096;
    const int count = listing.GetCount();
    bool bAny = false;
    for (int i = 0; i + 3 < count; ++i) {
        const SInsn& push = listing.At(i);
        const SInsn& load = listing.At(i + 1);
        const SInsn& sub = listing.At(i + 2);
        const bool bStub = push.map == kOneByte && push.op == 0x51 && load.map == kOneByte && load.op == 0x8B &&
                           !load.rexW && load.Reg() == 0 && load.IsRbpDisp32() && sub.map == kOneByte && !sub.rexW &&
                           sub.Mod() == 3 && ((sub.op == 0x2B && sub.Reg() == 1 && sub.Rm() == 0) ||
                                              (sub.op == 0x29 && sub.Reg() == 0 && sub.Rm() == 1));
        if (!bStub || listing.IsTarget(i + 1) || listing.IsTarget(i + 2))
            continue;
        int pop = -1;
        for (int j = i + 3; j < std::min(count, i + kWindow) && pop < 0; ++j) {
            const SInsn& in = listing.At(j);
            if (listing.IsTarget(j))
                break;
            if (in.map == kOneByte && in.op == 0x59)
                pop = j;
            else if (!IsFloatOnly(in))
                break;
        }
        if (pop < 0 || !FlagsUnreadFrom(listing, pop + 1))
            continue;
        drop[static_cast<size_t>(i)] = drop[static_cast<size_t>(i + 1)] = drop[static_cast<size_t>(i + 2)] = true;
        drop[static_cast<size_t>(pop)] = true;
        bAny = true;
        i = pop;
    }
    return bAny;
}

// SSE on xmm registers with any memory operand, but for the comparisons that set the flags.
bool LeavesFlagsAndGeneralRegisters(const SInsn& in)
{
    if (!IsXmm(in) || in.rexW || !RegIsXmm(in) || (in.Mod() == 3 && !RmIsXmm(in)))
        return false;
    return !(in.map == kTwoByte && in.prefix <= 0x66 && (in.op == 0x2E || in.op == 0x2F));
}

bool IsZeroCompare(const CCodeListing& listing, const SInsn& in)
{
    return in.map == kOneByte && in.op == 0x81 && !in.rexW && in.Mod() == 3 && in.Reg() == 7 &&
           ReadInt32(listing.GetCode() + in.start + in.length - 4) == 0;
}

// The condition of a jcc or cmovcc reads the carry, overflow or adjust flag (all but e, ne, s, ns,
// p and np).
bool ReadsCarryOrOverflow(const SInsn& in)
{
    if (in.map != kTwoByte || in.prefix != 0 || !((in.op >= 0x80 && in.op <= 0x8F) || (in.op >= 0x40 && in.op <= 0x4F)))
        return false;
    const int cc = in.op & 0x0F;
    return !(cc == 4 || cc == 5 || cc == 8 || cc == 9 || cc == 10 || cc == 11);
}

// Sets the carry, overflow and adjust flags whatever they were.
bool SetsCarryAndOverflow(const CCodeListing& listing, const SInsn& in)
{
    if (in.map == kTwoByte)
        return in.prefix <= 0x66 && (in.op == 0x2E || in.op == 0x2F);
    if (in.map != kOneByte || IsZeroCompare(listing, in))
        return false;
    return In(in.op, {0x01, 0x03, 0x09, 0x0B, 0x21, 0x23, 0x29, 0x2B, 0x31, 0x33, 0x39, 0x3B, 0x85}) ||
           (in.op == 0x81 && in.Reg() != 2 && in.Reg() != 3);
}

// No way from the instruction reads the carry, overflow or adjust flag before something sets them
// or the code returns; calls, indirect jumps and long searches count as reads. A compare with zero
// counts as setting nothing, since it may go too.
bool CarryUnreadFrom(const CCodeListing& listing, std::vector<int> pending)
{
    return listing.AllWaysEnd(std::move(pending), 512, [&listing](int j) {
        const SInsn& in = listing.At(j);
        const bool bShift = in.map == kOneByte && (in.op == 0xC1 || in.op == 0xD3);
        if (ReadsCarryOrOverflow(in) || bShift)
            return CCodeListing::kWayFails;
        return SetsCarryAndOverflow(listing, in) ? CCodeListing::kWayEnds : CCodeListing::kWayOn;
    });
}

// A loop that counts down with dec r32 and ends with cmp r32,0; jnz (or jz) needs no compare: the
// dec set the zero flag the same way. It goes when only SSE and moves that leave the flags and the
// register alone come between, and nothing after reads the flags that the two set differently.
bool MarkRepeatedZeroCompares(const CCodeListing& listing, std::vector<bool>& drop)
{
    constexpr int kWindow = 32;
    const int count = listing.GetCount();
    bool bAny = false;
    for (int c = 1; c + 1 < count; ++c) {
        const SInsn& cmp = listing.At(c);
        const SInsn& jump = listing.At(c + 1);
        const bool bZeroJump = FlowOf(jump) == kFlowBranch && (jump.op == 0x84 || jump.op == 0x85);
        if (!IsZeroCompare(listing, cmp) || !bZeroJump || listing.IsTarget(c) || listing.IsTarget(c + 1))
            continue;
        const int r = cmp.Rm();
        bool bCounted = false;
        for (int j = c - 1; j >= 0 && j >= c - kWindow; --j) {
            const SInsn& in = listing.At(j);
            if (in.map == kOneByte && in.op == 0xFF && !in.rexW && in.Mod() == 3 && in.Rm() == r && in.Reg() <= 1) {
                bCounted = true;
                break;
            }
            const bool bMove = in.map == kOneByte && in.op == 0x8B && in.Reg() != r;
            if (!(LeavesFlagsAndGeneralRegisters(in) || bMove) || listing.IsTarget(j))
                break;
        }
        if (!bCounted || !CarryUnreadFrom(listing, {c + 2, listing.TargetIndex(jump)}))
            continue;
        drop[static_cast<size_t>(c)] = true;
        bAny = true;
    }
    return bAny;
}

// The code without the instructions that mark sets in drop; false when it sets none.
bool DropMarked(const BYTE* pCode, int nLength, std::vector<BYTE>& out,
                bool (*mark)(const CCodeListing& listing, std::vector<bool>& drop))
{
    CCodeListing listing;
    if (!listing.Decode(pCode, nLength))
        return false;
    std::vector<bool> drop(static_cast<size_t>(listing.GetCount()), false);
    return mark(listing, drop) && ReassembleWithout(listing, drop, out);
}

}  // namespace

bool ForwardStoredValues(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    CForwarding forwarding;
    return forwarding.Run(pCode, nLength, out);
}

bool DropOverwrittenStores(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    CDeadStores dead;
    return dead.Run(pCode, nLength, out);
}

bool DropUnreadStores(const BYTE* pCode, int nLength, const std::vector<int32_t>& privateSlots, std::vector<BYTE>& out)
{
    CUnreadStores unread;
    return unread.Run(pCode, nLength, privateSlots, out);
}

bool FoldRegisterMoves(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    CMoveFolding folding;
    return folding.Run(pCode, nLength, out);
}

bool FoldCopyChains(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    CCodeListing listing;
    if (!listing.Decode(pCode, nLength))
        return false;
    const size_t count = static_cast<size_t>(listing.GetCount());
    std::vector<int> direct(count, -1);
    std::vector<bool> drop(count, false);
    if (!MarkCopyChains(listing, direct, drop))
        return false;
    out = listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const size_t i = static_cast<size_t>(index);
        if (drop[i])
            return true;
        if (direct[i] < 0)
            return false;
        code.insert(code.end(), {0x0F, 0x28, static_cast<BYTE>(0xC0 | (direct[i] << 3) | listing.At(index).Rm())});
        return true;
    });
    return true;
}

bool RenameCopiedRegisters(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    CCodeListing listing;
    if (!listing.Decode(pCode, nLength))
        return false;
    const size_t count = static_cast<size_t>(listing.GetCount());
    std::vector<int> renameAt(count, -1);
    std::vector<bool> drop(count, false);
    if (!MarkCopiesBeforeAWrite(listing, renameAt, drop))
        return false;
    out = listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const size_t i = static_cast<size_t>(index);
        if (drop[i])
            return true;
        if (renameAt[i] < 0)
            return false;
        const SInsn& in = listing.At(index);
        const int how = renameAt[i] >> 8, s = (renameAt[i] >> 4) & 15, t = renameAt[i] & 15;
        const size_t at = code.size();
        code.insert(code.end(), listing.GetCode() + in.start, listing.GetCode() + in.start + in.length);
        BYTE& modrm = code[at + static_cast<size_t>(in.modrmAt)];
        int reg = in.Reg(), rm = in.Rm();
        auto swap = [s, t](int r) { return r == s ? t : r == t ? s : r; };
        // 1: reads of T take S; 2: S and T exchanged; 3: the write of S goes to T, its reads take S.
        if (how == 2) {
            reg = swap(reg);
            rm = in.Mod() == 3 ? swap(rm) : rm;
        } else {
            if (in.Mod() == 3 && rm == t)
                rm = s;
            if (how == 3)
                reg = t;
            else if (reg == t)
                reg = s;
        }
        modrm = static_cast<BYTE>((modrm & 0xC0) | (reg << 3) | rm);
        return true;
    });
    return true;
}

bool DropUnneededSaves(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    return DropMarked(pCode, nLength, out, MarkUnchangedSaves);
}

// The code without the instructions marked in drop, those marked in rebase addressing
// [rdx+disp32] where they addressed [rbp+disp32]; false when mark finds nothing.
bool DropAndRebase(const BYTE* pCode, int nLength, std::vector<BYTE>& out,
                   bool (*mark)(const CCodeListing& listing, std::vector<bool>& drop, std::vector<bool>& rebase))
{
    CCodeListing listing;
    if (!listing.Decode(pCode, nLength))
        return false;
    const size_t count = static_cast<size_t>(listing.GetCount());
    std::vector<bool> drop(count, false), rebase(count, false);
    if (!mark(listing, drop, rebase))
        return false;
    out = listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const size_t i = static_cast<size_t>(index);
        if (drop[i])
            return true;
        if (!rebase[i])
            return false;
        const SInsn& in = listing.At(index);
        const size_t at = code.size();
        code.insert(code.end(), listing.GetCode() + in.start, listing.GetCode() + in.start + in.length);
        BYTE& modrm = code[at + static_cast<size_t>(in.modrmAt)];
        modrm = static_cast<BYTE>((modrm & ~7) | 2);   // [rdx+disp32]
        return true;
    });
    return true;
}

bool DropVoiceBlockSwaps(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    return DropAndRebase(pCode, nLength, out, DropBlockSwaps);
}

bool DropBlockRegisterSetup(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    return DropAndRebase(pCode, nLength, out, MarkBlockRegisterSetup);
}

bool DropUnreadCounterShifts(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    return DropMarked(pCode, nLength, out, MarkUnreadCounterShifts);
}

bool DropRepeatedZeroCompares(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    return DropMarked(pCode, nLength, out, MarkRepeatedZeroCompares);
}
