#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Strings(const std::vector<CString>& list)
{
    std::vector<std::string> out;
    for (const CString& s : list)
        out.push_back(s.str());
    return out;
}

// --- path text

struct CPartsCase {
    const char* pszPath;
    const char* pszFolder;
    const char* pszName;
    const char* pszStripped;
    const char* pszExt;
};

const CPartsCase kPartsCases[] = {
    {"dir/x.txt", "dir", "x.txt", "dir/x", ".txt"},
    {"dir\\sub\\x.tar.gz", "dir\\sub", "x.tar.gz", "dir\\sub\\x.tar", ".gz"},
    {"a.d/f", "a.d", "f", "a.d/f", ""},   // the dot belongs to the folder
    {"my.folder\\file", "my.folder", "file", "my.folder\\file", ""},
    {"noext", "", "noext", "noext", ""},
    {"trail/", "trail", "", "trail/", ""},
    {"/root.txt", "", "root.txt", "/root", ".txt"},
    {"", "", "", "", ""},
};

TEST(PathsTest, FolderNameAndExtensionParts)
{
    for (const CPartsCase& c : kPartsCases) {
        SCOPED_TRACE(c.pszPath);
        EXPECT_EQ(GetFolderPart(c.pszPath), c.pszFolder);
        EXPECT_EQ(GetFileNamePart(c.pszPath), c.pszName);
        CString path = c.pszPath;
        EXPECT_EQ(StripFileExtension(path), c.pszExt);
        EXPECT_EQ(path, c.pszStripped);
        CString other = c.pszPath, ext = "stale";
        StripFileExtension(other, ext);
        EXPECT_EQ(other, c.pszStripped);
        EXPECT_EQ(ext, c.pszExt);
    }
}

TEST(PathsTest, TrailingSeparatorAndFullPath)
{
    const std::pair<const char*, const char*> kTrailing[] = {
        {"/app", "/app/"}, {"/app/", "/app/"}, {"c:\\app\\", "c:\\app\\"}, {"", ""}};
    for (const auto& [pszIn, pszOut] : kTrailing)
        EXPECT_EQ(AddTrailingBackslash(pszIn), pszOut) << pszIn;

    std::string cwd = fs::current_path().string();
    EXPECT_EQ(GetFullPath("a\\b\\..\\c"), CString(cwd + "/a/c"));
    EXPECT_EQ(GetFullPath("/x/./y/../z"), "/x/z");
    EXPECT_EQ(GetFullPath(""), "");
}

// --- file names

TEST(PathsTest, MakeSafeFileName)
{
    const std::pair<std::string, std::string> kCases[] = {
        {"con.txt", "fn_con.txt"},
        {"COM3.tag", "fn_COM3.tag"},
        {"lpt9", "fn_lpt9"},
        {"Nul.x", "fn_Nul.x"},
        {"console.txt", "console.txt"},
        {"com10.tag", "com10.tag"},
        {"a\\b/c:d*e?f\"g<h>i|j.tag", "a_b_c_d_e_f_g_h_i_j.tag"},
        {"tab\there\nand\rthere.tag", "tab_here_and_there.tag"},
        {std::string("nul\0byte.tag", 12), "nul_byte.tag"},
        {".hidden.tag", "_hidden.tag"},
        {"..", "_."},
        {"", ""},
    };
    for (const auto& [in, out] : kCases)
        EXPECT_EQ(MakeSafeFileName(CString(in)).str(), out) << in;
}

