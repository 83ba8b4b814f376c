// The grammar driven by actions that only record what ran, so that acceptance and the order of
// translation can be checked without the translator's output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/PredefinedConstants.h"
#include "dsp/DspGrammar.h"

namespace {

struct CRecorder;
typedef CDspBase<CRecorder> CRecorderGrammar;

CRecorderGrammar::NameTable g_scalars;
CRecorderGrammar::NameTable g_arrays;

struct CRecorder : CDspColouringHooks {
    static inline std::vector<std::string> log;
    static inline bool compatibility = false;

    static void Note(const char* pszAction, const char* first, const char* last)
    {
        log.push_back(std::string(pszAction) + ":" + std::string(first, last));
    }
    static bool AreWaveNamesReserved() { return !compatibility; }
    static void SetCompatibilityFlag(const char*, const char*) { compatibility = true; }
    static void OnDeclarationsStart(const char*, const char*)
    {
        if (!compatibility)
            for (const SPredefinedName& name : PredefinedNames())
                g_scalars.add(name.pszName);
    }
    static void OnTargetMaskLane(const char* c, const char*) { log.push_back(std::string("TargetMask:") + *c); }
    static void OnTargetChannel(const char* c, const char*) { log.push_back(std::string("TargetChannel:") + *c); }
    static void OnOperandMaskLane(const char* c, const char*) { log.push_back(std::string("OperandMask:") + *c); }
    static void OnOperandChannel(const char* c, const char*) { log.push_back(std::string("OperandChannel:") + *c); }
#define QN_RECORD(name) \
    static void On##name(const char* first, const char* last) { Note(#name, first, last); }
    QN_RECORD(CompatibilityLine) QN_RECORD(DeclIoKeyword) QN_RECORD(DeclTypeKeyword) QN_RECORD(DeclName)
    QN_RECORD(DeclArraySize) QN_RECORD(DeclInit) QN_RECORD(DeclNext) QN_RECORD(DeclEnd) QN_RECORD(TargetName)
    QN_RECORD(AssignOperator) QN_RECORD(Assign) QN_RECORD(ArrayAssign) QN_RECORD(OperandName) QN_RECORD(Operand)
    QN_RECORD(ArrayName) QN_RECORD(ArrayRead) QN_RECORD(FloatLiteral) QN_RECORD(DoubleLiteral)
    QN_RECORD(BlockKeyword) QN_RECORD(HopStart) QN_RECORD(HopEnd) QN_RECORD(LoopCount) QN_RECORD(LoopTerm)
    QN_RECORD(LoopStart) QN_RECORD(LoopEnd) QN_RECORD(StageNumber) QN_RECORD(StageEnd) QN_RECORD(Conditional)
    QN_RECORD(ShiftLeft) QN_RECORD(ShiftRight) QN_RECORD(ShiftRightArithmetic) QN_RECORD(Add) QN_RECORD(Subtract)
    QN_RECORD(Less) QN_RECORD(LessEqual) QN_RECORD(Greater) QN_RECORD(GreaterEqual) QN_RECORD(Equal)
    QN_RECORD(NotEqual) QN_RECORD(BitAnd) QN_RECORD(BitOr) QN_RECORD(BitXor) QN_RECORD(Modulo)
    QN_RECORD(Multiply) QN_RECORD(Divide) QN_RECORD(Power) QN_RECORD(Negate) QN_RECORD(Not)
    QN_RECORD(FunctionSign) QN_RECORD(FunctionAbs) QN_RECORD(FunctionExp) QN_RECORD(FunctionSqrt)
    QN_RECORD(FunctionLog10) QN_RECORD(FunctionLog2) QN_RECORD(FunctionLn) QN_RECORD(FunctionRndInt)
    QN_RECORD(FunctionInt) QN_RECORD(FunctionTrunc) QN_RECORD(FunctionFloor) QN_RECORD(FunctionCeil)
    QN_RECORD(FunctionFloat) QN_RECORD(FunctionDouble) QN_RECORD(FunctionBool) QN_RECORD(FunctionSin)
    QN_RECORD(FunctionCos) QN_RECORD(FunctionTan) QN_RECORD(FunctionMax) QN_RECORD(FunctionMin)
    QN_RECORD(FunctionDenorm)
#undef QN_RECORD
};

bool Parse(const std::string& text)
{
    namespace sp = boost::spirit::classic;
    static CRecorderGrammar::DspGrammer grammar(g_scalars, g_arrays);
    static CRecorderGrammar::DspCommentGrammer skipper;
    CRecorder::log.clear();
    CRecorder::compatibility = false;
    g_scalars = CRecorderGrammar::NameTable();
    g_arrays = CRecorderGrammar::NameTable();
    const char* first = text.c_str();
    const char* last = first + text.size();
    sp::parse_info<const char*> info = sp::parse(first, last, grammar, skipper);
    return info.hit && sp::parse(info.stop, last, *skipper).stop == last;
}

// The actions that ran from the first one named pszFrom on, as one line.
std::string StatementLog(const std::string& from)
{
    std::string joined;
    bool bStarted = false;
    for (const std::string& entry : CRecorder::log) {
        if (!bStarted && entry.rfind(from, 0) != 0)
            continue;
        bStarted = true;
        if (entry.rfind("OperandName", 0) == 0 || entry.rfind("AssignOperator", 0) == 0)
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += entry;
    }
    return joined;
}

TEST(DspGrammar, AcceptsAndRejects)
{
    struct {
        const char* pszText;
        bool bAccepted;
    } cases[] = {
        {"", true},
        {"float a; a = 1; \r\n// done\r\n/* really */ ", true},
        {"float a; a = 1; /* open", false},
        {"  // only a comment", true},
        {"/* open comment", false},
        {"#COMPATIBILITY_3_0_8 float sine; float _PI;", true},
        {"float sine;", false},
        {"float _PI;", false},
        {"float eax;", false},
        {"float eaxy;", true},
        {"float a; float a;", false},
        {"float a; int a[2];", false},
        {"float a; float a2;", true},
        {"float a, b[4];", true},
        {"float hop, abs, float; hop = abs; float = hop;", true},
        {"FLOAT a;", false},
        {"polyintin p; streamboolout q; memin m[0x10]; floatarrayin f[3];", true},
        {"polyin x;", true},
        {"memin m;", false},
        {"float a[0];", false},
        {"float a[2147483647];", true},
        {"float a[4] = rand(0.5, 1);", true},
        {"int a[4] = rand();", true},
        {"bool a[4] = rand();", false},
        {"bool b = {true, false, true, false};", true},
        {"int i = 2147483648;", false},
        {"int i = 0xFFFFFFFF;", true},
        {"float x; x = 1; float y;", false},
        {"float x; x = y;", false},
        {"float x, y; x = y{0,2}(1); y{1,3} = x; x(3) = y;", true},
        {"float x, y; y{0,4} = x;", false},
        {"float x; x = 0x3F800000; x = 0x3FF0000000000000;", true},
        {"float x; x = 0x3FF00000A0000000;", false},
        {"float x; x = - 2;", false},
        {"float x; x = -2 + .5 - 1e3 * +4.;", true},
        {"float x; hop(16) { x = 1; }", true},
        {"float x; hop(15) { x = 1; }", false},
        {"float x; hop(16x) { x = 1; }", false},
        {"float x; hop(16384) { x = 1; }", false},
        {"float x; loop(4) { hop(2) { x = 1; } }", true},
        {"float x, n; loop(n) { x = 1; } loop(40000) { x = 2; }", true},
        {"float x; stage(0x3) { x = 1; hop(4) { x = 2; } }", true},
        {"float x; stage(4) { x = 1; }", false},
        {"float x; hop(2) { stage(1) { x = 1; } }", false},
        {"float x; stage(1) { stage(2) { x = 1; } }", false},
        {"float x, y; x = y ? 1 : 2; x += y; x ~= y; x ^ = y;", true},
        {"float x, y; x = pow(x, y) + max(x, 1) + sin1(y) + abs(x);", true},
        {"float x, y; x = abs x;", false},
        {"float a[4]; a[1+1] = a[a[0]](2);", true},
        {"float a[4]; a = 1;", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bAccepted, Parse(c.pszText)) << c.pszText;
}

TEST(DspGrammar, ActionsRunInTranslationOrder)
{
    struct {
        const char* pszText;
        const char* pszLog;
    } cases[] = {
        {"float x, a, b, c; x = a + b > c;",
         "TargetName:x Operand:a Operand:b Operand:c Greater:> c Add:+ b > c Assign:x = a + b > c;"},
        {"float x, a, b, c; x = a & b == c;",
         "TargetName:x Operand:a Operand:b BitAnd:& b Operand:c Equal:== c Assign:x = a & b == c;"},
        {"float x, a, b, c; x = a ^ b ^ c;",
         "TargetName:x Operand:a Operand:b Power:^ b Operand:c Power:^ c Assign:x = a ^ b ^ c;"},
        {"float x, y; x = -2 ^ 2;", "TargetName:x FloatLiteral:-2 FloatLiteral:2 Power:^ 2 Assign:x = -2 ^ 2;"},
        {"float x, y; x = -y ^ 2;", "TargetName:x Operand:y Negate:-y FloatLiteral:2 Power:^ 2 Assign:x = -y ^ 2;"},
        {"float x, a, b, c, d, e; x = a ? b : c ? d : e;",
         "TargetName:x Operand:a Operand:b Operand:c Conditional:? b : c Operand:d Operand:e Conditional:? d : e "
         "Assign:x = a ? b : c ? d : e;"},
        {"float x, a, b; x = a <= b >>> a;",
         "TargetName:x Operand:a Operand:b LessEqual:<= b Operand:a ShiftRightArithmetic:>>> a Assign:x = a <= b >>> a;"},
        {"float x, a; x = !a != ~a;", "TargetName:x Operand:a Not:!a Operand:a Not:~a NotEqual:!= ~a Assign:x = !a != ~a;"},
        {"float x; x = 0x3FF0000000000000;", "TargetName:x DoubleLiteral:0x3FF0000000000000 Assign:x = 0x3FF0000000000000;"},
        {"float x, y; y{0,2}(1) = x{1,3};",
         "TargetName:y TargetMask:0 TargetMask:2 TargetChannel:1 OperandMask:1 OperandMask:3 Operand:x{1,3} "
         "Assign:y{0,2}(1) = x{1,3};"},
        {"float abs, y; y = abs; y = abs(y);",
         "TargetName:y Operand:abs Assign:y = abs; TargetName:y Operand:y FunctionAbs:abs(y) Assign:y = abs(y);"},
        {"float a[4], i; a[i] = a[2](3);",
         "TargetName:a Operand:i ArrayName:a FloatLiteral:2 OperandChannel:3 ArrayRead:a[2](3) ArrayAssign:a[i] = a[2](3);"},
        {"float a; a + = 1;", "TargetName:a FloatLiteral:1 Assign:a + = 1;"},
        {"float x; loop(4+1) { x = 1; }",
         "BlockKeyword:loop LoopCount:4 FloatLiteral:4 FloatLiteral:1 Add:+1 LoopTerm:4+1 LoopStart:{ TargetName:x "
         "FloatLiteral:1 Assign:x = 1; LoopEnd:}"},
        {"float x; stage(0x1) { hop(32) { x = 1; } }",
         "StageNumber:0x1 BlockKeyword:hop HopStart:32 TargetName:x FloatLiteral:1 Assign:x = 1; HopEnd:} StageEnd:}"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Parse(c.pszText)) << c.pszText;
        const std::string expected = c.pszLog;
        EXPECT_EQ(expected, StatementLog(expected.substr(0, expected.find(':')))) << c.pszText;
    }
}

TEST(DspGrammar, DeclarationActions)
{
    ASSERT_TRUE(Parse("#COMPATIBILITY_3_0_8\nstreamin a, b; float c[2] = {1,2,3,4}, d = 0.5;"));
    std::string joined;
    for (const std::string& entry : CRecorder::log)
        joined += entry + " | ";
    EXPECT_EQ("CompatibilityLine:#COMPATIBILITY_3_0_8 | DeclIoKeyword:streamin | DeclName:a | DeclEnd:a | DeclName:b | "
              "DeclEnd:b | DeclTypeKeyword:float | DeclName:c | DeclArraySize:2 | DeclInit:= {1,2,3,4} | "
              "DeclNext:c[2] = {1,2,3,4} | DeclName:d | DeclInit:= 0.5 | DeclEnd:d = 0.5 | ",
              joined);
}

}  // namespace
