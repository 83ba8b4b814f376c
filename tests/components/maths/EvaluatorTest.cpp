// The expression evaluator: values of valid texts, texts that fail, partial lists after a failure,
// variables bound by address, folding of constant sub-expressions and the nesting bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "components/maths/Evaluator.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ValueCase {
    const char* text;
    double value;
};

// Exact results unless noted; the table checks with a relative tolerance of 1e-12.
const ValueCase kValueCases[] = {
    // precedence and associativity
    {"1+2*3", 7},
    {"(1+2)*3", 9},
    {"10-4-3", 3},
    {"64/4/2", 8},
    {"2^3^2", 64},
    {"-2^2", 4},
    {"2^-1", 0.5},
    {"--3", 3},
    {"+-+3", -3},
    {"2*-3", -6},
    {"2+3*4^2", 50},
    {"10%3", 1},
    {"-7%3", -1},
    {"7.5%2", 1.5},
    {"1/0", kInf},
    {"-1/0", -kInf},
    // spacing
    {"  1 +  2 ", 3},
    {"( 1 + 2 ) * 3", 9},
    {"sin (0)", 0},
    {"max( 1 , 2 )", 2},
    // numbers, scale suffixes and based integers
    {"2k", 2000},
    {"1.5 M", 1500000},
    {"3m", 0.003},
    {"2E3", 2000},
    {"2e-3", 0.002},
    {"2E", 2e18},
    {".5", 0.5},
    {"5.", 5},
    {"7n", 7e-9},
    {"1p+1f", 1e-12 + 1e-15},
    {"3a", 3e-18},
    {"1G/1T*1P", 1e12},
    {"2k+1", 2001},
    {"0x1F", 31},
    {"0xff", 255},
    {"$ff", 255},
    {"$FF+1", 256},
    {"0b101", 5},
    {"0o17", 15},
    {"0x10+1", 17},
    {"0xFFFFFFFFFFFFFFFFFF", 18446744073709551615.0},
    // names, constants, functions
    {"pi", kPi},
    {"PI", kPi},
    {"Pi/2", kPi / 2},
    {"e", 2.718281828459045},
    {"SIN(0)", 0},
    {"hypot(3,4)", 5},
    {"log(2,8)", 3},
    {"atan2(1,1)", kPi / 4},
    {"round(-2.5)", -3},
    {"round(2.5)", 3},
    {"trunc(-2.7)", -2},
    {"int(-2.7)", -2},
    {"ceil(-2.5)", -2},
    {"floor(-2.5)", -3},
    {"sign(-3)", -1},
    {"sign(0)", 0},
    {"sign(4)", 1},
    {"abs(-4)", 4},
    {"sqrt(16)", 4},
    {"pow(2,10)", 1024},
    {"exp(0)", 1},
    {"ln(e)", 1},
    {"log2(8)", 3},
    {"log10(1000)", 3},
    {"deg(pi)", 180},
    {"rad(180)", kPi},
    {"cos(0)+tan(0)+sinh(0)+cosh(0)+tanh(0)", 2},
    {"asin(1)", kPi / 2},
    {"acos(1)", 0},
    {"atan(1)", kPi / 4},
    {"min(3,2)", 2},
    {"max(3,2)", 3},
    {"min(2,max(5,-1))*3", 6},
    {"ln(0)", -kInf},
};

TEST(EvaluatorTest, ValidTextsGiveTheirValues)
{
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.text);
        MathEvaluator evaluator(false);
        ASSERT_TRUE(evaluator.compileExpression(c.text));
        double result = 12345;
        ASSERT_TRUE(evaluator.evaluate(result));
        if (std::isinf(c.value))
            EXPECT_EQ(result, c.value);
        else
            EXPECT_NEAR(result, c.value, std::fabs(c.value) * 1e-12 + 1e-300);
        // A second run over the folded list gives the same value.
        double again = 0;
        ASSERT_TRUE(evaluator.evaluate(again));
        EXPECT_TRUE(again == result || (std::isnan(again) && std::isnan(result)));
    }
}

