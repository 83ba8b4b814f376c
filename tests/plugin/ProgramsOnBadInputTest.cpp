// The programs of build/bin on bad command lines and bad files: each ends with a message and a
// non-zero exit within seconds, never with a signal or a hang; --help prints the usage and exits 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct SCase {
    const char* program;
    std::vector<std::string> args;
    int exitCode;
    const char* text;   // in the output
};

class ProgramsOnBadInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* p : {"quarnel-host", "qn-demo", "qn-bundle", "qn-mkplugin", "qn-system-modules", "vst3_64.dll", "exe_64.dll"})
            if (!fs::exists(BinFolder() / p))
                GTEST_SKIP() << p << " is not built";
        // The demo plug-in's shared object as a bare file, and copies cut inside its ELF image and
        // inside its bundle.
        const SRun made = RunIn(m_dir.path(), "qn-demo", {"made"});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const std::string path = m_dir.file("made/Quarnel Demo.vst3/Contents/x86_64-linux/Quarnel Demo.so");
        fs::copy_file(path, m_dir.file("demo.vst3"));
        const std::string bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), 200000u);
        WriteFile(m_dir.file("cut-image.vst3"), bytes.substr(0, 100000));
        WriteFile(m_dir.file("cut-bundle.vst3"), bytes.substr(0, bytes.size() - 100));
        WriteFile(m_dir.file("text.txt"), "not a plug-in\n");
        // A shared object of ours that is no plug-in template: it exports none of the entry points.
        fs::copy_file(BinFolder() / "exe_64.dll", m_dir.file("program.dll"));
        fs::create_directory(m_dir.file("folder"));
        // A plug-in rendered once, as input for a plug-in of an empty module, which takes none.
        ASSERT_EQ(RunIn(m_dir.path(), "quarnel-host", {"demo.vst3", "--frames", "64", "--out", "in.wav"}).exitCode, 0);
        ASSERT_EQ(RunIn(m_dir.path(), "qn-mkplugin", {"empty.vst3"}).exitCode, 0);
    }

    void RunCases(const std::vector<SCase>& cases)
    {
        for (const SCase& c : cases) {
            std::string line = c.program;
            for (const std::string& a : c.args)
                line += " " + a;
            SCOPED_TRACE(line);
            const SRun r = RunIn(m_dir.path(), c.program, c.args);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
            EXPECT_NE(r.out.find(c.text), std::string::npos) << "no '" << c.text << "' in\n" << r.out;
        }
    }

    TempDir m_dir;
};

TEST_F(ProgramsOnBadInputTest, HostRefusesBadNumbersAndFiles)
{
    RunCases({
        {"quarnel-host", {"--help"}, 0, "usage: quarnel-host"},
        {"quarnel-host", {}, 1, "no plug-in file given"},
        {"quarnel-host", {"demo.vst3", "--frames", "99999999999"}, 1, "more than 3600 seconds"},
        {"quarnel-host", {"demo.vst3", "--frames", "-5"}, 1, "--frames takes"},
        {"quarnel-host", {"demo.vst3", "--frames", "12x"}, 1, "--frames takes"},
        {"quarnel-host", {"demo.vst3", "--seconds", "1e9"}, 1, "--seconds takes"},
        {"quarnel-host", {"demo.vst3", "--seconds", "nan"}, 1, "--seconds takes"},
        {"quarnel-host", {"demo.vst3", "--seconds", "-1"}, 1, "--seconds takes"},
        {"quarnel-host", {"demo.vst3", "--frames", "10", "--seconds", "1"}, 1, "not both"},
        {"quarnel-host", {"demo.vst3", "--rate", "1e12"}, 1, "--rate takes"},
        {"quarnel-host", {"demo.vst3", "--rate", "nan"}, 1, "--rate takes"},
        {"quarnel-host", {"demo.vst3", "--rate", "inf"}, 1, "--rate takes"},
        {"quarnel-host", {"demo.vst3", "--rate", "0"}, 1, "--rate takes"},
        {"quarnel-host", {"demo.vst3", "--block", "0"}, 1, "--block takes"},
        {"quarnel-host", {"demo.vst3", "--block", "1000000"}, 1, "--block takes"},
        {"quarnel-host", {"demo.vst3", "--note", "0:60:100"}, 1, "bad note"},
        {"quarnel-host", {"demo.vst3", "--note", "0:128:1"}, 1, "bad note"},
        {"quarnel-host", {"demo.vst3", "--note", "-1:60:1"}, 1, "bad note"},
        {"quarnel-host", {"demo.vst3", "--param", "0:1048576:2"}, 1, "bad parameter change"},
        {"quarnel-host", {"demo.vst3", "--param", "0:x:0.5"}, 1, "bad parameter change"},
        {"quarnel-host", {"demo.vst3", "--frames"}, 1, "--frames needs a value"},
        {"quarnel-host", {"demo.vst3", "--bogus"}, 1, "unknown option --bogus"},
        {"quarnel-host", {"demo.vst3", "other.vst3"}, 1, "one plug-in file only"},
        {"quarnel-host", {"missing.vst3"}, 1, "cannot load missing.vst3: no such file"},
        {"quarnel-host", {"folder"}, 1, "folder/Contents/x86_64-linux/folder.so: no such file"},
        {"quarnel-host", {"text.txt"}, 1, "File corrupted!"},
        {"quarnel-host", {"cut-image.vst3", "--frames", "10"}, 1, "File corrupted!"},
        {"quarnel-host", {"cut-bundle.vst3", "--frames", "10"}, 2, "File corrupted!"},
        {"quarnel-host", {"demo.vst3", "--in", "missing.wav"}, 1, "cannot read input missing.wav"},
        {"quarnel-host", {"demo.vst3", "--in", "text.txt"}, 1, "cannot read text.txt"},
        {"quarnel-host", {"empty.vst3", "--in", "in.wav", "--out", "out.wav"}, 1, "no audio input"},
        {"quarnel-host", {"demo.vst3", "--state-in", "folder"}, 1, "not a regular file"},
        // A bare name is the file in the current folder, not one on the library search path.
        {"quarnel-host", {"demo.vst3", "--frames", "100", "--out", "bare.wav"}, 0, "rendered 100 frames"},
        {"quarnel-host", {"made/Quarnel Demo.vst3", "--frames", "100"}, 0, "rendered 100 frames"},
    });
    // A bundle folder by its bare name.
    const SRun bundle = RunIn(m_dir.path() / "made", "quarnel-host", {"Quarnel Demo.vst3", "--frames", "100"});
    EXPECT_EQ(bundle.exitCode, 0) << bundle.out;
}

