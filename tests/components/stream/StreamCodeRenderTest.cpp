// A code component's stream rendered through an audio output's sound process: the samples the
// engine runs match the same formula computed here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "asm/AssemblerSeams.h"
#include "asm/CodeFault.h"
#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "components/stream/StreamCode.h"
#include "engine/AudioOutput.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"
#include "StreamCodeFixture.h"

using namespace streamcode_test;

namespace {

// An output that takes one stream input and keeps lane 0 of it after every frame.
class CRecordingOutput : public IAudioOutputProcessing {
public:
    CRecordingOutput(CSynth* pSynth, CConnectorIn* pInput) : IAudioOutputProcessing(pSynth)
    {
        m_bFrameCells = true;
        m_streamInputs.push_back(pInput);
    }
    int m_offset = -1;
    std::vector<float> m_samples;

protected:
    void ReadOutputCells(const BYTE* pBlock, const SBlockIO*, int) override
    {
        float lane0 = 0;
        std::memcpy(&lane0, pBlock + m_offset, sizeof lane0);
        m_samples.push_back(lane0);
    }
};

struct SRenderCase {
    const char* pszName;
    WORD typeId;
    const char* pszText;
    std::function<float(int)> formula;   // the value after frame k
};

const SRenderCase kRenderCases[] = {
    {"AsmRamp", kAsmCodeTypeId,
     "streamout out; float step = 0.25;\r\nmovaps xmm0, out;\r\naddps xmm0, step;\r\nmovaps out, xmm0;",
     [](int k) { return 0.25f * static_cast<float>(k + 1); }},
    {"DspSquare", kDspCodeTypeId, "streamout y; float t = 0; t = t + 0.125; y = t * t;",
     [](int k) {
         float t = 0;
         for (int i = 0; i <= k; ++i)
             t = t + 0.125f;
         return t * t;
     }},
};

class StreamCodeRender : public StreamCodeFixture, public ::testing::WithParamInterface<SRenderCase> {
protected:
    void SetUp() override
    {
        StreamCodeFixture::SetUp();
        ResetEngineSeams();
        InstallAssemblerSeams();
        ClearCodeFault();
        SetRunMode(0);
    }
    void TearDown() override
    {
        ResetEngineSeams();
        ClearCodeFault();
        StreamCodeFixture::TearDown();
    }
};

TEST_P(StreamCodeRender, SamplesMatchTheFormula)
{
    const SRenderCase& c = GetParam();
    CInstStreamCode* pCode = AddCode(c.typeId, c.pszText);
    ASSERT_FALSE(pCode->GetCodeModule()->m_failed);
    ASSERT_EQ(2, pCode->GetOutputCount());
    CProbe* pProbe = Add<CProbe>();
    Connect(pCode->GetOutput(1), pProbe->GetInput(1));

    CRecordingOutput output(&m_synth, pProbe->GetInput(1));
    output.Rebuild(m_synth.NewPassId());
    ASSERT_NE(nullptr, output.GetSampleCode());
    output.m_offset = pCode->R2L_GetOffset(0, 1);
    ASSERT_GE(output.m_offset, 12608);

    constexpr int kFrames = 64;
    output.RunSamples(0, kFrames, nullptr, 0.0, true);
    ASSERT_EQ(static_cast<size_t>(kFrames), output.m_samples.size());
    EXPECT_EQ(nullptr, GetCodeFaultInfo().pFaultAddress);
    for (int k = 0; k < kFrames; ++k)
        ASSERT_NEAR(c.formula(k), output.m_samples[k], 1e-5f) << "frame " << k;
}

INSTANTIATE_TEST_SUITE_P(Texts, StreamCodeRender, ::testing::ValuesIn(kRenderCases),
                         [](const ::testing::TestParamInfo<SRenderCase>& info) { return info.param.pszName; });

TEST_F(StreamCodeRender, TypingWithThePreferenceRebuildsTheRunningCode)
{
    CAppSettings& settings = GetAppSettings();
    const BYTE saved = settings.m_bCompileAsYouType;
    settings.m_bCompileAsYouType = 1;
    const char kRamp[] = "streamout out; float step = %s;\r\n"
                         "movaps xmm0, out;\r\naddps xmm0, step;\r\nmovaps out, xmm0;";
    CString text;
    text.Format(kRamp, "0.25");
    CInstStreamCode* pCode = AddCode(kAsmCodeTypeId, text);
    CProbe* pProbe = Add<CProbe>();
    Connect(pCode->GetOutput(1), pProbe->GetInput(1));
    CRecordingOutput output(&m_synth, pProbe->GetInput(1));
    m_synth.SetActiveAudioOutput(&output);
    output.Rebuild(m_synth.NewPassId());
    output.m_offset = pCode->R2L_GetOffset(0, 1);
    output.RunSamples(0, 2, nullptr, 0.0, true);

    CMultiLineStateData state;
    state.m_text.Format(kRamp, "1.5");
    pCode->OnTextChanged(state);
    output.m_offset = pCode->R2L_GetOffset(0, 1);
    output.RunSamples(0, 2, nullptr, 0.0, true);
    // The rebuild started the new code from its initial data.
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 1.5f, 3.0f}), output.m_samples);
    m_synth.SetActiveAudioOutput(nullptr);
    settings.m_bCompileAsYouType = saved;
}

