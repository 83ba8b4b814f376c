// Built-in functions of the DSP language. Each runs after its arguments are on the operand stack
// and leaves its result on top; a constant argument is folded at translation time.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/DspTranslator.h"

namespace {

using T = CDspTranslator;

const double kTwoPi = 6.283185307179586;

CDspStackItem Named(int type, const char* pszName) { return CDspStackItem::Var(type, pszName); }
CDspStackItem Constant(int type, const char* pszText) { return CDspStackItem::Var(type, T::GetConstantName(pszText, type)); }

CString Lane(const CString& name, int lane)
{
    CString text;
    text.Format("%s[%d]", name.GetString(), lane);
    return text;
}

// Folds a constant top operand to fn(value), keeping its type.
template <typename Fn>
bool FoldConstant(Fn fn)
{
    const CDspStackItem x = T::PeekOperand(0);
    if (!x.IsConst())
        return false;
    T::Append(" -> optimized out");
    T::ReplaceOperand(0, CDspStackItem::Const(x.m_type, fn(x.m_value)));
    return true;
}

// The top operand in a register (moved there when it is not).
CDspStackItem LoadTop()
{
    CDspStackItem x = T::PeekOperand(0);
    if (x.IsRegister())
        return x;
    const CDspStackItem r = T::AllocateRegister(x.m_type);
    x = T::PeekOperand(0);
    T::EmitInstruction("movaps", r, x);
    T::ReplaceOperand(0, r);
    return r;
}

void Line(const CString& mnemonic, const CDspStackItem& dest, const CString& source)
{
    T::Append(mnemonic + " " + dest.GetName(0) + "," + source + ";\r\n");
}

double TruncateValue(double v) { return std::trunc(v); }

double BoolValue(double v)
{
    if (v != 0.0 || std::isnan(v)) {
        const uint64_t ones = ~0ull;
        double d;
        std::memcpy(&d, &ones, sizeof d);
        return d;
    }
    return 0.0;
}

// The conversion functions: a value of the target type stays as it is.
void Convert(const char* pszComment, int type, double (*pfnFold)(double))
{
    T::Append(pszComment);
    if (FoldConstant(pfnFold))
        return;
    if (T::PeekOperand(0).m_type == type) {
        T::Append(" -> optimized out");
        return;
    }
    T::CastOperand(0, type);
}

double SameValue(double v) { return v; }

// Table lookup in the sine table, one period per unit; cosine starts a quarter period later.
void EmitSineLookup(bool bCosine)
{
    CDspStackItem x = T::PeekOperand(0);
    CDspStackItem w = x;
    if (!x.IsRegister()) {
        w = T::AllocateRegister(DSP_FLOAT);
        x = T::PeekOperand(0);
        T::ReplaceOperand(0, w);
        Line("movaps", w, x.GetName(0));
    }
    const CString t = T::GetScratchName("tmp", DSP_FLOAT);
    const CString reg = w.GetName(0);
    Line("mulps", w, T::GetConstantName("65536", DSP_FLOAT));
    if (bCosine)
        Line("addps", w, T::GetConstantName("16384", DSP_FLOAT));
    Line("cvttps2dq", w, reg);
    Line("pand", w, T::GetConstantName("65535", DSP_INT));
    T::Append("movaps " + t + "," + reg + ";\r\n");
    CString text = "push ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n";
    const SDspChannelSelection& target = T::State().m_target;
    for (int i = 0; i < 4; ++i) {
        if (!target.Admits(i))
            continue;
        const CString lane = Lane(t, i);
        if (bCosine)
            text.AppendFormat("\tmov ecx,%s; \tmov rax,sine; fld [ecx*4+rax];\tfstp %s;\r\n", lane.GetString(),
                              lane.GetString());
        else
            text.AppendFormat("\tmov ecx,%s; mov rax,sine; fld [ecx*4+rax];fstp %s; \r\n", lane.GetString(),
                              lane.GetString());
    }
    text += "\tpop eax;\r\n\r\nx86_32;\r\n";
    for (int i = 0; i < 4; ++i) {
        if (!target.Admits(i))
            continue;
        const CString lane = Lane(t, i);
        if (bCosine)
            text.AppendFormat("\tmov ecx,%s; \tfld [ecx*4+sine]; \tfstp %s;\r\n", lane.GetString(), lane.GetString());
        else
            text.AppendFormat("\tmov ecx,%s; fld [ecx*4+sine]; fstp %s; \r\n", lane.GetString(), lane.GetString());
    }
    text += "\r\nx86;\r\npop ecx;\r\n";
    T::Append(text);
    T::Append("movaps " + reg + "," + t + ";\r\n");
}

// Comment, fold and the float argument shared by sin1, cos1 and tan1; false when folded.
bool BeginCyclic(const char* pszComment, double (*pfnFold)(double))
{
    T::Append(pszComment);
    if (FoldConstant(pfnFold))
        return false;
    T::CastOperand(0, DSP_FLOAT);
    T::Append("\r\n");
    return true;
}

double Sin1(double v) { return std::sin(kTwoPi * v); }
double Cos1(double v) { return std::cos(kTwoPi * v); }
double Tan1(double v) { return std::tan(kTwoPi * v); }

}  // namespace

