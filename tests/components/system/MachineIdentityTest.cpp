#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "components/system/MachineIdentity.h"
#include "core/InstFactory.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class MachineIdentityTest : public AllMathsFixture {
protected:
    CMathsSink* Watch(CInst* p)
    {
        CMathsSink* pSink = Sink(kConnectorString);
        Connect(p, 0, pSink, 0);
        pSink->m_triggers.clear();
        return pSink;
    }
};

// Volumes that answer as the table says; "D:" answers where "C:" has no serial.
bool FakeVolume(const CString& root, DWORD& serial)
{
    static const std::map<CString, DWORD> kSerials = {{"D:\\", 0x00ABCDEFu}, {"E:\\", 0x9A0B0C0Du}};
    const auto it = kSerials.find(root);
    if (it == kSerials.end())
        return false;
    serial = it->second;
    return true;
}

TEST(VolumeSerialTest, FirstAnsweringVolumeInUpperCaseHex)
{
    const struct {
        std::vector<CString> roots;
        const char* expected;
    } cases[] = {
        {{"C:\\", "D:\\", "E:\\"}, "ABCDEF"},   // no leading zeros
        {{"E:\\", "D:\\"}, "9A0B0C0D"},
        {{"C:\\", "F:\\"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FirstVolumeSerial(c.roots, &FakeVolume), CString(c.expected));
    }
    const std::vector<CString> roots = GetFixedVolumeRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots[0], CString("/"));
    EXPECT_EQ(std::count(roots.begin(), roots.end(), CString("/")), 1);
    EXPECT_FALSE(GetFixedDriveSerial().IsEmpty());
}

TEST(MacAddressTest, UsableAddressesOnceInOrder)
{
    using A = std::vector<BYTE>;
    const struct {
        std::vector<A> addresses;
        const char* expected;
    } cases[] = {
        {{A{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, A{0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}},
         "00-1A-2B-3C-4D-5E,00-50-56-C0-00-08"},
        {{A{}, A{0, 0, 0, 0, 0, 0}, A{'D', 'E', 'S', 'T', 0, 7}, A{1, 2, 3}, A{0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54}},
         "FE-DC-BA-98-76-54"},
        {{A{0xaa, 1, 2, 3, 4, 5}, A{0xbb, 1, 2, 3, 4, 5}, A{0xaa, 1, 2, 3, 4, 5}}, "AA-01-02-03-04-05,BB-01-02-03-04-05"},
        // Longer link addresses give their first six bytes.
        {{A{1, 2, 3, 4, 5, 6, 7, 8}}, "01-02-03-04-05-06"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(JoinMacAddresses(c.addresses), CString(c.expected));
    }
}

// The kernel's own list of adapters, in index order, as the component writes them.
CString SysfsMacAddresses()
{
    std::map<int, std::string> byIndex;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        std::ifstream index(entry.path() / "ifindex"), address(entry.path() / "address");
        int n = 0;
        std::string text;
        if (index >> n && address >> text)
            byIndex[n] = text;
    }
    CString result;
    for (auto& [n, text] : byIndex) {
        (void)n;
        if (text.size() != 17 || text == "00:00:00:00:00:00")
            continue;
        std::replace(text.begin(), text.end(), ':', '-');
        std::transform(text.begin(), text.end(), text.begin(), ::toupper);
        if (result.Find(text.c_str()) >= 0)
            continue;
        if (!result.IsEmpty())
            result += ",";
        result += text.c_str();
    }
    return result;
}

TEST_F(MachineIdentityTest, MacIsEmptyUntilTriggeredThenTheAdapters)
{
    auto* p = Make<CInstMAC>(530);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), CString());
    CMathsSink* pSink = Watch(p);
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(pSink->m_triggers, std::vector<DWORD>{id});
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), SysfsMacAddresses());
}

TEST_F(MachineIdentityTest, SerialIsReadAtConstructionAndAgainAtATrigger)
{
    auto* p = Make<CInstHDSerial>(531);
    ASSERT_TRUE(p);
    const CString serial = p->R2L_GetString(NewId(), 0);
    EXPECT_EQ(serial, GetFixedDriveSerial());
    CMathsSink* pSink = Watch(p);
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 3);
    EXPECT_EQ(pSink->m_triggers, std::vector<DWORD>{id});
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), serial);
}

TEST_F(MachineIdentityTest, RecordsAreTheBaseRecord)
{
    for (WORD typeId : {WORD(530), WORD(531), WORD(405)})
        ExpectRecordRoundTrips(m_module, typeId);
    std::unique_ptr<CInst> pLow(CreateInstById(405, &m_module, nullptr));
    EXPECT_TRUE(dynamic_cast<CInstLowLevel*>(pLow.get()));
    EXPECT_EQ(pLow->GetInputCount() + pLow->GetOutputCount(), 0);
}

} // namespace
