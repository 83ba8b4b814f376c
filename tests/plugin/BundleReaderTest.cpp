#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/BundleWriter.h"
#include "plugin/TempFolder.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    BundleType type;
    BundleRole role;
    std::string data;
};

std::vector<BYTE> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAllBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

UINT64 GetLE(const std::vector<BYTE>& b, size_t at, int n)
{
    UINT64 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

void PutLE(std::vector<BYTE>& b, size_t at, UINT64 v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

// Where the parts of a written bundle sit in its file.
struct Layout {
    size_t trailer;     // file offset of the trailer
    size_t directory;   // file offset of the directory
    size_t start;       // file offset of the bundle
};

Layout LayoutOf(const std::vector<BYTE>& file)
{
    Layout l{};
    l.trailer = file.size() - 32;
    l.start = file.size() - static_cast<size_t>(GetLE(file, l.trailer + 16, 8));
    l.directory = l.start + static_cast<size_t>(GetLE(file, l.trailer + 8, 8));
    return l;
}

// After a change to the directory, so that only the rule under test is broken.
void FixDirectoryCrc(std::vector<BYTE>& file)
{
    const Layout l = LayoutOf(file);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), file.data() + l.directory, static_cast<uInt>(l.trailer - l.directory));
    PutLE(file, l.trailer + 24, crc, 4);
}

class BundleReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(m_dir.path() / "work");
        WriteAllBytes(m_dir.file("template"), {'E', 'L', 'F', '!', 0, 1, 2});
        ASSERT_TRUE(m_temp.Create());
        ClearMessageBoxes();
    }

    std::vector<BYTE> Build(const std::vector<Entry>& entries)
    {
        std::vector<std::unique_ptr<CMemFile>> files;
        CBundleWriter writer(m_dir.file("template").c_str(), m_dir.file("work").c_str());
        for (const Entry& e : entries) {
            files.push_back(std::make_unique<CMemFile>());
            if (!e.data.empty())
                files.back()->Write(e.data.data(), static_cast<UINT>(e.data.size()));
            writer.AddEntry(CString(e.name), e.type, e.role, files.back().get());
        }
        EXPECT_EQ(writer.Write(m_dir.file("plugin.so").c_str()), CBundleWriter::writeOk);
        return ReadAll(m_dir.file("plugin.so"));
    }

    CBundleContents Read(const std::vector<BYTE>& file)
    {
        WriteAllBytes(m_dir.file("plugin.so"), file);
        CBundleContents contents;
        ReadBundleFile(m_dir.file("plugin.so").c_str(), m_temp.GetPath(), contents);
        return contents;
    }

    fs::path Temp() const { return fs::path(m_temp.GetPath().GetString()); }

    std::vector<Entry> Typical() const
    {
        return {
            {"mod.qns", BundleType::Memory, BundleRole::Schematic, "schematic bytes"},
            {"Filter.qn64", BundleType::Memory, BundleRole::SdkModuleImage, "image one"},
            {"RubyInc\\json\\common.rb", BundleType::File, BundleRole::Library, "module Json; end\n"},
            {"cert.pem", BundleType::File, BundleRole::Certificate, "-----BEGIN CERTIFICATE-----\n"},
        };
    }

    TempDir m_dir;
    CTempFolder m_temp;
};

