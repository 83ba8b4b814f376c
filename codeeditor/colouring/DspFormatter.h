#pragma once
// The DSP colouring: the DSP grammar instanced a second time with CDspFormatter, whose actions
// record colour spans. Its name tables and compatibility mode are its own, so colouring never
// touches the translator's. User-interface thread, one run at a time.

#include "codeeditor/SpanRecorder.h"
#include "dsp/DspColouringHooks.h"

// Colours the text (up to its first NUL) into spans; -1 when the whole text parsed, else the
// offset of the first character the grammar could not take (after blanks and comments).
int FormatDspText(const CString& text, CFlatSpanList& spans);

class CDspFormatter : public CDspColouringHooks {
public:
    typedef const char* It;
    static CColourRecorder& Recorder();

    static void Record(It a, It b, int code) { AddColourSpan(Recorder(), a, b, code); }

    static bool AreWaveNamesReserved();
    static void SetCompatibilityFlag(It, It);
    // The predefined names, unless the compatibility directive came first.
    static void OnDeclarationsStart(It, It);

    static void OnLineComment(It a, It b) { Record(a, b, 0); }
    static void OnBlockComment(It a, It b) { Record(a, b, 1); }
    static void OnSymbol(It a, It b) { Record(a, b, 2); }
    static void OnCompatibilityLine(It a, It b) { Record(a, b, 3); }
    static void OnDeclIoKeyword(It a, It b) { Record(a, b, 4); }
    static void OnDeclTypeKeyword(It a, It b) { Record(a, b, 5); }
    static void OnDeclName(It a, It b) { Record(a, b, 6); }
    static void OnDeclArraySize(It a, It b) { Record(a, b, 7); }
    static void OnDeclInitFunc(It a, It b) { Record(a, b, 8); }
    static void OnDeclInitValue(It a, It b) { Record(a, b, 9); }
    static void OnFloatConstant(It a, It b) { Record(a, b, 10); }
    static void OnDoubleLiteral(It a, It b) { Record(a, b, 11); }
    static void OnOperandName(It a, It b) { Record(a, b, 12); }
    static void OnArrayName(It a, It b) { Record(a, b, 13); }
    static void OnOperandMaskLane(It a, It b) { Record(a, b, 14); }
    static void OnOperandChannel(It a, It b) { Record(a, b, 15); }
    static void OnTargetName(It a, It b) { Record(a, b, 16); }
    static void OnTargetMaskLane(It a, It b) { Record(a, b, 17); }
    static void OnTargetChannel(It a, It b) { Record(a, b, 18); }
    static void OnHopKeyword(It a, It b) { Record(a, b, 19); }
    static void OnHopStart(It a, It b) { Record(a, b, 20); }
    static void OnLoopKeyword(It a, It b) { Record(a, b, 21); }
    static void OnLoopCount(It a, It b) { Record(a, b, 22); }
    static void OnStageKeyword(It a, It b) { Record(a, b, 23); }
    static void OnStageNumber(It a, It b) { Record(a, b, 24); }
    static void OnFunctionName(It a, It b) { Record(a, b, 25); }

    // Where the translator emits code, nothing.
    static void OnIgnore(It, It) {}
#define QN_DSP_NO_COLOUR(name) \
    static void name(It, It) {}
    QN_DSP_NO_COLOUR(OnDeclInit) QN_DSP_NO_COLOUR(OnDeclNext) QN_DSP_NO_COLOUR(OnDeclEnd)
    QN_DSP_NO_COLOUR(OnAssignOperator) QN_DSP_NO_COLOUR(OnAssign) QN_DSP_NO_COLOUR(OnArrayAssign)
    QN_DSP_NO_COLOUR(OnOperand) QN_DSP_NO_COLOUR(OnArrayRead) QN_DSP_NO_COLOUR(OnFloatLiteral)
    QN_DSP_NO_COLOUR(OnBlockKeyword) QN_DSP_NO_COLOUR(OnHopEnd) QN_DSP_NO_COLOUR(OnLoopTerm)
    QN_DSP_NO_COLOUR(OnLoopStart) QN_DSP_NO_COLOUR(OnLoopEnd) QN_DSP_NO_COLOUR(OnStageEnd)
    QN_DSP_NO_COLOUR(OnConditional) QN_DSP_NO_COLOUR(OnShiftLeft) QN_DSP_NO_COLOUR(OnShiftRight)
    QN_DSP_NO_COLOUR(OnShiftRightArithmetic) QN_DSP_NO_COLOUR(OnAdd) QN_DSP_NO_COLOUR(OnSubtract)
    QN_DSP_NO_COLOUR(OnBitAnd) QN_DSP_NO_COLOUR(OnBitOr) QN_DSP_NO_COLOUR(OnBitXor) QN_DSP_NO_COLOUR(OnModulo)
    QN_DSP_NO_COLOUR(OnMultiply) QN_DSP_NO_COLOUR(OnDivide) QN_DSP_NO_COLOUR(OnPower) QN_DSP_NO_COLOUR(OnEqual)
    QN_DSP_NO_COLOUR(OnLess) QN_DSP_NO_COLOUR(OnLessEqual) QN_DSP_NO_COLOUR(OnNotEqual)
    QN_DSP_NO_COLOUR(OnGreaterEqual) QN_DSP_NO_COLOUR(OnGreater) QN_DSP_NO_COLOUR(OnNegate) QN_DSP_NO_COLOUR(OnNot)
    QN_DSP_NO_COLOUR(OnFunctionSign) QN_DSP_NO_COLOUR(OnFunctionAbs) QN_DSP_NO_COLOUR(OnFunctionExp)
    QN_DSP_NO_COLOUR(OnFunctionSqrt) QN_DSP_NO_COLOUR(OnFunctionLog10) QN_DSP_NO_COLOUR(OnFunctionLog2)
    QN_DSP_NO_COLOUR(OnFunctionLn) QN_DSP_NO_COLOUR(OnFunctionRndInt) QN_DSP_NO_COLOUR(OnFunctionInt)
    QN_DSP_NO_COLOUR(OnFunctionTrunc) QN_DSP_NO_COLOUR(OnFunctionFloor) QN_DSP_NO_COLOUR(OnFunctionCeil)
    QN_DSP_NO_COLOUR(OnFunctionFloat) QN_DSP_NO_COLOUR(OnFunctionDouble) QN_DSP_NO_COLOUR(OnFunctionBool)
    QN_DSP_NO_COLOUR(OnFunctionSin) QN_DSP_NO_COLOUR(OnFunctionCos) QN_DSP_NO_COLOUR(OnFunctionTan)
    QN_DSP_NO_COLOUR(OnFunctionMax) QN_DSP_NO_COLOUR(OnFunctionMin) QN_DSP_NO_COLOUR(OnFunctionDenorm)
#undef QN_DSP_NO_COLOUR
};
