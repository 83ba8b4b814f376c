#pragma once
// What the rewrites after assembly may know of a buffer's data block beyond its code: the fixed
// slots, whose bytes stay as the data's initialisation put them while the code runs (the modules'
// constants), and the private slots, which nothing but the buffer's per-sample code reads.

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

// Appends, once each, the 16-byte slots of the module's float, int and double variables that no
// connector feeds and that the init section never names, placed at minOffset or above. Only for
// a module whose own component reads none of its variables from outside the code.
void CollectPrivateSlots(const CCodeModule* pModule, int minOffset, std::vector<int32_t>& slots);

// The fixed slot at disp, null for none.
const SFixedSlot* FindFixedSlot(const std::vector<SFixedSlot>& slots, int32_t disp);
