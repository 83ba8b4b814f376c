#include "platform/win32/ExecMemory.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/win32/FaultGuard.h"
#include "platform/win32/LastError.h"

#define ERROR_INVALID_ADDRESS 487L
#define ERROR_NOACCESS 998L

namespace {

size_t PageSize()
{
    static const size_t nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return nPage;
}

// The pages [*pStart, *pEnd) holding the bytes [p, p + n); false when the range is empty or wraps.
bool PageRange(const void* p, size_t n, uintptr_t* pStart, uintptr_t* pEnd)
{
    const uintptr_t page = PageSize();
    const uintptr_t first = reinterpret_cast<uintptr_t>(p);
    if (n == 0 || first > UINTPTR_MAX - (n - 1))
        return false;
    const uintptr_t last = first + (n - 1);
    if ((last & ~(page - 1)) > UINTPTR_MAX - page)
        return false;
    *pStart = first & ~(page - 1);
    *pEnd = (last & ~(page - 1)) + page;
    return true;
}

bool RoundToPages(size_t n, size_t* pRounded)
{
    const size_t page = PageSize();
    if (n == 0 || n > SIZE_MAX - (page - 1))
        return false;
    *pRounded = (n + page - 1) & ~(page - 1);
    return true;
}

struct CProtection {
    int posix;
    bool bWriteExecute;   // asked for write+execute: switched between the two on demand
};

bool TranslateProtection(DWORD flProtect, CProtection* pOut)
{
    // Caching hints have no meaning here; guard pages have no counterpart.
    if (flProtect & ~DWORD(0xFF | PAGE_NOCACHE | PAGE_WRITECOMBINE))
        return false;
    pOut->bWriteExecute = false;
    switch (flProtect & 0xFF) {
    case PAGE_NOACCESS: pOut->posix = PROT_NONE; return true;
    case PAGE_READONLY: pOut->posix = PROT_READ; return true;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY: pOut->posix = PROT_READ | PROT_WRITE; return true;
    // Execute-only pages are readable on x86 Windows; PROT_EXEC alone could become execute-only here.
    case PAGE_EXECUTE:
    case PAGE_EXECUTE_READ: pOut->posix = PROT_READ | PROT_EXEC; return true;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
        pOut->posix = PROT_READ | PROT_WRITE;
        pOut->bWriteExecute = true;
        return true;
    default: return false;
    }
}

BOOL Fail(DWORD dwError)
{
    SetLastError(dwError);
    return FALSE;
}

// What callers were told about each page range they allocated or protected, for the old
// protection that VirtualProtect answers. 0 marks reserved address space without pages.
constexpr DWORD kReserved = 0;
struct CSpan {
    uintptr_t end;
    DWORD protect;
};

std::mutex g_lock;
std::map<uintptr_t, size_t> g_allocations;   // base -> mapped length
std::map<uintptr_t, CSpan> g_spans;          // start -> span, never overlapping

void ClearSpans(uintptr_t start, uintptr_t end)
{
    auto it = g_spans.lower_bound(start);
    if (it != g_spans.begin()) {
        auto prev = std::prev(it);
        if (prev->second.end > start) {
            const CSpan whole = prev->second;
            prev->second.end = start;
            if (whole.end > end)
                g_spans[end] = whole;
        }
    }
    it = g_spans.lower_bound(start);
    while (it != g_spans.end() && it->first < end) {
        if (it->second.end > end)
            g_spans[end] = it->second;
        it = g_spans.erase(it);
    }
}

void SetSpan(uintptr_t start, uintptr_t end, DWORD protect)
{
    ClearSpans(start, end);
    g_spans[start] = CSpan{end, protect};
}

const CSpan* FindSpan(uintptr_t address)
{
    auto it = g_spans.upper_bound(address);
    if (it == g_spans.begin())
        return nullptr;
    --it;
    return it->second.end > address ? &it->second : nullptr;
}

bool AnyReserved(uintptr_t start, uintptr_t end)
{
    auto it = g_spans.upper_bound(start);
    if (it != g_spans.begin())
        --it;
    for (; it != g_spans.end() && it->first < end; ++it)
        if (it->second.end > start && it->second.protect == kReserved)
            return true;
    return false;
}

// The allocation holding all of [start, end), or g_allocations.end().
std::map<uintptr_t, size_t>::iterator FindAllocation(uintptr_t start, uintptr_t end)
{
    auto it = g_allocations.upper_bound(start);
    if (it == g_allocations.begin())
        return g_allocations.end();
    --it;
    return end <= it->first + it->second ? it : g_allocations.end();
}

// Write+execute ranges, read by the fault handler without a lock: a slot is live while its start
// is not 0. Changed only under g_lock.
constexpr size_t kFlipSlots = 1024;
struct CFlipSlot {
    std::atomic<uintptr_t> start{0};
    std::atomic<uintptr_t> end{0};
};
CFlipSlot g_flips[kFlipSlots];
std::atomic<size_t> g_flipsUsed{0};    // slots at or above this were never live
std::atomic<int> g_flipsInHandler{0};  // handlers between looking a range up and switching it

size_t FreeFlipSlots()
{
    size_t nFree = 0;
    for (const CFlipSlot& slot : g_flips)
        if (slot.start.load() == 0)
            ++nFree;
    return nFree;
}

void AddFlip(uintptr_t start, uintptr_t end)
{
    for (size_t i = 0; i < kFlipSlots; ++i) {
        if (g_flips[i].start.load() != 0)
            continue;
        g_flips[i].end.store(end);
        g_flips[i].start.store(start);
        if (i >= g_flipsUsed.load())
            g_flipsUsed.store(i + 1);
        return;
    }
}

// Slots that RemoveFlips(start, end) splits in two, each needing one more slot.
size_t FlipSplits(uintptr_t start, uintptr_t end)
{
    size_t n = 0;
    for (size_t i = 0; i < g_flipsUsed.load(); ++i) {
        const uintptr_t s = g_flips[i].start.load();
        if (s != 0 && s < start && g_flips[i].end.load() > end)
            ++n;
    }
    return n;
}

// Takes [start, end) out of every write+execute range, then waits for handlers that may have
// looked up the old ranges, so that the caller's own mprotect is the last word.
void RemoveFlips(uintptr_t start, uintptr_t end)
{
    for (size_t i = 0; i < g_flipsUsed.load(); ++i) {
        CFlipSlot& slot = g_flips[i];
        const uintptr_t s = slot.start.load();
        const uintptr_t e = slot.end.load();
        if (s == 0 || e <= start || s >= end)
            continue;
        if (s < start && e > end) {
            AddFlip(end, e);
            slot.end.store(start);
        } else if (s < start) {
            slot.end.store(start);
        } else if (e > end) {
            slot.start.store(end);
        } else {
            slot.start.store(0);
        }
    }
    while (g_flipsInHandler.load() != 0)
        sched_yield();
}

// Sets pages of a tracked or foreign range; the caller holds g_lock and has checked the range.
bool ApplyProtection(uintptr_t start, uintptr_t end, DWORD flProtect, const CProtection& prot)
{
    const size_t nNeeded = FlipSplits(start, end) + (prot.bWriteExecute ? 1 : 0);
    if (nNeeded > FreeFlipSlots()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    RemoveFlips(start, end);
    if (mprotect(reinterpret_cast<void*>(start), end - start, prot.posix) != 0) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return false;
    }
    SetSpan(start, end, flProtect);
    if (prot.bWriteExecute)
        AddFlip(start, end);
    return true;
}

}  // namespace

