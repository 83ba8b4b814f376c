// The expression evaluator: one evaluation of a folded expression of three variables, changed between
// runs as the evaluator component sets them; and one compile of a 200-character expression, which the
// component does at every change of its text.
#include <benchmark/benchmark.h>

#include <string>

#include "components/maths/Evaluator.h"

namespace {

void BM_EvaluateThreeVariables(benchmark::State& state)
{
    MathEvaluator evaluator(true);
    evaluator.compileExpression("a * (2 + 3) + sin(b) / (1 + c * c) - pi");
    double* pA = evaluator.findVariable("a");
    double* pB = evaluator.findVariable("b");
    double* pC = evaluator.findVariable("c");
    double x = 0.0;
    for (auto _ : state) {
        *pA = x;
        *pB = x * 0.5;
        *pC = 1.0 - x;
        double result = 0.0;
        evaluator.evaluate(result);
        benchmark::DoNotOptimize(result);
        x += 0.001;
    }
}
BENCHMARK(BM_EvaluateThreeVariables)->Unit(benchmark::kNanosecond);

std::string LongExpression()
{
    const std::string tail = "(y + 1) * 3";
    std::string text;
    for (int i = 0;; ++i) {
        const std::string term = "sqrt(x" + std::to_string(i % 4) + " * 2.5 + " + std::to_string(i) + ") - ";
        if (text.size() + term.size() + tail.size() > 200)
            break;
        text += term;
    }
    return text + std::string(200 - text.size() - tail.size(), ' ') + tail;
}

void BM_CompileLongExpression(benchmark::State& state)
{
    const std::string text = LongExpression();
    MathEvaluator evaluator(true);
    for (auto _ : state) {
        if (!evaluator.compileExpression(text.c_str()))
            state.SkipWithError("the expression does not compile");
    }
    state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CompileLongExpression)->Unit(benchmark::kMicrosecond);

} // namespace
