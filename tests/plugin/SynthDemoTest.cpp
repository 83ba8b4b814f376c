// The poly synthesizer demo: qn-demo --synth exports it, quarnel-host plays it notes and knob
// changes, and the WAV shows each voice at its pitch, the release fading, and the knobs heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/BundleReader.h"
#include "plugin/DemoSchematics.h"
#include "plugin/ProcessCapture.h"
#include "tests/plugin/ToneMagnitude.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"
#include "WavFile.h"

namespace {

constexpr double kRate = 44100.0;
// The host's ids of the knobs and the switch, in the order the synthesizer makes them.
constexpr int kCutoffId = 1048576, kReleaseId = 1048578, kVolumeId = 1048579, kSquareId = 1048580;

std::filesystem::path BinFolder() { return std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path(); }

double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

double Magnitude(const std::vector<float>& left, double hz, size_t from, size_t n)
{
    return ToneMagnitude(left, kRate, hz, from, n);
}

double Rms(const std::vector<float>& left, size_t from, size_t n)
{
    double sum = 0;
    for (size_t k = from; k < from + n; ++k)
        sum += static_cast<double>(left[k]) * left[k];
    return std::sqrt(sum / static_cast<double>(n));
}

class SynthDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(BinFolder() / "qn-demo") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
            GTEST_SKIP() << "demo or template not built";
        const CProcessOutput made = RunProcess((BinFolder() / "qn-demo").c_str(),
                                               {"--synth", CString(m_dir.file("examples").c_str())}, "", true, false);
        ASSERT_EQ(0, made.nExitCode) << made.text.GetString();
        m_plugin = made.text;
        m_plugin.TrimRight();
    }
    // The left channel of a render of the given seconds with these host arguments (notes, params).
    std::vector<float> Render(double seconds, const std::vector<CString>& extra)
    {
        const std::string wav = m_dir.file("r" + std::to_string(m_nRenders++) + ".wav");
        std::vector<CString> args = {m_plugin, "--seconds", CString(std::to_string(seconds).c_str()), "--out",
                                     CString(wav.c_str())};
        args.insert(args.end(), extra.begin(), extra.end());
        const CProcessOutput rendered = RunProcess((BinFolder() / "quarnel-host").c_str(), args, "", true, false);
        EXPECT_EQ(0, rendered.nExitCode) << rendered.text.GetString();
        int nChannels = 0;
        const std::vector<float> samples = ReadFloatWav(wav, nChannels);
        std::vector<float> left;
        for (size_t k = 0; nChannels == 2 && k + 1 < samples.size(); k += 2) {
            EXPECT_EQ(samples[k], samples[k + 1]) << "frame " << k / 2;
            left.push_back(samples[k]);
        }
        EXPECT_EQ(left.size(), static_cast<size_t>(std::lround(seconds * kRate)));
        return left;
    }
    static CString Note(long long frame, int pitch, long long length)
    {
        return CString((std::to_string(frame) + ":" + std::to_string(pitch) + ":0.8:" + std::to_string(length)).c_str());
    }
    static CString Param(long long frame, int id, double value)
    {
        return CString((std::to_string(frame) + ":" + std::to_string(id) + ":" + std::to_string(value)).c_str());
    }

    TempDir m_dir;
    CString m_plugin;
    int m_nRenders = 0;
};

TEST_F(SynthDemoTest, HostSeesAnInstrumentWithItsKnobsAndSwitch)
{
    const CProcessOutput info =
        RunProcess((BinFolder() / "quarnel-host").c_str(), {m_plugin, "--info"}, "", true, false);
    ASSERT_EQ(0, info.nExitCode) << info.text.GetString();
    const std::string text = info.text.GetString();
    for (const char* line : {"name: Quarnel Synth", "sub-categories: Instrument|Synth", "param 1048576: Cutoff default 0.6",
                             "param 1048577: Resonance default 0.3", "param 1048578: Release default 0.25",
                             "param 1048579: Volume default 0.8", "param 1048580: Square default 0 steps 1"})
        EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in\n" << text;
}

