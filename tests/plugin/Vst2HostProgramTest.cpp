// quarnel-host run on an exported VST 2 plug-in, as on a VST 3 one: the same commands, the state as
// the plug-in's bank chunk, the editor through a window on the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/InstCustom.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/DemoSchematics.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "tests/support/RunModeScope.h"
#include "tests/support/TempDir.h"
#include "HostRun.h"
#include "WavFile.h"

// Xlib last: its macros would clash with the names above.
#include "tests/support/Xvfb.h"
#undef None
#undef Status

namespace {

std::filesystem::path BinFolder() { return std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path(); }


std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double LeftRms(const std::string& wav)
{
    int nChannels = 0;
    const std::vector<float> samples = ReadFloatWav(wav, nChannels);
    double sum = 0;
    for (size_t k = 0; nChannels == 2 && k < samples.size(); k += 2)
        sum += static_cast<double>(samples[k]) * samples[k];
    return samples.empty() ? 0.0 : std::sqrt(sum / (static_cast<double>(samples.size()) / 2));
}

class Vst2HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(BinFolder() / "vst2_64.dll") || !std::filesystem::exists(BinFolder() / "quarnel-host"))
            GTEST_SKIP() << "the VST 2 template or the host is not built";
        TakeMessageBoxes();
        InstallModuleSeams();
        EnsureModuleIoSymbols();
        ASSERT_EQ(BuildSynthDemo(m_document.GetRoot()), "");
        CExportVst2Settings record(true);
        record.m_pluginName = "Test Synth";
        record.m_vendor = "Maker";
        record.m_pluginId = "QnTs";
        record.m_nVersion = 7;
        record.m_nExportType = 1;
        record.m_nRubyLibraries = 0;
        record.m_folder = CString(m_dir.file("out").c_str());
        CRunModeScope mode(kRunModeEditor);
        const CString destination = record.GetTargetPath(" (64)");
        ASSERT_TRUE(ExportVst2(m_document.GetRoot(), destination, record, true));
        m_plugin = "'" + std::string(destination.GetString()) + "'";
    }

    TempDir m_dir;
    CSchematicDocument m_document;
    std::string m_plugin;
};

