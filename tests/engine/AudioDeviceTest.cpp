#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include "core/Connector.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/Listeners.h"
#include "engine/AudioDevicesComponents.h"
#include "engine/AudioDevices.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/audio/AudioStream.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"

namespace {

// What the engine and its listeners were told, in order, with the frames rendered by then.
std::vector<std::string>* g_pLog = nullptr;
CAudioDeviceOutput* g_pLoggedOutput = nullptr;

void Log(const std::string& what)
{
    if (!g_pLog)
        return;
    const long long frames = g_pLoggedOutput ? g_pLoggedOutput->GetFramesRendered() : 0;
    g_pLog->push_back(what + "@" + std::to_string(frames));
}

struct CDeviceListener : IAudioDeviceListener {
    CDeviceListener() : IAudioDeviceListener(nullptr) {}
    void OnAudioDeviceChanged() override { Log("device"); }
};

struct CRateListener : ISampleRateListener {
    explicit CRateListener(const char* name) : ISampleRateListener(nullptr), m_name(name) {}
    void OnSampleRateChanged() override
    {
        if (g_pLog)
            g_pLog->push_back(m_name);
    }
    std::string m_name;
};

// Block sizes as the engine's block listeners see them; the audio thread appends into room made
// before the stream starts.
struct CBlockSizes : IBufferedInput {
    CBlockSizes() : IBufferedInput(nullptr) { sizes.reserve(64); }
    void OnBlockStart(int nFrames) override
    {
        if (sizes.size() < sizes.capacity())
            sizes.push_back(nFrames);
    }
    std::vector<int> sizes;
};

class AudioDeviceTest : public ::testing::Test {
protected:
    // One file per test process: processes running side by side must not read a half-written one.
    static std::string ConfigPath()
    {
        return (std::filesystem::temp_directory_path() / ("qn-null-pcm-" + std::to_string(getpid()) + ".conf")).string();
    }
    static void SetUpTestSuite()
    {
        // No sound card here: the default PCM is ALSA's null device, which runs as fast as asked.
        std::ofstream(ConfigPath()) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
        setenv("ALSA_CONFIG_PATH", ConfigPath().c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove(ConfigPath()); }

    void SetUp() override
    {
        m_previousMode = GetRunMode();
        InstallAudioDeviceSeams();
        GetCodeSeam().pfnClearCodeFault = [] { Log("clear"); };
        ClearMessageBoxes();
        g_pLog = &m_log;
        g_pLoggedOutput = &GetDirectSoundOutput();
    }

    void TearDown() override
    {
        GetDirectSoundOutput().DetachEngine(GetDirectSoundOutput().GetEngine());
        GetAsioOutput().DetachEngine(GetAsioOutput().GetEngine());
        GetDirectSoundOutput().SetStopAfterFrames(0);
        GetDirectSoundOutput().SetFramesPerBuffer(0);
        GetDirectSoundOutput().SetDevices(kAudioDefaultDevice, 2, kAudioNoDevice, 0);
        SetAudioRateFilter(nullptr);
        ResetEngineSeams();
        ClearMessageBoxes();
        g_pLog = nullptr;
        g_pLoggedOutput = nullptr;
        SetRunMode(m_previousMode);
    }

    static bool WaitForFrames(const CAudioDeviceOutput& output, long long nFrames)
    {
        for (int i = 0; i < 500; ++i) {
            if (output.GetFramesRendered() >= nFrames)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static std::vector<std::string> MessageTexts()
    {
        std::vector<std::string> texts;
        for (const auto& record : TakeMessageBoxes())
            texts.push_back(record.text.GetString());
        return texts;
    }

    int m_previousMode = kRunModeUnset;
    std::vector<std::string> m_log;
};

TEST_F(AudioDeviceTest, OutputRendersOneSecondAtTheDeviceRate)
{
    SetRunMode(kRunModeExe);
    CSynth synth;
    ASSERT_TRUE(synth.SetSampleRate(48000.0f));
    CDeviceListener listener;
    synth.AddAudioDeviceListener(&listener);
    synth.m_errorText = "old crash text";

    CAudioDeviceOutput& output = GetDirectSoundOutput();
    BindDirectSoundEngine(&synth);
    ASSERT_EQ(output.GetEngine(), &synth);
    constexpr int kBlock = 512;
    output.SetFramesPerBuffer(kBlock);
    output.SetStopAfterFrames(48000);
    ASSERT_TRUE(output.Start());
    ASSERT_TRUE(WaitForFrames(output, 48000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    EXPECT_GE(output.GetFramesRendered(), 48000);
    EXPECT_LT(output.GetFramesRendered(), 48000 + kBlock);
    EXPECT_NEAR(synth.GetEventTime(), 1.0, double(kBlock) / 48000.0);
    EXPECT_EQ(output.GetStreamRate(), 48000.0);
    EXPECT_TRUE(synth.m_errorText.IsEmpty());
    EXPECT_EQ(m_log, (std::vector<std::string>{"clear@0", "device@0"}));

    output.Stop();
    EXPECT_FALSE(output.IsRunning());
    EXPECT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log.back().substr(0, 7), "device@");
    synth.RemoveAudioDeviceListener(&listener);
}

TEST_F(AudioDeviceTest, PluginModesAndUnboundOutputsDoNotStart)
{
    struct {
        int mode;
        bool bBind;
    } const cases[] = {{kRunModeVst2, true}, {kRunModeVst3, true}, {kRunModeExe, false}};
    for (const auto& c : cases) {
        SetRunMode(c.mode);
        CSynth synth;
        CDeviceListener listener;
        synth.AddAudioDeviceListener(&listener);
        if (c.bBind)
            BindDirectSoundEngine(&synth);
        EXPECT_FALSE(GetDirectSoundOutput().Start()) << c.mode;
        EXPECT_FALSE(GetDirectSoundOutput().IsRunning()) << c.mode;
        EXPECT_EQ(GetDirectSoundOutput().GetStreamRate(), 0.0) << c.mode;
        EXPECT_TRUE(m_log.empty()) << c.mode;
        GetDirectSoundOutput().DetachEngine(&synth);
    }
}

TEST_F(AudioDeviceTest, AsioCannotOpenAndLeavesTheEngineUnbound)
{
    SetRunMode(kRunModeEditor);
    CSynth synth;
    BindAsioEngine(&synth);
    ASSERT_EQ(GetAsioOutput().GetEngine(), &synth);
    EXPECT_FALSE(GetAsioOutput().Start());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"ASIO Error: Couldn't open driver"});
    EXPECT_EQ(GetAsioOutput().GetEngine(), nullptr);
    EXPECT_FALSE(GetAsioOutput().IsRunning());
    for (int (*pfn)() : {GetAsioBufferSize, GetAsioMinBufferSize, GetAsioMaxBufferSize, GetAsioGranularity})
        EXPECT_EQ(pfn(), 0);
}

TEST_F(AudioDeviceTest, SampleRateChangesReopenTheStreamOrChangeNothing)
{
    SetRunMode(kRunModeExe);
    static int s_seqManager = 0;
    GetHostSeam().pfnCreateSeqManager = [](CSynth*) { return reinterpret_cast<CSeqManager*>(&s_seqManager); };
    GetHostSeam().pfnSeqSetSampleRate = [](CSeqManager*, float rate) {
        g_pLog->push_back("seq " + std::to_string(int(rate)) + " stream " +
                          std::to_string(int(GetDirectSoundOutput().GetStreamRate())));
    };
    SetAudioRateFilter([](double rate) { return rate != 96000.0; });
    CSynth synth;
    ASSERT_TRUE(synth.SetSampleRate(48000.0f));
    CRateListener first("first"), second("second");
    synth.AddSampleRateListener(&first);
    synth.AddSampleRateListener(&second);
    CAudioDeviceOutput& output = GetDirectSoundOutput();
    BindDirectSoundEngine(&synth);
    output.SetFramesPerBuffer(256);
    ASSERT_TRUE(output.Start());
    struct {
        float rate;
        bool bResult;
        float rateAfter;
        std::vector<std::string> messages;
        std::vector<std::string> told;
    } const cases[] = {
        {96000.0f, false, 48000.0f, {"DirectSound Error: The specified sample rate is not supported"}, {}},
        {44100.0f, true, 44100.0f, {}, {"seq 44100 stream 44100", "first", "second"}},
        {44100.0f, true, 44100.0f, {}, {}},
        {88200.0f, true, 88200.0f, {}, {"seq 88200 stream 88200", "first", "second"}},
    };
    for (const auto& c : cases) {
        m_log.clear();
        EXPECT_EQ(synth.SetSampleRate(c.rate), c.bResult) << c.rate;
        EXPECT_EQ(synth.GetSampleRate(), c.rateAfter) << c.rate;
        EXPECT_EQ(output.GetStreamRate(), double(c.rateAfter)) << c.rate;
        EXPECT_EQ(MessageTexts(), c.messages) << c.rate;
        EXPECT_EQ(m_log, c.told) << c.rate;
        // The stream renders on at the rate in force.
        const long long before = output.GetFramesRendered();
        EXPECT_TRUE(WaitForFrames(output, before + 1024)) << c.rate;
    }
    output.Stop();
    synth.RemoveSampleRateListener(&first);
    synth.RemoveSampleRateListener(&second);
}

struct SSlice {
    int nFrames;
    long offset;
};
std::vector<SSlice>* g_pSlices = nullptr;
const float* g_pBase = nullptr;

void RecordSlice(void*, int nFrames, const SBlockIO* pIO)
{
    g_pSlices->push_back({nFrames, static_cast<long>(pIO->ppOutputs[1] - g_pBase)});
    for (int c = 0; c < pIO->nOutputs; ++c)
        for (int i = 0; i < nFrames; ++i)
            pIO->ppOutputs[c][i] = 1.0f;
}

TEST_F(AudioDeviceTest, LargeDeviceBuffersGoAsSlicesOfAtMost8192Frames)
{
    struct {
        int nFrames;
        std::vector<int> slices;
    } const cases[] = {
        {65536, {8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192}},
        {10000, {8192, 1808}},
        {8192, {8192}},
        {1, {1}},
    };
    CSynth synth;
    CAudioDeviceOutput& output = GetDirectSoundOutput();
    for (const auto& c : cases) {
        std::vector<float> left(c.nFrames, 0.0f), right(c.nFrames, 0.0f);
        float* outputs[2] = {left.data(), right.data()};
        std::vector<SSlice> slices;
        g_pSlices = &slices;
        g_pBase = right.data();
        output.BindEngine(&synth, RecordSlice, nullptr);
        CAudioDeviceOutput::OnDeviceBuffer(&output, nullptr, 0, outputs, 2, c.nFrames);
        ASSERT_EQ(slices.size(), c.slices.size()) << c.nFrames;
        long offset = 0;
        for (size_t i = 0; i < slices.size(); ++i) {
            EXPECT_EQ(slices[i].nFrames, c.slices[i]) << c.nFrames << " slice " << i;
            EXPECT_EQ(slices[i].offset, offset) << c.nFrames << " slice " << i;
            offset += c.slices[i];
        }
        EXPECT_EQ(std::count(left.begin(), left.end(), 1.0f), c.nFrames);

        // Through the engine, every slice is a full block of its own.
        CBlockSizes blocks;
        synth.AddBufferedInput(&blocks);
        output.BindEngine(&synth);
        CAudioDeviceOutput::OnDeviceBuffer(&output, nullptr, 0, outputs, 2, c.nFrames);
        EXPECT_EQ(blocks.sizes, c.slices) << c.nFrames;
        synth.RemoveBufferedInput(&blocks);
    }
    // An output serving no engine gives silence.
    output.DetachEngine(&synth);
    std::vector<float> left(100, 1.0f), right(100, 1.0f);
    float* outputs[2] = {left.data(), right.data()};
    CAudioDeviceOutput::OnDeviceBuffer(&output, nullptr, 0, outputs, 2, 100);
    EXPECT_EQ(std::count(right.begin(), right.end(), 0.0f), 100);
}

TEST_F(AudioDeviceTest, BindingMovesTheOutputAndDyingEnginesLeaveIt)
{
    SetRunMode(kRunModeExe);
    auto pFirst = std::make_unique<CSynth>();
    CSynth second;
    CDeviceListener listener;
    pFirst->AddAudioDeviceListener(&listener);
    CAudioDeviceOutput& output = GetDirectSoundOutput();
    BindDirectSoundEngine(pFirst.get());
    output.SetFramesPerBuffer(256);
    ASSERT_TRUE(output.Start());
    // Binding the bound engine again changes nothing.
    BindDirectSoundEngine(pFirst.get());
    EXPECT_TRUE(output.IsRunning());

    // Silencing stops the stream and restarting goes on.
    EXPECT_TRUE(GetSoundSeam().pfnStopAudio(pFirst.get()));
    EXPECT_FALSE(GetSoundSeam().pfnStopAudio(&second));
    const long long paused = output.GetFramesRendered();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(output.GetFramesRendered(), paused);
    GetSoundSeam().pfnRestartAudio(pFirst.get());
    EXPECT_TRUE(WaitForFrames(output, paused + 1024));

    m_log.clear();
    BindDirectSoundEngine(&second);
    EXPECT_EQ(output.GetEngine(), &second);
    EXPECT_FALSE(output.IsRunning());
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].substr(0, 7), "device@");

