#pragma once
// A loop in generated code reads its constants and its variables from the data block on every
// pass, and a value stored in one pass is loaded again in the next. The rewrite here loads each
// such slot once, into a register that the code leaves alone from the loop's start on, just before
// the loop; the loop reads the register, and each store of the slot is followed by a copy into it.

#include <vector>

#include "platform/win32/Types.h"

// Rewrites the code of one whole code buffer (entry to ret). A loop is the code from a branch's
// target back up to the branch, entered only by falling into its start, without calls and without
// stores other than at [rbp+disp32]; a slot qualifies when the loop writes its bytes only by
// storing a whole register there, and a register when nothing in the loop touches it and nothing
// from the loop's start on reads the value it holds there. Answers true with the new code in out; false, with out left as it
// was, when there was nothing to rewrite or the code holds something the rewrite does not know.
// Every register the code leaves for others and every memory byte come out the same. Any thread; no
// state of its own.
bool KeepLoopReadsInRegisters(const BYTE* pCode, int nLength, std::vector<BYTE>& out);