TEST_F(ProgramsOnBadInputTest, ToolsRefuseBadArgumentsAndFiles)
{
    RunCases({
        {"qn-demo", {"--help"}, 0, "usage: qn-demo"},
        {"qn-demo", {}, 64, "usage: qn-demo"},
        {"qn-demo", {"-x"}, 64, "unknown option -x"},
        {"qn-demo", {"text.txt"}, 1, "is not a folder"},
        {"qn-demo", {"out", "missing.dll"}, 1, "No such file"},
        {"qn-demo", {"out", "folder"}, 1, "is not a plug-in template"},
        {"qn-demo", {"out", "text.txt"}, 1, "is not a plug-in template"},
        {"qn-system-modules", {"--help"}, 0, "usage: qn-system-modules"},
        {"qn-system-modules", {}, 64, "usage: qn-system-modules"},
        {"qn-system-modules", {"-x"}, 64, "usage: qn-system-modules"},
        {"qn-system-modules", {"text.txt"}, 1, "is not a folder"},
        {"qn-demo", {"out", "cut-image.vst3"}, 1, "cut short"},
        {"qn-demo", {"out", "program.dll"}, 1, "does not export ModuleEntry, ModuleExit, GetPluginFactory"},
        {"qn-bundle", {"--help"}, 0, "usage: qn-bundle"},
        {"qn-bundle", {"list", "folder"}, 1, "not a regular file"},
        {"qn-bundle", {"verify", "folder"}, 1, "not a regular file"},
        {"qn-bundle", {"list", "missing"}, 1, "cannot open missing"},
        {"qn-bundle", {"list", "text.txt"}, 1, "holds no bundle"},
        {"qn-bundle", {"verify", "text.txt"}, 1, "holds no bundle"},
        {"qn-bundle", {"verify", "cut-bundle.vst3"}, 1, "holds no bundle"},
        {"qn-bundle", {"write", "folder", "x", "--entry", "a", "1", "0", "text.txt"}, 2, "not a regular file"},
        {"qn-mkplugin", {"--help"}, 0, "usage: qn-mkplugin"},
        {"qn-mkplugin", {"folder"}, 1, "it is a folder"},
        {"qn-mkplugin", {"nowhere/x.vst3"}, 1, "no such folder"},
        {"qn-mkplugin", {"x.vst3", "--template", "text.txt"}, 1, "is not a plug-in template"},
        {"qn-mkplugin", {"x.vst3", "--template", "program.dll"}, 1, "does not export"},
        {"qn-mkplugin", {"x.vst3", "--version", "-1"}, 64, "bad option or value"},
    });
    EXPECT_FALSE(fs::exists(m_dir.file("--help"))) << "qn-demo --help made a folder";
}

} // namespace
