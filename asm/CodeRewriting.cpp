#include "asm/CodeRewriting.h"

#include <cstring>
#include <initializer_list>

namespace CodeRewriting {

namespace {

bool OneByteHasModRm(BYTE op)
{
    return In(op, {0x01, 0x09, 0x21, 0x29, 0x31, 0x39, 0x03, 0x0B, 0x23, 0x2B, 0x33, 0x3B, 0x63, 0x85, 0x87, 0x88,
                   0x89, 0x8A, 0x8B, 0x8F, 0xD3, 0xFF}) ||
           (op >= 0xD8 && op <= 0xDF);
}

bool IsKnownTwoByte(BYTE prefix, BYTE op)
{
    switch (prefix) {
    case 0:
        return In(op, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x28, 0x29, 0x2E, 0x2F, 0x51, 0x53, 0xAF, 0xC2,
                       0xC6}) ||
               (op >= 0x40 && op <= 0x4F) || (op >= 0x54 && op <= 0x5F);
    case 0x66:
        return In(op, {0x10, 0x11, 0x12, 0x13, 0x16, 0x17, 0x28, 0x29, 0x2E, 0x2F, 0x51, 0x66, 0x6E, 0x72, 0x76, 0x7E,
                       0xC2, 0xC6, 0xD2, 0xE2, 0xF2, 0xDB, 0xDF, 0xEB, 0xEF, 0xE6, 0xF4, 0xFA, 0xFE}) ||
               (op >= 0x54 && op <= 0x5F);
    case 0xF3: return In(op, {0x10, 0x11, 0x2A, 0x2C, 0x2D, 0x5A, 0x5B, 0xE6});
    default: return In(op, {0x10, 0x11, 0x2A, 0x2C, 0x2D, 0x5A, 0xE6});
    }
}

}  // namespace

bool Decode(const BYTE* pCode, int nLength, int at, SInsn& in)
{
    in = SInsn();
    in.start = at;
    int i = at;
    auto have = [&](int n) { return n <= nLength - i; };
    if (!have(1))
        return false;
    BYTE b = pCode[i++];
    if (b == 0x48) {
        in.rexW = true;
        if (!have(1))
            return false;
        b = pCode[i++];
    }
    if (b == 0x66 || b == 0xF2 || b == 0xF3) {
        if (in.rexW || !have(1) || pCode[i] != 0x0F)
            return false;
        in.prefix = b;
        b = pCode[i++];
    }
    if (b == 0x0F) {
        if (!have(1))
            return false;
        in.map = kTwoByte;
        in.op = pCode[i++];
        if (in.op == 0x3A) {
            if (in.prefix != 0x66 || !have(1) || (pCode[i] != 0x21 && pCode[i] != 0x16))
                return false;
            in.map = kThreeByte;
            in.op = pCode[i++];
        }
    } else {
        in.op = b;
    }

    bool bModRm = false;
    int imm = 0;
    const BYTE op = in.op;
    if (in.map == kOneByte) {
        if ((op >= 0x50 && op <= 0x5F) || op == 0x99 || op == 0xC3) {
        } else if (op >= 0xB8 && op <= 0xBF) {
            imm = in.rexW ? 8 : 4;
        } else if (op == 0x68) {
            imm = 4;
        } else if (op == 0xE8 || op == 0xE9) {
            in.rel32At = i - at;
            imm = 4;
        } else if (op == 0x69 || op == 0x81 || op == 0xC7) {
            bModRm = true;
            imm = 4;
        } else if (op == 0xC1) {
            bModRm = true;
            imm = 1;
        } else if (op == 0xF7) {
            bModRm = true;
            imm = -1;   // an immediate only for test
        } else if (OneByteHasModRm(op)) {
            bModRm = true;
        } else {
            return false;
        }
    } else if (in.map == kTwoByte) {
        if (in.prefix == 0 && op == 0x31) {
        } else if (in.prefix == 0 && op >= 0x80 && op <= 0x8F) {
            in.rel32At = i - at;
            imm = 4;
        } else if (IsKnownTwoByte(in.prefix, op)) {
            bModRm = true;
            imm = op == 0xC2 || op == 0xC6 || (in.prefix == 0x66 && op == 0x72) ? 1 : 0;
        } else {
            return false;
        }
    } else {
        bModRm = true;
        imm = 1;
    }

    if (bModRm) {
        if (!have(1))
            return false;
        in.modrmAt = i - at;
        in.modrm = pCode[i++];
        if (in.Mod() != 3) {
            int sibBase = -1;
            if (in.Rm() == 4) {
                if (!have(1))
                    return false;
                sibBase = pCode[i++] & 7;
            }
            in.ripRelative = in.Mod() == 0 && in.Rm() == 5;
            if (in.Mod() == 2 || in.ripRelative || (in.Mod() == 0 && sibBase == 5)) {
                in.dispAt = i - at;
                i += 4;
            } else if (in.Mod() == 1) {
                i += 1;
            }
        }
        if (imm < 0)
            imm = in.Reg() == 0 ? 4 : 0;
    }
    i += imm;
    if (i > nLength)
        return false;
    in.length = i - at;
    return true;
}

