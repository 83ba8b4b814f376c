#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CodeBufferTestCode.h"
#include "asm/CodeFault.h"
#include "asm/Disassembler.h"
#include "core/StreamForwarding.h"
#include "engine/AudioOutput.h"
#include "engine/CodeBuffer.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

using namespace TestCode;

// (code, block, counter, out[2]): sets xmm6 and xmm7 to 6.5 and 7.5, calls the code the Win64 way
// and stores what xmm6 and xmm7 hold after it.
extern "C" void QnCallKeepingXmm(CodeFn pfn, void* pBlock, std::int64_t counter, float* pOut);
asm(R"(
    .text
    .globl QnCallKeepingXmm
    .type QnCallKeepingXmm, @function
QnCallKeepingXmm:
    .intel_syntax noprefix
    push rbx
    sub rsp, 48
    mov rbx, rcx
    mov rax, rdi
    mov rcx, rdx
    mov rdx, rsi
    mov r8d, 0x40D00000
    movd xmm6, r8d
    mov r8d, 0x40F00000
    movd xmm7, r8d
    call rax
    movss dword ptr [rbx], xmm6
    movss dword ptr [rbx+4], xmm7
    add rsp, 48
    pop rbx
    ret
    .att_syntax prefix
    .size QnCallKeepingXmm, .-QnCallKeepingXmm
)");

namespace {

class CodeBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEngineSeams();
        InstallStubs();
        ResetCodeBufferSizeForTest();
        ResetAppSettingsForTest();
        ClearCodeFault();
        ClearMessageBoxes();
    }
    void TearDown() override
    {
        ResetEngineSeams();
        ResetCodeBufferSizeForTest();
        ClearCodeFault();
        SetRunMode(0);
    }
};

// The sink writes an append only when the whole of it fits, but counts every byte asked for.
TEST_F(CodeBuffer, SinkWritesOnlyWhatFitsAndCountsEverything)
{
    struct Case {
        std::vector<int> appends;
        int nExpectedSize;
        int nExpectedWritten;  // bytes of the area that were written
    };
    const Case cases[] = {
        {{3, 5}, 8, 8},       // exactly full
        {{3, 6}, 9, 3},       // the second does not fit: nothing of it lands
        {{9}, 9, 0},          // the first alone is too big
        {{9, 2}, 11, 0},      // after an overflow nothing more is written, even what would fit
        {{0, 4, 0}, 4, 4},
    };
    for (const Case& c : cases) {
        BYTE area[8];
        std::memset(area, 0xEE, sizeof area);
        CCodeSink sink;
        sink.BindBytes(area, 8);
        BYTE value = 1;
        for (int n : c.appends) {
            std::vector<BYTE> bytes(static_cast<size_t>(n), value++);
            sink.AppendBytes(bytes.data(), n);
        }
        EXPECT_EQ(sink.GetSize(), c.nExpectedSize);
        EXPECT_EQ(sink.HasOverflowed(), c.nExpectedSize > 8);
        int written = 0;
        for (BYTE b : area)
            written += b != 0xEE;
        EXPECT_EQ(written, c.nExpectedWritten);
    }
}

TEST_F(CodeBuffer, StagingEndsAtAGuardPage)
{
    CCodeStagingArea staging;
    ASSERT_TRUE(staging.Allocate(64));
    staging.GetBase()[63] = 1;
    EXPECT_DEATH({ staging.GetBase()[64] = 1; }, "");
    EXPECT_FALSE(staging.Allocate(0));
}

TEST_F(CodeBuffer, SizeComesFromThePreferenceOnceAndTheLoaderOverrides)
{
    EXPECT_EQ(GetCodeBufferSize(), 500000);
    ResetCodeBufferSizeForTest();
    GetAppSettings().m_nLastMaxCodeSize = 1234;
    EXPECT_EQ(GetCodeBufferSize(), 1234);
    // Cached: a later change of the preference is not seen.
    GetAppSettings().m_nLastMaxCodeSize = 99;
    EXPECT_EQ(GetCodeBufferSize(), 1234);
    SetCodeBufferSize(4096);
    EXPECT_EQ(GetCodeBufferSize(), 4096);
}

