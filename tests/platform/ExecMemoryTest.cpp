#include "platform/win32/ExecMemory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/FaultGuard.h"
#include "platform/win32/LastError.h"

namespace {

using AddProc = Win64Proc<int, int, int>;

const BYTE kAdd[] = {0x8D, 0x04, 0x11, 0xC3};         // lea eax,[rcx+rdx]; ret
const BYTE kAddTwice[] = {0x8D, 0x04, 0x51, 0xC3};    // lea eax,[rcx+rdx*2]; ret

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// The permissions the kernel shows for the page holding p ("rw-p", "r-xp", ...).
std::string PagePermissions(const void* p)
{
    std::ifstream maps("/proc/self/maps");
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) == 3 && address >= start && address < end)
            return perms;
    }
    return "unmapped";
}

bool GuardedWrite(BYTE* p, FaultInfo* pFault)
{
    return GuardedCall([p] { *reinterpret_cast<volatile BYTE*>(p) = 0x90; }, pFault);
}

int GuardedAdd(const void* pCode, FaultInfo* pFault = nullptr)
{
    int result = -1;
    GuardedCall([&] { result = reinterpret_cast<AddProc>(const_cast<void*>(pCode))(2, 3); }, pFault);
    return result;
}

TEST(ExecMemory, BufferIsWritableThenExecutableNeverBoth)
{
    CExecutableBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(sizeof(kAdd)));
    EXPECT_EQ(PagePermissions(buffer.Data()), "rw-p");
    std::memcpy(buffer.Data(), kAdd, sizeof(kAdd));
    ASSERT_TRUE(buffer.Seal());
    EXPECT_EQ(PagePermissions(buffer.Data()), "r-xp");
    EXPECT_EQ(GuardedAdd(buffer.Data()), 5);

    FaultInfo fault{};
    EXPECT_FALSE(GuardedWrite(buffer.Data(), &fault));
    EXPECT_EQ(fault.code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(fault.pDataAddress, buffer.Data());

    // Patched while unsealed, then sealed again.
    ASSERT_TRUE(buffer.Unseal());
    std::memcpy(buffer.Data(), kAddTwice, sizeof(kAddTwice));
    ASSERT_TRUE(buffer.Seal());
    EXPECT_EQ(GuardedAdd(buffer.Data()), 8);
}

TEST(ExecMemory, UnsealedCodeDoesNotRun)
{
    CExecutableBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(sizeof(kAdd)));
    std::memcpy(buffer.Data(), kAdd, sizeof(kAdd));
    FaultInfo fault{};
    EXPECT_EQ(GuardedAdd(buffer.Data(), &fault), -1);
    EXPECT_EQ(fault.code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(fault.pInstruction, buffer.Data());
}

TEST(ExecMemory, BufferRejectsAnEmptySizeAndFreesOnMove)
{
    CExecutableBuffer buffer;
    EXPECT_FALSE(buffer.Allocate(0));
    EXPECT_EQ(buffer.Data(), nullptr);
    ASSERT_TRUE(buffer.Allocate(3 * kPage + 1));
    BYTE* p = buffer.Data();
    CExecutableBuffer moved(std::move(buffer));
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(moved.Data(), p);
    moved.Free();
    EXPECT_EQ(PagePermissions(p), "unmapped");
}

TEST(ExecMemory, ProtectAnswersTheOldProtection)
{
    struct Step {
        DWORD protect;
        const char* permissions;
    };
    const Step steps[] = {
        {PAGE_READONLY, "r--p"},  {PAGE_EXECUTE_READ, "r-xp"}, {PAGE_EXECUTE_READWRITE, "rw-p"},
        {PAGE_NOACCESS, "---p"},  {PAGE_EXECUTE, "r-xp"},      {PAGE_READWRITE | PAGE_NOCACHE, "rw-p"},
    };
    BYTE* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    DWORD expectedOld = PAGE_READWRITE;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.permissions);
        DWORD old = 0;
        // A range inside the pages protects every page it touches.
        ASSERT_TRUE(VirtualProtect(p + 10, kPage, step.protect, &old));
        EXPECT_EQ(old, expectedOld);
        EXPECT_EQ(PagePermissions(p), step.permissions);
        EXPECT_EQ(PagePermissions(p + kPage), step.permissions);
        expectedOld = step.protect;
    }
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_EQ(PagePermissions(p), "unmapped");
}

