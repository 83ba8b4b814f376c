#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "dsp/DspTranslator.h"

namespace {

using T = CDspTranslator;

class DspTranslatorCore : public ::testing::Test {
protected:
    void SetUp() override { T::ResetState(); }
    void TearDown() override { T::ResetState(); }

    static CString Output() { return T::State().m_output; }
    static void Declare(const char* pszName, int type, int elements = 0)
    {
        CDspDeclaration d;
        d.m_name = pszName;
        d.m_typeKeyword = T::GetTypeName(type);
        d.m_typeCode = type;
        d.m_elementCount = elements;
        T::State().m_declarations.push_back(d);
    }
};

CString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CDspTranslatorError& error) {
        return error.m_message;
    }
    return "no error";
}

TEST_F(DspTranslatorCore, OperandNamesByKindAndLane)
{
    struct {
        CDspStackItem item;
        int index;
        const char* pszExpected;   // name, or the error text
    } cases[] = {
        {CDspStackItem::Register(DSP_FLOAT, 4), 0, "xmm4"},
        {CDspStackItem::Register(DSP_DOUBLE, 3, 5), 2, "xmm5"},
        {CDspStackItem::Register(DSP_DOUBLE, 3, 5), 0, "xmm3"},
        {CDspStackItem::Register(DSP_FLOAT, 3), 2, "GetXmm called with invalid index?"},
        {CDspStackItem::Register(DSP_DOUBLE, 3, 5), 1, "GetXmm called with invalid index?"},
        {CDspStackItem::Var(DSP_FLOAT, "v"), 0, "v"},
        {CDspStackItem::Var(DSP_FLOAT, "v"), 2, "v[2]"},
        {CDspStackItem::Var(DSP_FLOAT, "v"), -1, "GetName called with negative index for SI_VAR"},
        {CDspStackItem::Const(DSP_FLOAT, 1.0), 0, "GetName called for SI_CONST"},
    };
    for (const auto& c : cases) {
        CString result;
        try {
            result = c.item.GetName(c.index);
        } catch (const CDspTranslatorError& error) {
            result = error.m_message;
        }
        EXPECT_STREQ(c.pszExpected, result.GetString()) << c.index;
    }
    EXPECT_EQ("GetXmm called on non XMM", ErrorOf([] { CDspStackItem::Var(DSP_FLOAT, "v").GetXmm(0); }));
    try {
        T::GetConstValue(CDspStackItem::Var(DSP_FLOAT, "v"));
        FAIL();
    } catch (const CDspTranslatorError& error) {
        EXPECT_EQ(42, error.m_nCode);
    }
}

TEST_F(DspTranslatorCore, FullRegistersSpillTheDeepestOperand)
{
    for (int i = 0; i < 8; ++i)
        T::PushOperand(T::AllocateRegister(DSP_FLOAT));
    CDspStackItem r = T::AllocateRegister(DSP_FLOAT);
    EXPECT_EQ("xmm0", r.GetName(0));
    EXPECT_EQ("movaps __f_st1,xmm0;\r\n", Output());
    CDspStackItem deepest = T::PeekOperand(7);
    EXPECT_TRUE(deepest.IsVar());
    EXPECT_EQ("__f_st1", deepest.m_name);
    // The next spill takes the next register operand and the next free temporary.
    EXPECT_EQ("xmm1", T::AllocateRegister(DSP_FLOAT).GetName(0));
    EXPECT_EQ("__f_st2", T::PeekOperand(6).m_name);
}

TEST_F(DspTranslatorCore, SpilledDoubleWritesBothHalvesAndGivesBackTheSpare)
{
    for (int i = 0; i < 4; ++i)
        T::PushOperand(T::AllocateRegister(DSP_DOUBLE));
    CDspStackItem r = T::AllocateRegister(DSP_FLOAT);
    EXPECT_EQ("xmm0", r.GetName(0));
    EXPECT_EQ("movaps __d_st1,xmm0;\r\nmovaps __d_st1[2],xmm1;\r\n", Output());
    EXPECT_TRUE(T::State().m_registerFree[1]);
    // A double allocation then gets the freed register and spills for the second one.
    CDspStackItem d = T::AllocateRegister(DSP_DOUBLE);
    EXPECT_EQ("xmm1", d.GetName(0));
    EXPECT_NE(d.GetXmm(0), d.GetXmm(2));
}

TEST_F(DspTranslatorCore, NoRegisterAndNothingToSpillIsAnError)
{
    for (int i = 0; i < 8; ++i)
        T::AllocateRegister(DSP_FLOAT);   // scratch registers, not on the stack
    EXPECT_NE("no error", ErrorOf([] { T::AllocateRegister(DSP_FLOAT); }));
    T::FreeRegisters(CDspStackItem::Register(DSP_FLOAT, 6));
    EXPECT_EQ("xmm6", T::AllocateRegister(DSP_INT).GetName(0));
}

