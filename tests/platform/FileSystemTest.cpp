#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/FileSystem.h"
#include "platform/win32/Guid.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The same path with Windows separators.
std::string Back(std::string s)
{
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ListNames(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(fd.cFileName);
    while (FindNextFile(h, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

// Runs each test in its own folder as the current directory, and puts the old one back.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { m_oldCwd = fs::current_path(); }
    void TearDown() override { fs::current_path(m_oldCwd); }

    TempDir m_dir;
    fs::path m_oldCwd;
};

} // namespace

TEST(FileNamePattern, FollowsTheWindowsWildcardRules)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "readme", true},
        {"*.*", "readme", true},   // also names without a dot
        {"*.*", "a.b.c", true},
        {"*.wav", "A.WAV", true},
        {"*.WAV", "take.wav", true},
        {"*.wav", "take.wave", false},
        {"*.wav", "wav", false},
        {"*.txt", "a.b.txt", true},
        {"*.", "readme", true},    // names without an extension
        {"*.", "a.txt", false},
        {"?.wav", "a.wav", true},
        {"?.wav", "ab.wav", false},
        {"??.txt", "a.txt", true},  // '?' also matches nothing before a dot
        {"a?b", "a.b", false},
        {"file.?", "file", true},
        {"file.?", "file.c", true},
        {"file.?", "file.cc", false},
        {"x.*", "x", true},
        {"x.*", "x.tar.gz", true},
        {"x.*", "xy", false},
        {"a*.*", "abc", true},
        {"*.t*", "a.b.txt", true},
        {"*b*", "ABC", true},
        {"readme", "README", true},
        {"readme", "readme2", false},
        {"caf\xC9.txt", "caf\xE9.txt", true},  // Windows-1252 letters fold too
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFileNamePattern(c.pattern, c.name), c.match) << c.pattern << " on " << c.name;
}

TEST_F(FileSystemTest, FindFirstFileListsMatchesWithBothSeparators)
{
    WriteText(m_dir.path() / "a.wav", "12345");
    WriteText(m_dir.path() / "B.WAV", "");
    WriteText(m_dir.path() / "readme", "");
    WriteText(m_dir.path() / "x.tar.gz", "");
    WriteText(m_dir.path() / ".hidden", "");
    WriteText(m_dir.path() / "caf\xC3\xA9.wav", "");   // UTF-8 on disk, ANSI to the caller
    fs::create_directory(m_dir.path() / "sub");

    using Names = std::vector<std::string>;
    struct Case {
        const char* pattern;
        Names names;
    };
    const Case cases[] = {
        {"*", {".", "..", ".hidden", "a.wav", "B.WAV", "caf\xE9.wav", "readme", "sub", "x.tar.gz"}},
        {"*.*", {".", "..", ".hidden", "a.wav", "B.WAV", "caf\xE9.wav", "readme", "sub", "x.tar.gz"}},
        {"*.wav", {"a.wav", "B.WAV", "caf\xE9.wav"}},
        {"?.WAV", {"a.wav", "B.WAV"}},
        {"*.", {".", "..", "readme", "sub"}},
        {"x.*", {"x.tar.gz"}},
        {"A.WAV", {"a.wav"}},
        {"sub", {"sub"}},
        {"CAF\xC9.*", {"caf\xE9.wav"}},
        {"*.tar", {}},
    };
    const std::string folder = m_dir.path().string();
    for (const Case& c : cases) {
        for (const std::string& prefix : {folder + "/", Back(folder) + "\\", folder + "\\"})
            EXPECT_EQ(ListNames(prefix + c.pattern), c.names) << prefix + c.pattern;
    }
    // Relative to the current folder.
    fs::current_path(m_dir.path());
    EXPECT_EQ(ListNames("*.wav"), (Names{"a.wav", "B.WAV", "caf\xE9.wav"}));
    EXPECT_EQ(ListNames(".\\sub\\*"), (Names{".", ".."}));
}

