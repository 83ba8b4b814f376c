// The capture actions, the ModRM/SIB/displacement layer and the immediate, symbol and label
// writers, driven directly as the grammar would.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/AsmEncoders.h"
#include "asm/AsmInstruction.h"
#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"

namespace {

void Act(void (*pfn)(const char*, const char*), const std::string& s) { pfn(s.data(), s.data() + s.size()); }

const void* NoWaveTable(const CString&) { return nullptr; }

class AsmEncodeCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedHooks = GetCodeModuleHooks();
        GetCodeModuleHooks().pfnGetWaveTable = &NoWaveTable;
        m_module.m_variables.push_back(new CVarFloat(&m_module, "x", 0, 0, 0, 0));
        m_module.m_variables.push_back(new CVarDouble(&m_module, "d", 0, 0, 0, 0));
        m_module.m_variables.push_back(new CVarDoubleArray(&m_module, "da", 4));
        m_module.m_variables.push_back(new CVarIntArray(&m_module, "ia", 4));
        m_module.SelectSection(1);
        SetCurrentAsmModule(&m_module);
        Act(&BeginInstruction, "");
    }
    void TearDown() override
    {
        SetCurrentAsmModule(nullptr);
        GetCodeModuleHooks() = m_savedHooks;
    }
    std::vector<BYTE> Code()
    {
        const BYTE* p = m_module.GetSectionData(1);
        return std::vector<BYTE>(p, p + m_module.GetSectionSize(1));
    }

    CCodeModule m_module;
    CCodeModuleHooks m_savedHooks;
};

TEST_F(AsmEncodeCoreTest, ImmediateTexts)
{
    struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"5", 5},
        {"-5", -5},
        {"+7", 7},
        {"0", 0},
        {"0x10", 16},
        {"0xfF", 255},
        {"0xFFFFFFFF", 0xFFFFFFFFll},
        {"0xFFFFFFFFFFFFFFFF", -1},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"12;", 12},         // stops at the first non-digit
        {"0x1g", 1},
        {"0x", 0},           // too short for hex: a decimal zero
    };
    for (const auto& c : cases) {
        Act(&BeginInstruction, "");
        Act(&SetImmediate, c.text);
        EXPECT_EQ(GetAsmInstruction().m_immediate, c.value) << c.text;
    }
}

TEST_F(AsmEncodeCoreTest, RegisterNamesAndScales)
{
    struct {
        const char* name;
        BYTE number;
    } regs[] = {
        {"eax", 0}, {"ecx", 1}, {"edx", 2}, {"ebx", 3}, {"esp", 4}, {"ebp", 5}, {"esi", 6}, {"edi", 7},
        {"rax", 0}, {"rcx", 1}, {"rdx", 2}, {"rbx", 3}, {"rsp", 4}, {"rbp", 5}, {"rsi", 6}, {"rdi", 7},
        {"xmm0", 0}, {"xmm3", 3}, {"xmm7", 7}, {"cl", 1},
    };
    for (const auto& r : regs) {
        Act(&BeginInstruction, "");
        Act(&SetFirstRegister, r.name);
        Act(&SetSecondRegister, r.name);
        Act(&SetBaseRegister, r.name);
        Act(&SetIndexRegister, r.name);
        const CAsmInstruction& s = GetAsmInstruction();
        EXPECT_EQ(s.m_firstRegister, r.number) << r.name;
        EXPECT_EQ(s.m_secondRegister, r.number) << r.name;
        EXPECT_EQ(s.m_operand.m_base, r.number) << r.name;
        EXPECT_EQ(s.m_operand.m_index, r.number) << r.name;
    }
    struct {
        const char* text;
        char scale;
    } scales[] = {{"1", '1'}, {"2", '2'}, {"4", '4'}, {"8", '8'}, {"0x8", '8'}, {"0x2", '2'}};
    for (const auto& c : scales) {
        Act(&SetScale, c.text);
        EXPECT_EQ(GetAsmInstruction().m_operand.m_scale, c.scale) << c.text;
    }
    for (char digit = '0'; digit <= '7'; ++digit) {
        Act(&SetFpuRegister, std::string(1, digit));
        EXPECT_EQ(GetAsmInstruction().m_fpuIndex, digit - '0');
    }
}

