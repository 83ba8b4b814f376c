// Built-in functions: the exact assembler text of each form, and every function run on a table of
// lanes against the same computation in C++.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dsp/DspTranslator.h"
#include "tests/dsp/DspRunner.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kPi2 = 6.283185307179586;

const SDspGoldenCase kBuiltinGoldenCases[] = {
    {"AbsOfConstantFolds", "float y; y = abs(-2.5);",
     "float y, _F_2P5=2.5;\r\n\r\n// 'Abs' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_2P5;\r\nmovaps y,xmm0;\r\n"},
    {"AbsOfIntBySignMask", "int a, y; y = abs(a);",
     "int a, y;\r\n\r\n// 'Abs' Function\r\nmovaps xmm0,a;\r\nmovaps xmm1,xmm0;\r\npsrad xmm1,32;\r\npxor xmm0,xmm1;\r\npsubd xmm0,xmm1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"AbsOfDoubleReadsBothHalvesOfMask", "double a, y; y = abs(a);",
     "double a, y;\r\n\r\n// 'Abs' Function\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\nandpd xmm0,_DABS;\r\nandpd xmm1,_DABS[2];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"AbsOfFloatRegister", "float a, y; y = abs(a - 1);",
     "float a, y, _F_1=1;\r\n\r\n// '-' Operator\r\nmovaps xmm0,a;\r\nsubps xmm0,_F_1;\r\n\r\n// 'Abs' Function\r\nandps xmm0,_ABS;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"SignOfNegativeConstant", "int y; y = sign(-3);",
     "int y, _I_M1=-1;\r\n\r\n// 'Sign' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_I_M1;\r\nmovaps y,xmm0;\r\n"},
    {"SignOfZeroConstantIsPlusOne", "float y; y = sign(0);",
     "float y, _F_1=1;\r\n\r\n// 'Sign' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_1;\r\nmovaps y,xmm0;\r\n"},
    {"SignOfFloat", "float a, y; y = sign(a);",
     "float a, y, _F_0X80000000=0x80000000, _F_1=1;\r\n\r\n// 'Sign' Function\r\nmovaps xmm0,a;\r\nandps xmm0,_F_0X80000000;\r\norps xmm0,_F_1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"SignOfInt", "int a, y; y = sign(a);",
     "int a, y, _I_1=1;\r\n\r\n// 'Sign' Function\r\nmovaps xmm0,a;\r\npsrad xmm0,31;\r\npor xmm0,_I_1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"SignOfDouble", "double a, y; y = sign(a);",
     "double a, y, _D_0X8000000000000000=0x8000000000000000, _D_1=1;\r\n\r\n// 'Sign' Function\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\nandpd xmm0,_D_0X8000000000000000;\r\nandpd xmm1,_D_0X8000000000000000[2];\r\norpd xmm0,_D_1;\r\norpd xmm1,_D_1[2];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"DenormOfFloat", "float a, y; y = denorm(a);",
     "float a, y;\r\n\r\n// 'Denorm' Function\r\nmovaps xmm0,a;\r\naddps xmm0,_DENORM;\r\nsubps xmm0,_DENORM;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"DenormOfIntWritesNoCode", "int a, y; y = denorm(a);",
     "int a, y;\r\n\r\n// 'Denorm' Function\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,a;\r\nmovaps y,xmm0;\r\n"},
    {"SqrtOfIntConvertsFirst", "int a; float y; y = sqrt(a);",
     "int a;\r\nfloat y;\r\n\r\n// 'Sqrt' Function\r\n// -> Cast operand to float \r\ncvtdq2ps xmm0,a;\r\n\r\nsqrtps xmm0,xmm0;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"SqrtOfDoubleTwoLines", "double a, y; y = sqrt(a);",
     "double a, y;\r\n\r\n// 'Sqrt' Function\r\nsqrtpd xmm0,a;\r\nsqrtpd xmm1,a[2];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"ExpOfVariableFirstLane", "float a, y; y(0) = exp(a);",
     "float a, y, _f_tmp, _f_tmp2, _f_tmp3;\r\nfloat _F_0P5=0.5;\r\n\r\n// 'Exp' Function\r\nmovaps xmm0,_E;\r\nmovaps _f_tmp,xmm0;\r\nmovaps xmm0,a;\r\nmovaps _f_tmp2,xmm0;\r\n\r\n\t// SSE Channel 1\r\n\tfld _f_tmp2[0];\r\n\tfld _f_tmp[0];\r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[0];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp _f_tmp3[0];\r\n\r\nmovaps xmm0,_f_tmp3;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nshufps xmm0,xmm0,0; \r\nmovaps y,xmm0;\r\n"},
    {"ExpOfRegisterWithBroadcastLane", "float a, y; y(2) = exp(a + 1);",
     "float a, y, _F_1=1, _f_tmp, _f_tmp2;\r\nfloat _f_tmp3, _F_0P5=0.5;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,_F_1;\r\n\r\n// 'Exp' Function\r\nmovaps _f_tmp2,xmm0;\r\nmovaps xmm0,_E;\r\nmovaps _f_tmp,xmm0;\r\n\r\n\t// SSE Channel 3\r\n\tfld _f_tmp2[2];\r\n\tfld _f_tmp[2];\r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[2];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp _f_tmp3[2];\r\n\r\nmovaps xmm0,_f_tmp3;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nshufps xmm0,xmm0,170; \r\nmovaps y,xmm0;\r\n"},
    {"ExpOfDoubleConvertsToFloat", "double a; float y; y{0,3} = exp(a);",
     "double a;\r\nfloat y, _f_tmp, _f_tmp2, _f_tmp3, _F_0P5=0.5;\r\n\r\n// 'Exp' Function\r\n// -> Cast operand to float \r\ncvtpd2ps xmm0,a;\r\ncvtpd2ps xmm1,a[2];\r\nshufps xmm0,xmm1,68;\r\n\r\nmovaps _f_tmp2,xmm0;\r\nmovaps xmm0,_E;\r\nmovaps _f_tmp,xmm0;\r\n\r\n\t// SSE Channel 1\r\n\tfld _f_tmp2[0];\r\n\tfld _f_tmp[0];\r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[0];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp _f_tmp3[0];\r\n\r\n\t// SSE Channel 4\r\n\tfld _f_tmp2[3];\r\n\tfld _f_tmp[3];\r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[3];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp _f_tmp3[3];\r\n\r\nmovaps xmm0,_f_tmp3;\r\n\r\n// Broadcast/Selective assignment to float/int 'y'\r\nmovaps _f_tmp,xmm0;\r\npush eax;\r\nmov eax,_f_tmp[0]; mov y[0],eax;\r\nmov eax,_f_tmp[3]; mov y[3],eax;\r\npop eax;\r\n"},
    {"SineOfConstantFolds", "float y; y = sin1(0.25);",
     "float y, _F_1=1;\r\n\r\n// 'Sin' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_1;\r\nmovaps y,xmm0;\r\n"},
    {"CosineOfConstantFolds", "float y; y = cos1(0.5);",
     "float y, _F_M1=-1;\r\n\r\n// 'Cos' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_M1;\r\nmovaps y,xmm0;\r\n"},
    {"SineOfVariable", "float a, y; y = sin1(a);",
     "float a, y, _f_tmp, _F_65536=65536;\r\nint _I_65535=65535;\r\n\r\n// 'Sin' Function\r\nmovaps xmm0,a;\r\nmulps xmm0,_F_65536;\r\ncvttps2dq xmm0,xmm0;\r\npand xmm0,_I_65535;\r\nmovaps _f_tmp,xmm0;\r\npush ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n\tmov ecx,_f_tmp[0]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[0]; \r\n\tmov ecx,_f_tmp[1]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[1]; \r\n\tmov ecx,_f_tmp[2]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[2]; \r\n\tmov ecx,_f_tmp[3]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[3]; \r\n\tpop eax;\r\n\r\nx86_32;\r\n\tmov ecx,_f_tmp[0]; fld [ecx*4+sine]; fstp _f_tmp[0]; \r\n\tmov ecx,_f_tmp[1]; fld [ecx*4+sine]; fstp _f_tmp[1]; \r\n\tmov ecx,_f_tmp[2]; fld [ecx*4+sine]; fstp _f_tmp[2]; \r\n\tmov ecx,_f_tmp[3]; fld [ecx*4+sine]; fstp _f_tmp[3]; \r\n\r\nx86;\r\npop ecx;\r\nmovaps xmm0,_f_tmp;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"CosineOfRegisterWithBroadcastLane", "float a, b, y; y(1) = cos1(a + b);",
     "float a, b, y, _f_tmp, _F_65536=65536;\r\nfloat _F_16384=16384;\r\nint _I_65535=65535;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// 'Cos' Function\r\nmulps xmm0,_F_65536;\r\naddps xmm0,_F_16384;\r\ncvttps2dq xmm0,xmm0;\r\npand xmm0,_I_65535;\r\nmovaps _f_tmp,xmm0;\r\npush ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n\tmov ecx,_f_tmp[1]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[1];\r\n\tpop eax;\r\n\r\nx86_32;\r\n\tmov ecx,_f_tmp[1]; \tfld [ecx*4+sine]; \tfstp _f_tmp[1];\r\n\r\nx86;\r\npop ecx;\r\nmovaps xmm0,_f_tmp;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nshufps xmm0,xmm0,85; \r\nmovaps y,xmm0;\r\n"},
    {"TangentOfVariableReadsItTwice", "float a, y; y = tan1(a);",
     "float a, y, _f_tmp, _F_65536=65536;\r\nint _I_65535=65535;\r\nfloat _F_16384=16384;\r\n\r\n// 'Tan' Function {\r\n\r\n// 'Sin' Function\r\nmovaps xmm0,a;\r\nmulps xmm0,_F_65536;\r\ncvttps2dq xmm0,xmm0;\r\npand xmm0,_I_65535;\r\nmovaps _f_tmp,xmm0;\r\npush ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n\tmov ecx,_f_tmp[0]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[0]; \r\n\tmov ecx,_f_tmp[1]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[1]; \r\n\tmov ecx,_f_tmp[2]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[2]; \r\n\tmov ecx,_f_tmp[3]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[3]; \r\n\tpop eax;\r\n\r\nx86_32;\r\n\tmov ecx,_f_tmp[0]; fld [ecx*4+sine]; fstp _f_tmp[0]; \r\n\tmov ecx,_f_tmp[1]; fld [ecx*4+sine]; fstp _f_tmp[1]; \r\n\tmov ecx,_f_tmp[2]; fld [ecx*4+sine]; fstp _f_tmp[2]; \r\n\tmov ecx,_f_tmp[3]; fld [ecx*4+sine]; fstp _f_tmp[3]; \r\n\r\nx86;\r\npop ecx;\r\nmovaps xmm0,_f_tmp;\r\n\r\n// 'Cos' Function\r\nmovaps xmm1,a;\r\nmulps xmm1,_F_65536;\r\naddps xmm1,_F_16384;\r\ncvttps2dq xmm1,xmm1;\r\npand xmm1,_I_65535;\r\nmovaps _f_tmp,xmm1;\r\npush ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n\tmov ecx,_f_tmp[0]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[0];\r\n\tmov ecx,_f_tmp[1]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[1];\r\n\tmov ecx,_f_tmp[2]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[2];\r\n\tmov ecx,_f_tmp[3]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[3];\r\n\tpop eax;\r\n\r\nx86_32;\r\n\tmov ecx,_f_tmp[0]; \tfld [ecx*4+sine]; \tfstp _f_tmp[0];\r\n\tmov ecx,_f_tmp[1]; \tfld [ecx*4+sine]; \tfstp _f_tmp[1];\r\n\tmov ecx,_f_tmp[2]; \tfld [ecx*4+sine]; \tfstp _f_tmp[2];\r\n\tmov ecx,_f_tmp[3]; \tfld [ecx*4+sine]; \tfstp _f_tmp[3];\r\n\r\nx86;\r\npop ecx;\r\nmovaps xmm1,_f_tmp;\r\n\r\n// '/' Operator\r\ndivps xmm0,xmm1;\r\n// } 'Tan' Function\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"TangentOfRegisterCopiesFirst", "float a, b, y; y = tan1(a + b);",
     "float a, b, y, _f_tmp, _F_65536=65536;\r\nint _I_65535=65535;\r\nfloat _F_16384=16384;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// 'Tan' Function {\r\nmovaps xmm1,xmm0;\r\n\r\n// 'Sin' Function\r\nmulps xmm0,_F_65536;\r\ncvttps2dq xmm0,xmm0;\r\npand xmm0,_I_65535;\r\nmovaps _f_tmp,xmm0;\r\npush ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n\tmov ecx,_f_tmp[0]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[0]; \r\n\tmov ecx,_f_tmp[1]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[1]; \r\n\tmov ecx,_f_tmp[2]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[2]; \r\n\tmov ecx,_f_tmp[3]; mov rax,sine; fld [ecx*4+rax];fstp _f_tmp[3]; \r\n\tpop eax;\r\n\r\nx86_32;\r\n\tmov ecx,_f_tmp[0]; fld [ecx*4+sine]; fstp _f_tmp[0]; \r\n\tmov ecx,_f_tmp[1]; fld [ecx*4+sine]; fstp _f_tmp[1]; \r\n\tmov ecx,_f_tmp[2]; fld [ecx*4+sine]; fstp _f_tmp[2]; \r\n\tmov ecx,_f_tmp[3]; fld [ecx*4+sine]; fstp _f_tmp[3]; \r\n\r\nx86;\r\npop ecx;\r\nmovaps xmm0,_f_tmp;\r\n\r\n// 'Cos' Function\r\nmulps xmm1,_F_65536;\r\naddps xmm1,_F_16384;\r\ncvttps2dq xmm1,xmm1;\r\npand xmm1,_I_65535;\r\nmovaps _f_tmp,xmm1;\r\npush ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n\tmov ecx,_f_tmp[0]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[0];\r\n\tmov ecx,_f_tmp[1]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[1];\r\n\tmov ecx,_f_tmp[2]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[2];\r\n\tmov ecx,_f_tmp[3]; \tmov rax,sine; fld [ecx*4+rax];\tfstp _f_tmp[3];\r\n\tpop eax;\r\n\r\nx86_32;\r\n\tmov ecx,_f_tmp[0]; \tfld [ecx*4+sine]; \tfstp _f_tmp[0];\r\n\tmov ecx,_f_tmp[1]; \tfld [ecx*4+sine]; \tfstp _f_tmp[1];\r\n\tmov ecx,_f_tmp[2]; \tfld [ecx*4+sine]; \tfstp _f_tmp[2];\r\n\tmov ecx,_f_tmp[3]; \tfld [ecx*4+sine]; \tfstp _f_tmp[3];\r\n\r\nx86;\r\npop ecx;\r\nmovaps xmm1,_f_tmp;\r\n\r\n// '/' Operator\r\ndivps xmm0,xmm1;\r\n// } 'Tan' Function\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"RoundOfConstantHalfAwayFromZero", "float y; y = round(2.5);",
     "float y, _F_3=3;\r\n\r\n// 'RndInt' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_3;\r\nmovaps y,xmm0;\r\n"},
    {"RoundOfFloat", "float a; int y; y = round(a);",
     "float a;\r\nint y;\r\n\r\n// 'RndInt' Function\r\ncvtps2dq xmm0,a;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"RndIntOfDouble", "double a; int y; y = rndint(a);",
     "double a;\r\nint y;\r\n\r\n// 'RndInt' Function\r\ncvtpd2dq xmm0,a;\r\ncvtpd2dq xmm1,a[2];\r\nshufps xmm0,xmm1,68;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"RoundOfIntOptimizedOut", "int a, y; y = round(a);",
     "int a, y;\r\n\r\n// 'RndInt' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,a;\r\nmovaps y,xmm0;\r\n"},
    {"IntOfIntOptimizedOut", "int a, y; y = int(a);",
     "int a, y;\r\n\r\n// 'Int' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,a;\r\nmovaps y,xmm0;\r\n"},
    {"TruncOfFloatCasts", "float a; int y; y = trunc(a);",
     "float a;\r\nint y;\r\n\r\n// 'Trunc' Function\r\n// -> Cast operand to int \r\ncvttps2dq xmm0,a;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"FloatOfDouble", "double a; float y; y = float(a);",
     "double a;\r\nfloat y;\r\n\r\n// 'Float' Function\r\n// -> Cast operand to float \r\ncvtpd2ps xmm0,a;\r\ncvtpd2ps xmm1,a[2];\r\nshufps xmm0,xmm1,68;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"DoubleOfInt", "int a; double y; y = double(a);",
     "int a;\r\ndouble y;\r\n\r\n// 'Double' Function\r\n// -> Cast operand to double \r\ncvtdq2pd xmm0,a;\r\ncvtdq2pd xmm1,a[2];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"BoolOfConstantIsAllBits", "float y; y = bool(3.0);",
     "float y, _F_0XFFFFFFFF=0xffffffff;\r\n\r\n// 'Bool' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_0XFFFFFFFF;\r\nmovaps y,xmm0;\r\n"},
    {"BoolOfZeroConstant", "float y; y = bool(0.0);",
     "float y, _F_0=0;\r\n\r\n// 'Bool' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_0;\r\nmovaps y,xmm0;\r\n"},
    {"BoolOfFloatVariable", "float a; bool y; y = bool(a);",
     "float a;\r\nbool y;\r\n\r\n// 'Bool' Function\r\n// -> Cast operand to bool \r\nxorps xmm0,xmm0;\r\ncmpps xmm0,a,4;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
};

class DspBuiltinGolden : public ::testing::TestWithParam<SDspGoldenCase> {};

TEST_P(DspBuiltinGolden, WholeText) { ExpectGolden(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DspBuiltinGolden, ::testing::ValuesIn(kBuiltinGoldenCases),
                         [](const ::testing::TestParamInfo<SDspGoldenCase>& info) { return info.param.pszName; });

float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double DoubleFromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// The predefined denormal guards.
const float kDenorm = FloatFromBits(0x219392EFu);
const double kDoubleDenorm = DoubleFromBits(0x16687E92154EF7ACull);

float F(double v) { return static_cast<float>(v); }

// The sine table has 65,536 points a period and the index is truncated, so sin1 and cos1 are within
// one table step (2 pi / 65536 < 1e-4) of the true value; tan1 divides two such values.
const double kTableStep = 1e-4;
// exp works from the float value of e: within 1e-6 relative for arguments up to 10 in magnitude.
// The logarithms and the x87 results are exact before they are stored as floats.
const double kX87 = 1e-6;

#define FLOAT_FN(name, function, a0, a1, a2, a3, expr, tolerance)                                                  \
    {name, "float a, b, y; y = " function ";", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {a0, a1, a2, a3}, {0, 0, 0, 0},  \
     [](double da, double, int) -> double {                                                                     \
         const float a = F(da);                                                                                 \
         return expr;                                                                                           \
     },                                                                                                         \
     tolerance}

const SDspLaneCase kBuiltinRunCases[] = {
    FLOAT_FN("AbsFloat", "abs(a)", -1.5, 2, -0.0, -1e30, std::fabs(a), 0),
    FLOAT_FN("SignFloat", "sign(a)", 2, -0.5, 0.0, -0.0, F(std::copysign(1.0f, a)), 0),
    FLOAT_FN("DenormFloat", "denorm(a)", 1, -3.5, 1e-30, -1e-35, F((a + kDenorm) - kDenorm), 0),
    FLOAT_FN("SqrtFloat", "sqrt(a)", 4, 2, 0, 1e6, std::sqrt(a), 0),
    FLOAT_FN("ExpFloat", "exp(a)", 0, 1, -2.5, 10, F(std::exp(static_cast<double>(a))), kX87),
    FLOAT_FN("LnFloat", "ln(a)", 1, 2.718281828, 0.001, 1e20, F(std::log(static_cast<double>(a))), kX87),
    FLOAT_FN("Log2Float", "log2(a)", 1, 1024, 0.1, 3, F(std::log2(static_cast<double>(a))), kX87),
    FLOAT_FN("Log10Float", "log10(a)", 1, 1000, 0.5, 7e-5, F(std::log10(static_cast<double>(a))), kX87),
    FLOAT_FN("Sin1Float", "sin1(a)", 0.1, -0.3, 0.75, 2.125, std::sin(kPi2 * a), kTableStep),
    FLOAT_FN("Cos1Float", "cos1(a)", 0.1, -0.3, 0.5, 3.2, std::cos(kPi2 * a), kTableStep),
    FLOAT_FN("Tan1Float", "tan1(a)", 0.1, -0.05, 0.45, 1.02, std::tan(kPi2 * a), 10 * kTableStep),
    FLOAT_FN("Tan1OfRegister", "tan1(a + 0.5)", 0.1, -0.05, 0.45, 1.02, std::tan(kPi2 * (a + 0.5)), 10 * kTableStep),
    FLOAT_FN("Sin1OfRegister", "sin1(a * 2)", 0.1, -0.3, 0.2, 1.1, std::sin(kPi2 * 2 * a), kTableStep),
    // Under the default rounding mode halves go to the even neighbour.
    {"RoundFloat", "float a, b; int y; y = round(a);", DSP_FLOAT, DSP_FLOAT, DSP_INT, {2.5, -1.5, 0.4, 3.6},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::nearbyint(a); }},
    {"RndIntDouble", "double a, b; int y; y = rndint(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_INT, {0.5, -2.5, 1e9, -7.7},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::nearbyint(a); }},
    {"RoundBool", "bool a, b; int y; y = round(a);", DSP_BOOL, DSP_BOOL, DSP_INT, {1, 0, 0, 1}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a; }},
    {"TruncFloat", "float a, b; int y; y = trunc(a);", DSP_FLOAT, DSP_FLOAT, DSP_INT, {1.9, -1.9, -0.4, 1e10},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::fabs(a) < 2147483648.0 ? std::trunc(a) : INT_MIN; }},
    {"IntDouble", "double a, b; int y; y = int(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_INT, {2.9, -2.9, 1e12, kNan},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::fabs(a) < 2147483648.0 ? std::trunc(a) : INT_MIN; }},
    {"FloatOfInt", "int a, b; float y; y = float(a) / 2;", DSP_INT, DSP_INT, DSP_FLOAT, {7, -7, 16777217, 0},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return F(a) / 2.0f; }},
    {"DoubleOfFloat", "float a, b; double y; y = double(a) * 0.1;", DSP_FLOAT, DSP_FLOAT, DSP_DOUBLE,
     {0.1, -3, 1e30, 0}, {0, 0, 0, 0}, [](double a, double, int) -> double { return static_cast<double>(F(a)) * 0.1; }},
    {"BoolOfFloat", "float a, b; bool y; y = bool(a);", DSP_FLOAT, DSP_FLOAT, DSP_BOOL, {0, -0.0, kNan, 2},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return a != 0 || std::isnan(a) ? 1 : 0; }},
    {"AbsInt", "int a, b, y; y = abs(a);", DSP_INT, DSP_INT, DSP_INT, {5, -7, INT_MIN, 0}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a == INT_MIN ? INT_MIN : std::fabs(a); }},
    {"SignInt", "int a, b, y; y = sign(a);", DSP_INT, DSP_INT, DSP_INT, {5, -7, 0, INT_MIN}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a < 0 ? -1 : 1; }},
    {"DenormInt", "int a, b, y; y = denorm(a);", DSP_INT, DSP_INT, DSP_INT, {5, -7, 0, INT_MIN}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a; }},
    {"SqrtInt", "int a, b; float y; y = sqrt(a);", DSP_INT, DSP_INT, DSP_FLOAT, {9, 2, 0, 1000000}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return std::sqrt(F(a)); }},
    {"AbsDouble", "double a, b, y; y = abs(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE, {-0.1, 2, -0.0, -1e300},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::fabs(a); }},
    {"SignDouble", "double a, b, y; y = sign(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE, {-0.1, 2, -0.0, 0.0},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::copysign(1.0, a); }},
    {"DenormDouble", "double a, b, y; y = denorm(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE, {1, -1e-300, 0.1, 1e-250},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return (a + kDoubleDenorm) - kDoubleDenorm; }},
    {"SqrtDouble", "double a, b, y; y = sqrt(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE, {2, 0.01, 1e300, 0},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::sqrt(a); }},
    {"ExpDoubleGivesFloat", "double a, b; float y; y = exp(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_FLOAT,
     {0.5, -1, 3, 0}, {0, 0, 0, 0}, [](double a, double, int) -> double { return F(std::exp(static_cast<double>(F(a)))); },
     kX87},
    {"LnDoubleGivesFloat", "double a, b; float y; y = ln(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_FLOAT,
     {0.5, 10, 3, 1}, {0, 0, 0, 0}, [](double a, double, int) -> double { return F(std::log(static_cast<double>(F(a)))); },
     kX87},
    {"Cos1DoubleGivesFloat", "double a, b; float y; y = cos1(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_FLOAT,
     {0.5, 0.125, -0.25, 0}, {0, 0, 0, 0}, [](double a, double, int) -> double { return std::cos(kPi2 * a); }, kTableStep},
    // Only the target lane is computed; the broadcast spreads it.
    {"ExpBroadcastLane", "float a, b, y; y(2) = exp(a);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {1, 2, 0.5, 4},
     {0, 0, 0, 0}, [](double, double, int) -> double { return std::exp(0.5); }, kX87},
    {"Sin1SelectedLanes", "float a, b, y; y = b; y{1,2} = sin1(a);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT,
     {0.25, 0.25, 0.75, 0.75}, {9, 8, 7, 6},
     [](double a, double b, int lane) -> double { return lane == 1 || lane == 2 ? std::sin(kPi2 * a) : b; }, kTableStep},
};

class DspBuiltinRun : public ::testing::TestWithParam<SDspLaneCase> {};

TEST_P(DspBuiltinRun, LanesMatchCpp) { ExpectLanes(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DspBuiltinRun, ::testing::ValuesIn(kBuiltinRunCases),
                         [](const ::testing::TestParamInfo<SDspLaneCase>& info) { return info.param.pszName; });

}  // namespace
