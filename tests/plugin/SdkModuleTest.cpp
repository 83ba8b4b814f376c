#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "plugin/BundleReader.h"
#include "plugin/BundleWriter.h"
#include "plugin/SdkModules.h"
#include "plugin/TempFolder.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A module that logs every call code to a file and answers 0 to one chosen code.
constexpr const char* kModuleSource = R"(
#include <stdio.h>
#include <string.h>
typedef struct { unsigned reserved, embed; char name[128], description[256], title[32];
                 unsigned inputs, outputs, timer; unsigned char rest[256]; } Info;
typedef struct { int type; char label[16], name[64]; unsigned char trigger, rest[259]; } Connector;
typedef struct { Connector* in; Connector* out; } Lists;
static void Log(int code) { FILE* f = fopen(LOG_PATH, "a"); if (f) { fprintf(f, "%d ", code); fclose(f); } }
unsigned char QnSdkMain(int code, void* data)
{
    Log(code);
    if (code == FAIL_CODE) return 0;
    if (code == 2) {
        Info* info = (Info*)data;
        info->embed = EMBED;
        strcpy(info->name, "Test Module");
        memset(info->title, 'T', sizeof info->title);   /* no terminator */
        info->inputs = INPUTS;
        info->outputs = 2;
    }
    if (code == 3) {
        Lists* lists = (Lists*)data;
        for (int i = 0; i < INPUTS && i < 3; ++i) {
            lists->in[i].type = i == 0 ? 2 : 6;    /* Float, then Mono streams */
            strcpy(lists->in[i].label, i == 0 ? "Freq" : "In");
            lists->in[i].trigger = i == 0;
        }
        lists->out[0].type = 6;
        strcpy(lists->out[0].name, "Out");         /* a name alone shows no label */
        lists->out[1].type = OUT_TYPE;
        strcpy(lists->out[1].label, "Lvl");
        strcpy(lists->out[1].name, "Level");
    }
    return 1;
}
)";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

struct Variant {
    int nFailCode = -1;
    int nInputs = 3;
    int nOutType = 2;
    int nEmbed = 0;
};

class SdkModuleTest : public ::testing::Test {
protected:
    // Builds <folder>/<name>.qn64 logging into <dir>/<name>.log; false when no compiler runs.
    bool BuildModule(const std::string& folder, const std::string& name, const Variant& v)
    {
        const std::string source = m_dir.file(name + ".c");
        std::ofstream(source) << kModuleSource;
        fs::create_directories(folder);
        std::vector<std::string> args = {"cc", "-shared", "-fPIC", "-O0", "-w",
                                         "-DLOG_PATH=\"" + LogPath(name) + "\"",
                                         "-DFAIL_CODE=" + std::to_string(v.nFailCode),
                                         "-DINPUTS=" + std::to_string(v.nInputs),
                                         "-DOUT_TYPE=" + std::to_string(v.nOutType),
                                         "-DEMBED=" + std::to_string(v.nEmbed),
                                         "-o", folder + "/" + name + ".qn64", source};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawnp(&pid, "cc", nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string LogPath(const std::string& name) const { return m_dir.file(name + ".log"); }
    std::string Folder() const { return m_dir.file("modules"); }

    TempDir m_dir;
    CSdkModuleRegistry m_registry;
};

TEST_F(SdkModuleTest, LoadsFromAFolderAndFromAnImage)
{
    ASSERT_TRUE(BuildModule(Folder(), "Filter", {}));
    ASSERT_TRUE(BuildModule(m_dir.file("images"), "Mixer", {}));
    m_registry.SetSearchFolders({CString(m_dir.file("empty").c_str()), CString(Folder().c_str())});
    ASSERT_TRUE(m_registry.RegisterImage("Mixer.qn64", ReadBytes(m_dir.file("images/Mixer.qn64"))));
    EXPECT_FALSE(m_registry.RegisterImage("Mixer.qn64", {1, 2, 3})) << "the first image of a name wins";
    fs::remove_all(m_dir.file("images"));

    struct Case {
        const char* pszName;
        bool bFromFile;
    };
    for (const Case& c : {Case{"Filter", true}, Case{"Mixer", false}}) {
        SCOPED_TRACE(c.pszName);
        CSdkModule* p = m_registry.GetModule(c.pszName);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m_registry.GetModule(c.pszName), p) << "loaded once";
        EXPECT_EQ(ReadText(LogPath(c.pszName)), "0 2 3 ");
        EXPECT_EQ(p->GetPath().IsEmpty(), !c.bFromFile);
        const CInstSymbol* pSymbol = p->GetSymbol();
        ASSERT_NE(pSymbol, nullptr);
        EXPECT_EQ(pSymbol->GetTypeId(), 700);
        EXPECT_EQ(pSymbol->GetFlags() & 0x10000u, 0x10000u);
        EXPECT_EQ(pSymbol->GetTitle(), CString('T', 32));
        EXPECT_EQ(pSymbol->GetInputCount(), 3);
        EXPECT_EQ(pSymbol->GetOutputCount(), 2);
        EXPECT_EQ(p->GetStreamInputCount(), 2);
        EXPECT_EQ(p->GetStreamOutputCount(), 1);
        EXPECT_TRUE(p->IsInputTriggeredOnLink(0));
        EXPECT_FALSE(p->IsInputTriggeredOnLink(1));
        EXPECT_FALSE(p->IsInputTriggeredOnLink(3));
        EXPECT_EQ(p->GetEmbedKind(), 0u);
        EXPECT_STREQ(p->GetInfo().m_name, "Test Module");
    }
    m_registry.Clear();
    EXPECT_EQ(ReadText(LogPath("Filter")), "0 2 3 1 ");
    EXPECT_EQ(ReadText(LogPath("Mixer")), "0 2 3 1 ");
    EXPECT_EQ(m_registry.GetModule("Mixer"), nullptr) << "Clear forgets the images";
}

TEST_F(SdkModuleTest, RejectedModules)
{
    struct Case {
        const char* pszName;
        Variant variant;
        const char* pszLog;   // the calls the module saw
    };
    const Case cases[] = {
        {"NoStart", {0, 3, 2, 0}, "0 "},
        {"NoInfo", {2, 3, 2, 0}, "0 2 1 "},
        {"NoConnectors", {3, 3, 2, 0}, "0 2 3 1 "},
        {"TooMany", {-1, 100000, 2, 0}, "0 2 1 "},
        {"BadType", {-1, 3, 99, 0}, "0 2 3 1 "},
    };
    m_registry.SetSearchFolders({CString(Folder().c_str())});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(BuildModule(Folder(), c.pszName, c.variant));
        EXPECT_EQ(m_registry.GetModule(c.pszName), nullptr);
        EXPECT_EQ(ReadText(LogPath(c.pszName)), c.pszLog);
    }
}