int32_t ReadInt32(const BYTE* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool IsXmm(const SInsn& in)
{
    if (in.map == kOneByte || in.modrmAt < 0)
        return false;
    return !(in.prefix == 0 && ((in.op >= 0x40 && in.op <= 0x4F) || in.op == 0xAF));
}

// The register in the reg field is written whole and its old value not read.
bool IsZeroIdiom(const SInsn& in)
{
    return in.map == kTwoByte && in.Mod() == 3 && in.Reg() == in.Rm() &&
           ((in.op == 0x57 && (in.prefix == 0 || in.prefix == 0x66)) || (in.op == 0xEF && in.prefix == 0x66));
}

bool WritesRegWhole(const SInsn& in)
{
    if (!IsXmm(in) || in.map != kTwoByte)
        return false;
    if (IsZeroIdiom(in))
        return true;
    switch (in.prefix) {
    case 0: return In(in.op, {0x10, 0x28, 0x51, 0x53, 0x5B});
    case 0x66: return In(in.op, {0x10, 0x28, 0x51, 0x5A, 0x5B, 0x6E, 0xE6});
    case 0xF3: return in.op == 0x5B || in.op == 0xE6 || (in.op == 0x10 && in.HasMemory());
    default: return in.op == 0xE6 || (in.op == 0x10 && in.HasMemory());
    }
}

// The xmm registers an instruction may read; general-register operands of mixed forms count too,
// which only makes the answer larger.
unsigned XmmReads(const SInsn& in)
{
    if (!IsXmm(in) || IsZeroIdiom(in))
        return 0;
    unsigned mask = WritesRegWhole(in) ? 0u : 1u << in.Reg();
    if (in.Mod() == 3)
        mask |= 1u << in.Rm();
    return mask;
}

// Reads all 16 bytes of its memory operand into the reg-field register (as a source operand).
bool ReadsSixteen(const SInsn& in)
{
    if (in.map != kTwoByte || !IsXmm(in))
        return false;
    const BYTE op = in.op;
    switch (in.prefix) {
    case 0:
        return In(op, {0x10, 0x14, 0x15, 0x28, 0x51, 0x53, 0xC2, 0xC6}) || (op >= 0x54 && op <= 0x59) ||
               (op >= 0x5B && op <= 0x5F);
    case 0x66:
        return In(op, {0x10, 0x28, 0x51, 0x66, 0x76, 0xC2, 0xC6, 0xDB, 0xDF, 0xEB, 0xEF, 0xE6, 0xF4, 0xFA, 0xFE}) ||
               (op >= 0x54 && op <= 0x5F);
    case 0xF3: return op == 0x5B;
    default: return op == 0xE6;
    }
}

bool IsPlainLoad(const SInsn& in) { return (in.prefix == 0 || in.prefix == 0x66) && (in.op == 0x10 || in.op == 0x28); }

// Bytes written at the memory operand, 0 for none.
int StoreWidth(const SInsn& in)
{
    if (!in.HasMemory())
        return 0;
    const int gpr = in.rexW ? 8 : 4;
    if (in.map == kOneByte) {
        switch (in.op) {
        // x87: the stores of a value, an integer, the control or status word and the whole state.
        case 0xD9: return In(static_cast<BYTE>(in.Reg()), {2, 3}) ? 4 : in.Reg() == 6 ? 28 : in.Reg() == 7 ? 2 : 0;
        case 0xDB: return in.Reg() >= 1 && in.Reg() <= 3 ? 4 : in.Reg() == 7 ? 10 : 0;
        case 0xDD: return in.Reg() >= 1 && in.Reg() <= 3 ? 8 : in.Reg() == 6 ? 108 : in.Reg() == 7 ? 2 : 0;
        case 0xDF: return in.Reg() >= 1 && in.Reg() <= 3 ? 2 : in.Reg() == 6 ? 10 : in.Reg() == 7 ? 8 : 0;
        case 0xF7: return in.Reg() == 2 || in.Reg() == 3 ? gpr : 0;   // not, neg
        case 0x01: case 0x09: case 0x21: case 0x29: case 0x31: case 0x87: case 0x89: case 0xC1: case 0xD3:
            return gpr;
        case 0x81: return in.Reg() != 7 ? gpr : 0;
        case 0xC7: return gpr;
        case 0xFF: return in.Reg() <= 1 ? gpr : 0;
        case 0x88: return 1;
        case 0x8F: return 8;
        default: return 0;
        }
    }
    if (in.map == kThreeByte)
        return in.op == 0x16 ? 4 : 0;   // pextrd; insertps only reads
    if (in.prefix == 0 || in.prefix == 0x66) {
        if (in.op == 0x11 || in.op == 0x29)
            return 16;
        if (in.op == 0x13 || in.op == 0x17)
            return 8;
        return in.prefix == 0x66 && in.op == 0x7E ? 4 : 0;
    }
    if (in.op == 0x11)
        return in.prefix == 0xF3 ? 4 : 8;
    return 0;
}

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

}  // namespace

