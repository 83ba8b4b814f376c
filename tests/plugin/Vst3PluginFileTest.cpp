// An exported plug-in file loaded as a host loads it: the template shared object plus the bundle
// the export appended, opened with dlopen and driven through its three entry points.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ConnectorTypes.h"
#include "core/InstFactory.h"
#include "core/SymbolTable.h"
#include "engine/Synth.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Text.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/TempFolder.h"
#include "plugin/Vst3App.h"
#include "plugin/Vst3Factory.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"
#include "tests/support/TempDir.h"
#include "Vst3TestSchematic.h"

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
    std::string Export(const char* pszSuffix = " (64)")
    {
        const int mode = GetRunMode();
        SetRunMode(0);
        const CString destination = m_record.GetTargetPath(pszSuffix);
        EXPECT_TRUE(ExportVst3(static_cast<CInstCustom*>(m_pModule.get()), destination, m_record, true));
        SetRunMode(mode);
        return GetVst3BundleBinaryPath(destination).GetString();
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
    PFN_ModuleEntry pfnEntry = nullptr;
    PFN_ModuleExit pfnModuleExit = nullptr;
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
        e.pfnEntry = reinterpret_cast<PFN_ModuleEntry>(dlsym(e.pLib, "ModuleEntry"));
        e.pfnModuleExit = reinterpret_cast<PFN_ModuleExit>(dlsym(e.pLib, "ModuleExit"));
    }
    return e;
}

template <size_t N>
std::string Field(const char (&text)[N])
{
    return std::string(text, strnlen(text, N));
}

TEST_F(Vst3PluginFileTest, ExportedFileDescribesItsClassOverTwoStartUps)
{
    const std::string binary = Export();
    // The Linux bundle: NAME.vst3/Contents/x86_64-linux/NAME.so.
    const std::filesystem::path bundle = std::filesystem::path(binary).parent_path().parent_path().parent_path();
    EXPECT_EQ(bundle.filename(), "Test Synth (64).vst3");
    EXPECT_TRUE(std::filesystem::is_directory(bundle));
    EXPECT_EQ(std::filesystem::path(binary).filename(), "Test Synth (64).so");
    SEntryPoints e = Open(binary);
    ASSERT_NE(e.pLib, nullptr) << dlerror();
    ASSERT_TRUE(e.pfnInit && e.pfnExit && e.pfnFactory && e.pfnEntry && e.pfnModuleExit);
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(e.pfnEntry(e.pLib)) << "cycle " << cycle;
        qvst::IPluginFactory* pFactory = e.pfnFactory();
        ASSERT_NE(pFactory, nullptr);
        qvst::PFactoryInfo info{};
        ASSERT_EQ(pFactory->getFactoryInfo(&info), qvst::kResultOk);
        EXPECT_EQ(Field(info.vendor), "Maker");
        EXPECT_EQ(Field(info.url), "https://maker.test");
        EXPECT_EQ(Field(info.email), "mail@maker.test");
        EXPECT_EQ(info.flags, qvst::PFactoryInfo::kUnicode);
        ASSERT_EQ(pFactory->countClasses(), 1);
        qvst::PClassInfo c{};
        ASSERT_EQ(pFactory->getClassInfo(0, &c), qvst::kResultOk);
        EXPECT_EQ(pFactory->getClassInfo(1, &c), qvst::kInvalidArgument);
        EXPECT_EQ(std::memcmp(c.cid, &m_record.m_classId, 16), 0);
        EXPECT_EQ(c.cardinality, qvst::kManyInstances);
        EXPECT_EQ(Field(c.name), "Test Synth");
        EXPECT_EQ(Field(c.category), "Audio Module Class");

        qvst::IPluginFactory3* pFactory3 = qvst::QueryInterface<qvst::IPluginFactory3>(pFactory);
        ASSERT_NE(pFactory3, nullptr);
        qvst::PClassInfo2 c2{};
        ASSERT_EQ(pFactory3->getClassInfo2(0, &c2), qvst::kResultOk);
        EXPECT_EQ(Field(c2.subCategories), "Instrument|Synth");
        EXPECT_EQ(Field(c2.vendor), "Maker");
        EXPECT_EQ(Field(c2.version), "1.7.0.0");
        EXPECT_EQ(Field(c2.sdkVersion), "VST 3.6.13");
        qvst::PClassInfoW w{};
        ASSERT_EQ(pFactory3->getClassInfoUnicode(0, &w), qvst::kResultOk);
        EXPECT_EQ(std::u16string(qvst::StringView(w.name, 64)), u"Test Synth");
        EXPECT_EQ(std::u16string(qvst::StringView(w.version, 64)), u"1.7.0.0");
        EXPECT_EQ(std::memcmp(w.cid, c.cid, 16), 0);
        pFactory3->release();

        char other[16] = {};
        void* pObject = &cycle;
        EXPECT_EQ(pFactory->createInstance(other, qvst::IComponent::iid.bytes, &pObject), qvst::kResultFalse);
        EXPECT_EQ(pObject, nullptr);
        pFactory->release();
        EXPECT_TRUE(e.pfnModuleExit());
        EXPECT_EQ(e.pfnFactory(), nullptr);
    }
    dlclose(e.pLib);
}

