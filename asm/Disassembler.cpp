#include "asm/Disassembler.h"

#include <cstring>

#include "asm/Literals.h"

namespace {

const char kErrorPart[] = "<-ERROR->";

// How the operands of an instruction print; every form ends with ";".
enum EForm {
    form_i32,        // the next four bytes, signed
    form_m,          // r/m, 32-bit register names
    form_m64,        // r/m, 64-bit register names
    form_r_m,
    form_m_r,
    form_m_cl,
    form_cl_m,
    form_m_i8,
    form_m_i32,
    form_r_m_i32,
    form_r_x,
    form_x_x,
    form_x_x_store,
    form_x_x_i8,
    form_x_i8,
    form_x_m,
    form_m_x,
    form_m_x_i8,
    form_st,
    form_st_st0,
};

// Names by the reg field of group opcodes and by the middle bits of the ALU opcodes.
const char* const kAluNames[8] = {"add", "or", nullptr, nullptr, "and", "sub", "xor", "cmp"};
const char* const kShiftNames[8] = {nullptr, nullptr, nullptr, nullptr, "shl", "shr", nullptr, "sar"};
const char* const kJumpNames[16] = {"jo", "jno", "jc", "jae", "je", "jne", "jbe", "ja",
                                    "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};
const char* const kCmovNames[16] = {"cmovo", "cmovno", "cmovb",  "cmovae", "cmove", "cmovne", "cmovna", "cmova",
                                    "cmovs", "cmovns", "cmovp",  "cmovpo", "cmovl", "cmovnl", "cmovle", "cmovg"};
// 0F 54 to 0F 5F, without and with the 66 prefix.
const char* const kPackedPs[12] = {"andps", "andnps",   "orps",     "xorps", "addps", "mulps",
                                   "cvtps2pd", "cvtdq2ps", "subps", "minps", "divps", "maxps"};
const char* const kPackedPd[12] = {"andpd", "andnpd",   "orpd",     "xorpd", "addpd", "mulpd",
                                   "cvtpd2ps", "cvtps2dq", "subpd", "minpd", "divpd", "maxpd"};
const char* const kFpuFloat[8] = {"fadd", "fmul", nullptr, nullptr, "fsub", "fsubr", "fdiv", "fdivr"};
const char* const kFpuInt[8] = {"fiadd", "fimul", nullptr, nullptr, "fisub", "fisubr", "fidiv", "fidivr"};
const char* const kFpuDouble[8] = {"dfadd", "dfmul", nullptr, nullptr, "dfsub", "dfsubr", "dfdiv", "dfdivr"};
// DC and DE register forms by the reg field (sub and div swap with their reversed twins).
const char* const kFpuToSti[8] = {"fadd", "fmul", nullptr, nullptr, "fsubr", "fsub", "fdivr", "fdiv"};
const char* const kFpuPop[8] = {"faddp", "fmulp", nullptr, nullptr, "fsubrp", "fsubp", "fdivrp", "fdivp"};

// Decodes one instruction. Opcode bytes that are missing or unlisted make Decode answer false (the
// caller prints the error block); operand bytes that are missing print as "<-ERROR->" and set the
// ran-out flag, after which every further read fails too.
class CDecoder {
public:
    CDecoder(const BYTE* p, const BYTE* pLast) : m_p(p), m_pLast(pLast) {}

    bool Decode(CString& text);
    bool RanOut() const { return m_bRanOut; }
    const BYTE* Position() const { return m_p; }

private:
    bool CanRead(int n) const { return !m_bRanOut && m_pLast - m_p >= n - 1; }
    bool ReadByte(BYTE& b);
    bool ReadInt32(int32_t& value);
    bool ReadInt64(int64_t& value);
    // The ModRM byte that selects the mnemonic: its absence fails the opcode.
    bool ReadSelectingModRm();

    bool DecodeTwoByte(BYTE prefix, CString& text);
    bool DecodeFpu(BYTE op, CString& text);

    CString Reg(int nClass) const;
    CString Rm(int nClass);
    CString Imm8();
    CString Imm32();
    CString Form(const char* pszMnemonic, EForm form);

    int RegField() const { return (m_modrm >> 3) & 7; }
    bool IsRegisterRm() const { return (m_modrm & 0xC0) == 0xC0; }

    const BYTE* m_p;
    const BYTE* m_pLast;
    bool m_bRanOut = false;
    bool m_bHaveModRm = false;
    BYTE m_modrm = 0;
};

bool CDecoder::ReadByte(BYTE& b)
{
    if (!CanRead(1)) {
        m_bRanOut = true;
        return false;
    }
    b = *m_p++;
    return true;
}

bool CDecoder::ReadInt32(int32_t& value)
{
    if (!CanRead(4)) {
        m_bRanOut = true;
        return false;
    }
    std::memcpy(&value, m_p, 4);
    m_p += 4;
    return true;
}

bool CDecoder::ReadInt64(int64_t& value)
{
    if (!CanRead(8)) {
        m_bRanOut = true;
        return false;
    }
    std::memcpy(&value, m_p, 8);
    m_p += 8;
    return true;
}

bool CDecoder::ReadSelectingModRm()
{
    m_bHaveModRm = ReadByte(m_modrm);
    return m_bHaveModRm;
}

CString CDecoder::Reg(int nClass) const
{
    return m_bHaveModRm ? GetSizedRegisterName(RegField(), nClass) : CString(kErrorPart);
}

CString CDecoder::Rm(int nClass)
{
    if (!m_bHaveModRm)
        return kErrorPart;
    int mod = m_modrm >> 6;
    int rm = m_modrm & 7;
    if (mod == 3)
        return GetSizedRegisterName(rm, nClass);
    BYTE sib = 0;
    if (rm == 4 && !ReadByte(sib))
        return kErrorPart;
    // Only the forms the encoder writes: mod 1 carries a byte displacement that is not read.
    bool bDisp32 = mod == 2 || (mod == 0 && rm == 5) || (mod == 0 && rm == 4 && (sib & 7) == 5);
    int32_t displacement = 0;
    if (bDisp32 && !ReadInt32(displacement))
        return kErrorPart;
    CAsmOperand operand;
    if (rm == 4) {
        int base = sib & 7;
        if (!(mod == 0 && base == 5))
            operand.m_base = static_cast<BYTE>(base);
        int index = (sib >> 3) & 7;
        if (index != 4) {
            operand.m_index = static_cast<BYTE>(index);
            operand.SetScaleFromSib(sib >> 6);
        }
    } else if (!(mod == 0 && rm == 5)) {
        operand.m_base = static_cast<BYTE>(rm);
    }
    operand.m_displacement = displacement;
    return FormatMemoryOperand(operand);
}

CString CDecoder::Imm8()
{
    BYTE b;
    if (!ReadByte(b))
        return kErrorPart;
    CString text;
    text.Format("%u", static_cast<unsigned>(b));
    return text;
}

CString CDecoder::Imm32()
{
    int32_t value;
    if (!ReadInt32(value))
        return kErrorPart;
    CString text;
    text.Format("%d", value);
    return text;
}

CString CDecoder::Form(const char* pszMnemonic, EForm form)
{
    if (form != form_i32 && !m_bHaveModRm)
        m_bHaveModRm = ReadByte(m_modrm);
    CString operands;
    // Parts are read in byte order: the r/m operand (SIB, displacement) before any immediate.
    switch (form) {
    case form_i32: operands = Imm32(); break;
    case form_m: operands = Rm(1); break;
    case form_m64: operands = Rm(2); break;
    case form_r_m: operands = Reg(1) + "," + Rm(1); break;
    case form_m_r: operands = Rm(1) + "," + Reg(1); break;
    case form_m_cl: operands = Rm(1) + ",cl"; break;
    case form_cl_m: operands = "cl," + Rm(1); break;
    case form_m_i8: operands = Rm(1); operands += "," + Imm8(); break;
    case form_m_i32: operands = Rm(1); operands += "," + Imm32(); break;
    case form_r_m_i32: {
        CString rm = Rm(1);
        operands = Reg(1) + "," + rm;
        operands += "," + Imm32();
        break;
    }
    case form_r_x: operands = Reg(1) + "," + Rm(3); break;
    case form_x_x: operands = Reg(3) + "," + Rm(3); break;
    case form_x_x_store: operands = Rm(3) + "," + Reg(3); break;
    case form_x_x_i8: {
        CString rm = Rm(3);
        operands = Reg(3) + "," + rm;
        operands += "," + Imm8();
        break;
    }
    case form_x_i8: operands = Rm(3); operands += "," + Imm8(); break;
    case form_x_m: operands = Reg(3) + "," + Rm(1); break;
    case form_m_x: operands = Rm(1) + "," + Reg(3); break;
    case form_m_x_i8: operands = Rm(1) + "," + Reg(3); operands += "," + Imm8(); break;
    case form_st: operands = Rm(4); break;
    case form_st_st0: operands = Rm(4) + ",st(0)"; break;
    }
    return CString(pszMnemonic) + " " + operands + ";";
}

bool CDecoder::Decode(CString& text)
{
    BYTE op;
    if (!ReadByte(op))
        return false;
    if (op >= 0x48 && op <= 0x4F) {
        bool bWasSet = IsRexWFlagSet();
        SetRexWFlag(true);
        bool bOk = Decode(text);
        SetRexWFlag(bWasSet);
        return bOk;
    }
    if (op == 0x66 || op == 0xF2 || op == 0xF3) {
        BYTE escape;
        if (!ReadByte(escape) || escape != 0x0F)
            return false;
        return DecodeTwoByte(op, text);
    }
    if (op >= 0xD8 && op <= 0xDF)
        return DecodeFpu(op, text);
    if (op >= 0x50 && op <= 0x5F) {
        text = CString(op < 0x58 ? "push " : "pop ") + GetRegisterName(op & 7, 2) + ";";
        return true;
    }
    if (op >= 0xB8 && op <= 0xBF) {
        int64_t value;
        CString imm = kErrorPart;
        if (ReadInt64(value))
            imm.Format("%lld", static_cast<long long>(value));
        text = "mov " + GetRegisterName(op & 7, 2) + "," + imm + ";";
        return true;
    }
    switch (op) {
    case 0x01: case 0x09: case 0x21: case 0x29: case 0x31: case 0x39:
        text = Form(kAluNames[op >> 3], form_m_r);
        return true;
    case 0x03: case 0x0B: case 0x23: case 0x2B: case 0x33: case 0x3B:
        text = Form(kAluNames[op >> 3], form_r_m);
        return true;
    case 0x0F: return DecodeTwoByte(0, text);
    case 0x63: text = Form("movsxd", form_r_m); return true;
    case 0x68: text = Form("push", form_i32); return true;
    case 0x69: text = Form("imul", form_r_m_i32); return true;
    case 0x81:
        if (!ReadSelectingModRm() || !kAluNames[RegField()])
            return false;
        text = Form(kAluNames[RegField()], form_m_i32);
        return true;
    case 0x85: text = Form("test", form_m_r); return true;
    case 0x87: text = Form("xchg", form_r_m); return true;
    case 0x88: text = Form("mov", form_m_cl); return true;
    case 0x89: text = Form("mov", form_m_r); return true;
    case 0x8A: text = Form("mov", form_cl_m); return true;
    case 0x8B: text = Form("mov", form_r_m); return true;
    case 0x8F:
        if (!ReadSelectingModRm() || RegField() != 0)
            return false;
        text = Form("pop", form_m64);
        return true;
    case 0x99: text = "cdq;"; return true;
    case 0xC1:
    case 0xD3:
        if (!ReadSelectingModRm() || !kShiftNames[RegField()])
            return false;
        text = Form(kShiftNames[RegField()], op == 0xC1 ? form_m_i8 : form_m_cl);
        return true;
    case 0xC3: text = "ret;"; return true;
    case 0xC7:
        if (!ReadSelectingModRm() || RegField() != 0)
            return false;
        text = Form("mov", form_m_i32);
        return true;
    case 0xE8: text = Form("call", form_i32); return true;
    case 0xE9: text = Form("jmp", form_i32); return true;
    case 0xF7: {
        static const char* const kNames[8] = {"test", nullptr, nullptr, nullptr, "mul", "imul", nullptr, "idiv"};
        if (!ReadSelectingModRm() || !kNames[RegField()])
            return false;
        text = Form(kNames[RegField()], RegField() == 0 ? form_m_i32 : form_m);
        return true;
    }
    case 0xFF: {
        static const char* const kNames[8] = {"inc", "dec", "call", nullptr, "jmp", nullptr, "push", nullptr};
        if (!ReadSelectingModRm() || !kNames[RegField()])
            return false;
        int n = RegField();
        text = Form(kNames[n], n == 2 || n == 6 ? form_m64 : form_m);
        return true;
    }
    default: return false;
    }
}

bool CDecoder::DecodeTwoByte(BYTE prefix, CString& text)
{
    BYTE op;
    if (!ReadByte(op))
        return false;
    const char* pszName = nullptr;
    EForm form = form_x_x;
    if (prefix == 0) {
        switch (op) {
        case 0x10: pszName = "movups"; break;
        case 0x11: pszName = "movups"; form = form_x_x_store; break;
        case 0x12:
        case 0x16:
            // The register form is a different instruction on the same opcode.
            if (!ReadSelectingModRm())
                return false;
            if (op == 0x12)
                pszName = IsRegisterRm() ? "movhlps" : "movlps";
            else
                pszName = IsRegisterRm() ? "movlhps" : "movhps";
            break;
        case 0x13: pszName = "movlps"; form = form_x_x_store; break;
        case 0x14: pszName = "unpcklps"; break;
        case 0x15: pszName = "unpckhps"; break;
        case 0x17: pszName = "movhps"; form = form_x_x_store; break;
        case 0x28: pszName = "movaps"; break;
        case 0x29: pszName = "movaps"; form = form_x_x_store; break;
        case 0x2E: pszName = "ucomiss"; break;
        case 0x2F: pszName = "comiss"; break;
        case 0x31: text = "rdtsc;"; return true;
        case 0x51: pszName = "sqrtps"; break;
        case 0x53: pszName = "rcpps"; break;
        case 0xAF: pszName = "imul"; form = form_r_m; break;
        case 0xC2: pszName = "cmpps"; form = form_x_x_i8; break;
        case 0xC6: pszName = "shufps"; form = form_x_x_i8; break;
        default:
            if (op >= 0x40 && op <= 0x4F) {
                pszName = kCmovNames[op - 0x40];
                form = form_r_m;
            } else if (op >= 0x54 && op <= 0x5F) {
                pszName = kPackedPs[op - 0x54];
            } else if (op >= 0x80 && op <= 0x8F) {
                pszName = kJumpNames[op - 0x80];
                form = form_i32;
            }
            break;
        }
    } else if (prefix == 0x66) {
        switch (op) {
        case 0x10: pszName = "movupd"; break;
        case 0x11: pszName = "movupd"; form = form_x_x_store; break;
        case 0x12: pszName = "movlpd"; break;
        case 0x13: pszName = "movlpd"; form = form_x_x_store; break;
        case 0x16: pszName = "movhpd"; break;
        case 0x17: pszName = "movhpd"; form = form_x_x_store; break;
        case 0x28: pszName = "movapd"; break;
        case 0x29: pszName = "movapd"; form = form_x_x_store; break;
        case 0x2E: pszName = "ucomisd"; break;
        case 0x2F: pszName = "comisd"; break;
        case 0x3A: {
            // Written only by the reload splitting of code buffers, never by the assembler.
            BYTE op3;
            if (!ReadByte(op3) || (op3 != 0x21 && op3 != 0x16))
                return false;
            pszName = op3 == 0x21 ? "insertps" : "pextrd";
            form = op3 == 0x21 ? form_x_x_i8 : form_m_x_i8;
            break;
        }
        case 0x51: pszName = "sqrtpd"; break;
        case 0x66: pszName = "pcmpgtd"; break;
        case 0x6E: pszName = "movd"; form = form_x_m; break;
        case 0x72: {
            static const char* const kNames[8] = {nullptr, nullptr, "psrld", nullptr, "psrad", nullptr, "pslld", nullptr};
            if (!ReadSelectingModRm() || !kNames[RegField()])
                return false;
            pszName = kNames[RegField()];
            form = form_x_i8;
            break;
        }
        case 0x76: pszName = "pcmpeqd"; break;
        case 0x7E: pszName = "movd"; form = form_m_x; break;
        case 0xC2: pszName = "cmppd"; form = form_x_x_i8; break;
        case 0xC6: pszName = "shufpd"; form = form_x_x_i8; break;
        case 0xD2: pszName = "psrld"; break;
        case 0xE2: pszName = "psrad"; break;
        case 0xF2: pszName = "pslld"; break;
        case 0xDB: pszName = "pand"; break;
        case 0xDF: pszName = "pandn"; break;
        case 0xEB: pszName = "por"; break;
        case 0xEF: pszName = "pxor"; break;
        case 0xE6: pszName = "cvttpd2dq"; break;
        case 0xF4: pszName = "pmuludq"; break;
        case 0xFA: pszName = "psubd"; break;
        case 0xFE: pszName = "paddd"; break;
        default:
            if (op >= 0x54 && op <= 0x5F)
                pszName = kPackedPd[op - 0x54];
            break;
        }
    } else {
        bool bDouble = prefix == 0xF2;
        switch (op) {
        case 0x10: pszName = bDouble ? "movsd" : "movss"; break;
        case 0x11: pszName = bDouble ? "movsd" : "movss"; form = form_x_x_store; break;
        case 0x2A: pszName = bDouble ? "cvtsi2sd" : "cvtsi2ss"; form = form_x_m; break;
        case 0x2C: pszName = bDouble ? "cvttsd2si" : "cvttss2si"; form = form_r_x; break;
        case 0x2D: pszName = bDouble ? "cvtsd2si" : "cvtss2si"; form = form_r_x; break;
        case 0x5A: pszName = bDouble ? "cvtsd2ss" : "cvtss2sd"; break;
        case 0x5B: pszName = bDouble ? nullptr : "cvttps2dq"; break;
        case 0xE6: pszName = bDouble ? "cvtpd2dq" : "cvtdq2pd"; break;
        default: break;
        }
    }
    if (!pszName)
        return false;
    text = Form(pszName, form);
    return true;
}

bool CDecoder::DecodeFpu(BYTE op, CString& text)
{
    if (!ReadSelectingModRm())
        return false;
    BYTE b = m_modrm;
    int n = RegField();
    bool bRegister = IsRegisterRm();
    const char* pszName = nullptr;
    EForm form = form_st;
    switch (op) {
    case 0xD8: pszName = kFpuFloat[n]; break;
    case 0xD9: {
        static const char* const kConstants[7] = {"fld1;", "fldl2t;", "fldl2e;", "fldpi;", "fldlg2;", "fldln2;", "fldz;"};
        static const char* const kNoOperand[16] = {
            "f2xm1;", "fyl2x;",   "fptan;", nullptr,    "fxtract;", "fprem1;", nullptr, nullptr,
            "fprem;", "fyl2xp1;", "fsqrt;", "fsincos;", "frndint;", "fscale;", "fsin;", "fcos;"};
        static const char* const kNames[8] = {"fld", nullptr, "fst", "fstp", nullptr, nullptr, nullptr, nullptr};
        if (b == 0xC9) {
            text = "fxch;";
            return true;
        }
        if (b >= 0xC8 && b <= 0xCF) {
            pszName = "fxch";
        } else if (b >= 0xE8 && b <= 0xEE) {
            text = kConstants[b - 0xE8];
            return true;
        } else if (b >= 0xF0) {
            if (!kNoOperand[b - 0xF0])
                return false;
            text = kNoOperand[b - 0xF0];
            return true;
        } else {
            pszName = kNames[n];
        }
        break;
    }
    case 0xDA: pszName = kFpuInt[n]; break;
    case 0xDB: {
        static const char* const kNames[8] = {"fild", "fisttp", "fist", "fistp", nullptr, nullptr, nullptr, nullptr};
        if (b >= 0xF0 && b <= 0xF7)
            pszName = "fcomi";
        else if (b >= 0xE8 && b <= 0xEF)
            pszName = "fucomi";
        else
            pszName = kNames[n];
        break;
    }
    case 0xDC:
        if (bRegister && kFpuToSti[n]) {
            pszName = kFpuToSti[n];
            form = form_st_st0;
        } else {
            pszName = kFpuDouble[n];
        }
        break;
    case 0xDD: {
        static const char* const kNames[8] = {"dfld", nullptr, "dfst", "dfstp", nullptr, nullptr, nullptr, nullptr};
        if (b >= 0xD0 && b <= 0xD7)
            pszName = "fst";
        else if (b >= 0xD8 && b <= 0xDF)
            pszName = "fstp";
        else
            pszName = kNames[n];
        break;
    }
    case 0xDE:
        if (!bRegister || !kFpuPop[n])
            return false;
        if ((b & 7) == 1) {
            text = CString(kFpuPop[n]) + ";";
            return true;
        }
        pszName = kFpuPop[n];
        form = form_st_st0;
        break;
    case 0xDF:
        if (b >= 0xF0 && b <= 0xF7)
            pszName = "fcomip";
        else if (b >= 0xE8 && b <= 0xEF)
            pszName = "fucomip";
        break;
    default: break;
    }
    if (!pszName)
        return false;
    text = Form(pszName, form);
    return true;
}

// The text for a byte the decoder does not know: up to 50 bytes from the instruction's start.
CString ErrorBlock(const BYTE* p, const BYTE* pLast)
{
    CString text = "\r\n<-ERROR->\r\n";
    for (int row = 0; row < 5; ++row) {
        for (int i = 0; i < 10 && pLast - p >= 0; ++i, ++p)
            text.AppendFormat("%02x ", static_cast<unsigned>(*p));
        text += "\r\n";
    }
    return text;
}

}  // namespace

CString DisassembleInstruction(const BYTE*& pCursor, const BYTE* pLast)
{
    CDecoder decoder(pCursor, pLast);
    CString text;
    if (!decoder.Decode(text)) {
        text = ErrorBlock(pCursor, pLast);
        pCursor = pLast + 10;
    } else if (decoder.RanOut()) {
        pCursor = pLast + 10;
    } else {
        pCursor = decoder.Position();
    }
    return text;
}

CString DisassembleCode(const BYTE* pCode, int nLength, int nStartOffset, int nLineLimit)
{
    SetRexWFlag(false);
    CString text;
    if (!pCode || nLength <= 0)
        return text;
    const BYTE* p = pCode;
    const BYTE* pLast = pCode + nLength - 1;
    int nListed = 0;
    while (nListed < nLineLimit) {
        if (p > pLast)
            return text;
        const BYTE* pBegin = p;
        CString line = DisassembleInstruction(p, pLast);
        bool bFailed = IsDisassemblyFailure(p, pLast);
        if (bFailed) {
            text += line + "\r\n";
        } else {
            if (pBegin - pCode < nStartOffset)
                continue;
            CString bytes;
            for (const BYTE* q = pBegin; q < p; ++q)
                bytes.AppendFormat(" %02x", static_cast<unsigned>(*q));
            text.AppendFormat("%-30s\t//%s\r\n", line.GetString(), bytes.GetString());
        }
        ++nListed;
    }
    if (p <= pLast)
        text.AppendFormat("// there are %d more machine codes\r\n", static_cast<int>(pLast - p + 1));
    return text;
}