TEST_F(BundleReaderTest, ExtractsMemoryAndFileEntries)
{
    const CBundleContents c = Read(Build(Typical()));
    ASSERT_TRUE(c.m_bHasSchematic);
    EXPECT_EQ(std::string(c.m_schematic.begin(), c.m_schematic.end()), "schematic bytes");
    ASSERT_EQ(c.m_sdkImages.size(), 1u);
    EXPECT_EQ(c.m_sdkImages[0].m_name, "Filter.qn64");
    EXPECT_EQ(std::string(c.m_sdkImages[0].m_data.begin(), c.m_sdkImages[0].m_data.end()), "image one");
    EXPECT_TRUE(c.m_refused.empty());

    struct Expect {
        const char* pszPath;
        const char* pszText;
    };
    for (const Expect& e : {Expect{"RubyInc/json/common.rb", "module Json; end\n"},
                            Expect{"cert.pem", "-----BEGIN CERTIFICATE-----\n"}}) {
        SCOPED_TRACE(e.pszPath);
        struct stat st {};
        ASSERT_EQ(lstat((Temp() / e.pszPath).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadText(Temp() / e.pszPath), e.pszText);
    }
    for (const char* pszFolder : {"RubyInc", "RubyInc/json"}) {
        struct stat st {};
        ASSERT_EQ(lstat((Temp() / pszFolder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << pszFolder;
    }
    struct stat st {};
    ASSERT_EQ(lstat(Temp().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Named by a GUID without braces: 8-4-4-4-12 hex digits.
    const std::string name = Temp().filename().string();
    ASSERT_EQ(name.size(), 36u);
    for (size_t i = 0; i < name.size(); ++i)
        EXPECT_TRUE((i == 8 || i == 13 || i == 18 || i == 23) ? name[i] == '-' : isxdigit(name[i]) != 0) << name;
}

TEST_F(BundleReaderTest, RepeatedNamesAndOtherRoles)
{
    const CBundleContents c = Read(Build({
        {"Filter.qn64", BundleType::Memory, BundleRole::SdkModuleImage, "first image"},
        {"mod.qns", BundleType::Memory, BundleRole::Schematic, "first schematic"},
        {"mod.qns", BundleType::Memory, BundleRole::Schematic, "second schematic"},
        {"Filter.qn64", BundleType::Memory, BundleRole::SdkModuleImage, "second image"},
        {"Other.qn64", BundleType::Memory, BundleRole::SdkModuleImage, ""},
        {"lib.rb", BundleType::File, BundleRole::Library, "old"},
        {"lib.rb", BundleType::File, BundleRole::Library, "new"},
        {"kept.bin", BundleType::Memory, BundleRole::Library, "ignored in memory"},
        {"Filter.qn64", BundleType::File, BundleRole::SdkModuleFile, "as a file"},
    }));
    EXPECT_EQ(std::string(c.m_schematic.begin(), c.m_schematic.end()), "first schematic");
    ASSERT_EQ(c.m_sdkImages.size(), 2u);
    EXPECT_EQ(std::string(c.m_sdkImages[0].m_data.begin(), c.m_sdkImages[0].m_data.end()), "first image");
    EXPECT_EQ(c.m_sdkImages[1].m_name, "Other.qn64");
    EXPECT_TRUE(c.m_sdkImages[1].m_data.empty());
    EXPECT_EQ(ReadText(Temp() / "lib.rb"), "new");
    EXPECT_EQ(ReadText(Temp() / "Filter.qn64"), "as a file");
    EXPECT_FALSE(fs::exists(Temp() / "kept.bin"));
}

TEST_F(BundleReaderTest, BrokenBundlesAreCorrupted)
{
    const std::vector<BYTE> good = Build(Typical());
    const Layout l = LayoutOf(good);
    const size_t firstRecord = l.directory;   // "mod.qns": L = 7
    using Change = std::function<void(std::vector<BYTE>&)>;
    struct Case {
        const char* pszWhat;
        Change change;
    };
    const Case cases[] = {
        {"truncated file", [](std::vector<BYTE>& f) { f.pop_back(); }},
        {"shorter than a trailer", [](std::vector<BYTE>& f) { f.erase(f.begin(), f.end() - 31); }},
        {"empty file", [](std::vector<BYTE>& f) { f.clear(); }},
        {"wrong magic", [&](std::vector<BYTE>& f) { f[l.trailer + 31] = 'J'; }},
        {"version 2", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer, 2, 4); }},
        {"no entries", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer + 4, 0, 4); }},
        {"too many entries", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer + 4, 4097, 4); }},
        {"fewer entries than records", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer + 4, 3, 4); }},
        {"more entries than records", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer + 4, 5, 4); }},
        {"bundle size above the file", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer + 16, f.size() + 1, 8); }},
        {"bundle size below a trailer", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer + 16, 31, 8); }},
        {"huge bundle size", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer + 16, ~UINT64{0}, 8); }},
        {"directory offset beyond the bundle", [&](std::vector<BYTE>& f) { PutLE(f, l.trailer + 8, ~UINT64{0} - 5, 8); }},
        {"directory CRC mismatch", [&](std::vector<BYTE>& f) { f[firstRecord + 2] ^= 1; }},
        {"entry overlapping the directory",
         [&](std::vector<BYTE>& f) {
             // The last data entry ("cert.pem") grows by one byte.
             const size_t lastRecord = l.trailer - (30 + 8);
             const UINT64 offset = GetLE(f, lastRecord + 2 + 8 + 8, 8);
             const UINT64 size = GetLE(f, lastRecord + 2 + 8 + 16, 8) + 1;
             PutLE(f, lastRecord + 2 + 8 + 16, size, 8);
             // With a CRC that fits the longer data, only the overlap itself is wrong.
             std::vector<BYTE> plain(f.begin() + static_cast<long>(l.start + offset),
                                     f.begin() + static_cast<long>(l.start + offset + size));
             ReadScrambled(plain.data(), plain.size(), 0);
             PutLE(f, lastRecord + 2 + 8 + 24, crc32(crc32(0L, Z_NULL, 0), plain.data(), static_cast<uInt>(plain.size())), 4);
             FixDirectoryCrc(f);
         }},
        {"offset beyond the data",
         [&](std::vector<BYTE>& f) {
             PutLE(f, firstRecord + 2 + 7 + 8, ~UINT64{0} - 2, 8);
             FixDirectoryCrc(f);
         }},
        {"entry above 1 GiB",
         [&](std::vector<BYTE>& f) {
             PutLE(f, firstRecord + 2 + 7 + 16, (UINT64{1} << 30) + 1, 8);
             FixDirectoryCrc(f);
         }},
        {"name length 0",
         [&](std::vector<BYTE>& f) {
             PutLE(f, firstRecord, 0, 2);
             FixDirectoryCrc(f);
         }},
        {"name running past the directory",
         [&](std::vector<BYTE>& f) {
             PutLE(f, firstRecord, 1024, 2);
             FixDirectoryCrc(f);
         }},
        {"NUL inside a name",
         [&](std::vector<BYTE>& f) {
             f[firstRecord + 2 + 3] = 0;
             FixDirectoryCrc(f);
         }},
        {"role 5",
         [&](std::vector<BYTE>& f) {
             PutLE(f, firstRecord + 2 + 7 + 4, 5, 4);
             FixDirectoryCrc(f);
         }},
        {"data CRC mismatch in memory", [&](std::vector<BYTE>& f) { f[l.start] ^= 0x40; }},
        {"data CRC mismatch in a file entry", [&](std::vector<BYTE>& f) { f[l.directory - 1] ^= 0x40; }},
        {"no schematic",
         [&](std::vector<BYTE>& f) {
             PutLE(f, firstRecord + 2 + 7 + 4, 3, 4);   // role 0 becomes role 3
             FixDirectoryCrc(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::vector<BYTE> file = good;
        c.change(file);
        try {
            Read(file);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "File corrupted!");
        }
        // Nothing lands beside the plug-in; a file entry with a bad CRC is removed again.
        for (const auto& item : fs::directory_iterator(m_dir.path()))
            EXPECT_TRUE(item.path().filename() == "work" || item.path().filename() == "template" ||
                        item.path().filename() == "plugin.so")
                << item.path();
        EXPECT_FALSE(fs::exists(Temp() / "cert.pem"));
    }
    // The untouched bundle still reads.
    EXPECT_TRUE(Read(good).m_bHasSchematic);
}

