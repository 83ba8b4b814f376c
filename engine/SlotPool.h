#pragma once
// Fixed slots of memory for objects that a thread which must not allocate (the audio thread)
// makes and another frees: taken and given back without a lock, from any thread. Static storage,
// trivially destroyed, so that objects still queued at the process end stay valid.

#include <atomic>
#include <cstddef>

template <size_t kBytes, size_t kCount>
class CSlotPool {
public:
    // A free slot for size bytes; null when it does not fit or every slot is in use.
    void* Take(size_t size)
    {
        if (size > sizeof(SSlot))
            return nullptr;
        // Starting where the last taker left off keeps the search short while few are in use.
        const size_t first = m_nextTry.fetch_add(1, std::memory_order_relaxed);
        for (size_t n = 0; n < kCount; ++n) {
            const size_t i = (first + n) % kCount;
            bool bFree = false;
            if (!m_inUse[i].load(std::memory_order_relaxed) &&
                m_inUse[i].compare_exchange_strong(bFree, true, std::memory_order_acquire))
                return &m_slots[i];
        }
        return nullptr;
    }
    // False when p is not one of the slots.
    bool Give(void* p)
    {
        auto* pSlot = static_cast<SSlot*>(p);
        if (pSlot < m_slots || pSlot >= m_slots + kCount)
            return false;
        m_inUse[pSlot - m_slots].store(false, std::memory_order_release);
        return true;
    }

private:
    struct alignas(std::max_align_t) SSlot {
        unsigned char bytes[kBytes];
    };
    SSlot m_slots[kCount];
    std::atomic<bool> m_inUse[kCount] = {};
    std::atomic<size_t> m_nextTry{0};
};
