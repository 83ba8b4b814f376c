#pragma once
// Heap allocations (operator new) made on the calling thread while a probe is alive: how many, and
// the largest. The program's one replacement of operator new lives in AllocationProbe.cpp.

#include <cstddef>

class CAllocationProbe {
public:
    CAllocationProbe();
    ~CAllocationProbe();
    CAllocationProbe(const CAllocationProbe&) = delete;
    CAllocationProbe& operator=(const CAllocationProbe&) = delete;

    int Count() const;
    std::size_t Largest() const;

private:
    // A probe inside another restores the outer one's counts plus its own when it ends.
    bool m_bWasTracking;
    int m_nOuterCount;
    std::size_t m_nOuterLargest;
};
