#include "dsp/DspTranslator.h"

namespace {

using T = CDspTranslator;

// Bitwise mode: bool and int sources count as float, an int target counts as float.
int MapSource(int type, bool bitwise) { return bitwise && (type == DSP_BOOL || type == DSP_INT) ? DSP_FLOAT : type; }
int MapTarget(int type, bool bitwise) { return bitwise && type == DSP_INT ? DSP_FLOAT : type; }

void Line(const char* pszMnemonic, const CString& dest, const CString& source, const char* pszSuffix = nullptr)
{
    CString line;
    line.Format("%s %s,%s", pszMnemonic, dest.GetString(), source.GetString());
    if (pszSuffix) {
        line += ',';
        line += pszSuffix;
    }
    line += ";\r\n";
    T::Append(line);
}

bool IsValueType(int type) { return type >= DSP_FLOAT && type <= DSP_INT; }

}  // namespace

void CDspTranslator::UnifyOperandTypes(int rightDepth, int leftDepth, bool bitwise)
{
    CDspStackItem right = PeekOperand(rightDepth), left = PeekOperand(leftDepth);
    if (right.IsConst() && left.IsConst())
        return;
    if (right.IsConst()) {
        if (left.m_type == DSP_BOOL)
            CastOperand(leftDepth, DSP_FLOAT, bitwise);
        MaterializeConstant(rightDepth, PeekOperand(leftDepth).m_type);
        return;
    }
    if (left.IsConst()) {
        if (right.m_type == DSP_BOOL)
            CastOperand(rightDepth, DSP_FLOAT, bitwise);
        MaterializeConstant(leftDepth, PeekOperand(rightDepth).m_type);
        return;
    }
    const int r = right.m_type, l = left.m_type;
    if (r == DSP_BOOL && l == DSP_BOOL) {
        CastOperand(rightDepth, DSP_FLOAT, bitwise);
        CastOperand(leftDepth, DSP_FLOAT, bitwise);
        return;
    }
    if (r == l)
        return;
    switch (r) {
    case DSP_DOUBLE: CastOperand(leftDepth, DSP_DOUBLE, bitwise); break;
    case DSP_FLOAT:
        if (l == DSP_BOOL || l == DSP_INT)
            CastOperand(leftDepth, DSP_FLOAT, bitwise);
        else
            CastOperand(rightDepth, DSP_DOUBLE, bitwise);
        break;
    case DSP_INT:
        if (l == DSP_BOOL)
            CastOperand(leftDepth, DSP_INT, bitwise);
        else
            CastOperand(rightDepth, l, bitwise);
        break;
    case DSP_BOOL: CastOperand(rightDepth, l, bitwise); break;
    default: throw CDspTranslatorError("Unsupported Value Type");
    }
}

void CDspTranslator::CastOperand(int depth, int type, bool bitwise)
{
    CDspStackItem x = PeekOperand(depth);
    if (x.IsConst())
        return;
    if (!IsValueType(type) || !IsValueType(x.m_type))
        throw CDspTranslatorError("Unsupported Value Type");
    const int from = MapSource(x.m_type, bitwise), to = MapTarget(type, bitwise);
    if (from == to) {
        State().m_stack[State().m_stack.size() - 1 - static_cast<size_t>(depth)].m_type = type;
        return;
    }
    // Two-step conversions write one comment per step.
    if ((from == DSP_BOOL && to == DSP_DOUBLE) || (from == DSP_DOUBLE && to == DSP_BOOL)) {
        CastOperand(depth, DSP_FLOAT, bitwise);
        CastOperand(depth, type, bitwise);
        return;
    }
    Append("\r\n// -> Cast operand to " + GetTypeName(type) + " \r\n");
    CDspStackItem result;
    if (to == DSP_DOUBLE) {   // from float or int
        result = AllocateRegister(type);
        x = PeekOperand(depth);
        const char* pszConvert = from == DSP_INT ? "cvtdq2pd" : "cvtps2pd";
        Line(pszConvert, result.GetName(0), x.GetName(0));
        if (x.IsRegister()) {
            Line("movhlps", result.GetName(2), x.GetName(0));
            Line(pszConvert, result.GetName(2), result.GetName(2));
        } else {
            Line(pszConvert, result.GetName(2), x.GetName(2));
        }
    } else if (from == DSP_DOUBLE) {   // to float or int
        result = AllocateRegister(type);
        CDspStackItem high = AllocateRegister(to == DSP_INT ? DSP_INT : DSP_FLOAT);
        x = PeekOperand(depth);
        const char* pszConvert = to == DSP_INT ? "cvttpd2dq" : "cvtpd2ps";
        Line(pszConvert, result.GetName(0), x.GetName(0));
        Line(pszConvert, high.GetName(0), x.GetName(2));
        Line("shufps", result.GetName(0), high.GetName(0), "68");
        FreeRegisters(high);
    } else if (to == DSP_BOOL) {   // from float or int
        result = AllocateRegister(type);
        x = PeekOperand(depth);
        Line("xorps", result.GetName(0), result.GetName(0));
        Line("cmpps", result.GetName(0), x.GetName(0), "4");
    } else if (from == DSP_BOOL) {   // to float or int
        result = AllocateRegister(type);
        x = PeekOperand(depth);
        Line("xorps", result.GetName(0), result.GetName(0));
        Line("cmpps", result.GetName(0), x.GetName(0), "4");
        if (to == DSP_INT)
            Line("pand", result.GetName(0), GetConstantName("1", DSP_INT));
        else
            Line("andps", result.GetName(0), GetConstantName("1", DSP_FLOAT));
    } else if (from == DSP_INT && to == DSP_FLOAT) {
        result = AllocateRegister(type);
        x = PeekOperand(depth);
        Line("cvtdq2ps", result.GetName(0), x.GetName(0));
    } else if (from == DSP_FLOAT && to == DSP_INT) {
        result = AllocateRegister(type);
        x = PeekOperand(depth);
        Line("cvttps2dq", result.GetName(0), x.GetName(0));
    } else {
        throw CDspTranslatorError("Unsupported Value Type");
    }
    ReplaceOperand(depth, result);
}

