#pragma once
// Value events for senders whose events the audio thread fires and frees at a high rate: they come
// from fixed slots, so that neither making one nor the block that deletes it after firing touches
// the heap. A slot is taken and given back without a lock, from any thread; when every slot is in
// use the heap serves, and such an event goes back to the heap.

#include <cstddef>

#include "engine/TimedEvents.h"

class CPooledTimedEventValue : public CTimedEventValue {
public:
    static constexpr size_t kSlots = 512;

    using CTimedEventValue::CTimedEventValue;

    // Any thread.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
};
