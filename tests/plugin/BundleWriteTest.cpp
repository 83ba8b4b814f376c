#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/BundleWriter.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> out;
    for (int v : values)
        out.push_back(static_cast<BYTE>(v));
    return out;
}

std::vector<BYTE> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

void WriteAllBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(BundleScrambleTest, KnownVectors)
{
    struct Case {
        std::vector<BYTE> plain;
        std::vector<BYTE> scrambled;
    };
    const Case cases[] = {
        {Bytes({'P', 'K', 3, 4}), Bytes({0x27, 0xBA, 0x03, 0x76})},
        {Bytes({0, 0, 0, 0}), Bytes({0xA5, 0xE0, 0x1B, 0x56})},
        {Bytes({'Q', 'n', 'P', 'g'}), Bytes({0x2F, 0x93, 0x99, 0x6D})},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> data = c.plain;
        WriteScrambled(data.data(), data.size(), 0);
        EXPECT_EQ(data, c.scrambled);
        ReadScrambled(data.data(), data.size(), 0);
        EXPECT_EQ(data, c.plain);
    }
}

TEST(BundleScrambleTest, EveryPositionIsABijectionWithPeriod256)
{
    for (UINT64 i : {UINT64{0}, UINT64{1}, UINT64{255}, UINT64{256}, UINT64{70000}}) {
        bool seen[256] = {};
        for (int b = 0; b < 256; ++b) {
            const BYTE c = ScrambleByte(static_cast<BYTE>(b), i);
            EXPECT_FALSE(seen[c]) << "position " << i << " maps two bytes to " << int(c);
            seen[c] = true;
            EXPECT_EQ(UnscrambleByte(c, i), b);
            EXPECT_EQ(ScrambleByte(static_cast<BYTE>(b), i + 256), c);
        }
    }
    // A chunk that starts inside an entry continues the sequence.
    std::vector<BYTE> whole(600, 0x11), split(600, 0x11);
    WriteScrambled(whole.data(), whole.size(), 0);
    WriteScrambled(split.data(), 300, 0);
    WriteScrambled(split.data() + 300, 300, 300);
    EXPECT_EQ(whole, split);
}

class BundleWriteTest : public ::testing::Test {
protected:
    std::string Path(const char* pszName) const { return m_dir.file(pszName); }
    void SetUp() override
    {
        std::filesystem::create_directory(Path("work"));
        WriteAllBytes(Path("template"), Bytes({0x7F, 0x45, 0x4C, 0x46}));
        chmod(Path("template").c_str(), 0755);
    }
    bool WorkFolderEmpty() const { return std::filesystem::is_empty(Path("work")); }
    TempDir m_dir;
};

