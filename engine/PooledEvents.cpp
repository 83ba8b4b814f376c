#include "engine/PooledEvents.h"

#include <atomic>
#include <new>

namespace {

struct alignas(std::max_align_t) SSlot {
    unsigned char bytes[sizeof(CPooledTimedEventValue)];
};

// Static and trivially destroyed: events still queued at the process end stay valid.
SSlot g_slots[CPooledTimedEventValue::kSlots];
std::atomic<bool> g_inUse[CPooledTimedEventValue::kSlots];
std::atomic<size_t> g_nextTry{0};

bool IsSlot(const void* p)
{
    const auto* pSlot = static_cast<const SSlot*>(p);
    return pSlot >= g_slots && pSlot < g_slots + CPooledTimedEventValue::kSlots;
}

} // namespace

void* CPooledTimedEventValue::operator new(size_t size)
{
    if (size <= sizeof(SSlot)) {
        // Starting where the last taker left off keeps the search short while few are in use.
        const size_t first = g_nextTry.fetch_add(1, std::memory_order_relaxed);
        for (size_t n = 0; n < kSlots; ++n) {
            const size_t i = (first + n) % kSlots;
            bool bFree = false;
            if (!g_inUse[i].load(std::memory_order_relaxed) &&
                g_inUse[i].compare_exchange_strong(bFree, true, std::memory_order_acquire))
                return &g_slots[i];
        }
    }
    return ::operator new(size);
}

void CPooledTimedEventValue::operator delete(void* p, size_t)
{
    if (!p)
        return;
    if (IsSlot(p))
        g_inUse[static_cast<SSlot*>(p) - g_slots].store(false, std::memory_order_release);
    else
        ::operator delete(p);
}
