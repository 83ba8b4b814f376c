// Instruction lines through the form table and the encoders, checked against GNU as and objdump.
// A small line reader stands in for the grammar: it classifies each operand, tries the mnemonic's
// forms in table order and runs the capture actions and the encoder of the first form that fits.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asm/AsmInstruction.h"
#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "tests/support/TempDir.h"

namespace {

enum EKind { kR32, kR64, kXmm, kCl, kSt, kImm, kSymbol, kMem, kLabel };

struct SOperand {
    EKind kind;
    std::string text;      // register name, number text, symbol or label
    int stIndex = 0;
    std::string symbolAddend;   // "+4" after an immediate symbol
    // memory: variable name, then bracket terms
    std::string variable;
    std::string base, index, scale, displacement, symbol;
    bool byteDisplacement = false;
};

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdent(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool IsReg32(const std::string& s)
{
    static const char* const k[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
    for (const char* p : k)
        if (s == p)
            return true;
    return false;
}
bool IsReg64(const std::string& s)
{
    static const char* const k[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"};
    for (const char* p : k)
        if (s == p)
            return true;
    return false;
}
bool IsXmm(const std::string& s) { return s.size() == 4 && s.rfind("xmm", 0) == 0 && s[3] >= '0' && s[3] <= '7'; }
// Wave tables and the names a text declares with "__const".
std::set<std::string>& SymbolNames()
{
    static std::set<std::string> names = {"sine", "dsine", "cosine", "dcosine", "sawtooth", "dsawtooth", "triangle", "dtriangle"};
    return names;
}
bool IsSymbolName(const std::string& s) { return SymbolNames().count(s) != 0; }
bool IsNumber(const std::string& s)
{
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// The terms of "[...]" or of an element index; false on anything this reader does not know.
bool ParseTerms(const std::string& inner, SOperand& op)
{
    std::vector<std::string> terms;
    std::string cur;
    for (char c : inner) {
        if ((c == '+' || c == '-') && !Trim(cur).empty()) {
            terms.push_back(Trim(cur));
            cur.clear();
        }
        if (c != '+')
            cur += c;
    }
    if (!Trim(cur).empty())
        terms.push_back(Trim(cur));
    for (const std::string& t : terms) {
        size_t star = t.find('*');
        if (star != std::string::npos) {
            std::string a = Trim(t.substr(0, star)), b = Trim(t.substr(star + 1));
            if (IsNumber(a))
                std::swap(a, b);
            op.index = a;
            op.scale = b;
        } else if (IsReg32(t) || IsReg64(t)) {
            (op.base.empty() && op.variable.empty() ? op.base : op.index) = t;
        } else if (IsNumber(t)) {
            std::string d = t;
            size_t sp = d.find(" byte");
            if (sp != std::string::npos) {
                op.byteDisplacement = true;
                d = Trim(d.substr(0, sp));
            }
            op.displacement = d;
        } else if (IsSymbolName(t)) {
            op.symbol = t;
        } else {
            return false;
        }
    }
    return true;
}

struct SLineReader {
    CCodeModule* pModule = nullptr;
    bool bCode64 = true;

    bool Classify(const std::string& raw, SOperand& op) const
    {
        const std::string s = Trim(raw);
        if (s.empty())
            return false;
        op = SOperand();
        op.text = s;
        if (IsReg32(s)) { op.kind = kR32; return true; }
        if (IsReg64(s)) { op.kind = kR64; return true; }
        if (IsXmm(s)) { op.kind = kXmm; return true; }
        if (s == "cl") { op.kind = kCl; return true; }
        if (s.rfind("st(", 0) == 0 && s.size() == 5 && s[4] == ')' && s[3] >= '0' && s[3] <= '7') {
            op.kind = kSt;
            op.stIndex = s[3] - '0';
            return true;
        }
        if (IsNumber(s)) { op.kind = kImm; return true; }
        if (s[0] == '[') {
            if (s.back() != ']')
                return false;
            op.kind = kMem;
            // A symbol inside the brackets is for 32-bit code only.
            return ParseTerms(s.substr(1, s.size() - 2), op) && (op.symbol.empty() || !bCode64);
        }
        if (!IsIdentStart(s[0]))
            return false;
        size_t n = 0;
        while (n < s.size() && IsIdent(s[n]))
            ++n;
        const std::string name = s.substr(0, n);
        const std::string rest = Trim(s.substr(n));
        if (IsSymbolName(name)) {
            op.kind = kSymbol;
            op.text = name;
            op.symbolAddend = rest;
            return true;
        }
        const bool bData = pModule->FindVariable(name.c_str()) || name[0] == '_';
        if (!bData) {
            op.kind = kLabel;
            return rest.empty();
        }
        op.kind = kMem;
        op.variable = name;
        if (rest.empty())
            return true;
        if (rest.front() != '[' || rest.back() != ']')
            return false;
        return ParseTerms(rest.substr(1, rest.size() - 2), op);
    }

    static bool FitsImm(const SOperand& op, int64_t lo, int64_t hi)
    {
        if (op.kind != kImm)
            return false;
        const std::string& t = op.text;
        int64_t v = t.size() > 2 && t[1] == 'x' ? static_cast<int64_t>(std::stoull(t.substr(2), nullptr, 16))
                                                : std::stoll(t);
        return v >= lo && v <= hi;
    }

    // Whether an operand fits one position of a form: "r32", "rm32", "imm8", ...
    bool Fits(const std::string& want, const SOperand& op) const
    {
        const bool r32 = op.kind == kR32, r64 = op.kind == kR64, m = op.kind == kMem;
        if (want == "r32") return r32;
        if (want == "r64") return r64;
        if (want == "r") return r32 || r64;
        if (want == "rm32") return r32 || m;
        if (want == "rm64") return r64 || m;
        if (want == "rm") return r32 || r64 || m;
        if (want == "m") return m;
        if (want == "xmm") return op.kind == kXmm;
        if (want == "xmmm") return op.kind == kXmm || m;
        if (want == "cl") return op.kind == kCl;
        if (want == "sti") return op.kind == kSt;
        if (want == "st0") return op.kind == kSt && op.stIndex == 0;
        if (want == "label") return op.kind == kLabel;
        if (want == "imm8") return FitsImm(op, 0, 255);
        if (want == "pred") return FitsImm(op, 0, 7);
        if (want == "imm32") return FitsImm(op, INT32_MIN, UINT32_MAX) || (!bCode64 && op.kind == kSymbol);
        if (want == "imm64") return FitsImm(op, INT64_MIN, INT64_MAX) || op.kind == kSymbol;
        return false;
    }

    static std::vector<std::string> Pattern(EAsmForm form)
    {
        static const std::map<EAsmForm, std::vector<std::string>> k = {
            {operands_none, {}},
            {operands_r32_rm32, {"r32", "rm32"}},
            {operands_rm32_r32, {"rm32", "r32"}},
            {operands_rm32_cl, {"rm32", "cl"}},
            {operands_cl_rm32, {"cl", "rm32"}},
            {operands_r32_imm32, {"r32", "imm32"}},
            {operands_rm32_imm8, {"rm32", "imm8"}},
            {operands_rm32_imm32, {"rm32", "imm32"}},
            {operands_r32_rm32_imm32, {"r32", "rm32", "imm32"}},
            {operands_r64_rm64, {"r64", "rm64"}},
            {operands_rm64_r64, {"rm64", "r64"}},
            {operands_r64_imm64, {"r64", "imm64"}},
            {operands_rm64_imm32, {"rm64", "imm32"}},
            {operands_r64_rm32, {"r64", "rm32"}},
            {operands_r_rm, {"r", "rm"}},
            {operands_rm_r, {"rm", "r"}},
            {operands_rm_imm32, {"rm", "imm32"}},
            {operands_rm, {"rm"}},
            {operands_rm32, {"rm32"}},
            {operands_m, {"m"}},
            {operands_imm32, {"imm32"}},
            {operands_label, {"label"}},
            {operands_sti, {"sti"}},
            {operands_st0_sti, {"st0", "sti"}},
            {operands_sti_st0, {"sti", "st0"}},
            {operands_xmm_xmm, {"xmm", "xmm"}},
            {operands_xmm_m, {"xmm", "m"}},
            {operands_m_xmm, {"m", "xmm"}},
            {operands_xmm_xmmm, {"xmm", "xmmm"}},
            {operands_xmmm_xmm, {"xmmm", "xmm"}},
            {operands_xmm_rm32, {"xmm", "rm32"}},
            {operands_rm32_xmm, {"rm32", "xmm"}},
            {operands_r32_xmmm, {"r32", "xmmm"}},
            {operands_xmm_imm8, {"xmm", "imm8"}},
            {operands_xmm_xmmm_pred, {"xmm", "xmmm", "pred"}},
            {operands_xmm_xmmm_imm8, {"xmm", "xmmm", "imm8"}},
        };
        return k.at(form);
    }

    static void Act(void (*pfn)(const char*, const char*), const std::string& s)
    {
        pfn(s.data(), s.data() + s.size());
    }

    // Runs the capture actions for one operand at a position (0 first, 1 second, 2 third).
    static void Capture(const SOperand& op, const std::string& want, int position)
    {
        switch (op.kind) {
        case kR32: case kR64: case kXmm: case kCl:
            Act(position == 0 ? &SetFirstRegister : &SetSecondRegister, op.text);
            break;
        case kSt:
            if (want == "sti")
                Act(&SetFpuRegister, std::string(1, static_cast<char>('0' + op.stIndex)));
            break;
        case kImm:
            Act(&SetImmediate, op.text);
            break;
        case kSymbol:
            Act(&SetImmediateSymbol, op.text);
            if (!op.symbolAddend.empty())
                Act(&SetImmediate, op.symbolAddend);
            break;
        case kLabel:
            Act(&SetJumpLabel, op.text);
            break;
        case kMem:
            if (!op.variable.empty())
                Act(&SetOperandVariable, op.variable);
            Act(&BeginMemoryOperand, "[");
            if (!op.base.empty()) Act(&SetBaseRegister, op.base);
            if (!op.index.empty()) Act(&SetIndexRegister, op.index);
            if (!op.scale.empty()) Act(&SetScale, op.scale);
            if (op.byteDisplacement) Act(&SetByteDisplacement, "byte");
            if (!op.displacement.empty()) Act(&SetDisplacement, op.displacement);
            if (!op.symbol.empty()) Act(&SetOperandSymbol, op.symbol);
            break;
        }
    }

    // Encodes one line "mnemonic a, b, c" into the current section; false when no form fits.
    bool Encode(const std::string& line) const
    {
        std::string s = Trim(line);
        size_t sp = s.find(' ');
        const std::string mnemonic = s.substr(0, sp);
        std::vector<SOperand> ops;
        if (sp != std::string::npos) {
            std::stringstream rest(s.substr(sp + 1));
            std::string part;
            while (std::getline(rest, part, ',')) {
                SOperand op;
                if (!Classify(part, op))
                    return false;
                ops.push_back(op);
            }
        }
        SAsmMnemonic m = FindMnemonic(mnemonic.data(), mnemonic.data() + mnemonic.size(), bCode64);
        for (int i = 0; i < m.nRows; ++i) {
            BeginInstruction(s.data(), s.data() + s.size());
            const std::vector<std::string> pattern = Pattern(m.pRows[i].form);
            if (pattern.size() != ops.size())
                continue;
            bool bFits = true;
            for (size_t k = 0; k < ops.size() && bFits; ++k)
                bFits = Fits(pattern[k], ops[k]);
            if (!bFits)
                continue;
            for (size_t k = 0; k < ops.size(); ++k)
                Capture(ops[k], pattern[k], static_cast<int>(k));
            m.pRows[i].pfnEncode();
            return true;
        }
        return false;
    }
};

const void* NoWaveTable(const CString&) { return nullptr; }

// A module with declared variables as the fixture of every line, placed after encoding so that
// fix-ups hold real offsets.
class AsmEncodeFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedHooks = GetCodeModuleHooks();
        GetCodeModuleHooks().pfnGetWaveTable = &NoWaveTable;
        m_module.m_variables.push_back(new CVarFloat(&m_module, "x", 0, 0, 0, 0));
        m_module.m_variables.push_back(new CVarDouble(&m_module, "d", 0, 0, 0, 0));
        m_module.m_variables.push_back(new CVarFloatArray(&m_module, "fa", 8));
        m_module.m_variables.push_back(new CVarDoubleArray(&m_module, "da", 8));
        m_module.SelectSection(1);
        SetCurrentAsmModule(&m_module);
        m_reader.pModule = &m_module;
    }
    void TearDown() override
    {
        SetCurrentAsmModule(nullptr);
        GetCodeModuleHooks() = m_savedHooks;
    }
    void Place()
    {
        m_module.SetVariableOffset("x", 0x1000);
        m_module.SetVariableOffset("d", 0x2000);
        m_module.SetVariableOffset("fa", 0x3000);
        m_module.SetVariableOffset("da", 0x4000);
    }
    // Bytes of each line, in order; an empty vector for a line no form takes.
    std::vector<std::vector<BYTE>> EncodeAll(const std::vector<std::string>& lines, bool bCode64)
    {
        m_reader.bCode64 = bCode64;
        std::vector<std::pair<int, int>> spans;
        for (const std::string& line : lines) {
            int start = m_module.GetSectionSize(1);
            bool bOk = m_reader.Encode(line);
            spans.push_back({start, bOk ? m_module.GetSectionSize(1) : start});
        }
        Place();
        std::vector<std::vector<BYTE>> out;
        const BYTE* p = m_module.GetSectionData(1);
        for (auto [a, b] : spans)
            out.emplace_back(p + a, p + b);
        return out;
    }
    std::vector<BYTE> EncodeOne(const std::string& line, bool bCode64 = true)
    {
        return EncodeAll({line}, bCode64)[0];
    }

    CCodeModule m_module;
    SLineReader m_reader;
    CCodeModuleHooks m_savedHooks;
};

std::string Hex(const std::vector<BYTE>& bytes)
{
    std::string s;
    char buf[4];
    for (BYTE b : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02x", s.empty() ? "" : " ", b);
        s += buf;
    }
    return s;
}

std::vector<BYTE> Bytes(const char* hex)
{
    std::vector<BYTE> out;
    std::istringstream in(hex);
    std::string b;
    while (in >> b)
        out.push_back(static_cast<BYTE>(std::stoul(b, nullptr, 16)));
    return out;
}

// One decoded section of objdump's listing.
struct SDecoded {
    std::vector<BYTE> bytes;
    std::vector<std::string> texts;   // one per instruction
};

// Assembles a file with GNU as and lists it with objdump; sections by name.
bool AssembleAndList(const TempDir& dir, const std::string& source, std::map<std::string, SDecoded>& out,
                     std::string& error)
{
    const std::string s = dir.file("t.s"), o = dir.file("t.o"), l = dir.file("t.lst"), e = dir.file("t.err");
    std::ofstream(s) << source;
    std::string cmd = "as --64 -o '" + o + "' '" + s + "' 2>'" + e + "' && objdump -d -M intel --insn-width=16 '" +
                      o + "' >'" + l + "'";
    if (std::system(cmd.c_str()) != 0) {
        std::ifstream in(e);
        std::stringstream ss;
        ss << in.rdbuf();
        error = ss.str();
        return false;
    }
    std::ifstream in(l);
    std::string line, section;
    const std::string head = "Disassembly of section ";
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) == 0) {
            section = line.substr(head.size());
            if (!section.empty() && section.back() == ':')
                section.pop_back();
            continue;
        }
        size_t colon = line.find(":\t");
        if (section.empty() || colon == std::string::npos)
            continue;
        std::string rest = line.substr(colon + 2);
        size_t tab = rest.find('\t');
        std::string hex = rest.substr(0, tab);
        std::string text = tab == std::string::npos ? "" : rest.substr(tab + 1);
        for (BYTE b : Bytes(hex.c_str()))
            out[section].bytes.push_back(b);
        // Collapse the column padding so both listings compare as text.
        std::string norm;
        for (char c : text)
            if (c != ' ' || (!norm.empty() && norm.back() != ' '))
                norm += c;
        out[section].texts.push_back(Trim(norm));
    }
    return true;
}

