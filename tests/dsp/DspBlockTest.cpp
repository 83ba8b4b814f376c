// Hop, loop and stage blocks and the conditional operator: the exact assembler text, and the
// assembled code run sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/DspTranslator.h"
#include "tests/dsp/DspRunner.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

const SDspGoldenCase kBlockGoldenCases[] = {
    {"HopTestsLowBitsAndJumpsOver", "float a, b; hop(2) { a = b; }",
     "float a, b;\r\n\r\n// Hop {\r\ntest ecx,1;\r\njnz hop16;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,b;\r\nmovaps a,xmm0;\r\nhop16:\r\n// } Hop\r\n"},
    {"HopLabelIsOffsetOfSize", "float a, b; a = b; hop(16) { a = b; }",
     "float a, b;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,b;\r\nmovaps a,xmm0;\r\n\r\n// Hop {\r\ntest ecx,15;\r\njnz hop23;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,b;\r\nmovaps a,xmm0;\r\nhop23:\r\n// } Hop\r\n"},
    {"LoopOfOneWritesNoLoopCode", "float a; loop(1) { a = a + 1; }",
     "float a, _F_1=1;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'a'\r\nmovaps a,xmm0;\r\n"},
    {"LoopCountWrittenAsInSource", "float a; loop(0x10) { a = a + 1; }",
     "float a, _F_1=1;\r\n\r\n// Loop (0x10) {\r\npush eax;\r\nmov eax,0x10;\r\nloop20:\r\npush eax;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'a'\r\nmovaps a,xmm0;\r\npop eax;\r\ndec eax;\r\njg loop20; \r\npop eax;\r\n// } Loop\r\n"},
    {"LoopOverFloatVariable", "float a, n; loop(n) { a = a + 1; }",
     "float a, n, _f_tmp, _F_32768=32768, _F_1=1;\r\n\r\n// Loop (using term) {\r\npush eax;\r\nmovaps xmm0,n;\r\nminps xmm0,_F_32768;\r\nmovaps _f_tmp,xmm0;\r\nfld _f_tmp[0]; fistp _f_tmp[0];\r\nmov eax,_f_tmp[0];\r\nloop20:\r\npush eax;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'a'\r\nmovaps a,xmm0;\r\npop eax;\r\ndec eax;\r\njg loop20; \r\npop eax;\r\n// } Loop\r\n"},
    {"LoopOverRegisterTerm", "float a, n; loop(n + 1) { a = a + 1; }",
     "float a, n, _F_1=1, _f_tmp, _F_32768=32768;\r\n\r\n// '+' Operator\r\nmovaps xmm0,n;\r\naddps xmm0,_F_1;\r\n\r\n// Loop (using term) {\r\npush eax;\r\nminps xmm0,_F_32768;\r\nmovaps _f_tmp,xmm0;\r\nfld _f_tmp[0]; fistp _f_tmp[0];\r\nmov eax,_f_tmp[0];\r\nloop24:\r\npush eax;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'a'\r\nmovaps a,xmm0;\r\npop eax;\r\ndec eax;\r\njg loop24; \r\npop eax;\r\n// } Loop\r\n"},
    {"LoopOverConstantTerm", "float a; loop(0) { a = a + 1; }",
     "float a, _f_tmp, _F_0=0, _F_32768=32768, _F_1=1;\r\n\r\n// Loop (using term) {\r\npush eax;\r\nmovaps xmm0,_F_0;\r\nminps xmm0,_F_32768;\r\nmovaps _f_tmp,xmm0;\r\nfld _f_tmp[0]; fistp _f_tmp[0];\r\nmov eax,_f_tmp[0];\r\nloop17:\r\npush eax;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'a'\r\nmovaps a,xmm0;\r\npop eax;\r\ndec eax;\r\njg loop17; \r\npop eax;\r\n// } Loop\r\n"},
    {"HopInsideLoopClosesFirst", "float a; loop(2) { hop(4) { a = a + 1; } }",
     "float a, _F_1=1;\r\n\r\n// Loop (2) {\r\npush eax;\r\nmov eax,2;\r\nloop17:\r\npush eax;\r\n\r\n// Hop {\r\ntest ecx,3;\r\njnz hop23;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'a'\r\nmovaps a,xmm0;\r\nhop23:\r\n// } Hop\r\npop eax;\r\ndec eax;\r\njg loop17; \r\npop eax;\r\n// } Loop\r\n"},
    {"StageBlockSwitchesAndReturns", "float a, b; stage(0) { a = 1; } b = 2;",
     "float a, b, _F_1=1, _F_2=2;\r\nstage0;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,_F_1;\r\nmovaps a,xmm0;\r\nstage2;\r\n\r\n// Assignment to 'b'\r\nmovaps xmm0,_F_2;\r\nmovaps b,xmm0;\r\n"},
    {"StageOfCurrentStageWritesNothing", "float a; stage(2) { a = 1; }",
     "float a, _F_1=1;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,_F_1;\r\nmovaps a,xmm0;\r\n"},
    {"StageBlockAtEndNotFollowed", "float a, b; a = 1; stage(3) { b = 2; a = 3; }",
     "float a, b, _F_1=1, _F_2=2, _F_3=3;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,_F_1;\r\nmovaps a,xmm0;\r\nstage3;\r\n\r\n// Assignment to 'b'\r\nmovaps xmm0,_F_2;\r\nmovaps b,xmm0;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,_F_3;\r\nmovaps a,xmm0;\r\n"},
    {"StageBeforeHopBlock", "float a; stage(1) { hop(2) { a = 1; } }",
     "float a, _F_1=1;\r\nstage1;\r\n\r\n// Hop {\r\ntest ecx,1;\r\njnz hop24;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,_F_1;\r\nmovaps a,xmm0;\r\nhop24:\r\n// } Hop\r\n"},
    {"ConditionalConstantValuesUseTargetType", "float x, c; x = c ? 1 : 0;",
     "float x, c, _F_0=0, _F_1=1, _F_0XFFFFFFFF=0xffffffff;\r\n\r\n// Conditional\r\nmovaps xmm0,c;\r\ncmpeqps xmm0,_ZERO;\r\nmovaps xmm1,xmm0;\r\nxorps xmm0,_F_0XFFFFFFFF;\r\nandps xmm0,_F_1;\r\nandps xmm1,_F_0;\r\norps xmm1,xmm0;\r\n\r\n// Assignment to 'x'\r\nmovaps x,xmm1;\r\n"},
    {"ConditionalDoubleVariables", "double x, a, b, c; x = c ? a : b;",
     "double x, a, b, c, _D_0XFFFFFFFFFFFFFFFF=0xffffffffffffffff;\r\n\r\n// Conditional\r\nmovapd xmm0,c;\r\nmovapd xmm1,c[2];\r\ncmpeqpd xmm0,_DZERO;\r\ncmpeqpd xmm1,_DZERO[2];\r\nmovapd xmm2,xmm0;\r\nmovapd xmm3,xmm1;\r\nxorpd xmm0,_D_0XFFFFFFFFFFFFFFFF;\r\nxorpd xmm1,_D_0XFFFFFFFFFFFFFFFF[2];\r\nandpd xmm0,a;\r\nandpd xmm1,a[2];\r\nandpd xmm2,b;\r\nandpd xmm3,b[2];\r\norpd xmm2,xmm0;\r\norpd xmm3,xmm1;\r\n\r\n// Assignment to 'x'\r\nmovaps x,xmm2;\r\nmovaps x[2],xmm3;\r\n"},
    {"ConditionalRegisterCondition", "float x, a, b; x = (a < b) ? a : b;",
     "float x, a, b, _F_0XFFFFFFFF=0xffffffff;\r\n\r\n// Comparison\r\nmovaps xmm0,a;\r\ncmpps xmm0,b,1;\r\n\r\n// Conditional\r\ncmpeqps xmm0,_ZERO;\r\nmovaps xmm1,_F_0XFFFFFFFF;\r\nxorps xmm1,xmm0;\r\nandps xmm1,a;\r\nandps xmm0,b;\r\norps xmm0,xmm1;\r\n\r\n// Assignment to 'x'\r\nmovaps x,xmm0;\r\n"},
    {"ConditionalRegisterFalseValue", "float x, a, b, c; x = c ? a : (a + b);",
     "float x, a, b, c, _F_0XFFFFFFFF=0xffffffff;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// Conditional\r\nmovaps xmm1,c;\r\ncmpeqps xmm1,_ZERO;\r\nandps xmm0,xmm1;\r\nxorps xmm1,_F_0XFFFFFFFF;\r\nandps xmm1,a;\r\norps xmm0,xmm1;\r\n\r\n// Assignment to 'x'\r\nmovaps x,xmm0;\r\n"},
    {"ConditionalIntValuesBitwiseCondition", "int x, a, b; float c; x = c ? a : b;",
     "int x, a, b;\r\nfloat c;\r\nint _I_0XFFFFFFFF=0xffffffff;\r\n\r\n// Conditional\r\nmovaps xmm0,c;\r\npcmpeqd xmm0,_ZERO;\r\nmovaps xmm1,xmm0;\r\npxor xmm0,_I_0XFFFFFFFF;\r\npand xmm0,a;\r\npand xmm1,b;\r\npor xmm1,xmm0;\r\n\r\n// Assignment to 'x'\r\nmovaps x,xmm1;\r\n"},
    {"ConditionalConstantConditionFolds", "float x, a, b; x = 1 ? a : b;",
     "float x, a, b;\r\n\r\n// Conditional -> optimized out\r\n// Assignment to 'x'\r\nmovaps xmm0,a;\r\nmovaps x,xmm0;\r\n"},
};

