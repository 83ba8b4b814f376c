#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "asm/WaveTables.h"
#include "platform/win32/FileSystem.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "tests/support/TempDir.h"

namespace {

CString PathIn(const TempDir& dir, const char* pszName) { return CString((dir.path() / pszName).string().c_str()); }

ULONGLONG SizeOf(const CString& path)
{
    ULONGLONG n = 0;
    return GetFileSizeByPath(path.GetString(), n) ? n : 0;
}

template <class T>
T MaxMagnitude(const std::vector<T>& table)
{
    T m = 0;
    for (T v : table)
        m = std::max(m, std::abs(v));
    return m;
}

bool RowsEqual(const float* pTable, int a, int b)
{
    return std::memcmp(pTable + a * kWaveRowLength, pTable + b * kWaveRowLength, kWaveRowLength * sizeof(float)) == 0;
}

}  // namespace

TEST(WaveTables, NamesAndCodes)
{
    const std::vector<CString>& names = WaveTableNames();
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0], CString("sine"));
    EXPECT_EQ(names[7], CString("dtriangle"));
    const struct {
        int nCode;
        const char* pszName;
    } cases[] = {{1, "sine"}, {2, "sawtooth"}, {3, "triangle"}, {0, ""}, {4, ""}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(WaveTableNameFromCode(c.nCode), CString(c.pszName)) << c.nCode;
}

TEST(WaveTables, SineAndCosineByName)
{
    const float* pSine = static_cast<const float*>(GetWaveTable("sine"));
    const double* pDSine = static_cast<const double*>(GetWaveTable("dsine"));
    ASSERT_NE(pSine, nullptr);
    ASSERT_NE(pDSine, nullptr);
    EXPECT_EQ(pSine, GetSineTable());
    EXPECT_EQ(static_cast<const char*>(GetWaveTable("cosine")) - reinterpret_cast<const char*>(pSine), 65536);
    EXPECT_EQ(static_cast<const char*>(GetWaveTable("dcosine")) - reinterpret_cast<const char*>(pDSine), 131072);
    EXPECT_EQ(*static_cast<const float*>(GetWaveTable("cosine")), 1.0f);
    EXPECT_EQ(*static_cast<const double*>(GetWaveTable("dcosine")), 1.0);
    // Two full periods: the second repeats the first, the last entry is just before a full turn.
    EXPECT_EQ(pSine[0], 0.0f);
    EXPECT_NEAR(pSine[65536 + 100], pSine[100], 1e-6);
    EXPECT_NEAR(pDSine[kSineTableSize - 1], std::sin(2 * M_PI * (kSineTableSize - 1) / 65536.0), 1e-15);
    EXPECT_EQ(pSine[12345], static_cast<float>(pDSine[12345]));
    for (const char* pszName : {"Sine", "", "saw", "COSINE", "sine "})
        EXPECT_EQ(GetWaveTable(pszName), nullptr) << pszName;
}

TEST(WaveTables, CacheNames)
{
    EXPECT_EQ(GetWaveTableCacheName(EWaveTable::Sawtooth), CString("qn_1024x2048_f_saw.dat"));
    EXPECT_EQ(GetWaveTableCacheName(EWaveTable::DoubleSawtooth), CString("qn_1024x2048_d_saw.dat"));
    EXPECT_EQ(GetWaveTableCacheName(EWaveTable::Triangle), CString("qn_1024x2048_f_tri.dat"));
    EXPECT_EQ(GetWaveTableCacheName(EWaveTable::DoubleTriangle), CString("qn_1024x2048_d_tri.dat"));
    EXPECT_EQ(GetWaveTableCachePath(EWaveTable::Sawtooth, "/x/y"), CString("/x/y/qn_1024x2048_f_saw.dat"));
    EXPECT_EQ(GetWaveTableCachePath(EWaveTable::Sawtooth, ""), CString());
    EXPECT_EQ(GetWaveTableBytes(EWaveTable::Sawtooth), 8388608u);
    EXPECT_EQ(GetWaveTableBytes(EWaveTable::DoubleTriangle), 16777216u);
}

TEST(WaveTables, SawtoothRows)
{
    std::vector<float> table(kWaveTableSize, 7.0f);
    BuildSawtoothTable(table.data(), GetSineTable());
    for (int n = 0; n < kWaveRowLength; ++n)
        ASSERT_EQ(table[n], 0.0f) << n;
    const float peak = MaxMagnitude(table);
    EXPECT_NEAR(peak, 1.0f, 1e-6);
    // Row 1 is the plain sine scaled by 1/M, with M the unscaled maximum of the whole table.
    std::vector<double> dtable(kWaveTableSize);
    BuildSawtoothTable(dtable.data(), GetDoubleSineTable());
    EXPECT_NEAR(MaxMagnitude(dtable), 1.0, 1e-12);
    const double scale = dtable[kWaveRowLength + 512];
    EXPECT_GT(scale, 0.5);
    EXPECT_LT(scale, 1.0);
    EXPECT_NEAR(table[kWaveRowLength + 512], scale, 1e-5);
    // Row 2 adds the second harmonic at half amplitude.
    EXPECT_NEAR(dtable[2 * kWaveRowLength + 256], scale * (std::sin(M_PI / 4) + 0.5), 1e-12);
}

