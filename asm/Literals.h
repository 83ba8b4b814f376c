#pragma once
// Texts shared by the DSP translator, the assembler and the disassembler: number literals (with
// "true" and "false"), register names, and the memory-operand record. These keep no state except
// the disassembler's REX.W flag, which only the user-interface thread touches.

#include <cstdint>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

int ParseIntLiteral(const CString& text);
float ParseFloatLiteral(const CString& text);
double ParseDoubleLiteral(const CString& text);
CString FormatIntLiteral(int value);
// Negative zero and non-finite values come out as their bits ("0x80000000") so they parse back.
CString FormatFloatLiteral(float value);
CString FormatDoubleLiteral(double value);

// Register classes: 0 byte, 1 32-bit, 2 64-bit, 3 xmm, 4 x87 stack. "" outside the tables.
CString GetRegisterName(int nNumber, int nClass);
// As GetRegisterName, but class 1 names the 64-bit register while the REX.W flag is set.
CString GetSizedRegisterName(int nNumber, int nClass);
// 0 to 7 for the 32/64-bit names, "al", "cl" and "xmm0" to "xmm7".
int GetRegisterNumber(const CString& name);
// The disassembler's REX.W flag. User-interface thread.
void SetRexWFlag(bool bSet);
bool IsRexWFlagSet();

constexpr BYTE kNoRegister = 255;

// A memory operand: [base+index*scale+displacement+symbol] on an optional named variable.
class CAsmOperand {
public:
    CAsmOperand() { Clear(); }
    void Clear();
    // Keeps the variable name: each memory operand starts from here.
    void ClearAddress();
    // The variable name does not count.
    bool IsUsed() const;
    // ss is the top two bits of a SIB byte.
    void SetScaleFromSib(int ss);

    CString m_variableName;
    BYTE m_base;
    BYTE m_index;
    char m_scale;   // '1', '2', '4' or '8' as written
    int m_displacement;
    CString m_symbolName;
};

// tmp, tmp[8byte], [ebp+eax*4+16] ...; base and index always print with 32-bit names.
CString FormatMemoryOperand(const CAsmOperand& operand);