// Hosts may start a module more than once: the start-up runs once, the end with the last exit, and
// an exit without an entry is refused.
TEST_F(Vst3PluginFileTest, ModuleEntriesNest)
{
    SEntryPoints e = Open(Export());
    ASSERT_NE(e.pLib, nullptr) << dlerror();
    ASSERT_TRUE(e.pfnEntry && e.pfnModuleExit);
    EXPECT_FALSE(e.pfnModuleExit());
    ASSERT_TRUE(e.pfnEntry(e.pLib));
    qvst::IPluginFactory* pFirst = e.pfnFactory();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_TRUE(e.pfnEntry(e.pLib));
    qvst::IPluginFactory* pSecond = e.pfnFactory();
    EXPECT_EQ(pSecond, pFirst);   // no second start-up made another factory
    pSecond->release();
    EXPECT_TRUE(e.pfnModuleExit());
    EXPECT_EQ(e.pfnFactory(), pFirst);   // still started
    pFirst->release();
    EXPECT_TRUE(e.pfnModuleExit());
    EXPECT_EQ(e.pfnFactory(), nullptr);
    EXPECT_FALSE(e.pfnModuleExit());
    dlclose(e.pLib);

    // In a child process, where the start-up's temporary folder can be watched and the shut-down
    // empties tables of that process only.
    const std::string exported = Export();
    const auto nested = [&] {
        CVst3App app;
        int handle = 0;
        if (!app.Enter(&handle, exported.c_str()))
            return 1;
        const std::string folder = GetProcessTempFolder().GetPath().GetString();
        CVst3Factory* pFactory = app.GetFactory();
        if (!app.Enter(nullptr, exported.c_str()) || app.GetEntryCount() != 2 || app.GetLibraryHandle() != &handle ||
            app.GetFactory() != pFactory)
            return 2;   // the second entry started nothing new and the first handle is kept
        if (!app.Leave() || !std::filesystem::is_directory(folder) || app.GetFactory() != pFactory)
            return 3;   // still started
        if (!app.Leave() || std::filesystem::exists(folder) || app.GetFactory() != nullptr)
            return 4;   // the end ran with the last exit
        return app.Leave() || app.GetEntryCount() != 0 ? 5 : 0;
    };
    EXPECT_EXIT(std::_Exit(nested()), ::testing::ExitedWithCode(0), "");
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

size_t CountThreads()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// What a script component without code or connectors saves, written without making one: making
// one starts the interpreter, and the test below needs a process where nothing has.
class CScriptRecord : public CInst {
public:
    explicit CScriptRecord(CInstCustom* pParent) : CInst(CInstRubyEdit::kTypeId, pParent, nullptr) {}
    void SaveData(CArchive& ar) override
    {
        // Code, inner size, output pane, the off flag, the connector counts, kept state, line flags.
        ar << CString() << 20.0f << 18.0f << 6.0f << 0.5f << static_cast<BYTE>(0) << 0 << 0 << 0 << 0;
    }
};

// Ruby starts with the first script component a plug-in makes, not with the file: a file without
// scripts never starts it. Started, it has the temporary folder on its load path and leaves the
// host's working folder where it was; the shut-down ends its thread, and Ruby, which cannot be set
// up twice in a process, stays off after it. A fresh child process, since Ruby is set up once per
// process and files loaded by other tests may have set it up here.
TEST_F(Vst3PluginFileTest, RubyStartsWithTheFirstScriptComponentAndRunsUntilShutdown)
{
    const std::string plain = Export();
    static_cast<CInstCustom*>(m_pModule.get())->GetModuleContents().AddInst(
        new CScriptRecord(static_cast<CInstCustom*>(m_pModule.get())));
    const std::string scripted = Export(" script");
    const auto started = [] {
        const CRubyInterpreter* pRuby = FindRubyInterpreter();
        return pRuby && pRuby->IsStarted();
    };
    // The file's plug-in made as the factory makes it, while f runs.
    const auto withPlugin = [](const auto& f) {
        vst3_test::CRunModeScope mode;
        CVst3Plugin plugin(GetVst3App().GetSchematic());
        return f();
    };
    const auto life = [&] {
        const size_t threads = CountThreads();
        const std::filesystem::path hostFolder = std::filesystem::current_path();
        if (!GetVst3App().Init(plain.c_str()) || started() || withPlugin(started))
            return 1;
        GetVst3App().Shutdown();
        if (!GetVst3App().Init(scripted.c_str()) || started())
            return 2;
        const int ran = withPlugin([&] {
            if (!started() || CountThreads() <= threads)
                return 3;
            if (std::filesystem::current_path() != hostFolder)
                return 4;
            CString loadPath;
            const bool bRan = FindRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
                int state = 0;
                loadPath = RubyValueToText(RubyEvalProtected("$LOAD_PATH.join(';')", state));
            }, false, "Test"));
            if (!bRan || loadPath.Find(GetProcessTempFolder().GetPath() + "/RubyInc") < 0 ||
                std::filesystem::current_path() != hostFolder)
                return 5;
            return 0;
        });
        if (ran != 0)
            return ran;
        GetVst3App().Shutdown();
        // An ended thread leaves the task list a moment after its routine returned.
        for (int i = 0; i < 200 && CountThreads() != threads; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (FindRubyInterpreter() || CountThreads() != threads)
            return 6;
        // Again in the same process: the file and its plug-in start, its scripts do not run.
        if (!GetVst3App().Init(scripted.c_str()))
            return 7;
        const bool bRefused = withPlugin([&] {
            auto* pItem = new CRubyThreadEventCustom(nullptr, [] {}, false, "Test");
            return !started() && !FindRubyInterpreter()->PostEvent(pItem);
        });
        GetVst3App().Shutdown();
        if (!bRefused)
            return 8;
        // Another file shares the process's Ruby library: its start-up leaves Ruby alone.
        SEntryPoints e = Open(plain);
        if (!e.pLib || !e.pfnInit || !e.pfnInit())
            return 9;
        e.pfnExit();
        return 0;
    };
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(life()), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// A host loads many plug-ins, several of them exported from here, and none is ever unloaded: each
// file must load whatever was loaded before it.
TEST_F(Vst3PluginFileTest, ManyExportedFilesLoadIntoOneHost)
{
    const std::string exported = Export();
    for (int n = 0; n < 8; ++n) {
        const std::string copy = m_dir.file("plugin-" + std::to_string(n) + ".so");
        std::filesystem::copy_file(exported, copy);
        void* pLib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(pLib, nullptr) << n << ": " << dlerror();
        EXPECT_NE(dlsym(pLib, "GetPluginFactory"), nullptr);
        dlclose(pLib);
    }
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
        ASSERT_NE(e.pLib, nullptr) << c.pszWhat << ": " << dlerror();
        EXPECT_FALSE(e.pfnInit()) << c.pszWhat;
        EXPECT_EQ(e.pfnFactory(), nullptr) << c.pszWhat;
        e.pfnExit();
        dlclose(e.pLib);
    }
    SetRunMode(mode);
}

} // namespace

