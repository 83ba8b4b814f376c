#include <cmath>

#include "dsp/DspTranslator.h"

namespace {

using T = CDspTranslator;

CString TextOf(const char* first, const char* last) { return CString(first, static_cast<int>(last - first)); }

// "[eax]" for lane 0, "[eax+l]" otherwise.
CString LanePointer(int lane)
{
    CString text;
    if (lane == 0)
        text = "[eax]";
    else
        text.Format("[eax+%d]", lane);
    return text;
}

void SetMaskLane(SDspChannelSelection& sel, char digit)
{
    sel.m_laneFlags[digit - '0'] = true;
    sel.m_maskInUse = !(sel.m_laneFlags[0] && sel.m_laneFlags[1] && sel.m_laneFlags[2] && sel.m_laneFlags[3]);
}

bool HasSelection(const SDspChannelSelection& sel) { return sel.m_maskInUse || sel.m_channel != -1; }

// The index left by the range check, truncated: it lies in 0 .. count-1.
int ConstIndex(const CDspStackItem& index) { return static_cast<int>(index.m_value); }

}  // namespace

void CDspTranslator::OnTargetName(const char* first, const char* last)
{
    EmitStageSwitch();
    State().m_targetName = TextOf(first, last);
    State().m_target.Clear();
}

void CDspTranslator::OnTargetMaskLane(const char* first, const char*) { SetMaskLane(State().m_target, *first); }
void CDspTranslator::OnTargetChannel(const char* first, const char*) { State().m_target.m_channel = *first - '0'; }
void CDspTranslator::OnOperandMaskLane(const char* first, const char*) { SetMaskLane(State().m_operand, *first); }
void CDspTranslator::OnOperandChannel(const char* first, const char*) { State().m_operand.m_channel = *first - '0'; }

void CDspTranslator::AddArrayIndexLimiting(int depth, const CString& arrayName)
{
    const int limit = GetElementCount(arrayName) - 1;
    Append("\r\n// Array index range check");
    CDspStackItem index = PeekOperand(depth);
    if (index.IsConst()) {
        Append("->optimized out\r\n");
        double value = index.m_value;
        if (std::isnan(value))   // a folded truth value must not address outside the array
            value = 0;
        if (0 > value)
            value = 0;
        if (value > limit)
            value = limit;
        ReplaceOperand(depth, CDspStackItem::Const(DSP_INT, value));
        return;
    }
    Append("\r\n");
    CDspStackItem r = index;
    if (!index.IsRegister()) {
        r = AllocateRegister(DSP_FLOAT);
        index = PeekOperand(depth);
        Append("movaps " + r.GetName(0) + "," + index.GetName(0) + ";\r\n");
    }
    CString limitText;
    limitText.Format("%d", limit);
    const CString zero = GetConstantName("0", DSP_FLOAT);
    const CString top = GetConstantName(limitText, DSP_FLOAT);
    const CString reg = r.GetName(0);
    CString text;
    text.Format("maxps %s,%s;\r\nminps %s,%s;\r\ncvttps2dq %s,%s;\r\n", reg.GetString(), zero.GetString(),
                reg.GetString(), top.GetString(), reg.GetString(), reg.GetString());
    Append(text);
    r.m_type = DSP_INT;
    ReplaceOperand(depth, r);
}

void CDspTranslator::OnArrayName(const char* first, const char* last)
{
    CString name = TextOf(first, last);
    PushOperand(CDspStackItem::Var(GetValueType(name), name));
    State().m_operand.Clear();
}

CDspStackItem CDspTranslator::LoadSelectedOperand(const CString& name, int type, int slotBase)
{
    const SDspChannelSelection& sel = State().m_operand;
    CDspStackItem r = AllocateRegister(type);
    CString text;
    if (type == DSP_DOUBLE) {
        for (int half = 0; half < 2; ++half) {
            CString reg = r.GetName(2 * half);
            int l0 = 2 * half, l1 = l0 + 1;
            int o0 = sel.m_channel != -1 ? sel.m_channel : l0;
            int o1 = sel.m_channel != -1 ? sel.m_channel : l1;
            if (sel.m_maskInUse && (!sel.m_laneFlags[l0] || !sel.m_laneFlags[l1]))
                text.AppendFormat("xorps %s,%s;\r\n", reg.GetString(), reg.GetString());
            if (!sel.m_maskInUse || sel.m_laneFlags[l0])
                text.AppendFormat("movlpd %s,%s[%d];\r\n", reg.GetString(), name.GetString(), slotBase + o0);
            if (!sel.m_maskInUse || sel.m_laneFlags[l1])
                text.AppendFormat("movhpd %s,%s[%d];\r\n", reg.GetString(), name.GetString(), slotBase + o1);
        }
    } else {
        CString reg = r.GetName(0);
        text.Format("movaps %s,%s", reg.GetString(), name.GetString());
        if (slotBase >= 0)
            text.AppendFormat("[%d]", slotBase);
        text += ";\r\n";
        if (sel.m_channel != -1)
            text.AppendFormat("shufps %s,%s,%d; \r\n", reg.GetString(), reg.GetString(), 85 * sel.m_channel);
        if (sel.m_maskInUse)
            text.AppendFormat("andps %s,%s; \r\n", reg.GetString(),
                              GetLaneMaskName(sel.m_laneFlags[0], sel.m_laneFlags[1], sel.m_laneFlags[2],
                                              sel.m_laneFlags[3]).GetString());
    }
    Append(text);
    return r;
}

