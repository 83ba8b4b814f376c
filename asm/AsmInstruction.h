#pragma once
// What the grammar captures of one instruction form, and the table that says which forms a
// mnemonic has and which encoder each runs. The grammar fills the state through the capture
// actions; on a complete form it calls the row's encoder, which writes into the current module.

#include <cstdint>

#include "asm/Literals.h"

class CCodeModule;

// Operand forms, in the notation of the instruction table: r32/r64/r a general register, m memory,
// rm either (register tried first), xmm, sti an x87 stack register, imm8/imm32/imm64, pred 0..7.
enum EAsmForm : uint8_t {
    operands_none,
    operands_r32_rm32,
    operands_rm32_r32,
    operands_rm32_cl,
    operands_cl_rm32,
    operands_r32_imm32,
    operands_rm32_imm8,
    operands_rm32_imm32,
    operands_r32_rm32_imm32,
    operands_r64_rm64,
    operands_rm64_r64,
    operands_r64_imm64,
    operands_rm64_imm32,
    operands_r64_rm32,
    operands_r_rm,
    operands_rm_r,
    operands_rm_imm32,
    operands_rm,
    operands_rm32,
    operands_m,
    operands_imm32,
    operands_label,
    operands_sti,
    operands_st0_sti,
    operands_sti_st0,
    operands_xmm_xmm,
    operands_xmm_m,
    operands_m_xmm,
    operands_xmm_xmmm,
    operands_xmmm_xmm,
    operands_xmm_rm32,
    operands_rm32_xmm,
    operands_r32_xmmm,
    operands_xmm_imm8,
    operands_xmm_xmmm_pred,
    operands_xmm_xmmm_imm8,
    kAsmFormCount
};

// The process-wide instruction state; one assembly at a time.
struct CAsmInstruction {
    CAsmOperand m_operand;
    BYTE m_firstRegister = kNoRegister;
    BYTE m_secondRegister = kNoRegister;
    BYTE m_fpuIndex = kNoRegister;
    int64_t m_immediate = 0;
    CString m_immediateSymbol;
    CString m_jumpLabel;
    bool m_byteDisplacement = false;   // the displacement was written with "byte"
};
CAsmInstruction& GetAsmInstruction();

// Capture actions; each receives the matched text [first, last).
void BeginInstruction(const char* first, const char* last);
void BeginMemoryOperand(const char* first, const char* last);
void SetFirstRegister(const char* first, const char* last);
void SetSecondRegister(const char* first, const char* last);
void SetFpuRegister(const char* first, const char* last);
void SetImmediate(const char* first, const char* last);
void SetImmediateSymbol(const char* first, const char* last);
void SetJumpLabel(const char* first, const char* last);
void SetBaseRegister(const char* first, const char* last);
void SetIndexRegister(const char* first, const char* last);
void SetScale(const char* first, const char* last);
void SetByteDisplacement(const char* first, const char* last);
void SetDisplacement(const char* first, const char* last);
void SetOperandVariable(const char* first, const char* last);
void SetOperandSymbol(const char* first, const char* last);

// ModRM, SIB and displacement for a register field and an r/m operand (a register number, or
// kNoRegister for the captured memory operand), written into the current module.
void EncodeModRm(BYTE reg, BYTE rm);

// One (mnemonic, form) pair: the form the grammar parses and the encoder it runs.
typedef void (*AsmEncoder)();
struct SAsmFormRow {
    EAsmForm form;
    AsmEncoder pfnEncode;
};
struct SAsmMnemonic {
    const SAsmFormRow* pRows;
    int nRows;
};
// The forms of a mnemonic in the order they are tried, for 64-bit code or not (only "add", "sub",
// "cmp" and "mov" differ); nRows 0 for a name that is no mnemonic.
SAsmMnemonic FindMnemonic(const char* first, const char* last, bool bCode64);
// Every mnemonic, for the grammar's keyword table and the code editor's colouring.
const char* const* GetMnemonicNames(int* pCount);
