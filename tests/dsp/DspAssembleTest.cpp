// Translated texts are accepted by the assembler: every generated line, name and declaration.
#include <gtest/gtest.h>

#include <memory>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "dsp/DspTranslator.h"
#include "platform/win32/DebugOutput.h"

namespace {

struct SAssembleCase {
    const char* pszName;
    const char* pszSource;
};

const SAssembleCase kAssembleCases[] = {
    {"Add", "streamin a; streamout y; y = a + 0.5;"},
    {"DoubleArithmetic", "double a, b, y; y = a * b - a / b;"},
    {"IntArithmetic", "int a, b, y; y = a * b + a / b - a;"},
    {"Shifts", "int x, n, y; y = (x << 3) + (x >> n) + (x >>> 1);"},
    {"Unary", "float x, y; int i, j; double d, e; bool b, c; y = -x + ~x; j = -i + ~i; e = -d; c = !b;"},
    {"Casts", "float f; int i; double d; bool b; f = d + i; d = b; i = d; b = f; i = b;"},
    {"Selections", "float x, y; double p, q; y{0,2}(1) = x{1,3}; y(2) = x(3); q{1,3} = p(2); q = p{0,1};"},
    {"Arrays", "float buf[16], x, y; double db[4], dy; y = buf[x] + buf[3]; buf[x] += y; db[x] = dy; dy = db[x](1);"},
    {"Stage", "float y; stage(0) { y = 1; } y = 2;"},
    {"Predefined", "double y; float z; y = _DPI; z = _ONE;"},
};

class DspAssemble : public ::testing::TestWithParam<SAssembleCase> {};

TEST_P(DspAssemble, TranslatedTextAssembles)
{
    const SAssembleCase& c = GetParam();
    CString text = TranslateDspCode(c.pszSource);
    ASSERT_FALSE(text.IsEmpty());
    ClearDebugOutput();
    std::unique_ptr<CCodeModule> pModule(AssembleCode(text, ARCH_X86_64));
    CString errors;
    for (const CString& line : TakeDebugOutput())
        errors += line;
    EXPECT_FALSE(pModule->m_failed) << errors.GetString() << "\n" << text.GetString();
    int codeBytes = 0;
    for (int i = 0; i < CCodeModule::kSectionCount; ++i)
        codeBytes += pModule->GetSectionSize(i);
    EXPECT_GT(codeBytes, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, DspAssemble, ::testing::ValuesIn(kAssembleCases),
                         [](const ::testing::TestParamInfo<SAssembleCase>& info) { return info.param.pszName; });

}  // namespace
