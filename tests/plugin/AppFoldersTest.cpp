#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/Paths.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// root/ b/ c/ d/ deep.rb   b/ c/ d/ up -> root   b/ c/ mid.RB   b/ z.txt   e/ far -> b/c   a.rb
class AppFoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* pszFile : {"root/b/c/d/deep.rb", "root/b/c/mid.RB", "root/b/z.txt", "root/a.rb"}) {
            fs::create_directories(fs::path(m_dir.file(pszFile)).parent_path());
            std::ofstream(m_dir.file(pszFile)) << pszFile;
        }
        fs::create_directories(m_dir.file("root/e"));
        fs::create_directory_symlink(m_dir.file("root"), m_dir.file("root/b/c/d/up"));
        fs::create_directory_symlink(m_dir.file("root/b/c"), m_dir.file("root/e/far"));
        m_root = m_dir.file("root");
    }

    static std::vector<std::string> Strings(const std::vector<CString>& list)
    {
        std::vector<std::string> out;
        for (const CString& s : list)
            out.push_back(s.str());
        return out;
    }

    TempDir m_dir;
    std::string m_root;
};

} // namespace

// Depth first in listing order down to the third level; the loop back to the root is not entered.
TEST_F(AppFoldersTest, SubfoldersToTheThirdLevel)
{
    std::vector<CString> paths;
    std::vector<int> depths;
    CollectSubfolders(m_root.c_str(), paths, depths);
    const std::string& r = m_root;
    EXPECT_EQ(Strings(paths), (std::vector<std::string>{r + "/b", r + "/b/c", r + "/b/c/d", r + "/e"}));
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 1}));
}

TEST_F(AppFoldersTest, ScriptFilesRelativeAndAbsolute)
{
    const std::string& r = m_root;
    struct Case {
        bool bAbsolute;
        int depth;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, -1, {"a.rb", "b\\c\\d\\deep.rb", "b\\c\\mid.RB"}},
        {true, -1, {r + "/a.rb", r + "/b/c/d/deep.rb", r + "/b/c/mid.RB"}},
        {false, 2, {"a.rb", "b\\c\\mid.RB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bAbsolute << " " << c.depth);
        std::vector<CString> list;
        CollectFilesRecursive(m_root.c_str(), list, {".rb"}, c.bAbsolute, "", c.depth);
        EXPECT_EQ(Strings(list), c.expected);
    }
}

// A copy into a folder below the source, reached directly or through a link, is refused; beside it works.
TEST_F(AppFoldersTest, CopyIntoItsOwnSubfolderIsRefused)
{
    for (const char* pszDest : {"root/b/c/copy", "root/e/far/copy", "root/b/c/d/up/b/copy"}) {
        SCOPED_TRACE(pszDest);
        EXPECT_FALSE(CopyFolderRecursive(m_root.c_str(), m_dir.file(pszDest).c_str(), true));
        EXPECT_FALSE(fs::exists(m_dir.file(pszDest)));
    }
    ASSERT_TRUE(CopyFolderRecursive(m_root.c_str(), m_dir.file("beside").c_str(), true));
    EXPECT_TRUE(fs::is_regular_file(m_dir.file("beside/b/c/d/deep.rb")));
    EXPECT_FALSE(fs::exists(m_dir.file("beside/e/far")));
}
