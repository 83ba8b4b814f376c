// The device stream components: one of each kind per schematic, the output as the engine's active
// output feeding the device buffers, the input carrying the device samples, and a code
// component's ramp rendered through the null PCM.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "core/Connector.h"
#include "core/InstFactory.h"
#include "core/Listeners.h"
#include "engine/AudioDevices.h"
#include "engine/DeviceStreams.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/audio/AudioStream.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"
#include "tests/components/stream/StreamCodeFixture.h"

using namespace streamcode_test;

namespace {

struct CStreamsListener : IAudioDeviceListener {
    CStreamsListener() : IAudioDeviceListener(nullptr) {}
    void OnAudioStreamsChanged() override { ++m_streams; }
    int m_streams = 0;
};

class DeviceStreamTest : public StreamCodeFixture {
protected:
    static std::string ConfigPath()
    {
        return (std::filesystem::temp_directory_path() / ("qn-devstream-pcm-" + std::to_string(getpid()) + ".conf"))
            .string();
    }
    static void SetUpTestSuite()
    {
        // No sound card here: the default PCM is ALSA's null device.
        std::ofstream(ConfigPath()) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
        setenv("ALSA_CONFIG_PATH", ConfigPath().c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove(ConfigPath()); }

    void SetUp() override
    {
        StreamCodeFixture::SetUp();
        m_previousMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        ResetEngineSeams();
        InstallAudioDeviceSeams();
        ClearMessageBoxes();
        m_synth.AddAudioDeviceListener(&m_listener);
    }
    void TearDown() override
    {
        GetDirectSoundOutput().DetachEngine(GetDirectSoundOutput().GetEngine());
        GetAsioOutput().DetachEngine(GetAsioOutput().GetEngine());
        GetDirectSoundOutput().SetStopAfterFrames(0);
        GetDirectSoundOutput().SetFramesPerBuffer(0);
        m_synth.RemoveAudioDeviceListener(&m_listener);
        StreamCodeFixture::TearDown();
        ResetEngineSeams();
        ClearMessageBoxes();
        SetRunMode(m_previousMode);
    }

    CInst* Create(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, &m_module, nullptr);
        if (p) {
            p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
            m_module.GetContents().push_back(p);
            m_parts.emplace_back(p);
        }
        return p;
    }
    void Destroy(CInst* p)
    {
        auto& contents = m_module.GetContents();
        contents.erase(std::remove(contents.begin(), contents.end(), p), contents.end());
        for (auto it = m_parts.begin(); it != m_parts.end(); ++it)
            if (it->get() == p) {
                m_parts.erase(it);
                return;
            }
    }

