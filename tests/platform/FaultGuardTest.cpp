#include "platform/win32/FaultGuard.h"

#include <pthread.h>

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/ExecMemory.h"

namespace {

using AddProc = Win64Proc<int, int, int>;
using VoidProc = Win64Proc<void>;

const std::vector<BYTE> kAdd = {0x8D, 0x04, 0x11, 0xC3};   // lea eax,[rcx+rdx]; ret
const std::vector<BYTE> kReadNull = {0x48, 0x8B, 0x04, 0x25, 0x00, 0x00, 0x00, 0x00, 0xC3};   // mov rax,[0]; ret
const std::vector<BYTE> kUd2 = {0x0F, 0x0B};

CExecutableBuffer MakeCode(const std::vector<BYTE>& bytes)
{
    CExecutableBuffer buffer;
    EXPECT_TRUE(buffer.Allocate(bytes.size()));
    std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    EXPECT_TRUE(buffer.Seal());
    return buffer;
}

// Guarded 2 + 3 through the good buffer: what every fault must leave working.
int GuardedAdd(const CExecutableBuffer& add)
{
    int result = -1;
    FaultInfo fault{};
    EXPECT_TRUE(GuardedCall([&] { result = add.Entry<AddProc>()(2, 3); }, &fault));
    return result;
}

struct FaultCase {
    const char* name;
    std::vector<BYTE> code;
    size_t faultOffset;    // where the faulting instruction starts
    DWORD exceptionCode;
    int signal;
};

const FaultCase kFaultCases[] = {
    {"read of address 0", kReadNull, 0, EXCEPTION_ACCESS_VIOLATION, SIGSEGV},
    {"ud2", kUd2, 0, EXCEPTION_ILLEGAL_INSTRUCTION, SIGILL},
    // xor ecx,ecx; mov eax,1; cdq; idiv ecx; ret
    {"integer divide by zero", {0x31, 0xC9, 0xB8, 0x01, 0x00, 0x00, 0x00, 0x99, 0xF7, 0xF9, 0xC3}, 8,
     EXCEPTION_INT_DIVIDE_BY_ZERO, SIGFPE},
    // ldmxcsr [rip+17] (divide-by-zero unmasked); xorps xmm1,xmm1; mov eax,1; cvtsi2ss xmm0,eax;
    // divss xmm0,xmm1; ret; dd 0x1D80
    {"float divide by zero, unmasked",
     {0x0F, 0xAE, 0x15, 0x11, 0x00, 0x00, 0x00, 0x0F, 0x57, 0xC9, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xF3, 0x0F, 0x2A,
      0xC0, 0xF3, 0x0F, 0x5E, 0xC1, 0xC3, 0x80, 0x1D, 0x00, 0x00},
     19, EXCEPTION_FLT_DIVIDE_BY_ZERO, SIGFPE},
};

TEST(FaultGuard, FaultReturnsToTheGuardWithPlaceAndKind)
{
    const CExecutableBuffer add = MakeCode(kAdd);
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        const CExecutableBuffer code = MakeCode(c.code);
        const std::uint32_t mxcsr = GetMxcsr();
        FaultInfo fault{};
        EXPECT_FALSE(GuardedCall([&] { code.Entry<VoidProc>()(); }, &fault));
        EXPECT_EQ(fault.code, c.exceptionCode);
        EXPECT_EQ(fault.signal, c.signal);
        EXPECT_EQ(fault.pInstruction, code.Data() + c.faultOffset);
        EXPECT_EQ(GetMxcsr(), mxcsr);
        EXPECT_EQ(GuardedAdd(add), 5);
    }
}

TEST(FaultGuard, DataAddressIsTheAddressRead)
{
    const CExecutableBuffer code = MakeCode(kReadNull);
    FaultInfo fault{};
    ASSERT_FALSE(GuardedCall([&] { code.Entry<VoidProc>()(); }, &fault));
    EXPECT_EQ(fault.pDataAddress, nullptr);
}

TEST(FaultGuard, GoodCodeRunsToTheEnd)
{
    const CExecutableBuffer add = MakeCode(kAdd);
    int result = 0;
    EXPECT_TRUE(GuardedWin64Call(add.Entry<AddProc>(), nullptr, 20, 22));
    EXPECT_TRUE(GuardedCall([&] { result = add.Entry<AddProc>()(40, 2); }));
    EXPECT_EQ(result, 42);
}

TEST(FaultGuard, FpuStateIsRestoredAfterAFault)
{
    // fldcw [rip+34] (truncating, 24-bit); ldmxcsr [rip+31] (round to zero, FTZ, DAZ); fld1 eight
    // times, filling the x87 stack; mov rax,[0]; ret; then the two constants.
    std::vector<BYTE> code = {0xD9, 0x2D, 0x22, 0x00, 0x00, 0x00, 0x0F, 0xAE, 0x15, 0x1F, 0x00, 0x00, 0x00};
    for (int i = 0; i < 8; ++i)
        code.insert(code.end(), {0xD9, 0xE8});
    code.insert(code.end(), {0x48, 0x8B, 0x04, 0x25, 0x00, 0x00, 0x00, 0x00, 0xC3, 0x90, 0x90});
    code.insert(code.end(), {0x7F, 0x0C, 0x00, 0x00, 0xC0, 0xFF, 0x00, 0x00});
    ASSERT_EQ(code.size(), 48u);
    const CExecutableBuffer buffer = MakeCode(code);

    // Entry state unlike the defaults a signal handler starts from: 53-bit precision, FTZ on.
    const std::uint16_t cwBefore = GetFpuControlWord();
    const std::uint32_t mxcsrBefore = GetMxcsr();
    const std::uint16_t cw = 0x027F;
    const std::uint32_t mxcsr = 0x1F80 | 0x8000;
    SetFpuControlWord(cw);
    SetMxcsr(mxcsr);
    FaultInfo fault{};
    const bool bResult = GuardedCall([&] { buffer.Entry<VoidProc>()(); }, &fault);
    const std::uint16_t cwAfter = GetFpuControlWord();
    const std::uint32_t mxcsrAfter = GetMxcsr();
    // A full x87 stack left behind would turn this into the indefinite NaN.
    volatile long double a = 1.5L;
    const long double square = a * a;
    SetFpuControlWord(cwBefore);
    SetMxcsr(mxcsrBefore);

    EXPECT_FALSE(bResult);
    EXPECT_EQ(fault.pInstruction, buffer.Data() + 29);
    EXPECT_EQ(cwAfter, cw);
    EXPECT_EQ(mxcsrAfter, mxcsr);
    EXPECT_EQ(square, 2.25L);
}

