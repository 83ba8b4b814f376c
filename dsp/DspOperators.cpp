#include <cmath>
#include <cstdint>

#include "dsp/DspTranslator.h"

namespace {

using T = CDspTranslator;

CDspStackItem NamedVar(int type, const CString& name) { return CDspStackItem::Var(type, name); }

const char* PackedMnemonic(char op, int type)
{
    static const struct {
        char op;
        const char* pszFloat;
        const char* pszDouble;
        const char* pszInt;
    } kTable[] = {
        {'+', "addps", "addpd", "paddd"}, {'-', "subps", "subpd", "psubd"}, {'*', "mulps", "mulpd", nullptr},
        {'/', "divps", "divpd", nullptr}, {'&', "andps", "andpd", "pand"},  {'|', "orps", "orpd", "por"},
        {'~', "xorps", "xorpd", "pxor"},
    };
    if (type != DSP_FLOAT && type != DSP_DOUBLE && type != DSP_INT)
        throw CDspTranslatorError("Unsupported Value Type");
    for (const auto& row : kTable)
        if (row.op == op)
            return type == DSP_FLOAT ? row.pszFloat : type == DSP_DOUBLE ? row.pszDouble : row.pszInt;
    throw CDspTranslatorError("Unsupported Simple Operation type");
}

// Four scalar lanes of int "*" or "/" into a stack temporary; a zero divisor gives 0 and
// INT_MIN / -1 gives INT_MIN instead of faulting.
void EmitIntegerLanes(char op)
{
    CDspStackItem left = T::PeekOperand(1), right = T::PeekOperand(0);
    CDspStackItem temp = NamedVar(DSP_INT, T::GetStackTempName(DSP_INT));
    CString a = left.IsRegister() ? temp.m_name : left.GetName(0);
    if (left.IsRegister())
        T::EmitInstruction("movaps", temp, left);
    CString b = right.IsRegister() ? CString() : right.GetName(0);
    if (right.IsRegister()) {
        CDspStackItem scratch = left.IsRegister() ? NamedVar(DSP_INT, T::GetScratchName("tmp", DSP_INT)) : temp;
        T::EmitInstruction("movaps", scratch, right);
        b = scratch.m_name;
    }
    CString text = "push eax;\r\n";
    if (op == '*') {
        for (int i = 0; i < 4; ++i)
            text.AppendFormat("mov eax,%s[%d]; imul eax,%s[%d]; mov %s[%d],eax; \r\n", a.GetString(), i, b.GetString(), i,
                              temp.m_name.GetString(), i);
    } else {
        text += "push ecx;\r\npush edx;\r\n";
        // The output length makes the labels unique within the translation.
        const int labelBase = T::State().m_output.GetLength();
        for (int i = 0; i < 4; ++i) {
            CString label;
            label.Format("_div%d_%d", labelBase, i);
            text.AppendFormat("mov ecx,%s[%d]; xor eax,eax; test ecx,ecx; je %s_end;\r\n", b.GetString(), i,
                              label.GetString());
            text.AppendFormat("mov eax,%s[%d]; cmp ecx,-1; je %s_neg;\r\n", a.GetString(), i, label.GetString());
            text.AppendFormat("cdq; idiv ecx; jmp %s_end;\r\n", label.GetString());
            text.AppendFormat("%s_neg:\r\nimul eax,ecx;\r\n%s_end:\r\nmov %s[%d],eax; \r\n", label.GetString(),
                              label.GetString(), temp.m_name.GetString(), i);
        }
        text += "pop edx;\r\npop ecx;\r\n";
    }
    text += "pop eax;\r\n";
    T::Append(text);
    T::RemoveOperand(1);
    T::ReplaceOperand(0, temp);
}

// The shift count of a constant: truncated to 64 bits, low 8 bits kept.
int ShiftCount(double value)
{
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<int>(static_cast<uint64_t>(static_cast<int64_t>(value)) & 0xFF);
}

}  // namespace

void CDspTranslator::EmitBinaryOperator(char op)
{
    if (op == '<')
        Append("\r\n// '<<' Operator");
    else if (op == '>')
        Append("\r\n// '>>' Operator");
    else if (op == '}')
        Append("\r\n// '>>>' Operator");
    else {
        CString comment;
        comment.Format("\r\n// '%c' Operator", op);
        Append(comment);
    }
    if (FoldBinaryOperation(op))
        return;
    Append("\r\n");
    switch (op) {
    case '^': EmitPower(); return;
    case '%': EmitModulo(); return;
    case '<':
    case '>':
    case '}': EmitShift(op); return;
    default: break;
    }
    UnifyOperandTypes(0, 1, op == '&' || op == '|');
    CDspStackItem left = PeekOperand(1), right = PeekOperand(0);
    int type = left.m_type;
    const char* pszMnemonic = PackedMnemonic(op, type);
    if (!pszMnemonic) {
        EmitIntegerLanes(op);
        return;
    }
    if (left.IsRegister()) {
        EmitInstruction(pszMnemonic, left, right);
        RemoveOperand(0);
    } else if (op != '-' && op != '/' && right.IsRegister()) {
        EmitInstruction(pszMnemonic, right, left);
        RemoveOperand(1);
    } else {
        CDspStackItem x = AllocateRegister(type);
        left = PeekOperand(1);
        right = PeekOperand(0);
        EmitInstruction("movaps", x, left);
        EmitInstruction(pszMnemonic, x, right);
        RemoveOperand(1);
        ReplaceOperand(0, x);
    }
}