TEST_F(DspTranslatorCore, RemoveAndReplaceMoveRegisterOwnership)
{
    T::PushOperand(T::AllocateRegister(DSP_FLOAT));   // xmm0
    T::PushOperand(T::AllocateRegister(DSP_FLOAT));   // xmm1
    T::RemoveOperand(1);
    EXPECT_TRUE(T::State().m_registerFree[0]);
    T::ReplaceOperand(0, CDspStackItem::Register(DSP_DOUBLE, 4, 5));
    EXPECT_TRUE(T::State().m_registerFree[1]);
    EXPECT_FALSE(T::State().m_registerFree[4]);
    EXPECT_FALSE(T::State().m_registerFree[5]);
    T::ClearOperandStack();
    EXPECT_EQ(0, T::OperandCount());
    for (bool bFree : T::State().m_registerFree)
        EXPECT_TRUE(bFree);
}

TEST_F(DspTranslatorCore, MaterializedConstantsNameTheirText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        int type;
        double value;
        const char* pszName;
        const char* pszInitialiser;
    } cases[] = {
        {DSP_BOOL, 0.0, "_B_FALSE", "=false"},
        {DSP_BOOL, nan, "_B_TRUE", "=true"},
        {DSP_INT, -1.7, "_I_M1", "=-1"},
        {DSP_INT, nan, "_I_M2147483648", "=-2147483648"},
        {DSP_FLOAT, 0.5, "_F_0P5", "=0.5"},
        {DSP_FLOAT, -0.25, "_F_M0P25", "=-0.25"},
        {DSP_DOUBLE, 0.5, "_D_0P5", "=0.5"},
        {DSP_FLOAT, 1e10, "_F_1E010", "=1e+010"},
        {DSP_FLOAT, -0.0, "_F_0X80000000", "=0x80000000"},
    };
    for (const auto& c : cases) {
        T::ResetState();
        T::PushOperand(CDspStackItem::Const(DSP_DOUBLE, c.value));
        T::MaterializeConstant(0, c.type);
        CDspStackItem item = T::PeekOperand(0);
        EXPECT_TRUE(item.IsVar());
        EXPECT_EQ(c.type, item.m_type);
        EXPECT_STREQ(c.pszName, item.m_name.GetString());
        ASSERT_EQ(1u, T::State().m_declarations.size());
        EXPECT_STREQ(c.pszInitialiser, T::State().m_declarations[0].m_initialiser.GetString());
        EXPECT_TRUE(T::State().m_declarations[0].m_generatedConstant);
    }
    T::PushOperand(CDspStackItem::Const(DSP_DOUBLE, 1.0));
    EXPECT_EQ("Unsupported Value Type", ErrorOf([] { T::MaterializeConstant(0, 7); }));
}

TEST_F(DspTranslatorCore, ValueTypesOfNames)
{
    Declare("n", DSP_INT);
    Declare("_PI", DSP_BOOL);   // a declaration wins over the predefined name
    struct {
        const char* pszName;
        int compatibility;
        int expected;
    } cases[] = {
        {"n", 0, DSP_INT},          {"_PI", 0, DSP_BOOL},        {"_DPI", 0, DSP_DOUBLE},
        {"_SAMPLE_POS_OFFSET", 0, DSP_INT}, {"_ONE", 0, DSP_FLOAT}, {"nowhere", 0, DSP_FLOAT},
        {"_DPI", 1, DSP_FLOAT},     {"_SAMPLE_POS_OFFSET", 1, DSP_FLOAT}, {"n", 1, DSP_INT},
    };
    for (const auto& c : cases) {
        T::State().m_compatibility = c.compatibility;
        EXPECT_EQ(c.expected, T::GetValueType(c.pszName)) << c.pszName << " " << c.compatibility;
    }
    T::State().m_compatibility = 0;
    EXPECT_EQ(0, T::GetElementCount("nowhere"));
}

