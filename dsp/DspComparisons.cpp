// Comparisons, ceil and floor, logarithms, min and max, modulo and power: the longer sequences.
// Per-lane integer and x87 sequences read and write lanes of variables in memory.
#include <cmath>

#include "dsp/DspTranslator.h"

namespace {

using T = CDspTranslator;

CString Lane(const CString& name, int lane)
{
    CString text;
    text.Format("%s[%d]", name.GetString(), lane);
    return text;
}

CString Lane(const CDspStackItem& item, int lane) { return Lane(item.GetName(0), lane); }

// The left operand (depth 1) and the right operand (depth 0) as variables, and the stack temporary
// that receives the result.
struct SMemoryOperands {
    CDspStackItem result, left, right;
};

SMemoryOperands PrepareMemoryOperands()
{
    const CDspStackItem a = T::PeekOperand(1), b = T::PeekOperand(0);
    SMemoryOperands m;
    m.result = CDspStackItem::Var(a.m_type, T::GetStackTempName(a.m_type));
    m.left = a;
    m.right = b;
    if (a.IsRegister()) {
        T::EmitInstruction("movaps", m.result, a);
        m.left = m.result;
    }
    if (b.IsRegister()) {
        const CDspStackItem s =
            a.IsRegister() ? CDspStackItem::Var(a.m_type, T::GetScratchName("tmp", a.m_type)) : m.result;
        T::EmitInstruction("movaps", s, b);
        m.right = s;
    }
    return m;
}

// The code of a comparison with its operands exchanged.
int SwappedComparison(int code)
{
    switch (code) {
    case 1: return 6;
    case 2: return 5;
    case 5: return 2;
    case 6: return 1;
    default: return code;
    }
}

CString CodeText(int code)
{
    CString text;
    text.Format("%d", code);
    return text;
}

void Line(const CString& mnemonic, const CDspStackItem& dest, const CString& source)
{
    T::Append(mnemonic + " " + dest.GetName(0) + "," + source + ";\r\n");
}

}  // namespace

void CDspTranslator::EmitComparison(int code)
{
    Append("\r\n// Comparison");
    if (FoldComparison(code))
        return;
    UnifyOperandTypes(0, 1, false);
    Append("\r\n");
    CDspStackItem a = PeekOperand(1), b = PeekOperand(0);
    if (a.m_type == DSP_INT) {
        const SMemoryOperands m = PrepareMemoryOperands();
        Append("\r\npush eax;\r\npush ecx;\r\npush edx;\r\nmov edx,0xffffffff;\r\n");
        const char* pszMove;
        switch (code) {
        case 0: pszMove = "cmove"; break;
        case 1: pszMove = "cmovl"; break;
        case 2: pszMove = "cmovle"; break;
        case 4: pszMove = "cmovne"; break;
        case 5: pszMove = "cmovge"; break;
        case 6: pszMove = "cmovg"; break;
        default: throw CDspTranslatorError("Unsupported Comparison type");
        }
        CString text;
        for (int i = 0; i < 4; ++i) {
            if (!State().m_target.Admits(i))
                continue;
            text.AppendFormat("\r\n\t// SSE Channel %d\r\n\tmov eax,%s;\r\n\tmov ecx,0;\r\n\tcmp eax,%s;\r\n"
                              "\t%s ecx,edx; \r\n\tmov %s,ecx;\r\n",
                              i + 1, Lane(m.left, i).GetString(), Lane(m.right, i).GetString(), pszMove,
                              Lane(m.result, i).GetString());
        }
        text += "\r\npop edx;\r\npop ecx;\r\npop eax;\r\n";
        Append(text);
        RemoveOperand(1);
        ReplaceOperand(0, CDspStackItem::Var(DSP_INT, m.result.m_name));
        return;
    }
    const bool bDouble = a.m_type == DSP_DOUBLE;
    const CString compare = bDouble ? "cmppd" : "cmpps";
    if (a.IsRegister()) {
        EmitInstruction(compare, a, b, CodeText(code));
        RemoveOperand(0);
    } else if (b.IsRegister()) {
        EmitInstruction(compare, b, a, CodeText(SwappedComparison(code)));
        RemoveOperand(1);
    } else {
        const CDspStackItem r = AllocateRegister(a.m_type);
        a = PeekOperand(1), b = PeekOperand(0);
        EmitInstruction(bDouble ? "movapd" : "movaps", r, a);
        EmitInstruction(compare, r, b, CodeText(code));
        RemoveOperand(1);
        ReplaceOperand(0, r);
    }
}