void CDspTranslator::EmitShift(char op)
{
    CastOperand(0, DSP_INT);
    CastOperand(1, DSP_INT);
    Append("\r\n");
    const char* pszPacked;
    const char* pszScalar;
    switch (op) {
    case '<': pszPacked = "pslld", pszScalar = "shl"; break;
    case '>': pszPacked = "psrld", pszScalar = "shr"; break;
    case '}': pszPacked = "psrad", pszScalar = "sar"; break;
    default: throw CDspTranslatorError("Unsupported shift operation");
    }
    CDspStackItem count = PeekOperand(0);
    if (count.IsConst()) {
        int n = ShiftCount(count.m_value);
        CDspStackItem value = PeekOperand(1);
        CString line;
        if (value.IsRegister()) {
            line.Format("%s %s,%d;\r\n", pszPacked, value.GetName(0).GetString(), n);
            Append(line);
            RemoveOperand(0);
        } else {
            CDspStackItem x = AllocateRegister(DSP_INT);
            value = PeekOperand(1);
            line.Format("movaps %s,%s;\r\n%s %s,%d;\r\n", x.GetName(0).GetString(), value.GetName(0).GetString(),
                        pszPacked, x.GetName(0).GetString(), n);
            Append(line);
            RemoveOperand(1);
            ReplaceOperand(0, x);
        }
        return;
    }
    MaterializeConstant(1, DSP_INT);
    CDspStackItem value = PeekOperand(1);
    CDspStackItem x;
    if (!value.IsRegister()) {
        x = AllocateRegister(DSP_INT);
        value = PeekOperand(1);
    }
    CDspStackItem temp = CDspStackItem::Var(DSP_INT, GetStackTempName(DSP_INT));
    if (value.IsRegister()) {
        EmitInstruction("movaps", temp, value);
    } else {
        EmitInstruction("movaps", x, value);
        EmitInstruction("movaps", temp, x);
        FreeRegisters(x);
    }
    count = PeekOperand(0);
    if (count.IsRegister()) {
        CDspStackItem scratch = CDspStackItem::Var(DSP_INT, GetScratchName("tmp", DSP_INT));
        EmitInstruction("movaps", scratch, count);
        count = scratch;
    }
    CString text = "push ecx;\r\n";
    for (int i = 0; i < 4; ++i)
        text.AppendFormat("mov cl,%s[%d]; %s %s[%d],cl;\r\n", count.GetName(0).GetString(), i, pszScalar,
                          temp.m_name.GetString(), i);
    text += "pop ecx;\r\n";
    Append(text);
    RemoveOperand(1);
    ReplaceOperand(0, temp);
}

void CDspTranslator::EmitUnaryOperator(char op)
{
    CString comment;
    comment.Format("\r\n// '%c' Unary Operator", op);
    Append(comment);
    if (FoldUnaryOperation(op))
        return;
    Append("\r\n");
    CDspStackItem u = PeekOperand(0);
    if (u.m_type == DSP_BOOL) {
        CDspStackItem x = AllocateRegister(DSP_BOOL);
        u = PeekOperand(0);
        EmitInstruction("xorps", x, x);
        EmitInstruction("cmpps", x, u, "0");
        ReplaceOperand(0, x);
        return;
    }
    if (u.m_type != DSP_FLOAT && u.m_type != DSP_DOUBLE && u.m_type != DSP_INT)
        throw CDspTranslatorError("Unsupported Value type");
    if (op != '-' && op != '~' && op != '!')
        return;
    const bool bNegate = op == '-';
    const int type = u.m_type;
    const char* pszXor = type == DSP_FLOAT ? "xorps" : type == DSP_DOUBLE ? "xorpd" : "pxor";
    const char* pszPattern = bNegate ? (type == DSP_DOUBLE ? "0x8000000000000000" : "0x80000000")
                                     : (type == DSP_DOUBLE ? "0xffffffffffffffff" : "0xffffffff");
    if (bNegate && type == DSP_INT) {
        CDspStackItem x = AllocateRegister(type);
        u = PeekOperand(0);
        EmitInstruction("pxor", x, x);
        EmitInstruction("psubd", x, u);
        ReplaceOperand(0, x);
        return;
    }
    if (u.IsRegister()) {
        EmitInstruction(pszXor, u, CDspStackItem::Var(type, GetConstantName(pszPattern, type)));
        return;
    }
    CDspStackItem x = AllocateRegister(type);
    u = PeekOperand(0);
    if (bNegate) {
        EmitInstruction(pszXor, x, x);
        EmitInstruction(type == DSP_FLOAT ? "subps" : "subpd", x, u);
    } else {
        EmitInstruction(type == DSP_DOUBLE ? "movapd" : "movaps", x,
                        CDspStackItem::Var(type, GetConstantName(pszPattern, type)));
        EmitInstruction(pszXor, x, u);
    }
    ReplaceOperand(0, x);
}