void CDspTranslator::OnOperand(const char*, const char*)
{
    SDspTranslatorState& state = State();
    const CString& name = state.m_operandName;
    const int type = GetValueType(name);
    if (!HasSelection(state.m_operand)) {
        static const struct {
            const char* pszName;
            double value;
        } kConstants[] = {
            {"PI", 3.141592653589793},    {"DPI", 3.141592653589793},           {"E", 2.718281828459045},
            {"DE", 2.718281828459045},    {"SQRT2", 1.4142135623730951},        {"DSQRT2", 1.4142135623730951},
        };
        if (state.m_compatibility != 1)
            for (const auto& constant : kConstants)
                if (name == constant.pszName) {
                    PushOperand(CDspStackItem::Const(DSP_DOUBLE, constant.value));
                    return;
                }
        PushOperand(CDspStackItem::Var(type, name));
        return;
    }
    if (type == DSP_DOUBLE)
        Append("\r\n// Deal with channel selection/broadcast of double operand '" + name + "'\r\n");
    else
        Append("\r\n// Deal with channel selection/broadcast of float/int operand '" + name + "'\r\n");
    PushOperand(LoadSelectedOperand(name, type, type == DSP_DOUBLE ? 0 : -1));
}

bool CDspTranslator::EmitArrayReadConstIndex()
{
    CDspStackItem index = PeekOperand(0);
    if (!index.IsConst())
        return false;
    const CString name = PeekOperand(1).m_name;
    const int type = GetValueType(name);
    const int k = ConstIndex(index);
    const int b = 4 * k;
    CString element;
    element.Format("%s[%d]", name.GetString(), k);
    CDspStackItem r;
    const SDspChannelSelection& sel = State().m_operand;
    if (!HasSelection(sel)) {
        Append("\r\n// Read from '" + element + "'\r\n");
        r = AllocateRegister(type);
        CString text;
        text.Format("movaps %s,%s[%d];\r\n", r.GetName(0).GetString(), name.GetString(), b);
        if (type == DSP_DOUBLE)
            text.AppendFormat("movaps %s,%s[%d];\r\n", r.GetName(2).GetString(), name.GetString(), b + 2);
        Append(text);
    } else if (type == DSP_DOUBLE) {
        Append("\r\n// Read from '" + element + "' and deal with channel selection/broadcast of double \r\n");
        r = LoadSelectedOperand(name, type, b);
    } else {
        Append("\r\n// Read from '" + element + "' and deal with channel selection/broadcast of float/int\r\n");
        r = LoadSelectedOperand(name, type, b);
    }
    RemoveOperand(0);
    ReplaceOperand(0, r);
    return true;
}

