#include "asm/SelectShortening.h"

#include <algorithm>
#include <cstdint>

#include "asm/CodeRewriting.h"

using namespace CodeRewriting;

namespace {

enum EChange : BYTE { kKeep, kDrop, kAndNot, kOppositeCompare, kMoveCondition };

bool IsTwoByte(const SInsn& in, BYTE prefix, std::initializer_list<BYTE> ops)
{
    return in.map == kTwoByte && in.prefix == prefix && !in.rexW && in.modrmAt >= 0 && In(in.op, ops);
}

bool IsXorForm(const SInsn& in) { return IsTwoByte(in, 0, {0x57}) || IsTwoByte(in, 0x66, {0x57, 0xEF}); }

bool IsAndForm(const SInsn& in) { return IsTwoByte(in, 0, {0x54}) || IsTwoByte(in, 0x66, {0x54, 0xDB}); }

// cmpps or cmppd with a predicate of the eight (the code never writes others).
bool IsMaskCompare(const CCodeListing& listing, const SInsn& in)
{
    return (IsTwoByte(in, 0, {0xC2}) || IsTwoByte(in, 0x66, {0xC2})) &&
           listing.GetCode()[in.start + in.length - 1] < 8;
}

class CSelects {
public:
    CSelects(const std::vector<SFixedSlot>& fixed) : m_fixed(fixed) {}
    bool Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

private:
    void DropWrittenSlots();
    // The operand is a fixed slot of the block whose 16 bytes are all b.
    bool ReadsFixed(int index, BYTE b) const;
    int NextUse(int index, int r) const;
    bool IsAndOf(int index, int r) const;
    bool MatchAndNot(int i);
    bool MatchMoveCondition(int i);
    bool MatchOppositeCompare(int i);