// The host's picture of the editor view is the front panel: the four knobs, each a disc whose
// travel starts lit, and the switch's slot, over the panel's colour.
TEST_F(SynthDemoTest, EditorPictureShowsTheKnobs)
{
    const std::string png = m_dir.file("panel.png");
    const CProcessOutput drawn = RunProcess((BinFolder() / "quarnel-host").c_str(),
                                            {m_plugin, "--frames", "256", "--editor", CString(png.c_str())}, "", true, false);
    ASSERT_EQ(0, drawn.nExitCode) << drawn.text.GetString();
    std::unique_ptr<Gdiplus::Bitmap> pPicture = probe::ReadPng(png);
    ASSERT_NE(pPicture, nullptr);
    const float zoom = static_cast<float>(pPicture->GetWidth()) / kSynthPanelWidth;
    ASSERT_GT(zoom, 1.0f);
    EXPECT_EQ(static_cast<float>(pPicture->GetHeight()), kSynthPanelHeight * zoom);
    auto at = [&](float gx, float gy) {
        return probe::At(*pPicture, static_cast<INT>(gx * zoom), static_cast<INT>(gy * zoom)) & 0xFFFFFFu;
    };
    for (int n = 0; n < kSynthKnobCount; ++n) {
        SCOPED_TRACE(n);
        const Gdiplus::RectF r = SynthKnobRect(n);
        EXPECT_EQ(at(r.X + r.Width / 2, r.Y + r.Height / 2), 0x20262Cu) << "disc";
        // The ring's lower left, where the travel starts.
        EXPECT_EQ(at(r.X + r.Width / 2 - 2.1f, r.Y + r.Height / 2 + 2.1f), 0x40C0FFu) << "lit travel";
        EXPECT_EQ(at(r.X + r.Width / 2, r.Y - 0.5f), 0x30363Cu) << "panel";
    }
    const Gdiplus::RectF s = SynthSwitchRect();
    EXPECT_EQ(at(s.X + s.Width / 2, s.Y + s.Height * 0.75f), 0x20262Cu) << "switch slot";
}

// Eight notes of one octave, started 50 ms apart and held together: each pitch is in the render
// well above the quarter tone beside it (no note's harmonics fall on another's fundamental).
TEST_F(SynthDemoTest, EightOverlappingNotesSoundAsEightVoices)
{
    const int notes[] = {60, 61, 62, 64, 65, 67, 69, 71};
    std::vector<CString> args;
    for (int i = 0; i < 8; ++i)
        args.insert(args.end(), {"--note", Note(2205LL * i, notes[i], 44100)});
    const std::vector<float> left = Render(1.2, args);
    ASSERT_EQ(left.size(), 52920u);
    const size_t from = 22050, n = 13230;   // 0.5 s to 0.8 s: all eight held
    for (int note : notes) {
        const double at = Magnitude(left, NoteHz(note), from, n);
        const double beside = Magnitude(left, NoteHz(note) * std::pow(2.0, 1.0 / 24.0), from, n);
        EXPECT_GT(at, 0.01) << "note " << note;
        EXPECT_GT(at, 6 * beside) << "note " << note;
    }
    for (float v : left)
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1.0f);
}

