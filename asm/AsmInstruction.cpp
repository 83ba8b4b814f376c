#include "asm/AsmInstruction.h"

#include "asm/AsmState.h"
#include "asm/AsmVariableAccess.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"

namespace {

CAsmInstruction g_instruction;

// Register number of a name the grammar offers: e/r + two letters, xmm0..7 or "cl". The grammar
// admits nothing else, so the second and third letters are enough.
BYTE RegisterNumberOf(const char* first, const char* last)
{
    const size_t n = static_cast<size_t>(last - first);
    if (n >= 4 && first[0] == 'x')
        return static_cast<BYTE>((first[3] - '0') & 7);
    if (n == 2)
        return first[0] == 'c' ? 1 : 0;   // "cl"
    if (n < 3)
        return 0;
    const char c1 = first[1];
    const char c2 = first[2];
    switch (c1) {
    case 'a': return 0;
    case 'c': return 1;
    case 'd': return c2 == 'x' ? 2 : 7;
    case 'b': return c2 == 'x' ? 3 : 5;
    case 's': return c2 == 'i' ? 6 : 4;
    default: return 0;
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsHexText(const char* first, const char* last)
{
    return last - first > 2 && first[1] == 'x';
}

// Digits after "0x", stopping at the first character that is no hex digit.
uint64_t ParseHexDigits(const char* p, const char* last)
{
    uint64_t value = 0;
    for (; p < last; ++p) {
        const int d = HexDigit(*p);
        if (d < 0)
            break;
        value = (value << 4) | static_cast<uint64_t>(d);
    }
    return value;
}

// Optional sign, then decimal digits up to the first other character; wraps like unsigned maths.
int64_t ParseSignedDecimal(const char* p, const char* last)
{
    bool bNegative = false;
    if (p < last && (*p == '-' || *p == '+')) {
        bNegative = *p == '-';
        ++p;
    }
    uint64_t value = 0;
    for (; p < last && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (bNegative)
        value = 0 - value;
    return static_cast<int64_t>(value);
}

int64_t ParseNumber(const char* first, const char* last)
{
    if (IsHexText(first, last))
        return static_cast<int64_t>(ParseHexDigits(first + 2, last));
    return ParseSignedDecimal(first, last);
}

CString TextOf(const char* first, const char* last)
{
    return CString(first, static_cast<int>(last - first));
}

}  // namespace

CAsmInstruction& GetAsmInstruction() { return g_instruction; }

void BeginInstruction(const char*, const char*)
{
    CAsmInstruction& s = g_instruction;
    s.m_operand.Clear();
    s.m_firstRegister = kNoRegister;
    s.m_secondRegister = kNoRegister;
    s.m_fpuIndex = kNoRegister;
    s.m_immediate = 0;
    s.m_immediateSymbol.Empty();
    s.m_jumpLabel.Empty();
    s.m_byteDisplacement = false;
}

void BeginMemoryOperand(const char*, const char*)
{
    g_instruction.m_operand.ClearAddress();
    g_instruction.m_byteDisplacement = false;
}

void SetFirstRegister(const char* first, const char* last)
{
    g_instruction.m_firstRegister = RegisterNumberOf(first, last);
}

void SetSecondRegister(const char* first, const char* last)
{
    g_instruction.m_secondRegister = RegisterNumberOf(first, last);
}

void SetFpuRegister(const char* first, const char* last)
{
    // The grammar hands over the digit, possibly with the surrounding "st(" and ")".
    for (const char* p = first; p < last; ++p)
        if (*p >= '0' && *p <= '7') {
            g_instruction.m_fpuIndex = static_cast<BYTE>(*p - '0');
            return;
        }
    g_instruction.m_fpuIndex = 0;
}

void SetImmediate(const char* first, const char* last)
{
    g_instruction.m_immediate = ParseNumber(first, last);
}

void SetImmediateSymbol(const char* first, const char* last)
{
    g_instruction.m_immediateSymbol = TextOf(first, last);
}

void SetJumpLabel(const char* first, const char* last)
{
    g_instruction.m_jumpLabel = TextOf(first, last);
}

void SetBaseRegister(const char* first, const char* last)
{
    g_instruction.m_operand.m_base = RegisterNumberOf(first, last);
}

void SetIndexRegister(const char* first, const char* last)
{
    g_instruction.m_operand.m_index = RegisterNumberOf(first, last);
}

void SetScale(const char* first, const char* last)
{
    if (first == last)
        return;
    const char* p = first;
    if (last - first > 2 && first[0] == '0' && first[1] == 'x')
        p = first + 2;
    g_instruction.m_operand.m_scale = *p;
}

void SetByteDisplacement(const char*, const char*) { g_instruction.m_byteDisplacement = true; }

void SetDisplacement(const char* first, const char* last)
{
    // Eight hex digits with the top bit set wrap to a negative displacement.
    const int value = static_cast<int>(static_cast<uint32_t>(ParseNumber(first, last)));
    CAsmOperand& op = g_instruction.m_operand;
    if (op.m_variableName.IsEmpty() || g_instruction.m_byteDisplacement) {
        op.m_displacement = value;
        return;
    }
    int elementSize = 4;
    if (CCodeModule* pModule = GetCurrentAsmModule())
        if (CVar* pVar = pModule->FindVariable(op.m_variableName))
            elementSize = pVar->GetElementSize();
    op.m_displacement = static_cast<int>(static_cast<uint32_t>(value) * static_cast<uint32_t>(elementSize));
}

void SetOperandVariable(const char* first, const char* last)
{
    g_instruction.m_operand.m_variableName = TextOf(first, last);
}

void SetOperandSymbol(const char* first, const char* last)
{
    g_instruction.m_operand.m_symbolName = TextOf(first, last);
}

void EncodeModRm(BYTE reg, BYTE rm)
{
    CCodeModule* pModule = GetCurrentAsmModule();
    if (!pModule)
        return;
    reg &= 7;
    if (rm != kNoRegister) {
        pModule->EmitByte(static_cast<BYTE>(0xC0 | (reg << 3) | (rm & 7)));
        return;
    }

    const CAsmOperand& op = g_instruction.m_operand;
    BYTE base = op.m_base;
    const BYTE index = op.m_index;
    const bool bNoAddressRegisters = base == kNoRegister && index == kNoRegister;
    const bool bVariable = !op.m_variableName.IsEmpty();
    const bool bSymbol = !op.m_symbolName.IsEmpty();
    if (bVariable)
        base = 5;   // variables live in the data block rbp points to

    bool bWide = bVariable || op.m_displacement != 0 || bSymbol;
    BYTE mod;
    if (bWide) {
        mod = base != kNoRegister ? 2 : 0;
    } else if (base == 5) {
        mod = 2;   // [rbp] needs a displacement; the short form is never written
        bWide = true;
    } else {
        mod = 0;
    }

    // In 64-bit code mod 00 rm 101 is relative to the next instruction, so an absolute [disp32]
    // takes the SIB form with neither base nor index there.
    const bool bAbsoluteSib = bNoAddressRegisters && !bVariable && IsCode64();
    const BYTE rmField = index != kNoRegister || bAbsoluteSib ? 4 : (base == kNoRegister ? 5 : base);
    pModule->EmitByte(static_cast<BYTE>((mod << 6) | (reg << 3) | rmField));

    if (rmField == 4) {
        BYTE baseField = base;
        if (base == kNoRegister) {
            baseField = 5;
            bWide = true;
        } else if (base == 5) {
            bWide = true;
        }
        BYTE scaleBits = 0;
        switch (op.m_scale) {
        case '2': scaleBits = 1; break;
        case '4': scaleBits = 2; break;
        case '8': scaleBits = 3; break;
        default: break;
        }
        const BYTE indexField = index != kNoRegister ? index : 4;
        pModule->EmitByte(static_cast<BYTE>((scaleBits << 6) | ((indexField & 7) << 3) | (baseField & 7)));
    }

    if (bVariable) {
        pModule->ReferenceVariable(op.m_variableName, op.m_displacement);
        NoteVariableAccess(pModule, op.m_variableName, op.m_displacement, index != kNoRegister);
    }
    else if (bSymbol)
        pModule->EmitSymbolRef32(op.m_symbolName, op.m_displacement);
    else if (op.m_displacement != 0)
        pModule->EmitDword(static_cast<DWORD>(op.m_displacement));
    else if (bWide || bNoAddressRegisters)
        pModule->EmitDword(0);
}
