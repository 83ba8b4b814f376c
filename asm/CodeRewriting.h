#pragma once
// The decoded form of generated code that the rewrites after assembly work on: the subset of
// x86-64 the assembler and the stubs write, with where each instruction reads and writes, and the
// code put back together with its branches moved to their new places.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/win32/Types.h"

namespace CodeRewriting {

enum EMap : BYTE { kOneByte, kTwoByte, kThreeByte };

// The shape of one instruction of the subset the assembler and the stubs write.
struct SInsn {
    int start = 0;
    int length = 0;
    BYTE prefix = 0;   // 0, 0x66, 0xF2 or 0xF3
    bool rexW = false;
    EMap map = kOneByte;
    BYTE op = 0;
    int modrmAt = -1;   // offsets from start, -1 for none
    int dispAt = -1;
    int rel32At = -1;
    BYTE modrm = 0;
    bool ripRelative = false;

    int Mod() const { return modrm >> 6; }
    int Reg() const { return (modrm >> 3) & 7; }
    int Rm() const { return modrm & 7; }
    bool HasMemory() const { return modrmAt >= 0 && Mod() != 3; }
    bool IsRbpDisp32() const { return modrmAt >= 0 && Mod() == 2 && Rm() == 5; }
};

inline bool In(BYTE op, std::initializer_list<BYTE> ops)
{
    for (BYTE o : ops)
        if (o == op)
            return true;
    return false;
}

// One instruction at offset at; false when it is not of the subset or is cut short.
bool Decode(const BYTE* pCode, int nLength, int at, SInsn& in);
int32_t ReadInt32(const BYTE* p);

bool IsXmm(const SInsn& in);
// xorps, xorpd or pxor of a register with itself: zero, whatever the register held.
bool IsZeroIdiom(const SInsn& in);
// The register in the reg field is written whole and its old value not read.
bool WritesRegWhole(const SInsn& in);
// The xmm registers an instruction may read; general-register operands of mixed forms count too,
// which only makes the answer larger.
unsigned XmmReads(const SInsn& in);
// Reads all 16 bytes of its memory operand into the reg-field register (as a source operand).
bool ReadsSixteen(const SInsn& in);
// movaps, movups, movapd or movupd from memory or a register.
bool IsPlainLoad(const SInsn& in);
// Bytes written at the memory operand, 0 for none.
int StoreWidth(const SInsn& in);

// Bytes an instruction may write at its memory operand: 0 for none, -1 when it writes an amount
// the subset does not describe.
int WrittenBytes(const SInsn& in);
// The xmm registers an instruction may read or write (a superset).
unsigned XmmTouched(const SInsn& in);

// The instruction may change rbp, so that [rbp+disp32] operands after it name other memory (the
// end points switch rbp to a voice's block and back).
bool MayWriteRbp(const SInsn& in);

enum EFlow { kFlowNext, kFlowJump, kFlowBranch, kFlowCall, kFlowReturn, kFlowIndirect };
EFlow FlowOf(const SInsn& in);

bool HasSse41();

// The instructions of one whole code buffer, every branch landing on one of them.
class CCodeListing {
public:
    // False when the code holds something not of the subset, an address relative to the
    // instruction pointer, or a branch out of the code.
    bool Decode(const BYTE* pCode, int nLength);
    const BYTE* GetCode() const { return m_pCode; }
    const std::vector<SInsn>& GetInstructions() const { return m_insns; }
    const SInsn& At(int index) const { return m_insns[static_cast<size_t>(index)]; }
    int GetCount() const { return static_cast<int>(m_insns.size()); }
    // The instruction a branch lands on; -1 when it lands inside one.
    int TargetIndex(const SInsn& in) const;
    bool IsTarget(int index) const { return m_isTarget[static_cast<size_t>(index)]; }
    // The displacement of an [rbp+disp32] operand.
    int32_t Displacement(const SInsn& in) const { return ReadInt32(m_pCode + in.start + in.dispAt); }
    // True when every path from the instruction writes the whole register before reading it.
    // Unknown ways out (calls, indirect jumps, the end of the code, a long search) count as reads;
    // extraReads, empty or one per instruction, names a register a rewritten instruction reads
    // besides its own (-1 for none).
    bool IsDeadFrom(int index, int reg, const std::vector<int>& extraReads = {}) const;
    // The xmm registers whose value some way from the instruction may read before writing it whole,
    // by the same rules (bit n for xmmn; a return reads xmm6 to xmm15).
    unsigned LiveXmmFrom(int index) const;
    // What an instruction does to a walk along every way through the code.
    enum EWay { kWayOn, kWayEnds, kWayFails };
    // Follows every way from the instructions in pending, through jumps and both ways of each
    // branch: visit tells for each instruction reached whether the way goes on, ends there or the
    // walk fails. A call or an indirect jump fails it, a return ends its way (when visit lets it
    // go on); so does a way off the code, or more than budget instructions in all. True when every
    // way ended.
    bool AllWaysEnd(std::vector<int> pending, int budget, const std::function<EWay(int index)>& visit) const;
    // The code again, each instruction either copied or replaced by what replace appends (nothing
    // to drop it); branches are moved to where their targets went.
    std::vector<BYTE> Reassemble(const std::function<bool(int index, std::vector<BYTE>& out)>& replace) const;

private:
    const BYTE* m_pCode = nullptr;
    int m_nLength = 0;
    std::vector<SInsn> m_insns;
    std::vector<int> m_indexAt;   // instruction index by start offset, -1 inside one
    std::vector<bool> m_isTarget;   // by instruction index
    mutable std::vector<int> m_visited;
    mutable std::vector<unsigned> m_liveFrom;   // by instruction index, filled on first use
    mutable int m_stamp = 0;
};

// Appends the instruction (one of ReadsSixteen's) with xmm register reg in place of its memory
// operand; a plain load into reg itself appends nothing.
void AppendWithRegisterOperand(const CCodeListing& listing, const SInsn& in, int reg, std::vector<BYTE>& out);

// The range [first, end) of instructions in which rbp holds the block the entry received: from
// the entry's mov rbp,rdx up to the next instruction that may change rbp. False when there is no
// such entry or a branch from outside lands inside the range.
bool FindBlockRange(const CCodeListing& listing, int& first, int& end);

}  // namespace CodeRewriting
