#pragma once
// The guard around calls into generated code: a fault inside the call (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE) abandons it and returns to the guard with the fault's place and kind, and the process
// lives on. Faults outside a guard go where they would have gone without it.
//
// A fault skips every frame between it and the guard: destructors there do not run, so only code
// that holds no resources (generated code, plain C) belongs inside.

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <utility>

#include "platform/win32/Types.h"

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008Cu
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0

struct FaultInfo {
    DWORD code;                  // the Windows exception code
    const void* pInstruction;    // the faulting instruction
    const void* pDataAddress;    // the address accessed (for SIGILL and SIGFPE, the instruction)
    int signal;
};

// Puts the fault handlers in place, once per process; call again after a library that installs
// its own (an interpreter, say) has started, so that guarded faults reach the guard first.
// Handlers met at installation are chained to for faults outside a guard. Any thread.
void InstallFaultHandlers();

namespace FaultGuardDetail {
struct CFrame {
    sigjmp_buf env;
    CFrame* pOuter;
    FaultInfo fault;
    sigset_t maskAtFault;
    std::uint32_t mxcsr;
    std::uint16_t fpuControl;
};
void Enter(CFrame& frame) noexcept;
void Leave(CFrame& frame) noexcept;
void Recover(CFrame& frame, FaultInfo* pFault) noexcept;
}  // namespace FaultGuardDetail

// Runs f(); answers false with *pFault filled when it faulted, after putting the x87 control word,
// MXCSR and the signal mask back as they were at entry. Guards nest: the innermost one catches.
// Any thread. Without a fault it neither allocates nor makes a system call (the first guard on a
// thread sets up that thread's signal stack).
template <class F>
bool GuardedCall(F&& f, FaultInfo* pFault = nullptr)
{
    FaultGuardDetail::CFrame frame;
    FaultGuardDetail::Enter(frame);
    // No mask saved here, which would cost a system call per call: the handler keeps the mask
    // the fault interrupted and Recover restores it.
    if (sigsetjmp(frame.env, 0) != 0) {
        FaultGuardDetail::Recover(frame, pFault);
        return false;
    }
    try {
        std::forward<F>(f)();
    } catch (...) {
        FaultGuardDetail::Leave(frame);
        throw;
    }
    FaultGuardDetail::Leave(frame);
    return true;
}

inline std::uint16_t GetFpuControlWord()
{
    std::uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
inline void SetFpuControlWord(std::uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
inline std::uint32_t GetMxcsr()
{
    std::uint32_t mxcsr;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}
inline void SetMxcsr(std::uint32_t mxcsr) { __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr)); }

// Generated code keeps the Win64 calling convention (rcx, rdx, r8, r9, shadow space; rsi, rdi and
// xmm6-xmm15 preserved by the callee).
#define WIN64_ABI __attribute__((ms_abi))
template <class R, class... A>
using Win64Proc = R(WIN64_ABI*)(A...);
// The frame of a sound process's code: (sample counter, data block).
using GeneratedCodeProc = Win64Proc<void, int, void*>;

// x87 precision as Windows gives its threads, 53-bit (the Linux default 0x037F becomes 0x027F),
// for the scope's life; rounding and exception masks are left alone.
class CWin64FpuScope {
public:
    CWin64FpuScope() noexcept : m_saved(GetFpuControlWord())
    {
        SetFpuControlWord(static_cast<std::uint16_t>((m_saved & ~0x0300u) | 0x0200u));
    }
    ~CWin64FpuScope() { SetFpuControlWord(m_saved); }
    CWin64FpuScope(const CWin64FpuScope&) = delete;
    CWin64FpuScope& operator=(const CWin64FpuScope&) = delete;

private:
    std::uint16_t m_saved;
};

// Calls a Win64 entry point in the guard with Windows' x87 precision; false when it faulted.
// Any thread.
template <class Proc, class... Args>
bool GuardedWin64Call(Proc pProc, FaultInfo* pFault, Args... args)
{
    CWin64FpuScope fpu;
    return GuardedCall([&] { pProc(args...); }, pFault);
}