TEST_F(FileSystemTest, FindFirstFileFillsTheEntry)
{
    WriteText(m_dir.path() / "a.wav", "12345");
    WriteText(m_dir.path() / ".hidden", "");
    fs::create_directory(m_dir.path() / "sub");
    struct Case {
        const char* name;
        DWORD attributes;
        DWORD size;
    };
    const Case cases[] = {
        {"a.wav", FILE_ATTRIBUTE_ARCHIVE, 5},
        {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0},
        {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        {".", FILE_ATTRIBUTE_DIRECTORY, 0},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATA fd;
        std::memset(&fd, 0x5A, sizeof fd);
        HANDLE h = FindFirstFile((Back(m_dir.path().string()) + "\\" + c.name).c_str(), &fd);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
        EXPECT_STREQ(fd.cFileName, c.name);
        EXPECT_STREQ(fd.cAlternateFileName, "");
        EXPECT_EQ(fd.dwFileAttributes, c.attributes) << c.name;
        EXPECT_EQ(fd.nFileSizeLow, c.size) << c.name;
        EXPECT_EQ(fd.nFileSizeHigh, 0u);
        EXPECT_NE(fd.ftLastWriteTime.dwHighDateTime, 0u);
        FindClose(h);
    }
}

TEST_F(FileSystemTest, FindFirstFileRefusesWithTheWindowsErrors)
{
    WriteText(m_dir.path() / "a.wav", "");
    const std::string folder = m_dir.path().string();
    struct Case {
        std::string pattern;
        DWORD error;
    };
    const Case cases[] = {
        {folder + "/*.mp3", ERROR_FILE_NOT_FOUND},
        {folder + "\\missing\\*.*", ERROR_PATH_NOT_FOUND},
        {folder + "/a.wav/*", ERROR_PATH_NOT_FOUND},
        {folder + "\\", ERROR_FILE_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
        {folder + "/" + std::string(MAX_PATH, 'x'), ERROR_FILENAME_EXCED_RANGE},
        {folder + "/*/a.wav", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATA fd;
        SetLastError(0);
        EXPECT_EQ(FindFirstFile(c.pattern.c_str(), &fd), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }

    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile((folder + "/a.wav").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFile(h, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    // Closed, unknown and failed handles are refused, not followed.
    int notAHandle = 0;
    for (HANDLE bad : {h, static_cast<HANDLE>(&notAHandle), INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        EXPECT_FALSE(FindNextFile(bad, &fd));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(FindClose(bad));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST(FindFirstFileRoot, HasNoDotEntries)
{
    for (const char* pattern : {"/*", "\\*", "/..\\*"}) {
        std::vector<std::string> names = ListNames(pattern);
        EXPECT_FALSE(names.empty()) << pattern;
        for (const std::string& name : names)
            EXPECT_TRUE(name != "." && name != "..") << pattern;
    }
}

TEST_F(FileSystemTest, AttributesOfFilesFoldersAndMissingPaths)
{
    WriteText(m_dir.path() / "file.txt", "abc");
    WriteText(m_dir.path() / ".dotfile", "");
    fs::create_directory(m_dir.path() / "sub");
    const std::string folder = Back(m_dir.path().string());
    struct Case {
        std::string path;
        DWORD attributes;
        DWORD error;   // when the attributes are INVALID_FILE_ATTRIBUTES
    };
    const Case cases[] = {
        {folder + "\\file.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
        {m_dir.path().string() + "/file.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
        {folder + "\\.dotfile", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0},
        {folder + "\\sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        {folder + "\\sub\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {folder + "\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {folder + "\\missing\\file.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributes(c.path.c_str()), c.attributes) << c.path;
        if (c.attributes == INVALID_FILE_ATTRIBUTES) {
            EXPECT_EQ(GetLastError(), c.error) << c.path;
            EXPECT_FALSE(PathFileExists(c.path.c_str()));
        } else {
            EXPECT_TRUE(PathFileExists(c.path.c_str()));
        }
        EXPECT_EQ(PathIsDirectory(c.path.c_str()),
                  c.attributes != INVALID_FILE_ATTRIBUTES && (c.attributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? FILE_ATTRIBUTE_DIRECTORY
                      : FALSE)
            << c.path;
    }
    ULONGLONG size = 0;
    EXPECT_TRUE(GetFileSizeByPath((folder + "\\file.txt").c_str(), size));
    EXPECT_EQ(size, 3u);
    WIN32_FILE_ATTRIBUTE_DATA data;
    EXPECT_TRUE(GetFileAttributesEx((folder + "\\file.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(FileSystemTest, ReadOnlyFilesResistDeleteAndReplace)
{
    const std::string file = Back((m_dir.path() / "locked.txt").string());
    const std::string other = Back((m_dir.path() / "other.txt").string());
    WriteText(m_dir.path() / "locked.txt", "old");
    WriteText(m_dir.path() / "other.txt", "new");

    ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(file.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(DeleteFile(file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileEx(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CopyFile(other.c_str(), file.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WriteFileAtomically(file.c_str(), "x", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadText(m_dir.path() / "locked.txt"), "old");

    ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(file.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(DeleteFile(file.c_str()));
    EXPECT_FALSE(PathFileExists(file.c_str()));
}

TEST_F(FileSystemTest, FileAndFolderOperationsGiveTheWindowsResults)
{
    // Each row gets a fresh folder holding files a ("A") and b ("B"), an empty folder e and a
    // folder d with a file in it.
    struct Case {
        const char* what;
        std::function<BOOL(const std::string& root)> op;
        BOOL result;
        DWORD error;   // checked when result is FALSE
        std::function<bool(const fs::path& root)> after;
    };
    auto exists = [](const char* name) { return [name](const fs::path& r) { return fs::exists(r / name); }; };
    auto content = [](const char* name, const char* text) {
        return [name, text](const fs::path& r) { return ReadText(r / name) == text; };
    };
    const Case cases[] = {
        {"CreateDirectory new", [](const std::string& r) { return CreateDirectory((r + "\\n").c_str(), nullptr); },
         TRUE, 0, exists("n")},
        {"CreateDirectory existing", [](const std::string& r) { return CreateDirectory((r + "/e").c_str(), nullptr); },
         FALSE, ERROR_ALREADY_EXISTS, exists("e")},
        {"CreateDirectory no parent",
         [](const std::string& r) { return CreateDirectory((r + "\\x\\y").c_str(), nullptr); }, FALSE,
         ERROR_PATH_NOT_FOUND, nullptr},
        {"RemoveDirectory empty", [](const std::string& r) { return RemoveDirectory((r + "\\e").c_str()); }, TRUE, 0,
         [](const fs::path& r) { return !fs::exists(r / "e"); }},
        {"RemoveDirectory not empty", [](const std::string& r) { return RemoveDirectory((r + "\\d").c_str()); }, FALSE,
         ERROR_DIR_NOT_EMPTY, exists("d/f")},
        {"RemoveDirectory missing", [](const std::string& r) { return RemoveDirectory((r + "\\m").c_str()); }, FALSE,
         ERROR_FILE_NOT_FOUND, nullptr},
        {"RemoveDirectory on a file", [](const std::string& r) { return RemoveDirectory((r + "\\a").c_str()); }, FALSE,
         ERROR_DIRECTORY, exists("a")},
        {"DeleteFile", [](const std::string& r) { return DeleteFile((r + "\\a").c_str()); }, TRUE, 0,
         [](const fs::path& r) { return !fs::exists(r / "a"); }},
        {"DeleteFile missing", [](const std::string& r) { return DeleteFile((r + "/m").c_str()); }, FALSE,
         ERROR_FILE_NOT_FOUND, nullptr},
        {"DeleteFile missing folder", [](const std::string& r) { return DeleteFile((r + "\\m\\a").c_str()); }, FALSE,
         ERROR_PATH_NOT_FOUND, nullptr},
        {"DeleteFile on a folder", [](const std::string& r) { return DeleteFile((r + "\\e").c_str()); }, FALSE,
         ERROR_ACCESS_DENIED, exists("e")},
        {"MoveFile", [](const std::string& r) { return MoveFile((r + "\\a").c_str(), (r + "/c").c_str()); }, TRUE, 0,
         [](const fs::path& r) { return !fs::exists(r / "a") && ReadText(r / "c") == "A"; }},
        {"MoveFile folder", [](const std::string& r) { return MoveFile((r + "\\d").c_str(), (r + "\\e\\d").c_str()); },
         TRUE, 0, exists("e/d/f")},
        {"MoveFile onto existing", [](const std::string& r) { return MoveFile((r + "\\a").c_str(), (r + "\\b").c_str()); },
         FALSE, ERROR_ALREADY_EXISTS, content("b", "B")},
        {"MoveFile missing", [](const std::string& r) { return MoveFile((r + "\\m").c_str(), (r + "\\c").c_str()); },
         FALSE, ERROR_FILE_NOT_FOUND, nullptr},
        {"MoveFileEx replace",
         [](const std::string& r) {
             return MoveFileEx((r + "\\a").c_str(), (r + "\\b").c_str(), MOVEFILE_REPLACE_EXISTING);
         },
         TRUE, 0, [](const fs::path& r) { return !fs::exists(r / "a") && ReadText(r / "b") == "A"; }},
        {"MoveFileEx replace a folder",
         [](const std::string& r) {
             return MoveFileEx((r + "\\a").c_str(), (r + "\\e").c_str(), MOVEFILE_REPLACE_EXISTING);
         },
         FALSE, ERROR_ACCESS_DENIED, exists("a")},
        {"CopyFile new", [](const std::string& r) { return CopyFile((r + "\\a").c_str(), (r + "\\c").c_str(), TRUE); },
         TRUE, 0, content("c", "A")},
        {"CopyFile fail if exists",
         [](const std::string& r) { return CopyFile((r + "\\a").c_str(), (r + "\\b").c_str(), TRUE); }, FALSE,
         ERROR_FILE_EXISTS, content("b", "B")},
        {"CopyFile overwrite", [](const std::string& r) { return CopyFile((r + "\\a").c_str(), (r + "/b").c_str(), FALSE); },
         TRUE, 0, content("b", "A")},
        {"CopyFile missing", [](const std::string& r) { return CopyFile((r + "\\m").c_str(), (r + "\\c").c_str(), FALSE); },
         FALSE, ERROR_FILE_NOT_FOUND, nullptr},
        {"CopyFile a folder", [](const std::string& r) { return CopyFile((r + "\\d").c_str(), (r + "\\c").c_str(), FALSE); },
         FALSE, ERROR_ACCESS_DENIED, nullptr},
        {"CopyFile into a missing folder",
         [](const std::string& r) { return CopyFile((r + "\\a").c_str(), (r + "\\m\\c").c_str(), FALSE); }, FALSE,
         ERROR_PATH_NOT_FOUND, nullptr},
    };
    int row = 0;
    for (const Case& c : cases) {
        fs::path root = m_dir.path() / std::to_string(row++);
        fs::create_directories(root / "d");
        fs::create_directory(root / "e");
        WriteText(root / "a", "A");
        WriteText(root / "b", "B");
        WriteText(root / "d" / "f", "");
        SetLastError(0);
        EXPECT_EQ(c.op(Back(root.string())), c.result) << c.what;
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
        if (c.after) {
            EXPECT_TRUE(c.after(root)) << c.what;
        }
        // Nothing half-written is left behind.
        for (const auto& e : fs::directory_iterator(root))
            EXPECT_NE(e.path().filename().string()[0], '.') << c.what << ": " << e.path();
    }
}

TEST_F(FileSystemTest, CopyFileKeepsTheLastWriteTime)
{
    const fs::path src = m_dir.path() / "src.bin";
    WriteText(src, "data");
    // 2000-01-01 00:00:00 UTC, 0.5 s.
    struct timespec times[2] = {{946684800, 500000000}, {946684800, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
    const ULONGLONG expected = (946684800ULL + 11644473600ULL) * 10000000ULL + 5000000ULL;

    ASSERT_TRUE(CopyFile(Back(src.string()).c_str(), Back((m_dir.path() / "dst.bin").string()).c_str(), TRUE));
    for (const char* name : {"src.bin", "dst.bin"}) {
        FILETIME ft{};
        ASSERT_TRUE(GetFileTimeByPath((m_dir.path() / name).c_str(), nullptr, nullptr, &ft));
        EXPECT_EQ((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, expected) << name;
    }
}

TEST_F(FileSystemTest, WriteFileAtomicallyReplacesWholeAndKeepsPermissions)
{
    const fs::path target = m_dir.path() / "settings.dat";
    const std::string path = Back(target.string());
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), "first", 5));
    EXPECT_EQ(ReadText(target), "first");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), "second\0x", 8));
    EXPECT_EQ(ReadText(target), std::string("second\0x", 8));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), nullptr, 0));
    EXPECT_EQ(fs::file_size(target), 0u);

    EXPECT_FALSE(WriteFileAtomically(Back((m_dir.path() / "missing" / "x.dat").string()).c_str(), "x", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(WriteFileAtomically(m_dir.path().c_str(), "x", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WriteFileAtomically(path.c_str(), nullptr, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_dir.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"settings.dat"});
}

TEST(TempFolder, GetTempPathEndsWithASeparator)
{
    char buf[MAX_PATH];
    DWORD n = GetTempPath(MAX_PATH, buf);
    std::string expected = fs::temp_directory_path().string();
    if (expected.back() != '/')
        expected += '/';
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(std::string(buf), expected);

    char small[4] = "abc";
    EXPECT_EQ(GetTempPath(sizeof small, small), expected.size() + 1);   // the size needed, with the zero
    EXPECT_EQ(GetTempPath(0, nullptr), expected.size() + 1);
}

TEST(TempFolder, FreshFoldersArePrivateUniqueAndRemovable)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPath(MAX_PATH, temp), 0u);
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        CString folder;
        ASSERT_TRUE(CreateFreshTempFolder(folder));
        EXPECT_TRUE(seen.insert(folder.str()).second);
        fs::path p(folder.str());
        EXPECT_EQ(p.parent_path().string() + "/", std::string(temp));
        GUID g;
        EXPECT_TRUE(StringToGuid(("{" + p.filename().string() + "}").c_str(), g)) << folder.str();
        EXPECT_EQ(p.filename().string().find('{'), std::string::npos);
        struct stat st;
        ASSERT_EQ(lstat(p.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
    for (const std::string& folder : seen)
        EXPECT_TRUE(RemoveFolderTree(folder.c_str()));
    for (const std::string& folder : seen)
        EXPECT_FALSE(fs::exists(folder));
}

TEST(TempFolder, RemoveFolderTreeDoesNotFollowLinks)
{
    TempDir outside;
    WriteText(outside.path() / "keep.txt", "keep");
    CString folder;
    ASSERT_TRUE(CreateFreshTempFolder(folder));
    fs::path p(folder.str());
    fs::create_directories(p / "a" / "b");
    WriteText(p / "a" / "b" / "deep.txt", "x");
    WriteText(p / "a" / "ro.txt", "x");
    ASSERT_TRUE(SetFileAttributes((p / "a" / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    fs::create_directory_symlink(outside.path(), p / "link");
    fs::create_directory_symlink(outside.path(), p / "a" / "link2");
    ASSERT_EQ(chmod((p / "a" / "b").c_str(), 0500), 0);   // a folder we may not write into

    EXPECT_TRUE(RemoveFolderTree(Back(folder.str()).c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(p)));
    EXPECT_EQ(ReadText(outside.path() / "keep.txt"), "keep");

    // A link given as the tree itself goes alone, even with a trailing separator.
    fs::create_directory_symlink(outside.path(), outside.path().parent_path() / (outside.path().filename().string() + "-l"));
    fs::path link = outside.path().parent_path() / (outside.path().filename().string() + "-l");
    EXPECT_TRUE(RemoveFolderTree((link.string() + "\\").c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));

    EXPECT_FALSE(RemoveFolderTree((outside.path() / "missing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(RemoveFolderTree("\\"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileSystemTest, GetTempFileNameMakesANewFileOrJustTheName)
{
    const std::string folder = Back(m_dir.path().string());
    char name[MAX_PATH];
    UINT u = GetTempFileName(folder.c_str(), "qnxyz", 0, name);
    ASSERT_NE(u, 0u);
    char expected[MAX_PATH];
    std::snprintf(expected, sizeof expected, "%s\\qnx%X.TMP", folder.c_str(), u);
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(GetFileAttributes(name), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // A second call never hands out the same file.
    char second[MAX_PATH];
    ASSERT_NE(GetTempFileName(folder.c_str(), "qnx", 0, second), 0u);
    EXPECT_STRNE(name, second);

    EXPECT_EQ(GetTempFileName((m_dir.path().string() + "/").c_str(), "ab", 0x1F, name), 0x1Fu);
    EXPECT_EQ(std::string(name), m_dir.path().string() + "/ab1F.TMP");
    EXPECT_FALSE(PathFileExists(name));
    EXPECT_EQ(GetTempFileName((folder + "\\missing").c_str(), "ab", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(FileSystemTest, CreateDirectoryTreeMakesEveryMissingFolder)
{
    const std::string folder = Back(m_dir.path().string());
    WriteText(m_dir.path() / "file", "");
    struct Case {
        std::string path;
        int result;
    };
    const Case cases[] = {
        {folder + "\\a\\b/c", ERROR_SUCCESS},
        {folder + "\\a\\b\\c\\", ERROR_ALREADY_EXISTS},
        {folder + "/a/b/c/d", ERROR_SUCCESS},
        {folder + "\\file", ERROR_FILE_EXISTS},
        {folder + "\\file\\x", ERROR_PATH_NOT_FOUND},
        {"", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateDirectoryTree(c.path.c_str()), c.result) << c.path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.result)) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(m_dir.path() / "a" / "b" / "c" / "d"));
}

TEST_F(FileSystemTest, CurrentDirectoryAndFullPathNames)
{
    fs::create_directory(m_dir.path() / "sub");
    const std::string cwd = fs::canonical(m_dir.path()).string();
    ASSERT_TRUE(SetCurrentDirectory(Back(cwd + "/sub/..").c_str()));
    char buf[MAX_PATH];
    ASSERT_EQ(GetCurrentDirectory(MAX_PATH, buf), cwd.size());
    EXPECT_EQ(std::string(buf), cwd);
    EXPECT_EQ(GetCurrentDirectory(3, buf), cwd.size() + 1);

    struct Case {
        std::string in;
        std::string out;
        const char* filePart;   // null: none
    };
    const Case cases[] = {
        {"a\\b\\..\\c.txt", Back(cwd) + "\\a\\c.txt", "c.txt"},
        {"a/./b", cwd + "/a/b", "b"},
        {"name", cwd + "/name", "name"},
        {"/x/../y", "/y", "y"},
        {"\\x\\\\y\\", "\\x\\y\\", nullptr},
        {"/..", "/", nullptr},
        {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\z", "\\z", "z"},
    };
    for (const Case& c : cases) {
        static char unset[] = "unset";
        char* filePart = unset;
        DWORD n = GetFullPathName(c.in.c_str(), MAX_PATH, buf, &filePart);
        EXPECT_EQ(n, c.out.size()) << c.in;
        EXPECT_EQ(std::string(buf), c.out) << c.in;
        if (c.filePart) {
            EXPECT_STREQ(filePart, c.filePart) << c.in;
        } else {
            EXPECT_EQ(filePart, nullptr) << c.in;
        }
    }
    EXPECT_EQ(GetFullPathName("a\\b", 2, buf, nullptr), cwd.size() + 5);

    EXPECT_FALSE(SetCurrentDirectory((cwd + "/missing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetLongPathName("sub\\", buf, MAX_PATH), 4u);
    EXPECT_STREQ(buf, "sub\\");
    EXPECT_EQ(GetShortPathName("missing", buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(PathText, InPlaceEditsFollowWindows)
{
    using Edit = std::function<std::string(char*)>;
    auto ret = [](BOOL b) { return std::string(b ? "T" : "F"); };
    const Edit removeFileSpec = [&](char* p) { return ret(PathRemoveFileSpec(p)); };
    const Edit stripPath = [](char* p) { PathStripPath(p); return std::string(); };
    const Edit removeExt = [](char* p) { PathRemoveExtension(p); return std::string(); };
    const Edit renameExt = [&](char* p) { return ret(PathRenameExtension(p, ".bak")); };
    const Edit addBackslash = [](char* p) { return std::to_string(PathAddBackslash(p) - p); };
    const Edit removeBackslash = [](char* p) { return std::to_string(PathRemoveBackslash(p) - p); };
    const Edit append = [&](char* p) { return ret(PathAppend(p, "\\more\\..\\file.txt")); };
    struct Case {
        const char* what;
        const Edit* edit;
        const char* in;
        const char* out;
        const char* result;
    };
    const Case cases[] = {
        {"RemoveFileSpec", &removeFileSpec, "C:\\dir\\file.txt", "C:\\dir", "T"},
        {"RemoveFileSpec", &removeFileSpec, "/tmp/x/file.txt", "/tmp/x", "T"},
        {"RemoveFileSpec", &removeFileSpec, "C:\\file.txt", "C:\\", "T"},
        {"RemoveFileSpec", &removeFileSpec, "C:\\", "C:\\", "F"},
        {"RemoveFileSpec", &removeFileSpec, "/tmp", "/", "T"},
        {"RemoveFileSpec", &removeFileSpec, "\\", "\\", "F"},
        {"RemoveFileSpec", &removeFileSpec, "file.txt", "", "T"},
        {"RemoveFileSpec", &removeFileSpec, "dir\\", "dir", "T"},
        {"StripPath", &stripPath, "C:\\dir\\file.txt", "file.txt", ""},
        {"StripPath", &stripPath, "/a/b/", "b/", ""},
        {"RemoveExtension", &removeExt, "a/b.c/file.tar.gz", "a/b.c/file.tar", ""},
        {"RemoveExtension", &removeExt, "a.b\\file", "a.b\\file", ""},
        {"RenameExtension", &renameExt, "x\\y.txt", "x\\y.bak", "T"},
        {"RenameExtension", &renameExt, "x/y", "x/y.bak", "T"},
        {"AddBackslash", &addBackslash, "C:\\dir", "C:\\dir\\", "7"},
        {"AddBackslash", &addBackslash, "/tmp/dir", "/tmp/dir/", "9"},
        {"AddBackslash", &addBackslash, "dir", "dir\\", "4"},
        {"AddBackslash", &addBackslash, "dir/", "dir/", "4"},
        {"AddBackslash", &addBackslash, "", "", "0"},
        {"RemoveBackslash", &removeBackslash, "C:\\dir\\", "C:\\dir", "6"},
        {"RemoveBackslash", &removeBackslash, "C:\\", "C:\\", "2"},
        {"RemoveBackslash", &removeBackslash, "/", "/", "0"},
        {"Append", &append, "C:\\dir", "C:\\dir\\file.txt", "T"},
        {"Append", &append, "/tmp/dir/", "/tmp/dir/file.txt", "T"},
    };
    for (const Case& c : cases) {
        char buf[MAX_PATH];
        std::strcpy(buf, c.in);
        EXPECT_EQ((*c.edit)(buf), c.result) << c.what << " " << c.in;
        EXPECT_STREQ(buf, c.out) << c.what << " " << c.in;
    }
    char big[MAX_PATH];
    std::memset(big, 'x', MAX_PATH - 1);
    big[MAX_PATH - 1] = '\0';
    EXPECT_EQ(PathAddBackslash(big), nullptr);
    EXPECT_FALSE(PathAppend(big, "y"));
    EXPECT_FALSE(PathRenameExtension(big, ".bak"));
    EXPECT_EQ(std::strlen(big), size_t(MAX_PATH - 1));
}

TEST(PathText, LookupsCombineAndSplit)
{
    struct FindCase {
        const char* path;
        const char* fileName;
        const char* extension;
        BOOL relative;
    };
    const FindCase finds[] = {
        {"C:\\dir\\file.txt", "file.txt", ".txt", FALSE},
        {"/tmp/a.b/file", "file", "", FALSE},
        {"dir\\sub\\", "sub\\", "", TRUE},
        {"archive.tar.gz", "archive.tar.gz", ".gz", TRUE},
        {"my file.a b", "my file.a b", "", TRUE},
        {"C:name.x", "name.x", ".x", FALSE},
        {"", "", "", TRUE},
    };
    for (const FindCase& c : finds) {
        EXPECT_STREQ(PathFindFileName(c.path), c.fileName) << c.path;
        EXPECT_STREQ(PathFindExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(PathIsRelative(c.path), c.relative) << c.path;
    }

    struct CombineCase {
        const char* dir;
        const char* file;
        const char* out;
    };
    const CombineCase combines[] = {
        {"C:\\a", "b\\c.txt", "C:\\a\\b\\c.txt"},
        {"/tmp/a/", "../b", "/tmp/b"},
        {"/tmp/a", "/etc/x", "/etc/x"},
        {"C:\\a\\b", "\\x", "C:\\x"},
        {"C:\\a\\.\\b\\..", "", "C:\\a"},
        {"a", "..\\..\\b", "..\\b"},
        {"", "x/./y", "x/y"},
    };
    for (const CombineCase& c : combines) {
        char buf[MAX_PATH];
        EXPECT_EQ(PathCombine(buf, c.dir, c.file), buf) << c.dir << " + " << c.file;
        EXPECT_STREQ(buf, c.out) << c.dir << " + " << c.file;
    }

    struct SplitCase {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    const SplitCase splits[] = {
        {"C:\\dir\\sub\\file.tar.gz", "C:", "\\dir\\sub\\", "file.tar", ".gz"},
        {"/tmp/x/file", "", "/tmp/x/", "file", ""},
        {"name.txt", "", "", "name", ".txt"},
        {"dir/", "", "dir/", "", ""},
        {"/a/.hidden", "", "/a/", "", ".hidden"},
    };
    for (const SplitCase& c : splits) {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
        char joined[MAX_PATH];
        _makepath(joined, drive, dir, fname, ext);
        EXPECT_STREQ(joined, c.path);
    }
    char joined[MAX_PATH];
    _makepath(joined, "D", "/music", "take", "wav");
    EXPECT_STREQ(joined, "D:/music/take.wav");
    _makepath(joined, nullptr, "a\\b", "c", nullptr);
    EXPECT_STREQ(joined, "a\\b\\c");
    _splitpath("C:\\x\\y.z", nullptr, nullptr, joined, nullptr);
    EXPECT_STREQ(joined, "y");
}

namespace {
int LocalFunction() { return 7; }
} // namespace

TEST(ModuleFileName, ProgramAndSharedObjects)
{
    const std::string exe = fs::canonical(fs::path(QUARNEL_BIN_DIR) / "platform_tests").string();
    char buf[PATH_MAX];
    const HMODULE handles[] = {nullptr, GetModuleHandle(nullptr),
                               GetModuleHandleFromAddress(reinterpret_cast<const void*>(&LocalFunction))};
    EXPECT_NE(handles[1], nullptr);
    EXPECT_EQ(handles[2], handles[1]);
    for (HMODULE h : handles) {
        ASSERT_EQ(GetModuleFileName(h, buf, sizeof buf), exe.size());
        EXPECT_EQ(std::string(buf), exe);
    }

    // A shared object, found from an address inside it and from its dlopen handle.
    void* pGetpid = dlsym(RTLD_DEFAULT, "getpid");
    Dl_info info;
    ASSERT_TRUE(pGetpid && dladdr(pGetpid, &info));
    const std::string libc = fs::canonical(info.dli_fname).string();
    HMODULE hLibc = GetModuleHandleFromAddress(pGetpid);
    ASSERT_NE(hLibc, nullptr);
    EXPECT_NE(hLibc, handles[1]);
    ASSERT_GT(GetModuleFileName(hLibc, buf, sizeof buf), 0u);
    EXPECT_EQ(fs::canonical(buf).string(), libc);
    void* opened = dlopen(info.dli_fname, RTLD_NOW);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(GetModuleFileName(static_cast<HMODULE>(opened), buf, sizeof buf), std::strlen(buf));
    EXPECT_EQ(fs::canonical(buf).string(), libc);
    EXPECT_EQ(GetModuleHandle(info.dli_fname), static_cast<HMODULE>(opened));
    dlclose(opened);

    // A short buffer is cut and terminated.
    char small[8];
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), exe.substr(0, sizeof small - 1));

    // What is not a module is refused, not followed.
    int notAModule = 0;
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(&notAModule), buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandle("libnot-loaded-anywhere.so"), nullptr);
    EXPECT_EQ(GetModuleHandleFromAddress(nullptr), nullptr);
}

// A pinned shared object stays mapped after the last dlclose; an unpinned copy goes.
TEST(ModuleFileName, APinnedModuleOutlivesItsUnload)
{
    TempDir dir;
    for (bool pin : {false, true}) {
        SCOPED_TRACE(pin);
        const fs::path copy = dir.path() / (pin ? "pinned.so" : "plain.so");
        fs::copy_file(QUARNEL_FIXTURE_LIBRARY, copy);
        void* h = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr);
        void* pAdd = dlsym(h, "FixtureAdd");
        ASSERT_NE(pAdd, nullptr);
        if (pin) {
            EXPECT_TRUE(PinModuleFromAddress(pAdd));
        }
        dlclose(h);
        void* again = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(again != nullptr, pin);
        if (again)
            dlclose(again);
    }
    EXPECT_TRUE(PinModuleFromAddress(reinterpret_cast<const void*>(&LocalFunction)));
    EXPECT_FALSE(PinModuleFromAddress(nullptr));
}

TEST(LastError, IsKeptPerThread)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    DWORD seenByOther = 1;
    std::thread([&seenByOther] {
        seenByOther = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_EQ(seenByOther, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