TEST_F(DspTranslatorCore, TypeCodesOfKeywords)
{
    struct {
        const char* pszKeyword;
        int expected;
    } cases[] = {
        {"polyintin", DSP_INT}, {"streamboolout", DSP_BOOL}, {"monodoublein", DSP_DOUBLE},
        {"memin", DSP_FLOAT},   {"float", DSP_FLOAT},         {"floatarrayin", DSP_FLOAT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, T::GetTypeCode(c.pszKeyword)) << c.pszKeyword;
    EXPECT_EQ("float", T::GetTypeName(9));
}

TEST_F(DspTranslatorCore, GeneratedNamesAreDeclaredOnce)
{
    EXPECT_EQ("_F_0P5", T::GetConstantName("0.5", DSP_FLOAT));
    EXPECT_EQ("_F_0P5", T::GetConstantName("0.5", DSP_FLOAT));
    EXPECT_EQ("_D_0P5", T::GetConstantName("0.5", DSP_DOUBLE));
    EXPECT_EQ("_m_1100", T::GetLaneMaskName(true, true, false, false));
    EXPECT_EQ("_m_1100", T::GetLaneMaskName(true, true, false, false));
    EXPECT_EQ("_f_buf", T::GetScratchName("buf", DSP_FLOAT));
    EXPECT_EQ("_i_idx", T::GetScratchName("idx", DSP_INT));
    EXPECT_EQ("_i_idx", T::GetScratchName("idx", DSP_INT));
    const auto& list = T::State().m_declarations;
    ASSERT_EQ(5u, list.size());
    EXPECT_EQ("={0xffffffff,0xffffffff,0,0}", list[2].m_initialiser);
    EXPECT_FALSE(list[3].m_generatedConstant);
}

TEST_F(DspTranslatorCore, ScratchNameFindsASourceVariable)
{
    Declare("_f_tmp", DSP_FLOAT);
    EXPECT_EQ("_f_tmp", T::GetScratchName("tmp", DSP_FLOAT));
    EXPECT_EQ(1u, T::State().m_declarations.size());
}

TEST_F(DspTranslatorCore, StackTemporariesAreFreeWhenNoOperandNamesThem)
{
    for (const char* pszExpected : {"__f_st1", "__f_st2", "__f_st3"}) {
        CString name = T::GetStackTempName(DSP_FLOAT);
        EXPECT_EQ(pszExpected, name);
        T::PushOperand(CDspStackItem::Var(DSP_FLOAT, name));
    }
    EXPECT_EQ("__i_st1", T::GetStackTempName(DSP_INT));
    T::ClearOperandStack();
    EXPECT_EQ("__f_st1", T::GetStackTempName(DSP_FLOAT));
    EXPECT_EQ(4u, T::State().m_declarations.size());
}

// --- constant folding

double Bits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t BitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST_F(DspTranslatorCore, BinaryFoldsComputeInDouble)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        char op;
        double left, right, expected;
    } cases[] = {
        {'+', 2, 3, 5},
        {'-', 2, 3, -1},
        {'*', 2.5, 4, 10},
        {'/', 1, 0, inf},
        {'%', -7, 3, -1},
        {'^', 2, 10, 1024},
        {'&', Bits(0xFF00FF00FF00FF00ull), Bits(0x0FF00FF00FF00FF0ull), Bits(0x0F000F000F000F00ull)},
        {'|', Bits(0x4000000000000000ull), Bits(0x0000000000000001ull), Bits(0x4000000000000001ull)},
        {'~', Bits(~0ull), Bits(0x8000000000000000ull), Bits(0x7FFFFFFFFFFFFFFFull)},
        {'<', 1, 33, 2},
        {'<', 1, 31, -2147483648.0},
        {'>', -8, 1, 2147483644},
        {'}', -8, 1, -4},
        {'}', 5.9, 1.9, 2},
    };
    for (const auto& c : cases) {
        T::ResetState();
        T::PushOperand(CDspStackItem::Const(DSP_INT, c.left));
        T::PushOperand(CDspStackItem::Const(DSP_FLOAT, c.right));
        ASSERT_TRUE(T::FoldBinaryOperation(c.op));
        ASSERT_EQ(1, T::OperandCount());
        CDspStackItem result = T::PeekOperand(0);
        EXPECT_TRUE(result.IsConst());
        EXPECT_EQ(DSP_INT, result.m_type) << "the left operand's type";
        EXPECT_EQ(BitsOf(c.expected), BitsOf(result.m_value)) << c.op << " " << c.left << " " << c.right;
        EXPECT_EQ(" -> optimized out", Output());
    }
    T::ResetState();
    T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 1));
    T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 1));
    EXPECT_EQ("Unsupported Simple Operation type", ErrorOf([] { T::FoldBinaryOperation('?'); }));
}

TEST_F(DspTranslatorCore, FoldsLeaveNonConstantsAlone)
{
    T::PushOperand(CDspStackItem::Var(DSP_FLOAT, "a"));
    T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 1));
    EXPECT_FALSE(T::FoldBinaryOperation('+'));
    EXPECT_FALSE(T::FoldComparison(0));
    EXPECT_FALSE(T::FoldTwoOperandFunction(18));
    T::PushOperand(CDspStackItem::Var(DSP_FLOAT, "b"));
    EXPECT_FALSE(T::FoldUnaryOperation('-'));
    EXPECT_FALSE(T::FoldSingleOperandFunction(0));
    EXPECT_EQ(3, T::OperandCount());
    EXPECT_EQ("", Output());
}

