#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "core/GenericInsts.h"
#include "core/TypeIdTable.h"

namespace {

struct SIdRange {
    WORD first;
    WORD last;
};

// The ids below 1200 that no component type has.
const SIdRange kEmptyIds[] = {
    {0, 0},     {14, 14},     {21, 21},   {69, 70},   {140, 140},   {150, 153},   {155, 155},
    {161, 161}, {693, 699},   {704, 799}, {806, 899}, {901, 999},   {1018, 1018}, {1094, 1104},
};

bool IsEmptyId(WORD id)
{
    for (const SIdRange& r : kEmptyIds) {
        if (id >= r.first && id <= r.last)
            return true;
    }
    return false;
}

} // namespace

TEST(TypeIdTableTest, EmptyIdsAreExactlyTheUnusedOnes)
{
    int filled = 0;
    for (WORD id = 0; id < kInstCreatorCount; ++id) {
        const bool hasClass = GetInstClassName(id) != nullptr;
        EXPECT_NE(hasClass, IsEmptyId(id)) << "type id " << id;
        filled += hasClass ? 1 : 0;
    }
    EXPECT_EQ(filled, kFilledTypeIdCount);
    for (DWORD id : {1200u, 1500u, 65535u, 0xFFFFFFFFu})
        EXPECT_EQ(FindTypeIdRow(id), nullptr) << "type id " << id;
}

TEST(TypeIdTableTest, RowsAscendAndNameTheirClasses)
{
    std::set<std::string> classes;
    int last = -1;
    const std::filesystem::path kRepo = std::filesystem::path(QUARNEL_FIXTURES).parent_path().parent_path();
    for (const STypeIdRow& row : GetTypeIdRows()) {
        EXPECT_GT(row.firstId, last);
        EXPECT_LE(row.firstId, row.lastId);
        EXPECT_NE(row.pfnCreate, nullptr) << row.pszClass;
        EXPECT_TRUE(row.pszFolder && std::filesystem::is_directory(kRepo / row.pszFolder))
            << row.pszClass;
        last = row.lastId;
        classes.insert(row.pszClass);
    }
    EXPECT_EQ(classes.size(), 515u);
}

TEST(TypeIdTableTest, IdsNameTheirClass)
{
    struct SCase {
        DWORD id;
        const char* pszClass;
    };
    const SCase cases[] = {
        {1, "CInstCustom"},       {542, "CInstCustom"},   {2, "CInstAllIn"},
        {139, "CInstAllOut"},     {7, "CInstDeprecated"}, {1190, "CInstDeprecated"},
        {187, "CInstWirelessOutStaticInt"},               {419, "CInstWirelessOutStaticExt"},
        {181, "CInstTicker40"},   {460, "CInstTicker10"}, {486, "CInstMidiToVoices"},
        {700, "CInstSdk"},        {900, "CInstOpenGLRenderer"},
        {1019, "CInstMidiToMultiVoice"},                  {1191, "CInstModuleGui"},
        {1199, "CInstAllHypot"},  {14, nullptr},          {1018, nullptr},
    };
    for (const SCase& c : cases) {
        const char* pszClass = GetInstClassName(c.id);
        if (!c.pszClass)
            EXPECT_EQ(pszClass, nullptr) << "type id " << c.id;
        else
            EXPECT_STREQ(pszClass, c.pszClass) << "type id " << c.id;
    }
}

TEST(TypeIdTableTest, GenericListNamesTheClassesStillToFill)
{
    struct SCase {
        const char* pszClass;
        bool generic;
    };
    const SCase cases[] = {
        {"CInstAllHypot", false},         {"CInstDeprecated", false},
        {"CInstModuleGui", false},        {"CInstWirelessOut", false},
        {"CInstGaussianBlur", false},     {"CInstWirelessOutStaticInt", false},
        {"CInstTicker10", false},         {"CInstCustom", false},
        {"CInstAllIn", false},            {"CInstMidiVstInput", false},
        {"CInstMHelp", false},            {"CInstFontEmbed", false},
        {"CInstGoalProgress", false},     {"CInstMidiCC", false},
        {"CInstStreamDirectSoundOut", false}, {"CInstASIOPanel", false},
        {"CInstNoSuchComponent", false},  {"CInstViewBase", false},
        {nullptr, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsGenericInstClass(c.pszClass), c.generic) << (c.pszClass ? c.pszClass : "null");

    // Every generic class is a class of the table.
    std::set<std::string> tableClasses;
    for (const STypeIdRow& row : GetTypeIdRows())
        tableClasses.insert(row.pszClass);
    std::set<std::string> seen;
    for (const char* pszClass : GetGenericInstClasses()) {
        EXPECT_TRUE(tableClasses.count(pszClass)) << pszClass;
        EXPECT_TRUE(seen.insert(pszClass).second) << pszClass << " listed twice";
    }
}
