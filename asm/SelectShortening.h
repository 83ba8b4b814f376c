#pragma once
// A lane-wise select is written as a test of the condition against zero, an exclusive or with
// all ones and three logic operations. With the constants of the code known, shorter sequences
// leave the same values: the and with the complement takes the place of the exclusive or, and a
// condition that a comparison has just made is tested by making the opposite comparison instead.

#include <vector>

#include "asm/FixedSlots.h"
#include "platform/win32/Types.h"

// Rewrites the code of one whole code buffer (entry to ret), whose [rbp+disp32] operands at the
// fixed slots read the bytes given there while rbp is the block the entry received:
// - xorps R,ONES; andps R,X becomes andnps R,X (and the pd and integer forms alike);
// - movaps R,ONES; xorps R,C; andps R,X becomes movaps R,C; andnps R,X;
// - cmpps C,X,k, then straight code that leaves C alone, then cmpeqps C,ZERO (or pcmpeqd) becomes
//   cmpps C,X,k^4: the opposite predicate, NaN lanes included.
// A slot any [rbp+disp32] operand of the code writes is not taken as fixed. Answers true with the
// new code in out; false, with out left as it was, when there was nothing to rewrite or the code
// holds something the rewrite does not know. Every register and memory byte comes out the same.
// Any thread; no state of its own.
bool ShortenSelects(const BYTE* pCode, int nLength, const std::vector<SFixedSlot>& fixed, std::vector<BYTE>& out);
