#include <cstring>

#include <gtest/gtest.h>

#include "asm/CodeFault.h"
#include "asm/PredefinedConstants.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/RunMode.h"

TEST(PredefinedConstants, NamesInOrderWithKinds)
{
    const std::vector<SPredefinedName>& names = PredefinedNames();
    ASSERT_EQ(names.size(), 25u);
    for (int i = 0; i < kStreamFieldCount; ++i)
        EXPECT_EQ(names[i].nKind, kPredefinedKindInt) << names[i].pszName;
    EXPECT_STREQ(names[0].pszName, "_CHANNEL_GATE_OFFSET");
    EXPECT_STREQ(names[6].pszName, "_IS_POLY_PROCESS");
    EXPECT_STREQ(names[7].pszName, "_PI");
    EXPECT_EQ(names[7].nKind, kPredefinedKindFloat);
    EXPECT_STREQ(names[8].pszName, "_DPI");
    EXPECT_EQ(names[8].nKind, kPredefinedKindDouble);
    EXPECT_STREQ(names[24].pszName, "_DMONE");
    // Every constant after the stream fields alternates float, double.
    for (size_t i = kStreamFieldCount; i < names.size(); ++i)
        EXPECT_EQ(names[i].nKind, (i - kStreamFieldCount) % 2 == 0 ? kPredefinedKindFloat : kPredefinedKindDouble)
            << names[i].pszName;
}

TEST(PredefinedConstants, StreamOffsets)
{
    struct Case {
        const char* pszName;
        int nOffset;
    };
    const Case cases[] = {
        {"_CHANNEL_GATE_OFFSET", 4112},      {"_CHANNEL_TRIGGER_OFFSET", 4128}, {"_SAMPLE_POS_OFFSET", 4144},
        {"_FRAME_POS_OFFSET", 4160},         {"_CHANNEL_MASK_OFFSET", 4176},    {"_CHANNEL_GLOBAL_ID_OFFSET", 4192},
        {"_IS_POLY_PROCESS", 4240},          {"_PI", -1},                       {"_is_poly_process", -1},
        {"", -1},                            {"_IS_POLY_PROCESS ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetStreamOffset(CString(c.pszName)), c.nOffset) << c.pszName;
    EXPECT_EQ(GetStreamOffset(static_cast<const char*>(nullptr)), -1);
}

TEST(PredefinedConstants, ConstantBitsMatchTheirValues)
{
    struct Case {
        const char* pszName;
        double value;   // NaN: a mask with no numeric meaning
    };
    const Case floats[] = {{"_PI", 3.14159265358979323846}, {"_E", 2.71828182845904523536},
                           {"_SQRT2", 1.41421356237309504880}, {"_DENORM", 1e-18},
                           {"_ZERO", 0.0}, {"_ONE", 1.0}, {"_MONE", -1.0}};
    for (const Case& c : floats) {
        int kind = 0;
        uint64_t bits = 0;
        ASSERT_TRUE(GetPredefinedConstant(c.pszName, kind, bits)) << c.pszName;
        EXPECT_EQ(kind, kPredefinedKindFloat);
        float expected = static_cast<float>(c.value);
        uint32_t expectedBits;
        std::memcpy(&expectedBits, &expected, 4);
        EXPECT_EQ(bits, expectedBits) << c.pszName;
    }
    const Case doubles[] = {{"_DPI", 3.14159265358979323846}, {"_DE", 2.71828182845904523536},
                            {"_DSQRT2", 1.41421356237309504880}, {"_DDENORM", 1e-200},
                            {"_DZERO", 0.0}, {"_DONE", 1.0}, {"_DMONE", -1.0}};
    for (const Case& c : doubles) {
        int kind = 0;
        uint64_t bits = 0;
        ASSERT_TRUE(GetPredefinedConstant(c.pszName, kind, bits)) << c.pszName;
        EXPECT_EQ(kind, kPredefinedKindDouble);
        uint64_t expectedBits;
        std::memcpy(&expectedBits, &c.value, 8);
        EXPECT_EQ(bits, expectedBits) << c.pszName;
    }
    struct MaskCase {
        const char* pszName;
        uint64_t bits;
    };
    const MaskCase masks[] = {{"_ABS", 0x7FFFFFFFu}, {"_SIGN", 0x80000000u},
                              {"_DABS", 0x7FFFFFFFFFFFFFFFull}, {"_DSIGN", 0x8000000000000000ull}};
    for (const MaskCase& c : masks) {
        int kind = 0;
        uint64_t bits = 0;
        ASSERT_TRUE(GetPredefinedConstant(c.pszName, kind, bits));
        EXPECT_EQ(bits, c.bits) << c.pszName;
    }
    int kind = 7;
    uint64_t bits = 9;
    EXPECT_FALSE(GetPredefinedConstant("_SAMPLE_POS_OFFSET", kind, bits));
    EXPECT_FALSE(GetPredefinedConstant("_pi", kind, bits));
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(bits, 9u);
}

namespace {

class CodeFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_nOldMode = GetRunMode();
        ClearCodeFault();
        ClearDebugOutput();
    }
    void TearDown() override
    {
        ClearCodeFault();
        SetRunMode(m_nOldMode);
    }
    int m_nOldMode = 0;
};

int g_nCalls = 0;

void Faulting()
{
    ++g_nCalls;
    volatile int* p = nullptr;
    *p = 1;
}

}  // namespace

