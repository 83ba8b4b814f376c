#pragma once
// Slots of a data block whose bytes stay as the data's initialisation put them while the code
// runs: the constants of the code modules in a buffer. The rewrites after assembly may take their
// contents as known.

#include <cstdint>
#include <vector>

#include "platform/win32/Types.h"

class CCodeModule;

struct SFixedSlot {
    int32_t disp;   // from the block's start
    BYTE bytes[16];
};

// Appends, once each, the 16-byte slots of the module's float, int and double variables that its
// code never writes and no connector feeds, placed at minOffset or above (the stream fields and
// the connectors' variables are written by others).
void CollectFixedSlots(const CCodeModule* pModule, int minOffset, std::vector<SFixedSlot>& slots);

// The fixed slot at disp, null for none.
const SFixedSlot* FindFixedSlot(const std::vector<SFixedSlot>& slots, int32_t disp);
