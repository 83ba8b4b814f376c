#include "platform/win32/FaultGuard.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

#include "platform/Check.h"
#include "platform/win32/ExecMemory.h"

using FaultGuardDetail::CFrame;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

std::mutex g_installLock;
struct sigaction g_previous[kSignalCount];

struct CThreadState {
    CFrame* pTop = nullptr;   // innermost guard
    bool bStackReady = false;
    bool bChaining = false;   // inside a handler we chained to
};

// The handler finds a thread's state by its id, not through thread-local storage: reading a
// shared object's TLS in a handler may allocate unless it is static TLS, and a plug-in file keeps
// its static TLS while it stays loaded (for good), so a host that loads a few of our files would
// have none left for the next. Claiming and finding a slot are atomic, safe inside the handler.
constexpr int kSlotCount = 1024;
struct CThreadSlot {
    std::atomic<pid_t> tid{0};
    CThreadState state;
};
CThreadSlot g_slots[kSlotCount];

// Null when every slot is taken.
CThreadState* FindState(bool bClaim)
{
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    for (CThreadSlot& slot : g_slots)
        if (slot.tid.load(std::memory_order_acquire) == tid)
            return &slot.state;
    if (!bClaim)
        return nullptr;
    for (CThreadSlot& slot : g_slots) {
        pid_t expected = 0;
        if (slot.tid.compare_exchange_strong(expected, tid, std::memory_order_acq_rel)) {
            slot.state = CThreadState{};
            return &slot.state;
        }
    }
    return nullptr;
}

// Outside the handler: what a thread gives back when it ends, its slot and its alternate signal
// stack. Trivially destructible, so that a thread's first guard registers no thread-local
// destructor (which allocates, on a host's audio thread too): a key made once runs the cleanup.
struct CThreadOwned {
    CThreadState* pState = nullptr;
    void* pAltBase = nullptr;
    size_t nAltLength = 0;
};
thread_local CThreadOwned t_owned;
pthread_key_t g_endKey;
pthread_once_t g_endKeyOnce = PTHREAD_ONCE_INIT;

void OnThreadEnd(void* p)
{
    auto* pOwned = static_cast<CThreadOwned*>(p);
    if (pOwned->pAltBase) {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 &&
            current.ss_sp == static_cast<char*>(pOwned->pAltBase) + sysconf(_SC_PAGESIZE)) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(pOwned->pAltBase, pOwned->nAltLength);
        pOwned->pAltBase = nullptr;
    }
    if (pOwned->pState) {
        CThreadSlot* pSlot =
            reinterpret_cast<CThreadSlot*>(reinterpret_cast<char*>(pOwned->pState) - offsetof(CThreadSlot, state));
        pOwned->pState = nullptr;
        pSlot->tid.store(0, std::memory_order_release);
    }
}

void MakeEndKey() { pthread_key_create(&g_endKey, OnThreadEnd); }

CThreadState* OwnState()
{
    if (!t_owned.pState) {
        t_owned.pState = FindState(true);
        if (t_owned.pState) {
            pthread_once(&g_endKeyOnce, MakeEndKey);
            pthread_setspecific(g_endKey, &t_owned);
        }
    }
    return t_owned.pState;
}

int SignalIndex(int sig)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig)
            return i;
    return 0;
}

DWORD ExceptionCode(int sig, int code)
{
    switch (sig) {
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return code == ILL_PRVOPC ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
        }
    default: return EXCEPTION_ACCESS_VIOLATION;
    }
}

void SetDisposition(int sig, void (*pHandler)(int))
{
    struct sigaction action{};
    action.sa_handler = pHandler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// A fault nobody guards: to the handler that was there before ours, else the default action.
void ChainToPrevious(int sig, siginfo_t* pInfo, void* pContext, CThreadState* pState)
{
    const struct sigaction& previous = g_previous[SignalIndex(sig)];
    const bool bSent = pInfo->si_code <= 0;   // by kill or raise, not by an instruction
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            if (pState)
                pState->bChaining = true;
            previous.sa_sigaction(sig, pInfo, pContext);
            if (pState)
                pState->bChaining = false;
            return;
        }
    } else if (previous.sa_handler == SIG_IGN) {
        if (bSent)
            return;
    } else if (previous.sa_handler != SIG_DFL) {
        if (pState)
            pState->bChaining = true;
        previous.sa_handler(sig);
        if (pState)
            pState->bChaining = false;
        return;
    }
    // Back to the default: an instruction that faulted faults again when the handler returns, now
    // with the usual outcome and the true state for a core dump; a sent signal is sent again.
    SetDisposition(sig, SIG_DFL);
    if (bSent)
        raise(sig);
}

