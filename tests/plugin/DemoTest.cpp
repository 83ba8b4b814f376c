// The main job's demo: qn-demo exports the plug-in, quarnel-host renders it, and the notes of the
// tone sequence come out at their pitches in both channels, mixed into the host's stereo input; its
// gain and tremolo depth are host parameters.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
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

// Each case starts from the demo plug-in qn-demo made in a folder of its own.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(BinFolder() / "qn-demo") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
            GTEST_SKIP() << "demo or template not built";
        const CProcessOutput made =
            RunProcess((BinFolder() / "qn-demo").c_str(), {CString(m_dir.file("examples").c_str())}, "", true, false);
        ASSERT_EQ(0, made.nExitCode) << made.text.GetString();
        m_plugin = made.text;
        m_plugin.TrimRight();
    }

    TempDir m_dir;
    CString m_plugin;
};

TEST_F(DemoTest, ExportedDemoPlaysItsToneSequence)
{
    const CString& plugin = m_plugin;
    // The pitches and the notes' lengths follow the host's rate.
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        const std::string wav = m_dir.file("demo" + std::to_string(rate) + ".wav");
        const CProcessOutput rendered =
            RunProcess((BinFolder() / "quarnel-host").c_str(),
                       {plugin, "--seconds", "1", "--rate", CString(std::to_string(rate).c_str()), "--out", CString(wav.c_str())},
                       "", true, false);
        ASSERT_EQ(0, rendered.nExitCode) << rendered.text.GetString();

        int nChannels = 0;
        const std::vector<float> samples = ReadFloatWav(wav, nChannels);
        ASSERT_EQ(2, nChannels);
        ASSERT_EQ(2u * static_cast<size_t>(rate), samples.size());
        // Each note lasts a quarter second; count upward zero crossings of the left channel in each.
        const int quarter = rate / 4;
        const double expected[] = {330, 440, 495, 660};
        for (int note = 0; note < 4; ++note) {
            int crossings = 0;
            for (int k = note * quarter + 1; k < (note + 1) * quarter - 1; ++k) {
                ASSERT_EQ(samples[2 * k], samples[2 * k + 1]) << "frame " << k;
                ASSERT_TRUE(std::isfinite(samples[2 * k]));
                if (samples[2 * (k - 1)] < 0 && samples[2 * k] >= 0)
                    ++crossings;
            }
            EXPECT_NEAR(expected[note] / 4, crossings, 2) << "note " << note;
        }
    }
}

// Every note rises from and falls back to silence over milliseconds: at no note's start or end is a
// step from one sample to the next larger than the largest step inside the notes. Notes last 11,026
// frames, the first starting at frame 0 and the next at 11,025.
TEST_F(DemoTest, NotesStartAndEndWithoutClicks)
{
    const CString& plugin = m_plugin;
    const std::string wav = m_dir.file("demo.wav");
    const CProcessOutput rendered = RunProcess((BinFolder() / "quarnel-host").c_str(),
                                               {plugin, "--seconds", "4", "--out", CString(wav.c_str())}, "", true, false);
    ASSERT_EQ(0, rendered.nExitCode) << rendered.text.GetString();
    int nChannels = 0;
    const std::vector<float> samples = ReadFloatWav(wav, nChannels);
    ASSERT_EQ(2, nChannels);
    const size_t frames = samples.size() / 2;
    auto step = [&](size_t k) { return std::fabs(samples[2 * (k + 1)] - samples[2 * k]); };
    constexpr size_t kNote = 11026;
    constexpr size_t kEdge = 88;   // 2 ms at 44.1 kHz
    std::vector<size_t> starts = {0};
    for (size_t s = kNote - 1; s + kEdge < frames; s += kNote)
        starts.push_back(s);
    ASSERT_EQ(starts.size(), 16u);
    float inside = 0.0f;
    for (size_t s : starts)
        for (size_t k = s + kEdge; k + kEdge < std::min(s + kNote - 1, frames); ++k)
            inside = std::max(inside, step(k));
    ASSERT_GT(inside, 0.01f);
    for (size_t s : starts) {
        float edge = 0.0f;
        for (size_t k = s >= kEdge ? s - kEdge : 0; k < s + kEdge; ++k)
            edge = std::max(edge, step(k));
        EXPECT_LE(edge, inside) << "note starting at frame " << s;
        // The level before a start is close to silence: the note before faded out.
        if (s > 0) {
            EXPECT_LT(std::fabs(samples[2 * (s - 1)]), 0.01f) << "note ending at frame " << s;
        }
    }
}