void CDspTranslator::EmitAssignment(int elementIndex)
{
    SDspTranslatorState& state = State();
    const CString name = state.m_targetName;
    const int type = GetValueType(name);
    const CDspStackItem target = CDspStackItem::Var(type, name);
    const int a = 4 * elementIndex;
    CString bracket;
    if (elementIndex != 0)
        bracket.Format("[%d]", elementIndex);

    if (state.m_assignOperator.IsEmpty() || state.m_assignOperator[0] != '=') {
        if (elementIndex != 0) {
            CDspStackItem r = AllocateRegister(type);
            EmitInstruction("movaps", r, target, "", 0, a);
            InsertOperand(1, r);
        } else {
            InsertOperand(1, target);
        }
        EmitBinaryOperator(state.m_assignOperator.IsEmpty() ? '=' : state.m_assignOperator[0]);
    }
    MaterializeConstant(0, type);
    CastOperand(0, type);
    CDspStackItem s = PeekOperand(0);
    CDspStackItem v = s;
    const SDspChannelSelection& sel = state.m_target;
    const bool bSelective = sel.m_maskInUse || sel.m_channel != -1;

    if (type == DSP_DOUBLE && bSelective) {
        Append("\r\n// Broadcast/Selective assignment to double '" + name + bracket + "'\r\n");
        if (s.IsRegister()) {
            v = CDspStackItem::Var(DSP_DOUBLE, GetScratchName("tmp", DSP_DOUBLE));
            EmitInstruction("movaps", v, s);
        }
        CString text;
        for (int i = 0; i < 4; ++i) {
            if (sel.m_maskInUse && !sel.m_laneFlags[i])
                continue;
            int c = sel.m_channel != -1 ? sel.m_channel : i;
            text.AppendFormat("dfld %s[%d]; dfstp %s[%d];\r\n", v.GetName(0).GetString(), c, name.GetString(), a + i);
        }
        Append(text);
        return;
    }
    if (sel.m_maskInUse) {
        Append("\r\n// Broadcast/Selective assignment to float/int '" + name + bracket + "'\r\n");
        if (s.IsRegister()) {
            v = CDspStackItem::Var(type, GetScratchName("tmp", type));
            EmitInstruction("movaps", v, s);
        }
        CString text = "push eax;\r\n";
        for (int i = 0; i < 4; ++i) {
            if (!sel.m_laneFlags[i])
                continue;
            int c = sel.m_channel != -1 ? sel.m_channel : i;
            text.AppendFormat("mov eax,%s[%d]; mov %s[%d],eax;\r\n", v.GetName(0).GetString(), c, name.GetString(), a + i);
        }
        text += "pop eax;\r\n";
        Append(text);
        return;
    }
    if (sel.m_channel != -1) {
        Append("\r\n// Broadcast assignment to float/int '" + name + bracket + "'\r\n");
        if (!s.IsRegister()) {
            v = AllocateRegister(type);
            s = PeekOperand(0);
            EmitInstruction("movaps", v, s);
        }
        CString text;
        text.Format("shufps %s,%s,%d; \r\nmovaps %s", v.GetName(0).GetString(), v.GetName(0).GetString(),
                    85 * sel.m_channel, name.GetString());
        if (elementIndex != 0)
            text.AppendFormat("[%d]", a);
        text += "," + v.GetName(0) + ";\r\n";
        Append(text);
        return;
    }
    Append("\r\n// Assignment to '" + name + bracket + "'\r\n");
    if (!s.IsRegister()) {
        v = AllocateRegister(type);
        s = PeekOperand(0);
        EmitInstruction("movaps", v, s);
    }
    EmitInstruction("movaps", target, v, "", a, 0);
}