TEST_F(AsmEncodeCoreTest, DisplacementScalesByElementSize)
{
    struct {
        const char* variable;   // "" for a bracketed address
        bool bByte;
        const char* text;
        int displacement;
    } cases[] = {
        {"", false, "16", 16},
        {"", false, "-4", -4},
        {"", false, "0x10", 16},
        {"", false, "0xFFFFFFF0", -16},
        {"", true, "3", 3},
        {"x", false, "2", 8},
        {"x", true, "2", 2},
        {"d", false, "2", 16},
        {"da", false, "3", 24},
        {"da", true, "3", 3},
        {"ia", false, "-1", -4},
        {"_PI", false, "1", 4},                 // not created yet: four bytes an element
        {"_SAMPLE_POS_OFFSET", false, "2", 8},
    };
    for (const auto& c : cases) {
        Act(&BeginInstruction, "");
        if (*c.variable)
            Act(&SetOperandVariable, c.variable);
        Act(&BeginMemoryOperand, "[");
        if (c.bByte)
            Act(&SetByteDisplacement, "byte");
        Act(&SetDisplacement, c.text);
        EXPECT_EQ(GetAsmInstruction().m_operand.m_displacement, c.displacement) << c.variable << " " << c.text;
    }
}

TEST_F(AsmEncodeCoreTest, BeginActionsResetTheState)
{
    Act(&SetFirstRegister, "ebx");
    Act(&SetSecondRegister, "ecx");
    Act(&SetFpuRegister, "3");
    Act(&SetImmediate, "44");
    Act(&SetImmediateSymbol, "sine");
    Act(&SetJumpLabel, "done");
    Act(&SetOperandVariable, "x");
    Act(&SetBaseRegister, "eax");
    Act(&SetIndexRegister, "esi");
    Act(&SetScale, "8");
    Act(&SetByteDisplacement, "byte");
    Act(&SetDisplacement, "12");
    Act(&SetOperandSymbol, "cosine");

    // A new bracket keeps the variable written before it but nothing of the address.
    Act(&BeginMemoryOperand, "[");
    const CAsmInstruction& s = GetAsmInstruction();
    EXPECT_EQ(s.m_operand.m_variableName, CString("x"));
    EXPECT_EQ(s.m_operand.m_base, kNoRegister);
    EXPECT_EQ(s.m_operand.m_index, kNoRegister);
    EXPECT_EQ(s.m_operand.m_scale, '1');
    EXPECT_EQ(s.m_operand.m_displacement, 0);
    EXPECT_TRUE(s.m_operand.m_symbolName.IsEmpty());
    EXPECT_FALSE(s.m_byteDisplacement);
    EXPECT_EQ(s.m_firstRegister, 3);

    Act(&BeginInstruction, "");
    EXPECT_TRUE(s.m_operand.m_variableName.IsEmpty());
    EXPECT_EQ(s.m_firstRegister, kNoRegister);
    EXPECT_EQ(s.m_secondRegister, kNoRegister);
    EXPECT_EQ(s.m_fpuIndex, kNoRegister);
    EXPECT_EQ(s.m_immediate, 0);
    EXPECT_TRUE(s.m_immediateSymbol.IsEmpty());
    EXPECT_TRUE(s.m_jumpLabel.IsEmpty());
}

// One memory operand as the grammar captures it.
struct SAddress {
    const char* variable;
    const char* base;
    const char* index;
    const char* scale;
    const char* displacement;
    const char* symbol;
};

void CaptureAddress(const SAddress& a)
{
    if (*a.variable)
        Act(&SetOperandVariable, a.variable);
    Act(&BeginMemoryOperand, "[");
    if (*a.base) Act(&SetBaseRegister, a.base);
    if (*a.index) Act(&SetIndexRegister, a.index);
    if (*a.scale) Act(&SetScale, a.scale);
    if (*a.displacement) Act(&SetDisplacement, a.displacement);
    if (*a.symbol) Act(&SetOperandSymbol, a.symbol);
}