// The two preset Floats are the demo's host parameters: listed by --info, and a change of either
// reaches the DSP code from the frame it is given at.
TEST_F(DemoTest, GainAndDepthAreHostParameters)
{
    const CString& plugin = m_plugin;
    const CProcessOutput info = RunProcess((BinFolder() / "quarnel-host").c_str(), {plugin, "--info"}, "", true, false);
    ASSERT_EQ(0, info.nExitCode) << info.text.GetString();
    const std::string text = info.text.GetString();
    for (const char* line : {"parameters: 2083 (2080 MIDI controller parameters)", "param 1048576: Gain default 0.5",
                             "param 1048577: Tremolo Depth default 0.5", "program-change", "programs: 1"})
        EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in\n" << text;

    // Renders of the first note: as made, at full depth, and at gain 0 from frame 1000.
    struct Case {
        const char* pszWhat;
        std::vector<CString> params;
    };
    const Case cases[] = {
        {"as made", {}},
        {"full depth", {"--param", "0:1048577:1"}},
        {"muted from 1000", {"--param", "1000:1048576:0"}},
    };
    std::vector<std::vector<float>> renders;
    for (const Case& c : cases) {
        const std::string wav = m_dir.file(std::string("p") + std::to_string(renders.size()) + ".wav");
        std::vector<CString> args = {plugin, "--frames", "4096", "--block", "256", "--out", CString(wav.c_str())};
        args.insert(args.end(), c.params.begin(), c.params.end());
        const CProcessOutput rendered = RunProcess((BinFolder() / "quarnel-host").c_str(), args, "", true, false);
        ASSERT_EQ(0, rendered.nExitCode) << c.pszWhat << ": " << rendered.text.GetString();
        int nChannels = 0;
        renders.push_back(ReadFloatWav(wav, nChannels));
        ASSERT_EQ(2u * 4096u, renders.back().size()) << c.pszWhat;
    }
    // The tremolo's factor is 1 - d + d·(0.5 + 0.5·sin1(lp)) with lp one 5 Hz cycle; full depth
    // against half depth is the ratio of the two. Muted from the block that holds frame 1000.
    const double pi = std::acos(-1.0);
    int n = 0;
    for (int k = 10; k < 4096; ++k) {
        if (std::fabs(renders[0][2 * k]) < 0.05f)
            continue;
        const double s = std::sin(2 * pi * (k + 1) * 0.00011338);
        const double expected = (0.5 + 0.5 * s) / (0.5 + 0.5 * (0.5 + 0.5 * s));
        ASSERT_NEAR(renders[1][2 * k] / renders[0][2 * k], expected, 1e-2) << "frame " << k;
        ++n;
    }
    EXPECT_GT(n, 1000);
    for (int k = 0; k < 4096; ++k) {
        if (k < 768)
            ASSERT_EQ(renders[2][2 * k], renders[0][2 * k]) << "frame " << k;
        else
            ASSERT_EQ(renders[2][2 * k], 0.0f) << "frame " << k;
    }

    // The state carries the gain from one run of the host into the next: a quarter instead of a
    // half gives exactly half of every sample.
    const std::string state = m_dir.file("state.bin"), wav = m_dir.file("from-state.wav");
    const CProcessOutput saved = RunProcess((BinFolder() / "quarnel-host").c_str(),
                                            {plugin, "--frames", "16", "--param", "0:1048576:0.25", "--state-out",
                                             CString(state.c_str())},
                                            "", true, false);
    ASSERT_EQ(0, saved.nExitCode) << saved.text.GetString();
    const CProcessOutput restored = RunProcess((BinFolder() / "quarnel-host").c_str(),
                                               {plugin, "--frames", "4096", "--state-in", CString(state.c_str()),
                                                "--out", CString(wav.c_str())},
                                               "", true, false);
    ASSERT_EQ(0, restored.nExitCode) << restored.text.GetString();
    EXPECT_NE(std::string(restored.text.GetString()).find("host: setState ok"), std::string::npos);
    int nChannels = 0;
    const std::vector<float> fromState = ReadFloatWav(wav, nChannels);
    ASSERT_EQ(renders[0].size(), fromState.size());
    for (size_t k = 0; k < fromState.size(); ++k)
        ASSERT_EQ(fromState[k], renders[0][k] * 0.5f) << "sample " << k;
}