bool ResolveWriteExecuteFault(const void* pAddress, bool bInstructionFetch)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pAddress);
    g_flipsInHandler.fetch_add(1);
    bool bResolved = false;
    const size_t nUsed = g_flipsUsed.load();
    for (size_t i = 0; i < nUsed; ++i) {
        const uintptr_t start = g_flips[i].start.load();
        if (start == 0 || address < start)
            continue;
        const uintptr_t end = g_flips[i].end.load();
        if (address >= end || g_flips[i].start.load() != start)
            continue;
        const int posix = bInstructionFetch ? PROT_READ | PROT_EXEC : PROT_READ | PROT_WRITE;
        bResolved = mprotect(reinterpret_cast<void*>(start), end - start, posix) == 0;
        break;
    }
    g_flipsInHandler.fetch_sub(1);
    return bResolved;
}

CExecutableBuffer::CExecutableBuffer(CExecutableBuffer&& other) noexcept
    : m_pData(other.m_pData), m_nSize(other.m_nSize), m_nMapped(other.m_nMapped), m_bSealed(other.m_bSealed)
{
    other.m_pData = nullptr;
    other.m_nSize = other.m_nMapped = 0;
    other.m_bSealed = false;
}

CExecutableBuffer& CExecutableBuffer::operator=(CExecutableBuffer&& other) noexcept
{
    if (this != &other) {
        Free();
        m_pData = other.m_pData;
        m_nSize = other.m_nSize;
        m_nMapped = other.m_nMapped;
        m_bSealed = other.m_bSealed;
        other.m_pData = nullptr;
        other.m_nSize = other.m_nMapped = 0;
        other.m_bSealed = false;
    }
    return *this;
}

bool CExecutableBuffer::Allocate(size_t nSize)
{
    Free();
    size_t nMapped = 0;
    if (!RoundToPages(nSize, &nMapped))
        return false;
    void* p = mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    m_pData = static_cast<BYTE*>(p);
    m_nSize = nSize;
    m_nMapped = nMapped;
    m_bSealed = false;
    return true;
}

void CExecutableBuffer::Free()
{
    if (m_pData)
        munmap(m_pData, m_nMapped);
    m_pData = nullptr;
    m_nSize = m_nMapped = 0;
    m_bSealed = false;
}

bool CExecutableBuffer::Seal()
{
    if (!m_pData || mprotect(m_pData, m_nMapped, PROT_READ | PROT_EXEC) != 0)
        return false;
    m_bSealed = true;
    return true;
}