// A note released at 0.5 s fades with the envelope: the longer the release knob, the more is left
// 0.3 s later; a short release is silent by the end.
TEST_F(SynthDemoTest, ReleasedNoteFadesWithTheReleaseKnob)
{
    const size_t window = 2205;
    double left03[2] = {};
    const double releases[2] = {0.1, 0.6};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(releases[r]);
        const std::vector<float> left = Render(3.0, {"--note", Note(0, 69, 22050), "--param", Param(0, kReleaseId, releases[r])});
        const double held = Rms(left, 17640, window);
        ASSERT_GT(held, 0.02);
        double last = held;
        for (size_t from = 22050 + window; from + window <= 44100; from += window) {
            const double now = Rms(left, from, window);
            EXPECT_LT(now, last) << "at frame " << from;
            last = now;
        }
        left03[r] = Rms(left, 22050 + 13230, window) / held;
        EXPECT_GT(Rms(left, 22050 + window / 2, window), 0.2 * held) << "the release is heard, not cut";
        if (r == 0) {
            EXPECT_LT(Rms(left, 3 * 44100 - window, window), 0.01 * held) << "faded out";
        }
    }
    EXPECT_GT(left03[1], 2 * left03[0]);
}

// Knob changes from the host during a held note: each changes what is heard from the frame given.
TEST_F(SynthDemoTest, KnobAndSwitchChangesAreHeard)
{
    const double hz = NoteHz(57);
    struct SCase {
        const char* pszWhat;
        int id;
        double value;
        double (*pfnMeasure)(const std::vector<float>&, double, size_t, size_t);
        double minRatio, maxRatio;   // measure after / before
    };
    // The fifth harmonic against the fundamental shows the filter; the second shows the wave (a
    // square has none); the level shows the volume (squared).
    auto fifth = [](const std::vector<float>& l, double f, size_t from, size_t n) {
        return Magnitude(l, 5 * f, from, n) / Magnitude(l, f, from, n);
    };
    auto second = [](const std::vector<float>& l, double f, size_t from, size_t n) {
        return Magnitude(l, 2 * f, from, n) / Magnitude(l, f, from, n);
    };
    auto level = [](const std::vector<float>& l, double, size_t from, size_t n) { return Rms(l, from, n); };
    const SCase cases[] = {
        {"cutoff down", kCutoffId, 0.1, fifth, 0.0, 0.3},
        {"square wave", kSquareId, 1.0, second, 0.0, 0.2},
        {"volume halved", kVolumeId, 0.4, level, 0.2, 0.3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const std::vector<float> left =
            Render(1.0, {"--note", Note(0, 57, 44100), "--param", Param(22050, c.id, c.value)});
        const size_t n = 8820;
        const double before = c.pfnMeasure(left, hz, 8820, n), after = c.pfnMeasure(left, hz, 30870, n);
        ASSERT_GT(before, 0.0);
        EXPECT_GE(after / before, c.minRatio);
        EXPECT_LE(after / before, c.maxRatio);
    }
}

} // namespace

// Live playing: a held note reaches the audio device while the host runs (ALSA's file plug-in
// keeps what the device was given); a device that is not there is named in the message.
TEST_F(SynthDemoTest, LivePlayingSendsTheNoteToTheDevice)
{
    const std::string raw = m_dir.file("device.raw"), config = m_dir.file("alsa.conf");
    std::ofstream(config) << "pcm.!default { type file slave.pcm { type null } file \"" << raw
                          << "\" format \"raw\" }\nctl.!default { type hw card 0 }\n";
    const CString host = (BinFolder() / "quarnel-host").c_str();
    const CString env = ("ALSA_CONFIG_PATH=" + config).c_str();
    const struct {
        const char* pszDevice;
        int exitCode;
        const char* pszText;
    } cases[] = {
        {"default", 0, "host: played "},
        {"no such device", 1, "cannot play live: no audio output device named 'no such device' to play to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszDevice);
        const CProcessOutput ran = RunProcess(
            "/usr/bin/env", {env, host, m_plugin, "--play", c.pszDevice, "--seconds", "0.3", "--note", Note(0, 60, 1000000)},
            "", true, false);
        EXPECT_EQ(ran.nExitCode, c.exitCode) << ran.text.GetString();
        EXPECT_NE(std::string(ran.text.GetString()).find(c.pszText), std::string::npos) << ran.text.GetString();
    }
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(std::count_if(bytes.begin(), bytes.end(), [](char b) { return b != 0; }), 10000) << "silence only";
}