// ours: the line in our language; gnu: the same instruction for GNU as (nullptr when the line is
// the same); same: false where our fixed encoding is another legal one than GNU as picks, so only
// the decoded texts must agree.
struct SDiffRow {
    const char* ours;
    const char* gnu;
    bool same;
};

const SDiffRow kDiffRows[] = {
    // arithmetic: imm32 always, r, r/m before r/m, r
    {"add eax, 5", nullptr, false},
    {"add ecx, 5", nullptr, false},
    {"add ecx, 1000", nullptr, true},
    {"add ecx, -1", nullptr, false},
    {"add ecx, 0x7fffffff", nullptr, true},
    {"add eax, ebx", "{load} add eax, ebx", true},
    {"add [rcx], eax", "add dword ptr [rcx], eax", true},
    {"add eax, [rcx]", "add eax, dword ptr [rcx]", true},
    {"add x, 7", "add dword ptr [rbp+0x1000], 7", false},
    {"add x, 700", "add dword ptr [rbp+0x1000], 700", true},
    {"add rax, 5", nullptr, false},
    {"add rdx, 100000", nullptr, true},
    {"add rax, rbx", "{load} add rax, rbx", true},
    {"add [rax], rdx", "add qword ptr [rax], rdx", true},
    {"add rsi, [rdi]", "add rsi, qword ptr [rdi]", true},
    {"add [rsi], 300", "add dword ptr [rsi], 300", true},
    {"sub eax, 5", nullptr, false},
    {"sub esi, 4096", nullptr, true},
    {"sub ecx, edx", "{load} sub ecx, edx", true},
    {"sub [rbx], ecx", "sub dword ptr [rbx], ecx", true},
    {"sub rsp, 40", nullptr, false},
    {"sub rsp, 4000", nullptr, true},
    {"sub rcx, rdx", "{load} sub rcx, rdx", true},
    {"sub [rbx], rcx", "sub qword ptr [rbx], rcx", true},
    {"cmp ecx, 0", nullptr, false},
    {"cmp ecx, 1024", nullptr, true},
    {"cmp ecx, edx", "{load} cmp ecx, edx", true},
    {"cmp x, ecx", "cmp dword ptr [rbp+0x1000], ecx", true},
    {"cmp rax, 1024", nullptr, false},
    {"cmp rcx, 1024", nullptr, true},
    {"cmp rax, rbx", "{load} cmp rax, rbx", true},
    {"cmp [rdx], rax", "cmp qword ptr [rdx], rax", true},
    {"and ecx, 255", nullptr, true},
    {"and eax, 0x7fffffff", nullptr, false},
    {"and ecx, ebx", "{load} and ecx, ebx", true},
    {"and [rdi], esi", "and dword ptr [rdi], esi", true},
    {"or edx, 1024", nullptr, true},
    {"or edx, ecx", "{load} or edx, ecx", true},
    {"or x, edx", "or dword ptr [rbp+0x1000], edx", true},
    {"xor eax, eax", "{load} xor eax, eax", true},
    {"xor ebx, 0x80000000", nullptr, true},
    {"xor [rcx+16], ebx", "{disp32} xor dword ptr [rcx+16], ebx", true},
    {"test ecx, 1024", nullptr, true},
    {"test eax, 1", nullptr, false},
    {"test ecx, edx", nullptr, true},
    {"test x, 256", "test dword ptr [rbp+0x1000], 256", true},
    // moves
    {"mov eax, 5", "mov eax, 5", false},
    {"mov ecx, -1", nullptr, false},
    {"mov eax, ebx", "{load} mov eax, ebx", true},
    {"mov x, eax", "mov dword ptr [rbp+0x1000], eax", true},
    {"mov eax, x", "mov eax, dword ptr [rbp+0x1000]", true},
    {"mov x, 5", "mov dword ptr [rbp+0x1000], 5", true},
    {"mov rax, 5", "movabs rax, 5", true},
    {"mov rdx, 0x123456789", "movabs rdx, 0x123456789", true},
    {"mov rdi, -2", "movabs rdi, -2", true},
    {"mov rax, rbx", "{load} mov rax, rbx", true},
    {"mov [rcx], rdx", "mov qword ptr [rcx], rdx", true},
    {"mov rsi, [esp+8]", "{disp32} mov rsi, qword ptr [rsp+8]", true},
    {"mov rbp, rdx", "{load} mov rbp, rdx", true},
    {"mov cl, eax", "{load} mov cl, al", true},
    {"mov cl, [rax]", "mov cl, byte ptr [rax]", true},
    {"mov ebx, cl", "mov bl, cl", true},
    {"mov [rdx], cl", "mov byte ptr [rdx], cl", true},
    {"movsxd eax, ebx", nullptr, true},
    {"movsxd rax, ecx", nullptr, true},
    {"movsxd rdx, x", "movsxd rdx, dword ptr [rbp+0x1000]", true},
    {"xchg ecx, ebx", "{load} xchg ecx, ebx", true},
    {"xchg [rax], ecx", "xchg dword ptr [rax], ecx", true},
    {"xchg ecx, [rax]", "xchg ecx, dword ptr [rax]", true},
    {"xchg rcx, rbx", "{load} xchg rcx, rbx", true},
    {"xchg [rdx], rsi", "xchg qword ptr [rdx], rsi", true},
    // one-operand, multiply and divide
    {"inc ecx", nullptr, true},
    {"inc x", "inc dword ptr [rbp+0x1000]", true},
    {"dec edx", nullptr, true},
    {"dec [rax]", "dec dword ptr [rax]", true},
    {"mul ebx", nullptr, true},
    {"idiv ecx", nullptr, true},
    {"idiv x", "idiv dword ptr [rbp+0x1000]", true},
    {"imul ecx", nullptr, true},
    {"imul [rsi]", "imul dword ptr [rsi]", true},
    {"imul eax, 10", "imul eax, eax, 10", false},
    {"imul ecx, 100000", "imul ecx, ecx, 100000", true},
    {"imul eax, ebx", nullptr, true},
    {"imul edx, x", "imul edx, dword ptr [rbp+0x1000]", true},
    {"imul eax, ebx, 7", nullptr, false},
    {"imul eax, [rcx], 1000", "imul eax, dword ptr [rcx], 1000", true},
    {"cdq", nullptr, true},
    {"ret", nullptr, true},
    {"rdtsc", nullptr, true},
    // shifts
    {"shl eax, 3", nullptr, true},
    {"sal eax, 3", "shl eax, 3", true},
    {"shl eax, cl", nullptr, true},
    {"sal edx, cl", "shl edx, cl", true},
    {"shr eax, cl", nullptr, true},
    {"shr ebx, 31", nullptr, true},
    {"sar ecx, 8", nullptr, true},
    {"sar x, cl", "sar dword ptr [rbp+0x1000], cl", true},
    {"shl [rax], 2", "shl dword ptr [rax], 2", true},
    // stack, calls, jumps
    {"push 1", nullptr, false},
    {"push 100000", nullptr, true},
    {"push rbx", nullptr, true},
    {"push ebx", "push rbx", true},
    {"push rbp", nullptr, true},
    {"push [rax]", "push qword ptr [rax]", true},
    {"push x", "push qword ptr [rbp+0x1000]", true},
    {"pop rbp", nullptr, true},
    {"pop edi", "pop rdi", true},
    {"pop [rcx]", "pop qword ptr [rcx]", true},
    {"call rax", nullptr, true},
    {"call [rbx]", "call qword ptr [rbx]", true},
    {"call x", "call qword ptr [rbp+0x1000]", true},
    {"jmp ecx", "jmp rcx", true},
    {"jmp x", "jmp qword ptr [rbp+0x1000]", true},
    {"cmovo eax, ebx", nullptr, true},
    {"cmovno eax, ebx", nullptr, true},
    {"cmovb eax, ebx", nullptr, true},
    {"cmovnae ecx, edx", "cmovb ecx, edx", true},
    {"cmovc ecx, edx", "cmovb ecx, edx", true},
    {"cmovae eax, [rcx]", "cmovae eax, dword ptr [rcx]", true},
    {"cmovnb eax, ebx", "cmovae eax, ebx", true},
    {"cmovnc eax, ebx", "cmovae eax, ebx", true},
    {"cmove eax, x", "cmove eax, dword ptr [rbp+0x1000]", true},
    {"cmovz esi, edi", "cmove esi, edi", true},
    {"cmovne eax, ebx", nullptr, true},
    {"cmovnz eax, ebx", "cmovne eax, ebx", true},
    {"cmovbe eax, ebx", nullptr, true},
    {"cmovna eax, ebx", "cmovbe eax, ebx", true},
    {"cmova eax, ebx", nullptr, true},
    {"cmovnbe eax, ebx", "cmova eax, ebx", true},
    {"cmovs eax, ebx", nullptr, true},
    {"cmovns eax, ebx", nullptr, true},
    {"cmovp eax, ebx", nullptr, true},
    {"cmovpe eax, ebx", "cmovp eax, ebx", true},
    {"cmovnp eax, ebx", nullptr, true},
    {"cmovpo eax, ebx", "cmovnp eax, ebx", true},
    {"cmovl eax, ebx", nullptr, true},
    {"cmovnge eax, ebx", "cmovl eax, ebx", true},
    {"cmovge eax, ebx", nullptr, true},
    {"cmovnl eax, ebx", "cmovge eax, ebx", true},
    {"cmovle eax, ebx", nullptr, true},
    {"cmovng eax, ebx", "cmovle eax, ebx", true},
    {"cmovg eax, ebx", nullptr, true},
    {"cmovnle eax, ebx", "cmovg eax, ebx", true},
    // memory operands
    {"mov eax, [rbp]", "{disp32} mov eax, dword ptr [rbp]", true},
    {"mov eax, [ebp]", "{disp32} mov eax, dword ptr [rbp]", true},
    {"mov eax, [esp]", "mov eax, dword ptr [rsp]", true},
    {"mov eax, [esp+8]", "{disp32} mov eax, dword ptr [rsp+8]", true},
    {"mov eax, [ecx*4+rdx]", "mov eax, dword ptr [rdx+rcx*4]", true},
    {"mov eax, [ecx*4]", "mov eax, dword ptr [rcx*4]", true},
    {"mov eax, [ecx*4+16]", "mov eax, dword ptr [rcx*4+16]", true},
    {"mov eax, [rax+rbx]", "mov eax, dword ptr [rax+rbx]", true},
    {"mov eax, [rax+rbx*8-4]", "{disp32} mov eax, dword ptr [rax+rbx*8-4]", true},
    {"mov eax, [rbp+rsi*2]", "{disp32} mov eax, dword ptr [rbp+rsi*2]", true},
    {"mov eax, [rdx-16]", "{disp32} mov eax, dword ptr [rdx-16]", true},
    {"mov eax, [rsi+256]", "mov eax, dword ptr [rsi+0x100]", true},
    {"mov eax, [edi]", "mov eax, dword ptr [rdi]", true},
    {"mov eax, [2*rcx+rbx]", "mov eax, dword ptr [rbx+rcx*2]", true},
    // an absolute address: no base, no index
    {"mov eax, [4096]", "mov eax, dword ptr ds:0x1000", true},
    {"mov [0x2000], ecx", "mov dword ptr ds:0x2000, ecx", true},
    {"mov rax, [4096]", "mov rax, qword ptr ds:0x1000", true},
    {"mov eax, [0]", "mov eax, dword ptr ds:0", true},
    {"fld [0x1000]", "fld dword ptr ds:0x1000", true},
    {"movaps xmm0, [4096]", "movaps xmm0, xmmword ptr ds:0x1000", true},
    {"call [16]", "call qword ptr ds:0x10", true},
    {"mov ecx, fa[2]", "mov ecx, dword ptr [rbp+0x3008]", true},
    {"mov ecx, fa[8 byte]", "mov ecx, dword ptr [rbp+0x3008]", true},
    {"mov ecx, da[2]", "mov ecx, dword ptr [rbp+0x4010]", true},
    {"mov ecx, fa[eax*4]", "mov ecx, dword ptr [rbp+rax*4+0x3000]", true},
    {"mov ecx, fa[ebx*4+4]", "mov ecx, dword ptr [rbp+rbx*4+0x3010]", true},
    {"mov ecx, _SAMPLE_POS_OFFSET", "mov ecx, dword ptr [rbp+4144]", true},
    {"mov ecx, _SAMPLE_POS_OFFSET[eax*4]", "mov ecx, dword ptr [rbp+rax*4+4144]", true},
    // x87
    {"fadd", "faddp st(1), st", true},
    {"fadd st(2)", "fadd st, st(2)", true},
    {"fadd st(0), st(2)", "fadd st, st(2)", true},
    {"fadd st(1), st(0)", "fadd st(1), st", true},
    {"fadd x", "fadd dword ptr [rbp+0x1000]", true},
    {"dfadd d", "fadd qword ptr [rbp+0x2000]", true},
    {"dfadd st(3)", "fadd st, st(3)", true},
    {"dfadd", "faddp st(1), st", true},
    {"fsub", "fsubp st(1), st", true},
    {"fsub st(1), st(0)", "fsub st(1), st", true},
    {"fsub st(0), st(2)", "fsub st, st(2)", true},
    {"fsub [rax]", "fsub dword ptr [rax]", true},
    {"dfsub [rax]", "fsub qword ptr [rax]", true},
    {"fsubr", "fsubrp st(1), st", true},
    {"fsubr st(4)", "fsubr st, st(4)", true},
    {"fsubr st(1), st(0)", "fsubr st(1), st", true},
    {"dfsubr d", "fsubr qword ptr [rbp+0x2000]", true},
    {"fmul", "fmulp st(1), st", true},
    {"fmul st(1)", "fmul st, st(1)", true},
    {"fmul st(2), st(0)", "fmul st(2), st", true},
    {"dfmul d", "fmul qword ptr [rbp+0x2000]", true},
    {"fdiv", "fdivp st(1), st", true},
    {"fdiv st(3)", "fdiv st, st(3)", true},
    {"fdiv st(3), st(0)", "fdiv st(3), st", true},
    {"fdiv x", "fdiv dword ptr [rbp+0x1000]", true},
    {"dfdiv d", "fdiv qword ptr [rbp+0x2000]", true},
    {"fdivr", "fdivrp st(1), st", true},
    {"fdivr st(5)", "fdivr st, st(5)", true},
    {"fdivr st(5), st(0)", "fdivr st(5), st", true},
    {"dfdivr d", "fdivr qword ptr [rbp+0x2000]", true},
    {"faddp", "faddp st(1), st", true},
    {"faddp st(2), st(0)", "faddp st(2), st", true},
    {"fsubp", "fsubp st(1), st", true},
    {"fsubp st(1), st(0)", "fsubp st(1), st", true},
    {"fsubrp st(3), st(0)", "fsubrp st(3), st", true},
    {"fmulp st(1), st(0)", "fmulp st(1), st", true},
    {"fdivp", "fdivp st(1), st", true},
    {"fdivp st(2), st(0)", "fdivp st(2), st", true},
    {"fdivrp st(2), st(0)", "fdivrp st(2), st", true},
    {"dfaddp", "faddp st(1), st", true},
    {"dfsubp st(1), st(0)", "fsubp st(1), st", true},
    {"dfsubrp", "fsubrp st(1), st", true},
    {"dfmulp st(4), st(0)", "fmulp st(4), st", true},
    {"dfdivp", "fdivp st(1), st", true},
    {"dfdivrp st(1), st(0)", "fdivrp st(1), st", true},
    {"fld st(3)", "fld st(3)", true},
    {"dfld st(3)", "fld st(3)", true},
    {"fld x", "fld dword ptr [rbp+0x1000]", true},
    {"dfld d", "fld qword ptr [rbp+0x2000]", true},
    {"dfld da[1]", "fld qword ptr [rbp+0x4008]", true},
    {"fst st(1)", "fst st(1)", true},
    {"dfst st(2)", "fst st(2)", true},
    {"fst x", "fst dword ptr [rbp+0x1000]", true},
    {"dfst d", "fst qword ptr [rbp+0x2000]", true},
    {"fstp st(1)", "fstp st(1)", true},
    {"dfstp st(0)", "fstp st(0)", true},
    {"fstp [rax]", "fstp dword ptr [rax]", true},
    {"dfstp d", "fstp qword ptr [rbp+0x2000]", true},
    {"fild x", "fild dword ptr [rbp+0x1000]", true},
    {"fist [rcx]", "fist dword ptr [rcx]", true},
    {"fistp x", "fistp dword ptr [rbp+0x1000]", true},
    {"fisttp [esp]", "fisttp dword ptr [rsp]", true},
    {"fiadd x", "fiadd dword ptr [rbp+0x1000]", true},
    {"fisub x", "fisub dword ptr [rbp+0x1000]", true},
    {"fisubr x", "fisubr dword ptr [rbp+0x1000]", true},
    {"fimul x", "fimul dword ptr [rbp+0x1000]", true},
    {"fidiv x", "fidiv dword ptr [rbp+0x1000]", true},
    {"fidivr x", "fidivr dword ptr [rbp+0x1000]", true},
    {"fcomi st(2)", "fcomi st, st(2)", true},
    {"fcomi st(0), st(2)", "fcomi st, st(2)", true},
    {"fcomip st(2)", "fcomip st, st(2)", true},
    {"fcomip st(0), st(1)", "fcomip st, st(1)", true},
    {"fucomi st(1)", "fucomi st, st(1)", true},
    {"fucomip st(0), st(3)", "fucomip st, st(3)", true},
    {"fxch", "fxch st(1)", true},
    {"fxch st(3)", nullptr, true},
    {"f2xm1", nullptr, true},
    {"fcos", nullptr, true},
    {"fld1", nullptr, true},
    {"fldl2e", nullptr, true},
    {"fldl2t", nullptr, true},
    {"fldlg2", nullptr, true},
    {"fldln2", nullptr, true},
    {"fldpi", nullptr, true},
    {"fldz", nullptr, true},
    {"fprem", nullptr, true},
    {"fprem1", nullptr, true},
    {"fptan", nullptr, true},
    {"frndint", nullptr, true},
    {"fscale", nullptr, true},
    {"fsin", nullptr, true},
    {"fsincos", nullptr, true},
    {"fsqrt", nullptr, true},
    {"fxtract", nullptr, true},
    {"fyl2x", nullptr, true},
    {"fyl2xp1", nullptr, true},
    // SSE arithmetic and logic
    {"addps xmm0, xmm1", nullptr, true},
    {"addpd xmm0, xmm1", nullptr, true},
    {"addps xmm2, x", "addps xmm2, xmmword ptr [rbp+0x1000]", true},
    {"subps xmm3, xmm4", nullptr, true},
    {"subpd xmm3, [rax]", "subpd xmm3, xmmword ptr [rax]", true},
    {"mulps xmm5, xmm6", nullptr, true},
    {"mulpd xmm7, d", "mulpd xmm7, xmmword ptr [rbp+0x2000]", true},
    {"divps xmm0, xmm7", nullptr, true},
    {"divpd xmm1, xmm2", nullptr, true},
    {"minps xmm0, xmm1", nullptr, true},
    {"minpd xmm0, xmm1", nullptr, true},
    {"maxps xmm0, xmm1", nullptr, true},
    {"maxpd xmm0, xmm1", nullptr, true},
    {"sqrtps xmm0, xmm1", nullptr, true},
    {"sqrtpd xmm0, [rcx+32]", "{disp32} sqrtpd xmm0, xmmword ptr [rcx+32]", true},
    {"andps xmm0, xmm1", nullptr, true},
    {"andpd xmm0, xmm1", nullptr, true},
    {"andnps xmm0, xmm1", nullptr, true},
    {"andnpd xmm0, xmm1", nullptr, true},
    {"orps xmm0, xmm1", nullptr, true},
    {"orpd xmm0, xmm1", nullptr, true},
    {"xorps xmm0, xmm0", nullptr, true},
    {"xorpd xmm6, xmm7", nullptr, true},
    {"comiss xmm0, xmm1", nullptr, true},
    {"comisd xmm0, xmm1", nullptr, true},
    {"ucomiss xmm0, x", "ucomiss xmm0, dword ptr [rbp+0x1000]", true},
    {"ucomisd xmm0, xmm1", nullptr, true},
    {"rcpps xmm0, xmm1", nullptr, true},
    {"unpckhps xmm0, xmm1", nullptr, true},
    {"unpcklps xmm0, xmm1", nullptr, true},
    {"shufps xmm0, xmm1, 0x1b", nullptr, true},
    {"shufps xmm2, x, 255", "shufps xmm2, xmmword ptr [rbp+0x1000], 255", true},
    {"shufpd xmm0, xmm1, 1", nullptr, true},
    // compares
    {"cmpps xmm0, xmm1, 5", "cmpps xmm0, xmm1, 5", true},
    {"cmppd xmm2, xmm3, 0", "cmppd xmm2, xmm3, 0", true},
    {"cmpps xmm0, [rax], 7", "cmpps xmm0, xmmword ptr [rax], 7", true},
    {"cmpeqps xmm0, xmm1", nullptr, true},
    {"cmpltps xmm0, xmm1", nullptr, true},
    {"cmpleps xmm0, xmm1", nullptr, true},
    {"cmpunordps xmm0, xmm1", nullptr, true},
    {"cmpneqps xmm0, xmm1", nullptr, true},
    {"cmpnltps xmm0, xmm1", nullptr, true},
    {"cmpnleps xmm0, xmm1", nullptr, true},
    {"cmpordps xmm0, xmm1", nullptr, true},
    {"cmpgtps xmm0, xmm1", "cmpnleps xmm0, xmm1", true},
    {"cmpgteps xmm0, xmm1", "cmpnltps xmm0, xmm1", true},
    {"cmpeqpd xmm0, xmm1", nullptr, true},
    {"cmpltpd xmm0, xmm1", nullptr, true},
    {"cmplepd xmm0, xmm1", nullptr, true},
    {"cmpunordpd xmm0, xmm1", nullptr, true},
    {"cmpneqpd xmm0, xmm1", nullptr, true},
    {"cmpnltpd xmm0, xmm1", nullptr, true},
    {"cmpnlepd xmm0, xmm1", nullptr, true},
    {"cmpordpd xmm0, xmm1", nullptr, true},
    {"cmpgtpd xmm4, xmm5", "cmpnlepd xmm4, xmm5", true},
    {"cmpgtepd xmm4, d", "cmpnltpd xmm4, xmmword ptr [rbp+0x2000]", true},
    // conversions
    {"cvtdq2ps xmm0, xmm1", nullptr, true},
    {"cvtps2dq xmm0, xmm1", nullptr, true},
    {"cvttps2dq xmm0, xmm1", nullptr, true},
    {"cvtdq2pd xmm0, xmm1", nullptr, true},
    {"cvtpd2dq xmm0, xmm1", nullptr, true},
    {"cvttpd2dq xmm0, xmm1", nullptr, true},
    {"cvtps2pd xmm0, xmm1", nullptr, true},
    {"cvtpd2ps xmm0, xmm1", nullptr, true},
    {"cvtss2sd xmm0, xmm1", nullptr, true},
    {"cvtsd2ss xmm0, xmm1", nullptr, true},
    {"cvtsi2ss xmm0, eax", nullptr, true},
    {"cvtsi2ss xmm1, x", "cvtsi2ss xmm1, dword ptr [rbp+0x1000]", true},
    {"cvtsi2sd xmm2, ecx", nullptr, true},
    {"cvtss2si eax, xmm0", nullptr, true},
    {"cvtss2si ecx, [rdx]", "cvtss2si ecx, dword ptr [rdx]", true},
    {"cvttss2si eax, xmm3", nullptr, true},
    {"cvtsd2si eax, xmm0", nullptr, true},
    {"cvttsd2si edx, d", "cvttsd2si edx, qword ptr [rbp+0x2000]", true},
    // moves
    {"movaps xmm0, xmm1", nullptr, true},
    {"movaps xmm1, x", "movaps xmm1, xmmword ptr [rbp+0x1000]", true},
    {"movaps x, xmm1", "movaps xmmword ptr [rbp+0x1000], xmm1", true},
    {"movaps xmm0, fa[1]", "movaps xmm0, xmmword ptr [rbp+0x3004]", true},
    {"movaps xmm0, da[1]", "movaps xmm0, xmmword ptr [rbp+0x4008]", true},
    {"movaps xmm0, fa[eax*4]", "movaps xmm0, xmmword ptr [rbp+rax*4+0x3000]", true},
    {"movaps xmm0, [rbp]", "{disp32} movaps xmm0, xmmword ptr [rbp]", true},
    {"movapd xmm0, xmm1", nullptr, true},
    {"movapd d, xmm2", "movapd xmmword ptr [rbp+0x2000], xmm2", true},
    {"movups xmm0, [rax]", "movups xmm0, xmmword ptr [rax]", true},
    {"movups [rax], xmm0", "movups xmmword ptr [rax], xmm0", true},
    {"movupd xmm0, [rax]", "movupd xmm0, xmmword ptr [rax]", true},
    {"movupd [rax], xmm0", "movupd xmmword ptr [rax], xmm0", true},
    {"movss xmm0, xmm1", nullptr, true},
    {"movss xmm0, fa[2]", "movss xmm0, dword ptr [rbp+0x3008]", true},
    {"movss [rsi], xmm3", "movss dword ptr [rsi], xmm3", true},
    {"movsd xmm0, xmm1", nullptr, true},
    {"movsd xmm0, d", "movsd xmm0, qword ptr [rbp+0x2000]", true},
    {"movsd [rdi], xmm5", "movsd qword ptr [rdi], xmm5", true},
    {"movhps xmm0, [rax]", "movhps xmm0, qword ptr [rax]", true},
    {"movhps [rax], xmm0", "movhps qword ptr [rax], xmm0", true},
    {"movhpd xmm1, d", "movhpd xmm1, qword ptr [rbp+0x2000]", true},
    {"movhpd d, xmm1", "movhpd qword ptr [rbp+0x2000], xmm1", true},
    {"movlps xmm0, [rax]", "movlps xmm0, qword ptr [rax]", true},
    {"movlps [rax], xmm0", "movlps qword ptr [rax], xmm0", true},
    {"movlpd xmm2, [rcx]", "movlpd xmm2, qword ptr [rcx]", true},
    {"movlpd [rcx], xmm2", "movlpd qword ptr [rcx], xmm2", true},
    {"movhlps xmm0, xmm1", nullptr, true},
    {"movlhps xmm0, xmm1", nullptr, true},
    {"movd xmm1, eax", nullptr, true},
    {"movd xmm1, x", "movd xmm1, dword ptr [rbp+0x1000]", true},
    {"movd eax, xmm1", nullptr, true},
    {"movd x, xmm2", "movd dword ptr [rbp+0x1000], xmm2", true},
    // SSE2 integer
    {"paddd xmm0, xmm1", nullptr, true},
    {"psubd xmm0, xmm1", nullptr, true},
    {"pmuludq xmm0, xmm1", nullptr, true},
    {"pand xmm0, xmm1", nullptr, true},
    {"pandn xmm0, xmm1", nullptr, true},
    {"por xmm0, xmm1", nullptr, true},
    {"pxor xmm0, x", "pxor xmm0, xmmword ptr [rbp+0x1000]", true},
    {"pcmpeqd xmm0, xmm1", nullptr, true},
    {"pcmpgtd xmm0, xmm1", nullptr, true},
    {"pslld xmm2, 3", nullptr, true},
    {"pslld xmm2, xmm3", nullptr, true},
    {"psrld xmm4, 31", nullptr, true},
    {"psrld xmm4, [rax]", "psrld xmm4, xmmword ptr [rax]", true},
    {"psrad xmm5, 1", nullptr, true},
    {"psrad xmm5, xmm6", nullptr, true},
};