class DspBlockGolden : public ::testing::TestWithParam<SDspGoldenCase> {};

TEST_P(DspBlockGolden, WholeText) { ExpectGolden(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DspBlockGolden, ::testing::ValuesIn(kBlockGoldenCases),
                         [](const ::testing::TestParamInfo<SDspGoldenCase>& info) { return info.param.pszName; });

// A hop block's statements run on the samples whose counter is a multiple of the hop size.
struct SHopCase {
    const char* pszName;
    const char* pszSource;   // counts the runs in n
    int hopSize;
    int runsPerHop;
};

const SHopCase kHopCases[] = {
    {"Hop2", "float n; hop(2) { n = n + 1; }", 2, 1},
    {"Hop16", "float n; hop(16) { n = n + 1; }", 16, 1},
    {"Hop64InsideLoopOfOne", "float n; loop(1) { hop(64) { n = n + 1; } }", 64, 1},
    {"LoopInsideHop", "float n; hop(8) { loop(3) { n = n + 1; } }", 8, 3},
    {"NestedHops", "float n; hop(4) { hop(8) { n = n + 1; } }", 8, 1},
};

class DspHopRun : public ::testing::TestWithParam<SHopCase> {};

TEST_P(DspHopRun, RunsOnceEveryHopSizeSamples)
{
    const SHopCase& c = GetParam();
    CDspRunner runner;
    ASSERT_TRUE(runner.Build(c.pszSource)) << runner.m_text.GetString();
    double previous = 0;
    for (long long counter = 0; counter < 200; ++counter) {
        ASSERT_TRUE(runner.Run(counter));
        const double n = ReadLane(runner.Lanes("n"), DSP_FLOAT, 0);
        EXPECT_EQ(counter % c.hopSize == 0 ? previous + c.runsPerHop : previous, n) << "sample " << counter;
        previous = n;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DspHopRun, ::testing::ValuesIn(kHopCases),
                         [](const ::testing::TestParamInfo<SHopCase>& info) { return info.param.pszName; });

// Runs per sample of a loop block; "n" is the loop's term where the text has one.
struct SLoopCase {
    const char* pszName;
    const char* pszSource;   // counts the runs in k
    double n;
    double expectedRuns;
};

const SLoopCase kLoopCases[] = {
    {"CountFour", "float k, n; loop(4) { k = k + 1; }", 0, 4},
    {"CountOne", "float k, n; loop(1) { k = k + 1; }", 0, 1},
    {"HexCount", "float k, n; loop(0x10) { k = k + 1; }", 0, 16},
    {"NestedMultiply", "float k, n; loop(3) { loop(5) { k = k + 1; } }", 0, 15},
    {"TermThree", "float k, n; loop(n) { k = k + 1; }", 3, 3},
    {"TermRoundsToNearest", "float k, n; loop(n) { k = k + 1; }", 2.6, 3},
    {"TermZeroRunsOnce", "float k, n; loop(n) { k = k + 1; }", 0, 1},
    {"TermNegativeRunsOnce", "float k, n; loop(n) { k = k + 1; }", -7, 1},
    {"TermCappedAt32768", "float k, n; loop(n) { k = k + 1; }", 1e9, 32768},
    {"TermNanTakesCap", "float k, n; loop(n) { k = k + 1; }", kNan, 32768},
    {"TermExpression", "float k, n; loop(n * 2) { k = k + 1; }", 3, 6},
    {"ConstantTermZeroRunsOnce", "float k, n; loop(0) { k = k + 1; }", 0, 1},
    // The statements may change eax, ecx and edx freely: the counter lives on the stack.
    {"BodyUsesGeneralRegisters", "int k, d; float n; loop(4) { d = k * 3; k = k + 1; d = k / 1; }", 0, 4},
};

class DspLoopRun : public ::testing::TestWithParam<SLoopCase> {};

TEST_P(DspLoopRun, RunsCountTimesPerSample)
{
    const SLoopCase& c = GetParam();
    CDspRunner runner;
    ASSERT_TRUE(runner.Build(c.pszSource)) << runner.m_text.GetString();
    const bool bIntCounter = CString(c.pszSource).Left(3) == "int";
    WriteLane(runner.Lanes("n"), DSP_FLOAT, 0, c.n);
    for (int sample = 1; sample <= 2; ++sample) {
        ASSERT_TRUE(runner.Run(sample));
        EXPECT_EQ(c.expectedRuns * sample, ReadLane(runner.Lanes("k"), bIntCounter ? DSP_INT : DSP_FLOAT, 0))
            << runner.m_text.GetString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DspLoopRun, ::testing::ValuesIn(kLoopCases),
                         [](const ::testing::TestParamInfo<SLoopCase>& info) { return info.param.pszName; });

TEST(DspStageRun, StageZeroCodeRunsOnlyAtStart)
{
    CDspRunner runner;
    ASSERT_TRUE(runner.Build("float a, b; stage(0) { a = a + 1; } b = b + 1;")) << runner.m_text.GetString();
    ASSERT_TRUE(runner.RunStart());
    for (int sample = 0; sample < 3; ++sample)
        ASSERT_TRUE(runner.Run(sample));
    EXPECT_EQ(1, ReadLane(runner.Lanes("a"), DSP_FLOAT, 0));
    EXPECT_EQ(3, ReadLane(runner.Lanes("b"), DSP_FLOAT, 0));
}

// Each lane of y is a's lane where c's lane is not zero, else b's.
const SDspLaneCase kConditionalCases[] = {
    // -0.0 compares equal to zero, NaN does not.
    {"FloatVariables", "float a, b, c, y; c = b - a; y = c ? a : b;", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT,
     {1, 2, 3, 4}, {1, 5, 3, 8}, [](double a, double b, int) { return a != b ? a : b; }},
    {"FloatConditionLanes", "float a, b, y; y = a ? 10 : 20;", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT,
     {0.0, -0.0, kNan, -3}, {0, 0, 0, 0}, [](double a, double, int) { return a != 0 || std::isnan(a) ? 10 : 20; }},
    {"ComparisonCondition", "float a, b, y; y = (a < b) ? a : b;", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT,
     {1, 7, -2, 5}, {3, 2, -1, 5}, [](double a, double b, int) { return a < b ? a : b; }},
    {"RegisterFalseValue", "float a, b, y; y = a ? b : (a + b);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT,
     {0, 1, 0, -2}, {5, 6, 7, 8}, [](double a, double b, int) { return a != 0 ? b : a + b; }},
    {"IntValues", "int a, b, y; float c; c = 0; c{1,3} = 1; y = c ? a : b;", DSP_INT, DSP_INT, DSP_INT,
     {1, -2, 3, -4}, {10, 20, 30, 40}, [](double a, double b, int lane) { return lane % 2 ? a : b; }},
    {"DoubleValues", "double a, b, c, y; c = a - 1; y = c ? a : b;", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE,
     {1, 2, 1, 1e300}, {0.5, 0.25, -0.0, 3}, [](double a, double b, int) { return a - 1 != 0 ? a : b; }},
    // With int values the float condition is tested bit by bit: -0.0 counts as true.
    {"ConstantValuesTakeTargetType", "float a, b; int y; y = a ? 3 : -2;", DSP_FLOAT, DSP_FLOAT, DSP_INT,
     {0, 1, -0.0, kNan}, {0, 0, 0, 0},
     [](double a, double, int) { return a != 0 || std::isnan(a) || std::signbit(a) ? 3 : -2; }},
    {"FloatConditionDoubleValues", "float a; double b, y; y = a ? b : 0.5;", DSP_FLOAT, DSP_DOUBLE, DSP_DOUBLE,
     {0, 1, -0.0, kNan}, {7, 8, 9, 10}, [](double a, double b, int) { return a != 0 || std::isnan(a) ? b : 0.5; }},
    // Nested double conditionals hold more registers than there are: operands spill to temporaries.
    {"NestedDoubleConditionals",
     "double a, b, y; y = (a+b) ? ((a-b) ? (a*b) : (a/b)) : ((a+1) ? (b+1) : max(a+b, min(a-b, a*b)));", DSP_DOUBLE,
     DSP_DOUBLE, DSP_DOUBLE, {1.5, 2, -3, -1}, {0.5, 2, 3, 1},
     [](double a, double b, int) { return a + b != 0 ? (a - b != 0 ? a * b : a / b) : (a + 1 != 0 ? b + 1 : 0); }},
    {"BoolCondition", "bool a; float b, y; y = a ? 1.5 : b;", DSP_BOOL, DSP_FLOAT, DSP_FLOAT, {1, 0, 0, 1},
     {2, 3, 4, 5}, [](double a, double b, int) { return a != 0 ? 1.5 : b; }},
};

class DspConditionalRun : public ::testing::TestWithParam<SDspLaneCase> {};

TEST_P(DspConditionalRun, SelectsLaneByLane) { ExpectLanes(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DspConditionalRun, ::testing::ValuesIn(kConditionalCases),
                         [](const ::testing::TestParamInfo<SDspLaneCase>& info) { return info.param.pszName; });

}  // namespace
