// Vendor library tables: a missing library or entry point gives no table and is tried again on the
// next call; a complete table is filled once and kept.

#include "platform/hw/VendorSymbols.h"

#include <gtest/gtest.h>

namespace {

struct SFixtureApi {
    int (*Add)(int, int);
};

const SFixtureApi* ResolveFixtureApi(const char* pszLibrary, const char* pszAdd)
{
    return ResolveVendorApi<SFixtureApi>(pszLibrary, [pszAdd](HMODULE hLibrary, SFixtureApi& api) {
        return ResolveVendorSymbol(hLibrary, pszAdd, api.Add);
    });
}

TEST(VendorSymbols, TableIsFilledOnceEveryEntryPointIsFound)
{
    EXPECT_EQ(ResolveFixtureApi("/nonexistent/libnothing.so", "FixtureAdd"), nullptr);
    EXPECT_EQ(ResolveFixtureApi(QUARNEL_FIXTURE_LIBRARY, "NoSuchEntryPoint"), nullptr);
    const SFixtureApi* pApi = ResolveFixtureApi(QUARNEL_FIXTURE_LIBRARY, "FixtureAdd");
    ASSERT_NE(pApi, nullptr);
    EXPECT_EQ(pApi->Add(2, 3), 5);
    EXPECT_EQ(ResolveFixtureApi("/nonexistent/libnothing.so", "NoSuchEntryPoint"), pApi);
}

}  // namespace
