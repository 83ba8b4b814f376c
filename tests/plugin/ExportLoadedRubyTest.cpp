// The loaded-files-only mode of the Ruby library entries, over an interpreter double that runs
// the work item on a thread of its own and answers the two globals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/Synth.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/BundleWriter.h"
#include "plugin/Export.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "tests/support/TempDir.h"

namespace {

std::map<std::string, std::vector<CString>> g_globals;
std::vector<std::string> g_items;
bool g_bRuns = true;

bool RunOnOwnThread(const char* pszName, const std::function<void()>& work)
{
    g_items.push_back(pszName);
    if (!g_bRuns)
        return false;
    std::thread thread(work);
    thread.join();
    return true;
}

void ReadGlobal(const char* pszGlobal, std::vector<CString>& out)
{
    out = g_globals[pszGlobal];
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> EntryNames(const CBundleWriter& writer)
{
    std::vector<std::string> names;
    for (const CBundleEntry& e : writer.GetEntries())
        names.push_back(e.m_name.GetString());
    return names;
}

class ExportLoadedRubyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_globals.clear();
        g_items.clear();
        g_bRuns = true;
        SetRubyWorkItemRunner(&RunOnOwnThread);
        SetRubyGlobalStringsReader(&ReadGlobal);
        m_app = m_dir.file("app");
        WriteBytes(m_app + "/RubyInc/json/common.rb", "1");
        WriteBytes(m_app + "/RubyInc/json/upper.RB", "2");
        WriteBytes(m_app + "/RubyInc/json/ext.so", "3");
        WriteBytes(m_app + "/RubyInc/set.rb", "4");
        WriteBytes(m_app + "/elsewhere/own.rb", "5");
        WriteBytes(m_app + "/cert.pem", "c");
        ClearDebugOutput();
    }
    void TearDown() override
    {
        SetRubyWorkItemRunner(nullptr);
        SetRubyGlobalStringsReader(nullptr);
    }
    TempDir m_dir;
    std::string m_app;
};

}  // namespace

TEST_F(ExportLoadedRubyTest, FeaturesAreNamedAfterTheirLoadPathFolder)
{
    const std::string inc = m_app + "/RubyInc";
    g_globals["$LOAD_PATH"] = {(inc + "/json").c_str(), inc.c_str()};
    g_globals["$LOADED_FEATURES"] = {
        (inc + "/json/common.rb").c_str(),   // under both: the first load-path entry wins
        (inc + "/set.rb").c_str(),
        (inc + "/json/upper.RB").c_str(),    // ".RB" counts
        (inc + "/json/ext.so").c_str(),      // never
        (m_app + "/elsewhere/own.rb").c_str(),  // under no load-path folder
        (inc + "/gone.rb").c_str(),          // no such file
        "enumerator.so",
    };
    CBundleWriter writer("", "");
    AddRubyLibraryEntries(writer, m_app.c_str(), true, true);
    EXPECT_EQ(g_items, std::vector<std::string>{"GetLoadedLibs"});
    EXPECT_EQ(EntryNames(writer), (std::vector<std::string>{"common.rb", "set.rb", "upper.RB", "cert.pem"}));

    // With the RubyInc folder alone on the load path, the folder inside stays in the name.
    g_globals["$LOAD_PATH"] = {(inc + "/").c_str()};
    g_globals["$LOADED_FEATURES"] = {(inc + "/json/common.rb").c_str()};
    CBundleWriter second("", "");
    AddRubyLibraryEntries(second, m_app.c_str(), true, true);
    EXPECT_EQ(EntryNames(second), (std::vector<std::string>{"json\\common.rb", "cert.pem"}));
    ASSERT_FALSE(second.GetEntries().empty());
    EXPECT_EQ(second.GetEntries()[0].m_type, BundleType::File);
    EXPECT_EQ(second.GetEntries()[0].m_role, BundleRole::Library);
}

TEST_F(ExportLoadedRubyTest, UnsafeNamesAndAnIdleInterpreterAddOnlyTheCertificate)
{
    const std::string inc = m_app + "/RubyInc";
    // A feature that climbs out of its load-path folder through ".." is not named after it.
    g_globals["$LOAD_PATH"] = {inc.c_str()};
    g_globals["$LOADED_FEATURES"] = {(inc + "/../elsewhere/own.rb").c_str()};
    CBundleWriter writer("", "");
    AddRubyLibraryEntries(writer, m_app.c_str(), true, true);
    EXPECT_EQ(EntryNames(writer), std::vector<std::string>{"cert.pem"});

    g_bRuns = false;
    g_globals["$LOAD_PATH"] = {inc.c_str()};
    g_globals["$LOADED_FEATURES"] = {(inc + "/set.rb").c_str()};
    CBundleWriter idle("", "");
    AddRubyLibraryEntries(idle, m_app.c_str(), true, true);
    EXPECT_EQ(EntryNames(idle), std::vector<std::string>{"cert.pem"});
}

TEST_F(ExportLoadedRubyTest, SdkModuleNamesThatAreNoFileNamesAreLeftOut)
{
    const std::string mods = m_dir.file("mods");
    WriteBytes(mods + "/Osc.qn64", "o");
    WriteBytes(mods + "/sub/x.qn64", "x");
    const CString osc((mods + "/Osc.qn64").c_str());
    CBundleWriter writer("", "");
    AddSdkModuleFileEntries(writer, {{"../sub/x", osc, 0}, {"a\\b", osc, 0}, {"Osc", osc, 0}}, true);
    EXPECT_EQ(EntryNames(writer), std::vector<std::string>{"Osc.qn64"});
    EXPECT_TRUE(TakeMessageBoxes().empty());
    std::string debug;
    for (const CString& line : TakeDebugOutput())
        debug += line.GetString();
    EXPECT_NE(debug.find("SDK module left out: ../sub/x"), std::string::npos) << debug;
}

TEST_F(ExportLoadedRubyTest, ExportedBundleHoldsSchematicThenRubyFilesThenCertificate)
{
    const std::string inc = m_app + "/RubyInc";
    g_globals["$LOAD_PATH"] = {inc.c_str()};
    g_globals["$LOADED_FEATURES"] = {(inc + "/set.rb").c_str()};
    // The certificate and Ruby files come from the application folder of the editor.
    const int savedMode = GetRunMode();
    SetRunMode(kRunModeEditor);
    SetAppFolderForTests(m_app.c_str());
    CSynth synth;
    CInstCustom top(0, nullptr, nullptr, &synth);
    std::unique_ptr<CInst> pModule(CreateInstById(1, &top, nullptr));
    const std::string templ = m_dir.file("vst3_64.dll");
    WriteBytes(templ, "TEMPLATE");
    CExportVst3Settings record;
    record.m_pluginName = "Ruby";
    record.m_nRubyLibraries = 17;
    record.m_folder = m_dir.file("out").c_str();
    const CString destination = record.GetTargetPath(" (64)");
    const bool bMade = ExportVst3FromTemplate(static_cast<CInstCustom*>(pModule.get()), templ.c_str(), destination,
                                              record, true);
    SetAppFolderForTests(CString());
    SetRunMode(savedMode);
    ASSERT_TRUE(bMade);
    const std::string binary = GetVst3BundleBinaryPath(destination).GetString();
    const int fd = open(binary.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    UINT64 start = 0;
    const std::vector<CBundleRecord> records =
        ReadBundleDirectory(fd, static_cast<UINT64>(std::filesystem::file_size(binary)), start);
    close(fd);
    std::vector<std::string> names;
    for (const CBundleRecord& r : records)
        names.push_back(r.m_name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"mod.qns", "set.rb", "cert.pem"}));
}