void CDspTranslator::OnArrayRead(const char*, const char*)
{
    const CString name = PeekOperand(1).m_name;
    CastOperand(0, DSP_FLOAT);
    AddArrayIndexLimiting(0, name);
    if (EmitArrayReadConstIndex())
        return;
    CDspStackItem x = PeekOperand(0);
    if (!x.IsRegister())
        throw CDspTranslatorError("AddArrayIndexLimiting pushed wrong type to stack");
    const int type = GetValueType(name);
    const bool bDouble = type == DSP_DOUBLE;
    const CString t = GetScratchName("tmp", DSP_INT);
    CString text;
    text.Format("\r\n// Move array index to var\r\npslld %s,%s;\r\nmovaps %s,%s;\r\n", x.GetName(0).GetString(),
                bDouble ? "5" : "4", t.GetString(), x.GetName(0).GetString());
    text += "\r\n// Read from Array '" + name + "'\r\npush eax;\r\n";
    const CString d = GetStackTempName(type);
    const SDspTranslatorState& state = State();
    for (int i = 0; i < 4; ++i) {
        if (!state.m_target.Admits(i))
            continue;
        if (state.m_operand.m_maskInUse && !state.m_operand.m_laneFlags[i]) {
            if (bDouble)
                text.AppendFormat("fldz; dfstp %s[%d];\r\n", d.GetString(), i);
            else
                text.AppendFormat("mov %s[%d],0;\r\n", d.GetString(), i);
            continue;
        }
        int o = state.m_operand.m_channel != -1 ? state.m_operand.m_channel : i;
        if (bDouble)
            text.AppendFormat("mov eax,%s[%d]; dfld %s%s; dfstp %s[%d];\r\n", t.GetString(), i, name.GetString(),
                              LanePointer(o).GetString(), d.GetString(), i);
        else
            text.AppendFormat("mov eax,%s[%d]; mov eax,%s%s; mov %s[%d],eax;\r\n", t.GetString(), i, name.GetString(),
                              LanePointer(o).GetString(), d.GetString(), i);
    }
    text += "pop eax;\r\n";
    Append(text);
    RemoveOperand(0);
    ReplaceOperand(0, CDspStackItem::Var(type, d));
}

void CDspTranslator::OnArrayAssign(const char*, const char*)
{
    SDspTranslatorState& state = State();
    const CString name = state.m_targetName;
    const CString op = state.m_assignOperator;
    CastOperand(1, DSP_FLOAT);
    AddArrayIndexLimiting(1, name);
    CDspStackItem index = PeekOperand(1);
    if (index.IsConst()) {
        EmitAssignment(ConstIndex(index));
        ClearOperandStack();
        return;
    }
    if (!index.IsRegister())
        throw CDspTranslatorError("AddArrayIndexLimiting pushed wrong type to stack");
    const int type = GetValueType(name);
    const bool bDouble = type == DSP_DOUBLE;
    const CString j = GetScratchName("idx", DSP_INT);
    CString text;
    text.Format("\r\n// Move array index to var\r\npslld %s,%s;\r\nmovaps %s,%s;\r\npush eax;\r\n",
                index.GetName(0).GetString(), bDouble ? "5" : "4", j.GetString(), index.GetName(0).GetString());
    Append(text);
    if (op.IsEmpty() || op[0] != '=') {
        const CString g = GetScratchName(name, type);
        text.Empty();
        for (int i = 0; i < 4; ++i) {
            if (bDouble)
                text.AppendFormat("mov eax,%s[%d]; dfld %s%s; dfstp %s[%d];\r\n", j.GetString(), i, name.GetString(),
                                  LanePointer(i).GetString(), g.GetString(), i);
            else
                text.AppendFormat("mov eax,%s[%d]; mov eax,%s%s; mov %s[%d],eax;\r\n", j.GetString(), i,
                                  name.GetString(), LanePointer(i).GetString(), g.GetString(), i);
        }
        Append(text);
        InsertOperand(1, CDspStackItem::Var(type, g));
        EmitBinaryOperator(op.IsEmpty() ? '=' : op[0]);
    }
    MaterializeConstant(0, type);
    CastOperand(0, type);
    Append("\r\n// Assign to Array '" + name + "'\r\n");
    CDspStackItem v = PeekOperand(0);
    if (v.IsRegister()) {
        CDspStackItem w = CDspStackItem::Var(type, GetScratchName("tmp", type));
        EmitInstruction("movaps", w, v);
        v = w;
    }
    text = bDouble ? "" : "push ecx;\r\n";
    const SDspChannelSelection& sel = state.m_target;
    for (int i = 0; i < 4; ++i) {
        if (sel.m_maskInUse && !sel.m_laneFlags[i])
            continue;
        int s = sel.m_channel != -1 ? sel.m_channel : i;
        if (bDouble)
            text.AppendFormat("mov eax,%s[%d]; dfld %s[%d]; dfstp %s%s;\r\n", j.GetString(), i, v.GetName(0).GetString(),
                              s, name.GetString(), LanePointer(i).GetString());
        else
            text.AppendFormat("mov eax,%s[%d]; mov ecx,%s[%d]; mov %s%s,ecx;\r\n", j.GetString(), i,
                              v.GetName(0).GetString(), s, name.GetString(), LanePointer(i).GetString());
    }
    if (!bDouble)
        text += "pop ecx;\r\n";
    text += "pop eax;\r\n";
    Append(text);
    ClearOperandStack();
}