// The host's stereo input passes through, each channel to its own output, with the tone added.
TEST_F(DemoTest, HostInputPassesThroughWithTheToneMixedIn)
{
    const CString& plugin = m_plugin;
    const int frames = 2000;
    std::vector<float> input(2 * frames);
    for (int k = 0; k < frames; ++k) {
        input[2 * k] = 0.25f;
        input[2 * k + 1] = 0.1f * static_cast<float>(std::sin(k * 0.05));
    }
    const std::string in = m_dir.file("in.wav"), alone = m_dir.file("alone.wav"), mixed = m_dir.file("mixed.wav");
    ASSERT_TRUE(WriteFloatWav(in, input, 2, 44100));
    const std::string host = (BinFolder() / "quarnel-host").string();
    const CProcessOutput r1 = RunProcess(host.c_str(),
        {plugin, "--frames", CString(std::to_string(frames).c_str()), "--out", CString(alone.c_str())}, "", true, false);
    ASSERT_EQ(0, r1.nExitCode) << r1.text.GetString();
    const CProcessOutput r2 =
        RunProcess(host.c_str(), {plugin, "--in", CString(in.c_str()), "--out", CString(mixed.c_str())}, "", true, false);
    ASSERT_EQ(0, r2.nExitCode) << r2.text.GetString();

    int nAlone = 0, nMixed = 0;
    const std::vector<float> tone = ReadFloatWav(alone, nAlone);
    const std::vector<float> out = ReadFloatWav(mixed, nMixed);
    ASSERT_EQ(2, nMixed);
    ASSERT_EQ(input.size(), out.size());
    ASSERT_EQ(input.size(), tone.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(tone[i] + input[i], out[i], 1e-6f) << (i % 2 ? "right" : "left") << " frame " << i / 2;
}

} // namespace

// The exported plug-in carries the optional libraries' objects but loads none of them, nor their
// dependencies, until a schematic needs one: a host opening it maps few shared objects.
TEST_F(DemoTest, ExportedDemoLoadsNoOptionalLibrary)
{
    const CString& bundle = m_plugin;
    std::filesystem::path binary;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(bundle.GetString()) /
                                                                 "Contents" / "x86_64-linux"))
        if (entry.path().filename().string().rfind("qn-", 0) != 0)
            binary = entry.path();
    ASSERT_FALSE(binary.empty());
    const char* const objects[] = {"qn-curl.so", "qn-mpg123.so", "qn-sdl.so", "qn-portaudio.so", "qn-tiff.so"};
    for (const char* pszObject : objects)
        EXPECT_TRUE(std::filesystem::exists(binary.parent_path() / pszObject)) << pszObject;

    const CProcessOutput counted =
        RunProcess((BinFolder() / "mapped-object-count").c_str(), {CString(binary.c_str())}, "", true, false);
    ASSERT_EQ(0, counted.nExitCode) << counted.text.GetString();
    const std::string text = counted.text.GetString();
    EXPECT_LE(std::stoi(text), 59) << text;
    for (const char* pszLibrary : {"libcurl", "libmpg123", "libSDL2", "libportaudio", "libtiff"})
        EXPECT_EQ(text.find(pszLibrary), std::string::npos) << pszLibrary << " is mapped:\n" << text;
    for (const char* pszObject : objects)
        EXPECT_EQ(text.find(std::string("/") + pszObject), std::string::npos) << pszObject << " is mapped";
}
