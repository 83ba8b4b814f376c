#pragma once
// The assembler colouring: the assembler grammar instanced a second time with CAsmFormatter, whose
// actions record colour spans. Architecture, compatibility mode and name tables are its own, so
// colouring never disturbs an assembly. User-interface thread, one run at a time.

#include "asm/AsmColouringHooks.h"
#include "asm/AsmInstruction.h"
#include "codeeditor/SpanRecorder.h"

// Colours the text (up to its first NUL) into spans; -1 when the whole text parsed, else the
// offset of the first item that did not (after blanks and comments), with the rest of the text
// written to the debugger output.
int FormatAsmText(const CString& text, CFlatSpanList& spans);
// Error offset -1, architecture 3, compatibility off, no declared names, the wave-table names as
// the only pointer names.
void ResetAsmFormatState();

class CAsmFormatter : public CAsmColouringHooks {
public:
    typedef const char* It;
    static CColourRecorder& Recorder();
    static void Record(It a, It b, int code) { AddColourSpan(Recorder(), a, b, code); }

    // Colouring answers as for 64-bit code: only 32-bit-only sections are inactive.
    static bool IsCode64();
    static bool SectionMatchesTarget();
    static bool IsCompatibilityMode();
    static bool ModuleFitsRecord() { return true; }
    static bool IsDeclaredName(It a, It b);
    static bool IsSymbolName(It a, It b);
    static bool IsWaveTableName(It a, It b);
    static SAsmMnemonic FindMnemonic(It a, It b, bool bCode64) { return ::FindMnemonic(a, b, bCode64); }
    static void RunEncoder(AsmEncoder) {}

    static void OnLineComment(It a, It b) { Record(a, b, 0); }
    static void OnBlockComment(It a, It b) { Record(a, b, 1); }
    static void SetCompatibility(It a, It b);
    static void EnterPredefinedNames(It, It);
    static void SetTargetMask(It a, It b);
    static void OnSectionStatement(It a, It b) { Record(a, b, 3); }
    static void OnInactiveStatement(It a, It b) { Record(a, b, 4); }
    static void OnMnemonic(It a, It b) { Record(a, b, 5); }
    static void OnDeclaredVariable(It a, It b) { Record(a, b, 6); }
    static void OnUndeclaredVariable(It a, It b) { Record(a, b, 7); }
    static void SetBaseRegister(It a, It b) { Record(a, b, 8); }
    static void SetIndexRegister(It a, It b) { Record(a, b, 9); }
    static void OnScaleFactor(It a, It b) { Record(a, b, 10); }
    static void SetByteDisplacement(It a, It b) { Record(a, b, 11); }
    static void SetDisplacement(It a, It b) { Record(a, b, 12); }
    static void SetOperandSymbol(It a, It b) { Record(a, b, 13); }
    static void DefineLabel(It a, It b) { Record(a, b, 14); }
    static void SelectStage(It a, It b) { Record(a, b, 15); }
    // 16 for a connector keyword, 17 for a local one.
    static void SetDeclarationKeyword(It a, It b);
    static void EnterDeclaredName(It a, It b);
    static void OnRandKeyword(It a, It b) { Record(a, b, 19); }
    static void SetLaneValues(It a, It b) { Record(a, b, 20); }
    static void SetLaneValue0(It a, It b) { Record(a, b, 21); }
    static void SetLaneValue1(It a, It b) { Record(a, b, 22); }
    static void SetLaneValue2(It a, It b) { Record(a, b, 23); }
    static void SetLaneValue3(It a, It b) { Record(a, b, 24); }
    static void SetArraySize(It a, It b) { Record(a, b, 25); }
    static void SetRandFirst(It a, It b) { Record(a, b, 26); }
    static void SetRandSecond(It a, It b) { Record(a, b, 27); }
    static void EnterSymbolName(It a, It b);
    static void SetJumpLabel(It a, It b) { Record(a, b, 29); }
    static void SetImmediate(It a, It b) { Record(a, b, 30); }
    static void SetImmediateSymbol(It a, It b) { Record(a, b, 31); }
    static void SetFirstRegister(It a, It b) { Record(a, b, 32); }
    static void SetSecondRegister(It a, It b) { Record(a, b, 33); }
    static void OnFpuRegister(It a, It b) { Record(a, b, 34); }

    // Where the assembler encodes or declares, nothing.
#define QN_ASM_NO_COLOUR(name) \
    static void name(It, It) {}
    QN_ASM_NO_COLOUR(BeginInstruction) QN_ASM_NO_COLOUR(BeginMemoryOperand) QN_ASM_NO_COLOUR(SetFpuRegister)
    QN_ASM_NO_COLOUR(SetStageDigit) QN_ASM_NO_COLOUR(SetLabelName) QN_ASM_NO_COLOUR(BeginDeclaration)
    QN_ASM_NO_COLOUR(SetScale) QN_ASM_NO_COLOUR(SetOperandVariable) QN_ASM_NO_COLOUR(SetRandMode)
    QN_ASM_NO_COLOUR(DeclareFloat) QN_ASM_NO_COLOUR(DeclareFloatArray) QN_ASM_NO_COLOUR(DeclareDouble)
    QN_ASM_NO_COLOUR(DeclareDoubleArray) QN_ASM_NO_COLOUR(DeclareInt) QN_ASM_NO_COLOUR(DeclareIntArray)
    QN_ASM_NO_COLOUR(DeclareBool) QN_ASM_NO_COLOUR(DeclareBoolArray) QN_ASM_NO_COLOUR(DeclareInput)
    QN_ASM_NO_COLOUR(DeclareOutput) QN_ASM_NO_COLOUR(DeclareArrayInput) QN_ASM_NO_COLOUR(DeclareMemRefInput)
    QN_ASM_NO_COLOUR(DeclareMemArrayRefInput)
#undef QN_ASM_NO_COLOUR
};
