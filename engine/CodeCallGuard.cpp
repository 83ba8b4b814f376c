#include "engine/CodeCallGuard.h"

#include <algorithm>

#include "asm/Disassembler.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"

CString ListCodeBuffer(const CCodeBuffer* pBuffer, int nLineLimit)
{
    if (!pBuffer || pBuffer->IsEmpty())
        return CString();
    if (auto pfn = GetCodeSeam().pfnDisassembleCode)
        return pfn(pBuffer->GetCode(), pBuffer->GetSize(), 0, nLineLimit);
    return DisassembleCode(pBuffer->GetCode(), pBuffer->GetSize(), 0, nLineLimit);
}

void NoteCodeFault(const void* pCodeStart, int nCodeSize, const FaultInfo& fault)
{
    const CodeFaultRecord& record = GetCodeFaultInfo();
    // Code that faults on every sample must not flood the debugger from the audio thread.
    if (record.pFaultAddress && record.pCodeStart == pCodeStart && record.pFaultAddress == fault.pInstruction &&
        record.nCodeSize == nCodeSize)
        return;
    ReportCodeFault(pCodeStart, nCodeSize, fault);
}

bool CodeCallGuard(const CCodeBuffer& buffer, std::int64_t counter, void* pBlock)
{
    if (buffer.IsEmpty() || !MayCallCode())
        return false;
    const CodeFn pfn = buffer.GetEntry();
    FaultInfo fault{};
    CWin64FpuScope fpu;
    if (GuardedCall([&] { pfn(counter, pBlock); }, &fault))
        return true;
    NoteCodeFault(buffer.GetCode(), buffer.GetSize(), fault);
    return false;
}

CString BuildCodeCrashText(const CodeFaultRecord& record, CodeListingFn pfnListing)
{
    CString text = "Stream assmembler code caused a crash\r\n";
    const BYTE* pStart = static_cast<const BYTE*>(record.pCodeStart);
    const BYTE* pFault = static_cast<const BYTE*>(record.pFaultAddress);
    if (!pStart || !pFault || record.nCodeSize <= 0 || pFault < pStart || pFault >= pStart + record.nCodeSize)
        return text;
    const int offset = static_cast<int>(pFault - pStart);
    if (offset > 0 && pfnListing)
        text += pfnListing(pStart, offset, std::max(offset - 100, 0), 400);
    text += ">>>  ";
    if (pfnListing)
        text += pfnListing(pStart, record.nCodeSize, offset, 60);
    return text;
}

void CSynth::ReportCodeCrash()
{
    if (!m_errorText.IsEmpty())
        return;
    CodeFaultRecord record{};
    {
        CEngineLock lock(g_engineMutex);
        record = GetCodeFaultInfo();
    }
    if (!record.pFaultAddress)
        return;
    if (auto pfn = GetSoundSeam().pfnStopAudio)
        pfn(this);
    CodeListingFn pfnListing = GetCodeSeam().pfnDisassembleCode;
    m_errorText += BuildCodeCrashText(record, pfnListing ? pfnListing : DisassembleCode);
    if (auto pfn = GetSoundSeam().pfnShowErrorText)
        pfn(this);
}