void CDspTranslator::OnFunctionAbs(const char*, const char*)
{
    Append("\r\n// 'Abs' Function");
    if (FoldSingleOperandFunction(0))
        return;
    Append("\r\n");
    const CDspStackItem x = LoadTop();
    if (x.m_type == DSP_INT) {
        // x xor sign mask minus sign mask
        const CDspStackItem t = AllocateRegister(DSP_INT);
        const CString reg = x.GetName(0), mask = t.GetName(0);
        Append("movaps " + mask + "," + reg + ";\r\npsrad " + mask + ",32;\r\npxor " + reg + "," + mask +
               ";\r\npsubd " + reg + "," + mask + ";\r\n");
        FreeRegisters(t);
    } else if (x.m_type == DSP_DOUBLE) {
        EmitInstruction("andpd", x, Named(DSP_DOUBLE, "_DABS"));
    } else {
        EmitInstruction("andps", x, Named(DSP_FLOAT, "_ABS"));
    }
}

void CDspTranslator::OnFunctionSign(const char*, const char*)
{
    Append("\r\n// 'Sign' Function");
    if (FoldConstant([](double v) { return std::copysign(1.0, v); }))
        return;
    Append("\r\n");
    const CDspStackItem x = LoadTop();
    if (x.m_type == DSP_INT) {
        Append("psrad " + x.GetName(0) + ",31;\r\n");
        Line("por", x, GetConstantName("1", DSP_INT));
    } else if (x.m_type == DSP_DOUBLE) {
        EmitInstruction("andpd", x, Constant(DSP_DOUBLE, "0x8000000000000000"));
        EmitInstruction("orpd", x, Constant(DSP_DOUBLE, "1"));
    } else {
        EmitInstruction("andps", x, Constant(DSP_FLOAT, "0x80000000"));
        EmitInstruction("orps", x, Constant(DSP_FLOAT, "1"));
    }
}

void CDspTranslator::OnFunctionDenorm(const char*, const char*)
{
    Append("\r\n// 'Denorm' Function");
    if (FoldConstant(SameValue))
        return;
    Append("\r\n");
    const int type = PeekOperand(0).m_type;
    if (type == DSP_BOOL || type == DSP_INT)
        return;
    const CDspStackItem x = LoadTop();
    if (type == DSP_DOUBLE) {
        EmitInstruction("addpd", x, Named(DSP_DOUBLE, "_DDENORM"));
        EmitInstruction("subpd", x, Named(DSP_DOUBLE, "_DDENORM"));
    } else {
        EmitInstruction("addps", x, Named(DSP_FLOAT, "_DENORM"));
        EmitInstruction("subps", x, Named(DSP_FLOAT, "_DENORM"));
    }
}

void CDspTranslator::OnFunctionSqrt(const char*, const char*)
{
    Append("\r\n// 'Sqrt' Function");
    if (FoldConstant([](double v) { return std::sqrt(v); }))
        return;
    if (PeekOperand(0).m_type == DSP_INT)
        CastOperand(0, DSP_FLOAT);
    Append("\r\n");
    CDspStackItem x = PeekOperand(0);
    CDspStackItem w = x;
    if (!x.IsRegister()) {
        w = AllocateRegister(x.m_type);
        x = PeekOperand(0);
        ReplaceOperand(0, w);
    }
    EmitInstruction(x.m_type == DSP_DOUBLE ? "sqrtpd" : "sqrtps", w, x);
}

void CDspTranslator::OnFunctionExp(const char*, const char*)
{
    Append("\r\n// 'Exp' Function");
    if (FoldConstant([](double v) { return std::exp(v); }))
        return;
    CastOperand(0, DSP_FLOAT);
    Append("\r\n");
    const CString t1 = GetScratchName("tmp", DSP_FLOAT);
    const CString t2 = GetScratchName("tmp2", DSP_FLOAT);
    const CString t3 = GetScratchName("tmp3", DSP_FLOAT);
    CDspStackItem x = PeekOperand(0);
    CDspStackItem w = x;
    const bool bAllocated = !x.IsRegister();
    if (!bAllocated) {
        const CString reg = x.GetName(0);
        Append("movaps " + t2 + "," + reg + ";\r\nmovaps " + reg + ",_E;\r\nmovaps " + t1 + "," + reg + ";\r\n\r\n");
    } else {
        w = AllocateRegister(DSP_FLOAT);
        x = PeekOperand(0);
        const CString reg = w.GetName(0);
        Append("movaps " + reg + ",_E;\r\nmovaps " + t1 + "," + reg + ";\r\nmovaps " + reg + "," + x.GetName(0) +
               ";\r\nmovaps " + t2 + "," + reg + ";\r\n\r\n");
    }
    const CString half = GetConstantName("0.5", DSP_FLOAT);
    CString text;
    for (int i = 0; i < 4; ++i) {
        if (!State().m_target.Admits(i))
            continue;
        text.AppendFormat("\t// SSE Channel %d\r\n\tfld %s;\r\n\tfld %s;\r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld %s;\r\n"
                          "\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n"
                          "\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp %s;\r\n\r\n",
                          i + 1, Lane(t2, i).GetString(), Lane(t1, i).GetString(), Lane(half, i).GetString(),
                          Lane(t3, i).GetString());
    }
    Append(text);
    Append("movaps " + w.GetName(0) + "," + t3 + ";\r\n");
    if (bAllocated)
        ReplaceOperand(0, w);
}

