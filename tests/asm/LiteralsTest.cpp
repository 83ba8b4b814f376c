#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "asm/Literals.h"

namespace {
uint32_t BitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}
uint64_t BitsOf(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}
}  // namespace

TEST(Literals, ParseInt)
{
    const struct {
        const char* pszText;
        int value;
    } cases[] = {
        {"true", -1},       {"false", 0},          {"0x10", 16},        {"1x10", 16},   {"12", 12},
        {"-7", -7},         {"0xffffffff", -1},    {"0x1ffffffff", -1}, {"abc", 0},     {"", 0},
        {"True", 0},        {"0x", 0},             {"99999999999", 2147483647},         {"-99999999999", INT_MIN},
        {"7.9", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIntLiteral(c.pszText), c.value) << c.pszText;
}

TEST(Literals, ParseFloatAndDouble)
{
    EXPECT_EQ(BitsOf(ParseFloatLiteral("true")), 0xFFFFFFFFu);
    EXPECT_EQ(ParseFloatLiteral("false"), 0.0f);
    EXPECT_EQ(ParseFloatLiteral("0x3f800000"), 1.0f);
    EXPECT_EQ(BitsOf(ParseFloatLiteral("0x80000000")), 0x80000000u);
    EXPECT_EQ(ParseFloatLiteral("0.1"), 0.1f);
    EXPECT_EQ(ParseFloatLiteral("junk"), 0.0f);
    EXPECT_EQ(BitsOf(ParseDoubleLiteral("true")), ~0ull);
    EXPECT_EQ(ParseDoubleLiteral("false"), 0.0);
    EXPECT_EQ(ParseDoubleLiteral("0x3ff0000000000000"), 1.0);
    EXPECT_EQ(ParseDoubleLiteral("0.1"), 0.1);
    EXPECT_EQ(ParseDoubleLiteral("1e-200"), 1e-200);
}

TEST(Literals, FormatRoundTrips)
{
    const struct {
        float value;
        const char* pszText;
    } floats[] = {
        {0.5f, "0.5"}, {-0.0f, "0x80000000"}, {0.0f, "0"}, {1e10f, "1e+010"},
        {std::numeric_limits<float>::infinity(), "0x7f800000"},
        {-std::numeric_limits<float>::infinity(), "0xff800000"},
    };
    for (const auto& c : floats) {
        EXPECT_EQ(FormatFloatLiteral(c.value), CString(c.pszText));
        EXPECT_EQ(BitsOf(ParseFloatLiteral(FormatFloatLiteral(c.value))), BitsOf(c.value)) << c.pszText;
    }
    const struct {
        double value;
        const char* pszText;
    } doubles[] = {
        {0.25, "0.25"}, {-0.0, "0x8000000000000000"}, {1e-200, "1e-200"},
        {std::numeric_limits<double>::infinity(), "0x7ff0000000000000"},
    };
    for (const auto& c : doubles) {
        EXPECT_EQ(FormatDoubleLiteral(c.value), CString(c.pszText));
        EXPECT_EQ(BitsOf(ParseDoubleLiteral(FormatDoubleLiteral(c.value))), BitsOf(c.value)) << c.pszText;
    }
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(BitsOf(ParseFloatLiteral(FormatFloatLiteral(nan))), BitsOf(nan));
    EXPECT_EQ(FormatIntLiteral(-42), CString("-42"));
}

TEST(Registers, NamesByNumberAndClass)
{
    const struct {
        int nNumber, nClass;
        const char* pszName;
    } cases[] = {
        {0, 0, "al"}, {7, 0, "bh"},   {5, 1, "ebp"},    {6, 2, "rsi"}, {3, 3, "xmm3"},
        {2, 4, "st(2)"}, {8, 1, ""},  {-1, 2, ""},      {0, 5, ""},    {0, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRegisterName(c.nNumber, c.nClass), CString(c.pszName)) << c.nNumber << "/" << c.nClass;
    SetRexWFlag(true);
    EXPECT_EQ(GetSizedRegisterName(0, 1), CString("rax"));
    EXPECT_EQ(GetSizedRegisterName(1, 3), CString("xmm1"));
    SetRexWFlag(false);
    EXPECT_EQ(GetSizedRegisterName(0, 1), CString("eax"));
}

TEST(Registers, NumbersByName)
{
    const char* const k32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
    const char* const k64[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(GetRegisterNumber(k32[i]), i) << k32[i];
        EXPECT_EQ(GetRegisterNumber(k64[i]), i) << k64[i];
        CString xmm;
        xmm.Format("xmm%d", i);
        EXPECT_EQ(GetRegisterNumber(xmm), i);
    }
    EXPECT_EQ(GetRegisterNumber("al"), 0);
    EXPECT_EQ(GetRegisterNumber("cl"), 1);
    EXPECT_EQ(GetRegisterNumber(""), 0);
    EXPECT_EQ(GetRegisterNumber("x"), 0);
}

TEST(AsmOperand, ClearAndUse)
{
    CAsmOperand op;
    EXPECT_FALSE(op.IsUsed());
    EXPECT_EQ(op.m_base, kNoRegister);
    EXPECT_EQ(op.m_scale, '1');
    op.m_variableName = "tmp";
    EXPECT_FALSE(op.IsUsed());
    op.m_symbolName = "sine";
    EXPECT_TRUE(op.IsUsed());
    op.ClearAddress();
    EXPECT_EQ(op.m_variableName, CString("tmp"));
    EXPECT_FALSE(op.IsUsed());
    op.m_index = 0;
    EXPECT_TRUE(op.IsUsed());
    op.Clear();
    EXPECT_TRUE(op.m_variableName.IsEmpty());
    const char scales[] = {'1', '2', '4', '8', '1'};
    for (int ss = 0; ss < 5; ++ss) {
        op.SetScaleFromSib(ss);
        EXPECT_EQ(op.m_scale, scales[ss]) << ss;
    }
}

TEST(AsmOperand, Format)
{
    const struct {
        const char* pszVariable;
        int nBase, nIndex;
        char scale;
        int nDisplacement;
        const char* pszSymbol;
        const char* pszText;
    } cases[] = {
        {"tmp", 255, 255, '1', 8, "", "tmp[8byte]"},
        {"tmp", 255, 255, '1', 0, "", "tmp"},
        {"", 5, 0, '4', 16, "", "[ebp+eax*4+16]"},
        {"", 6, 255, '1', 0, "", "[esi]"},
        {"", 6, 1, '1', -8, "", "[esi+ecx+-8]"},
        {"v", 255, 2, '8', 0, "sine", "v[edx*8+sine]"},
        {"", 255, 255, '1', 0, "", ""},
    };
    for (const auto& c : cases) {
        CAsmOperand op;
        op.m_variableName = c.pszVariable;
        op.m_base = static_cast<BYTE>(c.nBase);
        op.m_index = static_cast<BYTE>(c.nIndex);
        op.m_scale = c.scale;
        op.m_displacement = c.nDisplacement;
        op.m_symbolName = c.pszSymbol;
        EXPECT_EQ(FormatMemoryOperand(op), CString(c.pszText));
    }
    // Base and index keep their 32-bit names after a REX.W prefix.
    SetRexWFlag(true);
    CAsmOperand op;
    op.m_base = 5;
    op.m_displacement = 16;
    EXPECT_EQ(FormatMemoryOperand(op), CString("[ebp+16]"));
    SetRexWFlag(false);
}