TEST(EvaluatorTest, MicroSignIsAScaleSuffixInEightBitAndUtf8Text)
{
    for (const char* text : {"4\xB5", "4\xC2\xB5", "4 \xB5"}) {
        MathEvaluator evaluator(false);
        ASSERT_TRUE(evaluator.compileExpression(text)) << text;
        double result = 0;
        ASSERT_TRUE(evaluator.evaluate(result));
        EXPECT_NEAR(result, 4e-6, 1e-20);
    }
}

TEST(EvaluatorTest, DomainErrorsGiveNaN)
{
    for (const char* text : {"5%0", "sqrt(-1)", "ln(-1)", "0/0", "asin(2)"}) {
        MathEvaluator evaluator(false);
        ASSERT_TRUE(evaluator.compileExpression(text)) << text;
        double result = 0;
        ASSERT_TRUE(evaluator.evaluate(result));
        EXPECT_TRUE(std::isnan(result)) << text;
    }
}

// Texts that fail, with the flag that lets unknown names become variables on and off.
TEST(EvaluatorTest, MalformedTextsFailToCompile)
{
    const char* const texts[] = {
        "", "   ", "\t1", "1\t", "1+", "*2", "2x", "2e", "(1+2", "1+2)", "()", "sin()", "foo(1)",
        "pi(2)", "max(1,2,3)", "max(1)", "hypot(3)", "0X1F", "0x10 + 1", "2k + 1", "2k ", "0x10 ", "1,2",
        ".", "1..2", "$", "0x", "0b2", "3 4", "a b", "1 +\n2", "#", "\xB5", "1 ^ ", "sin(0)(1)",
    };
    for (bool autoCreate : {false, true}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + (autoCreate ? " (variables)" : ""));
            MathEvaluator evaluator(autoCreate);
            EXPECT_FALSE(evaluator.compileExpression(text));
        }
    }
}

// What stays in the list after a failure is evaluated as it stands.
TEST(EvaluatorTest, AFailedCompilationKeepsTheItemsBeforeTheError)
{
    const ValueCase cases[] = {
        {"1+", 1}, {"2*3+", 6}, {"max(4,5", 5}, {"7 8", 7}, {"(2+3", 5}, {"2x", 2}, {"0x10 + 1", 16},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        MathEvaluator evaluator(false);
        EXPECT_FALSE(evaluator.compileExpression(c.text));
        double result = 0;
        ASSERT_TRUE(evaluator.evaluate(result));
        EXPECT_EQ(result, c.value);
    }
    MathEvaluator evaluator(false);
    EXPECT_FALSE(evaluator.compileExpression(""));
    double untouched = 42;
    EXPECT_FALSE(evaluator.evaluate(untouched));
    EXPECT_EQ(untouched, 42);
}

TEST(EvaluatorTest, UnknownNamesBecomeVariablesOnlyWhenAsked)
{
    MathEvaluator strict(false);
    EXPECT_FALSE(strict.compileExpression("x+1"));
    EXPECT_FALSE(strict.compileExpression("sin"));
    EXPECT_EQ(strict.getVariableCount(), 0);

    MathEvaluator evaluator(true);
    ASSERT_TRUE(evaluator.compileExpression("Speed*2 + pi*0 + E*0 + _a1"));
    EXPECT_EQ(evaluator.getVariableNames(), (std::vector<std::string>{"_a1", "speed"}));
    double result = -1;
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(result, 0);   // variables start at 0
    double* pSpeed = evaluator.findVariable("SPEED");
    ASSERT_NE(pSpeed, nullptr);
    EXPECT_EQ(pSpeed, evaluator.findVariable("speed"));
    EXPECT_EQ(evaluator.findVariable("pi"), nullptr);
    EXPECT_EQ(evaluator.findVariable("e"), nullptr);
    *pSpeed = 1.5;
    *evaluator.findVariable("_a1") = 10;
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(result, 13);

    // A function name without parentheses is a name like any other.
    ASSERT_TRUE(evaluator.compileExpression("sin"));
    EXPECT_NE(evaluator.findVariable("sin"), nullptr);
    evaluator.clearVariables();
    ASSERT_TRUE(evaluator.compileExpression("Speed*2 + _a1"));
    *evaluator.findVariable("speed") = 1.5;

    // A compilation adds to the table; clearing empties it.
    ASSERT_TRUE(evaluator.compileExpression("y"));
    EXPECT_EQ(evaluator.getVariableCount(), 3);
    ASSERT_TRUE(evaluator.compileExpression("speed"));
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(result, 1.5);   // the value survives the new compilation
    evaluator.clearVariables();
    EXPECT_EQ(evaluator.getVariableCount(), 0);
    EXPECT_EQ(evaluator.findVariable("speed"), nullptr);
}

