// The main job's demo: qn-demo exports the plug-in, quarnel-host renders it, and the notes of the
// tone sequence come out at their pitches in both channels.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/BundleReader.h"
#include "plugin/ProcessCapture.h"
#include "tests/support/TempDir.h"
#include "WavFile.h"

namespace {

std::filesystem::path BinFolder() { return std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path(); }

TEST(DemoTest, ExportedDemoPlaysItsToneSequence)
{
    if (!std::filesystem::exists(BinFolder() / "qn-demo") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
        GTEST_SKIP() << "demo or template not built";
    TempDir dir;
    const CProcessOutput made =
        RunProcess((BinFolder() / "qn-demo").c_str(), {CString(dir.file("examples").c_str())}, "", true, false);
    ASSERT_EQ(0, made.nExitCode) << made.text.GetString();
    CString plugin = made.text;
    plugin.TrimRight();
    const std::string wav = dir.file("demo.wav");
    const CProcessOutput rendered = RunProcess((BinFolder() / "quarnel-host").c_str(),
                                               {plugin, "--seconds", "1", "--out", CString(wav.c_str())}, "", true, false);
    ASSERT_EQ(0, rendered.nExitCode) << rendered.text.GetString();

    int nChannels = 0;
    const std::vector<float> samples = ReadFloatWav(wav, nChannels);
    ASSERT_EQ(2, nChannels);
    ASSERT_EQ(2u * 44100u, samples.size());
    // Each note lasts 11,025 frames; count upward zero crossings of the left channel in each.
    const double expected[] = {330, 440, 495, 660};
    for (int note = 0; note < 4; ++note) {
        int crossings = 0;
        for (int k = note * 11025 + 1; k < (note + 1) * 11025 - 1; ++k) {
            ASSERT_EQ(samples[2 * k], samples[2 * k + 1]) << "frame " << k;
            ASSERT_TRUE(std::isfinite(samples[2 * k]));
            if (samples[2 * (k - 1)] < 0 && samples[2 * k] >= 0)
                ++crossings;
        }
        EXPECT_NEAR(expected[note] / 4, crossings, 2) << "note " << note;
    }
}

} // namespace
