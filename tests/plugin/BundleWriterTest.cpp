#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "plugin/BundleWriter.h"
#include "tests/support/TempDir.h"

namespace {

static_assert(!std::is_copy_constructible_v<CBundleEntry>);
static_assert(!std::is_copy_assignable_v<CBundleEntry>);
static_assert(std::is_nothrow_move_constructible_v<CBundleEntry>);
// Type and role are distinct types, so swapped arguments do not compile.
static_assert(!std::is_invocable_v<decltype(&CBundleWriter::AddEntry), CBundleWriter&, CString, BundleRole,
                                   BundleType, CMemFile*>);

// Counts how often it is closed and destroyed.
struct CountingFile : CFile {
    CountingFile(int* pAborts, int* pDeletes) : m_pAborts(pAborts), m_pDeletes(pDeletes) {}
    ~CountingFile() override { ++*m_pDeletes; }
    void Abort() override { ++*m_pAborts; }
    void Close() override { ++*m_pAborts; }
    int* m_pAborts;
    int* m_pDeletes;
};

bool IsDescriptorOpen(int fd)
{
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

TEST(BundleEntryTest, OwnedFileHasOneOwnerThroughMovesAndGrowth)
{
    struct Case {
        bool bOwned;
        int nExpected;   // closes and deletes once every entry is gone
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        int nAborts = 0;
        int nDeletes = 0;
        CountingFile* pFile = new CountingFile(&nAborts, &nDeletes);
        {
            std::vector<CBundleEntry> entries;
            entries.emplace_back("first", BundleType::File, BundleRole::Library, pFile, c.bOwned);
            // Growth moves the first entry several times.
            for (int i = 0; i < 40; ++i)
                entries.emplace_back("x", BundleType::File, BundleRole::Library, nullptr, true);
            CBundleEntry moved = std::move(entries[0]);
            EXPECT_EQ(entries[0].m_pFile, nullptr);
            EXPECT_EQ(entries[0].m_bOwned, 0);
            EXPECT_EQ(moved.m_pFile, pFile);
            EXPECT_EQ(moved.m_bOwned, c.bOwned ? 1 : 0);
            EXPECT_EQ(moved.m_name, "first");
            EXPECT_EQ(nDeletes, 0);
            entries.clear();
            EXPECT_EQ(nDeletes, 0) << "the moved-from entry still deleted the file";
        }
        EXPECT_EQ(nAborts, c.nExpected);
        EXPECT_EQ(nDeletes, c.nExpected);
        if (!c.bOwned)
            delete pFile;
    }
}

TEST(BundleEntryTest, MoveAssignmentReleasesWhatTheTargetOwned)
{
    int nAborts = 0, nDeletes = 0;
    CBundleEntry target("a", BundleType::File, BundleRole::Library, new CountingFile(&nAborts, &nDeletes), true);
    int nOtherAborts = 0, nOtherDeletes = 0;
    CBundleEntry source("b", BundleType::Memory, BundleRole::Certificate,
                        new CountingFile(&nOtherAborts, &nOtherDeletes), true);
    target = std::move(source);
    EXPECT_EQ(nDeletes, 1);
    EXPECT_EQ(nOtherDeletes, 0);
    EXPECT_EQ(target.m_name, "b");
    EXPECT_EQ(target.m_type, BundleType::Memory);
    EXPECT_EQ(target.m_role, BundleRole::Certificate);
    EXPECT_EQ(source.m_pFile, nullptr);
}

class BundleWriterTest : public ::testing::Test {
protected:
    CString MakeFile(const char* pszName, const char* pszText) const
    {
        std::ofstream(m_dir.file(pszName)) << pszText;
        return CString(m_dir.file(pszName).c_str());
    }
    TempDir m_dir;
};

TEST_F(BundleWriterTest, KeepsItsPathsAndStartsEmpty)
{
    CBundleWriter writer("/t/template.bin", "/t/work");
    EXPECT_EQ(writer.GetTemplatePath(), "/t/template.bin");
    EXPECT_EQ(writer.GetWorkFolder(), "/t/work");
    EXPECT_TRUE(writer.GetEntries().empty());
}

TEST_F(BundleWriterTest, MemoryEntryIsBorrowed)
{
    CMemFile schematic;
    schematic.Write("schema", 6);
    {
        CBundleWriter writer("t", "w");
        EXPECT_FALSE(writer.AddEntry("none", BundleType::Memory, BundleRole::Schematic, nullptr));
        EXPECT_TRUE(writer.GetEntries().empty());
        ASSERT_TRUE(writer.AddEntry("schematic", BundleType::Memory, BundleRole::Schematic, &schematic));
        ASSERT_EQ(writer.GetEntries().size(), 1u);
        const CBundleEntry& entry = writer.GetEntries()[0];
        EXPECT_EQ(entry.m_pFile, &schematic);
        EXPECT_EQ(entry.m_bOwned, 0);
        EXPECT_EQ(entry.m_size, 6u);
    }
    // Still the export writer's, open and intact.
    ASSERT_EQ(schematic.GetLength(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(schematic.GetData()), 6), "schema");
}

TEST_F(BundleWriterTest, FileEntriesOwnTheirFileUntilTheWriterGoes)
{
    CString lib = MakeFile("lib.fsm", "library");
    CString cert = MakeFile("cert.pem", "cert");
    CMemFile schematic;
    std::vector<int> fds;
    {
        CBundleWriter writer("t", "w");
        EXPECT_TRUE(writer.AddEntry("schematic", BundleType::Memory, BundleRole::Schematic, &schematic));
        EXPECT_FALSE(writer.AddFileEntry("gone", BundleType::File, BundleRole::Library,
                                         CString(m_dir.file("missing").c_str())));
        EXPECT_FALSE(writer.AddFileEntry("dir", BundleType::File, BundleRole::Library,
                                         CString(m_dir.path().string().c_str())));
        ASSERT_TRUE(writer.AddFileEntry("libs\\lib.fsm", BundleType::File, BundleRole::Library, lib));
        ASSERT_TRUE(writer.AddFileEntry("cert.pem", BundleType::File, BundleRole::Certificate, cert));
        const std::vector<CBundleEntry>& entries = writer.GetEntries();
        ASSERT_EQ(entries.size(), 3u);
        struct Expect {
            const char* pszName;
            BundleRole role;
            UINT64 size;
        };
        const Expect expected[] = {
            {"libs\\lib.fsm", BundleRole::Library, 7},
            {"cert.pem", BundleRole::Certificate, 4},
        };
        for (size_t i = 0; i < 2; ++i) {
            const CBundleEntry& entry = entries[i + 1];
            EXPECT_EQ(entry.m_name, expected[i].pszName);
            EXPECT_EQ(entry.m_role, expected[i].role);
            EXPECT_EQ(entry.m_size, expected[i].size);
            EXPECT_EQ(entry.m_bOwned, 1);
            ASSERT_NE(entry.m_pFile, nullptr);
            EXPECT_TRUE(IsDescriptorOpen(entry.m_pFile->m_hFile));
            fds.push_back(entry.m_pFile->m_hFile);
        }
    }
    for (int fd : fds)
        EXPECT_FALSE(IsDescriptorOpen(fd)) << fd;
    // Closing is not removing: the files on disk stay.
    EXPECT_TRUE(std::filesystem::exists(lib.GetString()));
    EXPECT_TRUE(std::filesystem::exists(cert.GetString()));
}

} // namespace
