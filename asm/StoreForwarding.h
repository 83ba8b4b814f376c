#pragma once
// Generated code stores the result of each statement into the data block and the next statement
// loads it again; a load that follows its store this closely waits for the store to be forwarded.
// The rewrites here take such values from registers, and drop what that leaves without a use:
// stores written over in the same call, register copies, and the stubs' work that the code does
// not need. The memory left at the end of the call and the registers the caller keeps are the
// same; only the scratch registers and the flags may differ.

#include <cstdint>
#include <vector>

#include "platform/win32/Types.h"

// Rewrites the code of one whole code buffer (entry to ret): every 16-byte load of a slot of the
// data block that a register is known to hold (stored from it or loaded into it, in straight code
// since) reads that register instead, and a load into the register that holds it goes; a held value
// about to be written over that the code loads again soon is first copied into a register nothing
// reads from there on. Answers true with the new code in out; false, with out left as it was, when
// there was nothing to rewrite or the code holds something the rewrite does not know. Any thread;
// no state of its own.
bool ForwardStoredValues(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Drops every plain store to [rbp+disp32] whose bytes the straight code after it writes again
// before anything may read them. Same contract as above.
bool DropOverwrittenStores(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Drops every 16-byte store to one of the private slots (their variables read by nothing but this
// code, asm/FixedSlots.h) when the code writes that slot whole at the start of the call before
// any read, and no way from the store to the end of the call reads it before writing it whole
// again. Same contract as above; the private slots may then hold other bytes after the call.
bool DropUnreadStores(const BYTE* pCode, int nLength, const std::vector<int32_t>& privateSlots, std::vector<BYTE>& out);

// Drops every register move R <- S whose copy the straight code after it reads only where S can
// stand in (the register operand of an operation or a store) until R is written whole, with S
// left alone meanwhile; those reads take S. With S's value not needed after the move, R may be
// changed on the way too (the code works on S), and a move of R back into S goes with it when
// nothing reads R after that. Same contract as above.
bool FoldRegisterMoves(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Turns a move T <- S whose copy a move R <- T passes on a few instructions later into R <- S
// and drops the second move, when T is not read after it and neither T nor R is touched between.
// Same contract as above.
bool FoldCopyChains(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Drops a copy T <- S made before S is written over while the copy is still read: from that
// write on the code uses T for S and S for T, up to where neither holds a value read later (reads
// of T before the write take S). Only straight code with both in xmm fields. Same contract as
// above.
bool RenameCopiedRegisters(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Drops the entry's save of xmm6 or xmm7 and every restore of it when no other instruction
// changes that register or touches its slot. Same contract as above.
bool DropUnneededSaves(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Drops each pair of exchanges of rbp and rdx around SSE instructions that use rbp only as the base
// of [rbp+disp32] operands, which address [rdx+disp32] instead. Same contract as above.
bool DropVoiceBlockSwaps(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Drops the entry's push rbp; mov rbp,rdx and the exit's pop rbp when only float code and
// branches run between, whose [rbp+disp32] operands then address [rdx+disp32]. Same contract as
// above, with rdx scratch.
bool DropBlockRegisterSetup(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Drops a voice process's shift of the counter (push rcx; mov eax,[rbp+disp32]; sub ecx,eax ...
// pop rcx) when only float code, which reads no general register, runs between. Same contract as
// above, with eax and the flags scratch.
bool DropUnreadCounterShifts(const BYTE* pCode, int nLength, std::vector<BYTE>& out);

// Drops cmp r32,0 before jz or jnz where a dec or inc of the register sets the zero flag the same
// way with only SSE and moves between, when nothing after reads the flags the two set differently.
// Same contract as above, with the flags scratch.
bool DropRepeatedZeroCompares(const BYTE* pCode, int nLength, std::vector<BYTE>& out);