TEST(FaultGuard, Win64CallRunsWithWindowsPrecision)
{
    // fnstcw [rcx]; ret
    const CExecutableBuffer code = MakeCode({0xD9, 0x39, 0xC3});
    const std::uint16_t cw = GetFpuControlWord();
    std::uint16_t seen = 0;
    EXPECT_TRUE(GuardedWin64Call(code.Entry<Win64Proc<void, std::uint16_t*>>(), nullptr, &seen));
    EXPECT_EQ(seen, static_cast<std::uint16_t>((cw & ~0x0300u) | 0x0200u));
    EXPECT_EQ(GetFpuControlWord(), cw);
    if (cw == 0x037F) {
        EXPECT_EQ(seen, 0x027F);
    }
}

TEST(FaultGuard, InnermostGuardCatches)
{
    const CExecutableBuffer readNull = MakeCode(kReadNull);
    const CExecutableBuffer ud2 = MakeCode(kUd2);
    FaultInfo inner{}, outer{};
    bool bInnerResult = true, bAfterInner = false;
    const bool bOuterResult = GuardedCall(
        [&] {
            bInnerResult = GuardedCall([&] { readNull.Entry<VoidProc>()(); }, &inner);
            bAfterInner = true;
            ud2.Entry<VoidProc>()();
        },
        &outer);
    EXPECT_FALSE(bInnerResult);
    EXPECT_EQ(inner.code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_TRUE(bAfterInner);
    EXPECT_FALSE(bOuterResult);
    EXPECT_EQ(outer.code, EXCEPTION_ILLEGAL_INSTRUCTION);
    EXPECT_EQ(outer.pInstruction, ud2.Data());
}

TEST(FaultGuard, ExceptionThroughTheGuardLeavesItClosed)
{
    const CExecutableBuffer readNull = MakeCode(kReadNull);
    FaultInfo fault{};
    bool bOuterResult = true;
    EXPECT_THROW(GuardedCall([] { throw 1; }), int);
    // The closed guard must not catch this one: the outer one does.
    bOuterResult = GuardedCall(
        [&] {
            try {
                GuardedCall([] { throw 2; });
            } catch (int) {
            }
            readNull.Entry<VoidProc>()();
        },
        &fault);
    EXPECT_FALSE(bOuterResult);
    EXPECT_EQ(fault.code, EXCEPTION_ACCESS_VIOLATION);
}

TEST(FaultGuard, GuardOnASecondThread)
{
    const CExecutableBuffer add = MakeCode(kAdd);
    const CExecutableBuffer readNull = MakeCode(kReadNull);
    FaultInfo fault{};
    bool bResult = true;
    int sum = 0;
    std::thread worker([&] {
        bResult = GuardedCall([&] { readNull.Entry<VoidProc>()(); }, &fault);
        sum = GuardedAdd(add);
    });
    worker.join();
    EXPECT_FALSE(bResult);
    EXPECT_EQ(fault.pInstruction, readNull.Data());
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(GuardedAdd(add), 5);
}

struct COverflowRun {
    const CExecutableBuffer* pCode;
    bool bResult;
    FaultInfo fault;
};

void* RunOverflow(void* p)
{
    COverflowRun& run = *static_cast<COverflowRun*>(p);
    run.bResult = GuardedCall([&] { run.pCode->Entry<VoidProc>()(); }, &run.fault);
    return nullptr;
}

TEST(FaultGuard, StackOverflowIsCaughtOnTheSignalStack)
{
    const CExecutableBuffer recurse = MakeCode({0xE8, 0xFB, 0xFF, 0xFF, 0xFF});   // call itself
    COverflowRun run{&recurse, true, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunOverflow, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_FALSE(run.bResult);
    EXPECT_EQ(run.fault.code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(run.fault.pInstruction, recurse.Data());
}

TEST(FaultGuardDeathTest, FaultOutsideAGuardKeepsItsDefaultOutcome)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CExecutableBuffer readNull = MakeCode(kReadNull);
    InstallFaultHandlers();
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's handler was there first: it reports the fault.
    EXPECT_DEATH(readNull.Entry<VoidProc>()(), "AddressSanitizer");
#else
    EXPECT_EXIT(readNull.Entry<VoidProc>()(), testing::KilledBySignal(SIGSEGV), "");
#endif
}

void ExitFromEarlierHandler(int, siginfo_t*, void*) { _exit(42); }

TEST(FaultGuardDeathTest, FaultOutsideAGuardReachesTheEarlierHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CExecutableBuffer readNull = MakeCode(kReadNull);
    auto run = [&] {
        struct sigaction action{};
        action.sa_sigaction = ExitFromEarlierHandler;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, nullptr);
        InstallFaultHandlers();
        if (GuardedCall([&] { readNull.Entry<VoidProc>()(); }))
            _exit(1);
        readNull.Entry<VoidProc>()();
        _exit(2);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(42), "");
}

}  // namespace