TEST(PathsTest, ExportTargetPathRemovesReservedCharacters)
{
    struct {
        const char* pszName;
        const char* pszSuffix;
        const char* pszExpected;
    } const kCases[] = {
        {"My Synth", "", "/out/My Synth.vst3"},
        {"a/b\\c:d", " (x*y?)", "/out/abcd (xy).vst3"},
        {"", "_64", "/out/noname_64.vst3"},
        {"<>|", "", "/out/noname.vst3"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(MakeExportTargetPath("/out", c.pszName, c.pszSuffix, ".vst3"), c.pszExpected) << c.pszName;
    EXPECT_EQ(MakeExportTargetPath("/out/", "x", "", ".exe"), "/out/x.exe");
}

TEST(PathsTest, MakeUniqueFileNameTriesTheBareNameFirst)
{
    TempDir dir;
    struct {
        std::vector<const char*> existing;
        const char* pszName;
        const char* pszExpected;
    } const kCases[] = {
        {{}, "x", "x"},
        {{"x.ext"}, "x", "x-1"},
        {{"x.ext", "x-1.ext", "x-2"}, "x", "x-2"},   // only name + ext counts
        {{"xy.ext"}, "x:y", "xy-1"},
        {{"x-1.ext"}, "x", "x"},
    };
    int round = 0;
    for (const auto& c : kCases) {
        fs::path folder = dir.path() / std::to_string(round++);
        fs::create_directories(folder);
        for (const char* pszFile : c.existing)
            WriteBytes((folder / pszFile).string(), "");
        CString name = c.pszName;
        CString result = MakeUniqueFileName(CString(folder.string()), name, ".ext");
        EXPECT_EQ(result, c.pszExpected) << c.pszName;
        EXPECT_EQ(name, c.pszExpected) << c.pszName;
    }
}

// --- files

class PathsFileTest : public ::testing::Test {
protected:
    TempDir m_dir;
    CString Path(const char* pszName) const { return CString(m_dir.file(pszName)); }
};

TEST_F(PathsFileTest, FileExistsOnlyForFiles)
{
    WriteBytes(m_dir.file("f.txt"), "x");
    fs::create_directories(m_dir.file("folder"));
    EXPECT_TRUE(FileExists(Path("f.txt")));
    EXPECT_FALSE(FileExists(Path("folder")));
    EXPECT_FALSE(FileExists(Path("missing")));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(PathsFileTest, IsFileReadableRaisesForMissingPathsAndFolders)
{
    fs::create_directories(m_dir.file("folder"));
    for (const char* pszName : {"missing.txt", "folder"}) {
        try {
            IsFileReadable(Path(pszName));
            ADD_FAILURE() << pszName << ": no error";
        } catch (const CPathError& e) {
            EXPECT_STREQ(e.what(), "Assumed existing file, actually doesn't exist") << pszName;
        }
    }
}

TEST_F(PathsFileTest, IsFileReadableIsFalseWhileAWriterHoldsTheFile)
{
    WriteBytes(m_dir.file("f.txt"), "abc");
    EXPECT_TRUE(IsFileReadable(Path("f.txt")));

    int writer = open(m_dir.file("f.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &lock), 0);
    EXPECT_FALSE(IsFileReadable(Path("f.txt")));
    close(writer);
    // The check itself left no lock behind.
    EXPECT_TRUE(IsFileReadable(Path("f.txt")));
    int again = open(m_dir.file("f.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(again, 0);
    EXPECT_EQ(fcntl(again, F_OFD_SETLK, &lock), 0);
    close(again);
}

TEST_F(PathsFileTest, ReadTextFileReadsOnPastZerosPieceByPiece)
{
    // Pieces of 100 bytes, each kept up to its own first zero: [0, 100) ends at the zero at 60,
    // [100, 200) has none, [200, 300) starts with one, and the short last piece follows a zero at 350.
    std::string bytes(360, 'b');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i / 100);
    bytes[60] = bytes[200] = bytes[350] = '\0';
    bytes[70] = 'x';
    WriteBytes(m_dir.file("t.txt"), bytes);
    // Past one read's worth, a zero in the last piece of the first read.
    std::string big(4500, 'y');
    big[3999] = '\0';
    WriteBytes(m_dir.file("big.txt"), big);
    WriteBytes(m_dir.file("plain.txt"), "line 1\r\nline 2");
    struct {
        const char* pszName;
        bool bResult;
        std::string expected;
    } const kCases[] = {
        {"t.txt", true, "pre:" + bytes.substr(0, 60) + bytes.substr(100, 100) + bytes.substr(300, 50)},
        {"big.txt", true, "pre:" + std::string(4499, 'y')},
        {"plain.txt", true, "pre:line 1\r\nline 2"},
        {"missing.txt", false, "pre:"},
    };
    for (const auto& c : kCases) {
        CString text = "pre:";
        EXPECT_EQ(ReadTextFile(Path(c.pszName), text), c.bResult) << c.pszName;
        EXPECT_EQ(text.str(), c.expected) << c.pszName;
    }
    fs::create_directories(m_dir.file("folder"));
    CString text = "pre:";
    EXPECT_FALSE(ReadTextFile(Path("folder"), text));
    EXPECT_EQ(text, "pre:");
}

TEST_F(PathsFileTest, ReadFileToBufferCounts)
{
    WriteBytes(m_dir.file("b.bin"), std::string("0123456789", 10));
    char buffer[32] = {};
    struct {
        const char* pszName;
        bool bBuffer;
        int nIn;
        int nOut;
    } const kCases[] = {
        {"b.bin", true, 4, 4},
        {"b.bin", true, 32, 10},
        {"b.bin", true, 0, -1},
        {"b.bin", false, 8, -1},
        {"missing.bin", true, 8, -1},
    };
    for (const auto& c : kCases) {
        int n = c.nIn;
        ReadFileToBuffer(Path(c.pszName), c.bBuffer ? buffer : nullptr, n);
        EXPECT_EQ(n, c.nOut) << c.pszName << " " << c.nIn;
    }
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

TEST_F(PathsFileTest, CreateFolderPathCreatesEveryLevel)
{
    CString target = Path("a") + "/b\\c";
    EXPECT_TRUE(CreateFolderPath(target));
    for (const char* pszLevel : {"a", "a/b", "a/b/c"})
        EXPECT_TRUE(fs::is_directory(m_dir.file(pszLevel))) << pszLevel;
    EXPECT_TRUE(CreateFolderPath(target));   // already there is success too

    WriteBytes(m_dir.file("file"), "x");
    EXPECT_FALSE(CreateFolderPath(Path("file")));
    EXPECT_FALSE(CreateFolderPath(Path("file") + "/below"));
    EXPECT_FALSE(CreateFolderPath(""));
}

// --- folder trees

// root/ a/ a1/ x.rb   a/ Y.RB   a/loop -> root   b/ z.txt   b/link -> a   top.rb
class PathsTreeTest : public PathsFileTest {
protected:
    void SetUp() override
    {
        WriteBytes(m_dir.file("root/a/a1/x.rb"), "x");
        WriteBytes(m_dir.file("root/a/Y.RB"), "y");
        WriteBytes(m_dir.file("root/b/z.txt"), "z");
        WriteBytes(m_dir.file("root/top.rb"), "t");
        fs::create_directory_symlink(m_dir.file("root"), m_dir.file("root/a/loop"));
        fs::create_directory_symlink(m_dir.file("root/a"), m_dir.file("root/b/link"));
        m_root = Path("root");
    }
    CString m_root;
};

TEST_F(PathsTreeTest, CollectSubfoldersDepthFirstWithoutFollowingLinks)
{
    std::vector<CString> paths;
    std::vector<int> depths;
    CollectSubfolders(m_root, paths, depths);
    std::string r = m_root.str();
    EXPECT_EQ(Strings(paths), (std::vector<std::string>{r + "/a", r + "/a/a1", r + "/b"}));
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 1}));

    // Appends, and a start depth counts on from there.
    CollectSubfolders(m_root + "/a", paths, depths, 5);
    EXPECT_EQ(paths.size(), 4u);
    EXPECT_EQ(depths.back(), 6);
}

TEST_F(PathsTreeTest, CollectFilesRecursive)
{
    std::string r = m_root.str();
    struct {
        const char* pszSubfolder;
        bool bAbsolute;
        int depth;
        std::vector<std::string> expected;
    } const kCases[] = {
        {"", false, -1, {"a\\a1\\x.rb", "a\\Y.RB", "top.rb"}},
        {"", false, 0, {"top.rb"}},
        {"", false, 1, {"a\\Y.RB", "top.rb"}},
        {"a", false, -1, {"a\\a1\\x.rb", "a\\Y.RB"}},
        {"a/a1", false, -1, {"a\\a1\\x.rb"}},
        {"a\\", true, -1, {r + "/a/a1/x.rb", r + "/a/Y.RB"}},
        {"b", false, -1, {}},
        {"missing", false, -1, {}},
    };
    for (const auto& c : kCases) {
        std::vector<CString> list{"kept"};
        CollectFilesRecursive(m_root, list, {".rb"}, c.bAbsolute, c.pszSubfolder, c.depth);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Strings(list), expected) << c.pszSubfolder << " depth " << c.depth;
    }
    std::vector<CString> list;
    CollectFilesRecursive(m_root + "/", list, {".txt", ".rb"}, false, "b", -1);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"b\\z.txt"}));
}