TEST_F(AsmEncodeCoreTest, ModRmForms)
{
    struct {
        SAddress address;
        BYTE reg;
        std::vector<BYTE> bytes;
    } cases[] = {
        {{"", "eax", "", "", "", ""}, 0, {0x00}},
        {{"", "rcx", "", "", "", ""}, 2, {0x11}},
        {{"", "ebx", "", "", "16", ""}, 1, {0x8B, 0x10, 0, 0, 0}},
        {{"", "esi", "", "", "-4", ""}, 0, {0x86, 0xFC, 0xFF, 0xFF, 0xFF}},
        {{"", "rbp", "", "", "", ""}, 0, {0x85, 0, 0, 0, 0}},
        {{"", "esp", "", "", "", ""}, 0, {0x04, 0x24}},
        {{"", "esp", "", "", "8", ""}, 0, {0x84, 0x24, 8, 0, 0, 0}},
        {{"", "rdx", "ecx", "4", "", ""}, 0, {0x04, 0x8A}},
        {{"", "", "ecx", "4", "", ""}, 0, {0x04, 0x8D, 0, 0, 0, 0}},
        {{"", "", "ecx", "8", "32", ""}, 3, {0x1C, 0xCD, 32, 0, 0, 0}},
        {{"", "ebp", "esi", "2", "", ""}, 0, {0x84, 0x75, 0, 0, 0, 0}},
        {{"", "eax", "ebx", "", "", ""}, 0, {0x04, 0x18}},
        {{"", "esp", "eax", "1", "", ""}, 7, {0x3C, 0x04}},
        {{"", "eax", "ebx", "8", "-4", ""}, 0, {0x84, 0xD8, 0xFC, 0xFF, 0xFF, 0xFF}},
        // absolute: SIB with neither base nor index, since rm 101 is relative in 64-bit code
        {{"", "", "", "", "0x1000", ""}, 0, {0x04, 0x25, 0, 0x10, 0, 0}},
        {{"", "", "", "", "", ""}, 0, {0x04, 0x25, 0, 0, 0, 0}},
        {{"_SAMPLE_POS_OFFSET", "", "", "", "", ""}, 0, {0x85, 0x30, 0x10, 0, 0}},
        {{"_SAMPLE_POS_OFFSET", "", "eax", "4", "", ""}, 1, {0x8C, 0x85, 0x30, 0x10, 0, 0}},
    };
    for (const auto& c : cases) {
        m_module.Reset();
        m_module.SelectSection(1);
        Act(&BeginInstruction, "");
        CaptureAddress(c.address);
        EncodeModRm(c.reg, kNoRegister);
        EXPECT_EQ(Code(), c.bytes) << c.address.base << "+" << c.address.index << "*" << c.address.scale << "+"
                                   << c.address.displacement << " " << c.address.variable;
    }
    // A register in the r/m position never brings a SIB byte or a displacement, whatever was captured.
    m_module.Reset();
    m_module.SelectSection(1);
    Act(&BeginInstruction, "");
    CaptureAddress({"", "esp", "eax", "4", "8", ""});
    EncodeModRm(2, 4);
    EXPECT_EQ(Code(), std::vector<BYTE>{0xD4});
}

TEST_F(AsmEncodeCoreTest, VariableOperandsRecordFixUps)
{
    struct {
        SAddress address;
        std::vector<BYTE> head;
        int addend;
    } cases[] = {
        {{"x", "", "", "", "", ""}, {0x85}, 0},
        {{"x", "", "", "", "1", ""}, {0x85}, 4},
        {{"d", "", "", "", "1", ""}, {0x85}, 8},
        {{"da", "", "eax", "8", "", ""}, {0x84, 0xC5}, 0},
        {{"ia", "", "ebx", "4", "2", ""}, {0x84, 0x9D}, 8},
        // a base written with a variable gives way to rbp
        {{"x", "ecx", "", "", "", ""}, {0x85}, 0},
    };
    for (const auto& c : cases) {
        m_module.Reset();
        m_module.m_variables.push_back(new CVarFloat(&m_module, "x", 0, 0, 0, 0));
        m_module.m_variables.push_back(new CVarDouble(&m_module, "d", 0, 0, 0, 0));
        m_module.m_variables.push_back(new CVarDoubleArray(&m_module, "da", 4));
        m_module.m_variables.push_back(new CVarIntArray(&m_module, "ia", 4));
        m_module.SelectSection(1);
        Act(&BeginInstruction, "");
        CaptureAddress(c.address);
        EncodeModRm(0, kNoRegister);
        std::vector<BYTE> expected = c.head;
        expected.insert(expected.end(), 4, 0);
        EXPECT_EQ(Code(), expected) << c.address.variable;
        CVar* pVar = m_module.FindVariable(c.address.variable);
        ASSERT_TRUE(pVar);
        ASSERT_EQ(pVar->GetFixUpCount(), 1) << c.address.variable;
        EXPECT_EQ(pVar->GetFixUp(0)->offset, static_cast<int>(c.head.size()));
        EXPECT_EQ(pVar->GetFixUp(0)->section, 1);
        EXPECT_EQ(pVar->GetFixUp(0)->addend, c.addend) << c.address.variable;
    }
}

