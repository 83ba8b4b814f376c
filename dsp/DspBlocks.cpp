// Hop and loop blocks and the conditional operator. Labels carry the source offset of the block,
// so nested and sibling blocks never share one.
#include <cstdlib>

#include "asm/Literals.h"
#include "dsp/DspTranslator.h"

namespace {

using T = CDspTranslator;

int OffsetOf(const char* p) { return static_cast<int>(p - T::State().m_textStart); }

// Instruction texts of the lane selection for one value type.
struct SSelectTexts {
    const char* pszMove;
    const char* pszXor;
    const char* pszCompare;
    const char* pszOr;
    const char* pszAnd;
    const char* pszOnes;
};

SSelectTexts SelectTexts(int type)
{
    if (type == DSP_DOUBLE)
        return {"movapd", "xorpd", "cmpeqpd", "orpd", "andpd", "0xffffffffffffffff"};
    if (type == DSP_FLOAT)
        return {"movaps", "xorps", "cmpeqps", "orps", "andps", "0xffffffff"};
    return {"movaps", "pxor", "pcmpeqd", "por", "pand", "0xffffffff"};
}

}  // namespace

void CDspTranslator::OnHopStart(const char* first, const char* last)
{
    SDspTranslatorState& state = State();
    CString label;
    label.Format("hop%d", OffsetOf(first));
    const int size = std::atoi(CString(first, static_cast<int>(last - first)).GetString());
    CString text;
    text.Format("\r\n// Hop {\r\ntest ecx,%d;\r\njnz %s;\r\n", size - 1, label.GetString());
    Append(text);
    state.m_hopLabels.push_back(label);
}

void CDspTranslator::OnHopEnd(const char*, const char*)
{
    SDspTranslatorState& state = State();
    if (state.m_hopLabels.empty())
        throw CDspTranslatorError("Unbalanced hop block");
    const CString label = state.m_hopLabels.back();
    state.m_hopLabels.pop_back();
    if (!label.IsEmpty())
        Append(label + ":\r\n// } Hop\r\n");
}

void CDspTranslator::OnLoopStart(const char* first, const char*)
{
    SDspTranslatorState& state = State();
    CString label;
    label.Format("loop%d", OffsetOf(first));
    const CString count = state.m_loopCount;
    if (!count.IsEmpty()) {
        if (ParseIntLiteral(count) == 1) {
            label.Empty();   // runs once: no loop code at all
        } else {
            Append("\r\n// Loop (" + count + ") {\r\npush eax;\r\nmov eax," + count + ";\r\n" + label +
                   ":\r\npush eax;\r\n");
        }
    } else {
        Append("\r\n// Loop (using term) {\r\npush eax;\r\n");
        const CString scratch = GetScratchName("tmp", DSP_FLOAT);
        MaterializeConstant(0, DSP_FLOAT);
        CDspStackItem p = PeekOperand(0);
        if (!p.IsRegister()) {
            CDspStackItem q = AllocateRegister(DSP_FLOAT);
            p = PeekOperand(0);
            Append("movaps " + q.GetName(0) + "," + p.GetName(0) + ";\r\n");
            p = q;
        }
        const CString cap = GetConstantName("32768", DSP_FLOAT);
        const CString reg = p.GetName(0);
        Append("minps " + reg + "," + cap + ";\r\n");
        Append("movaps " + scratch + "," + reg + ";\r\n");
        Append("fld " + scratch + "[0]; fistp " + scratch + "[0];\r\n");
        Append("mov eax," + scratch + "[0];\r\n");
        FreeRegisters(p);
        RemoveOperand(0);
        Append(label + ":\r\npush eax;\r\n");
    }
    state.m_loopLabels.push_back(label);
}

void CDspTranslator::OnLoopEnd(const char*, const char*)
{
    SDspTranslatorState& state = State();
    if (state.m_loopLabels.empty())
        throw CDspTranslatorError("Unbalanced loop block");
    const CString label = state.m_loopLabels.back();
    state.m_loopLabels.pop_back();
    if (!label.IsEmpty())
        Append("pop eax;\r\ndec eax;\r\njg " + label + "; \r\npop eax;\r\n// } Loop\r\n");
}

void CDspTranslator::OnConditional(const char*, const char*)
{
    Append("\r\n// Conditional");
    if (FoldConditional())
        return;
    // Depth 2 is the condition, 1 the value for true, 0 the value for false.
    if (PeekOperand(1).IsConst() && PeekOperand(0).IsConst())
        MaterializeConstant(0, GetValueType(State().m_targetName));
    UnifyOperandTypes(0, 1, false);
    const int type = PeekOperand(0).m_type;
    CastOperand(2, type, true);
    const SSelectTexts texts = SelectTexts(type);
    const CDspStackItem ones = CDspStackItem::Var(type, GetConstantName(texts.pszOnes, type));
    const CDspStackItem zero = PeekOperand(2).m_type == DSP_DOUBLE ? CDspStackItem::Var(DSP_DOUBLE, "_DZERO")
                                                                   : CDspStackItem::Var(DSP_FLOAT, "_ZERO");
    Append("\r\n");
    const CDspStackItem d = AllocateRegister(type);
    CDspStackItem c = PeekOperand(2), a = PeekOperand(1), b = PeekOperand(0);
    if (c.IsRegister()) {
        EmitInstruction(texts.pszCompare, c, zero);
        EmitInstruction(texts.pszMove, d, ones);
        EmitInstruction(texts.pszXor, d, c);
        EmitInstruction(texts.pszAnd, d, a);
        EmitInstruction(texts.pszAnd, c, b);
        EmitInstruction(texts.pszOr, c, d);
        RemoveOperand(0);
        RemoveOperand(0);
    } else if (!b.IsRegister()) {
        const CDspStackItem w = AllocateRegister(type);
        c = PeekOperand(2), a = PeekOperand(1), b = PeekOperand(0);
        EmitInstruction(texts.pszMove, d, c);
        EmitInstruction(texts.pszCompare, d, zero);
        EmitInstruction(texts.pszMove, w, d);
        EmitInstruction(texts.pszXor, d, ones);
        EmitInstruction(texts.pszAnd, d, a);
        EmitInstruction(texts.pszAnd, w, b);
        EmitInstruction(texts.pszOr, w, d);
        RemoveOperand(0);
        RemoveOperand(0);
        ReplaceOperand(0, w);
    } else {
        EmitInstruction(texts.pszMove, d, c);
        EmitInstruction(texts.pszCompare, d, zero);
        EmitInstruction(texts.pszAnd, b, d);
        EmitInstruction(texts.pszXor, d, ones);
        EmitInstruction(texts.pszAnd, d, a);
        EmitInstruction(texts.pszOr, b, d);
        RemoveOperand(1);
        RemoveOperand(1);
    }
    FreeRegisters(d);
}
