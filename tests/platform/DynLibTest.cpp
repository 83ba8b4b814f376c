#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dynlibs/curl/CurlLib.h"
#include "platform/dynlib/DynLib.h"
#include "tests/support/TempDir.h"

namespace {

TEST(DynLib, IsLookedForBesideTheRunningProgram)
{
    EXPECT_EQ(std::filesystem::canonical(GetDynLibFolder().GetString()),
              std::filesystem::canonical(QUARNEL_BIN_DIR));
}

TEST(DynLib, OpensATableOrSaysWhyNot)
{
    struct SCase {
        const char* file;
        const char* entry;
        const char* errorPart;   // null: the table opens
    } cases[] = {
        {kCurlLibFile, kCurlLibEntry, nullptr},
        {"qn-nosuchlib.so", "QnNoSuchTable", "Cannot load qn-nosuchlib.so: "},
        {kCurlLibFile, "QnNoSuchTable", "Cannot load qn-curl.so: it has no QnNoSuchTable"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.entry);
        // Asked twice: the second answer is the first one, table or error.
        for (int round = 0; round < 2; ++round) {
            CString error;
            const void* pTable = OpenDynLib(c.file, c.entry, &error);
            if (!c.errorPart) {
                EXPECT_NE(pTable, nullptr) << error.GetString();
                EXPECT_EQ(pTable, OpenDynLib(c.file, c.entry, nullptr));
            } else {
                EXPECT_EQ(pTable, nullptr);
                EXPECT_NE(std::string(error.GetString()).find(c.errorPart), std::string::npos) << error.GetString();
            }
        }
    }
}

TEST(DynLib, ExportsCopyTheObjectsFoundBesideTheTemplate)
{
    TempDir from, to;
    std::ofstream(from.file(kCurlLibFile)) << "object";
    EXPECT_TRUE(CopyDynLibs(from.path().c_str(), to.path().c_str()));
    std::ifstream copy(to.file(kCurlLibFile));
    std::string text;
    copy >> text;
    EXPECT_EQ(text, "object");
    // Only what is there is copied; copying into the same folder changes nothing.
    EXPECT_FALSE(std::filesystem::exists(to.file("qn-sdl.so")));
    EXPECT_TRUE(CopyDynLibs(from.path().c_str(), from.path().c_str()));
    // A folder that cannot take the copy fails the export.
    EXPECT_FALSE(CopyDynLibs(from.path().c_str(), to.file("missing/folder").c_str()));
}

} // namespace