    int m_previousMode = kRunModeUnset;
    CStreamsListener m_listener;
};

struct SSlotCase {
    WORD askedId;
    WORD builtAs;
    bool bOutput;
};

TEST_F(DeviceStreamTest, OneOfEachKindHoldsTheSlot)
{
    const SSlotCase cases[] = {
        {158, 158, false}, {160, 160, true}, {169, 169, true}, {487, 169, true}, {552, 552, false}, {500, 552, false},
    };
    for (const SSlotCase& c : cases) {
        const int notices = m_listener.m_streams;
        CInst* pFirst = Create(c.askedId);
        ASSERT_NE(pFirst, nullptr) << c.askedId;
        EXPECT_EQ(pFirst->GetTypeId(), c.builtAs) << c.askedId;
        EXPECT_EQ(dynamic_cast<CInstDeviceStreamOut*>(pFirst) != nullptr, c.bOutput) << c.askedId;
        EXPECT_EQ(dynamic_cast<CInstDeviceStreamIn*>(pFirst) != nullptr, !c.bOutput) << c.askedId;
        EXPECT_EQ(m_synth.GetUniqueSlot(c.builtAs), pFirst) << c.askedId;
        EXPECT_EQ(m_listener.m_streams, notices + 1) << c.askedId;

        // A second one (as a loaded schematic may hold) neither takes nor frees the slot.
        CInst* pSecond = Create(c.askedId);
        EXPECT_EQ(m_synth.GetUniqueSlot(c.builtAs), pFirst) << c.askedId;
        Destroy(pSecond);
        EXPECT_EQ(m_synth.GetUniqueSlot(c.builtAs), pFirst) << c.askedId;

        pFirst->Detach(nullptr);
        EXPECT_EQ(m_synth.GetUniqueSlot(c.builtAs), nullptr) << c.askedId;
        pFirst->Attach(nullptr);
        EXPECT_EQ(m_synth.GetUniqueSlot(c.builtAs), pFirst) << c.askedId;
        EXPECT_EQ(m_listener.m_streams, notices + 4) << c.askedId;
        Destroy(pFirst);
        EXPECT_EQ(m_synth.GetUniqueSlot(c.builtAs), nullptr) << c.askedId;
    }
}

// Device channels to the output's inputs, with the device input component in between.
struct SRouteCase {
    const char* pszName;
    int inFrom[2];   // the input component's output feeding the output's input 0 and 1; -1 none
    float gain[2];   // expected out[c] = gain[c] * device input[c's source]
    bool bAssembler; // the input runs its cached code (else its outputs are the cells)
};

void InstallCodeCache()
{
    GetCodeSeam().pfnFindCachedCodeModule = [](const CString& key, bool) { return FindCachedCodeModule(key, false); };
    GetCodeSeam().pfnAssembleCachedCodeModule = AssembleCachedCodeModule;
}

TEST_F(DeviceStreamTest, DeviceInputSamplesReachTheOutputChannels)
{
    const SRouteCase cases[] = {
        {"straight", {0, 1}, {1, 1}, false},
        {"crossed", {1, 0}, {1, 1}, false},
        {"leftOnly", {0, -1}, {1, 0}, false},
        {"straightCode", {0, 1}, {1, 1}, true},
        {"crossedCode", {1, 0}, {1, 1}, true},
        {"rightOnlyCode", {-1, 1}, {0, 1}, true},
    };
    constexpr int kFrames = 8;
    for (const SRouteCase& c : cases) {
        GetCodeSeam().pfnFindCachedCodeModule = nullptr;
        GetCodeSeam().pfnAssembleCachedCodeModule = nullptr;
        if (c.bAssembler)
            InstallCodeCache();
        auto* pIn = dynamic_cast<CInstDeviceStreamIn*>(Create(552));
        auto* pOut = dynamic_cast<CInstDeviceStreamOut*>(Create(169));
        ASSERT_TRUE(pIn && pOut);
        ASSERT_EQ(pIn->GetCodeModule() != nullptr, c.bAssembler) << c.pszName;
        for (int i = 0; i < 2; ++i)
            if (c.inFrom[i] >= 0)
                Connect(pIn->GetOutput(c.inFrom[i]), pOut->GetInput(i));
        pOut->Init();
        ASSERT_EQ(m_synth.GetActiveAudioOutput(), pOut) << c.pszName;

        std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames, 99.0f), outR(kFrames, 99.0f), spare(kFrames, 99.0f);
        for (int k = 0; k < kFrames; ++k) {
            inL[k] = 0.5f + k;
            inR[k] = -0.25f - k;
        }
        const float* ins[] = {inL.data(), inR.data()};
        float* outs[] = {outL.data(), outR.data(), spare.data()};
        SBlockIO io{ins, 2, outs, 3};
        m_synth.RenderBlock(kFrames, &io, true);
        const std::vector<float>* sources[] = {&inL, &inR};
        for (int k = 0; k < kFrames; ++k) {
            for (int ch = 0; ch < 2; ++ch) {
                const float expected = c.inFrom[ch] >= 0 ? c.gain[ch] * (*sources[c.inFrom[ch]])[k] : 0.0f;
                EXPECT_EQ((ch ? outR : outL)[k], expected) << c.pszName << " channel " << ch << " frame " << k;
            }
            EXPECT_EQ(spare[k], 0.0f) << c.pszName << " channel without input, frame " << k;
        }
        Destroy(pOut);
        Destroy(pIn);
        EXPECT_EQ(m_synth.GetActiveAudioOutput(), nullptr) << c.pszName;
    }
}

