#pragma once
// Timed events that the audio thread makes, fires and frees at a high rate: they come from fixed
// slots, so that neither making one nor the block that deletes it after firing touches the heap.
// A slot is taken and given back without a lock, from any thread; when every slot is in use the
// heap serves, and such an event goes back to the heap.

#include <cstddef>

#include "engine/TimedEvents.h"

// The storage the pooled events share.
class CPooledTimedEvents {
public:
    static constexpr size_t kSlots = 512;

    // Any thread.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
};

// Values for senders whose events the blocks fire (the stream bridges).
class CPooledTimedEventValue : public CTimedEventValue, public CPooledTimedEvents {
public:
    using CTimedEventValue::CTimedEventValue;
};

// The trigger a script's value event for an output of another type posts when it fires in a block.
class CPooledTimedEventTrigger : public CTimedEventTrigger, public CPooledTimedEvents {
public:
    using CTimedEventTrigger::CTimedEventTrigger;
};
