#pragma once
// The DSP translator: turns DSP text into assembler text in one pass. The grammar calls the On...
// actions while it reads the text; the emitters append assembler lines to the output text.
// All state is process-wide: one translation at a time (callers hold the global engine mutex).

#include <memory>
#include <vector>

#include "dsp/DspDeclaration.h"
#include "dsp/DspColouringHooks.h"
#include "dsp/DspStackItem.h"
#include "platform/mfc/CString.h"

// Assembler text for a DSP text; the compatibility lines alone when the text does not parse.
// Throws CDspTranslatorError for translator errors.
CString TranslateDspCode(const CString& text);
// -1 when the grammar consumed the whole text, else the offset where it stopped (after blanks and
// comments).
int ParseDspText(const CString& text);

struct SDspChannelSelection {
    bool m_laneFlags[4] = {false, false, false, false};
    bool m_maskInUse = false;
    int m_channel = -1;
    void Clear() { *this = SDspChannelSelection(); }
    // The lane passes the selection (a selected channel admits only itself).
    bool Admits(int lane) const;
};

struct SDspTranslatorState {
    CString m_output;
    CString m_prefix;
    std::vector<CDspStackItem> m_stack;   // back() is depth 0
    bool m_registerFree[8] = {true, true, true, true, true, true, true, true};
    CString m_operandName;
    CString m_targetName;
    CString m_assignOperator;
    CString m_loopCount;
    std::vector<CString> m_hopLabels;
    std::vector<CString> m_loopLabels;
    int m_currentStage = 2;
    int m_requestedStage = 2;
    const char* m_textStart = nullptr;
    std::vector<CDspDeclaration> m_declarations;
    std::unique_ptr<CDspDeclaration> m_pCurrentDeclaration;
    int m_compatibility = 0;   // CompatibilityMode
    SDspChannelSelection m_target;
    SDspChannelSelection m_operand;
};

class CDspTranslator : public CDspColouringHooks {
public:
    static SDspTranslatorState& State();
    // Empty stack, free registers, no declarations, empty texts, stage 2; a fresh current declaration.
    static void ResetState();

    // --- grammar actions: (first, last) of the matched text
    static void OnIgnore(const char*, const char*) {}
    static bool AreWaveNamesReserved();
    static void SetCompatibilityFlag(const char*, const char*);
    static void OnCompatibilityLine(const char* first, const char* last);
    static void OnDeclarationsStart(const char*, const char*);
    static void OnDeclIoKeyword(const char* first, const char* last);
    static void OnDeclTypeKeyword(const char* first, const char* last);
    static void OnDeclName(const char* first, const char* last);
    static void OnDeclArraySize(const char* first, const char* last);
    static void OnDeclInit(const char* first, const char* last);
    static void OnDeclNext(const char*, const char*);
    static void OnDeclEnd(const char*, const char*);
    static void OnTargetName(const char* first, const char* last);
    static void OnTargetMaskLane(const char* first, const char*);
    static void OnTargetChannel(const char* first, const char*);
    static void OnOperandMaskLane(const char* first, const char*);
    static void OnOperandChannel(const char* first, const char*);
    static void OnAssignOperator(const char* first, const char* last);
    static void OnAssign(const char*, const char*);
    static void OnArrayAssign(const char*, const char*);
    static void OnOperandName(const char* first, const char* last);
    static void OnOperand(const char*, const char*);
    static void OnArrayName(const char* first, const char* last);
    static void OnArrayRead(const char*, const char*);
    static void OnFloatLiteral(const char* first, const char* last);
    static void OnDoubleLiteral(const char* first, const char* last);
    static void OnBlockKeyword(const char*, const char*);
    static void OnHopStart(const char* first, const char* last);
    static void OnHopEnd(const char*, const char*);
    static void OnLoopCount(const char* first, const char* last);
    static void OnLoopTerm(const char*, const char*);
    static void OnLoopStart(const char* first, const char* last);
    static void OnLoopEnd(const char*, const char*);
    static void OnStageNumber(const char* first, const char* last);
    static void OnStageEnd(const char*, const char*);
    static void OnConditional(const char*, const char*);
    static void OnShiftLeft(const char*, const char*) { EmitBinaryOperator('<'); }
    static void OnShiftRight(const char*, const char*) { EmitBinaryOperator('>'); }
    static void OnShiftRightArithmetic(const char*, const char*) { EmitBinaryOperator('}'); }
    static void OnAdd(const char*, const char*) { EmitBinaryOperator('+'); }
    static void OnSubtract(const char*, const char*) { EmitBinaryOperator('-'); }
    static void OnBitAnd(const char*, const char*) { EmitBinaryOperator('&'); }
    static void OnBitOr(const char*, const char*) { EmitBinaryOperator('|'); }
    static void OnBitXor(const char*, const char*) { EmitBinaryOperator('~'); }
    static void OnModulo(const char*, const char*) { EmitBinaryOperator('%'); }
    static void OnMultiply(const char*, const char*) { EmitBinaryOperator('*'); }
    static void OnDivide(const char*, const char*) { EmitBinaryOperator('/'); }
    static void OnPower(const char*, const char*) { EmitBinaryOperator('^'); }
    static void OnEqual(const char*, const char*) { EmitComparison(0); }
    static void OnLess(const char*, const char*) { EmitComparison(1); }
    static void OnLessEqual(const char*, const char*) { EmitComparison(2); }
    static void OnNotEqual(const char*, const char*) { EmitComparison(4); }
    static void OnGreaterEqual(const char*, const char*) { EmitComparison(5); }
    static void OnGreater(const char*, const char*) { EmitComparison(6); }
    static void OnNegate(const char*, const char*) { EmitUnaryOperator('-'); }
    static void OnNot(const char*, const char*) { EmitUnaryOperator('~'); }
    // Built-in functions, after their arguments.
    static void OnFunctionSign(const char*, const char*);
    static void OnFunctionAbs(const char*, const char*);
    static void OnFunctionExp(const char*, const char*);
    static void OnFunctionSqrt(const char*, const char*);
    static void OnFunctionLog10(const char*, const char*);
    static void OnFunctionLog2(const char*, const char*);
    static void OnFunctionLn(const char*, const char*);
    static void OnFunctionRndInt(const char*, const char*);
    static void OnFunctionInt(const char*, const char*);
    static void OnFunctionTrunc(const char*, const char*);
    static void OnFunctionFloor(const char*, const char*);
    static void OnFunctionCeil(const char*, const char*);
    static void OnFunctionFloat(const char*, const char*);
    static void OnFunctionDouble(const char*, const char*);
    static void OnFunctionBool(const char*, const char*);
    static void OnFunctionSin(const char*, const char*);
    static void OnFunctionCos(const char*, const char*);
    static void OnFunctionTan(const char*, const char*);
    static void OnFunctionMax(const char*, const char*);
    static void OnFunctionMin(const char*, const char*);
    static void OnFunctionDenorm(const char*, const char*);