TEST_F(PathsTreeTest, CopyFolderRecursiveCopiesFilesButNotLinkedFolders)
{
    CString dest = Path("copy/deep");
    ASSERT_TRUE(CopyFolderRecursive(m_root, dest, true));
    for (const char* pszFile : {"copy/deep/a/a1/x.rb", "copy/deep/a/Y.RB", "copy/deep/b/z.txt", "copy/deep/top.rb"})
        EXPECT_TRUE(fs::is_regular_file(m_dir.file(pszFile))) << pszFile;
    EXPECT_FALSE(fs::exists(m_dir.file("copy/deep/a/loop")));
    EXPECT_FALSE(fs::exists(m_dir.file("copy/deep/b/link")));

    // Without overwrite an existing file is kept; with it, replaced.
    WriteBytes(m_dir.file("copy/deep/top.rb"), "edited");
    ASSERT_TRUE(CopyFolderRecursive(m_root, dest, false));
    CString text;
    ReadTextFile(dest + "/top.rb", text);
    EXPECT_EQ(text, "edited");
    ASSERT_TRUE(CopyFolderRecursive(m_root, dest, true));
    text.Empty();
    ReadTextFile(dest + "/top.rb", text);
    EXPECT_EQ(text, "t");
}

TEST_F(PathsTreeTest, CopyFolderRecursiveRefusesItsOwnInside)
{
    fs::create_directory_symlink(m_dir.file("root/b"), m_dir.file("alias"));
    const char* const kInside[] = {"root", "root/", "root/b/new", "root/a/../b/new", "alias/new", "root/a/loop/x"};
    for (const char* pszDest : kInside) {
        EXPECT_FALSE(CopyFolderRecursive(m_root, Path(pszDest), true)) << pszDest;
    }
    EXPECT_FALSE(fs::exists(m_dir.file("root/b/new")));
    EXPECT_FALSE(CopyFolderRecursive(Path("missing"), Path("out"), true));
    EXPECT_FALSE(fs::exists(m_dir.file("out")));
    // A sibling whose name starts like the source is not inside it.
    EXPECT_TRUE(CopyFolderRecursive(m_root, Path("root2"), true));
}