TEST(WaveTables, TriangleRows)
{
    std::vector<float> table(kWaveTableSize, 7.0f);
    BuildTriangleTable(table.data(), GetSineTable());
    for (int n = 0; n < kWaveRowLength; ++n)
        ASSERT_EQ(table[n], 0.0f);
    for (int k = 1; k <= 511; ++k)
        ASSERT_TRUE(RowsEqual(table.data(), 2 * k, 2 * k - 1)) << k;
    EXPECT_FALSE(RowsEqual(table.data(), 1023, 1022));
    EXPECT_NEAR(MaxMagnitude(table), 1.0f, 1e-6);
    // The third harmonic comes in with -1/9.
    std::vector<double> dtable(kWaveTableSize);
    BuildTriangleTable(dtable.data(), GetDoubleSineTable());
    const double scale = dtable[kWaveRowLength + 512];
    EXPECT_NEAR(dtable[3 * kWaveRowLength + 512], scale * (1.0 + 1.0 / 9.0), 1e-12);
}

// Cache use: written when missing, read when present with the right size, rebuilt when not,
// untouched with the switch set.
TEST(WaveTables, CacheFileLifecycle)
{
    TempDir dir;
    const CString path = PathIn(dir, "sub/qn_1024x2048_f_saw.dat");
    std::vector<float> built(kWaveTableSize);
    BuildSawtoothTable(built.data(), GetSineTable());

    std::vector<float> table(kWaveTableSize);
    FillWaveTable(EWaveTable::Sawtooth, table.data(), path, false);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(table, built);

    FillWaveTable(EWaveTable::Sawtooth, table.data(), path, true);
    EXPECT_EQ(SizeOf(path), 8388608u);
    EXPECT_EQ(table, built);

    // A present file is read, not rebuilt: mark it and see the mark come back.
    std::vector<float> marked(kWaveTableSize, 0.25f);
    ASSERT_TRUE(WriteFileAtomically(path.GetString(), marked.data(), marked.size() * sizeof(float)));
    FillWaveTable(EWaveTable::Sawtooth, table.data(), path, true);
    EXPECT_EQ(table, marked);

    // With the switch set, the file is neither read nor rewritten.
    FillWaveTable(EWaveTable::Sawtooth, table.data(), path, false);
    EXPECT_EQ(table, built);
    std::vector<float> onDisk(kWaveTableSize);
    int n = static_cast<int>(onDisk.size() * sizeof(float));
    ReadFileToBuffer(path, onDisk.data(), n);
    EXPECT_EQ(onDisk, marked);

    // A truncated file is rebuilt and replaced.
    { std::ofstream(path.GetString(), std::ios::binary | std::ios::trunc) << "short"; }
    FillWaveTable(EWaveTable::Sawtooth, table.data(), path, true);
    EXPECT_EQ(table, built);
    EXPECT_EQ(SizeOf(path), 8388608u);
}

TEST(WaveTables, DoubleCacheFileSize)
{
    TempDir dir;
    const CString path = PathIn(dir, "qn_1024x2048_d_tri.dat");
    std::vector<double> table(kWaveTableSize);
    FillWaveTable(EWaveTable::DoubleTriangle, table.data(), path, true);
    EXPECT_EQ(SizeOf(path), 16777216u);
    std::vector<double> again(kWaveTableSize);
    FillWaveTable(EWaveTable::DoubleTriangle, again.data(), path, true);
    EXPECT_EQ(again, table);
}

TEST(WaveTables, NoFolderMeansNoFile)
{
    std::vector<float> table(kWaveTableSize);
    FillWaveTable(EWaveTable::Triangle, table.data(), "", true);
    std::vector<float> built(kWaveTableSize);
    BuildTriangleTable(built.data(), GetSineTable());
    EXPECT_EQ(table, built);
}

TEST(WaveTables, ProcessTableIsBuiltOnceAndKept)
{
    const bool bOld = NoWaveTableCache;
    NoWaveTableCache = true;   // keep the user's app-data folder out of the test
    const float* pFirst = GetTriangleTable(true);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_TRUE(IsWaveTableFilled(EWaveTable::Triangle));
    EXPECT_EQ(GetTriangleTable(true), pFirst);
    EXPECT_EQ(GetTriangleTable(false), pFirst);
    EXPECT_GT(pFirst[kWaveRowLength + 512], 0.5f);
    NoWaveTableCache = bOld;
}

// In the editor a worker fills the table: it reads as zeros, then complete, never half-scaled.
TEST(WaveTables, BackgroundFillPublishesWholeTable)
{
    const bool bOld = NoWaveTableCache;
    NoWaveTableCache = true;
    const double* pTable = GetDoubleSawtoothTable(false);
    NoWaveTableCache = bOld;
    ASSERT_NE(pTable, nullptr);
    for (int i = 0; i < 2000 && !IsWaveTableFilled(EWaveTable::DoubleSawtooth); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(IsWaveTableFilled(EWaveTable::DoubleSawtooth));
    std::vector<double> built(kWaveTableSize);
    BuildSawtoothTable(built.data(), GetDoubleSineTable());
    EXPECT_EQ(std::memcmp(pTable, built.data(), built.size() * sizeof(double)), 0);
    EXPECT_EQ(GetDoubleSawtoothTable(true), pTable);
}

// Outside the editor a request by name returns only once the table is complete.
TEST(WaveTables, ByNameOutsideTheEditorIsSynchronous)
{
    const int nOldMode = GetRunMode();
    const bool bOld = NoWaveTableCache;
    NoWaveTableCache = true;
    SetRunMode(1);
    const void* pTable = GetWaveTable("dtriangle");
    EXPECT_TRUE(IsWaveTableFilled(EWaveTable::DoubleTriangle));
    EXPECT_EQ(pTable, GetDoubleTriangleTable(false));
    SetRunMode(nOldMode);
    NoWaveTableCache = bOld;
}
