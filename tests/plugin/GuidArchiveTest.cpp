#include <vector>

#include <gtest/gtest.h>

#include "platform/mfc/File.h"
#include "plugin/GuidArchive.h"

namespace {

const GUID kSample = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
const std::vector<BYTE> kSampleBytes = {0xCD, 0xAB, 0x23, 0x01, 0x67, 0x45, 0xEF, 0x89,
                                        0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

TEST(GuidArchiveTest, WritesTheMemoryLayoutAndReadsItBack)
{
    BYTE bytes[kGuidBytes];
    GuidToBytes(kSample, bytes);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + kGuidBytes), kSampleBytes);
    EXPECT_EQ(GuidFromBytes(bytes), kSample);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        WriteGuid(ar, kSample);
        ar << 7;
    }
    ASSERT_EQ(file.GetLength(), 20u);
    EXPECT_EQ(std::vector<BYTE>(file.GetData(), file.GetData() + kGuidBytes), kSampleBytes);

    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    GUID guid{};
    int after = 0;
    ReadGuid(ar, guid);
    ar >> after;
    EXPECT_EQ(guid, kSample);
    EXPECT_EQ(after, 7);
}

TEST(GuidArchiveTest, ShortDataIsAnEndOfFile)
{
    CMemFile file;
    file.Write(kSampleBytes.data(), kGuidBytes - 1);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    GUID guid{};
    try {
        ReadGuid(ar, guid);
        FAIL() << "read 16 bytes from 15";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

} // namespace
