#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "asm/Literals.h"
#include "dsp/DspTranslator.h"

namespace {

CString TextOf(const char* first, const char* last) { return CString(first, static_cast<int>(last - first)); }

uint64_t BitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const double kTrue = FromBits(~0ull);

double Truth(bool b) { return b ? kTrue : 0.0; }

// As the SSE truncation: NaN and values outside the int range give INT_MIN.
int32_t ToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT_MIN;
    return static_cast<int32_t>(value);
}

void AppendNote() { CDspTranslator::Append(" -> optimized out"); }

// Two operands folded into one constant of the left operand's type.
void ReplaceTwo(const CDspStackItem& left, double result)
{
    CDspTranslator::RemoveOperand(0);
    CDspTranslator::ReplaceOperand(0, CDspStackItem::Const(left.m_type, result));
}

bool RoundsAway(double value)
{
    return std::isnan(value) || std::fabs(value) >= 9223372036854775808.0 || value == std::trunc(value);
}

}  // namespace

void CDspTranslator::OnFloatLiteral(const char* first, const char* last)
{
    PushOperand(CDspStackItem::Const(DSP_DOUBLE, static_cast<double>(ParseFloatLiteral(TextOf(first, last)))));
}

void CDspTranslator::OnDoubleLiteral(const char* first, const char* last)
{
    PushOperand(CDspStackItem::Const(DSP_DOUBLE, ParseDoubleLiteral(TextOf(first, last))));
}

void CDspTranslator::OnAssign(const char*, const char*)
{
    EmitAssignment(0);
    ClearOperandStack();
}

void CDspTranslator::OnCompatibilityLine(const char* first, const char* last)
{
    State().m_prefix += TextOf(first, last);
    State().m_prefix += "\r\n";
}

bool CDspTranslator::FoldComparison(int code)
{
    CDspStackItem left = PeekOperand(1), right = PeekOperand(0);
    if (!left.IsConst() || !right.IsConst())
        return false;
    AppendNote();
    double l = left.m_value, r = right.m_value;
    bool result;
    switch (code) {
    case 0: result = l == r; break;
    case 1: result = l < r; break;
    case 2: result = l <= r; break;
    case 4: result = l != r; break;
    case 5: result = l >= r; break;
    case 6: result = l > r; break;
    default: throw CDspTranslatorError("Unsupported Comparison Type");
    }
    ReplaceTwo(left, Truth(result));
    return true;
}

bool CDspTranslator::FoldConditional()
{
    CDspStackItem condition = PeekOperand(2);
    if (!condition.IsConst())
        return false;
    AppendNote();
    RemoveOperand(condition.m_value == 0.0 ? 1 : 0);
    RemoveOperand(1);
    return true;
}

bool CDspTranslator::FoldBinaryOperation(char op)
{
    CDspStackItem left = PeekOperand(1), right = PeekOperand(0);
    if (!left.IsConst() || !right.IsConst())
        return false;
    AppendNote();
    double l = left.m_value, r = right.m_value;
    double result;
    switch (op) {
    case '+': result = l + r; break;
    case '-': result = l - r; break;
    case '*': result = l * r; break;
    case '/': result = l / r; break;
    case '%': result = std::fmod(l, r); break;
    case '^': result = std::pow(l, r); break;
    case '&': result = FromBits(BitsOf(l) & BitsOf(r)); break;
    case '|': result = FromBits(BitsOf(l) | BitsOf(r)); break;
    case '~': result = FromBits(BitsOf(l) ^ BitsOf(r)); break;
    case '<':
    case '>':
    case '}': {
        uint32_t a = static_cast<uint32_t>(ToInt32(l));
        unsigned n = static_cast<unsigned>(ToInt32(r)) & 31u;
        int32_t shifted;
        if (op == '<')
            shifted = static_cast<int32_t>(a << n);
        else if (op == '>')
            shifted = static_cast<int32_t>(a >> n);
        else
            shifted = static_cast<int32_t>(a) >> n;
        result = shifted;
        break;
    }
    default: throw CDspTranslatorError("Unsupported Simple Operation type");
    }
    ReplaceTwo(left, result);
    return true;
}

bool CDspTranslator::FoldUnaryOperation(char op)
{
    CDspStackItem operand = PeekOperand(0);
    if (!operand.IsConst())
        return false;
    AppendNote();
    uint64_t bits = BitsOf(operand.m_value);
    switch (op) {
    case '-': bits ^= 0x8000000000000000ull; break;
    case '~':
    case '!': bits = ~bits; break;
    default: throw CDspTranslatorError("Unsupported Unary Operation type");
    }
    ReplaceOperand(0, CDspStackItem::Const(operand.m_type, FromBits(bits)));
    return true;
}

bool CDspTranslator::FoldSingleOperandFunction(int code)
{
    CDspStackItem operand = PeekOperand(0);
    if (!operand.IsConst())
        return false;
    AppendNote();
    double v = operand.m_value;
    double result;
    switch (code) {
    case 0: result = FromBits(BitsOf(v) & 0x7FFFFFFFFFFFFFFFull); break;
    case 7:
        result = RoundsAway(v) ? v : static_cast<double>(static_cast<int64_t>(v)) - (v < 0 ? 1.0 : 0.0);
        break;
    case 8:
        result = RoundsAway(v) ? v : static_cast<double>(static_cast<int64_t>(v)) + (v > 0 ? 1.0 : 0.0);
        break;
    default: throw CDspTranslatorError("Unsupported Single Operand function type");
    }
    ReplaceOperand(0, CDspStackItem::Const(operand.m_type, result));
    return true;
}

bool CDspTranslator::FoldTwoOperandFunction(int code)
{
    CDspStackItem left = PeekOperand(1), right = PeekOperand(0);
    if (!left.IsConst() || !right.IsConst())
        return false;
    AppendNote();
    double l = left.m_value, r = right.m_value;
    double result;
    switch (code) {
    case 18: result = l < r ? r : l; break;
    case 19: result = l > r ? r : l; break;
    default: throw CDspTranslatorError("Unsupported Two Operand function type");
    }
    ReplaceTwo(left, result);
    return true;
}