// The same lines through AssembleCode, one text per line, with the fixture's variables declared
// and placed as the fixture places them.
std::vector<BYTE> AssembleLine(const std::string& line, std::string& error, int target = ARCH_X86_64)
{
    const std::string text = "float x; double d; float fa[8]; double da[8];\r\n" + line + ";\r\n";
    std::unique_ptr<CCodeModule> pModule(AssembleCode(CString(text.c_str()), target));
    if (pModule->m_failed || pModule->GetSectionSize(1) == 0) {
        error = "does not assemble";
        return {};
    }
    pModule->SetVariableOffset("x", 0x1000);
    pModule->SetVariableOffset("d", 0x2000);
    pModule->SetVariableOffset("fa", 0x3000);
    pModule->SetVariableOffset("da", 0x4000);
    const BYTE* p = pModule->GetSectionData(1);
    return std::vector<BYTE>(p, p + pModule->GetSectionSize(1));
}

TEST_F(AsmEncodeFormsTest, LinesMatchGnuAs)
{
    std::vector<std::string> lines;
    for (const SDiffRow& row : kDiffRows)
        lines.push_back(row.ours);
    const std::vector<std::vector<BYTE>> ours = EncodeAll(lines, true);

    std::string source = ".intel_syntax noprefix\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        const SDiffRow& row = kDiffRows[i];
        source += ".section .g" + std::to_string(i) + ",\"ax\"\n" + (row.gnu ? row.gnu : row.ours) + "\n";
        source += ".section .o" + std::to_string(i) + ",\"ax\"\n";
        if (!ours[i].empty()) {
            source += ".byte ";
            for (size_t k = 0; k < ours[i].size(); ++k)
                source += (k ? ", " : "") + std::to_string(ours[i][k]);
            source += "\n";
        }
    }
    TempDir dir;
    std::map<std::string, SDecoded> listing;
    std::string error;
    ASSERT_TRUE(AssembleAndList(dir, source, listing, error)) << error;

    for (size_t i = 0; i < lines.size(); ++i) {
        const SDiffRow& row = kDiffRows[i];
        SCOPED_TRACE(row.ours);
        ASSERT_FALSE(ours[i].empty()) << "no form took the line";
        const SDecoded& gnu = listing[".g" + std::to_string(i)];
        const SDecoded& mine = listing[".o" + std::to_string(i)];
        ASSERT_EQ(gnu.texts.size(), 1u);
        // Our bytes must be exactly one instruction.
        ASSERT_EQ(mine.texts.size(), 1u) << Hex(ours[i]);
        std::string error;
        EXPECT_EQ(Hex(AssembleLine(row.ours, error)), Hex(ours[i])) << "through AssembleCode " << error;
        if (row.same)
            EXPECT_EQ(Hex(ours[i]), Hex(gnu.bytes));
        else
            EXPECT_NE(Hex(ours[i]), Hex(gnu.bytes)) << "now the same bytes: mark the row as same";
        EXPECT_EQ(mine.texts[0], gnu.texts[0]) << Hex(ours[i]) << " vs " << Hex(gnu.bytes);
    }
}

}  // namespace

