#pragma once
// Generated code often writes the lanes of a variable one at a time (x87 or scalar stores) and then
// reads the variable back with one 16-byte load. The processor cannot forward several pending
// stores into one load, so that load waits until the stores reach the cache. The rewrite here
// turns such loads into element loads, each of which the store before it forwards; and a 32-bit
// load of a lane that a 16-byte store just wrote takes the lane from the stored register instead
// of waiting for the forward. Same register results, same memory writes.

#include <vector>

#include "platform/win32/Types.h"

// Rewrites the code of one whole code buffer (entry to ret). Answers true with the new code in out;
// false, with out left as it was, when there was nothing to rewrite or the code holds something the
// rewrite does not know (then the code is used as it is). Any thread; no state of its own.
bool SplitNarrowStoreReloads(const BYTE* pCode, int nLength, std::vector<BYTE>& out);