TEST_F(CodeFault, ReportFillsRecordAndWritesOneLine)
{
    static const unsigned char code[16] = {};
    FaultInfo fault{};
    fault.pInstruction = code + 5;
    EXPECT_EQ(ReportCodeFault(code, 16, fault), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(GetCodeFaultInfo().pCodeStart, code);
    EXPECT_EQ(GetCodeFaultInfo().nCodeSize, 16);
    EXPECT_EQ(GetCodeFaultInfo().pFaultAddress, code + 5);
    std::vector<CString> lines = TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Left(25), CString("Assembler Exception at 0x"));
    EXPECT_EQ(lines[0].Right(2), CString("\r\n"));
    ClearCodeFault();
    EXPECT_EQ(GetCodeFaultInfo().pCodeStart, nullptr);
    EXPECT_EQ(GetCodeFaultInfo().nCodeSize, 0);
    EXPECT_EQ(GetCodeFaultInfo().pFaultAddress, nullptr);
}

// In the editor the first fault stops code until the record is cleared; elsewhere each call
// faults and is reported again.
TEST_F(CodeFault, GuardRulePerRunMode)
{
    InstallFaultHandlers();
    struct Case {
        int nRunMode;
        int nExpectedCalls;
        size_t nExpectedLines;
    };
    const Case cases[] = {{0, 1, 1}, {1, 3, 3}, {2, 3, 3}};
    static const unsigned char buffer[4] = {};
    for (const Case& c : cases) {
        SetRunMode(c.nRunMode);
        ClearCodeFault();
        ClearDebugOutput();
        g_nCalls = 0;
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(CallCodeGuarded(buffer, 4, Faulting));
        EXPECT_EQ(g_nCalls, c.nExpectedCalls) << "mode " << c.nRunMode;
        EXPECT_EQ(TakeDebugOutput().size(), c.nExpectedLines) << "mode " << c.nRunMode;
        EXPECT_EQ(GetCodeFaultInfo().pCodeStart, buffer);
        EXPECT_NE(GetCodeFaultInfo().pFaultAddress, nullptr);
    }
    SetRunMode(0);
    ClearCodeFault();
    g_nCalls = 0;
    EXPECT_TRUE(CallCodeGuarded(buffer, 4, [] { ++g_nCalls; }));
    EXPECT_EQ(g_nCalls, 1);
}
