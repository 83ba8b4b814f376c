#pragma once
// The one process-wide record of a fault inside generated code. Written by the guard's filter on
// the thread whose call faulted (the audio thread, under the global engine mutex), read and
// cleared on the user-interface thread under the same mutex; it has no lock of its own.

#include "platform/win32/FaultGuard.h"

struct CodeFaultRecord {
    const void* pCodeStart;
    int nCodeSize;
    const void* pFaultAddress;   // null: no fault recorded
};

// The filter of every guard around generated code: records the place, writes
// "Assembler Exception at 0x..." to the debugger output and answers EXCEPTION_EXECUTE_HANDLER.
int ReportCodeFault(const void* pCodeStart, int nCodeSize, const FaultInfo& fault);
const CodeFaultRecord& GetCodeFaultInfo();
void ClearCodeFault();
// Generated code may be called: in run mode 0 only while no fault is recorded.
bool MayCallCode();
// Calls f() under a fault guard whose filter is ReportCodeFault for the buffer; false when the
// call faulted (and was abandoned) or was skipped by MayCallCode.
template <class F>
bool CallCodeGuarded(const void* pCodeStart, int nCodeSize, F&& f)
{
    if (!MayCallCode())
        return false;
    FaultInfo fault{};
    if (GuardedCall(static_cast<F&&>(f), &fault))
        return true;
    ReportCodeFault(pCodeStart, nCodeSize, fault);
    return false;
}