TEST_F(Vst2HostProgramTest, CommandsWorkAsForVst3)
{
    const std::string silent = m_dir.file("silent.wav"), note = m_dir.file("note.wav");
    const std::string state = m_dir.file("state.bin"), back = m_dir.file("back.bin"), fresh = m_dir.file("fresh.bin");
    const std::string broken = m_dir.file("broken.bin");
    std::ofstream(broken) << "not a bank";
    // ALSA's file plug-in keeps what the live player gave the device.
    const std::string raw = m_dir.file("device.raw"), config = m_dir.file("alsa.conf");
    std::ofstream(config) << "pcm.!default { type file slave.pcm { type null } file \"" << raw
                          << "\" format \"raw\" }\nctl.!default { type hw card 0 }\n";
    const struct {
        const char* pszWhat;
        std::string args;
        int exitCode;
        std::vector<std::string> lines;
        std::string env;
    } cases[] = {
        {"info", m_plugin + " --info", 0,
         {"effect: Test Synth", "vendor: Maker", "version: 7", "unique id: 516E5473", "category: synth", "inputs: 0",
          "outputs: 2", "parameters: 5", "param 1: Resonance", "param 3: Volume", "param 4: Square value 0 switch",
          "programs: 1", "program 0: Program 1"}, ""},
        {"silence", m_plugin + " --frames 8192 --block 256 --out '" + silent + "'", 0,
         {"rendered 8192 frames, 2 channels at 44100 Hz in blocks of 256 to " + silent}, ""},
        {"a note", m_plugin + " --frames 8192 --block 100 --note 300:60:0.8 --out '" + note + "'", 0, {"rendered 8192 frames"}, ""},
        {"state after a change", m_plugin + " --frames 256 --param 0:3:0.25 --state-out '" + state + "'", 0,
         {"host: getState ok"}, ""},
        {"state back", m_plugin + " --frames 16 --state-in '" + state + "' --state-out '" + back + "'", 0,
         {"host: setState ok", "host: getState ok"}, ""},
        {"fresh state", m_plugin + " --frames 16 --state-out '" + fresh + "'", 0, {"host: getState ok"}, ""},
        {"broken state", m_plugin + " --frames 16 --state-in '" + broken + "'", 1, {"host: setState refused"}, ""},
        {"no display for the editor", m_plugin + " --editor '" + m_dir.file("e.png") + "'", 1,
         {"drawing this plug-in's editor needs an X display"}, "DISPLAY="},
        {"live", m_plugin + " --play default --seconds 0.3 --note 0:60:1:1000000", 0, {"host: played "},
         "ALSA_CONFIG_PATH='" + config + "'"},
        {"bare template", "'" + (BinFolder() / "vst2_64.dll").string() + "' --info", 3, {"made no instance"}, ""},
        {"a library of neither kind", "/usr/lib/x86_64-linux-gnu/libz.so.1 --info", 1,
         {"neither a VST 3 module nor a VST 2 plug-in"}, ""},
        {"validation", m_plugin + " --validate", 1, {"--validate checks VST 3 modules;", "is a VST 2 plug-in"}, ""},
    };
    for (const auto& c : cases) {
        SHostRun r = RunHost(c.args, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.pszWhat << "\n" << r.out;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.out.find(line), std::string::npos) << c.pszWhat << ": no '" << line << "' in\n" << r.out;
    }
    EXPECT_EQ(LeftRms(silent), 0.0);
    EXPECT_GT(LeftRms(note), 0.001) << "the note reached the plug-in";
    EXPECT_FALSE(ReadBytes(state).empty());
    EXPECT_EQ(ReadBytes(back), ReadBytes(state)) << "the bank read back is the bank written";
    EXPECT_NE(ReadBytes(fresh), ReadBytes(state)) << "the change is in the bank";
    const std::string played = ReadBytes(raw);
    EXPECT_GT(std::count_if(played.begin(), played.end(), [](char b) { return b != 0; }), 10000) << "silence only";
}

// With a display the editor's picture is read from a window it is shown in, and --editor-window
// shows it for the time given.
TEST_F(Vst2HostProgramTest, EditorIsDrawnAndShownOnTheDisplay)
{
    CXvfb xvfb;
    if (!xvfb.Get())
        GTEST_SKIP() << "Xvfb did not start";
    const std::string env = "DISPLAY=" + xvfb.Name();
    const std::string png = m_dir.file("editor.png");
    SHostRun r = RunHost(m_plugin + " --editor '" + png + "'", env);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string bytes = ReadBytes(png);
    std::unique_ptr<Gdiplus::Bitmap> pPicture(Gdiplus::Bitmap::FromMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(pPicture->GetLastStatus(), Gdiplus::Ok);
    ASSERT_GT(pPicture->GetWidth(), 0u);
    const float zoom = static_cast<float>(pPicture->GetWidth()) / kSynthPanelWidth;
    EXPECT_NEAR(pPicture->GetHeight(), kSynthPanelHeight * zoom, 1.0);
    // A knob's face over the panel's colour, as the panel paints them.
    const Gdiplus::RectF knob = SynthKnobRect(0);
    const auto at = [&](float gx, float gy) {
        Gdiplus::Color c;
        pPicture->GetPixel(static_cast<int>(gx * zoom), static_cast<int>(gy * zoom), &c);
        return c.GetValue() & 0xFFFFFFu;
    };
    EXPECT_EQ(at(knob.X + knob.Width / 2, knob.Y + knob.Height / 2), 0x20262Cu);
    EXPECT_EQ(at(knob.X + knob.Width / 2, knob.Y - 0.5f), 0x30363Cu);

    r = RunHost(m_plugin + " --frames 0 --editor-window 0.5", env);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("host: editor window 0x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("shown for the time given"), std::string::npos) << r.out;
}

} // namespace
