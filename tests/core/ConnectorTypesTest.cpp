#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "tests/support/EditorStylesFixture.h"

namespace {

// Index = type id; null marks an empty slot.
const char* const kExpectedNames[kConnectorTypeSlots] = {
    "",             "String",       "Float",       "Int",          "Midi",          "Poly",         "Mono",
    "View",         "Area",         "Trigger",     nullptr,        nullptr,         "Mouse",        "Colour",
    "Paint Tool",   "Boolean",      "Bitmap",      "Font",         "StringFormat",  nullptr,        "Template",
    "Bus",          nullptr,        "FloatArray",  "IntArray",     "PolyBoolean",   nullptr,        "Preset",
    "Mono4",        "PointArray",   "Rule",        "MonoBoolean",  "BitmapArray",   "StringArray",  "MonoInt",
    "Mem",          "MemArray",     "MemStereo",   "MemMono",      "Stream",        nullptr,        "Invisible",
    "Voices",       "ColourMatrix", "StreamBoolean", "StreamDouble", "PolyDouble",  "MonoDouble",   "Mono4Double",
    "Float",        "Boolean",      "Value",       "Point",
};

TEST(ConnectorTypes, EverySlotHasItsNameOrIsEmpty)
{
    int named = 0;
    for (int id = 0; id < kConnectorTypeSlots; ++id) {
        SCOPED_TRACE(id);
        const CGOConnectorSymbol* pSymbol = GetConnectorSymbol(id);
        if (!kExpectedNames[id]) {
            EXPECT_EQ(pSymbol, nullptr);
            EXPECT_TRUE(GetConnectorTypeName(id).IsEmpty());
            continue;
        }
        ++named;
        ASSERT_NE(pSymbol, nullptr);
        EXPECT_EQ(pSymbol->GetTypeId(), id);
        EXPECT_EQ(pSymbol->GetKind(), 1000);
        EXPECT_EQ(GetConnectorTypeName(id), kExpectedNames[id]);
        EXPECT_EQ(GetConnectorSymbolTable()[id].get(), pSymbol);
    }
    EXPECT_EQ(named, 47);
}

TEST(ConnectorTypes, IdsOutsideTheTableHaveNoSymbol)
{
    for (int id : {-1, 53, 54, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GetConnectorSymbol(id), nullptr);
        EXPECT_TRUE(GetConnectorTypeName(id).IsEmpty());
    }
}

class ConnectorTypesStyled : public EditorStylesTest {};

TEST_F(ConnectorTypesStyled, SameNamedTypesAreDistinctSymbols)
{
    EXPECT_NE(GetConnectorSymbol(kConnectorFloat), GetConnectorSymbol(kConnectorFloatDisabled));
    EXPECT_NE(GetConnectorSymbol(kConnectorBoolean), GetConnectorSymbol(kConnectorBooleanDisabled));
    EXPECT_NE(GetConnectorSymbol(kConnectorFloat)->GetLinkColor(0), GetConnectorSymbol(49)->GetLinkColor(0));
}

TEST(ConnectorTypes, BuildEmptiesSlotsItDoesNotFill)
{
    CConnectorSymbolTable table;
    table[10] = std::make_unique<CGOConnectorSymbol>(10, CString("stale"));
    table[2] = std::make_unique<CGOConnectorSymbol>(2, CString("stale"));
    BuildConnectorTypeTable(table);
    EXPECT_EQ(table[10], nullptr);
    ASSERT_NE(table[2], nullptr);
    EXPECT_EQ(table[2]->GetTypeName(), "Float");
}

// Clearing the shared table would leave descriptors built by other tests pointing at freed symbols, so
// these cases run in a child process.
TEST(ConnectorTypesDeathTest, ClearedTableIsBuiltAgainOnNextUse)
{
    EXPECT_EXIT(
        {
            ClearConnectorSymbolTable();
            const bool bOk = GetConnectorTypeName(14) == "Paint Tool" && GetConnectorSymbol(0) != nullptr &&
                             GetConnectorSymbol(10) == nullptr;
            std::_Exit(bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ConnectorTypesDeathTest, FirstUseFromManyThreadsBuildsOneTable)
{
    EXPECT_EXIT(
        {
            ClearConnectorSymbolTable();
            constexpr int kThreads = 8;
            std::vector<const CGOConnectorSymbol*> seen(kThreads);
            std::vector<std::thread> threads;
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([&seen, i] { seen[i] = GetConnectorSymbol(kConnectorMono); });
            for (auto& thread : threads)
                thread.join();
            bool bOk = seen[0] != nullptr;
            for (const CGOConnectorSymbol* p : seen)
                bOk = bOk && p == GetConnectorSymbol(kConnectorMono);
            std::_Exit(bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ConnectorTypes, LegacyIdsRemap)
{
    struct Case {
        int id, expected;
    };
    const Case cases[] = {{10, 23}, {19, 0},  {26, 5}, {23, 23}, {11, 11},
                          {22, 22}, {40, 40}, {0, 0},  {-3, -3}, {99, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(RemapLegacyConnectorType(c.id), c.expected) << c.id;
}

TEST(ConnectorTypes, GroupMembershipIsExact)
{
    const std::vector<int> members[16] = {
        {5, 6, 25, 28, 31, 34, 39, 44, 45, 46, 47, 48},
        {5, 6, 28, 39},
        {45, 46, 47, 48},
        {25, 31, 44},
        {6, 28, 31, 34, 47, 48},
        {5, 25, 46},
        {39, 44, 45},
        {5, 6, 28},
        {46, 47, 48},
        {25, 31},
        {5, 6, 25, 28, 31, 39, 44},
        {45, 46, 47, 48},
        {5, 6, 25, 28, 31, 34, 46, 47, 48},
        {35, 36, 37, 38},
        {1, 2, 3, 9, 15, 23, 24, 29, 33, 52},
        {1, 2, 3, 9, 15, 23, 24, 29, 33, 52},
    };
    for (int group = 0; group < 16; ++group) {
        const std::set<int> in(members[group].begin(), members[group].end());
        for (int id = -2; id <= 70; ++id)
            EXPECT_EQ(IsConnectorTypeInGroup(id, group), in.count(id) == 1) << "id " << id << " group " << group;
    }
    for (int group : {-1, 16, 17, 64, INT_MAX, INT_MIN})
        for (int id = 0; id < kConnectorTypeSlots; ++id)
            EXPECT_FALSE(IsConnectorTypeInGroup(id, group)) << "id " << id << " group " << group;
}

TEST(ConnectorTypes, SelectableListInMenuOrder)
{
    const std::vector<int> expected = {20, 9, 15, 2, 3, 1, 52, 23, 24, 33, 29, 51, 35, 36, 39, 5, 6, 28, 44, 25,
                                       31, 45, 46, 47, 48, 4, 42, 27, 21, 7, 8, 12, 13, 43, 14, 17, 18, 16, 32, 30};
    const std::vector<int> list = GetSelectableConnectorTypes();
    EXPECT_EQ(list, expected);
    for (int id : list)
        EXPECT_NE(GetConnectorSymbol(id), nullptr) << id;
}

TEST(ConnectorTypes, SortOrderPairs)
{
    struct Case {
        int a, b;
        bool bBefore;
    };
    const Case cases[] = {
        {0, 20, false}, {20, 0, false}, {0, 0, false}, {20, 1, true},  {1, 20, false}, {0, 52, true},
        {52, 0, false}, {2, 23, true},  {23, 2, false}, {19, 21, true}, {3, 3, false},  {0, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectorTypeSortsBefore(c.a, c.b), c.bBefore) << c.a << " before " << c.b;
}

TEST(ConnectorTypes, SortingPutsNoneAndTemplateFirst)
{
    std::vector<int> ids = {23, 20, 2, 0, 52, 9, 20};
    std::sort(ids.begin(), ids.end(), ConnectorTypeSortsBefore);
    ASSERT_EQ(ids.size(), 7u);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.begin() + 3), (std::set<int>{0, 20}));
    EXPECT_EQ(std::vector<int>(ids.begin() + 3, ids.end()), (std::vector<int>{2, 9, 23, 52}));
}

} // namespace
