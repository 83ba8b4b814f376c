#include "asm/ReloadSplitting.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "asm/CodeRewriting.h"

using namespace CodeRewriting;

namespace {

class CRewrite {
public:
    CRewrite(const BYTE* pCode, int nLength) : m_pCode(pCode), m_nLength(nLength) {}

    bool Run(std::vector<BYTE>& out);

private:
    struct SSplit {
        int granule = 0;   // 4 or 8: the element loads
        int scratch = -1;  // the register the elements gather in
    };

    int NarrowStoreGranule(int index, int32_t disp) const;
    SSplit PlanSplit(int index);
    int PlanLaneRead(int index, int& xmm) const;
    void EmitSplit(const SInsn& in, const SSplit& split, std::vector<BYTE>& out) const;

    const BYTE* m_pCode;
    int m_nLength;
    CCodeListing m_listing;
    std::vector<SInsn> m_insns;
    std::vector<int> m_laneRegister;  // the xmm register a rewritten lane load reads, -1 for none
    std::vector<int> m_laneIndex;
};

// The narrowest store among those that wrote into [disp, disp + 16) since the last whole store
// there, in the few instructions before; 0 when the last store there was whole (or none is near).
int CRewrite::NarrowStoreGranule(int index, int32_t disp) const
{
    constexpr int kWindow = 48;
    int granule = 0;
    for (int j = index - 1; j >= 0 && j >= index - kWindow; --j) {
        const SInsn& in = m_insns[static_cast<size_t>(j)];
        const int width = StoreWidth(in);
        if (width == 0 || !in.IsRbpDisp32())
            continue;
        const long long at = ReadInt32(m_pCode + in.start + in.dispAt);
        if (at + width <= disp || at >= static_cast<long long>(disp) + 16)
            continue;
        if (width >= 16 && at == disp)
            break;
        if (granule == 0 || width < granule)
            granule = width;
    }
    return granule >= 8 ? 8 : granule;
}

// A 32-bit load of a lane that a 16-byte store wrote a few instructions before, in straight code that
// leaves both the register and those bytes alone: the lane number and the register, or -1.
int CRewrite::PlanLaneRead(int index, int& xmm) const
{
    constexpr int kWindow = 48;
    const SInsn& load = m_insns[static_cast<size_t>(index)];
    if (load.map != kOneByte || load.op != 0x8B || load.rexW || !load.IsRbpDisp32() || !HasSse41())
        return -1;
    const long long disp = ReadInt32(m_pCode + load.start + load.dispAt);
    unsigned touched = 0;
    for (int j = index - 1; j >= 0 && j >= index - kWindow; --j) {
        if (m_listing.IsTarget(j + 1))
            return -1;
        const SInsn& in = m_insns[static_cast<size_t>(j)];
        if (FlowOf(in) != kFlowNext || MayWriteRbp(in))
            return -1;
        const int width = StoreWidth(in);
        if (width == 0) {
            if (IsXmm(in))
                touched |= (1u << in.Reg()) | (in.Mod() == 3 ? 1u << in.Rm() : 0u);
            continue;
        }
        if (!in.IsRbpDisp32())
            return -1;
        const long long at = ReadInt32(m_pCode + in.start + in.dispAt);
        if (at + width <= disp || at >= disp + 4)
            continue;
        const bool bWhole = in.map == kTwoByte && (in.prefix == 0 || in.prefix == 0x66) && (in.op == 0x29 || in.op == 0x11);
        if (!bWhole || (disp - at) % 4 != 0 || (touched & (1u << in.Reg())))
            return -1;
        xmm = in.Reg();
        return static_cast<int>((disp - at) / 4);
    }
    return -1;
}

CRewrite::SSplit CRewrite::PlanSplit(int index)
{
    SSplit split;
    const SInsn& in = m_insns[static_cast<size_t>(index)];
    if (!ReadsSixteen(in) || !in.IsRbpDisp32() || in.rexW)
        return split;
    const int32_t disp = ReadInt32(m_pCode + in.start + in.dispAt);
    if (disp > INT32_MAX - 12)
        return split;
    const int granule = NarrowStoreGranule(index, disp);
    if (granule == 0 || (granule == 4 && !HasSse41()))
        return split;
    int scratch = -1;
    if (IsPlainLoad(in) || WritesRegWhole(in)) {
        scratch = in.Reg();
    } else {
        for (int reg = 0; reg < 8 && scratch < 0; ++reg)
            if (reg != in.Reg() && m_listing.IsDeadFrom(index + 1, reg, m_laneRegister))
                scratch = reg;
    }
    if (scratch < 0)
        return split;
    split.granule = granule;
    split.scratch = scratch;
    return split;
}

void PutModRmRbp(std::vector<BYTE>& out, int reg, int32_t disp)
{
    out.push_back(static_cast<BYTE>(0x85 | (reg << 3)));
    BYTE bytes[4];
    std::memcpy(bytes, &disp, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// movd r32,xmm for lane 0, pextrd r32,xmm,lane for the others: the value the load would read.
void EmitLaneRead(const SInsn& load, int xmm, int lane, std::vector<BYTE>& out)
{
    const BYTE modrm = static_cast<BYTE>(0xC0 | (xmm << 3) | load.Reg());
    if (lane == 0) {
        out.insert(out.end(), {0x66, 0x0F, 0x7E, modrm});
        return;
    }
    out.insert(out.end(), {0x66, 0x0F, 0x3A, 0x16, modrm, static_cast<BYTE>(lane)});
}

void CRewrite::EmitSplit(const SInsn& in, const SSplit& split, std::vector<BYTE>& out) const
{
    const int32_t disp = ReadInt32(m_pCode + in.start + in.dispAt);
    const int s = split.scratch;
    if (split.granule == 8) {
        out.insert(out.end(), {0xF2, 0x0F, 0x10});   // movsd s,[rbp+disp]
        PutModRmRbp(out, s, disp);
        out.insert(out.end(), {0x66, 0x0F, 0x16});   // movhpd s,[rbp+disp+8]
        PutModRmRbp(out, s, disp + 8);
    } else {
        out.insert(out.end(), {0xF3, 0x0F, 0x10});   // movss s,[rbp+disp]
        PutModRmRbp(out, s, disp);
        for (int lane = 1; lane < 4; ++lane) {
            out.insert(out.end(), {0x66, 0x0F, 0x3A, 0x21});   // insertps s,[rbp+disp+4*lane],lane<<4
            PutModRmRbp(out, s, disp + 4 * lane);
            out.push_back(static_cast<BYTE>(lane << 4));
        }
    }
    if (IsPlainLoad(in))
        return;
    // The instruction itself, on the gathered register.
    if (in.prefix)
        out.push_back(in.prefix);
    out.insert(out.end(), {0x0F, in.op, static_cast<BYTE>(0xC0 | (in.Reg() << 3) | s)});
    const int immAt = in.dispAt + 4;
    if (immAt < in.length)
        out.push_back(m_pCode[in.start + immAt]);
}

bool CRewrite::Run(std::vector<BYTE>& out)
{
    if (!m_listing.Decode(m_pCode, m_nLength))
        return false;
    m_insns = m_listing.GetInstructions();
    const size_t count = m_insns.size();
    std::vector<SSplit> splits(count);
    bool bAny = false;
    m_laneRegister.assign(count, -1);
    m_laneIndex.assign(count, -1);
    for (size_t i = 0; i < count; ++i) {
        int xmm = -1;
        const int lane = PlanLaneRead(static_cast<int>(i), xmm);
        if (lane < 0)
            continue;
        m_laneRegister[i] = xmm;
        m_laneIndex[i] = lane;
        bAny = true;
    }
    // Splits come second: a lane load that now reads a register keeps that register alive.
    for (size_t i = 0; i < count; ++i) {
        splits[i] = PlanSplit(static_cast<int>(i));
        bAny = bAny || splits[i].granule != 0;
    }
    if (!bAny)
        return false;
    out = m_listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const size_t i = static_cast<size_t>(index);
        if (splits[i].granule)
            EmitSplit(m_insns[i], splits[i], code);
        else if (m_laneIndex[i] >= 0)
            EmitLaneRead(m_insns[i], m_laneRegister[i], m_laneIndex[i], code);
        else
            return false;
        return true;
    });
    return true;
}

}  // namespace

bool SplitNarrowStoreReloads(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    CRewrite rewrite(pCode, nLength);
    return rewrite.Run(out);
}