// The file's shut-down empties both shared tables, and a start-up after it builds them again: the
// second plug-in of the process renders what the first did. A child process, since the tables
// are this process's too.
TEST_F(Vst3PluginFileTest, ShutdownEmptiesTheTablesAndALaterStartUpRendersAsBefore)
{
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddRamp());
    m_pModule.reset();
    const CString destination = m_record.GetTargetPath("");
    ASSERT_TRUE(ExportVst3FromTemplate(schematic.Module(), TemplatePath().c_str(), destination, m_record, true));
    const CString binary = GetVst3BundleBinaryPath(destination);
    const auto render = [&](std::vector<float>& left) {
        if (!GetVst3App().Init(binary))
            return false;
        std::vector<float> right;
        bool bOk = false;
        {
            // What the factory makes from the file's schematic.
            vst3_test::CRunModeScope mode;
            auto pPlugin = std::make_unique<CVst3Plugin>(GetVst3App().GetSchematic());
            vst3_test::SetUpProcessing(*pPlugin, 48000.0);
            bOk = vst3_test::ProcessBlock(*pPlugin, nullptr, left, right, 64);
        }
        GetVst3App().Shutdown();
        return bOk && !HasInstSymbols() && !HasConnectorSymbols();
    };
    const auto twice = [&] {
        std::vector<float> first;
        std::vector<float> second;
        return render(first) && render(second) && first == second && first.at(1) == 0.25f;
    };
    EXPECT_EXIT(std::_Exit(twice() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

namespace {

// A host context that counts the references it is given.
class CCountedContext : public qvst::FUnknown {
public:
    qvst::tresult queryInterface(const qvst::TUID, void** obj) override
    {
        *obj = nullptr;
        return qvst::kNoInterface;
    }
    qvst::uint32 addRef() override { return static_cast<qvst::uint32>(++m_refs); }
    qvst::uint32 release() override { return static_cast<qvst::uint32>(--m_refs); }
    int m_refs = 0;
};

// The factory keeps its host context with a reference until the next context or until the hosts
// have released every reference they took.
TEST(Vst3FactoryTest, HostContextIsKeptUntilReplacedOrReleased)
{
    auto* pFactory = new CVst3Factory(CPluginHeader());
    CCountedContext first, second;
    qvst::IPluginFactory3* pHost = qvst::QueryInterface<qvst::IPluginFactory3>(pFactory);
    ASSERT_NE(pHost, nullptr);
    ASSERT_EQ(pHost->setHostContext(&first), qvst::kResultOk);
    EXPECT_EQ(first.m_refs, 1);
    EXPECT_EQ(pFactory->GetHostContext(), &first);
    ASSERT_EQ(pHost->setHostContext(&second), qvst::kResultOk);
    EXPECT_EQ(first.m_refs, 0);
    EXPECT_EQ(second.m_refs, 1);
    EXPECT_EQ(pHost->release(), 1u);   // only the owner's reference is left
    EXPECT_EQ(second.m_refs, 0);
    EXPECT_EQ(pFactory->GetHostContext(), nullptr);
    EXPECT_EQ(pFactory->release(), 0u);
}

} // namespace