bool CExecutableBuffer::Unseal()
{
    if (!m_pData || mprotect(m_pData, m_nMapped, PROT_READ | PROT_WRITE) != 0)
        return false;
    m_bSealed = false;
    return true;
}

LPVOID VirtualAlloc(LPVOID pAddress, SIZE_T nSize, DWORD flAllocationType, DWORD flProtect)
{
    CProtection prot{};
    const DWORD known = MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN;
    if ((flAllocationType & ~known) || !(flAllocationType & (MEM_COMMIT | MEM_RESERVE))
        || !TranslateProtection(flProtect, &prot)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uintptr_t start = 0, end = 0;
    if (pAddress ? !PageRange(pAddress, nSize, &start, &end) : !RoundToPages(nSize, &end)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool bCommit = (flAllocationType & MEM_COMMIT) != 0;
    if (prot.bWriteExecute && bCommit)
        InstallFaultHandlers();

    std::lock_guard<std::mutex> lock(g_lock);
    if (pAddress && !(flAllocationType & MEM_RESERVE)) {
        // Committing pages of a range reserved before.
        if (FindAllocation(start, end) == g_allocations.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return nullptr;
        }
        return ApplyProtection(start, end, flProtect, prot) ? reinterpret_cast<LPVOID>(start) : nullptr;
    }

    const size_t nLength = pAddress ? end - start : end;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (bCommit ? 0 : MAP_NORESERVE);
    if (pAddress)
        flags |= MAP_FIXED_NOREPLACE;
    void* p = mmap(pAddress ? reinterpret_cast<void*>(start) : nullptr, nLength, bCommit ? prot.posix : PROT_NONE,
                   flags, -1, 0);
    if (p == MAP_FAILED || (pAddress && p != reinterpret_cast<void*>(start))) {
        if (p != MAP_FAILED)
            munmap(p, nLength);
        SetLastError(pAddress ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(p);
    if (prot.bWriteExecute && bCommit && FreeFlipSlots() == 0) {
        munmap(p, nLength);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    g_allocations[base] = nLength;
    SetSpan(base, base + nLength, bCommit ? flProtect : kReserved);
    if (prot.bWriteExecute && bCommit)
        AddFlip(base, base + nLength);
    return p;
}

BOOL VirtualProtect(LPVOID pAddress, SIZE_T nSize, DWORD flNewProtect, DWORD* pflOldProtect)
{
    CProtection prot{};
    uintptr_t start = 0, end = 0;
    if (!pflOldProtect)
        return Fail(ERROR_NOACCESS);
    if (!TranslateProtection(flNewProtect, &prot) || !PageRange(pAddress, nSize, &start, &end))
        return Fail(ERROR_INVALID_PARAMETER);
    if (prot.bWriteExecute)
        InstallFaultHandlers();

    std::lock_guard<std::mutex> lock(g_lock);
    if (AnyReserved(start, end))
        return Fail(ERROR_INVALID_ADDRESS);
    // Memory the layer never saw (the heap, a stack) is read+write.
    const CSpan* pSpan = FindSpan(start);
    const DWORD old = pSpan ? pSpan->protect : DWORD(PAGE_READWRITE);
    if (!ApplyProtection(start, end, flNewProtect, prot))
        return FALSE;
    *pflOldProtect = old;
    return TRUE;
}

BOOL VirtualFree(LPVOID pAddress, SIZE_T nSize, DWORD dwFreeType)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const uintptr_t address = reinterpret_cast<uintptr_t>(pAddress);
    if (dwFreeType == MEM_RELEASE) {
        auto it = g_allocations.find(address);
        if (nSize != 0 || it == g_allocations.end())
            return Fail(it == g_allocations.end() ? ERROR_INVALID_ADDRESS : ERROR_INVALID_PARAMETER);
        const uintptr_t end = address + it->second;
        RemoveFlips(address, end);
        munmap(pAddress, it->second);
        ClearSpans(address, end);
        g_allocations.erase(it);
        return TRUE;
    }
    if (dwFreeType == MEM_DECOMMIT) {
        uintptr_t start = 0, end = 0;
        auto it = g_allocations.find(address);
        if (nSize == 0 && it != g_allocations.end()) {
            start = address;
            end = address + it->second;
        } else if (!PageRange(pAddress, nSize, &start, &end) || FindAllocation(start, end) == g_allocations.end()) {
            return Fail(ERROR_INVALID_ADDRESS);
        }
        RemoveFlips(start, end);
        // Decommitted pages read back as zeros when committed again, as a fresh commit does.
        void* p = reinterpret_cast<void*>(start);
        mprotect(p, end - start, PROT_NONE);
        madvise(p, end - start, MADV_DONTNEED);
        SetSpan(start, end, kReserved);
        return TRUE;
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

BOOL FlushInstructionCache(HANDLE, LPCVOID, SIZE_T) { return TRUE; }
