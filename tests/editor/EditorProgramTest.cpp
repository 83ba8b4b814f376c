// The editor application as a program, headless: the demo schematic opened from the command line,
// exported both ways and pictured; the exported program plays the demo's notes; bad command lines
// and files end it with a message and a non-zero exit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plugin/BundleReader.h"
#include "plugin/DemoSchematics.h"
#include "plugin/Export.h"
#include "plugin/ProcessCapture.h"
#include "tests/plugin/WavFile.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

fs::path BinFolder() { return fs::path(GetOwnBinaryPath().GetString()).parent_path(); }

CProcessOutput RunProgram(const fs::path& program, const std::vector<CString>& args)
{
    return RunProcess(program.c_str(), args, "", true, false);
}

// How many pixels of the rectangle differ between the two pictures by more than a little.
int ChangedPixels(const Gdiplus::Bitmap& a, const Gdiplus::Bitmap& b, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!probe::Near(probe::At(a, x, y), probe::At(b, x, y), 8))
                ++n;
    return n;
}

class EditorProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"quarnel", "qn-demo", "exe_64.dll", "vst3_64.dll"})
            if (!fs::exists(BinFolder() / name))
                GTEST_SKIP() << name << " not built";
        const CProcessOutput made = RunProgram(BinFolder() / "qn-demo", {m_dir.file("examples").c_str()});
        ASSERT_EQ(made.nExitCode, 0) << made.text.GetString();
        m_demo = m_dir.file("examples/demo.qnm");
        ASSERT_TRUE(fs::exists(m_demo));
    }
    TempDir m_dir;
    std::string m_demo;
};

TEST_F(EditorProgramTest, DemoIsExportedBothWaysPicturedAndPlaysAsAProgram)
{
    const std::string shot = m_dir.file("editor.png"), empty = m_dir.file("empty.png");
    const std::string plugins = m_dir.file("plug-ins"), program = m_dir.file("demo-program");
    const CProcessOutput ran = RunProgram(BinFolder() / "quarnel", {m_demo.c_str(), "--headless", "--screenshot", shot.c_str(),
                                                             "--export-vst3", plugins.c_str(), "--export-exe",
                                                             program.c_str()});
    ASSERT_EQ(ran.nExitCode, 0) << ran.text.GetString();
    // The dialog's starting values: the records the demo keeps, the 64-bit variant; the end of the
    // export says where it went.
    const std::string plugin = plugins + "/Quarnel Demo (64).vst3";
    EXPECT_TRUE(fs::is_regular_file(plugin + "/Contents/x86_64-linux/Quarnel Demo (64).so")) << ran.text.GetString();
    EXPECT_NE(std::string(ran.text.GetString()).find(plugin), std::string::npos) << ran.text.GetString();
    struct stat st {};
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);

    // Against a new schematic's picture: the demo's components fill the top of the window, the
    // grid alone lies below the preset manager (the panel's parts are further down, out of view).
    const CProcessOutput blank = RunProgram(BinFolder() / "quarnel", {"--headless", "--screenshot", empty.c_str()});
    ASSERT_EQ(blank.nExitCode, 0) << blank.text.GetString();
    std::unique_ptr<Gdiplus::Bitmap> pShot = probe::ReadPng(shot), pEmpty = probe::ReadPng(empty);
    ASSERT_TRUE(pShot && pEmpty);
    ASSERT_EQ(pShot->GetWidth(), pEmpty->GetWidth());
    ASSERT_EQ(pShot->GetHeight(), pEmpty->GetHeight());
    EXPECT_GT(ChangedPixels(*pShot, *pEmpty, 40, 80, 640, 240), 20000) << "the components";
    EXPECT_EQ(ChangedPixels(*pShot, *pEmpty, 280, 520, 480, 690), 0) << "empty grid";

    // The program plays the four notes of the demo's tone sequence, a quarter second each.
    const std::string wav = m_dir.file("demo-program.wav"), panel = m_dir.file("demo-program.png");
    const CProcessOutput played =
        RunProgram(program, {"--headless", "--seconds", "1", "--wav", wav.c_str(), "--screenshot", panel.c_str()});
    ASSERT_EQ(played.nExitCode, 0) << played.text.GetString();
    int nChannels = 0;
    const std::vector<float> samples = ReadFloatWav(wav, nChannels);
    ASSERT_EQ(nChannels, 2);
    ASSERT_EQ(samples.size(), 2u * 44100u);
    const double expected[] = {330, 440, 495, 660};
    for (int note = 0; note < 4; ++note) {
        int crossings = 0;
        for (int k = note * 11025 + 1; k < (note + 1) * 11025 - 1; ++k)
            if (samples[2 * (k - 1)] < 0 && samples[2 * k] >= 0)
                ++crossings;
        EXPECT_NEAR(expected[note] / 4, crossings, 2) << "note " << note;
    }
    // Its window is the demo's front panel: the two knobs over the panel's colour.
    std::unique_ptr<Gdiplus::Bitmap> pPanel = probe::ReadPng(panel);
    ASSERT_NE(pPanel, nullptr);
    const float zoom = static_cast<float>(pPanel->GetWidth()) / kTonePanelWidth;
    EXPECT_EQ(static_cast<float>(pPanel->GetHeight()), kSynthPanelHeight * zoom);
    for (int n = 0; n < 2; ++n) {
        const Gdiplus::RectF r = SynthKnobRect(n);
        const auto at = [&](float gx, float gy) {
            return probe::At(*pPanel, static_cast<INT>(gx * zoom), static_cast<INT>(gy * zoom)) & 0xFFFFFFu;
        };
        EXPECT_EQ(at(r.X + r.Width / 2, r.Y + r.Height / 2), 0x20262Cu) << "knob " << n;
        EXPECT_EQ(at(r.X + r.Width / 2 - 2.1f, r.Y + r.Height / 2 + 2.1f), 0x40C0FFu) << "knob " << n << ", lit travel";
        EXPECT_EQ(at(r.X + r.Width / 2, r.Y - 0.5f), 0x30363Cu) << "panel";
    }
}