    std::vector<SFixedSlot> m_fixed;
    CCodeListing m_listing;
    std::vector<EChange> m_change;
    int m_first = 0;   // rbp holds the block from m_first up to m_end
    int m_end = 0;
};

void CSelects::DropWrittenSlots()
{
    for (const SInsn& in : m_listing.GetInstructions()) {
        const int width = StoreWidth(in);
        if (width <= 0 || !in.IsRbpDisp32())
            continue;
        const long long at = m_listing.Displacement(in);
        std::erase_if(m_fixed, [at, width](const SFixedSlot& s) { return at < s.disp + 16LL && s.disp < at + width; });
    }
}

bool CSelects::ReadsFixed(int index, BYTE b) const
{
    const SInsn& in = m_listing.At(index);
    if (index < m_first || index >= m_end || !in.IsRbpDisp32())
        return false;
    const SFixedSlot* pSlot = FindFixedSlot(m_fixed, m_listing.Displacement(in));
    return pSlot && std::all_of(std::begin(pSlot->bytes), std::end(pSlot->bytes), [b](BYTE x) { return x == b; });
}

// The next instruction after index that touches register r, in straight code a few instructions
// on (the double forms interleave the lines of two registers); -1 for none.
int CSelects::NextUse(int index, int r) const
{
    constexpr int kWindow = 4;
    for (int k = index + 1; k < std::min(m_listing.GetCount(), index + 1 + kWindow); ++k) {
        const SInsn& in = m_listing.At(k);
        if (m_listing.IsTarget(k))
            return -1;
        if (XmmTouched(in) & (1u << r))
            return m_change[static_cast<size_t>(k)] == kKeep ? k : -1;
        if (FlowOf(in) != kFlowNext)
            return -1;
    }
    return -1;
}

// An and that reads R as it stands and X: X may not be R, which the new form would read changed.
bool CSelects::IsAndOf(int index, int r) const
{
    const SInsn& a = m_listing.At(index);
    return IsAndForm(a) && a.Reg() == r && !(a.Mod() == 3 && a.Rm() == r);
}

// xor R,ONES; and R,X: R = ~R & X, as andn R,X.
bool CSelects::MatchAndNot(int i)
{
    const SInsn& x = m_listing.At(i);
    if (!IsXorForm(x) || !ReadsFixed(i, 0xFF))
        return false;
    const int a = NextUse(i, x.Reg());
    if (a < 0 || !IsAndOf(a, x.Reg()))
        return false;
    m_change[static_cast<size_t>(i)] = kDrop;
    m_change[static_cast<size_t>(a)] = kAndNot;
    return true;
}

// movaps R,ONES; xor R,C; and R,X: R = ~C & X, as movaps R,C; andn R,X.
bool CSelects::MatchMoveCondition(int i)
{
    const SInsn& m = m_listing.At(i);
    const int r = m.Reg();
    if (!(IsTwoByte(m, 0, {0x28}) || IsTwoByte(m, 0x66, {0x28})) || !ReadsFixed(i, 0xFF))
        return false;
    const int xi = NextUse(i, r);
    if (xi < 0)
        return false;
    const SInsn& x = m_listing.At(xi);
    if (!IsXorForm(x) || x.Mod() != 3 || x.Reg() != r || x.Rm() == r)
        return false;
    const int a = NextUse(xi, r);
    if (a < 0 || !IsAndOf(a, r))
        return false;
    m_change[static_cast<size_t>(i)] = kDrop;
    m_change[static_cast<size_t>(xi)] = kMoveCondition;
    m_change[static_cast<size_t>(a)] = kAndNot;
    return true;
}

// cmpeqps C,ZERO (cmpeqpd, pcmpeqd) of a mask that a comparison just made is that mask's
// complement, which the opposite comparison makes at once.
bool CSelects::MatchOppositeCompare(int i)
{
    constexpr int kWindow = 32;
    const SInsn& test = m_listing.At(i);
    const bool bZeroTest =
        (IsMaskCompare(m_listing, test) && m_listing.GetCode()[test.start + test.length - 1] == 0) ||
        IsTwoByte(test, 0x66, {0x76});
    if (!bZeroTest || !ReadsFixed(i, 0x00) || m_listing.IsTarget(i))
        return false;
    const unsigned c = 1u << test.Reg();
    for (int j = i - 1; j >= std::max(0, i - kWindow); --j) {
        const SInsn& in = m_listing.At(j);
        if (IsMaskCompare(m_listing, in) && in.Reg() == test.Reg()) {
            if (m_change[static_cast<size_t>(j)] != kKeep)
                return false;
            m_change[static_cast<size_t>(j)] = kOppositeCompare;
            m_change[static_cast<size_t>(i)] = kDrop;
            return true;
        }
        if (m_listing.IsTarget(j) || FlowOf(in) != kFlowNext || (XmmTouched(in) & c))
            return false;
    }
    return false;
}

bool CSelects::Run(const BYTE* pCode, int nLength, std::vector<BYTE>& out)
{
    if (m_fixed.empty() || !m_listing.Decode(pCode, nLength) || !FindBlockRange(m_listing, m_first, m_end))
        return false;
    DropWrittenSlots();
    m_change.assign(static_cast<size_t>(m_listing.GetCount()), kKeep);
    bool bAny = false;
    for (int i = m_first; i < m_end; ++i)
        if (m_change[static_cast<size_t>(i)] == kKeep && (MatchMoveCondition(i) || MatchAndNot(i) || MatchOppositeCompare(i)))
            bAny = true;
    if (!bAny)
        return false;
    out = m_listing.Reassemble([&](int index, std::vector<BYTE>& code) {
        const EChange change = m_change[static_cast<size_t>(index)];
        if (change == kKeep)
            return false;
        if (change == kDrop)
            return true;
        const SInsn& in = m_listing.At(index);
        if (change == kMoveCondition) {
            code.insert(code.end(), {0x0F, 0x28, static_cast<BYTE>(0xC0 | (in.Reg() << 3) | in.Rm())});   // movaps R,C
            return true;
        }
        const size_t at = code.size();
        code.insert(code.end(), pCode + in.start, pCode + in.start + in.length);
        if (change == kAndNot)
            code[at + static_cast<size_t>(in.modrmAt) - 1] = in.op == 0xDB ? 0xDF : 0x55;
        else
            code.back() ^= 4;
        return true;
    });
    return true;
}

}  // namespace

bool ShortenSelects(const BYTE* pCode, int nLength, const std::vector<SFixedSlot>& fixed, std::vector<BYTE>& out)
{
    CSelects selects(fixed);
    return selects.Run(pCode, nLength, out);
}
