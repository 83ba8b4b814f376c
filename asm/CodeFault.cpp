#include "asm/CodeFault.h"

#include "platform/mfc/CString.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/RunMode.h"

namespace {
CodeFaultRecord g_codeFault{};
}

int ReportCodeFault(const void* pCodeStart, int nCodeSize, const FaultInfo& fault)
{
    g_codeFault.pCodeStart = pCodeStart;
    g_codeFault.nCodeSize = nCodeSize;
    g_codeFault.pFaultAddress = fault.pInstruction;
    CString line;
    line.Format("Assembler Exception at 0x%p\r\n", fault.pInstruction);
    OutputDebugStringA(line.GetString());
    return EXCEPTION_EXECUTE_HANDLER;
}

const CodeFaultRecord& GetCodeFaultInfo() { return g_codeFault; }

void ClearCodeFault() { g_codeFault = CodeFaultRecord{}; }

bool MayCallCode() { return GetRunMode() != 0 || g_codeFault.pFaultAddress == nullptr; }
