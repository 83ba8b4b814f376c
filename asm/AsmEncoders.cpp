#include "asm/AsmEncoders.h"

#include "asm/AsmState.h"
#include "asm/CodeModule.h"

namespace asmenc {

void Byte(BYTE b)
{
    if (CCodeModule* pModule = GetCurrentAsmModule())
        pModule->EmitByte(b);
}

void Imm8() { Byte(static_cast<BYTE>(GetAsmInstruction().m_immediate & 0xFF)); }

void Imm32()
{
    CCodeModule* pModule = GetCurrentAsmModule();
    if (!pModule)
        return;
    const CAsmInstruction& s = GetAsmInstruction();
    const DWORD low = static_cast<DWORD>(static_cast<uint64_t>(s.m_immediate));
    if (!s.m_immediateSymbol.IsEmpty())
        pModule->EmitSymbolRef32(s.m_immediateSymbol, static_cast<int>(low));
    else
        pModule->EmitDword(low);
}

void Imm64()
{
    CCodeModule* pModule = GetCurrentAsmModule();
    if (!pModule)
        return;
    const CAsmInstruction& s = GetAsmInstruction();
    if (!s.m_immediateSymbol.IsEmpty())
        pModule->EmitSymbolRef64(s.m_immediateSymbol,
                                 static_cast<int>(static_cast<DWORD>(static_cast<uint64_t>(s.m_immediate))));
    else
        pModule->EmitQword(static_cast<ULONGLONG>(s.m_immediate));
}

void Rel32()
{
    if (GetCurrentAsmModule())
        EmitLabelReference();
}

void MovR64Imm64()
{
    Byte(kRexW);
    Byte(static_cast<BYTE>(0xB8 + (First() & 7)));
    Imm64();
}

// The byte moves: a register number in r/m stands for the byte register of that number.
void MovClRm()
{
    Byte(0x8A);
    EncodeModRm(1, Second());
}

void MovRmCl()
{
    Byte(0x88);
    EncodeModRm(1, First());
}

void ImulRImm32()
{
    Byte(0x69);
    EncodeModRm(First(), First());
    Imm32();
}

void ImulRRmImm32()
{
    Byte(0x69);
    EncodeModRm(First(), Second());
    Imm32();
}

void PushImm32()
{
    Byte(0x68);
    Imm32();
}

void PushRm()
{
    if (First() != kNoRegister) {
        Byte(static_cast<BYTE>(0x50 + (First() & 7)));
        return;
    }
    Byte(0xFF);
    EncodeModRm(6, kNoRegister);
}

void PopRm()
{
    if (First() != kNoRegister) {
        Byte(static_cast<BYTE>(0x58 + (First() & 7)));
        return;
    }
    Byte(0x8F);
    EncodeModRm(0, kNoRegister);
}

void CallLabel()
{
    Byte(0xE8);
    Rel32();
}

// The 32-bit value is written as it is, not made relative.
void CallImm32()
{
    Byte(0xE8);
    Imm32();
}

void JmpLabel()
{
    Byte(0xE9);
    Rel32();
}

void JmpImm32()
{
    Byte(0xE9);
    Imm32();
}

}  // namespace asmenc