TEST_F(BundleWriteTest, GoldenVector)
{
    CMemFile schematic;
    schematic.Write("PK\x03\x04", 4);
    CBundleWriter writer(Path("template").c_str(), Path("work").c_str());
    ASSERT_TRUE(writer.AddEntry("mod.qns", BundleType::Memory, BundleRole::Schematic, &schematic));
    ASSERT_EQ(writer.Write(Path("out.vst3").c_str()), CBundleWriter::writeOk);
    const std::vector<BYTE> expected = Bytes({
        0x7f, 0x45, 0x4c, 0x46,                                                  // template
        0x27, 0xba, 0x03, 0x76,                                                  // data
        0x07, 0x00, 'm', 'o', 'd', '.', 'q', 'n', 's', 0x01, 0, 0, 0, 0, 0, 0, 0,  // L, name, type, role
        0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x45, 0x25, 0xc6, 0xba,  // offset, size, crc
        0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x49, 0, 0, 0, 0, 0, 0, 0,  // trailer
        0x5b, 0x20, 0xc6, 0xcc, 'V', 'E', 'L', 'K',
    });
    EXPECT_EQ(ReadAll(Path("out.vst3")), expected);
    EXPECT_EQ(writer.GetEntries()[0].m_offset, 0u);
    EXPECT_EQ(writer.GetEntries()[0].m_size, 4u);
    struct stat st {};
    ASSERT_EQ(stat(Path("out.vst3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "the output keeps the template's permissions";
    EXPECT_TRUE(WorkFolderEmpty());
    // The memory file is the caller's and stays usable.
    EXPECT_EQ(schematic.GetLength(), 4u);
}

TEST_F(BundleWriteTest, EntriesFollowEachOtherAndLargeDataIsChunked)
{
    std::vector<BYTE> big(200000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 7 + 3);
    WriteAllBytes(Path("big.bin"), big);
    CMemFile schematic;
    schematic.Write("abc", 3);
    CBundleWriter writer(Path("template").c_str(), Path("work").c_str());
    writer.AddEntry("mod.qns", BundleType::Memory, BundleRole::Schematic, &schematic);
    ASSERT_TRUE(writer.AddFileEntry("big.qn64", BundleType::File, BundleRole::SdkModuleFile, Path("big.bin").c_str()));
    // The same stream may be added again; each pass starts from its beginning.
    writer.AddEntry("again", BundleType::Memory, BundleRole::Schematic, &schematic);
    ASSERT_EQ(writer.Write(Path("out").c_str()), CBundleWriter::writeOk);

    const std::vector<BYTE> out = ReadAll(Path("out"));
    struct Expect {
        UINT64 offset;
        UINT64 size;
    };
    const Expect expected[] = {{0, 3}, {3, big.size()}, {3 + big.size(), 3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(writer.GetEntries()[i].m_offset, expected[i].offset) << i;
        EXPECT_EQ(writer.GetEntries()[i].m_size, expected[i].size) << i;
    }
    ASSERT_GT(out.size(), 4 + 3 + big.size());
    std::vector<BYTE> data(out.begin() + 4 + 3, out.begin() + 4 + 3 + static_cast<long>(big.size()));
    ReadScrambled(data.data(), data.size(), 0);
    EXPECT_EQ(data, big);
}

// A borrowed memory file that fails on every read and counts closes.
struct BrokenMemFile : CMemFile {
    UINT Read(void*, UINT) override { throw CFileException(CFileException::hardIO); }
    void Close() override { ++m_nCloses; CMemFile::Close(); }
    int m_nCloses = 0;
};

TEST_F(BundleWriteTest, FailuresLeaveTheDestinationAndNoWorkingFile)
{
    enum Setup { none, good, unreadable, emptyName, nulInName, longName, unknownRole };
    struct Case {
        const char* pszWhat;
        const char* pszTemplate;
        const char* pszWork;
        const char* pszDestination;
        Setup setup;
        int nExpected;
    };
    const Case cases[] = {
        {"no entries", "template", "work", "dest", none, CBundleWriter::writeNoEntries},
        {"missing template", "missing", "work", "dest", good, CBundleWriter::writeCopyFailed},
        {"template is a folder", "work", "work", "dest", good, CBundleWriter::writeCopyFailed},
        {"missing work folder", "template", "nowhere", "dest", good, CBundleWriter::writeCopyFailed},
        {"missing destination folder", "template", "work", "nowhere/dest", good, CBundleWriter::writeCopyFailed},
        {"entry read fails", "template", "work", "dest", unreadable, CBundleWriter::writeFileError},
        {"empty name", "template", "work", "dest", emptyName, CBundleWriter::writeFileError},
        {"NUL in a name", "template", "work", "dest", nulInName, CBundleWriter::writeFileError},
        {"name too long", "template", "work", "dest", longName, CBundleWriter::writeFileError},
        {"unknown role", "template", "work", "dest", unknownRole, CBundleWriter::writeFileError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        WriteAllBytes(Path("dest"), Bytes({'o', 'l', 'd'}));
        CMemFile schematic;
        schematic.Write("data", 4);
        BrokenMemFile broken;
        int fdOwned = -1;
        {
            CBundleWriter writer(Path(c.pszTemplate).c_str(), Path(c.pszWork).c_str());
            switch (c.setup) {
            case none:
                break;
            case good:
                writer.AddEntry("mod.qns", BundleType::Memory, BundleRole::Schematic, &schematic);
                break;
            case unreadable:
                ASSERT_TRUE(writer.AddFileEntry("t", BundleType::File, BundleRole::Library, Path("template").c_str()));
                fdOwned = writer.GetEntries()[0].m_pFile->m_hFile;
                writer.AddEntry("x", BundleType::Memory, BundleRole::Schematic, &broken);
                break;
            case emptyName:
                writer.AddEntry("", BundleType::Memory, BundleRole::Schematic, &schematic);
                break;
            case nulInName:
                writer.AddEntry(CString(std::string("a\0b", 3)), BundleType::Memory, BundleRole::Schematic, &schematic);
                break;
            case unknownRole:
                writer.AddEntry("mod.qns", BundleType::Memory, static_cast<BundleRole>(5), &schematic);
                break;
            case longName:
                writer.AddEntry(CString(std::string(1025, 'n')), BundleType::Memory, BundleRole::Schematic, &schematic);
                break;
            }
            EXPECT_EQ(writer.Write(Path(c.pszDestination).c_str()), c.nExpected);
        }
        EXPECT_EQ(ReadAll(Path("dest")), Bytes({'o', 'l', 'd'}));
        EXPECT_TRUE(WorkFolderEmpty());
        for (const auto& item : std::filesystem::directory_iterator(m_dir.path()))
            EXPECT_EQ(item.path().filename().string().find(".tmp-"), std::string::npos) << item.path();
        if (c.setup == unreadable) {
            EXPECT_EQ(fcntl(fdOwned, F_GETFD), -1) << "the owned file is still open";
            EXPECT_EQ(broken.m_nCloses, 0) << "the borrowed file was closed";
        }
        EXPECT_EQ(schematic.GetLength(), 4u) << "the borrowed memory file was closed";
    }
}

} // namespace