namespace {

// Which form a line takes, in 64-bit and in 32-bit code: bytes, or "" when no form takes it.
struct SSelectRow {
    const char* line;
    const char* bytes64;
    const char* bytes32;
};

const SSelectRow kSelectRows[] = {
    // the 64-bit branch of add, sub, cmp and mov; 64-bit names in 32-bit code are the 32-bit registers
    {"mov rax, 5", "48 b8 05 00 00 00 00 00 00 00", "c7 c0 05 00 00 00"},
    {"mov rax, rbx", "48 8b c3", "8b c3"},
    {"mov [rcx], rdx", "48 89 11", "89 11"},
    {"add rax, rbx", "48 03 c3", "03 c3"},
    {"add rax, 5", "48 81 c0 05 00 00 00", "81 c0 05 00 00 00"},
    {"sub rsp, 8", "48 81 ec 08 00 00 00", "81 ec 08 00 00 00"},
    {"cmp rax, [rdx]", "48 3b 02", "3b 02"},
    {"add eax, ebx", "03 c3", "03 c3"},
    {"mov eax, ebx", "8b c3", "8b c3"},
    {"mov x, 5", "c7 85 00 10 00 00 05 00 00 00", "c7 85 00 10 00 00 05 00 00 00"},
    {"mov x, eax", "89 85 00 10 00 00", "89 85 00 10 00 00"},
    {"mov x, rax", "48 89 85 00 10 00 00", "89 85 00 10 00 00"},
    {"mov rdx, 0x100000000", "48 ba 00 00 00 00 01 00 00 00", ""},
    {"mov cl, eax", "8a c8", "8a c8"},
    {"mov cl, ecx", "8a c9", "8a c9"},
    {"mov ecx, cl", "88 c9", "88 c9"},
    // forms the other mnemonics do not have
    {"and rax, rbx", "", ""},
    {"xor rax, 1", "", ""},
    {"test rax, rax", "", ""},
    {"inc rax", "", ""},
    {"shl rax, 1", "", ""},
    {"jmp rax", "", ""},
    {"imul rax, rbx", "", ""},
    {"movd rax, xmm0", "", ""},
    {"cvtsi2ss xmm0, rax", "", ""},
    {"cvtsd2si rax, xmm0", "", ""},
    {"movsd xmm0, xmm1", "f2 0f 10 c1", "f2 0f 10 c1"},
    {"movsd xmm1, xmm0", "f2 0f 10 c8", "f2 0f 10 c8"},
    {"movhps xmm0, xmm1", "", ""},
    {"movhlps xmm0, [rax]", "", ""},
    {"cmpps xmm0, xmm1, 8", "", ""},
    {"cmpps xmm0, xmm1, 7", "0f c2 c1 07", "0f c2 c1 07"},
    {"pslld xmm0, 256", "", ""},
    {"pslld xmm0, 255", "66 0f 72 f0 ff", "66 0f 72 f0 ff"},
    {"shl eax, 256", "", ""},
    {"add eax, 0x100000000", "", ""},
    {"fadd st(1), st(2)", "", ""},
    {"fcomi st(1), st(0)", "", ""},
    {"faddp st(0), st(1)", "", ""},
    {"fld st(0), st(1)", "", ""},
    {"fld [rax]", "d9 00", "d9 00"},
    {"dfld [rax]", "dd 00", "dd 00"},
    {"fild st(1)", "", ""},
    {"movsxd rax, rbx", "", ""},
    {"movsxd eax, ebx", "63 c3", "63 c3"},
    {"movsxd rax, ebx", "48 63 c3", "48 63 c3"},
    {"xchg ebx, eax", "87 d8", "87 d8"},
    {"xchg rbx, rax", "48 87 d8", "48 87 d8"},
    {"xchg [rax], rbx", "48 87 18", "48 87 18"},
    // aliases and shared rows
    {"shl eax, cl", "d3 e0", "d3 e0"},
    {"sal eax, cl", "d3 e0", "d3 e0"},
    {"jmp x", "ff a5 00 10 00 00", "ff a5 00 10 00 00"},
    {"call x", "ff 95 00 10 00 00", "ff 95 00 10 00 00"},
    {"push 1", "68 01 00 00 00", "68 01 00 00 00"},
    {"push rbx", "53", "53"},
    {"push ebx", "53", "53"},
    {"cmpgtps xmm0, xmm1", "0f c2 c1 06", "0f c2 c1 06"},
    {"cmpgteps xmm0, xmm1", "0f c2 c1 05", "0f c2 c1 05"},
    {"cmpgtpd xmm0, xmm1", "66 0f c2 c1 06", "66 0f c2 c1 06"},
    {"movlps xmm0, [rax]", "0f 12 00", "0f 12 00"},
    {"movhlps xmm0, xmm1", "0f 12 c1", "0f 12 c1"},
    {"movhps xmm0, [rax]", "0f 16 00", "0f 16 00"},
    {"movlhps xmm0, xmm1", "0f 16 c1", "0f 16 c1"},
    {"fadd", "de c1", "de c1"},
    {"faddp", "de c1", "de c1"},
    {"fsub", "de e9", "de e9"},
    {"fsubp", "de e9", "de e9"},
    {"fsubr", "de e1", "de e1"},
    {"fdivp", "de f9", "de f9"},
    {"dfdivp", "de f9", "de f9"},
    {"fdivr", "de f1", "de f1"},
    {"fadd st(2)", "d8 c2", "d8 c2"},
    {"fadd st(0), st(2)", "d8 c2", "d8 c2"},
    {"fadd st(1), st(0)", "dc c1", "dc c1"},
    {"fsub st(1), st(0)", "dc e9", "dc e9"},
    {"fsubp st(1), st(0)", "de e9", "de e9"},
    {"fcomi st(2)", "db f2", "db f2"},
    {"fcomi st(0), st(2)", "db f2", "db f2"},
    {"fcomip st(2)", "df f2", "df f2"},
    {"fld st(3)", "d9 c3", "d9 c3"},
    {"dfld st(3)", "d9 c3", "d9 c3"},
    {"fld x", "d9 85 00 10 00 00", "d9 85 00 10 00 00"},
    {"dfld d", "dd 85 00 20 00 00", "dd 85 00 20 00 00"},
    {"dfstp d", "dd 9d 00 20 00 00", "dd 9d 00 20 00 00"},
    {"imul eax, 10", "69 c0 0a 00 00 00", "69 c0 0a 00 00 00"},
    {"imul eax", "f7 e8", "f7 e8"},
    {"cvtsd2si eax, xmm0", "f2 0f 2d c0", "f2 0f 2d c0"},
    {"movd eax, xmm1", "66 0f 7e c8", "66 0f 7e c8"},
    {"movd xmm1, eax", "66 0f 6e c8", "66 0f 6e c8"},
    // symbols: an imm32 may name one only in 32-bit code
    {"mov eax, sine", "", "c7 c0 00 00 00 00"},
    {"push sine+8", "", "68 08 00 00 00"},
    {"mov rax, sine", "48 b8 00 00 00 00 00 00 00 00", "c7 c0 00 00 00 00"},
    {"mov eax, [sine+8]", "", "8b 05 08 00 00 00"},
    // mod 00 rm 101 is absolute only in 32-bit code
    {"mov eax, [4096]", "8b 04 25 00 10 00 00", "8b 05 00 10 00 00"},
    {"mov eax, [ebx*4+sine]", "", "8b 04 9d 00 00 00 00"},
    // unknown and upper-case mnemonics
    {"ADD eax, ebx", "", ""},
    {"Movaps xmm0, xmm1", "", ""},
    {"addx eax, ebx", "", ""},
    {"ad eax, ebx", "", ""},
};

TEST_F(AsmEncodeFormsTest, FormSelection)
{
    for (bool bCode64 : {true, false}) {
        for (const SSelectRow& row : kSelectRows) {
            m_module.Reset();
            m_module.m_target = bCode64 ? ARCH_X86_64 : ARCH_X86_32;
            m_module.m_variables.push_back(new CVarFloat(&m_module, "x", 0, 0, 0, 0));
            m_module.m_variables.push_back(new CVarDouble(&m_module, "d", 0, 0, 0, 0));
            m_module.m_variables.push_back(new CVarFloatArray(&m_module, "fa", 8));
            m_module.m_variables.push_back(new CVarDoubleArray(&m_module, "da", 8));
            m_module.SelectSection(1);
            const char* expected = bCode64 ? row.bytes64 : row.bytes32;
            const char* code = bCode64 ? " (64-bit code)" : " (32-bit code)";
            EXPECT_EQ(Hex(EncodeOne(row.line, bCode64)), expected) << row.line << code;
            std::string error;
            EXPECT_EQ(Hex(AssembleLine(row.line, error, bCode64 ? ARCH_X86_64 : ARCH_X86_32)), expected)
                << row.line << code << " through AssembleCode";
        }
    }
}

TEST_F(AsmEncodeFormsTest, JumpAliasesAndLabels)
{
    // Every alias writes its condition's bytes, and a label takes the rel32 form.
    const char* const pairs[][2] = {
        {"jz done", "je done"},     {"jnbe done", "ja done"}, {"jnb done", "jae done"}, {"jnc done", "jae done"},
        {"jc done", "jb done"},     {"jnae done", "jb done"}, {"jna done", "jbe done"}, {"jnz done", "jne done"},
        {"jnle done", "jg done"},   {"jnl done", "jge done"}, {"jnge done", "jl done"}, {"jng done", "jle done"},
    };
    for (const auto& p : pairs) {
        std::vector<BYTE> a = EncodeOne(p[0]);
        std::vector<BYTE> b = EncodeOne(p[1]);
        EXPECT_EQ(Hex(a), Hex(b)) << p[0];
        EXPECT_EQ(a.size(), 6u) << p[0];
    }
    struct {
        const char* line;
        const char* head;
        size_t size;
    } rows[] = {
        {"jo done", "0f 80", 6}, {"jno done", "0f 81", 6}, {"jb done", "0f 82", 6},  {"jae done", "0f 83", 6},
        {"je done", "0f 84", 6}, {"jne done", "0f 85", 6}, {"jbe done", "0f 86", 6}, {"ja done", "0f 87", 6},
        {"js done", "0f 88", 6}, {"jns done", "0f 89", 6}, {"jp done", "0f 8a", 6},  {"jnp done", "0f 8b", 6},
        {"jl done", "0f 8c", 6}, {"jge done", "0f 8d", 6}, {"jle done", "0f 8e", 6}, {"jg done", "0f 8f", 6},
        {"jmp done", "e9", 5},   {"call done", "e8", 5},   {"jz 16", "0f 84 10 00 00 00", 6},
        {"jmp 16", "e9 10 00 00 00", 5},
    };
    for (const auto& r : rows) {
        std::vector<BYTE> code = EncodeOne(r.line);
        ASSERT_EQ(code.size(), r.size) << r.line;
        EXPECT_EQ(Hex(code).substr(0, std::string(r.head).size()), r.head) << r.line;
    }
}

TEST_F(AsmEncodeFormsTest, LabelsResolveRelativeToTheEndOfTheBranch)
{
    struct {
        const char* text;
        const char* bytes;
    } rows[] = {
        // 16 bytes between the jump and its label
        {"jmp done;mov rax,5;add eax,5;done:ret;",
         "e9 10 00 00 00 48 b8 05 00 00 00 00 00 00 00 81 c0 05 00 00 00 c3"},
        {"top:add eax,5;jnz top;", "81 c0 05 00 00 00 0f 85 f4 ff ff ff"},
        {"je next;next:ret;", "0f 84 00 00 00 00 c3"},
        {"call fn;ret;fn:ret;", "e8 01 00 00 00 c3 c3"},
        {"again:jmp again;", "e9 fb ff ff ff"},
    };
    for (const auto& r : rows) {
        std::unique_ptr<CCodeModule> pModule(AssembleCode(r.text, ARCH_X86_64));
        ASSERT_FALSE(pModule->m_failed) << r.text;
        const BYTE* p = pModule->GetSectionData(1);
        EXPECT_EQ(Hex(std::vector<BYTE>(p, p + pModule->GetSectionSize(1))), r.bytes) << r.text;
    }
}

}  // namespace
