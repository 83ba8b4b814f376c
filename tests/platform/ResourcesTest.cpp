#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/Resources.h"

namespace {

const BYTE kModule[] = {0x10, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x01, 0x00};
const BYTE kSetting[] = {'a', '=', '1'};
const BYTE kBitmap[] = {'B', 'M', 0, 0};
const BYTE kRcData[] = {1, 2, 3, 4, 5};
const BYTE kNamed[] = {9, 8, 7};

// Entries compiled in the way the subsystems compile theirs.
const ResourceRegistrar g_module("MODULE", 24000, kModule, sizeof kModule);
const ResourceRegistrar g_setting("SETTING", 24001, kSetting, sizeof kSetting);
const ResourceRegistrar g_bitmap(RT_BITMAP, 24002, kBitmap, sizeof kBitmap);
const ResourceRegistrar g_rcdata(RT_RCDATA, 24003, kRcData, sizeof kRcData);
const ResourceRegistrar g_named("PanelData", "MainPanel", kNamed, sizeof kNamed);
const StringResourceEntry kStrings[] = {
    {24100, "Hello"},
    {24101, "Caf\xE9 %s"},
};
const ResourceRegistrar g_strings(kStrings);

struct LookupCase {
    const char* label;
    LPCSTR name;
    LPCSTR type;
    const BYTE* expected;   // null: not found
    DWORD size;
};

TEST(ResourcesTest, FindsByIdOrNameWithTypeCaseIgnored)
{
    const LookupCase cases[] = {
        {"module by id", MAKEINTRESOURCE(24000), "MODULE", kModule, sizeof kModule},
        {"type lower case", MAKEINTRESOURCE(24000), "module", kModule, sizeof kModule},
        {"name as #id", "#24000", "Module", kModule, sizeof kModule},
        {"setting", MAKEINTRESOURCE(24001), "SETTING", kSetting, sizeof kSetting},
        {"bitmap type", MAKEINTRESOURCE(24002), RT_BITMAP, kBitmap, sizeof kBitmap},
        {"rcdata type as #10", MAKEINTRESOURCE(24003), "#10", kRcData, sizeof kRcData},
        {"named", "MainPanel", "PanelData", kNamed, sizeof kNamed},
        {"named, other case", "MAINPANEL", "paneldata", kNamed, sizeof kNamed},
        {"missing id", MAKEINTRESOURCE(24009), "MODULE", nullptr, 0},
        {"id under another type", MAKEINTRESOURCE(24000), "SETTING", nullptr, 0},
        {"bitmap id as rcdata", MAKEINTRESOURCE(24002), RT_RCDATA, nullptr, 0},
        {"name is not the id", "24000", "MODULE", nullptr, 0},
        {"missing name", "OtherPanel", "PanelData", nullptr, 0},
        {"null name", nullptr, "MODULE", nullptr, 0},
        {"null type", MAKEINTRESOURCE(24000), nullptr, nullptr, 0},
        {"empty name", "", "MODULE", nullptr, 0},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.label);
        HRSRC hRes = FindResource(nullptr, c.name, c.type);
        if (!c.expected) {
            EXPECT_EQ(hRes, nullptr);
            continue;
        }
        ASSERT_NE(hRes, nullptr);
        HGLOBAL hData = LoadResource(nullptr, hRes);
        ASSERT_NE(hData, nullptr);
        const void* p = LockResource(hData);
        EXPECT_EQ(p, c.expected);
        EXPECT_EQ(SizeofResource(nullptr, hRes), c.size);
        EXPECT_FALSE(FreeResource(hData));
    }
}

TEST(ResourcesTest, NullHandlesGiveNothing)
{
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(ResourcesTest, RegistrationRefusesBadArguments)
{
    static const BYTE kByte[] = {1};
    EXPECT_FALSE(RegisterResource(nullptr, 24200, kByte, 1));
    EXPECT_FALSE(RegisterResource("", 24200, kByte, 1));
    EXPECT_FALSE(RegisterResource("MODULE", 0x10000, kByte, 1));
    EXPECT_FALSE(RegisterResource("MODULE", 24200, nullptr, 1));
    EXPECT_FALSE(RegisterNamedResource("MODULE", nullptr, kByte, 1));
    EXPECT_FALSE(RegisterStringResource(24200, nullptr));
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(24200), "MODULE"), nullptr);
}

TEST(ResourcesTest, EmptyResourceStillLoads)
{
    ASSERT_TRUE(RegisterResource(RT_RCDATA, 24201, nullptr, 0));
    HRSRC hRes = FindResource(nullptr, MAKEINTRESOURCE(24201), RT_RCDATA);
    ASSERT_NE(hRes, nullptr);
    EXPECT_NE(LockResource(LoadResource(nullptr, hRes)), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, hRes), 0u);
}

TEST(ResourcesTest, SecondRegistrationReplacesAndKeepsHandle)
{
    static const BYTE kFirst[] = {1, 2};
    static const BYTE kSecond[] = {3, 4, 5};
    ASSERT_TRUE(RegisterResource("SETTING", 24202, kFirst, sizeof kFirst));
    HRSRC hRes = FindResource(nullptr, MAKEINTRESOURCE(24202), "SETTING");
    ASSERT_TRUE(RegisterResource("setting", 24202, kSecond, sizeof kSecond));
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(24202), "SETTING"), hRes);
    EXPECT_EQ(LockResource(LoadResource(nullptr, hRes)), kSecond);
    EXPECT_EQ(SizeofResource(nullptr, hRes), sizeof kSecond);
}

struct LoadStringCase {
    UINT id;
    int bufferSize;
    int expectedLength;
    const char* expectedText;
};

TEST(ResourcesTest, LoadStringCopiesAndTruncates)
{
    const LoadStringCase cases[] = {
        {24100, 16, 5, "Hello"},
        {24100, 6, 5, "Hello"},
        {24100, 5, 4, "Hell"},
        {24100, 2, 1, "H"},
        {24100, 1, 0, ""},
        {24109, 16, 0, ""},   // missing id
    };
    for (const LoadStringCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " into " << c.bufferSize);
        char buf[32];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(LoadString(nullptr, c.id, buf, c.bufferSize), c.expectedLength);
        EXPECT_STREQ(buf, c.expectedText);
        EXPECT_EQ(buf[c.bufferSize], 'x') << "wrote past the buffer";
    }
}

TEST(ResourcesTest, LoadStringWithoutRoomWritesNothing)
{
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(LoadString(nullptr, 24100, buf, 0), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(LoadString(nullptr, 24100, nullptr, 4), 0);
}

TEST(ResourcesTest, StringHelpers)
{
    EXPECT_EQ(LoadResString(24101), "Caf\xE9 %s");
    EXPECT_EQ(LoadResString(24109), "");

    CString str("kept");
    EXPECT_FALSE(LoadStringInto(str, 24109));
    EXPECT_EQ(str, "kept");
    EXPECT_TRUE(LoadStringInto(str, 24100));
    EXPECT_EQ(str, "Hello");

    ASSERT_TRUE(RegisterStringResource(24102, "first"));
    ASSERT_TRUE(RegisterStringResource(24102, "second"));
    EXPECT_EQ(LoadResString(24102), "second");
}

} // namespace