void CDspTranslator::OnFunctionSin(const char*, const char*)
{
    if (BeginCyclic("\r\n// 'Sin' Function", Sin1))
        EmitSineLookup(false);
}

void CDspTranslator::OnFunctionCos(const char*, const char*)
{
    if (BeginCyclic("\r\n// 'Cos' Function", Cos1))
        EmitSineLookup(true);
}

void CDspTranslator::OnFunctionTan(const char* first, const char* last)
{
    if (!BeginCyclic("\r\n// 'Tan' Function {", Tan1))
        return;
    CDspStackItem x = PeekOperand(0);
    if (x.IsRegister()) {
        // The sine works in place: the cosine needs its own copy.
        const CDspStackItem copy = AllocateRegister(DSP_FLOAT);
        x = PeekOperand(0);
        Line("movaps", copy, x.GetName(0));
        x = copy;
    }
    OnFunctionSin(first, last);
    PushOperand(x);
    OnFunctionCos(first, last);
    EmitBinaryOperator('/');
    Append("// } 'Tan' Function\r\n");
}

void CDspTranslator::OnFunctionRndInt(const char*, const char*)
{
    Append("\r\n// 'RndInt' Function");
    if (FoldConstant([](double v) { return std::round(v); }))
        return;
    const CDspStackItem x = PeekOperand(0);
    switch (x.m_type) {
    case DSP_INT: Append(" -> optimized out"); return;
    case DSP_BOOL: CastOperand(0, DSP_INT); return;
    case DSP_FLOAT: {
        Append("\r\n");
        const CDspStackItem r = AllocateRegister(DSP_INT);
        Line("cvtps2dq", r, PeekOperand(0).GetName(0));
        ReplaceOperand(0, r);
        return;
    }
    case DSP_DOUBLE: {
        Append("\r\n");
        const CDspStackItem r = AllocateRegister(DSP_INT);
        const CDspStackItem t = AllocateRegister(DSP_INT);
        const CDspStackItem v = PeekOperand(0);
        Line("cvtpd2dq", r, v.GetName(0));
        Line("cvtpd2dq", t, v.GetName(2));
        Line("shufps", r, t.GetName(0) + ",68");
        ReplaceOperand(0, r);
        FreeRegisters(t);
        return;
    }
    default: return;
    }
}

void CDspTranslator::OnFunctionInt(const char*, const char*) { Convert("\r\n// 'Int' Function", DSP_INT, TruncateValue); }
void CDspTranslator::OnFunctionTrunc(const char*, const char*) { Convert("\r\n// 'Trunc' Function", DSP_INT, TruncateValue); }
void CDspTranslator::OnFunctionFloat(const char*, const char*) { Convert("\r\n// 'Float' Function", DSP_FLOAT, SameValue); }
void CDspTranslator::OnFunctionDouble(const char*, const char*) { Convert("\r\n// 'Double' Function", DSP_DOUBLE, SameValue); }
void CDspTranslator::OnFunctionBool(const char*, const char*) { Convert("\r\n// 'Bool' Function", DSP_BOOL, BoolValue); }

void CDspTranslator::OnFunctionCeil(const char*, const char*) { EmitCeilFloor(true); }
void CDspTranslator::OnFunctionFloor(const char*, const char*) { EmitCeilFloor(false); }

void CDspTranslator::OnFunctionLn(const char*, const char*)
{
    Append("\r\n// 'Ln' Function");
    EmitLogarithm("fldln2");
}

void CDspTranslator::OnFunctionLog10(const char*, const char*)
{
    Append("\r\n// 'Log10' Function");
    EmitLogarithm("fldlg2");
}

void CDspTranslator::OnFunctionLog2(const char*, const char*)
{
    Append("\r\n// 'Log2' Function");
    EmitLogarithm("fld1");
}

void CDspTranslator::OnFunctionMax(const char*, const char*) { EmitMinMax(18); }
void CDspTranslator::OnFunctionMin(const char*, const char*) { EmitMinMax(19); }