    // An engine being destroyed is not bound.
    pFirst->m_closing = 1;
    BindDirectSoundEngine(pFirst.get());
    EXPECT_EQ(output.GetEngine(), &second);
    pFirst->m_closing = 0;
    BindDirectSoundEngine(pFirst.get());
    EXPECT_EQ(output.GetEngine(), pFirst.get());
    pFirst->RemoveAudioDeviceListener(&listener);
    pFirst.reset();
    EXPECT_EQ(output.GetEngine(), nullptr);
}

TEST_F(AudioDeviceTest, DeviceComponentsListOutputsAndChooseOne)
{
    CSynth synth;
    CInstCustom module(0, nullptr, nullptr, &synth);
    std::unique_ptr<CInst> pListInst(CreateInstById(545, &module, nullptr));
    std::unique_ptr<CInst> pSelectInst(CreateInstById(546, &module, nullptr));
    auto* pList = dynamic_cast<CInstAudioDevices*>(pListInst.get());
    auto* pSelect = dynamic_cast<CInstAudioSelect*>(pSelectInst.get());
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pSelect, nullptr);

    pList->Init();
    std::vector<int> outputDevices;
    std::vector<CString> names;
    for (const SAudioDeviceInfo& info : GetAudioDevices())
        if (info.nMaxOutputs > 0) {
            outputDevices.push_back(info.nIndex);
            names.push_back(info.name);
        }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(pList->R2L_GetInt(1, 0), static_cast<int>(names.size()));
    EXPECT_EQ(*pList->R2L_GetStringArray(1, 1), names);

    // An unlinked position means the first device.
    pSelect->Init();
    EXPECT_EQ(pSelect->R2L_GetInt(1, 0), 0);
    EXPECT_EQ(GetDirectSoundOutput().GetParams().nOutputDevice, outputDevices[0]);

    // The device count is one past the last position: the default device again.
    CLink link(&module);
    link.SetFrom(pList->GetOutput(0));
    link.SetTo(pSelect->GetInput(0));
    pSelect->L2R_TriggerId(pSelect->NewTriggerId(), 0);
    EXPECT_EQ(pSelect->R2L_GetInt(1, 0), -1);
    EXPECT_EQ(GetDirectSoundOutput().GetParams().nOutputDevice, kAudioDefaultDevice);
}

}  // namespace