// An output that keeps all four lanes of its input after every frame.
class CLaneRecordingOutput : public IAudioOutputProcessing {
public:
    CLaneRecordingOutput(CSynth* pSynth, CConnectorIn* pInput) : IAudioOutputProcessing(pSynth)
    {
        m_bFrameCells = true;
        m_streamInputs.push_back(pInput);
    }
    int m_offset = -1;
    std::vector<std::array<float, 4>> m_frames;

protected:
    void ReadOutputCells(const BYTE* pBlock, const SBlockIO*, int) override
    {
        std::array<float, 4> lanes{};
        std::memcpy(lanes.data(), pBlock + m_offset, sizeof lanes);
        m_frames.push_back(lanes);
    }
};

TEST_F(StreamCodeRender, InputPlusOneInEveryLaneSampleAfterSample)
{
    CInstStreamCode* pRamp = AddCode(kAsmCodeTypeId, "streamout out; float step = 0.5;\r\n"
                                                     "movaps xmm0, out;\r\naddps xmm0, step;\r\nmovaps out, xmm0;");
    CInstStreamCode* pPlusOne = AddCode(
        kAsmCodeTypeId, "streamin in0; streamout out0; movaps xmm0,in0; addps xmm0,_ONE; movaps out0,xmm0;");
    ASSERT_FALSE(pPlusOne->GetCodeModule()->m_failed);
    ASSERT_EQ(1, pPlusOne->GetInputCount());
    CProbe* pProbe = Add<CProbe>();
    Connect(pRamp->GetOutput(1), pPlusOne->GetInput(0));
    Connect(pPlusOne->GetOutput(1), pProbe->GetInput(1));

    CLaneRecordingOutput output(&m_synth, pProbe->GetInput(1));
    output.Rebuild(m_synth.NewPassId());
    ASSERT_NE(nullptr, output.GetSampleCode());
    output.m_offset = pPlusOne->R2L_GetOffset(0, 1);
    constexpr int kFrames = 32;
    output.RunSamples(0, kFrames, nullptr, 0.0, true);
    ASSERT_EQ(static_cast<size_t>(kFrames), output.m_frames.size());
    for (int k = 0; k < kFrames; ++k)
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ(0.5f * static_cast<float>(k + 1) + 1.0f, output.m_frames[k][lane])
                << "frame " << k << " lane " << lane;
}

TEST_F(StreamCodeFixture, CodeErrorLeavesTheSchematicRunning)
{
    ResetEngineSeams();
    InstallAssemblerSeams();
    ClearCodeFault();
    CInstStreamCode* pCode = AddCode(kAsmCodeTypeId, "streamout out; float step = 0.5;\r\n"
                                                     "movaps xmm0, out;\r\naddps xmm0, step;\r\nmovaps out, xmm0;");
    CProbe* pProbe = Add<CProbe>();
    Connect(pCode->GetOutput(1), pProbe->GetInput(1));
    CRecordingOutput output(&m_synth, pProbe->GetInput(1));

    // The text breaks: the module is empty, the linked output stays, and the code still runs.
    Edit(pCode, "streamout out;\r\nmovaps xmm0, ;");
    ASSERT_TRUE(pCode->GetCodeModule()->m_failed);
    ASSERT_EQ(2, pCode->GetOutputCount());
    output.Rebuild(m_synth.NewPassId());
    ASSERT_NE(nullptr, output.GetSampleCode());
    output.m_offset = pCode->R2L_GetOffset(0, 1);
    output.RunSamples(0, 8, nullptr, 0.0, true);
    EXPECT_EQ(std::vector<float>(8, 0.0f), output.m_samples);
    EXPECT_EQ(nullptr, GetCodeFaultInfo().pFaultAddress);
    ResetEngineSeams();
}

} // namespace