TEST(ExecMemory, WriteExecuteRangeSwitchesOnUse)
{
    BYTE* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, kAdd, sizeof(kAdd));
    EXPECT_EQ(PagePermissions(p), "rw-p");
    FaultInfo fault{};
    EXPECT_EQ(GuardedAdd(p, &fault), 5);
    EXPECT_EQ(PagePermissions(p), "r-xp");
    // Patching in place, as callers that asked for write+execute do.
    std::memcpy(p, kAddTwice, sizeof(kAddTwice));
    EXPECT_EQ(PagePermissions(p), "rw-p");
    EXPECT_EQ(GuardedAdd(p), 8);

    // A later protection is the caller's last word.
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(p, 64, PAGE_EXECUTE_READ, &old));
    EXPECT_EQ(old, DWORD(PAGE_EXECUTE_READWRITE));
    EXPECT_FALSE(GuardedWrite(p, &fault));
    EXPECT_EQ(fault.pDataAddress, p);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(ExecMemory, ProtectingPartOfAWriteExecuteRangeKeepsTheRest)
{
    BYTE* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 3 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    ASSERT_NE(p, nullptr);
    BYTE* pLast = p + 2 * kPage;
    std::memcpy(p, kAdd, sizeof(kAdd));
    std::memcpy(pLast, kAddTwice, sizeof(kAddTwice));
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(p + kPage, 1, PAGE_READONLY, &old));
    EXPECT_EQ(old, DWORD(PAGE_EXECUTE_READWRITE));

    EXPECT_EQ(GuardedAdd(p), 5);
    EXPECT_EQ(GuardedAdd(pLast), 8);
    FaultInfo fault{};
    EXPECT_TRUE(GuardedWrite(pLast + 100, &fault));
    EXPECT_FALSE(GuardedWrite(p + kPage, &fault));
    EXPECT_EQ(fault.pDataAddress, p + kPage);
    EXPECT_EQ(GuardedAdd(p + kPage, &fault), -1);
    EXPECT_EQ(fault.pInstruction, p + kPage);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(ExecMemory, ReservedPagesAreCommittedAndDecommitted)
{
    BYTE* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 16 * kPage, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PagePermissions(p), "---p");
    DWORD old = 0;
    EXPECT_FALSE(VirtualProtect(p, kPage, PAGE_READWRITE, &old));
    EXPECT_EQ(GetLastError(), DWORD(487));

    ASSERT_EQ(VirtualAlloc(p + kPage + 5, kPage, MEM_COMMIT, PAGE_READWRITE), p + kPage);
    EXPECT_EQ(PagePermissions(p + kPage), "rw-p");
    EXPECT_EQ(PagePermissions(p + 2 * kPage), "rw-p");
    EXPECT_EQ(PagePermissions(p + 3 * kPage), "---p");
    p[kPage] = 7;
    EXPECT_TRUE(VirtualFree(p + kPage, kPage, MEM_DECOMMIT));
    EXPECT_EQ(PagePermissions(p + kPage), "---p");
    ASSERT_NE(VirtualAlloc(p + kPage, kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(p[kPage], 0);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(ExecMemory, BadArgumentsFailWithTheirError)
{
    BYTE* p = static_cast<BYTE*>(VirtualAlloc(nullptr, kPage, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    DWORD old = 0;
    const auto alloc = [](LPVOID pAt, SIZE_T n, DWORD type, DWORD flProtect) {
        return VirtualAlloc(pAt, n, type, flProtect) != nullptr;
    };
    struct Case {
        const char* name;
        std::function<BOOL()> call;
        DWORD error;
    };
    const Case cases[] = {
        {"protect without old", [&] { return VirtualProtect(p, kPage, PAGE_READONLY, nullptr); }, 998},
        {"protect of no bytes", [&] { return VirtualProtect(p, 0, PAGE_READONLY, &old); }, ERROR_INVALID_PARAMETER},
        {"protect 0", [&] { return VirtualProtect(p, kPage, 0, &old); }, ERROR_INVALID_PARAMETER},
        {"two protections", [&] { return VirtualProtect(p, kPage, PAGE_READONLY | PAGE_READWRITE, &old); },
         ERROR_INVALID_PARAMETER},
        {"guard page", [&] { return VirtualProtect(p, kPage, PAGE_READWRITE | PAGE_GUARD, &old); },
         ERROR_INVALID_PARAMETER},
        {"alloc of no bytes", [&] { return alloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE); }, ERROR_INVALID_PARAMETER},
        {"alloc without type", [&] { return alloc(nullptr, 16, 0, PAGE_READWRITE); }, ERROR_INVALID_PARAMETER},
        {"alloc with bad protect", [&] { return alloc(nullptr, 16, MEM_COMMIT, 0x3); }, ERROR_INVALID_PARAMETER},
        {"commit outside any reserve", [&] { return alloc(&old, 16, MEM_COMMIT, PAGE_READWRITE); }, 487},
        {"release with a size", [&] { return VirtualFree(p, kPage, MEM_RELEASE); }, ERROR_INVALID_PARAMETER},
        {"release of a non-base", [&] { return VirtualFree(p + 16, 0, MEM_RELEASE); }, 487},
        {"free without type", [&] { return VirtualFree(p, 0, 0); }, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(PagePermissions(p), "rw-p");
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

}  // namespace