void CDspTranslator::EmitCeilFloor(bool bCeil)
{
    Append(bCeil ? "\r\n// 'Ceil' Function" : "\r\n// 'Floor' Function");
    if (FoldSingleOperandFunction(bCeil ? 8 : 7))
        return;
    const int type = PeekOperand(0).m_type;
    if (type == DSP_INT) {
        Append(" -> optimized out");
        return;
    }
    if (type == DSP_BOOL) {
        CastOperand(0, DSP_INT);
        return;
    }
    if (type != DSP_FLOAT && type != DSP_DOUBLE)
        throw CDspTranslatorError("Unsupported Value Type");
    const CString k = GetConstantName(bCeil ? "1" : "-1", DSP_INT);
    Append("\r\n");
    if (type == DSP_FLOAT) {
        const char* pszCompare = bCeil ? "cmpltps" : "cmpgtps";
        const CDspStackItem i = AllocateRegister(DSP_INT);
        const CDspStackItem f = AllocateRegister(DSP_FLOAT);
        const CDspStackItem x = PeekOperand(0);
        Line("cvttps2dq", i, x.GetName(0));
        Line("cvtdq2ps", f, i.GetName(0));
        Line(pszCompare, f, x.GetName(0));
        Line("pand", f, k);
        Line("paddd", i, f.GetName(0));
        ReplaceOperand(0, i);
        FreeRegisters(f);
        return;
    }
    const char* pszCompare = bCeil ? "cmpltpd" : "cmpgtpd";
    const CDspStackItem i = AllocateRegister(DSP_INT);
    const CDspStackItem t = AllocateRegister(DSP_INT);
    CDspStackItem x = PeekOperand(0);
    Line("cvttpd2dq", i, x.GetName(0));
    Line("cvttpd2dq", t, x.GetName(2));
    Line("shufps", i, t.GetName(0) + ",68");
    FreeRegisters(t);
    const CDspStackItem d = AllocateRegister(DSP_DOUBLE);
    x = PeekOperand(0);
    const CString high = d.GetName(2);
    Line("cvtdq2pd", d, i.GetName(0));
    Append("movhlps " + high + "," + i.GetName(0) + ";\r\n");
    Append("cvtdq2pd " + high + "," + high + ";\r\n");
    Line(pszCompare, d, x.GetName(0));
    Append(CString(pszCompare) + " " + high + "," + x.GetName(2) + ";\r\n");
    Line("shufps", d, high + ",136");
    Line("pand", d, k);
    Line("paddd", i, d.GetName(0));
    ReplaceOperand(0, i);
    FreeRegisters(d);
}

void CDspTranslator::EmitLogarithm(const char* pszLoad)
{
    const CString t = GetScratchName("tmp", DSP_FLOAT);
    CDspStackItem x = PeekOperand(0);
    if (x.IsConst()) {
        Append(" -> optimized out");
        const CString load = pszLoad;
        const double v = x.m_value;
        const double result = load == "fldlg2" ? std::log10(v) : load == "fld1" ? std::log2(v) : std::log(v);
        ReplaceOperand(0, CDspStackItem::Const(x.m_type, result));
        return;
    }
    CastOperand(0, DSP_FLOAT);
    x = PeekOperand(0);
    Append("\r\n");
    CString source;
    CDspStackItem w;
    if (x.IsRegister()) {
        Append("movaps " + t + "," + x.GetName(0) + ";\r\n");
        source = t;
        w = x;
    } else {
        source = x.GetName(0);
        w = AllocateRegister(DSP_FLOAT);
        ReplaceOperand(0, w);
    }
    CString text;
    for (int i = 0; i < 4; ++i)
        if (State().m_target.Admits(i))
            text.AppendFormat("%s; fld %s; fyl2x; fstp %s;\r\n", pszLoad, Lane(source, i).GetString(),
                              Lane(t, i).GetString());
    Append(text);
    Append("movaps " + w.GetName(0) + "," + t + ";\r\n");
}