int WrittenBytes(const SInsn& in)
{
    if (!in.HasMemory())
        return 0;
    const int width = StoreWidth(in);
    if (width > 0 || in.map != kOneByte || in.op < 0xD8 || in.op > 0xDF)
        return width;
    return X87ReadsOnly(in) ? 0 : -1;
}

unsigned XmmTouched(const SInsn& in)
{
    return IsXmm(in) ? (1u << in.Reg()) | (in.Mod() == 3 ? 1u << in.Rm() : 0u) : 0u;
}

EFlow FlowOf(const SInsn& in)
{
    if (in.map == kOneByte) {
        switch (in.op) {
        case 0xE9: return kFlowJump;
        case 0xE8: return kFlowCall;
        case 0xC3: return kFlowReturn;
        case 0xFF: return in.Reg() == 2 || in.Reg() == 4 ? kFlowIndirect : kFlowNext;
        default: return kFlowNext;
        }
    }
    return in.map == kTwoByte && in.prefix == 0 && in.op >= 0x80 && in.op <= 0x8F ? kFlowBranch : kFlowNext;
}

bool MayWriteRbp(const SInsn& in)
{
    if (in.map == kOneByte) {
        if (in.op == 0x5D || in.op == 0xBD)
            return true;
        if (in.modrmAt < 0 || (in.op >= 0xD8 && in.op <= 0xDF))
            return false;
        if (in.Reg() == 5 && In(in.op, {0x03, 0x0B, 0x23, 0x2B, 0x33, 0x63, 0x69, 0x87, 0x8A, 0x8B}))
            return true;
        if (in.Mod() != 3 || in.Rm() != 5)
            return false;
        // The forms that write the register in their rm field.
        return In(in.op, {0x01, 0x09, 0x21, 0x29, 0x31, 0x87, 0x88, 0x89, 0x8F, 0xC1, 0xC7, 0xD3}) ||
               (in.op == 0x81 && in.Reg() != 7) || (in.op == 0xF7 && (in.Reg() == 2 || in.Reg() == 3)) ||
               (in.op == 0xFF && in.Reg() <= 1);
    }
    if (in.map == kThreeByte)
        return in.op == 0x16 && in.Mod() == 3 && in.Rm() == 5;
    if (in.modrmAt < 0)
        return false;
    if (in.prefix == 0 && ((in.op >= 0x40 && in.op <= 0x4F) || in.op == 0xAF))
        return in.Reg() == 5;
    if ((in.prefix == 0xF3 || in.prefix == 0xF2) && (in.op == 0x2C || in.op == 0x2D))
        return in.Reg() == 5;
    return in.prefix == 0x66 && in.op == 0x7E && in.Mod() == 3 && in.Rm() == 5;
}

