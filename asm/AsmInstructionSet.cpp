#include <string_view>
#include <unordered_map>

#include "asm/AsmEncoders.h"
#include "asm/AsmInstruction.h"

using namespace asmenc;

namespace {

struct SMnemonicEntry {
    const char* pszName;
    const SAsmFormRow* pRows;
    int nRows;
    const SAsmFormRow* pRows64;   // the 64-bit branch; the same list for most mnemonics
    int nRows64;
};

#define QN_ROWS(x) x, static_cast<int>(sizeof(x) / sizeof(x[0]))
#define QN_SAME(x) QN_ROWS(x), QN_ROWS(x)

// --- integer arithmetic with a 64-bit branch

template <BYTE IMM_D, BYTE OP_RMR, BYTE OP_RRM>
struct SArith {
    static constexpr SAsmFormRow rows32[] = {
        {operands_rm_imm32, &RmImm32<0x81, IMM_D, false>},
        {operands_r_rm, &RRm<OP_RRM, false>},
        {operands_rm_r, &RmR<OP_RMR, false>},
    };
    static constexpr SAsmFormRow rows64[] = {
        {operands_rm32_imm32, &RmImm32<0x81, IMM_D, false>},
        {operands_r32_rm32, &RRm<OP_RRM, false>},
        {operands_rm32_r32, &RmR<OP_RMR, false>},
        {operands_rm64_imm32, &RmImm32<0x81, IMM_D, true>},
        {operands_r64_rm64, &RRm<OP_RRM, true>},
        {operands_rm64_r64, &RmR<OP_RMR, true>},
    };
    // Same-width only: and, or, xor.
    static constexpr SAsmFormRow rowsLogic[] = {
        {operands_rm32_imm32, &RmImm32<0x81, IMM_D, false>},
        {operands_r32_rm32, &RRm<OP_RRM, false>},
        {operands_rm32_r32, &RmR<OP_RMR, false>},
    };
};
using SAdd = SArith<0, 0x01, 0x03>;
using SSub = SArith<5, 0x29, 0x2B>;
using SCmp = SArith<7, 0x39, 0x3B>;
using SAnd = SArith<4, 0x21, 0x23>;
using SOr = SArith<1, 0x09, 0x0B>;
using SXor = SArith<6, 0x31, 0x33>;

constexpr SAsmFormRow kMov32[] = {
    {operands_cl_rm32, &MovClRm},
    {operands_rm32_cl, &MovRmCl},
    {operands_rm_imm32, &RmImm32<0xC7, 0, false>},
    {operands_r_rm, &RRm<0x8B, false>},
    {operands_rm_r, &RmR<0x89, false>},
};
constexpr SAsmFormRow kMov64[] = {
    {operands_cl_rm32, &MovClRm},
    {operands_rm32_cl, &MovRmCl},
    {operands_rm32_imm32, &RmImm32<0xC7, 0, false>},
    {operands_r32_rm32, &RRm<0x8B, false>},
    {operands_rm32_r32, &RmR<0x89, false>},
    {operands_r64_imm64, &MovR64Imm64},
    {operands_r64_rm64, &RRm<0x8B, true>},
    {operands_rm64_r64, &RmR<0x89, true>},
};
constexpr SAsmFormRow kTest[] = {
    {operands_rm32_imm32, &RmImm32<0xF7, 0, false>},
    {operands_rm32_r32, &RmR<0x85, false>},
};
constexpr SAsmFormRow kXchg[] = {
    {operands_r32_rm32, &RRm<0x87, false>},
    {operands_rm32_r32, &RmR<0x87, false>},
    {operands_r64_rm64, &RRm<0x87, true>},
    {operands_rm64_r64, &RmR<0x87, true>},
};
constexpr SAsmFormRow kImul[] = {
    {operands_rm32, &RmDigit<0xF7, 5>},
    {operands_r32_imm32, &ImulRImm32},
    {operands_r32_rm32, &RRm0F<0xAF>},
    {operands_r32_rm32_imm32, &ImulRRmImm32},
};

template <BYTE OP, BYTE D>
struct SOneOperand {
    static constexpr SAsmFormRow rows[] = {{operands_rm32, &RmDigit<OP, D>}};
};
template <BYTE D>
struct SShift {
    static constexpr SAsmFormRow rows[] = {
        {operands_rm32_imm8, &RmImm8<0xC1, D>},
        {operands_rm32_cl, &RmDigit<0xD3, D>},
    };
};
constexpr SAsmFormRow kMovsxd[] = {
    {operands_r32_rm32, &RRm<0x63, false>},
    {operands_r64_rm32, &RRm<0x63, true>},
};
constexpr SAsmFormRow kPush[] = {{operands_imm32, &PushImm32}, {operands_rm, &PushRm}};
constexpr SAsmFormRow kPop[] = {{operands_rm, &PopRm}};
constexpr SAsmFormRow kCall[] = {
    {operands_label, &CallLabel},
    {operands_imm32, &CallImm32},
    {operands_rm, &RmDigit<0xFF, 2>},
};
constexpr SAsmFormRow kJmp[] = {
    {operands_label, &JmpLabel},
    {operands_imm32, &JmpImm32},
    {operands_rm32, &RmDigit<0xFF, 4>},
};
template <BYTE B1>
struct SFixed1 {
    static constexpr SAsmFormRow rows[] = {{operands_none, &Fixed1<B1>}};
};
template <BYTE B1, BYTE B2>
struct SFixed2 {
    static constexpr SAsmFormRow rows[] = {{operands_none, &Fixed2<B1, B2>}};
};

template <BYTE CC>
struct SCmov {
    static constexpr SAsmFormRow rows[] = {{operands_r32_rm32, &RRm0F<static_cast<BYTE>(0x40 + CC)>}};
};
template <BYTE CC>
struct SJcc {
    static constexpr SAsmFormRow rows[] = {{operands_label, &JccLabel<CC>}, {operands_imm32, &JccImm32<CC>}};
};

// --- x87: D the memory digit, ST0I the D8 row (st(0), st(i)), STI0 the DC/DE row (st(i), st(0)),
// POP0 the DE byte of the operand-less popping form.
template <BYTE D, BYTE ST0I, BYTE STI0, BYTE POP0>
struct SFpuArith {
    static constexpr SAsmFormRow rowsF[] = {
        {operands_none, &Fixed2<0xDE, POP0>},
        {operands_sti, &FpuIndex<0xD8, ST0I>},
        {operands_st0_sti, &FpuIndex<0xD8, ST0I>},
        {operands_sti_st0, &FpuIndex<0xDC, STI0>},
        {operands_m, &FpuMem<0xD8, D>},
    };
    static constexpr SAsmFormRow rowsD[] = {
        {operands_none, &Fixed2<0xDE, POP0>},
        {operands_sti, &FpuIndex<0xD8, ST0I>},
        {operands_st0_sti, &FpuIndex<0xD8, ST0I>},
        {operands_sti_st0, &FpuIndex<0xDC, STI0>},
        {operands_m, &FpuMem<0xDC, D>},
    };
    static constexpr SAsmFormRow rowsPop[] = {
        {operands_none, &Fixed2<0xDE, POP0>},
        {operands_sti_st0, &FpuIndex<0xDE, STI0>},
    };
    static constexpr SAsmFormRow rowsInt[] = {{operands_m, &FpuMem<0xDA, D>}};
};
using SFAdd = SFpuArith<0, 0xC0, 0xC0, 0xC1>;
using SFMul = SFpuArith<1, 0xC8, 0xC8, 0xC9>;
using SFSub = SFpuArith<4, 0xE0, 0xE8, 0xE9>;
using SFSubr = SFpuArith<5, 0xE8, 0xE0, 0xE1>;
using SFDiv = SFpuArith<6, 0xF0, 0xF8, 0xF9>;
using SFDivr = SFpuArith<7, 0xF8, 0xF0, 0xF1>;

// fld, fst, fstp: REG the D9/DD register row, MD the memory digit.
template <BYTE REG_OP, BYTE REG_BASE, BYTE MD>
struct SFpuMove {
    static constexpr SAsmFormRow rowsF[] = {
        {operands_sti, &FpuIndex<REG_OP, REG_BASE>},
        {operands_m, &FpuMem<0xD9, MD>},
    };
    static constexpr SAsmFormRow rowsD[] = {
        {operands_sti, &FpuIndex<REG_OP, REG_BASE>},
        {operands_m, &FpuMem<0xDD, MD>},
    };
};
using SFld = SFpuMove<0xD9, 0xC0, 0>;
using SFst = SFpuMove<0xDD, 0xD0, 2>;
using SFstp = SFpuMove<0xDD, 0xD8, 3>;

template <BYTE OP, BYTE BASE>
struct SFpuCompare {
    static constexpr SAsmFormRow rows[] = {
        {operands_sti, &FpuIndex<OP, BASE>},
        {operands_st0_sti, &FpuIndex<OP, BASE>},
    };
};
template <BYTE OP, BYTE D>
struct SFpuIntMem {
    static constexpr SAsmFormRow rows[] = {{operands_m, &FpuMem<OP, D>}};
};
constexpr SAsmFormRow kFxch[] = {{operands_none, &Fixed2<0xD9, 0xC9>}, {operands_sti, &FpuIndex<0xD9, 0xC8>}};

// --- SSE
template <BYTE P, BYTE OP>
struct SSse {
    static constexpr SAsmFormRow rows[] = {{operands_xmm_xmmm, &SseLoad<P, OP>}};
};
template <BYTE P, BYTE PRED>
struct SSseCmp {
    static constexpr SAsmFormRow rows[] = {{operands_xmm_xmmm, &SseCompare<P, PRED>}};
};
template <BYTE P, BYTE LOAD, BYTE STORE>
struct SSseMove {
    static constexpr SAsmFormRow rows[] = {
        {operands_xmm_xmmm, &SseLoad<P, LOAD>},
        {operands_xmmm_xmm, &SseStore<P, STORE>},
    };
};
template <BYTE P, BYTE LOAD, BYTE STORE>
struct SSseHalfMove {
    static constexpr SAsmFormRow rows[] = {
        {operands_xmm_m, &SseLoad<P, LOAD>},
        {operands_m_xmm, &SseStore<P, STORE>},
    };
};
constexpr SAsmFormRow kMovsd[] = {
    {operands_xmm_xmmm, &SseLoad<0xF2, 0x10>},
    {operands_m_xmm, &SseStore<0xF2, 0x11>},
};
constexpr SAsmFormRow kMovhlps[] = {{operands_xmm_xmm, &SseLoad<0, 0x12>}};
constexpr SAsmFormRow kMovlhps[] = {{operands_xmm_xmm, &SseLoad<0, 0x16>}};
constexpr SAsmFormRow kMovd[] = {
    {operands_xmm_rm32, &SseLoad<0x66, 0x6E>},
    {operands_rm32_xmm, &SseStore<0x66, 0x7E>},
};
template <BYTE P, BYTE OP>
struct SSseFromInt {
    static constexpr SAsmFormRow rows[] = {{operands_xmm_rm32, &SseLoad<P, OP>}};
};
template <BYTE P, BYTE OP>
struct SSseToInt {
    static constexpr SAsmFormRow rows[] = {{operands_r32_xmmm, &SseLoad<P, OP>}};
};
template <BYTE OP, BYTE D>
struct SSseShift {
    static constexpr SAsmFormRow rows[] = {
        {operands_xmm_xmmm, &SseLoad<0x66, OP>},
        {operands_xmm_imm8, &SseShiftImm<D>},
    };
};
template <BYTE P, BYTE OP, EAsmForm FORM>
struct SSseImm {
    static constexpr SAsmFormRow rows[] = {{FORM, &SseLoadImm8<P, OP>}};
};

const SMnemonicEntry kMnemonics[] = {
    // integer
    {"add", QN_ROWS(SAdd::rows32), QN_ROWS(SAdd::rows64)},
    {"sub", QN_ROWS(SSub::rows32), QN_ROWS(SSub::rows64)},
    {"cmp", QN_ROWS(SCmp::rows32), QN_ROWS(SCmp::rows64)},
    {"mov", QN_ROWS(kMov32), QN_ROWS(kMov64)},
    {"and", QN_SAME(SAnd::rowsLogic)},
    {"or", QN_SAME(SOr::rowsLogic)},
    {"xor", QN_SAME(SXor::rowsLogic)},
    {"test", QN_SAME(kTest)},
    {"xchg", QN_SAME(kXchg)},
    {"imul", QN_SAME(kImul)},
    {"mul", QN_SAME((SOneOperand<0xF7, 4>::rows))},
    {"idiv", QN_SAME((SOneOperand<0xF7, 7>::rows))},
    {"inc", QN_SAME((SOneOperand<0xFF, 0>::rows))},
    {"dec", QN_SAME((SOneOperand<0xFF, 1>::rows))},
    {"sal", QN_SAME(SShift<4>::rows)},
    {"shl", QN_SAME(SShift<4>::rows)},
    {"shr", QN_SAME(SShift<5>::rows)},
    {"sar", QN_SAME(SShift<7>::rows)},
    {"movsxd", QN_SAME(kMovsxd)},
    {"push", QN_SAME(kPush)},
    {"pop", QN_SAME(kPop)},
    {"call", QN_SAME(kCall)},
    {"jmp", QN_SAME(kJmp)},
    {"cdq", QN_SAME(SFixed1<0x99>::rows)},
    {"rdtsc", QN_SAME((SFixed2<0x0F, 0x31>::rows))},
    {"ret", QN_SAME(SFixed1<0xC3>::rows)},
    // conditional moves
    {"cmovo", QN_SAME(SCmov<0x0>::rows)},
    {"cmovno", QN_SAME(SCmov<0x1>::rows)},
    {"cmovb", QN_SAME(SCmov<0x2>::rows)},
    {"cmovnae", QN_SAME(SCmov<0x2>::rows)},
    {"cmovc", QN_SAME(SCmov<0x2>::rows)},
    {"cmovae", QN_SAME(SCmov<0x3>::rows)},
    {"cmovnb", QN_SAME(SCmov<0x3>::rows)},
    {"cmovnc", QN_SAME(SCmov<0x3>::rows)},
    {"cmove", QN_SAME(SCmov<0x4>::rows)},
    {"cmovz", QN_SAME(SCmov<0x4>::rows)},
    {"cmovne", QN_SAME(SCmov<0x5>::rows)},
    {"cmovnz", QN_SAME(SCmov<0x5>::rows)},
    {"cmovbe", QN_SAME(SCmov<0x6>::rows)},
    {"cmovna", QN_SAME(SCmov<0x6>::rows)},
    {"cmova", QN_SAME(SCmov<0x7>::rows)},
    {"cmovnbe", QN_SAME(SCmov<0x7>::rows)},
    {"cmovs", QN_SAME(SCmov<0x8>::rows)},
    {"cmovns", QN_SAME(SCmov<0x9>::rows)},
    {"cmovp", QN_SAME(SCmov<0xA>::rows)},
    {"cmovpe", QN_SAME(SCmov<0xA>::rows)},
    {"cmovnp", QN_SAME(SCmov<0xB>::rows)},
    {"cmovpo", QN_SAME(SCmov<0xB>::rows)},
    {"cmovl", QN_SAME(SCmov<0xC>::rows)},
    {"cmovnge", QN_SAME(SCmov<0xC>::rows)},
    {"cmovge", QN_SAME(SCmov<0xD>::rows)},
    {"cmovnl", QN_SAME(SCmov<0xD>::rows)},
    {"cmovle", QN_SAME(SCmov<0xE>::rows)},
    {"cmovng", QN_SAME(SCmov<0xE>::rows)},
    {"cmovg", QN_SAME(SCmov<0xF>::rows)},
    {"cmovnle", QN_SAME(SCmov<0xF>::rows)},
    // conditional jumps
    {"ja", QN_SAME(SJcc<0x7>::rows)},
    {"jnbe", QN_SAME(SJcc<0x7>::rows)},
    {"jae", QN_SAME(SJcc<0x3>::rows)},
    {"jnb", QN_SAME(SJcc<0x3>::rows)},
    {"jnc", QN_SAME(SJcc<0x3>::rows)},
    {"jb", QN_SAME(SJcc<0x2>::rows)},
    {"jc", QN_SAME(SJcc<0x2>::rows)},
    {"jnae", QN_SAME(SJcc<0x2>::rows)},
    {"jbe", QN_SAME(SJcc<0x6>::rows)},
    {"jna", QN_SAME(SJcc<0x6>::rows)},
    {"je", QN_SAME(SJcc<0x4>::rows)},
    {"jz", QN_SAME(SJcc<0x4>::rows)},
    {"jne", QN_SAME(SJcc<0x5>::rows)},
    {"jnz", QN_SAME(SJcc<0x5>::rows)},
    {"jg", QN_SAME(SJcc<0xF>::rows)},
    {"jnle", QN_SAME(SJcc<0xF>::rows)},
    {"jge", QN_SAME(SJcc<0xD>::rows)},
    {"jnl", QN_SAME(SJcc<0xD>::rows)},
    {"jl", QN_SAME(SJcc<0xC>::rows)},
    {"jnge", QN_SAME(SJcc<0xC>::rows)},
    {"jle", QN_SAME(SJcc<0xE>::rows)},
    {"jng", QN_SAME(SJcc<0xE>::rows)},
    {"jo", QN_SAME(SJcc<0x0>::rows)},
    {"jno", QN_SAME(SJcc<0x1>::rows)},
    {"jp", QN_SAME(SJcc<0xA>::rows)},
    {"jnp", QN_SAME(SJcc<0xB>::rows)},
    {"js", QN_SAME(SJcc<0x8>::rows)},
    {"jns", QN_SAME(SJcc<0x9>::rows)},
    // x87 arithmetic
    {"fadd", QN_SAME(SFAdd::rowsF)},
    {"fsub", QN_SAME(SFSub::rowsF)},
    {"fsubr", QN_SAME(SFSubr::rowsF)},
    {"fmul", QN_SAME(SFMul::rowsF)},
    {"fdiv", QN_SAME(SFDiv::rowsF)},
    {"fdivr", QN_SAME(SFDivr::rowsF)},
    {"dfadd", QN_SAME(SFAdd::rowsD)},
    {"dfsub", QN_SAME(SFSub::rowsD)},
    {"dfsubr", QN_SAME(SFSubr::rowsD)},
    {"dfmul", QN_SAME(SFMul::rowsD)},
    {"dfdiv", QN_SAME(SFDiv::rowsD)},
    {"dfdivr", QN_SAME(SFDivr::rowsD)},
    {"faddp", QN_SAME(SFAdd::rowsPop)},
    {"fsubp", QN_SAME(SFSub::rowsPop)},
    {"fsubrp", QN_SAME(SFSubr::rowsPop)},
    {"fmulp", QN_SAME(SFMul::rowsPop)},
    {"fdivp", QN_SAME(SFDiv::rowsPop)},
    {"fdivrp", QN_SAME(SFDivr::rowsPop)},
    {"dfaddp", QN_SAME(SFAdd::rowsPop)},
    {"dfsubp", QN_SAME(SFSub::rowsPop)},
    {"dfsubrp", QN_SAME(SFSubr::rowsPop)},
    {"dfmulp", QN_SAME(SFMul::rowsPop)},
    {"dfdivp", QN_SAME(SFDiv::rowsPop)},
    {"dfdivrp", QN_SAME(SFDivr::rowsPop)},
    // x87 loads and stores
    {"fld", QN_SAME(SFld::rowsF)},
    {"fst", QN_SAME(SFst::rowsF)},
    {"fstp", QN_SAME(SFstp::rowsF)},
    {"dfld", QN_SAME(SFld::rowsD)},
    {"dfst", QN_SAME(SFst::rowsD)},
    {"dfstp", QN_SAME(SFstp::rowsD)},
    {"fcomi", QN_SAME((SFpuCompare<0xDB, 0xF0>::rows))},
    {"fcomip", QN_SAME((SFpuCompare<0xDF, 0xF0>::rows))},
    {"fucomi", QN_SAME((SFpuCompare<0xDB, 0xE8>::rows))},
    {"fucomip", QN_SAME((SFpuCompare<0xDF, 0xE8>::rows))},
    {"fiadd", QN_SAME(SFAdd::rowsInt)},
    {"fisub", QN_SAME(SFSub::rowsInt)},
    {"fisubr", QN_SAME(SFSubr::rowsInt)},
    {"fimul", QN_SAME(SFMul::rowsInt)},
    {"fidiv", QN_SAME(SFDiv::rowsInt)},
    {"fidivr", QN_SAME(SFDivr::rowsInt)},
    {"fild", QN_SAME((SFpuIntMem<0xDB, 0>::rows))},
    {"fist", QN_SAME((SFpuIntMem<0xDB, 2>::rows))},
    {"fistp", QN_SAME((SFpuIntMem<0xDB, 3>::rows))},
    {"fisttp", QN_SAME((SFpuIntMem<0xDB, 1>::rows))},
    {"fxch", QN_SAME(kFxch)},
    {"f2xm1", QN_SAME((SFixed2<0xD9, 0xF0>::rows))},
    {"fcos", QN_SAME((SFixed2<0xD9, 0xFF>::rows))},
    {"fld1", QN_SAME((SFixed2<0xD9, 0xE8>::rows))},
    {"fldl2e", QN_SAME((SFixed2<0xD9, 0xEA>::rows))},
    {"fldl2t", QN_SAME((SFixed2<0xD9, 0xE9>::rows))},
    {"fldlg2", QN_SAME((SFixed2<0xD9, 0xEC>::rows))},
    {"fldln2", QN_SAME((SFixed2<0xD9, 0xED>::rows))},
    {"fldpi", QN_SAME((SFixed2<0xD9, 0xEB>::rows))},
    {"fldz", QN_SAME((SFixed2<0xD9, 0xEE>::rows))},
    {"fprem", QN_SAME((SFixed2<0xD9, 0xF8>::rows))},
    {"fprem1", QN_SAME((SFixed2<0xD9, 0xF5>::rows))},
    {"fptan", QN_SAME((SFixed2<0xD9, 0xF2>::rows))},
    {"frndint", QN_SAME((SFixed2<0xD9, 0xFC>::rows))},
    {"fscale", QN_SAME((SFixed2<0xD9, 0xFD>::rows))},
    {"fsin", QN_SAME((SFixed2<0xD9, 0xFE>::rows))},
    {"fsincos", QN_SAME((SFixed2<0xD9, 0xFB>::rows))},
    {"fsqrt", QN_SAME((SFixed2<0xD9, 0xFA>::rows))},
    {"fxtract", QN_SAME((SFixed2<0xD9, 0xF4>::rows))},
    {"fyl2x", QN_SAME((SFixed2<0xD9, 0xF1>::rows))},
    {"fyl2xp1", QN_SAME((SFixed2<0xD9, 0xF9>::rows))},
    // SSE, form xmm, xmm/m
    {"addpd", QN_SAME((SSse<0x66, 0x58>::rows))},
    {"addps", QN_SAME((SSse<0, 0x58>::rows))},
    {"andnpd", QN_SAME((SSse<0x66, 0x55>::rows))},
    {"andnps", QN_SAME((SSse<0, 0x55>::rows))},
    {"andpd", QN_SAME((SSse<0x66, 0x54>::rows))},
    {"andps", QN_SAME((SSse<0, 0x54>::rows))},
    {"cmpeqpd", QN_SAME((SSseCmp<0x66, 0>::rows))},
    {"cmplepd", QN_SAME((SSseCmp<0x66, 2>::rows))},
    {"cmpltpd", QN_SAME((SSseCmp<0x66, 1>::rows))},
    {"cmpneqpd", QN_SAME((SSseCmp<0x66, 4>::rows))},
    {"cmpnlepd", QN_SAME((SSseCmp<0x66, 6>::rows))},
    {"cmpgtpd", QN_SAME((SSseCmp<0x66, 6>::rows))},
    {"cmpnltpd", QN_SAME((SSseCmp<0x66, 5>::rows))},
    {"cmpgtepd", QN_SAME((SSseCmp<0x66, 5>::rows))},
    {"cmpordpd", QN_SAME((SSseCmp<0x66, 7>::rows))},
    {"cmpunordpd", QN_SAME((SSseCmp<0x66, 3>::rows))},
    {"cmpeqps", QN_SAME((SSseCmp<0, 0>::rows))},
    {"cmpleps", QN_SAME((SSseCmp<0, 2>::rows))},
    {"cmpltps", QN_SAME((SSseCmp<0, 1>::rows))},
    {"cmpneqps", QN_SAME((SSseCmp<0, 4>::rows))},
    {"cmpnleps", QN_SAME((SSseCmp<0, 6>::rows))},
    {"cmpgtps", QN_SAME((SSseCmp<0, 6>::rows))},
    {"cmpnltps", QN_SAME((SSseCmp<0, 5>::rows))},
    {"cmpgteps", QN_SAME((SSseCmp<0, 5>::rows))},
    {"cmpordps", QN_SAME((SSseCmp<0, 7>::rows))},
    {"cmpunordps", QN_SAME((SSseCmp<0, 3>::rows))},
    {"comisd", QN_SAME((SSse<0x66, 0x2F>::rows))},
    {"comiss", QN_SAME((SSse<0, 0x2F>::rows))},
    {"cvtdq2pd", QN_SAME((SSse<0xF3, 0xE6>::rows))},
    {"cvtdq2ps", QN_SAME((SSse<0, 0x5B>::rows))},
    {"cvtpd2dq", QN_SAME((SSse<0xF2, 0xE6>::rows))},
    {"cvtpd2ps", QN_SAME((SSse<0x66, 0x5A>::rows))},
    {"cvtps2dq", QN_SAME((SSse<0x66, 0x5B>::rows))},
    {"cvtps2pd", QN_SAME((SSse<0, 0x5A>::rows))},
    {"cvttpd2dq", QN_SAME((SSse<0x66, 0xE6>::rows))},
    {"cvttps2dq", QN_SAME((SSse<0xF3, 0x5B>::rows))},
    {"cvtsd2ss", QN_SAME((SSse<0xF2, 0x5A>::rows))},
    {"cvtss2sd", QN_SAME((SSse<0xF3, 0x5A>::rows))},
    {"divpd", QN_SAME((SSse<0x66, 0x5E>::rows))},
    {"divps", QN_SAME((SSse<0, 0x5E>::rows))},
    {"maxpd", QN_SAME((SSse<0x66, 0x5F>::rows))},
    {"maxps", QN_SAME((SSse<0, 0x5F>::rows))},
    {"minpd", QN_SAME((SSse<0x66, 0x5D>::rows))},
    {"minps", QN_SAME((SSse<0, 0x5D>::rows))},
    {"mulpd", QN_SAME((SSse<0x66, 0x59>::rows))},
    {"mulps", QN_SAME((SSse<0, 0x59>::rows))},
    {"orpd", QN_SAME((SSse<0x66, 0x56>::rows))},
    {"orps", QN_SAME((SSse<0, 0x56>::rows))},
    {"paddd", QN_SAME((SSse<0x66, 0xFE>::rows))},
    {"pand", QN_SAME((SSse<0x66, 0xDB>::rows))},
    {"pandn", QN_SAME((SSse<0x66, 0xDF>::rows))},
    {"pcmpeqd", QN_SAME((SSse<0x66, 0x76>::rows))},
    {"pcmpgtd", QN_SAME((SSse<0x66, 0x66>::rows))},
    {"pmuludq", QN_SAME((SSse<0x66, 0xF4>::rows))},
    {"por", QN_SAME((SSse<0x66, 0xEB>::rows))},
    {"psubd", QN_SAME((SSse<0x66, 0xFA>::rows))},
    {"pxor", QN_SAME((SSse<0x66, 0xEF>::rows))},
    {"rcpps", QN_SAME((SSse<0, 0x53>::rows))},
    {"sqrtpd", QN_SAME((SSse<0x66, 0x51>::rows))},
    {"sqrtps", QN_SAME((SSse<0, 0x51>::rows))},
    {"subpd", QN_SAME((SSse<0x66, 0x5C>::rows))},
    {"subps", QN_SAME((SSse<0, 0x5C>::rows))},
    {"ucomisd", QN_SAME((SSse<0x66, 0x2E>::rows))},
    {"ucomiss", QN_SAME((SSse<0, 0x2E>::rows))},
    {"unpckhps", QN_SAME((SSse<0, 0x15>::rows))},
    {"unpcklps", QN_SAME((SSse<0, 0x14>::rows))},
    {"xorpd", QN_SAME((SSse<0x66, 0x57>::rows))},
    {"xorps", QN_SAME((SSse<0, 0x57>::rows))},
    // SSE moves
    {"movaps", QN_SAME((SSseMove<0, 0x28, 0x29>::rows))},
    {"movapd", QN_SAME((SSseMove<0x66, 0x28, 0x29>::rows))},
    {"movups", QN_SAME((SSseMove<0, 0x10, 0x11>::rows))},
    {"movupd", QN_SAME((SSseMove<0x66, 0x10, 0x11>::rows))},
    {"movss", QN_SAME((SSseMove<0xF3, 0x10, 0x11>::rows))},
    {"movsd", QN_SAME(kMovsd)},
    {"movhps", QN_SAME((SSseHalfMove<0, 0x16, 0x17>::rows))},
    {"movhpd", QN_SAME((SSseHalfMove<0x66, 0x16, 0x17>::rows))},
    {"movlps", QN_SAME((SSseHalfMove<0, 0x12, 0x13>::rows))},
    {"movlpd", QN_SAME((SSseHalfMove<0x66, 0x12, 0x13>::rows))},
    {"movhlps", QN_SAME(kMovhlps)},
    {"movlhps", QN_SAME(kMovlhps)},
    {"movd", QN_SAME(kMovd)},
    // SSE conversions with general registers, shifts, compares and shuffles
    {"cvtsi2ss", QN_SAME((SSseFromInt<0xF3, 0x2A>::rows))},
    {"cvtsi2sd", QN_SAME((SSseFromInt<0xF2, 0x2A>::rows))},
    {"cvtss2si", QN_SAME((SSseToInt<0xF3, 0x2D>::rows))},
    {"cvttss2si", QN_SAME((SSseToInt<0xF3, 0x2C>::rows))},
    {"cvtsd2si", QN_SAME((SSseToInt<0xF2, 0x2D>::rows))},
    {"cvttsd2si", QN_SAME((SSseToInt<0xF2, 0x2C>::rows))},
    {"pslld", QN_SAME((SSseShift<0xF2, 6>::rows))},
    {"psrad", QN_SAME((SSseShift<0xE2, 4>::rows))},
    {"psrld", QN_SAME((SSseShift<0xD2, 2>::rows))},
    {"cmpps", QN_SAME((SSseImm<0, 0xC2, operands_xmm_xmmm_pred>::rows))},
    {"cmppd", QN_SAME((SSseImm<0x66, 0xC2, operands_xmm_xmmm_pred>::rows))},
    {"shufps", QN_SAME((SSseImm<0, 0xC6, operands_xmm_xmmm_imm8>::rows))},
    {"shufpd", QN_SAME((SSseImm<0x66, 0xC6, operands_xmm_xmmm_imm8>::rows))},
};

constexpr int kMnemonicCount = static_cast<int>(sizeof(kMnemonics) / sizeof(kMnemonics[0]));

struct SNameTable {
    const char* names[kMnemonicCount];
    std::unordered_map<std::string_view, int> index;
    SNameTable()
    {
        index.reserve(kMnemonicCount * 2);
        for (int i = 0; i < kMnemonicCount; ++i) {
            names[i] = kMnemonics[i].pszName;
            index.emplace(kMnemonics[i].pszName, i);
        }
    }
};

const SNameTable& NameTable()
{
    static const SNameTable table;
    return table;
}

}  // namespace

SAsmMnemonic FindMnemonic(const char* first, const char* last, bool bCode64)
{
    if (!first || last <= first)
        return {nullptr, 0};
    const SNameTable& table = NameTable();
    auto it = table.index.find(std::string_view(first, static_cast<size_t>(last - first)));
    if (it == table.index.end())
        return {nullptr, 0};
    const SMnemonicEntry& e = kMnemonics[it->second];
    if (bCode64)
        return {e.pRows64, e.nRows64};
    return {e.pRows, e.nRows};
}

const char* const* GetMnemonicNames(int* pCount)
{
    if (pCount)
        *pCount = kMnemonicCount;
    return NameTable().names;
}
