#include <gtest/gtest.h>

#include "plugin/ParsePath.h"

namespace {

struct CSplitCase {
    const char* pszPath;
    const char* pszFolder;
    const char* pszFileName;
    const char* pszExt;
    bool bRelative;
};

const CSplitCase kSplitCases[] = {
    {"", "", "", "", false},
    {"take.wav", "", "take.wav", ".wav", false},
    {"sub/take.wav", "sub/", "take.wav", ".wav", true},
    {"sub\\deeper\\take.wav", "sub/deeper/", "take.wav", ".wav", true},
    {"./take.wav", "./", "take.wav", ".wav", true},
    {"/abs/take.wav", "/abs/", "take.wav", ".wav", false},
    {"\\abs\\take", "/abs/", "take", "", false},
    {"my.folder/file", "my.folder/", "file", "", true},
    {"a/b.c.d", "a/", "b.c.d", ".d", true},
    {"folder/", "folder/", "", "", true},
};

TEST(ParsePathTest, SplitsFolderNameAndExtension)
{
    for (const CSplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.pszPath);
        CParsePath p(c.pszPath);
        EXPECT_EQ(p.GetFolder(), c.pszFolder);
        EXPECT_EQ(p.GetFileName(), c.pszFileName);
        EXPECT_EQ(p.GetExtension(), c.pszExt);
        EXPECT_EQ(p.IsRelative(), c.bRelative);
        EXPECT_EQ(p.GetDrive(), "");
        EXPECT_EQ(p.GetPath(), p.GetFolder() + p.GetFileName());
    }
}

struct CCanonCase {
    const char* pszPath;
    const char* pszFolder;
    const char* pszExpected;
};

const CCanonCase kCanonCases[] = {
    {"sub/take.wav", "/doc", "/doc/sub/take.wav"},
    {"sub/take.wav", "/doc/", "/doc/sub/take.wav"},
    {"sub\\take.wav", "\\doc\\set", "/doc/set/sub/take.wav"},
    {"../take.wav", "/doc/set", "/doc/take.wav"},
    {"./a/./b/../take.wav", "/doc", "/doc/a/take.wav"},
    {"../../../take.wav", "/doc", "/take.wav"},        // never above the root
    {"/abs/x/../take.wav", "/doc", "/abs/take.wav"},   // a rooted path ignores the folder
    {"../take.wav", "rel", "take.wav"},
    {"../../take.wav", "rel", "../take.wav"},          // a relative start keeps what it cannot fold
    {"take.wav", "", "take.wav"},
    {"sub/", "/doc", "/doc/sub/"},
};

TEST(ParsePathTest, CanonicalizeResolvesAgainstTheFolderAndTakesTheResult)
{
    for (const CCanonCase& c : kCanonCases) {
        SCOPED_TRACE(std::string(c.pszPath) + " in " + c.pszFolder);
        CParsePath p(c.pszPath);
        EXPECT_EQ(p.Canonicalize(c.pszFolder), c.pszExpected);
        EXPECT_EQ(p.GetPath(), c.pszExpected);
    }
}

TEST(ParsePathTest, ResolvedPathSplitsAgain)
{
    CParsePath p("samples/kick.wav");
    p.Canonicalize("/songs/one");
    EXPECT_EQ(p.GetFolder(), "/songs/one/samples/");
    EXPECT_EQ(p.GetFileName(), "kick.wav");
    EXPECT_FALSE(p.IsRelative());
}

} // namespace
