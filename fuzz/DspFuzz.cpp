// The DSP text: translated, then the translation assembled.
#include <memory>

#include "FuzzSupport.h"
#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "dsp/DspTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    const CString text = FuzzText(pData, nSize);
    FuzzTry([&] {
        const CString assembler = TranslateDspCode(text);
        std::unique_ptr<CCodeModule> pModule(AssembleCode(assembler, ARCH_X86_64));
    });
    return 0;
}
