#pragma once
// Replaces the global operator new of the one benchmark program that includes it with one that
// counts, so a benchmark can report the allocations of its timed loop. Include from one file only.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long long> g_newCount{0};

void* operator new(std::size_t n)
{
    g_newCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