TEST_F(DspTranslatorCore, ComparisonFoldsGiveAllBitsOrZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        int code;
        double left, right;
        bool expected;
    } cases[] = {
        {0, 1, 1, true},   {0, nan, nan, false}, {1, 1, 2, true},   {1, 2, 1, false}, {2, 2, 2, true},
        {4, nan, 1, true}, {4, 1, 1, false},     {5, 2, 2, true},   {6, 2, 2, false}, {6, nan, 1, false},
    };
    for (const auto& c : cases) {
        T::ResetState();
        T::PushOperand(CDspStackItem::Const(DSP_FLOAT, c.left));
        T::PushOperand(CDspStackItem::Const(DSP_FLOAT, c.right));
        ASSERT_TRUE(T::FoldComparison(c.code));
        EXPECT_EQ(c.expected ? ~0ull : 0ull, BitsOf(T::PeekOperand(0).m_value)) << c.code;
    }
    for (int code : {3, 7}) {
        T::ResetState();
        T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 1));
        T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 1));
        EXPECT_EQ("Unsupported Comparison Type", ErrorOf([code] { T::FoldComparison(code); }));
    }
}

TEST_F(DspTranslatorCore, ConditionalFoldKeepsOneBranchUnchanged)
{
    struct {
        double condition;
        const char* pszKept;
    } cases[] = {{0.0, "b"}, {-0.0, "b"}, {1.0, "a"}, {Bits(~0ull), "a"}};
    for (const auto& c : cases) {
        T::ResetState();
        T::PushOperand(CDspStackItem::Const(DSP_BOOL, c.condition));
        T::PushOperand(CDspStackItem::Var(DSP_FLOAT, "a"));
        T::PushOperand(CDspStackItem::Var(DSP_INT, "b"));
        ASSERT_TRUE(T::FoldConditional());
        ASSERT_EQ(1, T::OperandCount());
        EXPECT_EQ(c.pszKept, T::PeekOperand(0).m_name);
    }
    T::ResetState();
    T::PushOperand(CDspStackItem::Var(DSP_BOOL, "c"));
    T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 1));
    T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 2));
    EXPECT_FALSE(T::FoldConditional());
}

TEST_F(DspTranslatorCore, OneOperandFolds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        bool bFunction;
        int code;   // function code, or the operator character
        double value, expected;
    } cases[] = {
        {false, '-', 0.0, -0.0},     {false, '-', -2.0, 2.0},   {false, '~', 0.0, Bits(~0ull)},
        {false, '!', Bits(~0ull), 0.0},
        {true, 0, -2.5, 2.5},        {true, 0, -0.0, 0.0},
        {true, 7, -0.5, -1.0},       {true, 7, 2.5, 2.0},       {true, 7, 1e19, 1e19},   {true, 7, -3.0, -3.0},
        {true, 8, -0.5, 0.0},        {true, 8, 0.5, 1.0},       {true, 8, nan, nan},
    };
    for (const auto& c : cases) {
        T::ResetState();
        T::PushOperand(CDspStackItem::Const(DSP_FLOAT, c.value));
        ASSERT_TRUE(c.bFunction ? T::FoldSingleOperandFunction(c.code) : T::FoldUnaryOperation(static_cast<char>(c.code)));
        EXPECT_EQ(BitsOf(c.expected), BitsOf(T::PeekOperand(0).m_value)) << c.code << " " << c.value;
    }
    T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 1));
    EXPECT_EQ("Unsupported Unary Operation type", ErrorOf([] { T::FoldUnaryOperation('+'); }));
    EXPECT_EQ("Unsupported Single Operand function type", ErrorOf([] { T::FoldSingleOperandFunction(1); }));
}

TEST_F(DspTranslatorCore, MaxAndMinKeepTheLeftOnTiesAndNan)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        int code;
        double left, right, expected;
    } cases[] = {
        {18, 3, 3, 3}, {18, 1, 2, 2}, {18, nan, 1, nan}, {18, 1, nan, 1},
        {19, 2, 1, 1}, {19, 1, 2, 1}, {19, nan, 1, nan}, {18, -0.0, 0.0, -0.0},
    };
    for (const auto& c : cases) {
        T::ResetState();
        T::PushOperand(CDspStackItem::Const(DSP_DOUBLE, c.left));
        T::PushOperand(CDspStackItem::Const(DSP_FLOAT, c.right));
        ASSERT_TRUE(T::FoldTwoOperandFunction(c.code));
        EXPECT_EQ(BitsOf(c.expected), BitsOf(T::PeekOperand(0).m_value));
        EXPECT_EQ(DSP_DOUBLE, T::PeekOperand(0).m_type);
    }
    T::PushOperand(CDspStackItem::Const(DSP_FLOAT, 1));
    EXPECT_EQ("Unsupported Two Operand function type", ErrorOf([] { T::FoldTwoOperandFunction(17); }));
}

}  // namespace
