#include "platform/win32/Library.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/LastError.h"

namespace {

using AddFn = int (*)(int, int);
using CountFn = int (*)();

std::vector<char> ReadFixture()
{
    std::ifstream in(QUARNEL_FIXTURE_LIBRARY, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int NextCount(HMODULE h)
{
    CountFn pNext = reinterpret_cast<CountFn>(GetProcAddress(h, "FixtureNextCount"));
    return pNext ? pNext() : -1;
}

TEST(Library, LoadsFromAFileAndCalls)
{
    HMODULE h = LoadLibrary(QUARNEL_FIXTURE_LIBRARY);
    ASSERT_NE(h, nullptr) << GetLibraryError().GetString();
    AddFn pAdd = reinterpret_cast<AddFn>(GetProcAddress(h, "FixtureAdd"));
    ASSERT_NE(pAdd, nullptr);
    EXPECT_EQ(pAdd(2, 3), 5);

    EXPECT_EQ(GetProcAddress(h, "FixtureMissing"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(127));
    EXPECT_NE(GetLibraryError().Find("FixtureMissing"), -1);
    EXPECT_TRUE(FreeLibrary(h));
}

TEST(Library, PathsTakeBackslashes)
{
    std::string path = QUARNEL_FIXTURE_LIBRARY;
    std::replace(path.begin(), path.end(), '/', '\\');
    HMODULE h = LoadLibraryA(path.c_str());
    ASSERT_NE(h, nullptr) << GetLibraryError().GetString();
    // The same file loaded twice is the same library.
    HMODULE again = LoadLibrary(QUARNEL_FIXTURE_LIBRARY);
    EXPECT_EQ(again, h);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(h));
}

TEST(Library, LoadsFromMemoryAsACopyOfItsOwn)
{
    const std::vector<char> image = ReadFixture();
    ASSERT_GT(image.size(), 0u);
    HMODULE hFile = LoadLibrary(QUARNEL_FIXTURE_LIBRARY);
    HMODULE hFirst = LoadLibraryFromMemory(image.data(), image.size(), "fixture-first");
    HMODULE hSecond = LoadLibraryFromMemory(image.data(), image.size(), "fixture-second");
    ASSERT_NE(hFile, nullptr);
    ASSERT_NE(hFirst, nullptr) << GetLibraryError().GetString();
    ASSERT_NE(hSecond, nullptr) << GetLibraryError().GetString();
    EXPECT_NE(hFirst, hFile);
    EXPECT_NE(hSecond, hFirst);

    AddFn pAdd = reinterpret_cast<AddFn>(GetProcAddress(hSecond, "FixtureAdd"));
    ASSERT_NE(pAdd, nullptr);
    EXPECT_EQ(pAdd(20, 22), 42);
    // Each copy counts for itself.
    const int fileCount = NextCount(hFile);
    EXPECT_EQ(NextCount(hFirst), 1);
    EXPECT_EQ(NextCount(hFirst), 2);
    EXPECT_EQ(NextCount(hSecond), 1);
    EXPECT_EQ(NextCount(hFile), fileCount + 1);

    EXPECT_TRUE(FreeLibrary(hSecond));
    EXPECT_TRUE(FreeLibrary(hFirst));
    HMODULE hThird = LoadLibraryFromMemory(image.data(), image.size(), nullptr);
    ASSERT_NE(hThird, nullptr) << GetLibraryError().GetString();
    EXPECT_EQ(NextCount(hThird), 1);
    EXPECT_TRUE(FreeLibrary(hThird));
    EXPECT_TRUE(FreeLibrary(hFile));
}

TEST(Library, BadBlocksFailWithAReason)
{
    const std::vector<char> image = ReadFixture();
    ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
    std::vector<char> otherMachine = image;
    const Elf64_Half aarch64 = EM_AARCH64;
    std::memcpy(otherMachine.data() + offsetof(Elf64_Ehdr, e_machine), &aarch64, sizeof(aarch64));
    std::vector<char> relocatable = image;
    const Elf64_Half rel = ET_REL;
    std::memcpy(relocatable.data() + offsetof(Elf64_Ehdr, e_type), &rel, sizeof(rel));
    std::vector<char> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 7 + 3);

    struct Case {
        const char* name;
        const void* pData;
        size_t nSize;
    };
    const Case cases[] = {
        {"nothing", nullptr, 0},
        {"empty", image.data(), 0},
        {"garbage", garbage.data(), garbage.size()},
        {"header only", image.data(), sizeof(Elf64_Ehdr)},
        {"cut in half", image.data(), image.size() / 2},
        {"other machine", otherMachine.data(), otherMachine.size()},
        {"relocatable object", relocatable.data(), relocatable.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLibraryFromMemory(c.pData, c.nSize, c.name), nullptr);
        EXPECT_FALSE(GetLibraryError().IsEmpty());
    }
}

TEST(Library, FailuresLeaveAReason)
{
    struct Case {
        const char* name;
        HMODULE (*load)();
        DWORD error;
    };
    const Case cases[] = {
        {"missing file", [] { return LoadLibrary("/nonexistent/folder/none.so"); }, ERROR_MOD_NOT_FOUND},
        {"no path", [] { return LoadLibrary(nullptr); }, ERROR_INVALID_PARAMETER},
        {"as data file", [] { return LoadLibraryEx(QUARNEL_FIXTURE_LIBRARY, nullptr, LOAD_LIBRARY_AS_DATAFILE); },
         ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(c.load(), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_FALSE(GetLibraryError().IsEmpty());
    }
    EXPECT_NE(GetLibraryError().Find("data file"), -1);
    EXPECT_EQ(GetProcAddress(nullptr, "FixtureAdd"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    HMODULE h = LoadLibrary(QUARNEL_FIXTURE_LIBRARY);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetProcAddress(h, reinterpret_cast<const char*>(1)), nullptr);   // an ordinal
    EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