TEST(EvaluatorTest, FoldingLeavesOnlyTheVariablePartsAndVariablesStayLive)
{
    MathEvaluator evaluator(true);
    ASSERT_TRUE(evaluator.compileExpression("2*x+sin(pi/2)"));
    EXPECT_EQ(evaluator.getItemListSize(), 8);
    EXPECT_FALSE(evaluator.isFolded());
    double result = 0;
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(evaluator.isFolded());
    ASSERT_EQ(evaluator.getItemListSize(), 5);   // 2, x, *, 1, +
    const auto* pOne = dynamic_cast<const MathEvaluator::StackItemConst*>(evaluator.getItem(3));
    ASSERT_NE(pOne, nullptr);
    EXPECT_EQ(pOne->getValue(), 1);

    ASSERT_TRUE(evaluator.compileExpression("sin(pi/2)*x"));
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(evaluator.getItemListSize(), 3);
    *evaluator.findVariable("x") = 4;
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(result, 4);
    *evaluator.findVariable("x") = -2;
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(result, -2);

    // A fully constant text folds to one item; a single item is never folded.
    ASSERT_TRUE(evaluator.compileExpression("-(1+2)*hypot(3,4)"));
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(result, -15);
    EXPECT_EQ(evaluator.getItemListSize(), 1);
    ASSERT_TRUE(evaluator.compileExpression("x"));
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_FALSE(evaluator.isFolded());
}

// Deep nesting is refused rather than run into the end of the stack; shallow nesting still works.
TEST(EvaluatorTest, NestingDeeperThanTheBoundFails)
{
    const int allowed = MathEvaluator::kMaxNesting / 2;
    struct NestCase {
        std::string open, close;
    };
    const NestCase cases[] = {{"(", ")"}, {"-", ""}, {"abs(", ")"}, {"max(1,", ")"}, {"2^(", ")"}};
    for (const NestCase& c : cases) {
        SCOPED_TRACE(c.open);
        std::string shallow;
        for (int i = 0; i < allowed; ++i)
            shallow += c.open;
        shallow += "1";
        for (int i = 0; i < allowed; ++i)
            shallow += c.close;
        MathEvaluator evaluator(false);
        EXPECT_TRUE(evaluator.compileExpression(shallow.c_str()));

        std::string deep;
        for (int i = 0; i < 200000; ++i)
            deep += c.open;
        deep += "1";
        for (int i = 0; i < 200000; ++i)
            deep += c.close;
        EXPECT_FALSE(evaluator.compileExpression(deep.c_str()));
        double result = 0;
        evaluator.evaluate(result);   // whatever stayed must run safely
    }
}

TEST(EvaluatorTest, LongFlatExpressionsNeedNoNesting)
{
    std::string text = "0";
    for (int i = 0; i < 100000; ++i)
        text += "+1";
    MathEvaluator evaluator(false);
    ASSERT_TRUE(evaluator.compileExpression(text.c_str()));
    double result = 0;
    ASSERT_TRUE(evaluator.evaluate(result));
    EXPECT_EQ(result, 100000);
}

TEST(EvaluatorTest, TheSharedTablesHoldTheFunctionsAndConstants)
{
    const auto& functions = MathEvaluator::mathFunctionTable();
    EXPECT_EQ(functions.size(), 29u);
    for (const auto& entry : functions) {
        SCOPED_TRACE(entry.first);
        EXPECT_TRUE(entry.second.pure);
        EXPECT_TRUE(entry.second.argCount == 1 || entry.second.argCount == 2);
    }
    EXPECT_EQ(functions.at("int").pfn, functions.at("trunc").pfn);
    EXPECT_EQ(MathEvaluator::mathConstantTable().at("pi"), kPi);
}

} // namespace
