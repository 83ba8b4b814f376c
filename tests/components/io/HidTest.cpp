#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "components/io/Hid.h"
#include "core/ConnectorTypes.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/support/FakeHid.h"

namespace {

using Report = std::vector<unsigned char>;

// Counts the lost-device calls that board components rely on.
class CCountingHid : public CInstHID {
public:
    explicit CCountingHid(CInstCustom* pParent) : CInstHID(1065, pParent, nullptr) {}
    void OnDeviceLost() override { ++m_lost; }
    int m_lost = 0;
};

Report OutputReport(const Report& data)
{
    Report report(65, 0);
    std::copy(data.begin(), data.end(), report.begin() + 1);
    return report;
}

class HidTest : public AllMathsFixture {
protected:
    void SetUp() override
    {
        m_pDevice = m_tree.Add(SFakeHidDesc{});
        SFakeHidDesc keyboard;
        keyboard.writable = false;
        m_tree.Add(keyboard);
        SFakeHidDesc second;
        second.productId = 0x1234;
        second.revision = -1;
        second.product = "Second";
        second.manufacturer = "Other";
        m_pSecond = m_tree.Add(second);

        m_p = Adopt(std::make_unique<CCountingHid>(&m_module));
        m_pIndex = Feed(m_p, 0, kConnectorInt);
        m_pData = Feed(m_p, 3, kConnectorString);
        for (int n = 0; n < m_p->GetOutputCount(); ++n) {
            m_sinks.push_back(Sink(kConnectorTrigger));
            Connect(m_p, n, m_sinks.back(), 0);
        }
        m_p->Init();
        Clear();
    }
    void TearDown() override
    {
        m_p->GetDevice().Close();
        AllMathsFixture::TearDown();
    }
    void Clear()
    {
        for (CMathsSink* s : m_sinks)
            s->m_triggers.clear();
    }
    std::vector<int> Fired() const
    {
        std::vector<int> fired;
        for (size_t n = 0; n < m_sinks.size(); ++n)
            if (!m_sinks[n]->m_triggers.empty())
                fired.push_back(static_cast<int>(n));
        return fired;
    }
    void Trigger(int input) { m_p->L2R_TriggerId(NewId(), input); }
    bool Open(int index)
    {
        m_pIndex->m_i = index;
        Trigger(1);
        return m_p->R2L_GetBoolean(NewId(), 0);
    }
    // Ticks until the shown report is the text, as the 10 ms ticker would.
    bool TickUntilShown(const CString& hex)
    {
        for (int n = 0; n < 400; ++n) {
            m_p->OnTick();
            if (m_p->R2L_GetString(NewId(), 4) == hex)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    template <class F> static bool WaitFor(F done)
    {
        for (int n = 0; n < 400 && !done(); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }

    CFakeHidTree m_tree;
    CFakeHidDevice* m_pDevice = nullptr;
    CFakeHidDevice* m_pSecond = nullptr;
    CCountingHid* m_p = nullptr;
    CMathsSource* m_pIndex = nullptr;
    CMathsSource* m_pData = nullptr;
    std::vector<CMathsSink*> m_sinks;
};

TEST_F(HidTest, ListsTheDevicesThatOpenBothWays)
{
    const std::vector<int> types{kConnectorInt,     kConnectorTrigger,     kConnectorTrigger,     kConnectorString,
                                 kConnectorTrigger, kConnectorTrigger,     kConnectorBoolean,     kConnectorStringArray,
                                 kConnectorStringArray, kConnectorStringArray, kConnectorString};
    EXPECT_EQ(Types(m_p), types);
    EXPECT_EQ(*m_p->R2L_GetStringArray(NewId(), 1), (std::vector<CString>{"Fake Device", "Second"}));
    EXPECT_EQ(*m_p->R2L_GetStringArray(NewId(), 2), (std::vector<CString>{"Fake Maker", "Other"}));
    EXPECT_EQ(*m_p->R2L_GetStringArray(NewId(), 3),
              (std::vector<CString>{"vid_04d8&pid_000a&rev_0001", "vid_04d8&pid_1234"}));
    EXPECT_EQ(m_p->R2L_GetStringArray(NewId(), 4), nullptr);
    // Enumeration leaves no handle open.
    EXPECT_TRUE(m_pDevice->WaitForHandles(0));

    SFakeHidDesc remote;
    remote.usb = false;
    remote.name = "Remote";
    m_tree.Add(remote);
    Trigger(5);
    EXPECT_EQ(Fired(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_p->R2L_GetStringArray(NewId(), 1)->back(), "Remote");
    EXPECT_EQ(m_p->R2L_GetStringArray(NewId(), 2)->back(), "");

    for (int n = 0; n < 6; ++n)
        EXPECT_FALSE(m_p->IsInputLinked(n));
    EXPECT_EQ(m_p->GetName(), "HID");
    Clear();
    m_p->Init();
    EXPECT_EQ(Fired(), (std::vector<int>{0, 1, 2, 3, 4}));
    ExpectRecordRoundTrips(m_module, 1065);
}

TEST_F(HidTest, NothingOpensOutsideTheList)
{
    for (int index : {-1, 2, 100}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(Open(index));
        EXPECT_TRUE(Fired().empty());
        EXPECT_FALSE(m_p->IsDeviceOpen());
    }
    EXPECT_TRUE(m_pDevice->WaitForHandles(0));
    // Nothing at all present is the same quiet path.
    m_tree.Remove(m_pDevice, 0);
    m_tree.Remove(m_pSecond, 2);
    std::filesystem::remove_all(std::filesystem::path(getenv("QN_HID_SYSFS")) / "class/hidraw/hidraw1");
    Trigger(5);
    EXPECT_TRUE(m_p->R2L_GetStringArray(NewId(), 1)->empty());
    EXPECT_FALSE(Open(0));
}

TEST_F(HidTest, SendsReportsAndShowsChangedReplies)
{
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(Fired(), std::vector<int>{0});
    EXPECT_TRUE(m_pSecond->WaitForHandles(2));
    EXPECT_TRUE(m_pDevice->WaitForHandles(0));

    m_pData->m_s = "0102";
    Trigger(4);
    EXPECT_EQ(m_pSecond->NextWritten(), OutputReport({0x01, 0x02}));
    // One report awaits its reply at a time.
    m_pData->m_s = "03";
    Trigger(4);
    EXPECT_FALSE(m_p->GetDevice().WriteReport("04"));

    Report reply(64, 0);
    reply[0] = 0xAB;
    reply[63] = 0x0F;
    const CString hex = CString("AB") + CString(std::string(124, '0')) + "0F";
    Clear();
    m_pSecond->Send(reply);
    ASSERT_TRUE(TickUntilShown(hex));
    EXPECT_EQ(Fired(), std::vector<int>{4});
    EXPECT_EQ(m_pSecond->WrittenCount(), 0u);

    // The same report again fires nothing.
    const DWORD reads = m_p->GetDevice().ReadCount();
    Clear();
    m_pSecond->Send(reply);
    ASSERT_TRUE(WaitFor([&] { return m_p->GetDevice().ReadCount() > reads; }));
    m_p->OnTick();
    EXPECT_TRUE(Fired().empty());

    // Only the first 64 bytes of a longer text go out.
    Report sent(64);
    CString text;
    for (int n = 0; n < 100; ++n) {
        CString pair;
        pair.Format("%02X", n);
        text += pair;
        if (n < 64)
            sent[static_cast<size_t>(n)] = static_cast<unsigned char>(n);
    }
    m_pData->m_s = text;
    Trigger(4);
    EXPECT_EQ(m_pSecond->NextWritten(), OutputReport(sent));

    Clear();
    Trigger(2);
    EXPECT_EQ(Fired(), (std::vector<int>{0, 4}));
    EXPECT_FALSE(m_p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(m_p->R2L_GetString(NewId(), 4), "");
    EXPECT_TRUE(m_pSecond->WaitForHandles(0));
    // Sending to a closed device writes nothing.
    Trigger(4);
    EXPECT_FALSE(m_p->WriteData("01"));
}

TEST_F(HidTest, QueuedReportsWaitForTheReplyBeforeThem)
{
    EXPECT_FALSE(m_p->WriteData("11"));
    ASSERT_TRUE(Open(0));
    EXPECT_TRUE(m_p->WriteData("11"));
    EXPECT_TRUE(m_p->WriteData("22"));
    EXPECT_TRUE(m_p->WriteData("2233"));
    EXPECT_EQ(m_pDevice->NextWritten(), OutputReport({0x11}));
    m_p->RemovePendingWrites("33");
    EXPECT_EQ(m_p->GetDevice().QueuedCount(), 1u);

    m_pDevice->Send({0x01});
    EXPECT_EQ(m_pDevice->NextWritten(), OutputReport({0x22}));
    m_pDevice->Send({0x02});
    ASSERT_TRUE(WaitFor([&] { return m_p->GetDevice().ReadCount() == 2; }));
    EXPECT_FALSE(m_p->GetDevice().IsReplyAwaited());
    EXPECT_EQ(m_pDevice->WrittenCount(), 0u);
    EXPECT_EQ(m_p->GetDevice().LastReport(), "02");
}

TEST_F(HidTest, AnUnpluggedDeviceClosesOnTheNextTick)
{
    ASSERT_TRUE(Open(0));
    m_pDevice->Send({0x42});
    ASSERT_TRUE(TickUntilShown("42"));
    Clear();
    m_tree.Remove(m_pDevice, 0);
    ASSERT_TRUE(WaitFor([&] { return m_p->GetDevice().IsLost(); }));
    EXPECT_FALSE(m_p->GetDevice().WriteReport("01"));
    m_p->OnTick();
    EXPECT_EQ(Fired(), std::vector<int>{0});
    EXPECT_FALSE(m_p->R2L_GetBoolean(NewId(), 0));
    EXPECT_FALSE(m_p->IsDeviceOpen());
    EXPECT_EQ(m_p->GetDevice().LastReport(), "");
    EXPECT_EQ(m_p->m_lost, 1);
    m_p->OnTick();
    EXPECT_EQ(m_p->m_lost, 1);
    EXPECT_EQ(m_sinks[0]->m_triggers.size(), 1u);
}

TEST_F(HidTest, DetachClosesAndAttachWaitsForAnOpen)
{
    ASSERT_TRUE(Open(0));
    m_pDevice->Send({0x07});
    ASSERT_TRUE(TickUntilShown("07"));
    m_p->Detach(nullptr);
    EXPECT_FALSE(m_p->IsDeviceOpen());
    EXPECT_EQ(m_p->R2L_GetString(NewId(), 4), "");
    EXPECT_TRUE(m_pDevice->WaitForHandles(0));
    m_p->Attach(nullptr);
    EXPECT_FALSE(m_p->IsDeviceOpen());
    EXPECT_TRUE(m_p->OpenDevice(0));
    EXPECT_TRUE(m_pDevice->WaitForHandles(2));
}

} // namespace
