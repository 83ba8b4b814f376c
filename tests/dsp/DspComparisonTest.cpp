// Comparisons, ceil and floor, logarithms, min and max, modulo and power: the exact assembler text,
// and the code run on tables of lanes against the same computation in C++.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/DspTranslator.h"
#include "tests/dsp/DspRunner.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

const SDspGoldenCase kComparisonGoldenCases[] = {
    {"FloatVariablesLess", "float a, b, y; y = a < b;",
     "float a, b, y;\r\n\r\n// Comparison\r\nmovaps xmm0,a;\r\ncmpps xmm0,b,1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ConstantAgainstRegisterExchangesCode", "float a, b, y; y = 1 > (a + b);",
     "float a, b, y, _F_1=1;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// Comparison\r\ncmpps xmm0,_F_1,1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"LeftRegisterKeepsCode", "float a, b, y; y = (a + b) >= a;",
     "float a, b, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// Comparison\r\ncmpps xmm0,a,5;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"DoubleComparisonTwoLines", "double a, b, y; y = a != b;",
     "double a, b, y;\r\n\r\n// Comparison\r\nmovapd xmm0,a;\r\nmovapd xmm1,a[2];\r\ncmppd xmm0,b,4;\r\ncmppd xmm1,b[2],4;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"ComparisonOfConstantsFolds", "float y; y = 2 <= 1;",
     "float y, _F_0=0;\r\n\r\n// Comparison -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_0;\r\nmovaps y,xmm0;\r\n"},
    {"IntRegistersThroughTemporaries", "int a, b, y; y = (a + b) < (a - b);",
     "int a, b, y, __i_st1, _i_tmp;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\npaddd xmm0,b;\r\n\r\n// '-' Operator\r\nmovaps xmm1,a;\r\npsubd xmm1,b;\r\n\r\n// Comparison\r\nmovaps __i_st1,xmm0;\r\nmovaps _i_tmp,xmm1;\r\n\r\npush eax;\r\npush ecx;\r\npush edx;\r\nmov edx,0xffffffff;\r\n\r\n\t// SSE Channel 1\r\n\tmov eax,__i_st1[0];\r\n\tmov ecx,0;\r\n\tcmp eax,_i_tmp[0];\r\n\tcmovl ecx,edx; \r\n\tmov __i_st1[0],ecx;\r\n\r\n\t// SSE Channel 2\r\n\tmov eax,__i_st1[1];\r\n\tmov ecx,0;\r\n\tcmp eax,_i_tmp[1];\r\n\tcmovl ecx,edx; \r\n\tmov __i_st1[1],ecx;\r\n\r\n\t// SSE Channel 3\r\n\tmov eax,__i_st1[2];\r\n\tmov ecx,0;\r\n\tcmp eax,_i_tmp[2];\r\n\tcmovl ecx,edx; \r\n\tmov __i_st1[2],ecx;\r\n\r\n\t// SSE Channel 4\r\n\tmov eax,__i_st1[3];\r\n\tmov ecx,0;\r\n\tcmp eax,_i_tmp[3];\r\n\tcmovl ecx,edx; \r\n\tmov __i_st1[3],ecx;\r\n\r\npop edx;\r\npop ecx;\r\npop eax;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__i_st1;\r\nmovaps y,xmm0;\r\n"},
    {"IntBroadcastLaneOnly", "int a, b, y; y(1) = a >= b;",
     "int a, b, y, __i_st1;\r\n\r\n// Comparison\r\n\r\npush eax;\r\npush ecx;\r\npush edx;\r\nmov edx,0xffffffff;\r\n\r\n\t// SSE Channel 2\r\n\tmov eax,a[1];\r\n\tmov ecx,0;\r\n\tcmp eax,b[1];\r\n\tcmovge ecx,edx; \r\n\tmov __i_st1[1],ecx;\r\n\r\npop edx;\r\npop ecx;\r\npop eax;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nmovaps xmm0,__i_st1;\r\nshufps xmm0,xmm0,85; \r\nmovaps y,xmm0;\r\n"},
    {"IntEqualWithConstant", "int a, y; y = a == 3;",
     "int a, y, _I_3=3, __i_st1;\r\n\r\n// Comparison\r\n\r\npush eax;\r\npush ecx;\r\npush edx;\r\nmov edx,0xffffffff;\r\n\r\n\t// SSE Channel 1\r\n\tmov eax,a[0];\r\n\tmov ecx,0;\r\n\tcmp eax,_I_3[0];\r\n\tcmove ecx,edx; \r\n\tmov __i_st1[0],ecx;\r\n\r\n\t// SSE Channel 2\r\n\tmov eax,a[1];\r\n\tmov ecx,0;\r\n\tcmp eax,_I_3[1];\r\n\tcmove ecx,edx; \r\n\tmov __i_st1[1],ecx;\r\n\r\n\t// SSE Channel 3\r\n\tmov eax,a[2];\r\n\tmov ecx,0;\r\n\tcmp eax,_I_3[2];\r\n\tcmove ecx,edx; \r\n\tmov __i_st1[2],ecx;\r\n\r\n\t// SSE Channel 4\r\n\tmov eax,a[3];\r\n\tmov ecx,0;\r\n\tcmp eax,_I_3[3];\r\n\tcmove ecx,edx; \r\n\tmov __i_st1[3],ecx;\r\n\r\npop edx;\r\npop ecx;\r\npop eax;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__i_st1;\r\nmovaps y,xmm0;\r\n"},
    {"FloorOfFloat", "float a; int y; y = floor(a);",
     "float a;\r\nint y, _I_M1=-1;\r\n\r\n// 'Floor' Function\r\ncvttps2dq xmm0,a;\r\ncvtdq2ps xmm1,xmm0;\r\ncmpgtps xmm1,a;\r\npand xmm1,_I_M1;\r\npaddd xmm0,xmm1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"CeilOfFloatRegister", "float a; int y; y = ceil(a * 2);",
     "float a;\r\nint y;\r\nfloat _F_2=2;\r\nint _I_1=1;\r\n\r\n// '*' Operator\r\nmovaps xmm0,a;\r\nmulps xmm0,_F_2;\r\n\r\n// 'Ceil' Function\r\ncvttps2dq xmm1,xmm0;\r\ncvtdq2ps xmm2,xmm1;\r\ncmpltps xmm2,xmm0;\r\npand xmm2,_I_1;\r\npaddd xmm1,xmm2;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm1;\r\n"},
    {"CeilOfDouble", "double a; int y; y = ceil(a);",
     "double a;\r\nint y, _I_1=1;\r\n\r\n// 'Ceil' Function\r\ncvttpd2dq xmm0,a;\r\ncvttpd2dq xmm1,a[2];\r\nshufps xmm0,xmm1,68;\r\ncvtdq2pd xmm1,xmm0;\r\nmovhlps xmm2,xmm0;\r\ncvtdq2pd xmm2,xmm2;\r\ncmpltpd xmm1,a;\r\ncmpltpd xmm2,a[2];\r\nshufps xmm1,xmm2,136;\r\npand xmm1,_I_1;\r\npaddd xmm0,xmm1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"FloorOfIntOptimizedOut", "int a, y; y = floor(a);",
     "int a, y;\r\n\r\n// 'Floor' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,a;\r\nmovaps y,xmm0;\r\n"},
    {"FloorOfBoolCasts", "bool a; int y; y = floor(a);",
     "bool a;\r\nint y, _I_1=1;\r\n\r\n// 'Floor' Function\r\n// -> Cast operand to int \r\nxorps xmm0,xmm0;\r\ncmpps xmm0,a,4;\r\npand xmm0,_I_1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"FloorOfConstantFolds", "float y; y = floor(-1.5);",
     "float y, _F_M2=-2;\r\n\r\n// 'Floor' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_M2;\r\nmovaps y,xmm0;\r\n"},
    {"LnOfVariable", "float a, y; y = ln(a);",
     "float a, y, _f_tmp;\r\n\r\n// 'Ln' Function\r\nfldln2; fld a[0]; fyl2x; fstp _f_tmp[0];\r\nfldln2; fld a[1]; fyl2x; fstp _f_tmp[1];\r\nfldln2; fld a[2]; fyl2x; fstp _f_tmp[2];\r\nfldln2; fld a[3]; fyl2x; fstp _f_tmp[3];\r\nmovaps xmm0,_f_tmp;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"Log2OfRegisterBroadcastLane", "float a, y; y(3) = log2(a + a);",
     "float a, y, _f_tmp;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,a;\r\n\r\n// 'Log2' Function\r\nmovaps _f_tmp,xmm0;\r\nfld1; fld _f_tmp[3]; fyl2x; fstp _f_tmp[3];\r\nmovaps xmm0,_f_tmp;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nshufps xmm0,xmm0,255; \r\nmovaps y,xmm0;\r\n"},
    {"Log10OfConstantFolds", "float y; y = log10(1000);",
     "float y, _f_tmp, _F_3=3;\r\n\r\n// 'Log10' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_3;\r\nmovaps y,xmm0;\r\n"},
    {"Log10OfIntCasts", "int a; float y; y{0,1} = log10(a);",
     "int a;\r\nfloat y, _f_tmp;\r\n\r\n// 'Log10' Function\r\n// -> Cast operand to float \r\ncvtdq2ps xmm0,a;\r\n\r\nmovaps _f_tmp,xmm0;\r\nfldlg2; fld _f_tmp[0]; fyl2x; fstp _f_tmp[0];\r\nfldlg2; fld _f_tmp[1]; fyl2x; fstp _f_tmp[1];\r\nmovaps xmm0,_f_tmp;\r\n\r\n// Broadcast/Selective assignment to float/int 'y'\r\nmovaps _f_tmp,xmm0;\r\npush eax;\r\nmov eax,_f_tmp[0]; mov y[0],eax;\r\nmov eax,_f_tmp[1]; mov y[1],eax;\r\npop eax;\r\n"},
    {"MaxOfInts", "int a, b, y; y = max(a, b);",
     "int a, b, y, _I_M1=-1;\r\n\r\n// 'Max' Function\r\nmovaps xmm0,a;\r\npsubd xmm0,b;\r\npsrad xmm0,32;\r\nmovaps xmm1,_I_M1;\r\npxor xmm1,xmm0;\r\npand xmm0,b;\r\npand xmm1,a;\r\npor xmm0,xmm1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"MinOfInts", "int a, b, y; y = min(a, b);",
     "int a, b, y, _I_M1=-1;\r\n\r\n// 'Min' Function\r\nmovaps xmm0,a;\r\npsubd xmm0,b;\r\npsrad xmm0,32;\r\nmovaps xmm1,_I_M1;\r\npxor xmm1,xmm0;\r\npand xmm0,a;\r\npand xmm1,b;\r\npor xmm0,xmm1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"MinOfFloatVariables", "float a, b, y; y = min(a, b);",
     "float a, b, y;\r\n\r\n// 'Min' Function\r\nmovaps xmm0,b;\r\nminps xmm0,a;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"MaxLeftRegister", "float a, b, y; y = max(a + b, b);",
     "float a, b, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// 'Max' Function\r\nmaxps xmm0,b;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"MaxRightRegisterDouble", "double a, b, y; y = max(a, a + b);",
     "double a, b, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\naddpd xmm0,b;\r\naddpd xmm1,b[2];\r\n\r\n// 'Max' Function\r\nmaxpd xmm0,a;\r\nmaxpd xmm1,a[2];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"MaxOfConstantsFolds", "float y; y = max(2, 3);",
     "float y, _F_3=3;\r\n\r\n// 'Max' Function -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_3;\r\nmovaps y,xmm0;\r\n"},
    {"IntModuloGuardsEveryLane", "int a, b, y; y = a % b;",
     "int a, b, y, __i_st1;\r\n\r\n// '%' Operator\r\npush eax;\r\npush edx;\r\npush ecx;\r\nmov ecx,b[0]; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; mov eax,a[0]; cdq; idiv ecx; mov __i_st1[0],edx; \r\nmov ecx,b[1]; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; mov eax,a[1]; cdq; idiv ecx; mov __i_st1[1],edx; \r\nmov ecx,b[2]; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; mov eax,a[2]; cdq; idiv ecx; mov __i_st1[2],edx; \r\nmov ecx,b[3]; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; mov eax,a[3]; cdq; idiv ecx; mov __i_st1[3],edx; \r\npop ecx;\r\npop edx;\r\npop eax;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__i_st1;\r\nmovaps y,xmm0;\r\n"},
    {"IntModuloRegisters", "int a, b, y; y = (a + 1) % (b + 1);",
     "int a, b, y, _I_1=1, __i_st1;\r\nint _i_tmp;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\npaddd xmm0,_I_1;\r\n\r\n// '+' Operator\r\nmovaps xmm1,b;\r\npaddd xmm1,_I_1;\r\n\r\n// '%' Operator\r\nmovaps __i_st1,xmm0;\r\nmovaps _i_tmp,xmm1;\r\npush eax;\r\npush edx;\r\npush ecx;\r\nmov ecx,_i_tmp[0]; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; mov eax,__i_st1[0]; cdq; idiv ecx; mov __i_st1[0],edx; \r\nmov ecx,_i_tmp[1]; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; mov eax,__i_st1[1]; cdq; idiv ecx; mov __i_st1[1],edx; \r\nmov ecx,_i_tmp[2]; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; mov eax,__i_st1[2]; cdq; idiv ecx; mov __i_st1[2],edx; \r\nmov ecx,_i_tmp[3]; mov edx,1; cmp ecx,0; cmove ecx,edx; cmp ecx,-1; cmove ecx,edx; mov eax,__i_st1[3]; cdq; idiv ecx; mov __i_st1[3],edx; \r\npop ecx;\r\npop edx;\r\npop eax;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__i_st1;\r\nmovaps y,xmm0;\r\n"},
    {"FloatModuloVariables", "float a, b, y; y = a % b;",
     "float a, b, y;\r\n\r\n// '%' Operator\r\nmovaps xmm1,a;\r\nmovaps xmm0,xmm1;\r\ndivps xmm1,b;\r\ncvttps2dq xmm1,xmm1;\r\ncvtdq2ps xmm1,xmm1;\r\nmulps xmm1,b;\r\nsubps xmm0,xmm1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"DoubleModuloLeftRegister", "double a, b, y; y = (a + b) % b;",
     "double a, b, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\naddpd xmm0,b;\r\naddpd xmm1,b[2];\r\n\r\n// '%' Operator\r\nmovapd xmm2,xmm0;\r\nmovapd xmm3,xmm1;\r\ndivpd xmm2,b;\r\ndivpd xmm3,b[2];\r\ncvttpd2dq xmm2,xmm2;\r\ncvttpd2dq xmm3,xmm3;\r\ncvtdq2pd xmm2,xmm2;\r\ncvtdq2pd xmm3,xmm3;\r\nmulpd xmm2,b;\r\nmulpd xmm3,b[2];\r\nsubpd xmm0,xmm2;\r\nsubpd xmm1,xmm3;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"IntPower", "int a, b, y; y = a ^ b;",
     "int a, b, y, __i_st1;\r\n\r\n// '^' Operator\r\n\r\npush eax;\r\npush ebx;\r\npush ecx;\r\npush edx;\r\n\r\n\t// SSE Channel 1\r\n\tmov eax,1;\r\n\tmov edx,a[0];\r\n\tmov ecx,b[0];\r\n\ttest ecx,ecx;\r\n\tjge _pow67_begin;\r\n\tand ecx,1;\r\n\tcmp edx,1;\r\n\tje _pow67_begin;\r\n\tcmp edx,-1;\r\n\tje _pow67_begin;\r\n\txor eax,eax;\r\n\tjmp _pow67_end;\r\n\t_pow67_begin:\r\n\ttest ecx,ecx;\r\n\tje _pow67_end;\r\n\tmov ebx,eax;\r\n\timul ebx,edx;\r\n\ttest ecx,1;\r\n\tcmovne eax,ebx;\r\n\tsar ecx,1;\r\n\timul edx,edx;\r\n\tjmp _pow67_begin;\r\n\t_pow67_end:\r\n\tmov __i_st1[0],eax;\r\n\r\n\t// SSE Channel 2\r\n\tmov eax,1;\r\n\tmov edx,a[1];\r\n\tmov ecx,b[1];\r\n\ttest ecx,ecx;\r\n\tjge _pow477_begin;\r\n\tand ecx,1;\r\n\tcmp edx,1;\r\n\tje _pow477_begin;\r\n\tcmp edx,-1;\r\n\tje _pow477_begin;\r\n\txor eax,eax;\r\n\tjmp _pow477_end;\r\n\t_pow477_begin:\r\n\ttest ecx,ecx;\r\n\tje _pow477_end;\r\n\tmov ebx,eax;\r\n\timul ebx,edx;\r\n\ttest ecx,1;\r\n\tcmovne eax,ebx;\r\n\tsar ecx,1;\r\n\timul edx,edx;\r\n\tjmp _pow477_begin;\r\n\t_pow477_end:\r\n\tmov __i_st1[1],eax;\r\n\r\n\t// SSE Channel 3\r\n\tmov eax,1;\r\n\tmov edx,a[2];\r\n\tmov ecx,b[2];\r\n\ttest ecx,ecx;\r\n\tjge _pow895_begin;\r\n\tand ecx,1;\r\n\tcmp edx,1;\r\n\tje _pow895_begin;\r\n\tcmp edx,-1;\r\n\tje _pow895_begin;\r\n\txor eax,eax;\r\n\tjmp _pow895_end;\r\n\t_pow895_begin:\r\n\ttest ecx,ecx;\r\n\tje _pow895_end;\r\n\tmov ebx,eax;\r\n\timul ebx,edx;\r\n\ttest ecx,1;\r\n\tcmovne eax,ebx;\r\n\tsar ecx,1;\r\n\timul edx,edx;\r\n\tjmp _pow895_begin;\r\n\t_pow895_end:\r\n\tmov __i_st1[2],eax;\r\n\r\n\t// SSE Channel 4\r\n\tmov eax,1;\r\n\tmov edx,a[3];\r\n\tmov ecx,b[3];\r\n\ttest ecx,ecx;\r\n\tjge _pow1313_begin;\r\n\tand ecx,1;\r\n\tcmp edx,1;\r\n\tje _pow1313_begin;\r\n\tcmp edx,-1;\r\n\tje _pow1313_begin;\r\n\txor eax,eax;\r\n\tjmp _pow1313_end;\r\n\t_pow1313_begin:\r\n\ttest ecx,ecx;\r\n\tje _pow1313_end;\r\n\tmov ebx,eax;\r\n\timul ebx,edx;\r\n\ttest ecx,1;\r\n\tcmovne eax,ebx;\r\n\tsar ecx,1;\r\n\timul edx,edx;\r\n\tjmp _pow1313_begin;\r\n\t_pow1313_end:\r\n\tmov __i_st1[3],eax;\r\n\r\npop edx;\r\npop ecx;\r\npop ebx;\r\npop eax;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__i_st1;\r\nmovaps y,xmm0;\r\n"},
    {"IntPowerTwoBlocksDistinctLabels", "int a, b, y; y(0) = a ^ b; y(0) = y ^ 2;",
     "int a, b, y, __i_st1, _I_2=2;\r\n\r\n// '^' Operator\r\n\r\npush eax;\r\npush ebx;\r\npush ecx;\r\npush edx;\r\n\r\n\t// SSE Channel 1\r\n\tmov eax,1;\r\n\tmov edx,a[0];\r\n\tmov ecx,b[0];\r\n\ttest ecx,ecx;\r\n\tjge _pow67_begin;\r\n\tand ecx,1;\r\n\tcmp edx,1;\r\n\tje _pow67_begin;\r\n\tcmp edx,-1;\r\n\tje _pow67_begin;\r\n\txor eax,eax;\r\n\tjmp _pow67_end;\r\n\t_pow67_begin:\r\n\ttest ecx,ecx;\r\n\tje _pow67_end;\r\n\tmov ebx,eax;\r\n\timul ebx,edx;\r\n\ttest ecx,1;\r\n\tcmovne eax,ebx;\r\n\tsar ecx,1;\r\n\timul edx,edx;\r\n\tjmp _pow67_begin;\r\n\t_pow67_end:\r\n\tmov __i_st1[0],eax;\r\n\r\npop edx;\r\npop ecx;\r\npop ebx;\r\npop eax;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nmovaps xmm0,__i_st1;\r\nshufps xmm0,xmm0,0; \r\nmovaps y,xmm0;\r\n\r\n// '^' Operator\r\n\r\npush eax;\r\npush ebx;\r\npush ecx;\r\npush edx;\r\n\r\n\t// SSE Channel 1\r\n\tmov eax,1;\r\n\tmov edx,y[0];\r\n\tmov ecx,_I_2[0];\r\n\ttest ecx,ecx;\r\n\tjge _pow688_begin;\r\n\tand ecx,1;\r\n\tcmp edx,1;\r\n\tje _pow688_begin;\r\n\tcmp edx,-1;\r\n\tje _pow688_begin;\r\n\txor eax,eax;\r\n\tjmp _pow688_end;\r\n\t_pow688_begin:\r\n\ttest ecx,ecx;\r\n\tje _pow688_end;\r\n\tmov ebx,eax;\r\n\timul ebx,edx;\r\n\ttest ecx,1;\r\n\tcmovne eax,ebx;\r\n\tsar ecx,1;\r\n\timul edx,edx;\r\n\tjmp _pow688_begin;\r\n\t_pow688_end:\r\n\tmov __i_st1[0],eax;\r\n\r\npop edx;\r\npop ecx;\r\npop ebx;\r\npop eax;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nmovaps xmm0,__i_st1;\r\nshufps xmm0,xmm0,0; \r\nmovaps y,xmm0;\r\n"},
    {"FloatPowerTwoBlocks", "float a, b, y; y = a ^ b; y = pow(y, a);",
     "float a, b, y, __f_st1, _F_0P5=0.5;\r\n\r\n// '^' Operator\r\n\r\n\t// SSE Channel 1\r\n\tfld b[0];\r\n\tfld a[0]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[0];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp __f_st1[0];\r\n\r\n\t// SSE Channel 2\r\n\tfld b[1];\r\n\tfld a[1]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[1];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp __f_st1[1];\r\n\r\n\t// SSE Channel 3\r\n\tfld b[2];\r\n\tfld a[2]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[2];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp __f_st1[2];\r\n\r\n\t// SSE Channel 4\r\n\tfld b[3];\r\n\tfld a[3]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[3];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp __f_st1[3];\r\n\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__f_st1;\r\nmovaps y,xmm0;\r\n\r\n// '^' Operator\r\n\r\n\t// SSE Channel 1\r\n\tfld a[0];\r\n\tfld y[0]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[0];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp __f_st1[0];\r\n\r\n\t// SSE Channel 2\r\n\tfld a[1];\r\n\tfld y[1]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[1];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp __f_st1[1];\r\n\r\n\t// SSE Channel 3\r\n\tfld a[2];\r\n\tfld y[2]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[2];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp __f_st1[2];\r\n\r\n\t// SSE Channel 4\r\n\tfld a[3];\r\n\tfld y[3]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tfld _F_0P5[3];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tfstp __f_st1[3];\r\n\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__f_st1;\r\nmovaps y,xmm0;\r\n"},
    {"DoublePowerBroadcastLane", "double a, b, y; y(2) = a ^ b;",
     "double a, b, y, __d_st1, _D_0P5=0.5;\r\n\r\n// '^' Operator\r\n\r\n\t// SSE Channel 3\r\n\tdfld b[2];\r\n\tdfld a[2]; \r\n\tfyl2x;\r\n\tfld st(0);\r\n\tdfld _D_0P5[2];\r\n\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n\tdfstp __d_st1[2];\r\n\r\n\r\n// Broadcast/Selective assignment to double 'y'\r\ndfld __d_st1[2]; dfstp y[0];\r\ndfld __d_st1[2]; dfstp y[1];\r\ndfld __d_st1[2]; dfstp y[2];\r\ndfld __d_st1[2]; dfstp y[3];\r\n"},
    {"PowerOfConstantsFolds", "float y; y = 2 ^ 3;",
     "float y, _F_8=8;\r\n\r\n// '^' Operator -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_8;\r\nmovaps y,xmm0;\r\n"},
};

