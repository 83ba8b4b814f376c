// The mnemonic table: names, lookup and the two form lists of the 64-bit branch.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "asm/AsmInstruction.h"

namespace {

SAsmMnemonic Find(const std::string& name, bool bCode64)
{
    return FindMnemonic(name.data(), name.data() + name.size(), bCode64);
}

TEST(AsmEncodeTableTest, EveryNameIsFoundInBothTargets)
{
    int count = 0;
    const char* const* names = GetMnemonicNames(&count);
    ASSERT_TRUE(names);
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(seen.insert(names[i]).second) << "listed twice";
        for (bool bCode64 : {false, true}) {
            SAsmMnemonic m = Find(names[i], bCode64);
            ASSERT_GT(m.nRows, 0);
            for (int k = 0; k < m.nRows; ++k) {
                EXPECT_LT(m.pRows[k].form, kAsmFormCount);
                EXPECT_TRUE(m.pRows[k].pfnEncode);
            }
        }
    }
    EXPECT_EQ(seen.size(), 243u);
}

TEST(AsmEncodeTableTest, OnlyFourMnemonicsHaveA64BitBranch)
{
    const std::set<std::string> branched = {"add", "sub", "cmp", "mov"};
    int count = 0;
    const char* const* names = GetMnemonicNames(&count);
    for (int i = 0; i < count; ++i) {
        SAsmMnemonic m32 = Find(names[i], false);
        SAsmMnemonic m64 = Find(names[i], true);
        bool bSame = m32.nRows == m64.nRows;
        for (int k = 0; bSame && k < m32.nRows; ++k)
            bSame = m32.pRows[k].form == m64.pRows[k].form && m32.pRows[k].pfnEncode == m64.pRows[k].pfnEncode;
        EXPECT_EQ(!bSame, branched.count(names[i]) != 0) << names[i];
    }
    // The orders the grammar relies on.
    struct {
        const char* name;
        bool bCode64;
        std::vector<EAsmForm> forms;
    } orders[] = {
        {"add", true, {operands_rm32_imm32, operands_r32_rm32, operands_rm32_r32, operands_rm64_imm32, operands_r64_rm64, operands_rm64_r64}},
        {"add", false, {operands_rm_imm32, operands_r_rm, operands_rm_r}},
        {"mov", true, {operands_cl_rm32, operands_rm32_cl, operands_rm32_imm32, operands_r32_rm32, operands_rm32_r32, operands_r64_imm64, operands_r64_rm64, operands_rm64_r64}},
        {"mov", false, {operands_cl_rm32, operands_rm32_cl, operands_rm_imm32, operands_r_rm, operands_rm_r}},
        {"imul", true, {operands_rm32, operands_r32_imm32, operands_r32_rm32, operands_r32_rm32_imm32}},
        {"call", true, {operands_label, operands_imm32, operands_rm}},
        {"jmp", true, {operands_label, operands_imm32, operands_rm32}},
        {"jnz", true, {operands_label, operands_imm32}},
        {"fsub", true, {operands_none, operands_sti, operands_st0_sti, operands_sti_st0, operands_m}},
        {"dfsubp", true, {operands_none, operands_sti_st0}},
        {"movss", true, {operands_xmm_xmmm, operands_xmmm_xmm}},
        {"movsd", true, {operands_xmm_xmmm, operands_m_xmm}},
        {"movlps", true, {operands_xmm_m, operands_m_xmm}},
        {"psrad", true, {operands_xmm_xmmm, operands_xmm_imm8}},
    };
    for (const auto& o : orders) {
        SAsmMnemonic m = Find(o.name, o.bCode64);
        ASSERT_EQ(m.nRows, static_cast<int>(o.forms.size())) << o.name;
        for (int k = 0; k < m.nRows; ++k)
            EXPECT_EQ(m.pRows[k].form, o.forms[k]) << o.name << " form " << k;
    }
}

TEST(AsmEncodeTableTest, NamesAreWholeAndCaseSensitive)
{
    const char* const misses[] = {"", "ADD", "Add", "ad", "addx", "add ", "movap", "movapss", "st", "eax", "byte", "xmm0"};
    for (const char* name : misses)
        for (bool bCode64 : {false, true})
            EXPECT_EQ(Find(name, bCode64).nRows, 0) << '"' << name << '"';
    // Only the matched range counts, not what follows it.
    const char* text = "addps xmm0, xmm1;";
    EXPECT_GT(FindMnemonic(text, text + 5, true).nRows, 0);
    EXPECT_EQ(FindMnemonic(text, text + 5, true).pRows, Find("addps", true).pRows);
    EXPECT_NE(FindMnemonic(text, text + 3, true).pRows, FindMnemonic(text, text + 5, true).pRows);
    EXPECT_EQ(FindMnemonic(nullptr, nullptr, true).nRows, 0);
}

}  // namespace