void CDspTranslator::EmitMinMax(int code)
{
    const bool bMax = code == 18;
    Append(bMax ? "\r\n// 'Max' Function" : "\r\n// 'Min' Function");
    if (FoldTwoOperandFunction(code))
        return;
    UnifyOperandTypes(0, 1, false);
    Append("\r\n");
    CDspStackItem a = PeekOperand(1), b = PeekOperand(0);
    if (a.m_type == DSP_INT) {
        // The sign of the wrapped difference picks the lane.
        const CDspStackItem d = AllocateRegister(DSP_INT);
        const CDspStackItem m = AllocateRegister(DSP_INT);
        a = PeekOperand(1), b = PeekOperand(0);
        Line("movaps", d, a.GetName(0));
        Line("psubd", d, b.GetName(0));
        Append("psrad " + d.GetName(0) + ",32;\r\n");
        Line("movaps", m, GetConstantName("-1", DSP_INT));
        Line("pxor", m, d.GetName(0));
        Line("pand", d, (bMax ? b : a).GetName(0));
        Line("pand", m, (bMax ? a : b).GetName(0));
        Line("por", d, m.GetName(0));
        RemoveOperand(1);
        ReplaceOperand(0, d);
        FreeRegisters(m);
        return;
    }
    CString mnemonic = bMax ? "max" : "min";
    mnemonic += a.m_type == DSP_DOUBLE ? "pd" : "ps";
    if (a.IsRegister()) {
        EmitInstruction(mnemonic, a, b);
        RemoveOperand(0);
    } else if (b.IsRegister()) {
        EmitInstruction(mnemonic, b, a);
        RemoveOperand(1);
    } else {
        const CDspStackItem r = AllocateRegister(a.m_type);
        a = PeekOperand(1), b = PeekOperand(0);
        EmitInstruction("movaps", r, b);
        EmitInstruction(mnemonic, r, a);
        RemoveOperand(1);
        ReplaceOperand(0, r);
    }
}

void CDspTranslator::EmitModulo()
{
    UnifyOperandTypes(0, 1, false);
    CDspStackItem a = PeekOperand(1), b = PeekOperand(0);
    if (a.m_type == DSP_INT) {
        const SMemoryOperands m = PrepareMemoryOperands();
        // A divisor of 0 or -1 becomes 1: the remainder is then 0 and idiv cannot fault.
        CString text = "push eax;\r\npush edx;\r\npush ecx;\r\n";
        for (int i = 0; i < 4; ++i)
            text.AppendFormat("mov ecx,%s; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; "
                              "mov eax,%s; cdq; idiv ecx; mov %s,edx; \r\n",
                              Lane(m.right, i).GetString(), Lane(m.left, i).GetString(),
                              Lane(m.result, i).GetString());
        text += "pop ecx;\r\npop edx;\r\npop eax;\r\n";
        Append(text);
        RemoveOperand(1);
        ReplaceOperand(0, m.result);
        return;
    }
    const CString x = a.m_type == DSP_DOUBLE ? "pd" : "ps";
    if (a.IsRegister()) {
        const CDspStackItem t = AllocateRegister(a.m_type);
        a = PeekOperand(1), b = PeekOperand(0);
        EmitInstruction("mova" + x, t, a);
        EmitInstruction("div" + x, t, b);
        EmitInstruction("cvtt" + x + "2dq", t, t);
        EmitInstruction("cvtdq2" + x, t, t);
        EmitInstruction("mul" + x, t, b);
        EmitInstruction("sub" + x, a, t);
        FreeRegisters(t);
        RemoveOperand(0);
        return;
    }
    const CDspStackItem r = AllocateRegister(a.m_type);
    const CDspStackItem t = AllocateRegister(a.m_type);
    a = PeekOperand(1), b = PeekOperand(0);
    EmitInstruction("mova" + x, t, a);
    EmitInstruction("mova" + x, r, t);
    EmitInstruction("div" + x, t, b);
    EmitInstruction("cvtt" + x + "2dq", t, t);
    EmitInstruction("cvtdq2" + x, t, t);
    EmitInstruction("mul" + x, t, b);
    EmitInstruction("sub" + x, r, t);
    FreeRegisters(t);
    RemoveOperand(1);
    ReplaceOperand(0, r);
}

