// Translated DSP code assembled and run on a data block: every operator, cast and selection gives
// the lanes that the same computation in C++ gives.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/DspTranslator.h"
#include "tests/dsp/DspRunner.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

float Fbits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t BitsF(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

double Dbits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

uint64_t BitsD(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// One statement over inputs a and b; the lane function gives y's lane i from a's and b's lanes.
struct SRunCase {
    const char* pszName;
    const char* pszDeclarations;   // declares a, b and y
    const char* pszStatement;
    int aType, bType, yType;
    double a[4], b[4];
    std::function<double(double a, double b, int lane)> expected;
};

const double kFloatA[4] = {1.5, -2.25, 0.0, kInf};
const double kFloatB[4] = {0.5, 4.0, -0.0, 2.0};
const double kIntA[4] = {7, -7, INT_MIN, 5};
const double kIntB[4] = {2, 0, -1, -3};

#define FLOAT_CASE(name, statement, expr)                                                              \
    {name, "float a, b, y;", statement, DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {1.5, -2.25, 0.0, kInf},      \
     {0.5, 4.0, -0.0, 2.0}, [](double da, double db, int lane) -> double {                              \
         float a = static_cast<float>(da), b = static_cast<float>(db);                                 \
         (void)a, (void)b, (void)lane;                                                                 \
         return expr;                                                                                  \
     }}
#define DOUBLE_CASE(name, statement, expr)                                                             \
    {name, "double a, b, y;", statement, DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE, {1.5, -2.25, 0.0, kInf},  \
     {0.1, 4.0, -0.0, 2.0}, [](double a, double b, int lane) -> double {                                \
         (void)a, (void)b, (void)lane;                                                                 \
         return expr;                                                                                  \
     }}
#define INT_CASE(name, statement, expr)                                                                \
    {name, "int a, b, y;", statement, DSP_INT, DSP_INT, DSP_INT, {7, -7, INT_MIN, 5}, {2, 0, -1, 33},   \
     [](double da, double db, int lane) -> double {                                                    \
         int32_t a = static_cast<int32_t>(da), b = static_cast<int32_t>(db);                           \
         (void)a, (void)b, (void)lane;                                                                 \
         return expr;                                                                                  \
     }}

int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t GuardedDiv(int32_t a, int32_t b) { return b == 0 ? 0 : (b == -1 ? WrapMul(a, -1) : a / b); }

const SRunCase kOperatorCases[] = {
    FLOAT_CASE("FloatAdd", "y = a + b;", a + b),
    FLOAT_CASE("FloatSubtract", "y = a - b;", a - b),
    FLOAT_CASE("FloatMultiply", "y = a * b;", a * b),
    FLOAT_CASE("FloatDivide", "y = a / b;", a / b),
    FLOAT_CASE("FloatConstantOperand", "y = 0.5 - a;", 0.5f - a),
    FLOAT_CASE("FloatAnd", "y = a & b;", Fbits(BitsF(a) & BitsF(b))),
    FLOAT_CASE("FloatOr", "y = a | b;", Fbits(BitsF(a) | BitsF(b))),
    FLOAT_CASE("FloatXor", "y = a ~ b;", Fbits(BitsF(a) ^ BitsF(b))),
    FLOAT_CASE("FloatNegateVariable", "y = -a;", 0.0f - a),
    FLOAT_CASE("FloatNegateRegister", "y = -(a + b);", -(a + b)),
    FLOAT_CASE("FloatNot", "y = ~a;", Fbits(~BitsF(a))),
    FLOAT_CASE("FloatCompound", "y = b; y *= a;", b * a),
    FLOAT_CASE("FloatChain", "y = (a + b) * (a - b) / 2;", (a + b) * (a - b) / 2.0f),
    DOUBLE_CASE("DoubleAdd", "y = a + b;", a + b),
    DOUBLE_CASE("DoubleSubtract", "y = a - b;", a - b),
    DOUBLE_CASE("DoubleMultiply", "y = a * b;", a * b),
    DOUBLE_CASE("DoubleDivide", "y = b / a;", b / a),
    DOUBLE_CASE("DoubleXor", "y = a ~ b;", Dbits(BitsD(a) ^ BitsD(b))),
    DOUBLE_CASE("DoubleNegateVariable", "y = -a;", 0.0 - a),
    DOUBLE_CASE("DoubleNegateRegister", "y = -(a * b);", -(a * b)),
    DOUBLE_CASE("DoubleNot", "y = ~a;", Dbits(~BitsD(a))),
    // The literal is read at float precision but the constant is written as "0.1" and assembled as a double.
    DOUBLE_CASE("DoubleConstantOperand", "y = a * 0.1;", a * 0.1),
    INT_CASE("IntAdd", "y = a + b;", static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b))),
    INT_CASE("IntSubtract", "y = a - b;", static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b))),
    INT_CASE("IntMultiply", "y = a * b;", WrapMul(a, b)),
    INT_CASE("IntDivideGuarded", "y = a / b;", GuardedDiv(a, b)),
    INT_CASE("IntDivideRegisters", "y = (a + 0) / (b + 0);", GuardedDiv(a, b)),
    INT_CASE("IntAnd", "y = a & b;", a & b),
    INT_CASE("IntOr", "y = a | b;", a | b),
    INT_CASE("IntShiftLeftConstant", "y = a << 3;", static_cast<int32_t>(static_cast<uint32_t>(a) << 3)),
    INT_CASE("IntShiftRightConstant", "y = a >> 1;", static_cast<int32_t>(static_cast<uint32_t>(a) >> 1)),
    INT_CASE("IntShiftRightArithmetic", "y = a >>> 2;", a >> 2),
    INT_CASE("IntShiftLeftPerLane", "y = a << b;", static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31))),
    INT_CASE("IntShiftRightPerLane", "y = a >> b;", static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31))),
    INT_CASE("IntNegate", "y = -a;", WrapMul(a, -1)),
    INT_CASE("IntNot", "y = ~a;", ~a),
    // Casts: a's type to y's type.
    {"IntToFloat", "int a, b; float y;", "y = a;", DSP_INT, DSP_INT, DSP_FLOAT, {7, -7, 16777217, INT_MIN}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return static_cast<float>(static_cast<int32_t>(a)); }},
    {"FloatToInt", "float a, b; int y;", "y = a;", DSP_FLOAT, DSP_FLOAT, DSP_INT, {1.9, -1.9, -0.4, 1e10}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return std::fabs(a) < 2147483648.0 ? std::trunc(a) : INT_MIN; }},
    {"DoubleToFloat", "double a, b; float y;", "y = a;", DSP_DOUBLE, DSP_DOUBLE, DSP_FLOAT, {0.1, -1e300, kNan, 3.5},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return static_cast<float>(a); }},
    {"FloatToDouble", "float a, b; double y;", "y = a;", DSP_FLOAT, DSP_FLOAT, DSP_DOUBLE, {0.1, -kInf, -0.0, 3.5},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return static_cast<float>(a); }},
    {"FloatRegisterToDouble", "float a, b; double y;", "y = a + b;", DSP_FLOAT, DSP_FLOAT, DSP_DOUBLE,
     {0.1, 1, 2, 3}, {1, 2, 3, 4}, [](double a, double b, int) -> double { return static_cast<float>(a) + static_cast<float>(b); }},
    {"IntToDouble", "int a, b; double y;", "y = a;", DSP_INT, DSP_INT, DSP_DOUBLE, {1, -2, INT_MAX, INT_MIN}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a; }},
    {"DoubleToInt", "double a, b; int y;", "y = a;", DSP_DOUBLE, DSP_DOUBLE, DSP_INT, {2.9, -2.9, 1e12, kNan}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return std::fabs(a) < 2147483648.0 ? std::trunc(a) : INT_MIN; }},
    {"BoolToFloat", "bool a, b; float y;", "y = a;", DSP_BOOL, DSP_BOOL, DSP_FLOAT, {1, 0, 1, 0}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a; }},
    {"BoolToInt", "bool a, b; int y;", "y = a;", DSP_BOOL, DSP_BOOL, DSP_INT, {0, 1, 1, 0}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a; }},
    {"BoolToDouble", "bool a, b; double y;", "y = a;", DSP_BOOL, DSP_BOOL, DSP_DOUBLE, {1, 1, 0, 1}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a; }},
    {"FloatToBool", "float a, b; bool y;", "y = a;", DSP_FLOAT, DSP_FLOAT, DSP_BOOL, {0, -0.0, kNan, 2}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a != 0 || std::isnan(a) ? 1 : 0; }},
    {"DoubleToBool", "double a, b; bool y;", "y = a;", DSP_DOUBLE, DSP_DOUBLE, DSP_BOOL, {1e-300, 0, -kInf, 0},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return static_cast<float>(a) != 0 ? 1 : 0; }},
    {"BoolNot", "bool a, b, y;", "y = !a;", DSP_BOOL, DSP_BOOL, DSP_BOOL, {1, 0, 1, 0}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a != 0 ? 0 : 1; }},
    {"MixedIntAndDouble", "int a; double b, y;", "y = a + b;", DSP_INT, DSP_DOUBLE, DSP_DOUBLE, {1, -2, 3, 4},
     {0.5, 0.25, -3, 1e20}, [](double a, double b, int) -> double { return a + b; }},
    {"FractionThroughIntCast", "float a, b, y; int k;", "y = a + b; k = y; y = y - k;", DSP_FLOAT, DSP_FLOAT,
     DSP_FLOAT, {0.75, 2.5, -1.25, 7}, {0.5, 0.25, 0, 0.5},
     [](double a, double b, int) -> double {
         float y = static_cast<float>(a) + static_cast<float>(b);
         return y - static_cast<float>(static_cast<int>(y));
     }},
    // Selections.
    {"BroadcastChannel", "float a, b, y;", "y = b; y(2) = a;", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {1, 2, 3, 4},
     {5, 6, 7, 8}, [](double, double, int) -> double { return 3; }},
    {"SelectiveLanes", "float a, b, y;", "y = b; y{1,3} = a;", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {1, 2, 3, 4},
     {5, 6, 7, 8}, [](double a, double b, int lane) -> double { return lane % 2 ? a : b; }},
    {"SelectiveLanesOfChannel", "float a, b, y;", "y = b; y{0,3}(1) = a + b;", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT,
     {1, 2, 3, 4}, {5, 6, 7, 8}, [](double, double b, int lane) -> double { return lane == 0 || lane == 3 ? 8 : b; }},
    {"OperandMaskAndChannel", "float a, b, y;", "y = a{0,2} + b(3);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT,
     {1, 2, 3, 4}, {5, 6, 7, 8}, [](double a, double, int lane) -> double { return (lane % 2 ? 0 : a) + 8; }},
    {"DoubleBroadcast", "double a, b, y;", "y = b; y(1) = a;", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE, {1, 2, 3, 4},
     {5, 6, 7, 8}, [](double, double, int) -> double { return 2; }},
    {"DoubleSelectiveLanes", "double a, b, y;", "y = b; y{0,2} = a + b;", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE,
     {1, 2, 3, 4}, {5, 6, 7, 8}, [](double a, double b, int lane) -> double { return lane % 2 ? b : a + b; }},
    {"DoubleOperandMask", "double a, b, y;", "y = a{1,2} + b(0);", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE,
     {1, 2, 3, 4}, {5, 6, 7, 8}, [](double a, double, int lane) -> double { return (lane == 1 || lane == 2 ? a : 0) + 5; }},
};

