#pragma once
// Which variables an assembled text only reads. A variable is read-only when no instruction stores
// into it, exchanges with it or reaches it through an index register or a displacement past its
// end; a module where any variable is reached that way records none, since its code may depend on
// how the variables sit next to each other. Only the scalar kinds (float, int, double) qualify.
// Same serialisation as AssembleCode.

#include "asm/AsmInstruction.h"

class CCodeModule;

// The grammar's mnemonic lookup and the row it then encodes: together they tell whether the
// instruction's memory operand is written.
void NoteAsmMnemonic(const char* first, const char* last, const SAsmMnemonic& mnemonic);
void NoteAsmEncoder(AsmEncoder pfnEncode);
// The memory operand of the instruction being encoded is the variable; addend in bytes.
void NoteVariableAccess(CCodeModule* pModule, const CString& name, int addend, bool bIndexed);

// Around one assembly (nested assemblies keep their own records).
class CAsmVariableAccessScope {
public:
    CAsmVariableAccessScope();
    ~CAsmVariableAccessScope();
    CAsmVariableAccessScope(const CAsmVariableAccessScope&) = delete;
    CAsmVariableAccessScope& operator=(const CAsmVariableAccessScope&) = delete;
    // Fills the module's read-only list from what the assembly recorded.
    void Finish(CCodeModule* pModule);

private:
    void* m_pSaved;
};
