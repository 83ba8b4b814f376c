#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/Guid.h"

namespace {

const GUID kSample = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
const char kSampleText[] = "{0123ABCD-4567-89EF-FEDC-BA9876543210}";

std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

} // namespace

TEST(Guid, FreshGuidsAreDistinctVersion4Guids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g;
        if (i % 2 == 0)
            ASSERT_EQ(CoCreateGuid(&g), S_OK);
        else
            g = NewGuid();
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        EXPECT_TRUE(seen.insert(GuidToString(g).str()).second);
    }
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Guid, TextFormShowsTheFieldValuesInUpperCase)
{
    EXPECT_EQ(GuidToString(kSample), kSampleText);
    EXPECT_EQ(GuidToString(kSample, false), "0123ABCD-4567-89EF-FEDC-BA9876543210");
    EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");

    WCHAR wide[40];
    EXPECT_EQ(StringFromGUID2(kSample, wide, 40), 39);
    EXPECT_EQ(std::u16string(wide), Wide(kSampleText));
    EXPECT_EQ(StringFromGUID2(kSample, wide, 38), 0);   // no room for the zero
}

TEST(Guid, ParsesBracedTextInAnyCase)
{
    const char* texts[] = {
        kSampleText,
        "{0123abcd-4567-89ef-fedc-ba9876543210}",
        "{0123aBcD-4567-89eF-FeDc-bA9876543210}",
    };
    for (const char* text : texts) {
        GUID g{};
        EXPECT_TRUE(StringToGuid(text, g)) << text;
        EXPECT_TRUE(IsEqualGUID(g, kSample)) << text;
        EXPECT_EQ(GuidToString(g), kSampleText) << text;
    }
    for (int i = 0; i < 20; ++i) {
        GUID made = NewGuid(), back;
        CString text = GuidToString(made);
        ASSERT_EQ(text.GetLength(), 38);
        EXPECT_EQ(text.str().find_first_of("abcdef"), std::string::npos) << text.str();
        ASSERT_TRUE(StringToGuid(text, back));
        EXPECT_EQ(back, made);
    }
}

TEST(Guid, RejectsMalformedTextAndClearsTheResult)
{
    const char* texts[] = {
        "",
        "{}",
        "0123ABCD-4567-89EF-FEDC-BA9876543210",
        "0123abcd-4567-89ef-fedc-ba9876543210",
        "{0123ABCD-4567-89EF-FEDC-BA9876543210",
        "0123ABCD-4567-89EF-FEDC-BA9876543210}",
        "{{0123ABCD-4567-89EF-FEDC-BA9876543210}}",
        " {0123ABCD-4567-89EF-FEDC-BA9876543210}",
        "{0123ABCD-4567-89EF-FEDC-BA9876543210} ",
        "{0123ABCD-4567-89EF-FEDC-BA987654321}",
        "{0123ABCD-4567-89EF-FEDC-BA98765432100}",
        "{0123ABCD4567-89EF-FEDC-BA9876543210-}",
        "{0123ABCD-4567-89EF-FEDCB-A9876543210}",
        "{0123ABCG-4567-89EF-FEDC-BA9876543210}",
        "{0123ABCD-4567-89EF-FEDC-BA98765432 0}",
        "{+123ABCD-4567-89EF-FEDC-BA9876543210}",
        "{0x23ABCD-4567-89EF-FEDC-BA9876543210}",
        "(0123ABCD-4567-89EF-FEDC-BA9876543210)",
        "{0123ABCD-4567-89EF-FEDC-BA9876543210}\n",
    };
    for (const char* text : texts) {
        GUID g = kSample;
        EXPECT_FALSE(StringToGuid(text, g)) << text;
        EXPECT_EQ(g, GUID_NULL) << text;
    }
    GUID g = kSample;
    EXPECT_FALSE(StringToGuid(nullptr, g));
    EXPECT_EQ(g, GUID_NULL);
}

TEST(Guid, ClsidAndIidParsersWantBraces)
{
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(Wide(kSampleText).c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, kSample);
    EXPECT_EQ(CLSIDFromString(kSampleText, &clsid), S_OK);
    EXPECT_EQ(CLSIDFromString(Wide("0123ABCD-4567-89EF-FEDC-BA9876543210").c_str(), &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, CLSID_NULL);
    EXPECT_EQ(CLSIDFromString(static_cast<const WCHAR*>(nullptr), &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_NULL);
    // A non-ASCII character where a digit belongs.
    std::u16string odd = Wide(kSampleText);
    odd[1] = u'\u0660';
    EXPECT_EQ(CLSIDFromString(odd.c_str(), &clsid), CO_E_CLASSSTRING);

    IID iid{};
    EXPECT_EQ(IIDFromString(Wide(kSampleText).c_str(), &iid), S_OK);
    EXPECT_TRUE(IsEqualIID(iid, kSample));
    EXPECT_EQ(IIDFromString(Wide("{0123ABCD}").c_str(), &iid), E_INVALIDARG);
}
