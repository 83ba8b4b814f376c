#include <climits>
#include <cmath>

#include "asm/Literals.h"
#include "asm/PredefinedConstants.h"
#include "dsp/DspTranslator.h"

namespace {

SDspTranslatorState g_state;

CString TextOf(const char* first, const char* last) { return CString(first, static_cast<int>(last - first)); }

size_t StackIndex(int depth)
{
    const std::vector<CDspStackItem>& stack = g_state.m_stack;
    if (depth < 0 || static_cast<size_t>(depth) >= stack.size())
        throw CDspTranslatorError("Operand stack underflow");
    return stack.size() - 1 - static_cast<size_t>(depth);
}

void SetRegisterFlags(const CDspStackItem& item, bool bFree)
{
    if (!item.IsRegister())
        return;
    if (item.m_firstRegister < 8)
        g_state.m_registerFree[item.m_firstRegister] = bFree;
    if (item.m_type == DSP_DOUBLE && item.m_secondRegister < 8)
        g_state.m_registerFree[item.m_secondRegister] = bFree;
}

// The lowest free register, marked in use; -1 when all are taken.
int TakeFreeRegister()
{
    for (int r = 0; r < 8; ++r)
        if (g_state.m_registerFree[r]) {
            g_state.m_registerFree[r] = false;
            return r;
        }
    return -1;
}

// One register for a 4-byte value: a free one, or the deepest register operand's, spilled.
CDspStackItem AllocateSingle(int type, bool bWantPair)
{
    int r = TakeFreeRegister();
    if (r >= 0)
        return CDspStackItem::Register(type, r);
    std::vector<CDspStackItem>& stack = g_state.m_stack;
    for (size_t i = 0; i < stack.size(); ++i) {   // index 0 is the deepest
        if (!stack[i].IsRegister())
            continue;
        CDspStackItem spilled = stack[i];
        CString name = CDspTranslator::GetStackTempName(spilled.m_type);
        stack[i] = CDspStackItem::Var(spilled.m_type, name);
        CDspTranslator::EmitInstruction("movaps", stack[i], spilled);
        if (spilled.m_type == DSP_DOUBLE && !bWantPair) {
            g_state.m_registerFree[spilled.m_secondRegister] = true;
            return CDspStackItem::Register(type, spilled.m_firstRegister);
        }
        if (spilled.m_type == DSP_DOUBLE)
            return spilled;
        return CDspStackItem::Register(type, spilled.m_firstRegister);
    }
    throw CDspTranslatorError("No free SSE register and no operand to spill");
}

// Truncation toward zero as the SSE conversions do it: NaN and out-of-range values give INT_MIN.
int TruncateToInt(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

SDspTranslatorState& CDspTranslator::State() { return g_state; }

bool SDspChannelSelection::Admits(int lane) const
{
    if (m_channel != -1)
        return lane == m_channel;
    return !m_maskInUse || m_laneFlags[lane];
}

void CDspTranslator::ResetState()
{
    ClearOperandStack();
    ClearDeclarations();
    g_state.m_currentStage = g_state.m_requestedStage = 2;
    g_state.m_pCurrentDeclaration = std::make_unique<CDspDeclaration>();
    g_state.m_output.Empty();
    g_state.m_prefix.Empty();
    g_state.m_hopLabels.clear();
    g_state.m_loopLabels.clear();
}

CString TranslateDspCode(const CString& text)
{
    SDspTranslatorState& state = g_state;
    CDspTranslator::ResetState();
    CString header;
    if (ParseDspText(text) < 0) {
        CString keyword;
        int count = 1;
        for (const CDspDeclaration& d : state.m_declarations) {
            if (d.m_typeKeyword != keyword || count > 4) {
                if (!header.IsEmpty())
                    header += ";\r\n";
                header += d.m_typeKeyword;
                header += ' ';
                keyword = d.m_typeKeyword;
                count = 1;
            } else {
                header += ", ";
                ++count;
            }
            header += d.m_name;
            if (d.m_elementCount > 0)
                header.AppendFormat("[%d]", d.m_elementCount);
            header += d.m_initialiser;
        }
        if (!header.IsEmpty())
            header += ";\r\n";
        header += state.m_output;
    }
    CString prefix = state.m_prefix;
    CDspTranslator::ClearOperandStack();
    CDspTranslator::ClearDeclarations();
    state.m_pCurrentDeclaration.reset();
    state.m_output.Empty();
    state.m_hopLabels.clear();
    state.m_loopLabels.clear();
    state.m_currentStage = state.m_requestedStage = 2;
    return prefix + header;
}

// --- operand stack

void CDspTranslator::PushOperand(const CDspStackItem& item) { g_state.m_stack.push_back(item); }

CDspStackItem CDspTranslator::PeekOperand(int depth) { return g_state.m_stack[StackIndex(depth)]; }

void CDspTranslator::RemoveOperand(int depth)
{
    size_t i = StackIndex(depth);
    FreeRegisters(g_state.m_stack[i]);
    g_state.m_stack.erase(g_state.m_stack.begin() + static_cast<std::ptrdiff_t>(i));
}

void CDspTranslator::ReplaceOperand(int depth, const CDspStackItem& item)
{
    size_t i = StackIndex(depth);
    FreeRegisters(g_state.m_stack[i]);
    g_state.m_stack[i] = item;
    ClaimRegisters(item);
}

void CDspTranslator::InsertOperand(int depth, const CDspStackItem& item)
{
    std::vector<CDspStackItem>& stack = g_state.m_stack;
    if (depth < 0 || static_cast<size_t>(depth) > stack.size())
        throw CDspTranslatorError("Operand stack underflow");
    stack.insert(stack.end() - depth, item);
}

void CDspTranslator::ClearOperandStack()
{
    for (bool& bFree : g_state.m_registerFree)
        bFree = true;
    g_state.m_stack.clear();
}

int CDspTranslator::OperandCount() { return static_cast<int>(g_state.m_stack.size()); }

double CDspTranslator::GetConstValue(const CDspStackItem& item)
{
    if (!item.IsConst())
        throw CDspTranslatorError(42);
    return item.m_value;
}

void CDspTranslator::MaterializeConstant(int depth, int type)
{
    CDspStackItem item = PeekOperand(depth);
    if (!item.IsConst())
        return;
    CString text;
    switch (type) {
    case DSP_FLOAT: text = FormatFloatLiteral(static_cast<float>(item.m_value)); break;
    case DSP_DOUBLE: text = FormatDoubleLiteral(item.m_value); break;
    case DSP_BOOL: text = item.m_value != 0.0 ? "true" : "false"; break;
    case DSP_INT: text = FormatIntLiteral(TruncateToInt(item.m_value)); break;
    default: throw CDspTranslatorError("Unsupported Value Type");
    }
    ReplaceOperand(depth, CDspStackItem::Var(type, GetConstantName(text, type)));
}

CDspStackItem CDspTranslator::AllocateRegister(int type)
{
    if (type != DSP_DOUBLE)
        return AllocateSingle(type, false);
    CDspStackItem first = AllocateSingle(DSP_FLOAT, true);
    if (first.m_type == DSP_DOUBLE)   // a spilled double hands over both of its registers
        return first;
    CDspStackItem second = AllocateSingle(DSP_FLOAT, false);
    return CDspStackItem::Register(DSP_DOUBLE, first.m_firstRegister, second.m_firstRegister);
}

void CDspTranslator::FreeRegisters(const CDspStackItem& item) { SetRegisterFlags(item, true); }

void CDspTranslator::ClaimRegisters(const CDspStackItem& item) { SetRegisterFlags(item, false); }

// --- names

int CDspTranslator::GetElementCount(const CString& name)
{
    for (const CDspDeclaration& d : g_state.m_declarations)
        if (d.m_name == name)
            return d.m_elementCount;
    return 0;
}

int CDspTranslator::GetValueType(const CString& name)
{
    for (const CDspDeclaration& d : g_state.m_declarations)
        if (d.m_name == name)
            return d.m_typeCode;
    if (g_state.m_compatibility == 1)
        return DSP_FLOAT;
    for (const SPredefinedName& predefined : PredefinedNames())
        if (name == predefined.pszName) {
            if (predefined.nKind == kPredefinedKindInt)
                return DSP_INT;
            if (predefined.nKind == kPredefinedKindDouble)
                return DSP_DOUBLE;
            return DSP_FLOAT;
        }
    return DSP_FLOAT;
}

int CDspTranslator::GetTypeCode(const CString& keyword)
{
    CString upper = keyword;
    upper.MakeUpper();
    if (upper.Find("DOUBLE") >= 0)
        return DSP_DOUBLE;
    if (upper.Find("BOOL") >= 0)
        return DSP_BOOL;
    if (upper.Find("INT") >= 0)
        return DSP_INT;
    return DSP_FLOAT;
}

CString CDspTranslator::GetTypeName(int type)
{
    switch (type) {
    case DSP_DOUBLE: return "double";
    case DSP_BOOL: return "bool";
    case DSP_INT: return "int";
    default: return "float";
    }
}

// --- small actions of the core

void CDspTranslator::OnAssignOperator(const char* first, const char* last) { g_state.m_assignOperator = TextOf(first, last); }

void CDspTranslator::OnOperandName(const char* first, const char* last)
{
    g_state.m_operandName = TextOf(first, last);
    g_state.m_operand.Clear();
}

void CDspTranslator::EmitStageSwitch()
{
    if (g_state.m_requestedStage == g_state.m_currentStage)
        return;
    g_state.m_output.AppendFormat("stage%d;\r\n", g_state.m_requestedStage);
    g_state.m_currentStage = g_state.m_requestedStage;
}

void CDspTranslator::OnBlockKeyword(const char*, const char*) { EmitStageSwitch(); }

void CDspTranslator::OnStageNumber(const char*, const char* last) { g_state.m_requestedStage = last[-1] - '0'; }

void CDspTranslator::OnStageEnd(const char*, const char*) { g_state.m_requestedStage = 2; }

void CDspTranslator::OnLoopCount(const char* first, const char* last) { g_state.m_loopCount = TextOf(first, last); }

void CDspTranslator::OnLoopTerm(const char*, const char*) { g_state.m_loopCount.Empty(); }

// --- output

void CDspTranslator::Append(const char* psz) { g_state.m_output += psz; }

void CDspTranslator::Append(const CString& text) { g_state.m_output += text; }

void CDspTranslator::EmitInstruction(const char* pszMnemonic, const CDspStackItem& dest, const CDspStackItem& source,
                                     const char* pszSuffix, int destLane, int sourceLane)
{
    for (int pass = 0; pass < 2; ++pass) {
        int shift = pass * 2;
        CString line = pszMnemonic;
        line += ' ';
        line += dest.GetName(destLane + shift);
        line += ',';
        line += source.GetName(sourceLane + shift);
        if (pszSuffix && *pszSuffix) {
            line += ',';
            line += pszSuffix;
        }
        line += ";\r\n";
        g_state.m_output += line;
        if (dest.m_type != DSP_DOUBLE || source.m_type != DSP_DOUBLE)
            break;
    }
}
