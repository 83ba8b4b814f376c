#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plugin/ProcessCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The test helper is a short script for the installed interpreter, named by its full path.
constexpr const char* kPython = "/usr/bin/python3";

class ProcessCaptureTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kPython))
            GTEST_SKIP() << "no python3 to run as the helper";
    }
    void TearDown() override { SetProcessCapturePump({}); }

    static std::vector<CString> Script(const char* pszCode, std::vector<CString> extra = {})
    {
        std::vector<CString> args{"-c", pszCode};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    TempDir m_dir;
};

} // namespace

TEST_F(ProcessCaptureTest, CapturesBothStreamsAndTheExitCode)
{
    const std::string folder = fs::canonical(m_dir.path()).string();
    const std::string here = fs::current_path().string();
    struct Case {
        const char* pszLabel;
        std::vector<CString> args;
        CString folder;
        std::string text;
        int nExitCode;
    };
    const Case cases[] = {
        {"out, err, exit 3",
         Script("import os, sys\nos.write(1, b'to out\\n')\nos.write(2, b'to err\\n')\nos.write(1, b'out again')\n"
                "sys.exit(3)"),
         "", "to out\nto err\nout again", 3},
        {"arguments arrive unchanged, no shell",
         Script("import sys\nsys.stdout.write('|'.join(sys.argv[1:]))",
                {"two words", "\"double\" 'single'", "a; echo injected", "$HOME `id` *", "", "back\\slash"}),
         "", "two words|\"double\" 'single'|a; echo injected|$HOME `id` *||back\\slash", 0},
        {"input is empty", Script("import sys\nprint(len(sys.stdin.read()))"), "", "0\n", 0},
        {"working folder", Script("import os\nprint(os.getcwd())"), folder.c_str(), folder + "\n", 0},
        {"no working folder keeps ours", Script("import os\nprint(os.getcwd())"), "", here + "\n", 0},
        {"killed by a signal", Script("import os, signal\nos.kill(os.getpid(), signal.SIGKILL)"), "", "", 128 + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        CProcessOutput out = RunProcess(kPython, c.args, c.folder, true, false);
        EXPECT_TRUE(out.bStarted);
        EXPECT_EQ(out.text.str(), c.text);
        EXPECT_EQ(out.nExitCode, c.nExitCode);
        EXPECT_EQ(RunProcessCapture(kPython, c.args, c.folder, true, false).str(), c.text);
    }
}

TEST_F(ProcessCaptureTest, ProgramsThatCannotRunReportIt)
{
    const std::string notExecutable = m_dir.file("plain.txt");
    std::fclose(std::fopen(notExecutable.c_str(), "w"));
    struct Case {
        const char* pszLabel;
        CString program;
        CString folder;
    };
    const Case cases[] = {
        {"missing program", m_dir.file("missing").c_str(), ""},
        {"not executable", notExecutable.c_str(), ""},
        {"no program", "", ""},
        {"bare name, no search path", "python3", ""},
        {"missing working folder", kPython, m_dir.file("no/such/folder").c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        for (bool bWait : {true, false}) {
            CProcessOutput out = RunProcess(c.program, Script("print('ran')"), c.folder, bWait, false);
            EXPECT_FALSE(out.bStarted);
            EXPECT_EQ(out.nExitCode, -1);
            EXPECT_EQ(out.text, "");
        }
    }
}

// Long output arrives whole, read in pieces of at most 100 bytes with the pump after each.
TEST_F(ProcessCaptureTest, ReadsInSmallPiecesAndPumpsWhenAsked)
{
    int nPumped = 0;
    SetProcessCapturePump([&] { ++nPumped; });
    const auto args = Script("import sys\nsys.stdout.write('x' * 50000)\nsys.stdout.flush()");
    for (bool bPump : {false, true}) {
        SCOPED_TRACE(bPump);
        nPumped = 0;
        CProcessOutput out = RunProcess(kPython, args, "", true, bPump);
        EXPECT_EQ(out.text.str(), std::string(50000, 'x'));
        if (bPump) {
            EXPECT_GE(nPumped, 500);
        } else {
            EXPECT_EQ(nPumped, 0);
        }
    }
}

// Without waiting the call returns while the program still runs, and the program's output goes nowhere.
TEST_F(ProcessCaptureTest, WithoutWaitingReturnsAtOnce)
{
    const std::string marker = m_dir.file("done");
    const auto args = Script("import time, sys\nprint('lost')\ntime.sleep(0.3)\nopen(sys.argv[1], 'w').close()",
                             {marker.c_str()});
    const auto start = std::chrono::steady_clock::now();
    CProcessOutput out = RunProcess(kPython, args, "", false, false);
    EXPECT_TRUE(out.bStarted);
    EXPECT_EQ(out.nExitCode, -1);
    EXPECT_EQ(out.text, "");
    EXPECT_FALSE(fs::exists(marker)) << "returned only after the program ended";
    while (!fs::exists(marker) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(marker));
}
