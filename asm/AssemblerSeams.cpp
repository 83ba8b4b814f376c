#include "asm/AssemblerSeams.h"

#include "asm/CodeFault.h"
#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "asm/Disassembler.h"
#include "engine/EngineSeams.h"

namespace {

// The engine's sinks are bounded: a section that does not fit is not written, but its length is
// still the answer so that the caller learns what the code needs.
int CopyCachedSection(const CString& sText, BYTE* pBuffer, int nCapacity, int nSection)
{
    const CCodeModule* pModule = FindCachedCodeModule(sText, false);
    if (!pModule)
        pModule = AssembleCachedCodeModule(sText, sText);
    if (!pModule)
        return 0;
    const int size = pModule->GetSectionSize(nSection);
    if (size > 0 && pBuffer && size <= nCapacity)
        pModule->CopySection(pBuffer, nSection);
    return size > 0 ? size : 0;
}

int CopyStubSection(int nStub, BYTE* pBuffer, int nCapacity)
{
    const CCodeModule* pStub = GetConversionStub(nStub, false);
    if (!pStub)
        return 0;
    const int size = pStub->GetSectionSize(1);
    if (size > 0 && pBuffer && size <= nCapacity)
        pStub->CopySection(pBuffer, 1);
    return size;
}

bool RecordedFault(const BYTE*& pStart, int& nSize, const BYTE*& pAddress)
{
    const CodeFaultRecord& record = GetCodeFaultInfo();
    if (!record.pFaultAddress)
        return false;
    pStart = static_cast<const BYTE*>(record.pCodeStart);
    nSize = record.nCodeSize;
    pAddress = static_cast<const BYTE*>(record.pFaultAddress);
    return true;
}

CString Disassemble(const BYTE* pCode, int nLength, int nStart, int nLimit)
{
    if (!pCode || nLength <= 0)
        return CString();
    return DisassembleCode(pCode, nLength, nStart, nLimit);
}

}  // namespace

void InstallAssemblerSeams()
{
    SCodeSeam& seam = GetCodeSeam();
    seam.pfnFindCachedCodeModule = FindCachedCodeModule;
    seam.pfnAssembleCachedCodeModule = AssembleCachedCodeModule;
    seam.pfnCopyCachedCodeSection = CopyCachedSection;
    seam.pfnCopyConversionStubSection = CopyStubSection;
    seam.pfnGetCodeFaultInfo = RecordedFault;
    seam.pfnClearCodeFault = ClearCodeFault;
    seam.pfnDisassembleCode = Disassemble;
}
