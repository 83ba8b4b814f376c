#pragma once
// Hands the engine the assembler's code-module cache, conversion stubs, fault record and
// disassembler (engine/EngineSeams.h).

// Fills the code seam's cache, section-copy, fault-record and listing entries. Main thread, at
// start-up (tests: in the fixtures that render through the engine); ResetEngineSeams empties them.
void InstallAssemblerSeams();
