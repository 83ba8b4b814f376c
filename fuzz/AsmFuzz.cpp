// The assembler over outside text: parsed, encoded, the module discarded.
#include <memory>

#include "FuzzSupport.h"
#include "asm/AsmState.h"
#include "asm/CodeModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    const CString text = FuzzText(pData, nSize);
    FuzzTry([&] { std::unique_ptr<CCodeModule> pModule(AssembleCode(text, ARCH_X86_64)); });
    return 0;
}
