#include <gtest/gtest.h>

#include "dsp/DspTranslator.h"

namespace {

struct SGoldenCase {
    const char* pszName;
    const char* pszSource;
    const char* pszExpected;
};

CString Translate(const char* pszSource)
{
    try {
        return TranslateDspCode(pszSource);
    } catch (const CDspTranslatorError& error) {
        return "error: " + error.m_message;
    }
}

// Shows the line ends so that a failing case reads as the text it compares.
std::string Visible(const CString& text)
{
    std::string s;
    for (const char* p = text.GetString(); *p; ++p) {
        if (*p == '\r')
            s += "\\r";
        else if (*p == '\n')
            s += "\\n\n";
        else
            s += *p;
    }
    return s;
}

const SGoldenCase kGoldenCases[] = {
    {"HeaderFiveNamesPerLine", "float a, b, c, d, e, f;",
     "float a, b, c, d, e;\r\nfloat f;\r\n"},
    {"HeaderNewKeywordStartsLine", "float a; int b; float c;",
     "float a;\r\nint b;\r\nfloat c;\r\n"},
    {"HeaderArrayAndInitialiserAsWritten", "float a[8]; float b[4] = {1, 2,3,4}; polyintin p, q;",
     "float a[8], b[4]= {1, 2,3,4};\r\npolyintin p, q;\r\n"},
    {"EmptyText", "",
     ""},
    {"CompatibilityLineOnly", "#COMPATIBILITY_3_0_8",
     "#COMPATIBILITY_3_0_8\r\n"},
    {"SyntaxErrorKeepsOnlyCompatibilityLines", "#COMPATIBILITY_3_0_8\r\nfloat x; x = 1; x = ;",
     "#COMPATIBILITY_3_0_8\r\n"},
    {"AddTwoVariables", "float a, b, y; y = a + b;",
     "float a, b, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"PlainCopy", "float x, y; y = x;",
     "float x, y;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,x;\r\nmovaps y,xmm0;\r\n"},
    {"FoldedAddition", "float y; y = 2 + 3;",
     "float y, _F_5=5;\r\n\r\n// '+' Operator -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_5;\r\nmovaps y,xmm0;\r\n"},
    {"FoldedComparisonIsAllBits", "float y; y = 1 < 2;",
     "float y, _F_0XFFFFFFFF=0xffffffff;\r\n\r\n// Comparison -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_0XFFFFFFFF;\r\nmovaps y,xmm0;\r\n"},
    {"FoldedNegativeZero", "float y; y = -(0);",
     "float y, _F_0X80000000=0x80000000;\r\n\r\n// '-' Unary Operator -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_0X80000000;\r\nmovaps y,xmm0;\r\n"},
    {"SubtractFromRegisterKeepsOrder", "float a, b, c, y; y = c - (a + b);",
     "float a, b, c, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// '-' Operator\r\nmovaps xmm1,c;\r\nsubps xmm1,xmm0;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm1;\r\n"},
    {"MultiplySwapsIntoRightRegister", "float a, b, c, y; y = c * (a + b);",
     "float a, b, c, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// '*' Operator\r\nmulps xmm0,c;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"DoubleWritesEveryLineTwice", "double a, b, y; y = a + b;",
     "double a, b, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\naddpd xmm0,b;\r\naddpd xmm1,b[2];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"IntMultiplyPerLane", "int a, b, c; c = a * b;",
     "int a, b, c, __i_st1;\r\n\r\n// '*' Operator\r\npush eax;\r\nmov eax,a[0]; imul eax,b[0]; mov __i_st1[0],eax; \r\nmov eax,a[1]; imul eax,b[1]; mov __i_st1[1],eax; \r\nmov eax,a[2]; imul eax,b[2]; mov __i_st1[2],eax; \r\nmov eax,a[3]; imul eax,b[3]; mov __i_st1[3],eax; \r\npop eax;\r\n\r\n// Assignment to 'c'\r\nmovaps xmm0,__i_st1;\r\nmovaps c,xmm0;\r\n"},
    {"IntAddPacked", "int a, b, c; c = a + b;",
     "int a, b, c;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\npaddd xmm0,b;\r\n\r\n// Assignment to 'c'\r\nmovaps c,xmm0;\r\n"},
    {"ShiftRightByConstant", "int x, y; y = x >> 1;",
     "int x, y;\r\n\r\n// '>>' Operator\r\n\r\nmovaps xmm0,x;\r\npsrld xmm0,1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ArithmeticShiftCastsFloatFirst", "float x; int y; y = x >>> 3.9;",
     "float x;\r\nint y;\r\n\r\n// '>>>' Operator\r\n\r\n// -> Cast operand to int \r\ncvttps2dq xmm0,x;\r\n\r\npsrad xmm0,3;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ShiftLeftNegativeCountKeepsLowByte", "int x, y; y = x << -1;",
     "int x, y;\r\n\r\n// '<<' Operator\r\n\r\nmovaps xmm0,x;\r\npslld xmm0,255;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ShiftByVariablePerLane", "int x, n, y; y = x << n;",
     "int x, n, y, __i_st1;\r\n\r\n// '<<' Operator\r\n\r\nmovaps xmm0,x;\r\nmovaps __i_st1,xmm0;\r\npush ecx;\r\nmov cl,n[0]; shl __i_st1[0],cl;\r\nmov cl,n[1]; shl __i_st1[1],cl;\r\nmov cl,n[2]; shl __i_st1[2],cl;\r\nmov cl,n[3]; shl __i_st1[3],cl;\r\npop ecx;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__i_st1;\r\nmovaps y,xmm0;\r\n"},
    {"NegateFloatVariable", "float x, y; y = -x;",
     "float x, y;\r\n\r\n// '-' Unary Operator\r\nxorps xmm0,xmm0;\r\nsubps xmm0,x;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"NegateFloatRegisterFlipsSign", "float a, b, y; y = -(a + b);",
     "float a, b, y, _F_0X80000000=0x80000000;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// '-' Unary Operator\r\nxorps xmm0,_F_0X80000000;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"NotIntVariable", "int x, y; y = ~x;",
     "int x, y, _I_0XFFFFFFFF=0xffffffff;\r\n\r\n// '~' Unary Operator\r\nmovaps xmm0,_I_0XFFFFFFFF;\r\npxor xmm0,x;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"NotBoolIsCompareWithZero", "bool b, c; c = !b;",
     "bool b, c;\r\n\r\n// '~' Unary Operator\r\nxorps xmm0,xmm0;\r\ncmpps xmm0,b,0;\r\n\r\n// Assignment to 'c'\r\nmovaps c,xmm0;\r\n"},
    {"CastIntVariableToDouble", "int i; double d; d = i;",
     "int i;\r\ndouble d;\r\n\r\n// -> Cast operand to double \r\ncvtdq2pd xmm0,i;\r\ncvtdq2pd xmm1,i[2];\r\n\r\n// Assignment to 'd'\r\nmovaps d,xmm0;\r\nmovaps d[2],xmm1;\r\n"},
    {"CastIntRegisterToDouble", "int i, j; double d; d = i + j;",
     "int i, j;\r\ndouble d;\r\n\r\n// '+' Operator\r\nmovaps xmm0,i;\r\npaddd xmm0,j;\r\n\r\n// -> Cast operand to double \r\ncvtdq2pd xmm1,xmm0;\r\nmovhlps xmm2,xmm0;\r\ncvtdq2pd xmm2,xmm2;\r\n\r\n// Assignment to 'd'\r\nmovaps d,xmm1;\r\nmovaps d[2],xmm2;\r\n"},
    {"CastBoolToDoubleInTwoSteps", "bool b; double d; d = b;",
     "bool b;\r\ndouble d;\r\nfloat _F_1=1;\r\n\r\n// -> Cast operand to float \r\nxorps xmm0,xmm0;\r\ncmpps xmm0,b,4;\r\nandps xmm0,_F_1;\r\n\r\n// -> Cast operand to double \r\ncvtps2pd xmm1,xmm0;\r\nmovhlps xmm2,xmm0;\r\ncvtps2pd xmm2,xmm2;\r\n\r\n// Assignment to 'd'\r\nmovaps d,xmm1;\r\nmovaps d[2],xmm2;\r\n"},
    {"CastDoubleToFloat", "float f; double d; f = d;",
     "float f;\r\ndouble d;\r\n\r\n// -> Cast operand to float \r\ncvtpd2ps xmm0,d;\r\ncvtpd2ps xmm1,d[2];\r\nshufps xmm0,xmm1,68;\r\n\r\n// Assignment to 'f'\r\nmovaps f,xmm0;\r\n"},
    {"CastDoubleToInt", "int i; double d; i = d;",
     "int i;\r\ndouble d;\r\n\r\n// -> Cast operand to int \r\ncvttpd2dq xmm0,d;\r\ncvttpd2dq xmm1,d[2];\r\nshufps xmm0,xmm1,68;\r\n\r\n// Assignment to 'i'\r\nmovaps i,xmm0;\r\n"},
    {"CastBoolToInt", "bool b; int i; i = b;",
     "bool b;\r\nint i, _I_1=1;\r\n\r\n// -> Cast operand to int \r\nxorps xmm0,xmm0;\r\ncmpps xmm0,b,4;\r\npand xmm0,_I_1;\r\n\r\n// Assignment to 'i'\r\nmovaps i,xmm0;\r\n"},
    {"CastFloatToBool", "float f; bool b; b = f;",
     "float f;\r\nbool b;\r\n\r\n// -> Cast operand to bool \r\nxorps xmm0,xmm0;\r\ncmpps xmm0,f,4;\r\n\r\n// Assignment to 'b'\r\nmovaps b,xmm0;\r\n"},
    {"BitwiseIntAndFloatRelabels", "int i; float f, y; y = i & f;",
     "int i;\r\nfloat f, y;\r\n\r\n// '&' Operator\r\nmovaps xmm0,i;\r\nandps xmm0,f;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"BitwiseDoubleAndIntConvertsAsFloat", "double d, y; int i; y = d & i;",
     "double d, y;\r\nint i;\r\n\r\n// '&' Operator\r\n\r\n// -> Cast operand to double \r\ncvtps2pd xmm0,i;\r\ncvtps2pd xmm1,i[2];\r\nandpd xmm0,d;\r\nandpd xmm1,d[2];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"CompoundAddOfConstant", "float y; y += 1;",
     "float y, _F_1=1;\r\n\r\n// '+' Operator\r\nmovaps xmm0,y;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"CompoundOperatorWithBlank", "float y; y + = 1;",
     "float y, _F_1=1;\r\n\r\n// '+' Operator\r\nmovaps xmm0,y;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ElementAssignmentCountsSlots", "float a[4], x; a[2] = x;",
     "float a[4], x;\r\n\r\n// Array index range check->optimized out\r\n\r\n// Assignment to 'a[2]'\r\nmovaps xmm0,x;\r\nmovaps a[8],xmm0;\r\n"},
    {"CompoundElementAssignmentReadsElement", "float a[4], x; a[1] *= x;",
     "float a[4], x;\r\n\r\n// Array index range check->optimized out\r\nmovaps xmm0,a[4];\r\n\r\n// '*' Operator\r\nmulps xmm0,x;\r\n\r\n// Assignment to 'a[1]'\r\nmovaps a[4],xmm0;\r\n"},
    {"BroadcastChannelTwo", "float x, y; y(2) = x;",
     "float x, y;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nmovaps xmm0,x;\r\nshufps xmm0,xmm0,170; \r\nmovaps y,xmm0;\r\n"},
    {"SelectiveDoubleLanes", "double x, y; y{0,2} = x;",
     "double x, y;\r\n\r\n// Broadcast/Selective assignment to double 'y'\r\ndfld x[0]; dfstp y[0];\r\ndfld x[2]; dfstp y[2];\r\n"},
    {"SelectiveFloatLanesFromRegister", "float a, b, y; y{1,3} = a + b;",
     "float a, b, y, _f_tmp;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n\r\n// Broadcast/Selective assignment to float/int 'y'\r\nmovaps _f_tmp,xmm0;\r\npush eax;\r\nmov eax,_f_tmp[1]; mov y[1],eax;\r\nmov eax,_f_tmp[3]; mov y[3],eax;\r\npop eax;\r\n"},
    {"MaskAndChannel", "float x, y; y{0,2}(1) = x;",
     "float x, y;\r\n\r\n// Broadcast/Selective assignment to float/int 'y'\r\npush eax;\r\nmov eax,x[1]; mov y[0],eax;\r\nmov eax,x[1]; mov y[2],eax;\r\npop eax;\r\n"},
    {"OperandChannel", "float x, y; y = x(2);",
     "float x, y;\r\n\r\n// Deal with channel selection/broadcast of float/int operand 'x'\r\nmovaps xmm0,x;\r\nshufps xmm0,xmm0,170; \r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"OperandMask", "float x, y; y = x{0,2};",
     "float x, y, _m_1010={0xffffffff,0,0xffffffff,0};\r\n\r\n// Deal with channel selection/broadcast of float/int operand 'x'\r\nmovaps xmm0,x;\r\nandps xmm0,_m_1010; \r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"DoubleOperandChannel", "double x, y; y = x(1);",
     "double x, y;\r\n\r\n// Deal with channel selection/broadcast of double operand 'x'\r\nmovlpd xmm0,x[1];\r\nmovhpd xmm0,x[1];\r\nmovlpd xmm1,x[1];\r\nmovhpd xmm1,x[1];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"DoubleOperandMask", "double x, y; y = x{0,3};",
     "double x, y;\r\n\r\n// Deal with channel selection/broadcast of double operand 'x'\r\nxorps xmm0,xmm0;\r\nmovlpd xmm0,x[0];\r\nxorps xmm1,xmm1;\r\nmovhpd xmm1,x[3];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"DeclaredPiReadsAsConstant", "float PI, y; y = PI + 1;",
     "float PI, y, _F_4P14159=4.14159;\r\n\r\n// '+' Operator -> optimized out\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_4P14159;\r\nmovaps y,xmm0;\r\n"},
    {"PiStaysVariableInCompatibilityMode", "#COMPATIBILITY_3_0_8\r\nfloat PI, y; y = PI + 1;",
     "#COMPATIBILITY_3_0_8\r\nfloat PI, y, _F_1=1;\r\n\r\n// '+' Operator\r\nmovaps xmm0,PI;\r\naddps xmm0,_F_1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ArrayReadComputedIndex", "float buf[16], x, y; y = buf[x];",
     "float buf[16], x, y, _F_0=0, _F_15=15;\r\nint _i_tmp;\r\nfloat __f_st1;\r\n\r\n// Array index range check\r\nmovaps xmm0,x;\r\nmaxps xmm0,_F_0;\r\nminps xmm0,_F_15;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\npslld xmm0,4;\r\nmovaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'buf'\r\npush eax;\r\nmov eax,_i_tmp[0]; mov eax,buf[eax]; mov __f_st1[0],eax;\r\nmov eax,_i_tmp[1]; mov eax,buf[eax+1]; mov __f_st1[1],eax;\r\nmov eax,_i_tmp[2]; mov eax,buf[eax+2]; mov __f_st1[2],eax;\r\nmov eax,_i_tmp[3]; mov eax,buf[eax+3]; mov __f_st1[3],eax;\r\npop eax;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__f_st1;\r\nmovaps y,xmm0;\r\n"},
    {"ArrayReadUnderTargetChannel", "float buf[16], x, y; y(2) = buf[x];",
     "float buf[16], x, y, _F_0=0, _F_15=15;\r\nint _i_tmp;\r\nfloat __f_st1;\r\n\r\n// Array index range check\r\nmovaps xmm0,x;\r\nmaxps xmm0,_F_0;\r\nminps xmm0,_F_15;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\npslld xmm0,4;\r\nmovaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'buf'\r\npush eax;\r\nmov eax,_i_tmp[2]; mov eax,buf[eax+2]; mov __f_st1[2],eax;\r\npop eax;\r\n\r\n// Broadcast assignment to float/int 'y'\r\nmovaps xmm0,__f_st1;\r\nshufps xmm0,xmm0,170; \r\nmovaps y,xmm0;\r\n"},
    {"DoubleArrayReadComputedIndex", "double buf[8], y; float x; y = buf[x];",
     "double buf[8], y;\r\nfloat x, _F_0=0, _F_7=7;\r\nint _i_tmp;\r\ndouble __d_st1;\r\n\r\n// Array index range check\r\nmovaps xmm0,x;\r\nmaxps xmm0,_F_0;\r\nminps xmm0,_F_7;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\npslld xmm0,5;\r\nmovaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'buf'\r\npush eax;\r\nmov eax,_i_tmp[0]; dfld buf[eax]; dfstp __d_st1[0];\r\nmov eax,_i_tmp[1]; dfld buf[eax+1]; dfstp __d_st1[1];\r\nmov eax,_i_tmp[2]; dfld buf[eax+2]; dfstp __d_st1[2];\r\nmov eax,_i_tmp[3]; dfld buf[eax+3]; dfstp __d_st1[3];\r\npop eax;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,__d_st1;\r\nmovaps xmm1,__d_st1[2];\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"ArrayReadConstantIndexClampedHigh", "float buf[16], y; y = buf[20];",
     "float buf[16], y;\r\n\r\n// Array index range check->optimized out\r\n\r\n// Read from 'buf[15]'\r\nmovaps xmm0,buf[60];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ArrayReadConstantIndexClampedLow", "float buf[16], y; y = buf[-3];",
     "float buf[16], y;\r\n\r\n// Array index range check->optimized out\r\n\r\n// Read from 'buf[0]'\r\nmovaps xmm0,buf[0];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ArrayReadConstantIndexTruncated", "float buf[16], y; y = buf[2.7];",
     "float buf[16], y;\r\n\r\n// Array index range check->optimized out\r\n\r\n// Read from 'buf[2]'\r\nmovaps xmm0,buf[8];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ArrayReadConstantNanIndexUsesFirst", "float buf[16], y; y = buf[1 < 2];",
     "float buf[16], y;\r\n\r\n// Comparison -> optimized out\r\n// Array index range check->optimized out\r\n\r\n// Read from 'buf[0]'\r\nmovaps xmm0,buf[0];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"DoubleArrayReadConstantIndex", "double buf[4], y; y = buf[1];",
     "double buf[4], y;\r\n\r\n// Array index range check->optimized out\r\n\r\n// Read from 'buf[1]'\r\nmovaps xmm0,buf[4];\r\nmovaps xmm1,buf[6];\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"ArrayReadConstantIndexWithChannel", "float buf[4], y; y = buf[1](3);",
     "float buf[4], y;\r\n\r\n// Array index range check->optimized out\r\n\r\n// Read from 'buf[1]' and deal with channel selection/broadcast of float/int\r\nmovaps xmm0,buf[4];\r\nshufps xmm0,xmm0,255; \r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"ArrayAssignComputedIndex", "float a[4], x, v; a[x] = v;",
     "float a[4], x, v, _F_0=0, _F_3=3;\r\nint _i_idx;\r\n\r\n// Array index range check\r\nmovaps xmm0,x;\r\nmaxps xmm0,_F_0;\r\nminps xmm0,_F_3;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\npslld xmm0,4;\r\nmovaps _i_idx,xmm0;\r\npush eax;\r\n\r\n// Assign to Array 'a'\r\npush ecx;\r\nmov eax,_i_idx[0]; mov ecx,v[0]; mov a[eax],ecx;\r\nmov eax,_i_idx[1]; mov ecx,v[1]; mov a[eax+1],ecx;\r\nmov eax,_i_idx[2]; mov ecx,v[2]; mov a[eax+2],ecx;\r\nmov eax,_i_idx[3]; mov ecx,v[3]; mov a[eax+3],ecx;\r\npop ecx;\r\npop eax;\r\n"},
    {"ArrayCompoundAssignComputedIndex", "float a[4], x, v; a[x]{1} += v;",
     "float a[4], x, v, _F_0=0, _F_3=3;\r\nint _i_idx;\r\nfloat _f_a, _f_tmp;\r\n\r\n// Array index range check\r\nmovaps xmm0,x;\r\nmaxps xmm0,_F_0;\r\nminps xmm0,_F_3;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\npslld xmm0,4;\r\nmovaps _i_idx,xmm0;\r\npush eax;\r\nmov eax,_i_idx[0]; mov eax,a[eax]; mov _f_a[0],eax;\r\nmov eax,_i_idx[1]; mov eax,a[eax+1]; mov _f_a[1],eax;\r\nmov eax,_i_idx[2]; mov eax,a[eax+2]; mov _f_a[2],eax;\r\nmov eax,_i_idx[3]; mov eax,a[eax+3]; mov _f_a[3],eax;\r\n\r\n// '+' Operator\r\nmovaps xmm1,_f_a;\r\naddps xmm1,v;\r\n\r\n// Assign to Array 'a'\r\nmovaps _f_tmp,xmm1;\r\npush ecx;\r\nmov eax,_i_idx[1]; mov ecx,_f_tmp[1]; mov a[eax+1],ecx;\r\npop ecx;\r\npop eax;\r\n"},
    {"StageBlockSwitchesAndReturns", "float y; stage(0) { y = 1; } y = 2;",
     "float y, _F_1=1, _F_2=2;\r\nstage0;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_1;\r\nmovaps y,xmm0;\r\nstage2;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,_F_2;\r\nmovaps y,xmm0;\r\n"},
    {"PredefinedDoubleConstantTyped", "double y; y = _DPI;",
     "double y;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,_DPI;\r\nmovaps xmm1,_DPI[2];\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
    {"CommentsAndLineBreaksAreBlanks", "float a, y; /* block */ y // line\r\n = a;\r\n// end\r\n",
     "float a, y;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,a;\r\nmovaps y,xmm0;\r\n"},
    {"DeclaredPiWithChannelReadsVariable", "float PI, y; y = PI(1);",
     "float PI, y;\r\n\r\n// Deal with channel selection/broadcast of float/int operand 'PI'\r\nmovaps xmm0,PI;\r\nshufps xmm0,xmm0,85; \r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
    {"AllFourLanesActLikeNoMask", "float x, y; y{3,1,0,2} = x{0,1,2,3};",
     "float x, y;\r\n\r\n// Assignment to 'y'\r\nmovaps xmm0,x;\r\nmovaps y,xmm0;\r\n"},
    {"IntDivideGuardsEveryLane", "int a, b, c; c = a / b;",
     "int a, b, c, __i_st1;\r\n\r\n// '/' Operator\r\npush eax;\r\npush ecx;\r\npush edx;\r\n"
     "mov ecx,b[0]; xor eax,eax; test ecx,ecx; je _div19_0_end;\r\nmov eax,a[0]; cmp ecx,-1; je _div19_0_neg;\r\ncdq; idiv ecx; jmp _div19_0_end;\r\n_div19_0_neg:\r\nimul eax,ecx;\r\n_div19_0_end:\r\nmov __i_st1[0],eax; \r\n"
     "mov ecx,b[1]; xor eax,eax; test ecx,ecx; je _div19_1_end;\r\nmov eax,a[1]; cmp ecx,-1; je _div19_1_neg;\r\ncdq; idiv ecx; jmp _div19_1_end;\r\n_div19_1_neg:\r\nimul eax,ecx;\r\n_div19_1_end:\r\nmov __i_st1[1],eax; \r\n"
     "mov ecx,b[2]; xor eax,eax; test ecx,ecx; je _div19_2_end;\r\nmov eax,a[2]; cmp ecx,-1; je _div19_2_neg;\r\ncdq; idiv ecx; jmp _div19_2_end;\r\n_div19_2_neg:\r\nimul eax,ecx;\r\n_div19_2_end:\r\nmov __i_st1[2],eax; \r\n"
     "mov ecx,b[3]; xor eax,eax; test ecx,ecx; je _div19_3_end;\r\nmov eax,a[3]; cmp ecx,-1; je _div19_3_neg;\r\ncdq; idiv ecx; jmp _div19_3_end;\r\n_div19_3_neg:\r\nimul eax,ecx;\r\n_div19_3_end:\r\nmov __i_st1[3],eax; \r\n"
     "pop edx;\r\npop ecx;\r\npop eax;\r\n\r\n// Assignment to 'c'\r\nmovaps xmm0,__i_st1;\r\nmovaps c,xmm0;\r\n"},
};

class DspTranslateGolden : public ::testing::TestWithParam<SGoldenCase> {};

TEST_P(DspTranslateGolden, WholeText)
{
    const SGoldenCase& c = GetParam();
    EXPECT_EQ(Visible(CString(c.pszExpected)), Visible(Translate(c.pszSource))) << c.pszSource;
}

INSTANTIATE_TEST_SUITE_P(Cases, DspTranslateGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<SGoldenCase>& info) { return info.param.pszName; });

}  // namespace

TEST(DspTranslate, StateDoesNotLeakBetweenTexts)
{
    const char* pszFirst = "float buf[16], x, y; y = buf[x] + x{1};";
    const CString first = Translate(pszFirst);
    EXPECT_EQ("", Translate("float a; a = ;"));   // names entered before the failure are forgotten
    EXPECT_EQ("float a, _F_1=1;\r\n\r\n// Assignment to 'a'\r\nmovaps xmm0,_F_1;\r\nmovaps a,xmm0;\r\n",
              Translate("float a; a = 1;"));
    EXPECT_EQ("#COMPATIBILITY_3_0_8\r\nfloat sine;\r\n", Translate("#COMPATIBILITY_3_0_8 float sine;"));
    EXPECT_EQ("", Translate("float sine;"));   // the compatibility flag does not carry over
    EXPECT_EQ(first, Translate(pszFirst));
}