bool HasSse41()
{
    static const bool s_bHas = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.1") != 0;
    }();
    return s_bHas;
}

bool CCodeListing::Decode(const BYTE* pCode, int nLength)
{
    m_pCode = pCode;
    m_nLength = nLength;
    m_insns.clear();
    m_liveFrom.clear();
    if (!pCode || nLength <= 0)
        return false;
    m_indexAt.assign(static_cast<size_t>(m_nLength) + 1, -1);
    for (int at = 0; at < m_nLength;) {
        SInsn in;
        if (!CodeRewriting::Decode(m_pCode, m_nLength, at, in) || in.ripRelative)
            return false;
        m_indexAt[static_cast<size_t>(at)] = static_cast<int>(m_insns.size());
        m_insns.push_back(in);
        at += in.length;
    }
    m_indexAt[static_cast<size_t>(m_nLength)] = static_cast<int>(m_insns.size());
    // Every branch must land on an instruction of this code, or moving code would break it.
    m_isTarget.assign(m_insns.size() + 1, false);
    for (const SInsn& in : m_insns) {
        if (in.rel32At < 0)
            continue;
        const int target = TargetIndex(in);
        if (target < 0)
            return false;
        m_isTarget[static_cast<size_t>(target)] = true;
    }
    return true;
}

int CCodeListing::TargetIndex(const SInsn& in) const
{
    const long long target =
        static_cast<long long>(in.start) + in.length + ReadInt32(m_pCode + in.start + in.rel32At);
    if (target < 0 || target > m_nLength)
        return -1;
    return m_indexAt[static_cast<size_t>(target)];
}

bool CCodeListing::IsDeadFrom(int index, int reg, const std::vector<int>& extraReads) const
{
    if (extraReads.empty())
        return index >= 0 && index < GetCount() && !((LiveXmmFrom(index) >> reg) & 1u);
    return AllWaysEnd({index}, 512, [&](int j) {
        const SInsn& in = m_insns[static_cast<size_t>(j)];
        if ((XmmReads(in) & (1u << reg)) || (!extraReads.empty() && extraReads[static_cast<size_t>(j)] == reg))
            return kWayFails;
        if (WritesRegWhole(in) && in.Reg() == reg)
            return kWayEnds;
        // The code returns to its caller, for which xmm0 to xmm5 are scratch.
        return FlowOf(in) == kFlowReturn && reg >= 6 ? kWayFails : kWayOn;
    });
}

unsigned CCodeListing::LiveXmmFrom(int index) const
{
    constexpr unsigned kAll = 0xFFFFu;
    constexpr unsigned kCallerKeeps = 0xFFC0u;   // xmm6 to xmm15
    const int count = GetCount();
    if (m_liveFrom.size() != static_cast<size_t>(count)) {
        m_liveFrom.assign(static_cast<size_t>(count), 0);
        auto liveAt = [&](int j) { return j < 0 || j >= count ? kAll : m_liveFrom[static_cast<size_t>(j)]; };
        // Backwards until nothing changes: loops need a few rounds.
        for (bool bChanged = true; bChanged;) {
            bChanged = false;
            for (int j = count - 1; j >= 0; --j) {
                const SInsn& in = m_insns[static_cast<size_t>(j)];
                unsigned after = 0;
                switch (FlowOf(in)) {
                case kFlowNext: after = liveAt(j + 1); break;
                case kFlowBranch: after = liveAt(j + 1) | liveAt(TargetIndex(in)); break;
                case kFlowJump: after = liveAt(TargetIndex(in)); break;
                case kFlowReturn: after = kCallerKeeps; break;
                default: after = kAll; break;
                }
                const unsigned kills = WritesRegWhole(in) ? 1u << in.Reg() : 0u;
                const unsigned live = XmmReads(in) | (after & ~kills);
                if (live != m_liveFrom[static_cast<size_t>(j)]) {
                    m_liveFrom[static_cast<size_t>(j)] = live;
                    bChanged = true;
                }
            }
        }
    }
    return m_liveFrom[static_cast<size_t>(index)];
}

