// An exported plug-in file loaded as a host loads it: the template shared object plus the bundle
// the export appended, opened with dlopen and driven through its three entry points.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/Synth.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/TempFolder.h"
#include "plugin/Vst3App.h"
#include "tests/support/TempDir.h"

namespace {

std::string TemplatePath()
{
    return (std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path() / "vst3_64.dll").string();
}

class Vst3PluginFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(TemplatePath()))
            GTEST_SKIP() << "the plug-in template is not built";
        TakeMessageBoxes();
        m_pModule.reset(CreateInstById(1, &m_top, nullptr));
        m_record.m_pluginName = "Test Synth";
        m_record.m_vendor = "Maker";
        m_record.m_email = "mail@maker.test";
        m_record.m_url = "https://maker.test";
        m_record.m_nVersion = 7;
        m_record.m_nExportType = 24;
        m_record.m_nRubyLibraries = 0;
        m_record.m_folder = CString(m_dir.file("out").c_str());
        for (int i = 0; i < 16; ++i)
            reinterpret_cast<BYTE*>(&m_record.m_classId)[i] = static_cast<BYTE>(0xA0 + i);
    }
    // Through the editor's export: the template of the application folder, the 64-bit target.
    std::string Export()
    {
        const int mode = GetRunMode();
        SetRunMode(0);
        const CString destination = m_record.GetTargetPath(" (64)");
        EXPECT_TRUE(ExportVst3(static_cast<CInstCustom*>(m_pModule.get()), destination, m_record, true));
        SetRunMode(mode);
        return destination.GetString();
    }

    TempDir m_dir;
    CSynth m_synth;
    CInstCustom m_top{0, nullptr, nullptr, &m_synth};
    std::unique_ptr<CInst> m_pModule;
    CExportVst3Settings m_record;
};

struct SEntryPoints {
    void* pLib = nullptr;
    PFN_InitDll pfnInit = nullptr;
    PFN_ExitDll pfnExit = nullptr;
    PFN_GetPluginFactory pfnFactory = nullptr;
};

SEntryPoints Open(const std::string& path)
{
    SEntryPoints e;
    e.pLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (e.pLib) {
        e.pfnInit = reinterpret_cast<PFN_InitDll>(dlsym(e.pLib, "InitDll"));
        e.pfnExit = reinterpret_cast<PFN_ExitDll>(dlsym(e.pLib, "ExitDll"));
        e.pfnFactory = reinterpret_cast<PFN_GetPluginFactory>(dlsym(e.pLib, "GetPluginFactory"));
    }
    return e;
}

TEST_F(Vst3PluginFileTest, ExportedFileDescribesItsClassOverTwoStartUps)
{
    SEntryPoints e = Open(Export());
    ASSERT_NE(e.pLib, nullptr) << dlerror();
    ASSERT_TRUE(e.pfnInit && e.pfnExit && e.pfnFactory);
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(e.pfnInit()) << "cycle " << cycle;
        qvst::IPluginFactory* pFactory = e.pfnFactory();
        ASSERT_NE(pFactory, nullptr);
        qvst::SFactoryInfo info{};
        ASSERT_EQ(pFactory->getFactoryInfo(&info), qvst::kResultOk);
        EXPECT_STREQ(info.vendor, "Maker");
        EXPECT_STREQ(info.url, "https://maker.test");
        EXPECT_STREQ(info.email, "mail@maker.test");
        ASSERT_EQ(pFactory->countClasses(), 1);
        qvst::SClassInfo c{};
        ASSERT_EQ(pFactory->getClassInfo(0, &c), qvst::kResultOk);
        EXPECT_EQ(pFactory->getClassInfo(1, &c), qvst::kInvalidArgument);
        EXPECT_EQ(std::memcmp(c.cid, &m_record.m_classId, 16), 0);
        EXPECT_STREQ(c.name, "Test Synth");
        EXPECT_STREQ(c.category, "Audio Module Class");
        EXPECT_STREQ(c.subCategories, "Instrument|Synth");
        EXPECT_STREQ(c.version, "1.7.0.0");
        uint8_t other[16] = {};
        qvst::IPlugin* pPlugin = reinterpret_cast<qvst::IPlugin*>(&cycle);
        EXPECT_EQ(pFactory->createInstance(other, &pPlugin), qvst::kResultFalse);
        EXPECT_EQ(pPlugin, nullptr);
        EXPECT_TRUE(e.pfnExit());
        EXPECT_EQ(e.pfnFactory(), nullptr);
    }
    dlclose(e.pLib);
}

// Start-up makes the process's temporary folder and the end removes it, cycle after cycle.
TEST_F(Vst3PluginFileTest, ExitRemovesTheTemporaryFolder)
{
    const std::string exported = Export();
    const int mode = GetRunMode();
    for (int cycle = 0; cycle < 2; ++cycle) {
        CVst3App app;
        ASSERT_TRUE(app.Init(exported.c_str())) << "cycle " << cycle;
        EXPECT_EQ(GetRunMode(), 3);
        ASSERT_TRUE(GetProcessTempFolder().IsCreated());
        const std::string folder = GetProcessTempFolder().GetPath().GetString();
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(app.GetHeader().m_info.m_name, "Test Synth");
        EXPECT_NE(app.GetFactory(), nullptr);
        app.Exit();
        EXPECT_FALSE(std::filesystem::exists(folder)) << "cycle " << cycle;
        EXPECT_EQ(app.GetFactory(), nullptr);
    }
    SetRunMode(mode);
}

// Bad files fail to start without a crash and report why.
TEST_F(Vst3PluginFileTest, BrokenFilesDoNotStart)
{
    const std::string exported = Export();
    std::string bytes;
    {
        std::ifstream in(exported, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* pszWhat;
        std::function<std::string()> make;
    };
    const Case cases[] = {
        {"bare template", [&] { return TemplatePath(); }},
        {"flipped directory byte", [&] {
             std::string b = bytes;
             b[b.size() - 33] ^= 0x01;   // the directory's last byte, just before the trailer
             const std::string path = m_dir.file("flipped.vst3");
             std::ofstream(path, std::ios::binary) << b;
             return path;
         }},
        {"cut trailer", [&] {
             const std::string path = m_dir.file("cut.vst3");
             std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() - 5);
             return path;
         }},
    };
    const int mode = GetRunMode();
    for (const Case& c : cases) {
        const std::string path = c.make();
        // In this process, where the sink can be read.
        CVst3App app;
        EXPECT_FALSE(app.Init(path.c_str())) << c.pszWhat;
        EXPECT_EQ(app.GetFactory(), nullptr) << c.pszWhat;
        std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.pszWhat;
        EXPECT_EQ(boxes[0].text, "File corrupted!") << c.pszWhat;
        // And as a host sees it.
        std::string copy = m_dir.file(std::string("loaded-") + std::to_string(&c - cases) + ".vst3");
        std::filesystem::copy_file(path, copy);
        SEntryPoints e = Open(copy);
        ASSERT_NE(e.pLib, nullptr) << c.pszWhat;
        EXPECT_FALSE(e.pfnInit()) << c.pszWhat;
        EXPECT_EQ(e.pfnFactory(), nullptr) << c.pszWhat;
        e.pfnExit();
        dlclose(e.pLib);
    }
    SetRunMode(mode);
}

} // namespace