TEST_F(BundleReaderTest, UnsafeNamesAreRefusedOneByOne)
{
    const char* const names[] = {
        "..\\escape.txt", "a\\..\\..\\escape.txt", "/tmp/escape.txt", "\\escape.txt", "C:x", "c:\\x",
        "a\\\\b", "a\\", ".\\a", "a\\.\\b",
        "1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12\\13\\14\\15\\16\\17",
    };
    std::vector<Entry> entries = {{"mod.qns", BundleType::Memory, BundleRole::Schematic, "s"}};
    for (const char* pszName : names)
        entries.push_back({pszName, BundleType::File, BundleRole::Library, "bad"});
    entries.push_back({"1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12\\13\\14\\15\\16", BundleType::File,
                       BundleRole::Library, "deep"});
    entries.push_back({"after.txt", BundleType::File, BundleRole::Library, "still loaded"});
    const CBundleContents c = Read(Build(entries));

    ASSERT_EQ(c.m_refused.size(), std::size(names));
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(c.m_refused[i], names[i]);
        EXPECT_EQ(boxes[i].text, CString("Bundle entry refused: ") + names[i]);
    }
    EXPECT_EQ(ReadText(Temp() / "after.txt"), "still loaded");
    EXPECT_EQ(ReadText(Temp() / "1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16"), "deep");
    EXPECT_FALSE(fs::exists(m_dir.path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(Temp().parent_path() / "escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
}

TEST(BundleEntryNameTest, SplitsSafeNamesOnly)
{
    struct Case {
        std::string name;
        std::vector<std::string> parts;   // empty: refused
    };
    const Case cases[] = {
        {"cert.pem", {"cert.pem"}},
        {"RubyInc\\json\\common.rb", {"RubyInc", "json", "common.rb"}},
        {"a/b\\c", {"a", "b", "c"}},
        {"..x\\y..", {"..x", "y.."}},
        {"1:x", {"1:x"}},
        {"", {}},
        {"..", {}},
        {".", {}},
        {"a\\..", {}},
        {"/abs", {}},
        {"C:x", {}},
        {"z:", {}},
        {std::string("a\0b", 3), {}},
        {"a\\\\b", {}},
        {"a/", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts = {"stale"};
        EXPECT_EQ(SplitBundleEntryName(CString(c.name), parts), !c.parts.empty()) << c.name;
        if (!c.parts.empty()) {
            EXPECT_EQ(parts, c.parts) << c.name;
        }
    }
}

TEST_F(BundleReaderTest, PlantedLinksAreNotFollowedAndCleanupRemovesEverything)
{
    const fs::path outside = m_dir.path() / "outside";
    fs::create_directory(outside);
    WriteAllBytes((outside / "target.txt").string(), {'k', 'e', 'e', 'p'});
    fs::create_symlink(outside / "target.txt", Temp() / "cert.pem");
    fs::create_directory_symlink(outside, Temp() / "RubyInc");

    const CBundleContents c = Read(Build(Typical()));
    EXPECT_EQ(c.m_refused.size(), 2u);
    EXPECT_EQ(ReadText(outside / "target.txt"), "keep");
    EXPECT_FALSE(fs::exists(outside / "json"));
    EXPECT_TRUE(fs::is_symlink(Temp() / "cert.pem"));
    ClearMessageBoxes();

    const fs::path folder = Temp();
    m_temp.Remove();
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_FALSE(m_temp.IsCreated());
    EXPECT_EQ(ReadText(outside / "target.txt"), "keep");
}

TEST(BundleReaderProcessTest, OwnFileIsTheRunningBinaryAndCarriesNoBundle)
{
    const CString own = GetOwnBinaryPath();
    ASSERT_FALSE(own.IsEmpty());
    EXPECT_TRUE(fs::equivalent(own.GetString(), "/proc/self/exe")) << own.GetString();
    CTempFolder folder;
    ASSERT_TRUE(folder.Create());
    CBundleContents contents;
    try {
        ReadBundle(folder.GetPath(), contents);
        ADD_FAILURE() << "the test program has no bundle";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "File corrupted!");
    }
}

TEST(TempFolderTest, EachFolderIsNewAndRemovedWithItsOwner)
{
    fs::path first;
    {
        CTempFolder a, b;
        ASSERT_TRUE(a.Create());
        const CString path = a.GetPath();
        ASSERT_TRUE(a.Create());
        EXPECT_EQ(a.GetPath(), path) << "a second Create makes no second folder";
        ASSERT_TRUE(b.Create());
        EXPECT_NE(a.GetPath(), b.GetPath());
        first = a.GetPath().GetString();
        EXPECT_TRUE(fs::is_directory(first));
        std::ofstream(first / "file") << "x";
    }
    EXPECT_FALSE(fs::exists(first));
}

} // namespace
