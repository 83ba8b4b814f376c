#pragma once
// Buffers of generated code. A compile writes into a staging area of fixed capacity (with an
// inaccessible page right after its last byte), then the used bytes are copied into pages of their
// own that are sealed read+execute and swapped in under the global engine mutex.

#include <cstdint>

#include "platform/win32/ExecMemory.h"
#include "platform/win32/FaultGuard.h"
#include "platform/win32/Types.h"

class CCodeSink;

// How every code buffer is entered: rcx the running sample counter, rdx the data block.
using CodeFn = void(WIN64_ABI*)(std::int64_t counter, void* pBlock);

// The most bytes any executable code buffer may take: the preference "Last max code size" (default
// 500,000), read once and cached. Any thread.
int GetCodeBufferSize();
// The plug-in loader's value from the plug-in header replaces the cached one. Main thread.
void SetCodeBufferSize(int nBytes);
// Tests: forget the cached value, so the next call reads the preference again.
void ResetCodeBufferSizeForTest();

// Read-write staging for one compile. Main thread (or whichever thread compiles, under the mutex).
class CCodeStagingArea {
public:
    CCodeStagingArea() = default;
    ~CCodeStagingArea() { Free(); }
    CCodeStagingArea(const CCodeStagingArea&) = delete;
    CCodeStagingArea& operator=(const CCodeStagingArea&) = delete;

    // Fresh zeroed bytes whose end touches a guard page; false when nCapacity < 1 or no memory.
    bool Allocate(int nCapacity);
    void Free();
    BYTE* GetBase() const { return m_pBase; }
    int GetCapacity() const { return m_nCapacity; }

private:
    void* m_pMapping = nullptr;
    size_t m_nMapped = 0;
    BYTE* m_pBase = nullptr;
    int m_nCapacity = 0;
};

// Sealed code of one buffer, no bigger than the code. The code may run on any thread.
class CCodeBuffer {
public:
    // Copies the bytes into new pages and seals them; false (and empty) when nLength < 1 or the
    // memory cannot be had.
    bool Assign(const BYTE* pCode, int nLength);
    // Assign for what a compile built: the selects and comparisons on the modules' constants take
    // shorter forms (asm/SelectShortening.h), values stored and loaded again are taken from
    // registers, stores written over, register copies, needless saves of the caller's registers,
    // the exchanges that reach a voice's block, unread counter shifts and compares a count-down
    // already made are dropped (asm/StoreForwarding.h), loops read the slots they do not change
    // from registers (asm/LoopReads.h), and loads that would wait for lane-by-lane stores are split
    // (asm/ReloadSplitting.h), unless the result would pass the largest code size.
    bool AssignCompiled(CCodeSink& sink);
    const BYTE* GetCode() const { return m_exec.Data(); }
    int GetSize() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize == 0; }
    CodeFn GetEntry() const { return m_exec.Entry<CodeFn>(); }

private:
    CExecutableBuffer m_exec;
    int m_nSize = 0;
};