TEST_F(SdkModuleTest, OnlyPlainNamesAreLookedUp)
{
    ASSERT_TRUE(BuildModule(Folder() + "/a", "b", {}));
    ASSERT_TRUE(BuildModule(m_dir.file("x"), "x", {}));
    m_registry.SetSearchFolders({CString(Folder().c_str())});
    for (const char* pszName : {"../x/x", "a/b", "a\\b", "", ".", "..", "C:b"})
        EXPECT_EQ(m_registry.GetModule(pszName), nullptr) << pszName;
    EXPECT_FALSE(fs::exists(LogPath("b")));
    EXPECT_FALSE(fs::exists(LogPath("x")));
    EXPECT_FALSE(m_registry.RegisterImage("../x.qn64", {1}));
    EXPECT_EQ(m_registry.GetModule("Missing"), nullptr);
}

TEST_F(SdkModuleTest, EmbedKindIsReported)
{
    ASSERT_TRUE(BuildModule(Folder(), "Kind2", {-1, 1, 2, 2}));
    m_registry.SetSearchFolders({CString(Folder().c_str())});
    CSdkModule* p = m_registry.GetModule("Kind2");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetEmbedKind(), 2u);
    EXPECT_EQ(p->GetStreamInputCount(), 0);
}

TEST_F(SdkModuleTest, BundleImagesAndFilesReachTheRegistry)
{
    ASSERT_TRUE(BuildModule(m_dir.file("src"), "Image", {}));
    ASSERT_TRUE(BuildModule(m_dir.file("src"), "AsFile", {-1, 3, 2, 1}));
    std::ofstream(m_dir.file("template"), std::ios::binary) << "ELF";
    CMemFile schematic;
    schematic.Write("mod", 3);
    CBundleWriter writer(m_dir.file("template").c_str(), "");
    writer.AddEntry("mod.qns", BundleType::Memory, BundleRole::Schematic, &schematic);
    ASSERT_TRUE(writer.AddFileEntry("Image.qn64", BundleType::Memory, BundleRole::SdkModuleImage,
                                    m_dir.file("src/Image.qn64").c_str()));
    ASSERT_TRUE(writer.AddFileEntry("AsFile.qn64", BundleType::File, BundleRole::SdkModuleFile,
                                    m_dir.file("src/AsFile.qn64").c_str()));
    ASSERT_EQ(writer.Write(m_dir.file("plugin.so").c_str()), CBundleWriter::writeOk);
    fs::remove_all(m_dir.file("src"));

    CTempFolder folder;
    const std::vector<BYTE> schematicBytes = LoadBundle(m_dir.file("plugin.so").c_str(), folder, m_registry);
    EXPECT_EQ(std::string(schematicBytes.begin(), schematicBytes.end()), "mod");
    m_registry.SetSearchFolders({folder.GetPath()});
    CSdkModule* pImage = m_registry.GetModule("Image");
    ASSERT_NE(pImage, nullptr);
    EXPECT_TRUE(pImage->GetPath().IsEmpty());
    CSdkModule* pFile = m_registry.GetModule("AsFile");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->GetPath(), folder.GetPath() + "/AsFile.qn64");
    EXPECT_EQ(pFile->GetEmbedKind(), 1u);
}

} // namespace