TEST_F(CodeBuffer, SealedBufferCannotBeWritten)
{
    CCodeBuffer buffer;
    EXPECT_FALSE(buffer.Assign(kNullLoad.data(), 0));
    EXPECT_TRUE(buffer.IsEmpty());
    ASSERT_TRUE(buffer.Assign(kExit.data(), static_cast<int>(kExit.size())));
    EXPECT_EQ(buffer.GetSize(), static_cast<int>(kExit.size()));
    EXPECT_EQ(std::memcmp(buffer.GetCode(), kExit.data(), kExit.size()), 0);
    EXPECT_DEATH({ const_cast<BYTE*>(buffer.GetCode())[0] = 0x90; }, "");
}

// Stub 0, the body, stub 1, run through the block loop: one call per frame, the counter running on
// across blocks and wrapping past 1,000,000,000.
TEST_F(CodeBuffer, CompiledCodeRunsOncePerFrame)
{
    struct Case {
        std::int64_t start;
        std::vector<int> blocks;
        int nExpectedCounter;
    };
    const Case cases[] = {
        {0, {64, 1, 300}, 365},
        {999999999, {1}, 1000000000},
        {999999999, {1, 1}, 1},
        {999999990, {5, 15}, 10},
    };
    for (const Case& c : cases) {
        CSynth synth;
        CTestOutput output(&synth);
        output.m_body = kCountBody;
        synth.SetActiveAudioOutput(&output);
        output.Rebuild(synth.NewPassId());
        ASSERT_NE(output.GetSampleCode(), nullptr);
        ASSERT_EQ(synth.GetMainSoundProcess(), output.GetProcess());
        output.SetSampleCounter(c.start);
        int frames = 0;
        for (int n : c.blocks) {
            synth.RenderBlock(n, nullptr, false);
            frames += n;
        }
        const BYTE* pBlock = output.GetProcess()->GetDataBlock();
        EXPECT_EQ(FloatAt(pBlock, kCountCell), static_cast<float>(frames)) << c.start;
        EXPECT_EQ(IntAt(pBlock, kCounterCell), c.nExpectedCounter) << c.start;
        EXPECT_EQ(output.GetSampleCounter(), c.nExpectedCounter);
    }
}

TEST_F(CodeBuffer, CallerKeepsXmm6AndXmm7)
{
    CSynth synth;
    CTestOutput output(&synth);
    output.m_body = kCountBody;
    output.Rebuild(synth.NewPassId());
    ASSERT_NE(output.GetSampleCode(), nullptr);
    float after[2] = {};
    QnCallKeepingXmm(output.GetSampleCode()->GetEntry(), output.GetProcess()->GetDataBlock(), 7, after);
    EXPECT_EQ(after[0], 6.5f);
    EXPECT_EQ(after[1], 7.5f);
    EXPECT_EQ(IntAt(output.GetProcess()->GetDataBlock(), kCounterCell), 7);
}

