#pragma once
// Whether a component type may be placed in the engine's shown module: some types make sense only
// inside a module, some once per schematic or once per module. User-interface thread.

#include "platform/win32/Types.h"

class CSynth;

// -1: allowed without limit; 1: allowed (a limited kind not yet present); 0: not allowed. No engine
// gives 0.
int CanPlaceType(CSynth* pSynth, int typeId);
// True for -1 and 1.
bool IsTypePlaceable(CSynth* pSynth, int typeId);
