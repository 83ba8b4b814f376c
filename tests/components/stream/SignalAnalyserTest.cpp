// The signal analyser on a real poly section: its values against the same section in a voice of
// the voices component, the sample counts, the listing, a section above the size limit and a
// section whose code faults.
#include <gtest/gtest.h>

#include "PolyToMonoFixture.h"
#include "asm/CodeFault.h"
#include "components/stream/SignalAnalyser.h"
#include "plugin/RunMode.h"
#include "platform/win32/MessageSink.h"

using namespace polytomono_test;

namespace {

class SignalAnalyserTest : public PolyToMonoFixture {
protected:
    CInstSignalAnalyser* AddAnalyser(CConnectorOut* pFrom)
    {
        CInstSignalAnalyser* p = AddEnd<CInstSignalAnalyser>(145, pFrom);
        if (p) {
            m_pCount = AddSource(kConnectorInt);
            Connect(m_pCount->GetOutput(0), p->GetInput(1));
        }
        return p;
    }
    std::vector<float> Measure(CInstSignalAnalyser* p, int count)
    {
        m_pCount->m_i = count;
        p->L2R_TriggerId(m_synth.NewPassId(), 2);
        return *p->R2L_GetFloatArray(0, 0);
    }

    CMathsSource* m_pCount = nullptr;
};

TEST_F(SignalAnalyserTest, ValuesMatchTheSectionInARealVoice)
{
    CCountingProbe* pCounter = AddCounter();
    CInstSignalAnalyser* pAnalyser = AddAnalyser(pCounter->GetOutput(0));
    CInstStreamPolyToMonoBase* pSum = AddEnd(1173, pCounter->GetOutput(0));
    ASSERT_TRUE(pAnalyser && pSum);
    BuildSound({pSum->GetOutput(0)});
    // Collected, but never attached: the voices' set holds only the sum.
    ASSERT_EQ(1u, m_pVoices->GetEndPoints().size());
    EXPECT_EQ(static_cast<IPolyStreamEndPoint*>(pSum), m_pVoices->GetEndPoints()[0]);
    StartVoice();
    std::vector<float> voice;
    for (const auto& lanes : RenderEnd(pSum, 6))
        voice.push_back(lanes[0]);

    const std::vector<float> first = Measure(pAnalyser, 6);
    EXPECT_EQ(voice, first);
    EXPECT_EQ(first, Measure(pAnalyser, 6)) << "a fresh voice each time";
    const std::vector<float>& cycles = *pAnalyser->R2L_GetFloatArray(0, 2);
    ASSERT_EQ(6u, cycles.size());
    for (float c : cycles)
        EXPECT_GT(c, 0.0f);
    EXPECT_EQ(nullptr, pAnalyser->R2L_GetFloatArray(0, 1));
    for (int count : {1, 0, -5}) {
        EXPECT_EQ(std::vector<float>{1.0f}, Measure(pAnalyser, count)) << count;
        EXPECT_EQ(1u, pAnalyser->R2L_GetFloatArray(0, 2)->size());
    }
    EXPECT_FALSE(m_synth.m_compiling);
}

TEST_F(SignalAnalyserTest, ListingShowsBothBuffersUntilDetach)
{
    CCountingProbe* pCounter = AddCounter();
    CInstSignalAnalyser* pAnalyser = AddAnalyser(pCounter->GetOutput(0));
    ASSERT_NE(nullptr, pAnalyser);
    CMathsSink* pReader = Own(std::make_unique<CMathsSink>(&m_module, kConnectorString));
    Connect(pAnalyser->GetOutput(1), pReader->GetInput(0));
    pReader->m_triggers.clear();
    EXPECT_TRUE(pAnalyser->GetOutput(1)->GetString(m_synth.NewPassId()).IsEmpty());
    EXPECT_FALSE(pAnalyser->IsInputLinked(0));
    Measure(pAnalyser, 2);
    EXPECT_EQ(1u, pReader->m_triggers.size());
    const CString listing = pAnalyser->GetOutput(1)->GetString(m_synth.NewPassId());
    const int init = listing.Find("***** Init ***** \r\n");
    const int sample = listing.Find("\r\n***** Sample Rate ***** \r\n");
    ASSERT_EQ(0, init);
    ASSERT_GT(sample, init);
    // The per-sample part holds the probe's addps.
    EXPECT_NE(-1, listing.Mid(sample).Find("addps"));
    pAnalyser->Detach(nullptr);
    EXPECT_TRUE(pAnalyser->GetOutput(1)->GetString(m_synth.NewPassId()).IsEmpty());
}

TEST_F(SignalAnalyserTest, AboveTheLimitShowsTheMessageOnceAndInstallsNothing)
{
    CString text;
    for (int i = 0; i < 31000; ++i)
        text += "addps xmm0,xmm1;";
    CPolyCode* pBig = AddPolyCode("test.big", text + "movaps out0,xmm0;");
    CInstSignalAnalyser* pAnalyser = AddAnalyser(pBig->GetOutput(0));
    ASSERT_NE(nullptr, pAnalyser);
    SetMessageSinkHeadless(true);
    ClearMessageBoxes();
    Measure(pAnalyser, 3);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("CInstSignalAnalyser::PolyStreamEndPointCompileAndInit> error: using more than 90000 bytes",
              boxes[0].text);
    EXPECT_FALSE(pAnalyser->IsCompiled());
    EXPECT_EQ(nullptr, pAnalyser->GetSampleCode());
    EXPECT_TRUE(pAnalyser->R2L_GetFloatArray(0, 0)->empty());
}

TEST_F(SignalAnalyserTest, AFaultInTheSectionIsCaughtInEveryRunMode)
{
    CPolyCode* pBad = AddPolyCode("test.fault", "push rax;mov rax,0;mov eax,[rax];pop rax;movaps out0,xmm0;");
    CInstSignalAnalyser* pAnalyser = AddAnalyser(pBad->GetOutput(0));
    ASSERT_NE(nullptr, pAnalyser);
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        SetRunMode(mode);
        ClearCodeFault();
        Measure(pAnalyser, 3);
        EXPECT_NE(nullptr, GetCodeFaultInfo().pFaultAddress);
        EXPECT_TRUE(pAnalyser->IsCompiled());
        ClearCodeFault();
    }
    SetRunMode(0);
}

} // namespace