void CDspTranslator::EmitPower()
{
    UnifyOperandTypes(0, 1, false);
    const int type = PeekOperand(1).m_type;
    const SMemoryOperands m = PrepareMemoryOperands();
    Append("\r\n");
    CString text;
    if (type == DSP_INT) {
        Append("push eax;\r\npush ebx;\r\npush ecx;\r\npush edx;\r\n\r\n");
        for (int i = 0; i < 4; ++i) {
            if (!State().m_target.Admits(i))
                continue;
            CString p;
            p.Format("_pow%d", State().m_output.GetLength());
            const char* pl = p.GetString();
            text.Format("\t// SSE Channel %d\r\n\tmov eax,1;\r\n\tmov edx,%s;\r\n\tmov ecx,%s;\r\n", i + 1,
                        Lane(m.left, i).GetString(), Lane(m.right, i).GetString());
            // A negative exponent ends too: 0, but 1 and -1 keep their powers (only the parity counts).
            text.AppendFormat("\ttest ecx,ecx;\r\n\tjge %s_begin;\r\n\tand ecx,1;\r\n\tcmp edx,1;\r\n\tje %s_begin;\r\n"
                              "\tcmp edx,-1;\r\n\tje %s_begin;\r\n\txor eax,eax;\r\n\tjmp %s_end;\r\n",
                              pl, pl, pl, pl);
            text.AppendFormat("\t%s_begin:\r\n\ttest ecx,ecx;\r\n\tje %s_end;\r\n\tmov ebx,eax;\r\n\timul ebx,edx;\r\n"
                              "\ttest ecx,1;\r\n\tcmovne eax,ebx;\r\n\tsar ecx,1;\r\n\timul edx,edx;\r\n"
                              "\tjmp %s_begin;\r\n\t%s_end:\r\n\tmov %s,eax;\r\n\r\n",
                              pl, pl, pl, pl, Lane(m.result, i).GetString());
            Append(text);
        }
        Append("pop edx;\r\npop ecx;\r\npop ebx;\r\npop eax;\r\n");
    } else {
        const char* d = type == DSP_DOUBLE ? "d" : "";
        const CString half = GetConstantName("0.5", type);
        for (int i = 0; i < 4; ++i) {
            if (!State().m_target.Admits(i))
                continue;
            text.AppendFormat("\t// SSE Channel %d\r\n\t%sfld %s;\r\n\t%sfld %s; \r\n\tfyl2x;\r\n\tfld st(0);\r\n"
                              "\t%sfld %s;\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n"
                              "\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n"
                              "\tfmul;\r\n\t%sfstp %s;\r\n\r\n",
                              i + 1, d, Lane(m.right, i).GetString(), d, Lane(m.left, i).GetString(), d,
                              Lane(half, i).GetString(), d, Lane(m.result, i).GetString());
        }
        Append(text);
    }
    RemoveOperand(1);
    ReplaceOperand(0, m.result);
}