class DspRun : public ::testing::TestWithParam<SRunCase> {};

TEST_P(DspRun, LanesMatchCpp)
{
    const SRunCase& c = GetParam();
    CString source = CString(c.pszDeclarations) + " " + c.pszStatement;
    CDspRunner runner;
    ASSERT_TRUE(runner.Build(source)) << runner.m_text.GetString();
    for (int i = 0; i < 4; ++i) {
        WriteLane(runner.Lanes("a"), c.aType, i, c.a[i]);
        WriteLane(runner.Lanes("b"), c.bType, i, c.b[i]);
    }
    ASSERT_TRUE(runner.Run()) << runner.m_text.GetString();
    for (int i = 0; i < 4; ++i) {
        double expected = c.expected(c.a[i], c.b[i], i);
        double actual = ReadLane(runner.Lanes("y"), c.yType, i);
        EXPECT_TRUE(SameLane(expected, actual, c.yType))
            << "lane " << i << ": expected " << expected << ", got " << actual << "\n" << runner.m_text.GetString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DspRun, ::testing::ValuesIn(kOperatorCases),
                         [](const ::testing::TestParamInfo<SRunCase>& info) { return info.param.pszName; });

// Arrays: element k, lane l holds 10k + l; x gives a per-lane index, v a per-lane value.
struct SArrayCase {
    const char* pszName;
    const char* pszSource;   // declares buf[4], x, v, y
    int elementType;
    double x[4];
    // Expected y lane, or the expected buf element after the statement (k, lane).
    std::function<double(const double* x, int lane)> expectedY;
    std::function<double(const double* x, int k, int lane)> expectedBuf;
};

int Clamp(double index)
{
    if (std::isnan(index) || index < 0)
        return 0;
    return index > 3 ? 3 : static_cast<int>(index);
}

const SArrayCase kArrayCases[] = {
    {"ReadComputedIndex", "float buf[4], x, v, y; y = buf[x];", DSP_FLOAT, {0, 2.7, -5, kNan},
     [](const double* x, int lane) -> double { return 10 * Clamp(x[lane]) + lane; }, nullptr},
    {"ReadComputedIndexBroadcast", "float buf[4], x, v, y; y = v; y(1) = buf[x];", DSP_FLOAT, {0, 9, 1, 2},
     [](const double* x, int) -> double { return 10 * Clamp(x[1]) + 1; }, nullptr},
    {"ReadConstantIndex", "float buf[4], x, v, y; y = buf[7] + buf[-1](2);", DSP_FLOAT, {0, 0, 0, 0},
     [](const double*, int lane) -> double { return 30 + lane + 2; }, nullptr},
    {"DoubleReadComputedIndex", "double buf[4], v, y; float x; y = buf[x];", DSP_DOUBLE, {3, 1.5, 0, 100},
     [](const double* x, int lane) -> double { return 10 * Clamp(x[lane]) + lane; }, nullptr},
    {"WriteComputedIndex", "float buf[4], x, v, y; v = 0.5; buf[x] = v;", DSP_FLOAT, {1, 1, 3, -2}, nullptr,
     [](const double* x, int k, int lane) -> double { return Clamp(x[lane]) == k ? 0.5 : 10 * k + lane; }},
    {"CompoundWriteComputedIndex", "float buf[4], x, v, y; v = 100; buf[x]{0,1} += v;", DSP_FLOAT, {2, 3, 3, 3},
     nullptr, [](const double* x, int k, int lane) -> double {
         return lane < 2 && Clamp(x[lane]) == k ? 10 * k + lane + 100 : 10 * k + lane;
     }},
    {"DoubleWriteComputedIndex", "double buf[4], v, y; float x; v = 0.25; buf[x] = v;", DSP_DOUBLE, {0, 2, 2, 9},
     nullptr, [](const double* x, int k, int lane) -> double { return Clamp(x[lane]) == k ? 0.25 : 10 * k + lane; }},
    {"WriteConstantIndex", "float buf[4], x, v, y; v = 0.5; buf[2](3) = v + 1;", DSP_FLOAT, {0, 0, 0, 0}, nullptr,
     [](const double*, int k, int lane) -> double { return k == 2 ? 1.5 : 10 * k + lane; }},
};

class DspRunArray : public ::testing::TestWithParam<SArrayCase> {};

TEST_P(DspRunArray, ElementsMatchCpp)
{
    const SArrayCase& c = GetParam();
    CDspRunner runner;
    ASSERT_TRUE(runner.Build(c.pszSource)) << runner.m_text.GetString();
    const int laneSize = c.elementType == DSP_DOUBLE ? 8 : 4;
    for (int k = 0; k < 4; ++k)
        for (int lane = 0; lane < 4; ++lane)
            WriteLane(runner.Lanes("buf") + 4 * laneSize * k, c.elementType, lane, 10 * k + lane);
    for (int lane = 0; lane < 4; ++lane)
        WriteLane(runner.Lanes("x"), DSP_FLOAT, lane, c.x[lane]);
    ASSERT_TRUE(runner.Run()) << runner.m_text.GetString();
    for (int lane = 0; lane < 4; ++lane) {
        if (c.expectedY) {
            EXPECT_EQ(c.expectedY(c.x, lane), ReadLane(runner.Lanes("y"), c.elementType, lane)) << "lane " << lane;
        }
        for (int k = 0; c.expectedBuf && k < 4; ++k)
            EXPECT_EQ(c.expectedBuf(c.x, k, lane),
                      ReadLane(runner.Lanes("buf") + 4 * laneSize * k, c.elementType, lane))
                << "element " << k << " lane " << lane;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DspRunArray, ::testing::ValuesIn(kArrayCases),
                         [](const ::testing::TestParamInfo<SArrayCase>& info) { return info.param.pszName; });

}  // namespace
