#include "AllocationProbe.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_bTracking = false;
thread_local int t_nCount = 0;
thread_local std::size_t t_nLargest = 0;
} // namespace

// Out of line, so the compiler does not pair the malloc and free across call sites.
__attribute__((noinline)) void* operator new(std::size_t n)
{
    if (t_bTracking) {
        ++t_nCount;
        t_nLargest = std::max(t_nLargest, n);
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n) { return ::operator new(n); }
__attribute__((noinline)) void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
__attribute__((noinline)) void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept
{
    return ::operator new(n, tag);
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

CAllocationProbe::CAllocationProbe()
    : m_bWasTracking(t_bTracking), m_nOuterCount(t_nCount), m_nOuterLargest(t_nLargest)
{
    t_nCount = 0;
    t_nLargest = 0;
    t_bTracking = true;
}

CAllocationProbe::~CAllocationProbe()
{
    t_nCount += m_nOuterCount;
    t_nLargest = std::max(t_nLargest, m_nOuterLargest);
    t_bTracking = m_bWasTracking;
}

int CAllocationProbe::Count() const { return t_nCount; }
std::size_t CAllocationProbe::Largest() const { return t_nLargest; }
