#include "asm/Literals.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool g_bRexW = false;

// The classic runtime's strtoul with a 32-bit unsigned long: too large a magnitude gives all ones,
// a leading '-' negates.
uint32_t StrToUl32(const char* psz)
{
    while (*psz == ' ' || (*psz >= '\t' && *psz <= '\r'))
        ++psz;
    bool bNegative = false;
    if (*psz == '+' || *psz == '-') {
        bNegative = *psz == '-';
        ++psz;
        if (*psz == '+' || *psz == '-')
            return 0;
    }
    errno = 0;
    unsigned long long value = std::strtoull(psz, nullptr, 16);
    if (errno == ERANGE || value > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    uint32_t result = static_cast<uint32_t>(value);
    return bNegative ? 0u - result : result;
}

uint64_t StrToUl64(const char* psz)
{
    return static_cast<uint64_t>(std::strtoull(psz, nullptr, 16));
}

// atol with a 32-bit long: out-of-range values clamp.
int Atol32(const char* psz)
{
    long long value = std::strtoll(psz, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool IsHexText(const CString& text) { return text.GetLength() >= 3 && text.GetString()[1] == 'x'; }

}  // namespace

int ParseIntLiteral(const CString& text)
{
    if (text == "true")
        return -1;
    if (text == "false")
        return 0;
    if (IsHexText(text))
        return static_cast<int>(StrToUl32(text.GetString() + 2));
    return Atol32(text.GetString());
}

float ParseFloatLiteral(const CString& text)
{
    if (text == "true" || IsHexText(text)) {
        uint32_t bits = text == "true" ? 0xFFFFFFFFu : StrToUl32(text.GetString() + 2);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    if (text == "false")
        return 0.0f;
    return static_cast<float>(std::atof(text.GetString()));
}

double ParseDoubleLiteral(const CString& text)
{
    if (text == "true" || IsHexText(text)) {
        uint64_t bits = text == "true" ? ~0ull : StrToUl64(text.GetString() + 2);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    if (text == "false")
        return 0.0;
    return std::atof(text.GetString());
}

CString FormatIntLiteral(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

CString FormatFloatLiteral(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    CString text;
    if (bits == 0x80000000u || !std::isfinite(value))
        text.Format("0x%lx", static_cast<unsigned long>(bits));
    else
        text.Format("%g", static_cast<double>(value));
    return text;
}

CString FormatDoubleLiteral(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    CString text;
    if (bits == 0x8000000000000000ull || !std::isfinite(value))
        text.Format("0x%llx", static_cast<unsigned long long>(bits));
    else
        text.Format("%g", value);
    return text;
}

// --- registers

CString GetRegisterName(int nNumber, int nClass)
{
    static const char* const kNames[3][8] = {
        {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"},
        {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"},
        {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"},
    };
    if (nNumber < 0 || nNumber > 7)
        return CString();
    CString name;
    switch (nClass) {
    case 0:
    case 1:
    case 2: name = kNames[nClass][nNumber]; break;
    case 3: name.Format("xmm%d", nNumber); break;
    case 4: name.Format("st(%d)", nNumber); break;
    default: break;
    }
    return name;
}

CString GetSizedRegisterName(int nNumber, int nClass)
{
    return GetRegisterName(nNumber, nClass == 1 && g_bRexW ? 2 : nClass);
}

int GetRegisterNumber(const CString& name)
{
    const char* p = name.GetString();
    int n = name.GetLength();
    char c1 = n > 1 ? p[1] : '\0';
    char c2 = n > 2 ? p[2] : '\0';
    if (n > 0 && p[0] == 'x')
        return n > 3 && p[3] >= '0' && p[3] <= '9' ? p[3] - '0' : 0;
    switch (c1) {
    case 'b': return c2 == 'x' ? 3 : 5;
    case 'c': return 1;
    case 'd': return c2 == 'x' ? 2 : 7;
    case 'l': return p[0] == 'c' ? 1 : 0;
    case 's': return c2 == 'i' ? 6 : 4;
    default: return 0;
    }
}

void SetRexWFlag(bool bSet) { g_bRexW = bSet; }
bool IsRexWFlagSet() { return g_bRexW; }

// --- memory operands

void CAsmOperand::Clear()
{
    m_variableName.Empty();
    ClearAddress();
}

void CAsmOperand::ClearAddress()
{
    m_base = kNoRegister;
    m_index = kNoRegister;
    m_scale = '1';
    m_displacement = 0;
    m_symbolName.Empty();
}

bool CAsmOperand::IsUsed() const
{
    return m_base != kNoRegister || m_index != kNoRegister || m_displacement != 0 || !m_symbolName.IsEmpty();
}

void CAsmOperand::SetScaleFromSib(int ss)
{
    switch (ss) {
    case 1: m_scale = '2'; break;
    case 2: m_scale = '4'; break;
    case 3: m_scale = '8'; break;
    default: m_scale = '1'; break;
    }
}

CString FormatMemoryOperand(const CAsmOperand& operand)
{
    CString text = operand.m_variableName;
    if (!operand.IsUsed())
        return text;
    CString inner;
    auto join = [&inner](const CString& item) {
        if (!inner.IsEmpty())
            inner += "+";
        inner += item;
    };
    if (operand.m_base != kNoRegister)
        join(GetRegisterName(operand.m_base, 1));
    if (operand.m_index != kNoRegister) {
        CString index = GetRegisterName(operand.m_index, 1);
        if (operand.m_scale != '1')
            index.AppendFormat("*%c", operand.m_scale);
        join(index);
    }
    if (operand.m_displacement != 0) {
        CString displacement;
        displacement.Format("%d", operand.m_displacement);
        if (!operand.m_variableName.IsEmpty())
            displacement += "byte";
        join(displacement);
    }
    if (!operand.m_symbolName.IsEmpty())
        join(operand.m_symbolName);
    return text + "[" + inner + "]";
}