TEST_F(DeviceStreamTest, OutputShowsListingOrTheCrashText)
{
    auto* pOut = dynamic_cast<CInstDeviceStreamOut*>(Create(169));
    ASSERT_NE(pOut, nullptr);
    EXPECT_EQ(std::string(pOut->R2L_GetString(1, 0).GetString()), "No audio code compiled");
    pOut->Init();
    const std::string listing = pOut->R2L_GetString(1, 0).GetString();
    EXPECT_EQ(listing.rfind("in0=", 0), 0u) << listing;
    EXPECT_NE(listing.find("\r\n***** Sample Rate ***** \r\n"), std::string::npos) << listing;

    // The crash report fires the output, which then shows the report.
    CProbe* pProbe = Add<CProbe>();
    Connect(pOut->GetOutput(0), pProbe->GetInput(0));
    const int triggers = pProbe->m_textTriggers;
    m_synth.m_errorText = "Stream assmembler code caused a crash\r\n";
    GetSoundSeam().pfnShowErrorText(&m_synth);
    EXPECT_EQ(pProbe->m_textTriggers, triggers + 1);
    EXPECT_EQ(pOut->R2L_GetString(1, 0), m_synth.m_errorText);
    m_synth.m_errorText.Empty();
}

TEST_F(DeviceStreamTest, AsioOutputCannotStartAndLeavesTheEngineUnbound)
{
    SetRunMode(kRunModeEditor);
    auto* pOut = dynamic_cast<CInstDeviceStreamOut*>(Create(160));
    ASSERT_NE(pOut, nullptr);
    EXPECT_FALSE(pOut->StartDevice());
    std::vector<std::string> texts;
    for (const auto& record : TakeMessageBoxes())
        texts.push_back(record.text.GetString());
    EXPECT_EQ(texts, std::vector<std::string>{"ASIO Error: Couldn't open driver"});
    EXPECT_EQ(GetAsioOutput().GetEngine(), nullptr);
}

// What the device callback rendered on channel 0, kept in room made before the stream starts.
struct SCapture {
    CSynth* pSynth = nullptr;
    std::vector<float> samples;
    std::atomic<int> count{0};
};

void RenderAndCapture(void* pContext, int nFrames, const SBlockIO* pIO)
{
    auto* pCapture = static_cast<SCapture*>(pContext);
    pCapture->pSynth->RenderBlock(nFrames, pIO, true);
    int n = pCapture->count.load();
    for (int k = 0; k < nFrames && n < static_cast<int>(pCapture->samples.size()); ++k)
        pCapture->samples[n++] = pIO->ppOutputs[0] ? pIO->ppOutputs[0][k] : -1.0f;
    pCapture->count.store(n);
}

TEST_F(DeviceStreamTest, CodeRampRendersThroughTheNullDevice)
{
    SetRunMode(kRunModeExe);
    CInstStreamCode* pCode = AddCode(kAsmCodeTypeId, "streamout out; float step = 0.25;\r\n"
                                                     "movaps xmm0, out;\r\naddps xmm0, step;\r\nmovaps out, xmm0;");
    ASSERT_FALSE(pCode->GetCodeModule()->m_failed);
    auto* pOut = dynamic_cast<CInstDeviceStreamOut*>(Create(169));
    ASSERT_NE(pOut, nullptr);
    Connect(pCode->GetOutput(1), pOut->GetInput(0));
    pOut->Init();
    ASSERT_NE(pOut->GetSampleCode(), nullptr);

    SCapture capture;
    capture.pSynth = &m_synth;
    capture.samples.assign(4096, 0.0f);
    CAudioDeviceOutput& device = GetDirectSoundOutput();
    device.BindEngine(&m_synth, RenderAndCapture, &capture);
    device.SetFramesPerBuffer(256);
    device.SetStopAfterFrames(4096);
    ASSERT_TRUE(device.Start());
    for (int i = 0; i < 500 && capture.count.load() < 4096; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    device.Stop();
    ASSERT_EQ(capture.count.load(), 4096);
    for (int k = 0; k < 4096; ++k)
        ASSERT_EQ(capture.samples[k], 0.25f * static_cast<float>(k + 1)) << "frame " << k;
}

TEST_F(DeviceStreamTest, PluginModesStartNoDevice)
{
    for (int mode : {kRunModeVst2, kRunModeVst3}) {
        SetRunMode(mode);
        auto* pOut = dynamic_cast<CInstDeviceStreamOut*>(Create(169));
        ASSERT_NE(pOut, nullptr);
        pOut->Init();
        EXPECT_EQ(m_synth.GetActiveAudioOutput(), nullptr) << mode;
        EXPECT_FALSE(pOut->StartDevice()) << mode;
        EXPECT_FALSE(GetDirectSoundOutput().IsRunning()) << mode;
        EXPECT_TRUE(TakeMessageBoxes().empty()) << mode;
        Destroy(pOut);
    }
}

}  // namespace
