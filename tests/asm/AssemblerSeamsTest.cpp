#include <vector>

#include <gtest/gtest.h>

#include "asm/AssemblerSeams.h"
#include "asm/CodeFault.h"
#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "engine/EngineSeams.h"

namespace {

class AssemblerSeamsTest : public ::testing::Test {
protected:
    void SetUp() override { InstallAssemblerSeams(); }
    void TearDown() override
    {
        ResetEngineSeams();
        ClearCodeFault();
    }
};

}  // namespace

TEST_F(AssemblerSeamsTest, TheEngineFindsWhatItHadAssembled)
{
    const SCodeSeam& seam = GetCodeSeam();
    ASSERT_NE(seam.pfnFindCachedCodeModule, nullptr);
    ASSERT_NE(seam.pfnAssembleCachedCodeModule, nullptr);
    const CString key = "seam key movaps";
    EXPECT_EQ(seam.pfnFindCachedCodeModule(key, false), nullptr);
    CCodeModule* pModule = seam.pfnAssembleCachedCodeModule(key, "movaps xmm0,xmm1;", 2);
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->GetSectionSize(1), 3);
    EXPECT_EQ(seam.pfnFindCachedCodeModule(key, false), pModule);
    // A clone is the caller's: a module of its own with the same code.
    CCodeModule* pClone = seam.pfnFindCachedCodeModule(key, true);
    ASSERT_NE(pClone, nullptr);
    EXPECT_NE(pClone, pModule);
    EXPECT_EQ(pClone->m_sections[1], pModule->m_sections[1]);
    delete pClone;
}

TEST_F(AssemblerSeamsTest, CachedSectionsAreCopiedOnlyWhenTheyFit)
{
    const CString text = "movaps xmm0,xmm1;ret;";
    const std::vector<BYTE> code = {0x0F, 0x28, 0xC1, 0xC3};
    const struct {
        int nCapacity;
        int nSection;
        int nAnswer;
        bool bWritten;
    } cases[] = {
        {16, 1, 4, true},
        {4, 1, 4, true},
        {3, 1, 4, false},
        {0, 1, 4, false},
        {16, 0, 0, false},  // the text has no init code
        {16, 7, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.nCapacity << " section " << c.nSection);
        std::vector<BYTE> buffer(16, 0xAA);
        EXPECT_EQ(GetCodeSeam().pfnCopyCachedCodeSection(text, buffer.data(), c.nCapacity, c.nSection), c.nAnswer);
        const std::vector<BYTE> head(buffer.begin(), buffer.begin() + 4);
        EXPECT_EQ(head, c.bWritten ? code : std::vector<BYTE>(4, 0xAA));
    }
}

TEST_F(AssemblerSeamsTest, StubsAreCopiedOnlyWhenTheyFit)
{
    // The exit stub ends with ret; a code without stub answers nothing.
    const std::vector<BYTE> exitCode = GetConversionStub(kStubExit, false)->m_sections[1];
    const int nExit = static_cast<int>(exitCode.size());
    ASSERT_GT(nExit, 2);
    ASSERT_EQ(exitCode.back(), 0xC3);
    const struct {
        int nStub;
        int nCapacity;
        int nAnswer;
        bool bWritten;
    } cases[] = {
        {kStubExit, 64, nExit, true},
        {kStubExit, nExit, nExit, true},
        {kStubExit, nExit - 1, nExit, false},
        {kStubExit, 0, nExit, false},
        {99, 64, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stub " << c.nStub << " capacity " << c.nCapacity);
        std::vector<BYTE> buffer(64, 0xAA);
        EXPECT_EQ(GetCodeSeam().pfnCopyConversionStubSection(c.nStub, buffer.data(), c.nCapacity), c.nAnswer);
        const std::vector<BYTE> head(buffer.begin(), buffer.begin() + nExit);
        EXPECT_EQ(head, c.bWritten ? exitCode : std::vector<BYTE>(exitCode.size(), 0xAA));
    }
}

TEST_F(AssemblerSeamsTest, TheFaultRecordReachesTheEngine)
{
    const SCodeSeam& seam = GetCodeSeam();
    const BYTE code[16] = {};
    const BYTE* pStart = nullptr;
    int nSize = -1;
    const BYTE* pAddress = nullptr;
    ClearCodeFault();
    EXPECT_FALSE(seam.pfnGetCodeFaultInfo(pStart, nSize, pAddress));

    FaultInfo fault{};
    fault.pInstruction = code + 5;
    ReportCodeFault(code, 16, fault);
    ASSERT_TRUE(seam.pfnGetCodeFaultInfo(pStart, nSize, pAddress));
    EXPECT_EQ(pStart, code);
    EXPECT_EQ(nSize, 16);
    EXPECT_EQ(pAddress, code + 5);

    seam.pfnClearCodeFault();
    EXPECT_FALSE(seam.pfnGetCodeFaultInfo(pStart, nSize, pAddress));
}

TEST_F(AssemblerSeamsTest, ListingsComeFromTheDisassembler)
{
    const BYTE code[] = {0x0F, 0x28, 0xC1, 0xC3};
    const CString movaps = "movaps xmm0,xmm1;             \t// 0f 28 c1\r\n";
    const CString ret = "ret;                          \t// c3\r\n";
    const struct {
        const BYTE* pCode;
        int nLength;
        int nLimit;
        CString expected;
    } cases[] = {
        {code, 4, 400, movaps + ret},
        {code, 4, 1, movaps + "// there are 1 more machine codes\r\n"},
        {code, 0, 400, ""},
        {nullptr, 4, 400, ""},
    };
    ASSERT_NE(GetCodeSeam().pfnDisassembleCode, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.nLength << " limit " << c.nLimit);
        EXPECT_EQ(GetCodeSeam().pfnDisassembleCode(c.pCode, c.nLength, 0, c.nLimit), c.expected);
    }
}
