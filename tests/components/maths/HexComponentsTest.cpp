// Hex and binary digit texts, both ways, and the descriptors of the two ids beyond the catalogue.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "components/maths/HexComponents.h"
#include "core/InstSymbol.h"
#include "tests/components/maths/TextComponentFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kStringToHexId = 592;
constexpr WORD kHexToStringId = 593;
constexpr WORD kIntToHexId = 510;
constexpr WORD kHexToIntId = 511;
constexpr WORD kBinaryToHexId = 1000;
constexpr WORD kHexToBinaryId = 1001;

using HexComponentsTest = TextComponentFixture;

TEST_F(HexComponentsTest, ScanReadsAsFormattedHexInputDoes)
{
    struct SCase {
        const char* text;
        bool bOk;
        uint32_t value;
    };
    const SCase cases[] = {
        {"ff", true, 255},        {"0x1F", true, 31},       {"0X1f", true, 31},    {"  \tA", true, 10},
        {"FFFFFFFF", true, 0xFFFFFFFFu}, {"-1", true, 0xFFFFFFFFu}, {"+10", true, 16}, {"12zz", true, 0x12},
        {"xyz", false, 0},        {"", false, 0},           {" ", false, 0},       {"0x", true, 0},
        {"0xg", true, 0},         {"-", false, 0},          {"123456789", true, 0x23456789u},
    };
    for (const SCase& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(ScanHex(c.text, std::strlen(c.text), value), c.bOk) << c.text;
        if (c.bOk) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(HexComponentsTest, TextsAsHexAndBack)
{
    const std::pair<std::string, const char*> toHex[] = {
        {"Az", "417A"}, {"\xFF", "FF"}, {"", ""}, {std::string("a\0b", 3), "610062"}};
    for (const auto& [text, expected] : toHex)
        EXPECT_EQ(BytesToHexText(CString(text)), expected) << text;

    const std::pair<const char*, const char*> fromHex[] = {
        {"417A", "Az"}, {"41007A", "A"}, {"41G", "A"}, {"ZZ41", ""}, {"", ""}, {"4", ""}, {"417a", "Az"},
        {"0x41", ""}, {" 4", "\x04"}};
    for (const auto& [hex, expected] : fromHex)
        EXPECT_EQ(HexTextToBytes(hex), expected) << hex;

    // Any text without a zero byte comes back unchanged.
    const CString all = [] {
        std::string s;
        for (int b = 1; b < 256; ++b)
            s.push_back(static_cast<char>(b));
        return CString(s);
    }();
    EXPECT_EQ(HexTextToBytes(BytesToHexText(all)), all);
}

TEST_F(HexComponentsTest, IntegersAsHexAndBack)
{
    const std::pair<int, const char*> toHex[] = {{10, "0A"}, {255, "FF"}, {4096, "1000"}, {-1, "FFFFFFFF"}, {0, "00"}};
    for (const auto& [n, expected] : toHex) {
        CInst* p = Make(kIntToHexId);
        FeedInt(p, 0, n);
        EXPECT_EQ(p->R2L_GetString(1, 0), expected) << n;
    }
    const std::pair<const char*, int> toInt[] = {
        {"ff", 255}, {"0x1F", 31}, {"FFFFFFFF", -1}, {"80000000", INT_MIN}, {"xyz", 0}, {"", 0}};
    for (const auto& [text, expected] : toInt) {
        CInst* p = Make(kHexToIntId);
        FeedText(p, 0, text);
        EXPECT_EQ(p->R2L_GetInt(1, 0), expected) << text;
    }
}

TEST_F(HexComponentsTest, BinaryTextAsHexAndBack)
{
    const std::pair<const char*, const char*> toHex[] = {
        {"101", "05"}, {"1111111100000001", "FF01"}, {"111111111", "01FF"}, {"", ""},
        {"1x1", "05"}, {"00000000", "00"}, {"2", "02"}};
    for (const auto& [binary, expected] : toHex)
        EXPECT_EQ(BinaryTextToHex(binary), expected) << binary;

    const std::pair<const char*, const char*> toBinary[] = {
        {"0A", "00001010"}, {"FF01", "1111111100000001"}, {"A", ""}, {"zz", "00000000"}, {"0A1", "00001010"},
        {"", ""}, {"-1", "11111111111111111111111111111111"}};
    for (const auto& [hex, expected] : toBinary)
        EXPECT_EQ(HexTextToBinary(hex), expected) << hex;

    const char* const roundTrips[] = {"00000000", "1010101011110000", "000000010000001011111111"};
    for (const char* binary : roundTrips)
        EXPECT_EQ(HexTextToBinary(BinaryTextToHex(binary)), binary);
}

TEST_F(HexComponentsTest, ComponentsConvertTheirInput)
{
    struct SCase {
        WORD typeId;
        const char* input;
        const char* expected;
    };
    const SCase cases[] = {{kStringToHexId, "Az", "417A"},
                           {kHexToStringId, "417A", "Az"},
                           {kBinaryToHexId, "1111111100000001", "FF01"},
                           {kHexToBinaryId, "0A", "00001010"}};
    for (const SCase& c : cases) {
        CInst* p = Make(c.typeId);
        ASSERT_EQ(p->GetInputCount(), 1) << c.typeId;
        ASSERT_EQ(p->GetOutputCount(), 1) << c.typeId;
        FeedText(p, 0, c.input);
        EXPECT_EQ(p->R2L_GetString(1, 0), c.expected) << c.typeId;
        EXPECT_EQ(Make(c.typeId)->R2L_GetString(1, 0), "") << c.typeId;
    }
}

TEST_F(HexComponentsTest, BinaryIdsHaveTheirOwnInlineFacesAndSaveUnderTheirIds)
{
    for (WORD typeId : {kBinaryToHexId, kHexToBinaryId}) {
        CInst* p = Make(typeId);
        ASSERT_NE(p->GetSymbol(), nullptr) << typeId;
        EXPECT_EQ(p->GetTypeId(), typeId);
        EXPECT_EQ(p->GetInput(0)->GetType(), kConnectorString);
        EXPECT_EQ(p->GetOutput(0)->GetType(), kConnectorString);
        // No data of their own: the record (it starts with the id) reads back as the same class.
        const Bytes saved = SaveRecord(*p);
        CInst* pRead = nullptr;
        EXPECT_EQ(Read(saved, [&](CArchive& ar) { pRead = ReadInstFromArchive(ar, 171, &m_root); }), 0u);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->GetTypeId(), typeId);
        EXPECT_EQ(pRead->GetInputCount(), 1);
        delete pRead;
    }
}

} // namespace
