// Translator actions whose code generation is not written yet: each raises a translator error, so
// that a text using them fails cleanly instead of producing wrong code. Constant operands still fold
// where the folding does not depend on the missing code.
#include "dsp/DspTranslator.h"

namespace {

[[noreturn]] void Unsupported(const char* pszWhat) { throw CDspTranslatorError(pszWhat); }

}  // namespace

void CDspTranslator::OnHopStart(const char*, const char*) { Unsupported("Unsupported hop block"); }
void CDspTranslator::OnHopEnd(const char*, const char*) { Unsupported("Unsupported hop block"); }
void CDspTranslator::OnLoopStart(const char*, const char*) { Unsupported("Unsupported loop block"); }
void CDspTranslator::OnLoopEnd(const char*, const char*) { Unsupported("Unsupported loop block"); }
void CDspTranslator::OnConditional(const char*, const char*) { Unsupported("Unsupported conditional"); }

void CDspTranslator::EmitComparison(int code)
{
    Append("\r\n// Comparison");
    if (!FoldComparison(code))
        Unsupported("Unsupported comparison of variables");
}

void CDspTranslator::EmitModulo() { Unsupported("Unsupported modulo of variables"); }
void CDspTranslator::EmitPower() { Unsupported("Unsupported power of variables"); }

void CDspTranslator::OnFunctionSign(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionAbs(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionExp(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionSqrt(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionLog10(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionLog2(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionLn(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionRndInt(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionInt(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionTrunc(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionFloor(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionCeil(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionFloat(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionDouble(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionBool(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionSin(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionCos(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionTan(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionMax(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionMin(const char*, const char*) { Unsupported("Unsupported function"); }
void CDspTranslator::OnFunctionDenorm(const char*, const char*) { Unsupported("Unsupported function"); }
