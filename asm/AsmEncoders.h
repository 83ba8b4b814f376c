#pragma once
// The encoders the instruction table binds to its (mnemonic, form) rows. Each reads the captured
// instruction state and appends its bytes to the current section of the current module. Families
// that differ only in opcode bytes are templates, so every row is a plain function pointer.

#include <cstdint>

#include "asm/AsmInstruction.h"

namespace asmenc {

// Byte writers over the current module; they do nothing outside an assembly.
void Byte(BYTE b);
void Imm8();
void Imm32();
void Imm64();
void Rel32();
inline BYTE First() { return GetAsmInstruction().m_firstRegister; }
inline BYTE Second() { return GetAsmInstruction().m_secondRegister; }
inline BYTE Fpu() { return static_cast<BYTE>(GetAsmInstruction().m_fpuIndex & 7); }

constexpr BYTE kRexW = 0x48;

// --- general-purpose forms; W writes the REX.W prefix

// op /d id, first operand r/m.
template <BYTE OP, BYTE D, bool W>
void RmImm32()
{
    if (W) Byte(kRexW);
    Byte(OP);
    EncodeModRm(D, First());
    Imm32();
}

// op /d ib, first operand r/m.
template <BYTE OP, BYTE D>
void RmImm8()
{
    Byte(OP);
    EncodeModRm(D, First());
    Imm8();
}

// op /d, first operand r/m.
template <BYTE OP, BYTE D>
void RmDigit()
{
    Byte(OP);
    EncodeModRm(D, First());
}

// op /r with reg = second register, r/m = first operand.
template <BYTE OP, bool W>
void RmR()
{
    if (W) Byte(kRexW);
    Byte(OP);
    EncodeModRm(Second(), First());
}

// op /r with reg = first register, r/m = second operand.
template <BYTE OP, bool W>
void RRm()
{
    if (W) Byte(kRexW);
    Byte(OP);
    EncodeModRm(First(), Second());
}

// 0F op /r with reg = first register, r/m = second operand.
template <BYTE OP>
void RRm0F()
{
    Byte(0x0F);
    Byte(OP);
    EncodeModRm(First(), Second());
}

// One to two fixed bytes.
template <BYTE B1>
void Fixed1()
{
    Byte(B1);
}
template <BYTE B1, BYTE B2>
void Fixed2()
{
    Byte(B1);
    Byte(B2);
}

// jcc rel32 and jcc imm32.
template <BYTE CC>
void JccLabel()
{
    Byte(0x0F);
    Byte(static_cast<BYTE>(0x80 + CC));
    Rel32();
}
template <BYTE CC>
void JccImm32()
{
    Byte(0x0F);
    Byte(static_cast<BYTE>(0x80 + CC));
    Imm32();
}

// --- x87

// B1, B2 + i with i the captured FPU index.
template <BYTE B1, BYTE B2>
void FpuIndex()
{
    Byte(B1);
    Byte(static_cast<BYTE>(B2 + Fpu()));
}

// op /d on the memory operand.
template <BYTE OP, BYTE D>
void FpuMem()
{
    Byte(OP);
    EncodeModRm(D, kNoRegister);
}

// --- SSE; P is the prefix byte (0 for none)

// P 0F op /r, reg = first register, r/m = second operand.
template <BYTE P, BYTE OP>
void SseLoad()
{
    if (P) Byte(P);
    Byte(0x0F);
    Byte(OP);
    EncodeModRm(First(), Second());
}

// P 0F op /r, reg = second register, r/m = first operand.
template <BYTE P, BYTE OP>
void SseStore()
{
    if (P) Byte(P);
    Byte(0x0F);
    Byte(OP);
    EncodeModRm(Second(), First());
}

// P 0F op /r ib: shuffles and the compare with an explicit predicate.
template <BYTE P, BYTE OP>
void SseLoadImm8()
{
    SseLoad<P, OP>();
    Imm8();
}

// P 0F C2 /r with a fixed predicate byte.
template <BYTE P, BYTE PRED>
void SseCompare()
{
    SseLoad<P, 0xC2>();
    Byte(PRED);
}

// 66 0F 72 /d ib: packed dword shift by an immediate.
template <BYTE D>
void SseShiftImm()
{
    Byte(0x66);
    Byte(0x0F);
    Byte(0x72);
    EncodeModRm(D, First());
    Imm8();
}

// Encoders whose bytes depend on more than opcode constants.
void MovR64Imm64();
void MovClRm();
void MovRmCl();
void ImulRImm32();
void ImulRRmImm32();
void PushImm32();
void PushRm();
void PopRm();
void CallLabel();
void CallImm32();
void JmpLabel();
void JmpImm32();

}  // namespace asmenc