class DspComparisonGolden : public ::testing::TestWithParam<SDspGoldenCase> {};

TEST_P(DspComparisonGolden, WholeText) { ExpectGolden(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DspComparisonGolden, ::testing::ValuesIn(kComparisonGoldenCases),
                         [](const ::testing::TestParamInfo<SDspGoldenCase>& info) { return info.param.pszName; });

TEST(DspComparisonErrors, IntComparisonWithOtherCodeFails)
{
    CDspTranslator::ResetState();
    CDspTranslator::PushOperand(CDspStackItem::Var(DSP_INT, "a"));
    CDspTranslator::PushOperand(CDspStackItem::Var(DSP_INT, "b"));
    try {
        CDspTranslator::EmitComparison(3);
        ADD_FAILURE() << "no error";
    } catch (const CDspTranslatorError& error) {
        EXPECT_STREQ("Unsupported Comparison type", error.m_message.GetString());
    }
    CDspTranslator::ResetState();
}

float F(double v) { return static_cast<float>(v); }

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The SSE compare predicates: "not less" and "not less or equal" hold for NaN lanes.
bool Predicate(int code, double a, double b)
{
    switch (code) {
    case 0: return a == b;
    case 1: return a < b;
    case 2: return a <= b;
    case 4: return !(a == b);
    case 5: return !(a < b);
    default: return !(a <= b);
    }
}

int32_t IntPower(int32_t base, int32_t exponent)
{
    if (exponent < 0) {
        if (base == 1)
            return 1;
        if (base == -1)
            return exponent % 2 ? -1 : 1;
        return 0;
    }
    uint32_t result = 1, square = static_cast<uint32_t>(base);
    for (uint32_t e = static_cast<uint32_t>(exponent); e; e >>= 1) {
        if (e & 1)
            result *= square;
        square *= square;
    }
    return static_cast<int32_t>(result);
}

// As cvttps2dq and cvttpd2dq: NaN and values out of range give INT_MIN.
double Truncated(double q) { return std::fabs(q) < 2147483648.0 ? std::trunc(q) : INT_MIN; }


#define FLOAT_COMPARE(name, op, code)                                                                             \
    {name, "float a, b; bool y; y = a " op " b;", DSP_FLOAT, DSP_FLOAT, DSP_BOOL, {1, 2, kNan, -0.0}, {2, 2, 1, 0.0}, \
     [](double a, double b, int) -> double { return Predicate(code, a, b); }}
// With the right operand in a register the operands are exchanged and the predicate with them.
#define FLOAT_COMPARE_RIGHT_REGISTER(name, op, swapped)                                                           \
    {name, "float a, b; bool y; y = a " op " (b + 1);", DSP_FLOAT, DSP_FLOAT, DSP_BOOL, {1, 3, kNan, -1},        \
     {0, 2, 1, -2}, [](double a, double b, int) -> double { return Predicate(swapped, F(b + 1), a); }}
#define INT_COMPARE(name, op, expr)                                                                               \
    {name, "int a, b, y; y = a " op " b;", DSP_INT, DSP_INT, DSP_INT, {1, 5, INT_MIN, -3}, {2, 5, INT_MAX, -4},    \
     [](double a, double b, int) -> double { return (expr) ? -1 : 0; }}

const SDspLaneCase kComparisonRunCases[] = {
    FLOAT_COMPARE("FloatEqual", "==", 0),
    FLOAT_COMPARE("FloatLess", "<", 1),
    FLOAT_COMPARE("FloatLessEqual", "<=", 2),
    FLOAT_COMPARE("FloatNotEqual", "!=", 4),
    FLOAT_COMPARE("FloatGreaterEqual", ">=", 5),
    FLOAT_COMPARE("FloatGreater", ">", 6),
    FLOAT_COMPARE_RIGHT_REGISTER("FloatLessRightRegister", "<", 6),
    FLOAT_COMPARE_RIGHT_REGISTER("FloatGreaterEqualRightRegister", ">=", 2),
    FLOAT_COMPARE_RIGHT_REGISTER("FloatEqualRightRegister", "==", 0),
    {"DoubleLess", "double a, b; bool y; y = a < b;", DSP_DOUBLE, DSP_DOUBLE, DSP_BOOL, {1, 1e-300, kNan, 5},
     {2, 0, 1, 5}, [](double a, double b, int) -> double { return a < b; }},
    {"IntAgainstFloatCompareAsFloat", "int a; float b; bool y; y = a >= b;", DSP_INT, DSP_FLOAT, DSP_BOOL,
     {1, 2, -3, 16777217}, {1.5, 2, -2.5, 16777216}, [](double a, double b, int) -> double { return F(a) >= F(b); }},
    INT_COMPARE("IntEqual", "==", a == b),
    INT_COMPARE("IntLess", "<", a < b),
    INT_COMPARE("IntLessEqual", "<=", a <= b),
    INT_COMPARE("IntNotEqual", "!=", a != b),
    INT_COMPARE("IntGreaterEqual", ">=", a >= b),
    INT_COMPARE("IntGreater", ">", a > b),
    {"IntRegisters", "int a, b, y; y = (a + 0) < (b + 0);", DSP_INT, DSP_INT, DSP_INT, {1, 5, INT_MIN, -3},
     {2, 5, INT_MAX, -4}, [](double a, double b, int) -> double { return a < b ? -1 : 0; }},
    {"IntBroadcastLane", "int a, b, y; y(3) = a > b;", DSP_INT, DSP_INT, DSP_INT, {1, 5, 0, 7}, {2, 5, 0, 6},
     [](double, double, int) -> double { return -1; }},

    // Ceil and floor through the int truncation.
    {"FloorFloat", "float a, b; int y; y = floor(a);", DSP_FLOAT, DSP_FLOAT, DSP_INT, {-1.5, 1.5, -2, 2.25},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::floor(a); }},
    {"CeilFloat", "float a, b; int y; y = ceil(a);", DSP_FLOAT, DSP_FLOAT, DSP_INT, {-1.5, 1.5, -2, 2.25},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::ceil(a); }},
    {"FloorDouble", "double a, b; int y; y = floor(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_INT, {-1.5, 1.5, -1e-300, 7},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::floor(a); }},
    {"CeilDouble", "double a, b; int y; y = ceil(a);", DSP_DOUBLE, DSP_DOUBLE, DSP_INT, {-1.5, 1.5, 1e-300, -7},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return std::ceil(a); }},
    {"CeilInsideSpillingDoubleExpression",
     "double a, b, y; y = (a + b) * ((a - b) * ((a * b) * ((a / b) + ceil(a + b) * (a + (b + (a + b))))));", DSP_DOUBLE,
     DSP_DOUBLE, DSP_DOUBLE, {1.5, 2, -3, -1}, {0.5, 2, 3, 1.25}, [](double a, double b, int) -> double {
         return (a + b) * ((a - b) * ((a * b) * ((a / b) + std::ceil(a + b) * (a + (b + (a + b))))));
     }},
    {"CeilBool", "bool a, b; int y; y = ceil(a);", DSP_BOOL, DSP_BOOL, DSP_INT, {1, 0, 1, 0}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return a; }},

    // Min and max keep the operand order of the compare instructions: a NaN lane gives the source.
    {"MinFloat", "float a, b, y; y = min(a, b);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {1, -2, kNan, 3}, {2, -3, 4, kNan},
     [](double a, double b, int) -> double { return F(b) < F(a) ? F(b) : F(a); }},
    {"MaxFloat", "float a, b, y; y = max(a, b);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {1, -2, kNan, 3}, {2, -3, 4, kNan},
     [](double a, double b, int) -> double { return F(b) > F(a) ? F(b) : F(a); }},
    {"MaxLeftRegister", "float a, b, y; y = max(a * 1, b);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {1, -2, kNan, 3},
     {2, -3, 4, kNan}, [](double a, double b, int) -> double { return F(a) > F(b) ? F(a) : F(b); }},
    {"MinDouble", "double a, b, y; y = min(a, b);", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE, {0.1, -2, 1e300, -0.5},
     {0.2, -3, -1e300, -0.25}, [](double a, double b, int) -> double { return std::fmin(a, b); }},
    // The sign of the wrapped difference decides: max(INT_MAX, -1) is -1.
    {"MaxInt", "int a, b, y; y = max(a, b);", DSP_INT, DSP_INT, DSP_INT, {1, -5, INT_MAX, 7}, {2, -6, -1, 7},
     [](double a, double b, int) -> double { return Wrap(static_cast<int64_t>(a) - static_cast<int64_t>(b)) < 0 ? b : a; }},
    {"MinInt", "int a, b, y; y = min(a, b);", DSP_INT, DSP_INT, DSP_INT, {1, -5, INT_MAX, 7}, {2, -6, -1, 7},
     [](double a, double b, int) -> double { return Wrap(static_cast<int64_t>(a) - static_cast<int64_t>(b)) < 0 ? a : b; }},

    // Integer remainder: a zero divisor gives 0, INT_MIN % -1 gives 0, the sign follows the dividend.
    {"ModuloInt", "int a, b, y; y = a % b;", DSP_INT, DSP_INT, DSP_INT, {7, -7, INT_MIN, 5}, {3, 0, -1, -3},
     [](double a, double b, int) -> double { return b == 0 || b == -1 ? 0 : std::fmod(a, b); }},
    {"ModuloIntRegisters", "int a, b, y; y = (a + 0) % (b + 0);", DSP_INT, DSP_INT, DSP_INT, {-9, 9, INT_MIN, 0},
     {4, -1, 7, 0}, [](double a, double b, int) -> double { return b == 0 || b == -1 ? 0 : std::fmod(a, b); }},
    {"ModuloFloat", "float a, b, y; y = a % b;", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {5.5, -5.5, 7, 1e10}, {2, 2, 0.75, 3},
     [](double da, double db, int) -> double {
         const float a = F(da), b = F(db);
         return a - F(Truncated(a / b)) * b;
     }},
    {"ModuloDoubleLeftRegister", "double a, b, y; y = (a * 1) % b;", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE,
     {5.5, -5.5, 0.3, 1e3}, {2, 2, 0.1, -7}, [](double a, double b, int) -> double { return a - Truncated(a / b) * b; }},

    // Integer power by squaring, wrapping at 32 bits; a negative exponent gives 0 except for 1 and -1.
    {"PowerInt", "int a, b, y; y = a ^ b;", DSP_INT, DSP_INT, DSP_INT, {2, -2, 3, 5}, {10, 3, 40, 0},
     [](double a, double b, int) -> double { return IntPower(static_cast<int32_t>(a), static_cast<int32_t>(b)); }},
    {"PowerIntNegativeExponents", "int a, b, y; y = pow(a, b);", DSP_INT, DSP_INT, DSP_INT, {3, 1, -1, -1},
     {-1, -5, -3, INT_MIN}, [](double a, double b, int) -> double { return IntPower(static_cast<int32_t>(a), static_cast<int32_t>(b)); }},
    {"PowerIntZeroBase", "int a, b, y; y = a ^ b;", DSP_INT, DSP_INT, DSP_INT, {0, 0, 0, -2}, {-2, 0, 5, -1},
     [](double a, double b, int) -> double { return IntPower(static_cast<int32_t>(a), static_cast<int32_t>(b)); }},
    {"PowerIntRegistersBroadcastLane", "int a, b, y; y(1) = (a + 0) ^ (b + 0);", DSP_INT, DSP_INT, DSP_INT,
     {1, 3, 5, 7}, {2, 4, 6, 8}, [](double, double, int) -> double { return 81; }},
    // The x87 result is exact to well within a float's precision.
    {"PowerFloat", "float a, b, y; y = a ^ b;", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {2, 0.5, 10, 2.7}, {10, 3, -2, 1.3},
     [](double a, double b, int) -> double { return F(std::pow(static_cast<double>(F(a)), static_cast<double>(F(b)))); },
     1e-6},
    // In double, the split into integer and fraction keeps about 13 digits for these magnitudes.
    {"PowerDouble", "double a, b, y; y = a ^ b;", DSP_DOUBLE, DSP_DOUBLE, DSP_DOUBLE, {2, 0.5, 10, 2.7},
     {10, 3, -2, 1.3}, [](double a, double b, int) -> double { return std::pow(a, b); }, 1e-13},

    // The logarithms through the x87 unit, exact before the float store.
    {"LnFloatSelectedLanes", "float a, b, y; y = b; y{0,2} = ln(a);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT,
     {2, 3, 0.5, 5}, {9, 8, 7, 6},
     [](double a, double b, int lane) -> double { return lane % 2 ? b : F(std::log(static_cast<double>(F(a)))); }, 1e-6},
    {"Log2OfRegister", "float a, b, y; y = log2(a * 2);", DSP_FLOAT, DSP_FLOAT, DSP_FLOAT, {0.5, 4, 3, 1e-3},
     {0, 0, 0, 0}, [](double a, double, int) -> double { return F(std::log2(2.0 * F(a))); }, 1e-6},
    {"Log10OfInt", "int a, b; float y; y = log10(a);", DSP_INT, DSP_INT, DSP_FLOAT, {1, 10, 1000, 2}, {0, 0, 0, 0},
     [](double a, double, int) -> double { return F(std::log10(a)); }, 1e-6},
};

class DspComparisonRun : public ::testing::TestWithParam<SDspLaneCase> {};

TEST_P(DspComparisonRun, LanesMatchCpp) { ExpectLanes(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DspComparisonRun, ::testing::ValuesIn(kComparisonRunCases),
                         [](const ::testing::TestParamInfo<SDspLaneCase>& info) { return info.param.pszName; });

}  // namespace