TEST_F(PathsFileTest, GetFreeDiskSpace)
{
    int nKiB = -1, nMiB = -1;
    float fGiB = -1;
    ASSERT_TRUE(GetFreeDiskSpace(CString(m_dir.path().string()), nKiB, nMiB, fGiB));
    EXPECT_GE(nKiB, 0);
    EXPECT_GE(nMiB, 0);
    if (nKiB < 2147483647) {
        EXPECT_EQ(nMiB, nKiB / 1024);
    }
    EXPECT_NEAR(fGiB, nMiB / 1024.0, 1.0);
    EXPECT_FALSE(GetFreeDiskSpace(Path("missing"), nKiB, nMiB, fGiB));
    EXPECT_FALSE(GetFreeDiskSpace("", nKiB, nMiB, fGiB));
}

// --- the program's folders

// Points HOME at a fresh folder and restores HOME, the run mode and the remembered user data folder.
class PathsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        if (const char* pszHome = getenv("HOME"))
            m_savedHome = pszHome;
        SetHome(m_dir.path().string());
    }
    void TearDown() override
    {
        if (m_savedHome)
            setenv("HOME", m_savedHome->c_str(), 1);
        else
            unsetenv("HOME");
        SetRunMode(m_savedMode);
        ForgetUserDataFolder();
    }
    void SetHome(const std::string& home)
    {
        setenv("HOME", home.c_str(), 1);
        ForgetUserDataFolder();
    }
    std::string ExeFolder() const { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

    TempDir m_dir;
    int m_savedMode = kRunModeUnset;
    std::optional<std::string> m_savedHome;
};

TEST_F(PathsFolderTest, AppFolderOnlyInTheEditor)
{
    SetRunMode(kRunModeEditor);
    EXPECT_EQ(GetAppFolder().str(), ExeFolder());
    for (int mode : {kRunModeUnset, kRunModeExe, kRunModeVst2, kRunModeVst3}) {
        SetRunMode(mode);
        EXPECT_EQ(GetAppFolder(), "") << mode;
    }
    // The tests link the library into their program, so that is "the plug-in's own file".
    EXPECT_EQ(GetPluginFolder().str(), ExeFolder());
}

TEST_F(PathsFolderTest, ShellFoldersBelowHome)
{
    std::string home = m_dir.path().string();
    const std::pair<int, std::string> kCases[] = {
        {5, home + "/Documents"}, {26, home + "/.local/share"}, {38, ""}, {42, ""}, {7, ""}, {-1, ""}};
    for (const auto& [id, expected] : kCases) {
        EXPECT_EQ(GetShellFolderPath(id).str(), expected) << id;
        if (!expected.empty()) {
            EXPECT_TRUE(fs::is_directory(expected)) << id;
        }
    }
    EXPECT_EQ(GetHomeFolder().str(), home);
    SetHome(home + "/");
    EXPECT_EQ(GetHomeFolder().str(), home);
}

