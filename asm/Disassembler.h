#pragma once
// Listings of generated code: decodes the subset of x86-64 that the assembler emits and prints
// each instruction in the assembler's own syntax with its bytes. Used by the crash message and the
// code listings of the audio outputs. Not re-entrant (shares the REX.W flag of asm/Literals.h);
// user-interface thread.

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// One line per instruction, "%-30s\t//" then " %02x" per byte, CR LF. Instructions that begin
// before pCode + nStartOffset are decoded to stay in step but not listed. After nLineLimit lines a
// "// there are %d more machine codes" line counts the bytes left. A decoding error ends the list.
CString DisassembleCode(const BYTE* pCode, int nLength, int nStartOffset, int nLineLimit);

// Text of the instruction at pCursor, never reading past pLast; advances pCursor past it. On an
// error the text is the error block (or the instruction with "<-ERROR->" for an operand that runs
// out) and pCursor is left 10 bytes past pLast.
CString DisassembleInstruction(const BYTE*& pCursor, const BYTE* pLast);

// True when the text DisassembleInstruction gave with this cursor marks an error.
inline bool IsDisassemblyFailure(const BYTE* pCursor, const BYTE* pLast) { return pCursor - pLast >= 5; }