TEST_F(EditorProgramTest, BadCommandLinesAndFilesEndWithAMessage)
{
    const std::string damaged = m_dir.file("damaged.qnm");
    std::ofstream(damaged, std::ios::binary) << "not a schematic";
    struct SCase {
        const char* pszWhat;
        std::vector<CString> args;
        int exitCode;
        const char* pszText;
    };
    const SCase cases[] = {
        {"help", {"--help"}, 0, "usage: quarnel"},
        {"unknown option", {"--frobnicate"}, 2, "unknown option --frobnicate"},
        {"missing file", {m_dir.file("none.qnm").c_str(), "--headless"}, 1, "Could not open"},
        {"damaged file", {damaged.c_str(), "--headless"}, 1, "Could not open"},
        {"export without a place", {m_demo.c_str(), "--headless", "--export-exe", m_dir.file("no/such/folder/p").c_str()},
         1, "Couldn't create Executable!"},
        {"plug-in into a file", {m_demo.c_str(), "--headless", "--export-vst3", damaged.c_str()}, 1, "Couldn't create the VST3 plug-in!"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const CProcessOutput ran = RunProgram(BinFolder() / "quarnel", c.args);
        EXPECT_EQ(ran.nExitCode, c.exitCode);
        EXPECT_NE(std::string(ran.text.GetString()).find(c.pszText), std::string::npos) << ran.text.GetString();
    }
}

// The command line's VST 2 export: the plug-in file in the folder named, under the name and with
// the settings the export dialog starts from; a folder that cannot be made gives the export's
// message and a non-zero exit.
TEST_F(EditorProgramTest, Vst2ExportWritesThePluginIntoTheFolderNamed)
{
    if (!fs::exists(BinFolder() / "vst2_64.dll"))
        GTEST_SKIP() << "vst2_64.dll not built";
    const std::string folder = m_dir.file("vst");
    const CProcessOutput ran =
        RunProgram(BinFolder() / "quarnel", {m_demo.c_str(), "--headless", "--export-vst2", folder.c_str()});
    ASSERT_EQ(ran.nExitCode, 0) << ran.text.GetString();
    const std::string plugin = folder + "/Quarnel Demo (64).so";
    ASSERT_TRUE(fs::is_regular_file(plugin));
    std::string reason;
    EXPECT_TRUE(CheckVst2Template(plugin.c_str(), &reason)) << reason;

    std::ofstream(m_dir.file("a file")) << "in the way";
    const CProcessOutput failed = RunProgram(
        BinFolder() / "quarnel", {m_demo.c_str(), "--headless", "--export-vst2", m_dir.file("a file/vst").c_str()});
    EXPECT_EQ(failed.nExitCode, 1);
    EXPECT_NE(std::string(failed.text.GetString()).find("Couldn't create the VST plug-in!"), std::string::npos)
        << failed.text.GetString();
}

} // namespace
