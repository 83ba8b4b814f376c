#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/logic/TeachingGoal.h"
#include "core/InstFactory.h"
#include "engine/Synth.h"
#include "plugin/AppInfo.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontStore.h"
#include "plugin/SchematicFile.h"
#include "tests/plugin/Vst3TestSchematic.h"
#include "tests/support/TempDir.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

CInstStreamCode* AddCode(CInstCustom* pModule, const char* pszText)
{
    auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, pModule, nullptr));
    pModule->GetModuleContents().AddInst(pCode);
    CMultiLineStateData state;
    state.m_text = pszText;
    pCode->SetData(&state);
    return pCode;
}

CInst* Add(CInstCustom* pModule, WORD typeId)
{
    CInst* p = CreateInstById(typeId, pModule, nullptr);
    pModule->GetModuleContents().AddInst(p);
    return p;
}

void Link(CInstCustom* pModule, CInst* pFrom, int out, CInst* pTo, int in)
{
    pModule->AddLink(pFrom->GetOutput(out), pTo->GetInput(in))->NotifyEnds();
}

CInstCustom* FindInnerModule(CInstCustom* pRoot)
{
    for (CInst* p : pRoot->GetContents())
        if (auto* pModule = dynamic_cast<CInstCustom*>(p))
            return pModule;
    return nullptr;
}

// Left channel of the first frames the schematic's root plays as a plug-in.
std::vector<float> Render(CInstCustom* pRoot)
{
    std::unique_ptr<CVst3Plugin> pPlugin = vst3_test::LoadPlugin(pRoot);
    if (!pPlugin)
        return {};
    constexpr int kFrames = 256;
    std::vector<float> left(kFrames, -9.0f), right(kFrames, -9.0f);
    float* channels[2] = {left.data(), right.data()};
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
    qvst::ProcessData data = vst3_test::MakeProcessData(kFrames, &out, nullptr, nullptr);
    if (pPlugin->process(data) != qvst::kResultOk)
        return {};
    return left;
}

constexpr WORD kTeachingGoalTypeId = 1071;

class SchematicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSchematicFileSeams();
        m_pDocument = std::make_unique<CSchematicDocument>();
        CInstCustom* pRoot = m_pDocument->GetRoot();
        // An oscillator at the root, halved by code inside a module, at both outputs.
        CInstStreamCode* pOsc = AddCode(pRoot, "streamout y; float ph = 0; ph = ph + 0.01; "
                                               "ph = (ph > 1) ? ph - 1 : ph; y = sin1(ph);");
        auto* pInner = static_cast<CInstCustom*>(Add(pRoot, 1));
        CInst* pIn = Add(pInner, kAllInTypeId);
        CInstStreamCode* pHalf = AddCode(pInner, "streamin x; streamout y; y = x * 0.5;");
        CInst* pOut = Add(pInner, kAllOutTypeId);
        Link(pInner, pIn, 0, pHalf, 0);
        Link(pInner, pHalf, 1, pOut, 0);
        ASSERT_EQ(pInner->GetInputCount(), 1);
        ASSERT_EQ(pInner->GetOutputCount(), 1);
        Link(pRoot, pOsc, 1, pInner, 0);
        for (int c = 0; c < 2; ++c)
            Link(pRoot, pInner, 0, Add(pRoot, kAllOutTypeId), 0);
        Add(pRoot, kTeachingGoalTypeId)->SetLabel("Listen");

        auto exe = std::make_unique<CExportSettingsPair>();
        exe->m_exe[1].m_name = "Prog";
        exe->m_exe[1].m_bFullScreen = 1;
        m_pDocument->GetSynth().StoreExeExportSettings(pRoot, std::move(exe));
        auto vst = std::make_unique<CExportVstSettingsSet>();
        vst->m_vst3[1].m_pluginName = "Inner";
        vst->m_vst3[1].m_nVersion = 3;
        reinterpret_cast<BYTE*>(&vst->m_vst3[1].m_classId)[5] = 0x5A;
        m_pDocument->GetSynth().StoreVstExportSettings(pInner, std::move(vst));
        m_pDocument->GetSynth().CompileSound();
        m_path = m_dir.file("first.qnm");
        CString error;
        ASSERT_TRUE(m_pDocument->Save(m_path.c_str(), error)) << error.GetString();
    }

    std::unique_ptr<CSchematicDocument> Load(const std::string& path, CString& error)
    {
        return CSchematicDocument::Load(path.c_str(), error);
    }

    vst3_test::CConstantRegistration m_registration;
    vst3_test::SRampSetup m_setup;
    TempDir m_dir;
    std::unique_ptr<CSchematicDocument> m_pDocument;
    std::string m_path;
};

