#pragma once
// A ring of fixed slots between one producing and one consuming thread, neither of which ever
// waits for the other: a full ring refuses the producer, an empty one the consumer. The slots'
// storage is the caller's, so that it can live where it must (a collector root, say).

#include <atomic>

template <class T>
class CHandOverRing {
public:
    CHandOverRing(T* pSlots, unsigned count) : m_pSlots(pSlots), m_count(count) {}
    CHandOverRing(const CHandOverRing&) = delete;
    CHandOverRing& operator=(const CHandOverRing&) = delete;

    // Producer: the next free slot to fill, null when full; Push hands the filled slot over.
    T* Back()
    {
        const unsigned w = m_write.load(std::memory_order_relaxed);
        return w - m_read.load(std::memory_order_acquire) == m_count ? nullptr : &m_pSlots[w % m_count];
    }
    void Push() { m_write.store(m_write.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Consumer: the oldest filled slot, null when empty; Pop gives it back to the producer.
    T* Front()
    {
        const unsigned r = m_read.load(std::memory_order_relaxed);
        return r == m_write.load(std::memory_order_acquire) ? nullptr : &m_pSlots[r % m_count];
    }
    void Pop() { m_read.store(m_read.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    T* m_pSlots;
    unsigned m_count;
    std::atomic<unsigned> m_write{0};
    std::atomic<unsigned> m_read{0};
};
