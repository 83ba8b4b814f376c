#pragma once
// Memory for generated machine code. A page is never writable and executable at once: code is
// written while its pages are read+write, then they are switched to read+execute.

#include <cstddef>

#include "platform/win32/Types.h"

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80
#define PAGE_GUARD 0x100
#define PAGE_NOCACHE 0x200
#define PAGE_WRITECOMBINE 0x400

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000
#define MEM_TOP_DOWN 0x00100000

// A code buffer of its own pages: writable until Seal, executable after it. Not shared between
// threads while it is being written; the sealed code may run on any thread.
class CExecutableBuffer {
public:
    CExecutableBuffer() = default;
    ~CExecutableBuffer() { Free(); }
    CExecutableBuffer(CExecutableBuffer&& other) noexcept;
    CExecutableBuffer& operator=(CExecutableBuffer&& other) noexcept;
    CExecutableBuffer(const CExecutableBuffer&) = delete;
    CExecutableBuffer& operator=(const CExecutableBuffer&) = delete;

    // Fresh zeroed writable pages for at least nSize bytes; what was held before is freed.
    bool Allocate(size_t nSize);
    void Free();

    BYTE* Data() const { return m_pData; }   // writable only while unsealed
    size_t Size() const { return m_nSize; }
    bool IsSealed() const { return m_bSealed; }

    bool Seal();     // read+execute
    bool Unseal();   // back to read+write, for patching

    // The code at nOffset as a function pointer of type Proc.
    template <class Proc>
    Proc Entry(size_t nOffset = 0) const
    {
        return reinterpret_cast<Proc>(m_pData + nOffset);
    }

private:
    BYTE* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nMapped = 0;
    bool m_bSealed = false;
};

// The Win32 shapes. A range asked for PAGE_EXECUTE_READWRITE (or PAGE_EXECUTE_WRITECOPY) reports
// that protection but is never both at once: it is read+write until code in it runs, which
// switches it to read+execute; a later write switches it back. Any thread.
LPVOID VirtualAlloc(LPVOID pAddress, SIZE_T nSize, DWORD flAllocationType, DWORD flProtect);
BOOL VirtualProtect(LPVOID pAddress, SIZE_T nSize, DWORD flNewProtect, DWORD* pflOldProtect);
BOOL VirtualFree(LPVOID pAddress, SIZE_T nSize, DWORD dwFreeType);
// x86 keeps instruction fetches coherent with stores; kept for the callers' sake.
BOOL FlushInstructionCache(HANDLE hProcess, LPCVOID pBaseAddress, SIZE_T nSize);

// For the fault handler: a write or an instruction fetch that faulted on a write+execute range
// switches the range to what the access needs; true when the access may be retried.
// Async-signal-safe.
bool ResolveWriteExecuteFault(const void* pAddress, bool bInstructionFetch);