TEST_F(PathsFolderTest, UserDataFolderInTheEditor)
{
    SetRunMode(kRunModeEditor);
    std::string expected = m_dir.path().string() + "/.local/share/Quarnel";
    EXPECT_EQ(GetUserDataFolder().str(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_TRUE(HasUserDataFolder());
    EXPECT_EQ(GetAppDataPath().str(), m_dir.path().string() + "/.local/share");
    EXPECT_EQ(GetDocumentsPath().str(), m_dir.path().string() + "/Documents");
    EXPECT_EQ(GetUserModulesFolder().str(), expected + "/Modules");
    EXPECT_EQ(GetModulesFolder().str(), ExeFolder() + "/Modules");

    // Remembered for the process, whatever HOME says later.
    setenv("HOME", (m_dir.path() / "elsewhere").c_str(), 1);
    EXPECT_EQ(GetUserDataFolder().str(), expected);
}

TEST_F(PathsFolderTest, NoUserDataFolderInThePluginWithoutAHome)
{
    // HOME below a file: no roaming folder can be made, and the plug-in has no application folder.
    WriteBytes(m_dir.file("file"), "x");
    SetHome(m_dir.file("file") + "/home");
    SetRunMode(kRunModeVst3);
    EXPECT_EQ(GetAppDataPath(), "");
    EXPECT_EQ(GetDocumentsPath(), "");
    EXPECT_EQ(GetUserDataFolder(), "");
    EXPECT_FALSE(HasUserDataFolder());
    EXPECT_EQ(GetUserModulesFolder(), "");   // never "/Modules" at the root
    EXPECT_EQ(MakeModuleFilePath("m", "User"), "");

    // The editor falls back to its own folder.
    SetRunMode(kRunModeEditor);
    EXPECT_EQ(GetUserDataFolder().str(), ExeFolder());
    EXPECT_EQ(GetDocumentsPath().str(), ExeFolder());
}

TEST_F(PathsFolderTest, FilesBesideTheProgram)
{
    SetRunMode(kRunModeEditor);
    std::string app = ExeFolder();
    struct {
        CString (*pGet)(bool);
        bool b64;
        const char* pszName;
    } const kCases[] = {
        {GetExeTemplatePath, true, "/exe_64.dll"},   {GetExeTemplatePath, false, "/exe_32.dll"},
        {GetVst2TemplatePath, true, "/vst2_64.dll"}, {GetVst2TemplatePath, false, "/vst2_32.dll"},
        {GetVst3TemplatePath, true, "/vst3_64.dll"}, {GetVst3TemplatePath, false, "/vst3_32.dll"},
        {GetHostProgramPath, true, "/quarnel-host"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.pGet(c.b64).str(), app + c.pszName) << c.pszName;
    EXPECT_EQ(GetHostProgramPath(false), "");
    EXPECT_EQ(GetIconFilePath().str(), app + "/icon.ico");
    EXPECT_EQ(GetPackerPath().str(), app + "/upx");

    SetRunMode(kRunModeVst3);
    for (const auto& c : kCases)
        EXPECT_EQ(c.pGet(c.b64), "") << c.pszName;
    EXPECT_EQ(GetIconFilePath(), "");
    EXPECT_EQ(GetModulesFolder(), "");
}

TEST_F(PathsFolderTest, ModuleFilePaths)
{
    SetRunMode(kRunModeEditor);
    std::string user = m_dir.path().string() + "/.local/share/Quarnel/Modules";
    std::string other = m_dir.file("other");
    RegisterModuleFolder("Mine", CString(other));
    WriteBytes(user + "/User/noname.hom", "");
    WriteBytes(other + "/Filter.hom", "");
    struct {
        const char* pszName;
        const char* pszKind;
        std::string expected;
    } const kCases[] = {
        {"Filter", "User", user + "/User/Filter.hom"},
        {"", "User", user + "/User/noname-1.hom"},
        {"Filter", "Deleted Modules", user + "/Deleted Modules/Filter.hom"},
        {"Filter", "System", ExeFolder() + "/Modules/System/Filter.hom"},
        {"Filter", "Mine", other + "/Filter-1.hom"},
        {"a/b", "Unknown", ExeFolder() + "/Modules/ab.hom"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(MakeModuleFilePath(c.pszName, c.pszKind).str(), c.expected) << c.pszName << " " << c.pszKind;
    RegisterModuleFolder("Mine", "");
    EXPECT_EQ(MakeModuleFilePath("Filter", "Mine").str(), ExeFolder() + "/Modules/Filter.hom");
}

} // namespace
