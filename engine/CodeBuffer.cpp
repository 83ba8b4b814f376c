#include "engine/CodeBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "asm/LoopReads.h"
#include "asm/ReloadSplitting.h"
#include "asm/SelectShortening.h"
#include "asm/StoreForwarding.h"
#include "core/StreamForwarding.h"
#include "plugin/AppSettings.h"

namespace {

constexpr int kDefaultCodeBufferSize = 500000;
// 0 until read; the value is positive once set.
std::atomic<int> g_codeBufferSize{0};

size_t PageSize()
{
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

int GetCodeBufferSize()
{
    int size = g_codeBufferSize.load(std::memory_order_acquire);
    if (size > 0)
        return size;
    size = GetAppSettings().m_nLastMaxCodeSize;
    if (size <= 0)
        size = kDefaultCodeBufferSize;
    int expected = 0;
    // A value set meanwhile by the plug-in loader wins.
    if (!g_codeBufferSize.compare_exchange_strong(expected, size))
        return expected;
    return size;
}

void SetCodeBufferSize(int nBytes)
{
    g_codeBufferSize.store(nBytes > 0 ? nBytes : kDefaultCodeBufferSize, std::memory_order_release);
}

void ResetCodeBufferSizeForTest() { g_codeBufferSize.store(0); }

bool CCodeStagingArea::Allocate(int nCapacity)
{
    Free();
    if (nCapacity < 1)
        return false;
    const size_t page = PageSize();
    const size_t usable = (static_cast<size_t>(nCapacity) + page - 1) / page * page;
    void* p = mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    BYTE* pBytes = static_cast<BYTE*>(p);
    if (mprotect(pBytes + usable, page, PROT_NONE) != 0) {
        munmap(p, usable + page);
        return false;
    }
    m_pMapping = p;
    m_nMapped = usable + page;
    // The last usable byte sits right before the guard page, so any write past the capacity faults.
    m_pBase = pBytes + (usable - static_cast<size_t>(nCapacity));
    m_nCapacity = nCapacity;
    return true;
}

void CCodeStagingArea::Free()
{
    if (m_pMapping)
        munmap(m_pMapping, m_nMapped);
    m_pMapping = nullptr;
    m_nMapped = 0;
    m_pBase = nullptr;
    m_nCapacity = 0;
}

bool CCodeBuffer::Assign(const BYTE* pCode, int nLength)
{
    m_exec.Free();
    m_nSize = 0;
    if (!pCode || nLength < 1 || !m_exec.Allocate(static_cast<size_t>(nLength)))
        return false;
    std::memcpy(m_exec.Data(), pCode, static_cast<size_t>(nLength));
    if (!m_exec.Seal()) {
        m_exec.Free();
        return false;
    }
    m_nSize = nLength;
    return true;
}

bool CCodeBuffer::AssignCompiled(CCodeSink& sink)
{
    const BYTE* pCode = sink.GetBytes();
    const int nLength = sink.HasOverflowed() ? 0 : sink.GetSize();
    // Each rewrite takes the code the one before left; false means it changed nothing.
    using RewriteFn = bool (*)(const BYTE*, int, std::vector<BYTE>&);
    std::vector<BYTE> code, rewritten;
    auto apply = [&](auto rewrite) {
        const bool bFirst = code.empty();
        if (!rewrite(bFirst ? pCode : code.data(), bFirst ? nLength : static_cast<int>(code.size()), rewritten))
            return false;
        code.swap(rewritten);
        return true;
    };
    apply([&](const BYTE* p, int n, std::vector<BYTE>& out) { return ShortenSelects(p, n, sink.FixedSlots(), out); });
    apply(ForwardStoredValues);
    // After the forwarding, which leaves stores whose values the loads now take from registers.
    apply([&](const BYTE* p, int n, std::vector<BYTE>& out) { return DropUnreadStores(p, n, sink.PrivateSlots(), out); });
    for (RewriteFn rewrite : {DropOverwrittenStores, FoldRegisterMoves, FoldCopyChains})
        apply(rewrite);
    // Each round renames copies whose ranges do not meet; the next finds those the first skipped.
    for (int round = 0; round < 32 && apply(RenameCopiedRegisters); ++round) {
    }
    // Before the saves go: a loop may now keep a value in xmm6 or xmm7.
    for (RewriteFn rewrite : {KeepLoopReadsInRegisters, DropUnneededSaves, DropVoiceBlockSwaps, DropUnreadCounterShifts,
                              DropRepeatedZeroCompares, SplitNarrowStoreReloads, DropBlockRegisterSetup})
        apply(rewrite);
    if (!code.empty() && static_cast<int>(code.size()) <= GetCodeBufferSize())
        return Assign(code.data(), static_cast<int>(code.size()));
    return Assign(pCode, nLength);
}
