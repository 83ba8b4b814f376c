#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/ZipContainer.h"

namespace {

std::vector<BYTE> Zip(const std::string& plain, const char* pszEntry = kZipEntryName)
{
    std::vector<BYTE> out;
    CString error;
    EXPECT_TRUE(ZipSingleEntry(reinterpret_cast<const BYTE*>(plain.data()), plain.size(), pszEntry, 5, out, error))
        << error.GetString();
    return out;
}

// The zip with both of its records (local header and central directory) claiming nSize inflated bytes.
std::vector<BYTE> ClaimingSize(std::vector<BYTE> zip, UINT32 nSize)
{
    const BYTE central[] = {'P', 'K', 1, 2};
    const auto it = std::search(zip.begin(), zip.end(), std::begin(central), std::end(central));
    EXPECT_NE(it, zip.end());
    std::memcpy(zip.data() + 22, &nSize, 4);
    std::memcpy(&*it + 24, &nSize, 4);
    return zip;
}

std::string ReadBack(CMemFile& file, UINT64 nMaxSize = kZipMaxEntrySize, bool* pZipped = nullptr)
{
    CZippedArchive zip(&file, CArchive::load, kZipDefaultLevel, nMaxSize);
    if (pZipped)
        *pZipped = zip.WasZipped();
    std::string text;
    char buffer[4096];
    for (UINT n; (n = zip.GetArchive().Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    EXPECT_TRUE(zip.Close());
    return text;
}

TEST(ZipContainerTest, StoredArchiveIsOneDeflatedEntryAndReadsBack)
{
    std::string payload;
    for (int i = 0; i < 5000; ++i)
        payload += "module " + std::to_string(i % 17) + ";";
    CMemFile target;
    {
        CZippedArchive zip(&target, CArchive::store);
        CArchive& ar = zip.GetArchive();
        ar.Write(payload.data(), static_cast<UINT>(payload.size()));
        ASSERT_TRUE(zip.Close()) << zip.GetError().GetString();
        EXPECT_TRUE(zip.Close()) << "a second close changes nothing";
    }
    ASSERT_GE(target.GetLength(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.GetData()), 2), "PK");
    EXPECT_LT(target.GetLength(), payload.size()) << "not compressed";

    // Inspect it with libzip itself.
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(target.GetData(), target.GetLength(), 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    EXPECT_EQ(zip_get_num_entries(za, 0), 1);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
    EXPECT_STREQ(st.name, "schematic.vqz");
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    EXPECT_EQ(st.size, payload.size());
    zip_discard(za);
    zip_error_fini(&err);

    target.SeekToBegin();
    bool bZipped = false;
    EXPECT_EQ(ReadBack(target, kZipMaxEntrySize, &bZipped), payload);
    EXPECT_TRUE(bZipped);
}

TEST(ZipContainerTest, DestructorWithoutCloseLeavesTheTargetAlone)
{
    CMemFile target;
    {
        CZippedArchive zip(&target, CArchive::store);
        zip.GetArchive() << 42;
    }
    EXPECT_EQ(target.GetLength(), 0u);
}

TEST(ZipContainerTest, LoadAcceptsPlainAndZippedAndRefusesBrokenData)
{
    const std::string big(5000, 'z');
    std::vector<BYTE> truncated = Zip("hello world, hello world");
    truncated.resize(truncated.size() / 2);
    std::vector<BYTE> corrupt = Zip(big);
    // Damage the deflated data (after the 30-byte local header and the 13-byte name).
    for (size_t i = 45; i < 60 && i < corrupt.size(); ++i)
        corrupt[i] ^= 0x5A;
    struct Case {
        const char* pszWhat;
        std::vector<BYTE> bytes;
        UINT64 nMaxSize;
        bool bOk;
        std::string expected;
    };
    auto raw = [](const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); };
    const Case cases[] = {
        {"plain archive", raw("QnPg plain"), kZipMaxEntrySize, true, "QnPg plain"},
        {"empty data", {}, kZipMaxEntrySize, true, ""},
        {"a lone P", raw("P"), kZipMaxEntrySize, true, "P"},
        {"zipped", Zip("inside"), kZipMaxEntrySize, true, "inside"},
        {"zipped empty entry", Zip(""), kZipMaxEntrySize, true, ""},
        {"entry exactly at the cap", Zip(big), big.size(), true, big},
        {"entry beyond the cap", Zip(big), big.size() - 1, false, ""},
        {"plain data beyond the cap", raw("0123456789"), 9, false, ""},
        {"other entry name", Zip("inside", "other.bin"), kZipMaxEntrySize, false, ""},
        {"truncated zip", truncated, kZipMaxEntrySize, false, ""},
        {"damaged deflate data", corrupt, kZipMaxEntrySize, false, ""},
        {"PK and garbage", raw("PK\x03\x04garbage"), kZipMaxEntrySize, false, ""},
        {"records claim more than the data", ClaimingSize(Zip("inside"), 7), kZipMaxEntrySize, false, ""},
        {"records claim less than the data", ClaimingSize(Zip("inside"), 5), kZipMaxEntrySize, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::vector<BYTE> bytes = c.bytes;
        CMemFile file;
        if (!bytes.empty())
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.SeekToBegin();
        if (c.bOk) {
            EXPECT_EQ(ReadBack(file, c.nMaxSize), c.expected);
        } else {
            try {
                ReadBack(file, c.nMaxSize);
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "File corrupted!");
            }
        }
    }
}

// Inflates the entry with at most nRoom more bytes of address space; exits 0 on the size refusal.
[[noreturn]] void UnzipWithRoomAndExit(const std::vector<BYTE>& zip, rlim_t nRoom)
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    rlimit cap{};
    cap.rlim_cur = cap.rlim_max = static_cast<rlim_t>(pages) * 4096 + nRoom;
    setrlimit(RLIMIT_AS, &cap);
    std::vector<BYTE> out;
    CString error;
    const bool ok = UnzipEntry(zip.data(), zip.size(), kZipEntryName, kZipMaxEntrySize, out, error);
    std::exit(!ok && error == "the zip entry's size does not match its data" ? 0 : 1);
}

// A zip of a hundred-odd bytes whose records claim 256 MiB once had that much allocated and zeroed
// before inflating: with the address space capped well below that, the refusal still comes.
TEST(ZipContainerTest, EntriesAreInflatedInChunksNotSizedByTheirRecords)
{
    const std::vector<BYTE> lying = ClaimingSize(Zip("hello"), static_cast<UINT32>(kZipMaxEntrySize));
    ASSERT_LT(lying.size(), 200u);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(UnzipWithRoomAndExit(lying, 64u << 20), testing::ExitedWithCode(0), "");
}

} // namespace