bool CCodeListing::AllWaysEnd(std::vector<int> pending, int budget, const std::function<EWay(int index)>& visit) const
{
    const int count = static_cast<int>(m_insns.size());
    if (m_visited.size() != m_insns.size())
        m_visited.assign(m_insns.size(), 0);
    ++m_stamp;
    int steps = 0;
    while (!pending.empty()) {
        int j = pending.back();
        pending.pop_back();
        while (true) {
            if (j < 0 || j >= count || ++steps > budget)
                return false;
            if (m_visited[static_cast<size_t>(j)] == m_stamp)
                break;
            m_visited[static_cast<size_t>(j)] = m_stamp;
            const EWay way = visit(j);
            if (way == kWayFails)
                return false;
            if (way == kWayEnds)
                break;
            const SInsn& in = m_insns[static_cast<size_t>(j)];
            const EFlow flow = FlowOf(in);
            if (flow == kFlowCall || flow == kFlowIndirect)
                return false;
            if (flow == kFlowReturn)
                break;
            if (flow == kFlowJump) {
                j = TargetIndex(in);
                continue;
            }
            if (flow == kFlowBranch)
                pending.push_back(TargetIndex(in));
            ++j;
        }
    }
    return true;
}

std::vector<BYTE> CCodeListing::Reassemble(const std::function<bool(int index, std::vector<BYTE>& out)>& replace) const
{
    const size_t count = m_insns.size();
    std::vector<BYTE> code;
    code.reserve(static_cast<size_t>(m_nLength) * 2);
    std::vector<int> newStart(count + 1);
    for (size_t i = 0; i < count; ++i) {
        const SInsn& in = m_insns[i];
        newStart[i] = static_cast<int>(code.size());
        if (!replace(static_cast<int>(i), code))
            code.insert(code.end(), m_pCode + in.start, m_pCode + in.start + in.length);
    }
    newStart[count] = static_cast<int>(code.size());
    for (size_t i = 0; i < count; ++i) {
        const SInsn& in = m_insns[i];
        if (in.rel32At < 0)
            continue;
        const int target = newStart[static_cast<size_t>(TargetIndex(in))];
        const int32_t rel = target - (newStart[i] + in.length);
        std::memcpy(code.data() + newStart[i] + in.rel32At, &rel, 4);
    }
    return code;
}

void AppendWithRegisterOperand(const CCodeListing& listing, const SInsn& in, int reg, std::vector<BYTE>& out)
{
    const BYTE modrm = static_cast<BYTE>(0xC0 | (in.Reg() << 3) | reg);
    if (IsPlainLoad(in)) {
        if (in.Reg() != reg)
            out.insert(out.end(), {0x0F, 0x28, modrm});   // movaps
        return;
    }
    if (in.prefix)
        out.push_back(in.prefix);
    out.insert(out.end(), {0x0F, in.op, modrm});
    const int immAt = in.dispAt + 4;
    if (immAt < in.length)
        out.push_back(listing.GetCode()[in.start + immAt]);
}

bool FindBlockRange(const CCodeListing& listing, int& first, int& end)
{
    const int count = listing.GetCount();
    int i = 0;
    while (i < count && !MayWriteRbp(listing.At(i)))
        ++i;
    const SInsn* pEntry = i < count ? &listing.At(i) : nullptr;
    if (!pEntry || pEntry->map != kOneByte || pEntry->op != 0x8B || !pEntry->rexW || pEntry->Mod() != 3 ||
        pEntry->Reg() != 5 || pEntry->Rm() != 2)
        return false;
    first = i + 1;
    end = first;
    while (end < count && !MayWriteRbp(listing.At(end)))
        ++end;
    for (int j = 0; j < count; ++j) {
        const SInsn& in = listing.At(j);
        if (in.rel32At < 0 || (j >= first && j < end))
            continue;
        const int target = listing.TargetIndex(in);
        if (target > first && target < end)
            return false;
    }
    return true;
}

}  // namespace CodeRewriting
