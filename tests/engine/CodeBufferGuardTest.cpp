#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CodeBufferTestCode.h"
#include "asm/CodeFault.h"
#include "engine/AudioOutput.h"
#include "engine/CodeCallGuard.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FaultGuard.h"
#include "plugin/RunMode.h"

using namespace TestCode;

namespace {

Bytes Join(const Bytes& a, const Bytes& b)
{
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

class CodeBufferGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEngineSeams();
        InstallStubs();
        ClearCodeFault();
        ClearDebugOutput();
    }
    void TearDown() override
    {
        ResetEngineSeams();
        ClearCodeFault();
        ClearDebugOutput();
        SetRunMode(0);
    }

    // An engine whose active output runs body once per frame.
    void Build(const Bytes& body)
    {
        m_output.m_body = body;
        m_synth.SetActiveAudioOutput(&m_output);
        m_output.Rebuild(m_synth.NewPassId());
        ASSERT_NE(m_output.GetSampleCode(), nullptr);
    }
    float Count() const { return FloatAt(m_output.GetProcess()->GetDataBlock(), kCountCell); }

    CSynth m_synth;
    CTestOutput m_output{&m_synth};
};

// The body counts, then loads from address 0. In the editor the first fault stops the code until
// the record is cleared; in the plug-in every call is made and guarded again. Either way the
// debugger hears of the place once.
TEST_F(CodeBufferGuard, FaultRulePerRunMode)
{
    struct Case {
        int nRunMode;
        int nFrames;
        float expectedCount;
    };
    const Case cases[] = {{0, 5, 1.0f}, {3, 5, 5.0f}, {3, 10000, 10000.0f}};
    for (const Case& c : cases) {
        SetRunMode(c.nRunMode);
        ClearCodeFault();
        ClearDebugOutput();
        CSynth synth;
        CTestOutput output(&synth);
        output.m_body = Join(kCountBody, kNullLoad);
        synth.SetActiveAudioOutput(&output);
        output.Rebuild(synth.NewPassId());
        synth.RenderBlock(c.nFrames, nullptr, false);
        EXPECT_EQ(FloatAt(output.GetProcess()->GetDataBlock(), kCountCell), c.expectedCount) << c.nRunMode;
        EXPECT_EQ(TakeDebugOutput().size(), 1u) << c.nRunMode;

        const CodeFaultRecord& record = GetCodeFaultInfo();
        const CCodeBuffer* pCode = output.GetSampleCode();
        EXPECT_EQ(record.pCodeStart, pCode->GetCode());
        EXPECT_EQ(record.nCodeSize, pCode->GetSize());
        // The load sits right after stub 0, the counting body and the xor.
        EXPECT_EQ(record.pFaultAddress, pCode->GetCode() + kEntry.size() + kCountBody.size() + 2);
    }
}

TEST_F(CodeBufferGuard, EditorRunsAgainOnceTheFaultIsCleared)
{
    SetRunMode(0);
    Build(Join(kCountBody, kNullLoad));
    m_synth.RenderBlock(3, nullptr, false);
    EXPECT_EQ(Count(), 1.0f);
    m_synth.RenderBlock(3, nullptr, false);
    EXPECT_EQ(Count(), 1.0f);
    ClearCodeFault();
    m_synth.RenderBlock(3, nullptr, false);
    EXPECT_EQ(Count(), 2.0f);
}

TEST_F(CodeBufferGuard, RecoveryLeavesCleanFloatingPointState)
{
    SetRunMode(3);
    Build(kDirtyNullLoad);
    const std::uint32_t mxcsrBefore = GetMxcsr();
    m_synth.RenderBlock(3, nullptr, false);
    EXPECT_NE(GetCodeFaultInfo().pFaultAddress, nullptr);
    // The status flags are sticky and any float code sets them; the control part must come back.
    EXPECT_EQ(GetMxcsr() & ~0x3Fu, mxcsrBefore & ~0x3Fu);
    struct {
        std::uint16_t control, pad0, status, pad1, tag, pad2;
        std::uint32_t rest[4];
    } env;
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "=m"(env));
    EXPECT_EQ(env.tag, 0xFFFF) << "x87 registers left in use";
    EXPECT_EQ((env.status >> 11) & 7, 0);
}

TEST_F(CodeBufferGuard, FaultOutsideAnyGuardStillEndsTheProcess)
{
    Build(kCountBody);
    EXPECT_DEATH(
        {
            volatile int* p = nullptr;
            *p = 1;
        },
        "");
}

CString FakeListing(const BYTE*, int nLength, int nStart, int nLimit)
{
    CString text;
    text.Format("[%d,%d,%d]", nLength, nStart, nLimit);
    return text;
}

TEST_F(CodeBufferGuard, CrashTextListsTheCodeAroundTheFault)
{
    static const BYTE code[300] = {};
    struct Case {
        const void* pAddress;
        const char* pszExpected;
    };
    const CString head = "Stream assmembler code caused a crash\r\n";
    const Case cases[] = {
        {code, ">>>  [300,0,60]"},
        {code + 40, "[40,0,400]>>>  [300,40,60]"},
        {code + 150, "[150,50,400]>>>  [300,150,60]"},
        {code + 299, "[299,199,400]>>>  [300,299,60]"},
        {code + 300, ""},  // outside the buffer: no listing
    };
    for (const Case& c : cases) {
        CodeFaultRecord record{code, 300, c.pAddress};
        EXPECT_EQ(BuildCodeCrashText(record, FakeListing), head + c.pszExpected);
    }
}

int g_nStops = 0;
int g_nShows = 0;

TEST_F(CodeBufferGuard, EngineReportsACrashOnceIntoItsErrorText)
{
    SetRunMode(0);
    g_nStops = g_nShows = 0;
    GetCodeSeam().pfnDisassembleCode = FakeListing;
    GetSoundSeam().pfnStopAudio = [](CSynth*) {
        ++g_nStops;
        return true;
    };
    GetSoundSeam().pfnShowErrorText = [](CSynth*) { ++g_nShows; };

    m_synth.ReportCodeCrash();
    EXPECT_TRUE(m_synth.m_errorText.IsEmpty()) << "no fault recorded yet";

    Build(Join(kCountBody, kNullLoad));
    m_synth.RenderBlock(1, nullptr, false);
    m_synth.ReportCodeCrash();
    const int size = m_output.GetSampleCode()->GetSize();
    const int offset = static_cast<int>(kEntry.size() + kCountBody.size() + 2);
    CString expected;
    expected.Format("Stream assmembler code caused a crash\r\n[%d,0,400]>>>  [%d,%d,60]", offset, size, offset);
    EXPECT_EQ(m_synth.m_errorText, expected);
    m_synth.ReportCodeCrash();
    EXPECT_EQ(m_synth.m_errorText, expected);
    EXPECT_EQ(g_nStops, 1);
    EXPECT_EQ(g_nShows, 1);
}

}  // namespace