TEST_F(AsmEncodeCoreTest, SymbolReferences)
{
    struct {
        const char* name;
        void (*pfnCapture)();
        AsmEncoder pfnEncode;
        std::vector<BYTE> head;   // bytes before the symbol's field
        bool is64;
        int addend;
        int width;                // bytes after the head
    } cases[] = {
        // mov rax, sine+16 in 64-bit code: the 64-bit field of the register load
        {"mov rax, sine", [] { Act(&SetFirstRegister, "rax"); Act(&SetImmediateSymbol, "sine"); Act(&SetImmediate, "16"); },
         &asmenc::MovR64Imm64, {0x48, 0xB8}, true, 16, 8},
        {"mov rcx, dsine-8", [] { Act(&SetFirstRegister, "rcx"); Act(&SetImmediateSymbol, "dsine"); Act(&SetImmediate, "-8"); },
         &asmenc::MovR64Imm64, {0x48, 0xB9}, true, -8, 8},
        // mov eax, cosine (32-bit code): the imm32 field
        {"mov eax, cosine", [] { Act(&SetFirstRegister, "eax"); Act(&SetImmediateSymbol, "cosine"); },
         &asmenc::RmImm32<0xC7, 0, false>, {0xC7, 0xC0}, false, 0, 4},
        {"push triangle+4", [] { Act(&SetImmediateSymbol, "triangle"); Act(&SetImmediate, "4"); },
         &asmenc::PushImm32, {0x68}, false, 4, 4},
        // mov eax, [sawtooth+ebx*4+8] (32-bit code): the displacement field
        {"mov eax, [sawtooth+8]",
         [] { CaptureAddress({"", "", "ebx", "4", "8", "sawtooth"}); Act(&SetFirstRegister, "eax"); },
         &asmenc::RRm<0x8B, false>, {0x8B, 0x04, 0x9D}, false, 8, 4},
    };
    for (const auto& c : cases) {
        m_module.Reset();
        m_module.SelectSection(2);
        Act(&BeginInstruction, "");
        c.pfnCapture();
        c.pfnEncode();
        const BYTE* p = m_module.GetSectionData(2);
        std::vector<BYTE> code(p, p + m_module.GetSectionSize(2));
        ASSERT_EQ(code.size(), c.head.size() + c.width) << c.name;
        EXPECT_EQ(std::vector<BYTE>(code.begin(), code.begin() + c.head.size()), c.head) << c.name;
        ASSERT_EQ(m_module.m_symbolRefs.size(), 1u) << c.name;
        const CSymbolRef& ref = m_module.m_symbolRefs[0];
        EXPECT_EQ(ref.is64, c.is64) << c.name;
        EXPECT_EQ(ref.section, 2) << c.name;
        EXPECT_EQ(ref.offset, static_cast<int>(c.head.size())) << c.name;
        EXPECT_EQ(ref.addend, c.addend) << c.name;
        m_module.BindSymbol(ref.name, 0x1000);
        int64_t value = 0;
        std::memcpy(&value, m_module.GetSectionData(2) + c.head.size(), c.width);
        if (c.width == 4)
            value = static_cast<int32_t>(value);
        EXPECT_EQ(value, 0x1000 + c.addend) << c.name;
    }
}

