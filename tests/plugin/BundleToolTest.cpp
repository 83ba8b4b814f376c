#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/BundleReader.h"
#include "plugin/TempFolder.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

const std::string kTool = std::string(QUARNEL_BIN_DIR) + "/qn-bundle";

// The tool's exit code, its standard output in *pOut; -1 when it cannot run.
int RunTool(std::vector<std::string> args, const std::string& outPath, std::string* pOut = nullptr)
{
    args.insert(args.begin(), kTool);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int err = posix_spawn(&pid, kTool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (pOut) {
        std::ifstream in(outPath);
        *pOut = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BundleToolTest, WritesListsAndVerifies)
{
    if (!std::filesystem::exists(kTool))
        GTEST_SKIP() << "qn-bundle is not built";
    TempDir dir;
    std::ofstream(dir.file("template"), std::ios::binary) << "TMPL";
    std::ofstream(dir.file("schematic"), std::ios::binary) << "schematic";
    std::ofstream(dir.file("lib.rb"), std::ios::binary) << "puts 1";
    const std::string out = dir.file("stdout");
    const std::string bundle = dir.file("plugin.so");

    struct Case {
        const char* pszWhat;
        std::vector<std::string> args;
        int nExit;
    };
    const Case cases[] = {
        {"no command", {}, 64},
        {"unknown command", {"pack", bundle}, 64},
        {"bad role", {"write", dir.file("template"), bundle, "--entry", "x", "1", "5", dir.file("schematic")}, 64},
        {"bad type", {"write", dir.file("template"), bundle, "--entry", "x", "one", "0", dir.file("schematic")}, 64},
        {"no entries", {"write", dir.file("template"), bundle}, 1},
        {"missing data file", {"write", dir.file("template"), bundle, "--entry", "x", "1", "0", dir.file("nope")}, 2},
        {"missing template", {"write", dir.file("nope"), bundle, "--entry", "x", "1", "0", dir.file("schematic")}, 2},
        {"list a plain file", {"list", dir.file("template")}, 1},
        {"verify a plain file", {"verify", dir.file("template")}, 1},
        {"write",
         {"write", dir.file("template"), bundle, "--entry", "mod.qns", "1", "0", dir.file("schematic"), "--entry",
          "RubyInc\\lib.rb", "0", "3", dir.file("lib.rb")},
         0},
        {"verify", {"verify", bundle}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunTool(c.args, out), c.nExit) << c.pszWhat;

    std::string listing;
    ASSERT_EQ(RunTool({"list", bundle}, out, &listing), 0);
    EXPECT_NE(listing.find("1 0 0 9 "), std::string::npos) << listing;
    EXPECT_NE(listing.find("0 3 9 6 "), std::string::npos) << listing;
    EXPECT_NE(listing.find("RubyInc\\lib.rb"), std::string::npos) << listing;

    CTempFolder folder;
    ASSERT_TRUE(folder.Create());
    CBundleContents contents;
    ReadBundleFile(bundle.c_str(), folder.GetPath(), contents);
    EXPECT_EQ(std::string(contents.m_schematic.begin(), contents.m_schematic.end()), "schematic");
    EXPECT_TRUE(std::filesystem::exists(std::string(folder.GetPath().GetString()) + "/RubyInc/lib.rb"));
}

} // namespace