    // --- operand stack and registers (depth 0 is the top)
    static void PushOperand(const CDspStackItem& item);
    static CDspStackItem PeekOperand(int depth);
    static void RemoveOperand(int depth);
    static void ReplaceOperand(int depth, const CDspStackItem& item);
    // Puts the item at that depth; the items from that depth on move down by one.
    static void InsertOperand(int depth, const CDspStackItem& item);
    static void ClearOperandStack();
    static int OperandCount();
    static double GetConstValue(const CDspStackItem& item);
    static void MaterializeConstant(int depth, int type);
    static CDspStackItem AllocateRegister(int type);
    static void FreeRegisters(const CDspStackItem& item);
    static void ClaimRegisters(const CDspStackItem& item);

    // --- names
    static int GetElementCount(const CString& name);
    static int GetValueType(const CString& name);
    static int GetTypeCode(const CString& keyword);
    static CString GetTypeName(int type);
    static void ClearDeclarations();
    static CString GetConstantName(const CString& valueText, int type);
    static CString GetLaneMaskName(bool lane0, bool lane1, bool lane2, bool lane3);
    static CString GetScratchName(const CString& base, int type);
    static CString GetStackTempName(int type);

    // --- constant folding: true when every operand was a constant and the result replaced them
    static bool FoldComparison(int code);
    static bool FoldConditional();
    static bool FoldBinaryOperation(char op);
    static bool FoldUnaryOperation(char op);
    static bool FoldSingleOperandFunction(int code);
    static bool FoldTwoOperandFunction(int code);

    // --- emitters
    static void Append(const char* psz);
    static void Append(const CString& text);
    static void EmitInstruction(const char* pszMnemonic, const CDspStackItem& dest, const CDspStackItem& source,
                                const char* pszSuffix = "", int destLane = 0, int sourceLane = 0);
    static void EmitBinaryOperator(char op);
    static void EmitShift(char op);
    static void EmitUnaryOperator(char op);
    static void UnifyOperandTypes(int rightDepth, int leftDepth, bool bitwise);
    static void CastOperand(int depth, int type, bool bitwise = false);
    static void EmitAssignment(int elementIndex);
    static void AddArrayIndexLimiting(int depth, const CString& arrayName);
    static bool EmitArrayReadConstIndex();
    static void EmitStageSwitch();
    static void EmitComparison(int code);
    // Ceil (true) or floor (false) of the top operand into an int.
    static void EmitCeilFloor(bool bCeil);
    // pszLoad is the x87 constant load: "fldln2", "fldlg2" or "fld1".
    static void EmitLogarithm(const char* pszLoad);
    // 18 max, 19 min.
    static void EmitMinMax(int code);
    static void EmitModulo();
    static void EmitPower();

private:
    // The float/int or double form of reading a named operand under a channel selection.
    static CDspStackItem LoadSelectedOperand(const CString& name, int type, int slotBase);
};