TEST_F(AsmEncodeCoreTest, ImmediateFieldsAndBranches)
{
    struct {
        const char* name;
        void (*pfnCapture)();
        AsmEncoder pfnEncode;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"add eax, 5", [] { Act(&SetFirstRegister, "eax"); Act(&SetImmediate, "5"); },
         &asmenc::RmImm32<0x81, 0, false>, {0x81, 0xC0, 5, 0, 0, 0}},
        {"add rax, -1", [] { Act(&SetFirstRegister, "rax"); Act(&SetImmediate, "-1"); },
         &asmenc::RmImm32<0x81, 0, true>, {0x48, 0x81, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"mov rax, 0x1122334455667788", [] { Act(&SetFirstRegister, "rax"); Act(&SetImmediate, "0x1122334455667788"); },
         &asmenc::MovR64Imm64, {0x48, 0xB8, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
        {"shl eax, 0x1ff keeps the low byte", [] { Act(&SetFirstRegister, "eax"); Act(&SetImmediate, "0x1ff"); },
         &asmenc::RmImm8<0xC1, 4>, {0xC1, 0xE0, 0xFF}},
        {"shl ecx, 1 has no shift-by-one form", [] { Act(&SetFirstRegister, "ecx"); Act(&SetImmediate, "1"); },
         &asmenc::RmImm8<0xC1, 4>, {0xC1, 0xE1, 1}},
        {"call 0x1000 is not made relative", [] { Act(&SetImmediate, "0x1000"); },
         &asmenc::CallImm32, {0xE8, 0, 0x10, 0, 0}},
        {"jmp 16", [] { Act(&SetImmediate, "16"); }, &asmenc::JmpImm32, {0xE9, 16, 0, 0, 0}},
        {"je 0x20", [] { Act(&SetImmediate, "0x20"); }, &asmenc::JccImm32<4>, {0x0F, 0x84, 0x20, 0, 0, 0}},
        {"jg -6", [] { Act(&SetImmediate, "-6"); }, &asmenc::JccImm32<0xF>, {0x0F, 0x8F, 0xFA, 0xFF, 0xFF, 0xFF}},
        {"imul ecx, 7", [] { Act(&SetFirstRegister, "ecx"); Act(&SetImmediate, "7"); },
         &asmenc::ImulRImm32, {0x69, 0xC9, 7, 0, 0, 0}},
        {"pslld xmm2, 3", [] { Act(&SetFirstRegister, "xmm2"); Act(&SetImmediate, "3"); },
         &asmenc::SseShiftImm<6>, {0x66, 0x0F, 0x72, 0xF2, 3}},
        {"cmpps xmm0, xmm1, 5", [] { Act(&SetFirstRegister, "xmm0"); Act(&SetSecondRegister, "xmm1"); Act(&SetImmediate, "5"); },
         &asmenc::SseLoadImm8<0, 0xC2>, {0x0F, 0xC2, 0xC1, 5}},
        {"fld st(3)", [] { Act(&SetFpuRegister, "3"); }, &asmenc::FpuIndex<0xD9, 0xC0>, {0xD9, 0xC3}},
    };
    for (const auto& c : cases) {
        m_module.Reset();
        m_module.SelectSection(1);
        Act(&BeginInstruction, "");
        c.pfnCapture();
        c.pfnEncode();
        EXPECT_EQ(Code(), c.bytes) << c.name;
    }
}

TEST_F(AsmEncodeCoreTest, LabelFormsLeaveARel32Field)
{
    struct {
        const char* name;
        AsmEncoder pfnEncode;
        std::vector<BYTE> opcode;
    } cases[] = {
        {"call", &asmenc::CallLabel, {0xE8}},
        {"jmp", &asmenc::JmpLabel, {0xE9}},
        {"jz", &asmenc::JccLabel<4>, {0x0F, 0x84}},
        {"jnbe", &asmenc::JccLabel<7>, {0x0F, 0x87}},
    };
    for (const auto& c : cases) {
        m_module.Reset();
        m_module.SelectSection(1);
        Act(&BeginInstruction, "");
        Act(&SetJumpLabel, "done");
        c.pfnEncode();
        std::vector<BYTE> code = Code();
        ASSERT_EQ(code.size(), c.opcode.size() + 4) << c.name;
        EXPECT_EQ(std::vector<BYTE>(code.begin(), code.begin() + c.opcode.size()), c.opcode) << c.name;
    }
}

TEST_F(AsmEncodeCoreTest, NothingIsWrittenOutsideAnAssembly)
{
    SetCurrentAsmModule(nullptr);
    Act(&SetFirstRegister, "eax");
    Act(&SetImmediate, "5");
    asmenc::RmImm32<0x81, 0, false>();
    asmenc::MovR64Imm64();
    EncodeModRm(0, kNoRegister);
    SetCurrentAsmModule(&m_module);
    EXPECT_TRUE(Code().empty());
}

}  // namespace