TEST_F(SchematicFileTest, ReloadedSchematicSavesTheSameBytesAndPlaysTheSameSamples)
{
    CString error;
    std::unique_ptr<CSchematicDocument> pLoaded = Load(m_path, error);
    ASSERT_NE(pLoaded, nullptr) << error.GetString();
    const std::string again = m_dir.file("again.qnm");
    ASSERT_TRUE(pLoaded->Save(again.c_str(), error)) << error.GetString();
    // A schematic built in memory and one read from its file save the same bytes.
    EXPECT_EQ(ReadBytes(again), ReadBytes(m_path));
    std::unique_ptr<CSchematicDocument> pThird = Load(again, error);
    ASSERT_NE(pThird, nullptr) << error.GetString();
    const std::string third = m_dir.file("third.qnm");
    ASSERT_TRUE(pThird->Save(third.c_str(), error)) << error.GetString();
    EXPECT_EQ(ReadBytes(third), ReadBytes(again));
    EXPECT_EQ(Render(pThird->GetRoot()), Render(pLoaded->GetRoot()));

    const std::vector<float> before = Render(m_pDocument->GetRoot());
    const std::vector<float> after = Render(pLoaded->GetRoot());
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    EXPECT_NEAR(before[24], 0.5f * std::sin(2.0f * 3.14159265f * 0.25f), 1e-3f) << "the oscillator, halved";

    // The goal list opens the file; the export settings found their modules again.
    EXPECT_EQ(ReadSchematicGoals(m_path.c_str()), std::vector<CString>{"Listen,0"});
    CSynth& synth = pLoaded->GetSynth();
    auto* pExe = dynamic_cast<CExportSettingsPair*>(synth.FindExeExportSettings(pLoaded->GetRoot()));
    ASSERT_NE(pExe, nullptr);
    EXPECT_EQ(pExe->m_exe[1].m_name, "Prog");
    EXPECT_EQ(pExe->m_exe[1].m_bFullScreen, 1);
    CInstCustom* pInner = FindInnerModule(pLoaded->GetRoot());
    ASSERT_NE(pInner, nullptr);
    auto* pVst = dynamic_cast<CExportVstSettingsSet*>(synth.FindVstExportSettings(pInner));
    ASSERT_NE(pVst, nullptr);
    EXPECT_EQ(pVst->m_vst3[1].m_pluginName, "Inner");
    EXPECT_EQ(pVst->m_vst3[1].m_nVersion, 3);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&pVst->m_vst3[1].m_classId)[5], 0x5A);
    EXPECT_EQ(synth.FindExeExportSettings(pInner), nullptr);
}

TEST_F(SchematicFileTest, ZippedFileIsReadThroughTheContainer)
{
    const std::string plain = ReadBytes(m_path);
    std::vector<BYTE> zipped;
    CString error;
    ASSERT_TRUE(ZipSingleEntry(reinterpret_cast<const BYTE*>(plain.data()), plain.size(), kZipEntryName,
                               kZipDefaultLevel, zipped, error));
    const std::string path = m_dir.file("zipped.qnm");
    WriteBytes(path, std::string(zipped.begin(), zipped.end()));
    std::unique_ptr<CSchematicDocument> pLoaded = Load(path, error);
    ASSERT_NE(pLoaded, nullptr) << error.GetString();
    EXPECT_EQ(Render(pLoaded->GetRoot()), Render(m_pDocument->GetRoot()));
    EXPECT_EQ(ReadSchematicGoals(path.c_str()), std::vector<CString>{"Listen,0"});
}