// Code larger than the limit is reported and never reaches memory past it; the running code stays.
TEST_F(CodeBuffer, CodeOverTheLimitIsReportedAndTheOldCodeRuns)
{
    struct Case {
        bool bSampleTooBig;
        bool bInitTooBig;
        std::vector<UINT> expectedMessages;
    };
    const Case cases[] = {
        {true, false, {kIdsSampleCodeTooLarge}},
        {false, true, {kIdsInitCodeTooLarge}},
        {true, true, {kIdsSampleCodeTooLarge, kIdsInitCodeTooLarge}},
    };
    for (const Case& c : cases) {
        ResetCodeBufferSizeForTest();
        CSynth synth;
        CTestOutput output(&synth);
        output.m_body = kCountBody;
        synth.SetActiveAudioOutput(&output);
        output.Rebuild(synth.NewPassId());
        const CCodeBuffer* pOldSample = output.GetSampleCode();
        const CCodeBuffer* pOldInit = output.GetInitCode();
        ClearMessageBoxes();

        SetCodeBufferSize(64);
        // Stubs alone (34 bytes) fit; 100 bytes of own code do not.
        const Bytes big(100, 0x90);
        output.m_body = c.bSampleTooBig ? big : Bytes();
        output.m_initBody = c.bInitTooBig ? big : Bytes();
        EXPECT_FALSE(output.Compile(synth.NewPassId()));
        std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), c.expectedMessages.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i].helpId, c.expectedMessages[i]);
        if (c.bSampleTooBig) {
            EXPECT_EQ(output.GetSampleCode(), pOldSample);
        }
        if (c.bInitTooBig) {
            EXPECT_EQ(output.GetInitCode(), pOldInit);
        }

        synth.RenderBlock(10, nullptr, false);
        const BYTE* pBlock = output.GetProcess()->GetDataBlock();
        // The body that adds 1.0 still runs where the sample code was kept.
        EXPECT_EQ(FloatAt(pBlock, kCountCell), c.bSampleTooBig ? 10.0f : 0.0f);
    }
}

// The assembler's own stubs around the same body: the code counts, keeps the caller's xmm6 and
// xmm7, and the capture stub fills the read-out ring from the aimed value.
TEST_F(CodeBuffer, AssembledStubsRunTheBodyAndCapture)
{
    GetCodeSeam().pfnCopyConversionStubSection = nullptr;
    CSynth synth;
    CTestOutput output(&synth);
    output.m_body = kCountBody;
    synth.SetActiveAudioOutput(&output);
    output.Rebuild(synth.NewPassId());
    ASSERT_NE(output.GetSampleCode(), nullptr);
    ASSERT_TRUE(output.GetProcess()->ReAimReadout(kCountCell, false));
    synth.RenderBlock(300, nullptr, false);
    const BYTE* pBlock = output.GetProcess()->GetDataBlock();
    EXPECT_EQ(FloatAt(pBlock, kCountCell), 300.0f);
    EXPECT_EQ(IntAt(pBlock, kCounterCell), 300);
    // 300 captures from a restart: the last in entry 299 AND 255, minimum and maximum of lane 0.
    const int last = 299 & 255;
    EXPECT_EQ(IntAt(pBlock, DataBlock::kCaptureCounter), last);
    EXPECT_EQ(FloatAt(pBlock, DataBlock::kCaptureRing + 16 * last), 300.0f);
    EXPECT_EQ(FloatAt(pBlock, DataBlock::kCaptureRing + 16 * (last - 1)), 299.0f);
    EXPECT_EQ(FloatAt(pBlock, DataBlock::kCaptureMinimum), 1.0f);
    EXPECT_EQ(FloatAt(pBlock, DataBlock::kCaptureMaximum), 300.0f);

    float after[2] = {};
    QnCallKeepingXmm(output.GetSampleCode()->GetEntry(), output.GetProcess()->GetDataBlock(), 5, after);
    EXPECT_EQ(after[0], 6.5f);
    EXPECT_EQ(after[1], 7.5f);
}

TEST_F(CodeBuffer, ListingShowsInitThenPerSampleCode)
{
    CSynth synth;
    CTestOutput output(&synth);
    output.m_body = kCountBody;
    EXPECT_EQ(output.GetCodeListing(DisassembleCode), CString("No audio code compiled"));
    output.Rebuild(synth.NewPassId());
    const CString listing = output.GetCodeListing(DisassembleCode);
    const int init = listing.Find("\r\n***** Init ***** \r\n");
    const int sample = listing.Find("\r\n***** Sample Rate ***** \r\n");
    ASSERT_GE(init, 0);
    ASSERT_GT(sample, init);
    // Each part lists its own buffer from its entry stub on.
    EXPECT_GT(listing.Find("push rbp"), init);
    EXPECT_GT(listing.Find("push rbp", sample), sample);
}

}  // namespace
