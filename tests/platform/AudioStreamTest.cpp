#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "platform/audio/AsioDrivers.h"
#include "platform/audio/AudioStream.h"

namespace {

// The machines that run the tests have no sound card: the default PCM is ALSA's null device,
// which takes and gives samples as fast as they are asked for.
class AudioStreamTest : public ::testing::Test {
protected:
    // One file per test process: processes running side by side must not read a half-written one.
    static std::string ConfigPath()
    {
        return (std::filesystem::temp_directory_path() / ("qn-null-pcm-" + std::to_string(getpid()) + ".conf")).string();
    }
    static void SetUpTestSuite()
    {
        std::ofstream(ConfigPath()) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
        setenv("ALSA_CONFIG_PATH", ConfigPath().c_str(), 1);
        ASSERT_TRUE(InitAudioLayer());
    }
    static void TearDownTestSuite()
    {
        ExitAudioLayer();
        std::filesystem::remove(ConfigPath());
    }
    void TearDown() override { SetAudioRateFilter(nullptr); }
};

struct SCounting {
    std::atomic<long> frames{0};
    std::atomic<int> calls{0};
    std::atomic<int> maxBuffer{0};
    std::atomic<int> inputs{-1};
    std::atomic<int> outputs{-1};
    std::atomic<bool> missingBuffer{false};
    long stopAfter = 0;

    static bool Callback(void* pContext, const float* const* ppIn, int nIn, float* const* ppOut, int nOut, int nFrames)
    {
        auto* self = static_cast<SCounting*>(pContext);
        self->inputs = nIn;
        self->outputs = nOut;
        for (int c = 0; c < nIn; ++c)
            self->missingBuffer = self->missingBuffer || !ppIn[c];
        for (int c = 0; c < nOut; ++c) {
            if (!ppOut[c]) {
                self->missingBuffer = true;
                continue;
            }
            for (int i = 0; i < nFrames; ++i)
                ppOut[c][i] = 0.0f;
        }
        self->calls++;
        if (nFrames > self->maxBuffer)
            self->maxBuffer = nFrames;
        return (self->frames += nFrames) < self->stopAfter;
    }
};

bool WaitUntilInactive(const CAudioStream& stream)
{
    for (int i = 0; i < 500 && stream.IsActive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !stream.IsActive();
}

TEST_F(AudioStreamTest, ListsTheNullDeviceAsDefault)
{
    const auto devices = GetAudioDevices();
    ASSERT_FALSE(devices.empty());
    const int nDefault = GetDefaultAudioOutputDevice();
    ASSERT_GE(nDefault, 0);
    bool bFound = false;
    for (const auto& d : devices)
        if (d.nIndex == nDefault) {
            bFound = true;
            EXPECT_GE(d.nMaxOutputs, 2);
            EXPECT_GT(d.defaultRate, 0.0);
        }
    EXPECT_TRUE(bFound);
}

TEST_F(AudioStreamTest, RateSupportAsksTheDeviceAndTheFilter)
{
    SAudioStreamParams params;
    struct {
        double rate;
        bool bFiltered;
        bool bSupported;
    } const cases[] = {
        {44100.0, false, true}, {48000.0, false, true}, {48000.0, true, false},
        {96000.0, true, true},  {0.0, false, false},    {-44100.0, false, false},
    };
    for (const auto& c : cases) {
        bool (*pfnRefuse48k)(double) = [](double rate) { return rate != 48000.0; };
        SetAudioRateFilter(c.bFiltered ? pfnRefuse48k : nullptr);
        EXPECT_EQ(IsAudioRateSupported(params, c.rate), c.bSupported) << c.rate << " filtered " << c.bFiltered;
    }
    SAudioStreamParams nowhere;
    nowhere.nOutputDevice = 9999;
    EXPECT_FALSE(IsAudioRateSupported(nowhere, 44100.0));
}

TEST_F(AudioStreamTest, OutputRendersUntilTheCallbackEndsIt)
{
    struct {
        int nFramesPerBuffer;
        long stopAfter;
    } const cases[] = {{512, 48000}, {64, 1000}, {4096, 4096}};
    for (const auto& c : cases) {
        SCounting counting;
        counting.stopAfter = c.stopAfter;
        SAudioStreamParams params;
        params.rate = 48000.0;
        params.nFramesPerBuffer = c.nFramesPerBuffer;
        CAudioStream stream;
        ASSERT_EQ(stream.Open(params, &SCounting::Callback, &counting), CString()) << c.nFramesPerBuffer;
        EXPECT_TRUE(stream.IsOpen());
        EXPECT_FALSE(stream.IsActive());
        ASSERT_TRUE(stream.Start());
        ASSERT_TRUE(WaitUntilInactive(stream));
        stream.Close();
        EXPECT_GE(counting.frames.load(), c.stopAfter);
        EXPECT_LT(counting.frames.load(), c.stopAfter + c.nFramesPerBuffer);
        EXPECT_EQ(counting.maxBuffer.load(), c.nFramesPerBuffer);
        EXPECT_EQ(counting.outputs.load(), 2);
        EXPECT_EQ(counting.inputs.load(), 0);
        EXPECT_FALSE(counting.missingBuffer.load());
    }
}

TEST_F(AudioStreamTest, DuplexStreamHandsInputBuffersToo)
{
    SCounting counting;
    counting.stopAfter = 2048;
    SAudioStreamParams params;
    params.nInputDevice = kAudioDefaultDevice;
    params.nInputs = 2;
    params.nFramesPerBuffer = 256;
    CAudioStream stream;
    ASSERT_EQ(stream.Open(params, &SCounting::Callback, &counting), CString());
    ASSERT_TRUE(stream.Start());
    ASSERT_TRUE(WaitUntilInactive(stream));
    EXPECT_EQ(counting.inputs.load(), 2);
    EXPECT_EQ(counting.outputs.load(), 2);
    EXPECT_FALSE(counting.missingBuffer.load());
}

TEST_F(AudioStreamTest, BadRequestsFailWithoutAStream)
{
    SCounting counting;
    SAudioStreamParams badDevice;
    badDevice.nOutputDevice = 9999;
    SAudioStreamParams nothing;
    nothing.nOutputs = 0;
    for (const SAudioStreamParams& params : {badDevice, nothing}) {
        CAudioStream stream;
        EXPECT_NE(stream.Open(params, &SCounting::Callback, &counting), CString());
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_FALSE(stream.Start());
    }
    CAudioStream stream;
    EXPECT_NE(stream.Open(SAudioStreamParams{}, nullptr, nullptr), CString());
    EXPECT_EQ(counting.calls.load(), 0);
}

TEST(AsioDrivers, ListIsEmptyAndNothingOpens)
{
    EXPECT_EQ(GetAsioDriverCount(), 0);
    EXPECT_EQ(GetAsioDriverName(0), CString());
    for (int i : {-1, 0, 1})
        EXPECT_FALSE(OpenAsioDriver(i)) << i;
    EXPECT_FALSE(IsAsioDriverOpen());
}

}  // namespace
