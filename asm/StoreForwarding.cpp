#include "asm/StoreForwarding.h"

#include <algorithm>
#include <cstdint>

#include "asm/CodeRewriting.h"

using namespace CodeRewriting;

namespace {

// x87 forms with a memory operand that only read it.
bool X87ReadsOnly(const SInsn& in)
{
    switch (in.op) {
    case 0xD8: case 0xDA: case 0xDC: case 0xDE: return true;
    case 0xD9: return in.Reg() == 0 || in.Reg() == 4 || in.Reg() == 5;
    case 0xDB: return in.Reg() == 0 || in.Reg() == 5;
    case 0xDD: return in.Reg() == 0 || in.Reg() == 4;
    default: return in.Reg() == 0 || in.Reg() == 4 || in.Reg() == 5;
    }
}

// Bytes an instruction may write at its memory operand: 0 for none, -1 when it writes an amount
// the subset does not describe.
int WrittenBytes(const SInsn& in)
{
    if (!in.HasMemory())
        return 0;
    const int width = StoreWidth(in);
    if (width > 0)
        return width;
    if (in.map == kThreeByte)
        return in.op == 0x16 ? 4 : 0;   // pextrd; insertps only reads
    if (in.map == kTwoByte)
        return 0;
    if (in.op == 0xF7)
        return in.Reg() == 2 || in.Reg() == 3 ? (in.rexW ? 8 : 4) : 0;
    if (in.op >= 0xD8 && in.op <= 0xDF)
        return X87ReadsOnly(in) ? 0 : -1;
    return 0;
}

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
    void Forget(unsigned regs);
    void ForgetBytes(long long at, int width);
    void Follow(const SInsn& in);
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
    if (flow != kFlowNext && flow != kFlowBranch) {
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

// The instruction on the register that holds its operand; a plain load into that same register
// needs nothing.
void CForwarding::Emit(const SInsn& in, int from, std::vector<BYTE>& out) const
{
    const BYTE modrm = static_cast<BYTE>(0xC0 | (in.Reg() << 3) | from);
    if (IsPlainLoad(in)) {
        if (in.Reg() != from)
            out.insert(out.end(), {0x0F, 0x28, modrm});   // movaps
        return;
    }
    if (in.prefix)
        out.push_back(in.prefix);
    out.insert(out.end(), {0x0F, in.op, modrm});
    const int immAt = in.dispAt + 4;
    if (immAt < in.length)
        out.push_back(m_listing.GetCode()[in.start + immAt]);
}

bool CForwarding::Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    if (!m_listing.Decode(pCode, nLength))
        return false;
    const int count = m_listing.GetCount();
    std::vector<int> from(static_cast<size_t>(count), -1);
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
        Follow(in);
    }
    if (!bAny)
        return false;
    out = m_listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const int reg = from[static_cast<size_t>(index)];
        if (reg < 0)
            return false;
        Emit(m_listing.At(index), reg, code);
        return true;
    });
    return true;
}

}  // namespace

bool ForwardStoredValues(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    CForwarding forwarding;
    return forwarding.Run(pCode, nLength, out);
}
