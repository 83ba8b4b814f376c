#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "asm/AssemblerSeams.h"
#include "asm/CodeFault.h"
#include "asm/CodeModule.h"
#include "engine/AudioOutput.h"
#include "engine/EngineSeams.h"
#include "plugin/RunMode.h"
#include "StreamCodeFixture.h"

using namespace streamcode_test;

namespace {

// An output that takes one stream input and keeps its four lanes after every frame.
template <class Lane> class CLaneOutput : public IAudioOutputProcessing {
public:
    CLaneOutput(CSynth* pSynth, CConnectorIn* pInput) : IAudioOutputProcessing(pSynth)
    {
        m_bFrameCells = true;
        m_streamInputs.push_back(pInput);
    }
    int m_offset = -1;
    std::vector<std::array<Lane, 4>> m_frames;

protected:
    void ReadOutputCells(const BYTE* pBlock, const SBlockIO*, int) override
    {
        std::array<Lane, 4> lanes{};
        std::memcpy(lanes.data(), pBlock + m_offset, sizeof lanes);
        m_frames.push_back(lanes);
    }
};

// A stream that grows by step every sample, in float arithmetic as the code does it.
CString RampText(const char* pszStep)
{
    CString text;
    text.Format("streamout out; float step = %s;\r\nmovaps xmm0, out;\r\naddps xmm0, step;\r\nmovaps out, xmm0;",
                pszStep);
    return text;
}

float RampValue(float step, int k)
{
    float value = 0;
    for (int i = 0; i <= k; ++i)
        value += step;
    return value;
}

constexpr int kFrames = 24;

class StreamMergeTest : public StreamCodeFixture {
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

    CInstStreamCode* AddRamp(const char* pszStep)
    {
        CInstStreamCode* p = AddCode(kAsmCodeTypeId, RampText(pszStep));
        EXPECT_FALSE(p->GetCodeModule()->m_failed);
        return p;
    }

    // Renders kFrames samples of what arrives at pInput, read where pReadAt's stream output keeps
    // its lanes (at the offset the input answers without it).
    template <class Lane> std::vector<std::array<Lane, 4>> Render(CConnectorIn* pInput, CInst* pReadAt = nullptr)
    {
        CLaneOutput<Lane> output(&m_synth, pInput);
        const DWORD passId = m_synth.NewPassId();
        output.Rebuild(passId);
        EXPECT_NE(nullptr, output.GetSampleCode());
        output.m_offset = pReadAt ? pReadAt->R2L_GetOffset(0, 1) : pInput->GetOffset(passId);
        EXPECT_GE(output.m_offset, 12608);
        output.RunSamples(0, kFrames, nullptr, 0.0, true);
        EXPECT_EQ(nullptr, GetCodeFaultInfo().pFaultAddress);
        return output.m_frames;
    }
};

}  // namespace

// Two ramps into one input: the engine's merge code sums them before the reader sees them.
TEST_F(StreamMergeTest, TwoLinksIntoOneStreamInputRenderTheSum)
{
    const struct {
        const char* pszName;
        bool bThroughCode;  // the sum goes through a code component that adds one
    } cases[] = {{"into the output's input", false}, {"into a code component's input", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CInstStreamCode* pA = AddRamp("0.5");
        CInstStreamCode* pB = AddRamp("0.25");
        CProbe* pProbe = Add<CProbe>();
        CInstStreamCode* pPlusOne = nullptr;
        if (c.bThroughCode) {
            pPlusOne = AddCode(kAsmCodeTypeId,
                               "streamin in0; streamout out0; movaps xmm0,in0; addps xmm0,_ONE; movaps out0,xmm0;");
            ASSERT_FALSE(pPlusOne->GetCodeModule()->m_failed);
            Connect(pA->GetOutput(1), pPlusOne->GetInput(0));
            Connect(pB->GetOutput(1), pPlusOne->GetInput(0));
            Connect(pPlusOne->GetOutput(1), pProbe->GetInput(1));
        } else {
            Connect(pA->GetOutput(1), pProbe->GetInput(1));
            Connect(pB->GetOutput(1), pProbe->GetInput(1));
        }
        const auto frames = Render<float>(pProbe->GetInput(1), pPlusOne);
        ASSERT_EQ(static_cast<size_t>(kFrames), frames.size());
        for (int k = 0; k < kFrames; ++k)
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ(0.75f * static_cast<float>(k + 1) + (c.bThroughCode ? 1.0f : 0.0f), frames[k][lane])
                    << "frame " << k << " lane " << lane;
        m_parts.clear();
        m_module.GetContents().clear();
    }
}

// A float stream widened to double lanes keeps every value exactly, and two of them still add up.
TEST_F(StreamMergeTest, FloatIntoDoubleInputConvertsExactly)
{
    const struct {
        const char* pszName;
        std::vector<const char*> steps;
    } cases[] = {{"one float link", {"0.1"}}, {"two float links", {"0.1", "0.3"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CInstStreamCode* pWide = AddCode(kAsmCodeTypeId, "streamdoublein in0; streamdoubleout out0;"
                                                         "movapd xmm0,in0[0]; movapd xmm1,in0[2];"
                                                         "movapd out0[0],xmm0; movapd out0[2],xmm1;");
        ASSERT_FALSE(pWide->GetCodeModule()->m_failed);
        ASSERT_EQ(kConnectorStreamDouble, pWide->GetInput(0)->GetType());
        std::vector<float> steps;
        for (const char* pszStep : c.steps) {
            Connect(AddRamp(pszStep)->GetOutput(1), pWide->GetInput(0));
            steps.push_back(static_cast<float>(std::atof(pszStep)));
        }
        CProbe* pProbe = Add<CProbe>();
        Connect(pWide->GetOutput(1), pProbe->GetInput(1));
        const auto frames = Render<double>(pProbe->GetInput(1), pWide);
        ASSERT_EQ(static_cast<size_t>(kFrames), frames.size());
        for (int k = 0; k < kFrames; ++k) {
            double expected = 0;
            for (float step : steps)
                expected += static_cast<double>(RampValue(step, k));
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ(expected, frames[k][lane]) << "frame " << k << " lane " << lane;
        }
        m_parts.clear();
        m_module.GetContents().clear();
    }
}