void OnFault(int sig, siginfo_t* pInfo, void* pContext)
{
    CThreadState* pState = FindState(true);
    if (pState && pState->bChaining) {
        // A chained handler called us back: let the default action end it.
        SetDisposition(sig, SIG_DFL);
        raise(sig);
        return;
    }
    const int savedErrno = errno;
    const ucontext_t* pUc = static_cast<const ucontext_t*>(pContext);
    const greg_t rip = pUc->uc_mcontext.gregs[REG_RIP];

    if (sig == SIGSEGV && pInfo->si_code == SEGV_ACCERR) {
        // Page-fault error code: bit 1 a write, bit 4 an instruction fetch.
        const greg_t err = pUc->uc_mcontext.gregs[REG_ERR];
        const bool bFetch = (err & 0x10) != 0 || pInfo->si_addr == reinterpret_cast<void*>(rip);
        const bool bWrite = (err & 0x02) != 0;
        if ((bFetch || bWrite) && ResolveWriteExecuteFault(pInfo->si_addr, bFetch)) {
            errno = savedErrno;
            return;
        }
    }

    CFrame* pFrame = pState ? pState->pTop : nullptr;
    if (pFrame && pInfo->si_code > 0) {
        pFrame->fault.code = ExceptionCode(sig, pInfo->si_code);
        pFrame->fault.pInstruction = reinterpret_cast<const void*>(rip);
        pFrame->fault.pDataAddress = pInfo->si_addr;
        pFrame->fault.signal = sig;
        pFrame->maskAtFault = pUc->uc_sigmask;
        pState->pTop = pFrame->pOuter;
        siglongjmp(pFrame->env, 1);
    }
    ChainToPrevious(sig, pInfo, pContext, pState);
    errno = savedErrno;
}

void PrepareThread(CThreadState& state)
{
    static std::once_flag s_installed;
    std::call_once(s_installed, InstallFaultHandlers);

    state.bStackReady = true;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;   // the thread has one already (a sanitizer's, say)
    const size_t nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t nStack = std::max<size_t>(256 * 1024, 4 * static_cast<size_t>(SIGSTKSZ));
    const size_t nLength = nPage + ((nStack + nPage - 1) & ~(nPage - 1));
    void* p = mmap(nullptr, nLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (p == MAP_FAILED)
        return;   // faults are still caught, a stack overflow is not
    mprotect(p, nPage, PROT_NONE);   // a guard page below
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(p) + nPage;
    stack.ss_size = nLength - nPage;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(p, nLength);
        return;
    }
    t_owned.pAltBase = p;
    t_owned.nAltLength = nLength;
}

}  // namespace

void InstallFaultHandlers()
{
    std::lock_guard<std::mutex> lock(g_installLock);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current{};
        if (sigaction(kSignals[i], nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnFault)
            continue;
        g_previous[i] = current;
        struct sigaction action{};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, nullptr);
    }
}

namespace FaultGuardDetail {

void Enter(CFrame& frame) noexcept
{
    frame.fpuControl = GetFpuControlWord();
    frame.mxcsr = GetMxcsr();
    frame.pOuter = nullptr;
    CThreadState* pState = OwnState();
    if (!QN_CHECK(pState != nullptr, "FaultGuard::Enter>no thread slot"))
        return;
    if (!pState->bStackReady)
        PrepareThread(*pState);
    frame.pOuter = pState->pTop;
    pState->pTop = &frame;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void Leave(CFrame& frame) noexcept
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (CThreadState* pState = OwnState())
        pState->pTop = frame.pOuter;
}

void Recover(CFrame& frame, FaultInfo* pFault) noexcept
{
    // The thread goes on with the FPU state the handler ran with (the kernel gives handlers a
    // fresh one); start from a clean x87 state whatever it was, then put back the entry's words.
    __asm__ volatile("fninit");
    SetFpuControlWord(frame.fpuControl);
    SetMxcsr(frame.mxcsr);
    pthread_sigmask(SIG_SETMASK, &frame.maskAtFault, nullptr);
    if (pFault)
        *pFault = frame.fault;
}

}  // namespace FaultGuardDetail
