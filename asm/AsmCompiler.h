#pragma once
// The assembler's side of the grammar: CAsmCompiler binds every grammar action to the capture
// actions, the declarations, the labels and the driver state; the driver's internal steps are
// declared here for the grammar and for tests. Same serialisation as AssembleCode.

#include <vector>

#include "asm/AsmColouringHooks.h"
#include "asm/AsmDeclarations.h"
#include "asm/AsmInstruction.h"
#include "asm/AsmState.h"
#include "asm/AsmVariableAccess.h"
#include "platform/mfc/CString.h"

// One label definition or reference.
struct CAsmLabel {
    CString m_name;
    int m_offset = 0;   // definition: section size when defined; reference: offset of the placeholder
    int m_section = 0;
};
const std::vector<CAsmLabel>& GetLabelDefinitions();
const std::vector<CAsmLabel>& GetLabelReferences();
void ClearLabelTables();
void AddLabelReference(const CAsmLabel& reference);
void SetLabelName(const char* first, const char* last);
void DefineLabel();
// False at the first reference without a definition in its section: the module reset and marked
// failed, and the error line naming the label written to the debug output.
bool ResolveLabelReferences();

// The parse state around the grammar.
void ResetAssemblerState();
void EnterPredefinedNames();
void SetTargetMask(int mask);
int GetTargetMask();
// The architecture a section keyword selects.
int SectionArchitecture(const char* first, const char* last);
void SetCompatibilityMode(int mode);
void SelectStage(int digit);
int GetStageDigit();
bool IsDeclaredName(const char* first, const char* last);
bool IsSymbolName(const char* first, const char* last);
void EnterDeclaredName(const char* first, const char* last);
void EnterSymbolName(const char* first, const char* last);
// The module's counts still fit the fields of its stored record.
bool ModuleFitsRecord();

// Parses one text into the current module; false (and the error line written) on a syntax error.
bool ParseAsmText(const CString& text);

struct CAsmCompiler : CAsmColouringHooks {
    typedef const char* It;
    static bool IsCode64() { return ::IsCode64(); }
    static bool SectionMatchesTarget() { return ::SectionMatchesTarget(); }
    static bool IsCompatibilityMode() { return ::IsCompatibilityMode(); }
    static bool ModuleFitsRecord() { return ::ModuleFitsRecord(); }
    static bool IsDeclaredName(It a, It b) { return ::IsDeclaredName(a, b); }
    static bool IsSymbolName(It a, It b) { return ::IsSymbolName(a, b); }
    static bool IsWaveTableName(It a, It b);
    static SAsmMnemonic FindMnemonic(It a, It b, bool bCode64)
    {
        const SAsmMnemonic mnemonic = ::FindMnemonic(a, b, bCode64);
        NoteAsmMnemonic(a, b, mnemonic);
        return mnemonic;
    }
    static void RunEncoder(AsmEncoder pfn)
    {
        if (!pfn || !GetCurrentAsmModule())
            return;
        NoteAsmEncoder(pfn);
        pfn();
    }

    static void BeginInstruction(It a, It b) { ::BeginInstruction(a, b); }
    static void BeginMemoryOperand(It a, It b) { ::BeginMemoryOperand(a, b); }
    static void SetFirstRegister(It a, It b) { ::SetFirstRegister(a, b); }
    static void SetSecondRegister(It a, It b) { ::SetSecondRegister(a, b); }
    static void SetFpuRegister(It a, It b) { ::SetFpuRegister(a, b); }
    static void SetImmediate(It a, It b) { ::SetImmediate(a, b); }
    static void SetImmediateSymbol(It a, It b) { ::SetImmediateSymbol(a, b); }
    static void SetJumpLabel(It a, It b) { ::SetJumpLabel(a, b); }
    static void SetBaseRegister(It a, It b) { ::SetBaseRegister(a, b); }
    static void SetIndexRegister(It a, It b) { ::SetIndexRegister(a, b); }
    static void SetScale(It a, It b) { ::SetScale(a, b); }
    static void SetByteDisplacement(It a, It b) { ::SetByteDisplacement(a, b); }
    static void SetDisplacement(It a, It b) { ::SetDisplacement(a, b); }
    static void SetOperandVariable(It a, It b) { ::SetOperandVariable(a, b); }
    static void SetOperandSymbol(It a, It b) { ::SetOperandSymbol(a, b); }

    static void SetTargetMask(It a, It b);
    static void SetCompatibility(It, It) { SetCompatibilityMode(COMPAT_3_0_8); }
    static void EnterPredefinedNames(It, It) { ::EnterPredefinedNames(); }
    static void SetStageDigit(It a, It) { s_stageDigit = *a - '0'; }
    static void SelectStage(It, It) { ::SelectStage(s_stageDigit); }
    static void SetLabelName(It a, It b) { ::SetLabelName(a, b); }
    static void DefineLabel(It, It) { ::DefineLabel(); }

    static void SetDeclarationKeyword(It a, It b) { ::SetDeclarationKeyword(a, b); }
    static void EnterDeclaredName(It a, It b) { ::EnterDeclaredName(a, b); }
    static void EnterSymbolName(It a, It b) { ::EnterSymbolName(a, b); }
    static void BeginDeclaration(It a, It b) { ::BeginDeclaration(a, b); }
    static void SetLaneValues(It a, It b) { ::SetLaneValues(a, b); }
    static void SetLaneValue0(It a, It b) { ::SetLaneValue(0, a, b); }
    static void SetLaneValue1(It a, It b) { ::SetLaneValue(1, a, b); }
    static void SetLaneValue2(It a, It b) { ::SetLaneValue(2, a, b); }
    static void SetLaneValue3(It a, It b) { ::SetLaneValue(3, a, b); }
    static void SetArraySize(It a, It b) { ::SetArraySize(a, b); }
    static void SetRandFirst(It a, It b) { ::SetRandFirst(a, b); }
    static void SetRandSecond(It a, It b) { ::SetRandSecond(a, b); }
    static void SetRandMode(It a, It b) { ::SetRandMode(a, b); }
    static void DeclareFloat(It, It) { ::DeclareFloat(); }
    static void DeclareFloatArray(It, It) { ::DeclareFloatArray(); }
    static void DeclareDouble(It, It) { ::DeclareDouble(); }
    static void DeclareDoubleArray(It, It) { ::DeclareDoubleArray(); }
    static void DeclareInt(It, It) { ::DeclareInt(); }
    static void DeclareIntArray(It, It) { ::DeclareIntArray(); }
    static void DeclareBool(It, It) { ::DeclareBool(); }
    static void DeclareBoolArray(It, It) { ::DeclareBoolArray(); }
    static void DeclareInput(It, It) { ::DeclareInput(); }
    static void DeclareOutput(It, It) { ::DeclareOutput(); }
    static void DeclareArrayInput(It, It) { ::DeclareArrayInput(); }
    static void DeclareMemRefInput(It, It) { ::DeclareMemRefInput(); }
    static void DeclareMemArrayRefInput(It, It) { ::DeclareMemArrayRefInput(); }

    static inline int s_stageDigit = 0;
};
