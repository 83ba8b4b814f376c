// The expression evaluator: compiled, and evaluated when it compiles.
#include "FuzzSupport.h"
#include "components/maths/Evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    const CString text = FuzzText(pData, nSize);
    FuzzTry([&] {
        MathEvaluator evaluator(true);
        double result = 0;
        if (evaluator.compileExpression(text.GetString()))
            evaluator.evaluate(result);
    });
    return 0;
}
