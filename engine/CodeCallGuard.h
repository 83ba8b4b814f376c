#pragma once
// Every call into a code buffer goes through here: in the editor (run mode 0) a buffer that faulted
// is not called again until the fault record is cleared; in the other run modes each call is
// guarded again. A caught fault is recorded with its buffer and written to the debugger once per
// distinct place; the x87 state and MXCSR are those from before the call.

#include <cstdint>
#include <type_traits>

#include "asm/CodeFault.h"
#include "engine/CodeBuffer.h"
#include "engine/DataBlockLayout.h"
#include "platform/mfc/CString.h"

// Records the fault of a guarded call (and writes its debugger line) unless the record already
// holds this buffer and address. Any thread, after the guard returned.
void NoteCodeFault(const void* pCodeStart, int nCodeSize, const FaultInfo& fault);

// One guarded call. False when skipped or when it faulted. Any thread; the audio thread calls it
// under the global engine mutex.
bool CodeCallGuard(const CCodeBuffer& buffer, std::int64_t counter, void* pBlock);

// The per-sample form: nCount calls, each with the counter one higher (dropping by 1,000,000,000
// once it passes it), before(i) ahead of call i and after(i) behind it. One guard covers the run; a
// fault ends only the call it hit (its after is skipped) and the run goes on under a new guard,
// unless calls are skipped after a fault. Returns the calls that completed. Neither allocates nor
// locks; before and after must hold no resources (a fault skips their frames), and each guarded
// stretch calls copies of them, so state they keep by value does not carry over.
// The counter after nSteps steps from start, each one higher and dropping by 1,000,000,000 once it
// passes it.
inline std::int64_t AdvanceSampleCounter(std::int64_t start, std::int64_t nSteps)
{
    const std::int64_t wrap = DataBlock::kSampleCounterWrap;
    const std::int64_t value = start + nSteps;
    return value > wrap ? (value - 1) % wrap + 1 : value;
}

template <class Before, class After>
int CodeCallGuardRun(const CCodeBuffer& buffer, std::int64_t& counter, void* pBlock, int nCount, Before&& before,
                     After&& after)
{
    if (buffer.IsEmpty() || nCount <= 0)
        return 0;
    const CodeFn pfn = buffer.GetEntry();
    const std::int64_t start = counter;
    // The calls begun so far: read again after a jump out of the guard, so kept in memory.
    volatile int next = 0;
    int faults = 0;
    CWin64FpuScope fpu;
    while (next < nCount && MayCallCode()) {
        FaultInfo fault{};
        const bool bClean = GuardedCall(
            [&] {
                // Copies in this frame, which the calls into the code cannot reach: what the
                // callbacks capture stays in registers across the calls.
                std::decay_t<Before> localBefore(before);
                std::decay_t<After> localAfter(after);
                const CodeFn pfnLocal = pfn;
                void* const pBlockLocal = pBlock;
                const int count = nCount;
                int i = next;
                std::int64_t c = AdvanceSampleCounter(start, i);
                for (; i < count; ++i) {
                    if (++c > DataBlock::kSampleCounterWrap)
                        c -= DataBlock::kSampleCounterWrap;
                    next = i + 1;
                    localBefore(i);
                    pfnLocal(c, pBlockLocal);
                    localAfter(i);
                }
            },
            &fault);
        if (!bClean) {
            ++faults;
            NoteCodeFault(buffer.GetCode(), buffer.GetSize(), fault);
        }
    }
    counter = AdvanceSampleCounter(start, next);
    return next - faults;
}

// The listing a crash text shows: DisassembleCode's shape.
using CodeListingFn = CString (*)(const BYTE* pCode, int nLength, int nStartOffset, int nLineLimit);

// The listing of a buffer's code from its start, at most nLineLimit instructions (the installed
// disassembler unless a replacement is); empty for no buffer or an empty one. Any thread.
CString ListCodeBuffer(const CCodeBuffer* pBuffer, int nLineLimit);

// "Stream assmembler code caused a crash" and, when the fault lies inside its buffer, the code
// before the fault and ">>>  " with the code from it. Without a listing function only the first
// line and the marker. Any thread.
CString BuildCodeCrashText(const CodeFaultRecord& record, CodeListingFn pfnListing);
