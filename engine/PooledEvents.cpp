#include "engine/PooledEvents.h"

#include <algorithm>
#include <new>

#include "engine/SlotPool.h"

namespace {

CSlotPool<std::max(sizeof(CPooledTimedEventValue), sizeof(CPooledTimedEventTrigger)), CPooledTimedEvents::kSlots>
    g_slots;

} // namespace

void* CPooledTimedEvents::operator new(size_t size)
{
    if (void* p = g_slots.Take(size))
        return p;
    return ::operator new(size);
}

void CPooledTimedEvents::operator delete(void* p, size_t)
{
    if (p && !g_slots.Give(p))
        ::operator delete(p);
}
