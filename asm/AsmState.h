#pragma once
// The assembler's process-wide parse state around the grammar: the module being filled, the
// target-mask and compatibility switches, the stage and the labels. One assembly at a time
// (callers hold the global engine mutex or are otherwise serialised).

#include "platform/mfc/CString.h"

class CCodeModule;

enum Architecture { ARCH_X86_32 = 1, ARCH_X86_64 = 2, ARCH_X86_BOTH = 3 };
enum CompatibilityMode { COMPAT_NONE = 0, COMPAT_3_0_8 = 1 };

// The module every encoder and declaration writes into; null outside an assembly.
CCodeModule* GetCurrentAsmModule();
void SetCurrentAsmModule(CCodeModule* pModule);

bool IsCode64();
bool SectionMatchesTarget();
bool IsCompatibilityMode();

// Records a reference to the captured jump label and writes its 32-bit placeholder.
void EmitLabelReference();

// Assembles a whole text for a target (1 x86, 2 x86-64). Never null; on failure the module is
// empty and m_failed set (a syntax error, or a jump to a label its section never defines). The caller owns the module.
CCodeModule* AssembleCode(const CString& text, int target);
