#include "engine/PooledEvents.h"

#include <new>

#include "engine/SlotPool.h"

namespace {

CSlotPool<sizeof(CPooledTimedEventValue), CPooledTimedEventValue::kSlots> g_slots;

} // namespace

void* CPooledTimedEventValue::operator new(size_t size)
{
    if (void* p = g_slots.Take(size))
        return p;
    return ::operator new(size);
}

void CPooledTimedEventValue::operator delete(void* p, size_t)
{
    if (p && !g_slots.Give(p))
        ::operator delete(p);
}