TEST_F(SchematicFileTest, DamagedFilesAreRefusedWithTheLoadErrorsAndTheOpenSchematicStays)
{
    const std::string good = ReadBytes(m_path);
    // Where the root's record starts: after the version, the goal list and the two empty blocks.
    CMemFile prefix;
    {
        CArchive ar(&prefix, CArchive::store);
        ar << static_cast<WORD>(kCurrentFileVersion) << 1 << CString("Listen") << 0;
        CFontStore().Save(ar);
        CBitmapStore().Save(ar);
        ar.Close();
    }
    const size_t rootAt = static_cast<size_t>(prefix.GetLength());
    ASSERT_EQ(good.substr(rootAt, 2), std::string("\x01\x00", 2)) << "the root module's type id";

    struct SCase {
        std::string name;
        std::string bytes;
        std::string error;   // empty: any text
    };
    std::vector<SCase> cases;
    for (int i = 0; i < 10; ++i) {
        const size_t at = good.size() * static_cast<size_t>(i) / 10 + (i == 0 ? 1 : 0);
        cases.push_back({"cut at " + std::to_string(at), good.substr(0, at), ""});
    }
    std::string flipped = good;
    flipped[rootAt + 1] = static_cast<char>(flipped[rootAt + 1] ^ 0xFF);
    cases.push_back({"flipped type id", flipped, "Schematic Load: Type (-255) not found"});
    std::string newer = good;
    newer[0] = static_cast<char>(kCurrentFileVersion + 1);
    cases.push_back({"newer version", newer, ""});
    cases.push_back({"empty", "", ""});
    cases.push_back({"broken zip", std::string("PK\x03\x04", 4) + good.substr(4, 40), "File corrupted!"});

    const std::vector<float> rendered = Render(m_pDocument->GetRoot());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file("damaged.qnm");
        WriteBytes(path, c.bytes);
        CString error;
        EXPECT_EQ(Load(path, error), nullptr);
        EXPECT_FALSE(error.IsEmpty());
        if (!c.error.empty()) {
            EXPECT_EQ(std::string(error.GetString()), c.error);
        }
    }
    // The open schematic saves and plays as before.
    const std::string after = m_dir.file("after.qnm");
    CString error;
    ASSERT_TRUE(m_pDocument->Save(after.c_str(), error));
    EXPECT_EQ(ReadBytes(after), good);
    EXPECT_EQ(Render(m_pDocument->GetRoot()), rendered);
}

TEST_F(SchematicFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    namespace fs = std::filesystem;
    const std::string folder = m_dir.file("target");
    fs::create_directories(folder);
    const std::string path = folder + "/old.qnm";
    WriteBytes(path, "OLD");
    struct SCase {
        const char* name;
        std::function<bool()> arrange;   // false: the case cannot be made here
        std::function<void()> undo;
    };
    const SCase cases[] = {
        {"folder without write access",
         [&] {
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
             // Root writes anyway.
             return ::access(folder.c_str(), W_OK) != 0;
         },
         [&] { fs::permissions(folder, fs::perms::owner_all); }},
        {"disk full part way",
         [&] {
             ::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{64, RLIM_INFINITY};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         [&] {
             rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             ::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.arrange()) {
            c.undo();
            continue;
        }
        CString error;
        const bool saved = m_pDocument->Save(path.c_str(), error);
        c.undo();
        EXPECT_FALSE(saved);
        EXPECT_NE(std::string(error.GetString()).find("Could not save"), std::string::npos) << error.GetString();
        EXPECT_EQ(ReadBytes(path), "OLD");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    // The same save succeeds once the folder takes it, keeping the old file's mode.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    CString error;
    ASSERT_TRUE(m_pDocument->Save(path.c_str(), error)) << error.GetString();
    EXPECT_EQ(ReadBytes(path), ReadBytes(m_path));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
