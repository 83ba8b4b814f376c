#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "components/io/Dmx.h"
#include "core/ConnectorTypes.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"
#include "tests/components/io/NetworkFixture.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// A DMX interface that records every call; a step can be made to fail.
struct SFakeDevice {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::vector<BYTE>>> frames;
    std::string failing;

    void Note(const std::string& call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }
    ULONG Step(const std::string& call)
    {
        Note(call);
        return call.rfind(failing, 0) == 0 && !failing.empty() ? 4 : 0;
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    size_t FrameCount()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};
SFakeDevice* g_pDevice = nullptr;
int g_handle = 7;

const SFtd2xxApi kFakeApi = {
    [](int index, void** pHandle) {
        *pHandle = &g_handle;
        return g_pDevice->Step("Open " + std::to_string(index));
    },
    [](void*) { return g_pDevice->Step("Close"); },
    [](void* h, const void* pData, DWORD count, DWORD* pWritten) -> ULONG {
        EXPECT_EQ(h, &g_handle);
        const BYTE* p = static_cast<const BYTE*>(pData);
        if (count == 1) {
            g_pDevice->Note("Write start " + std::to_string(p[0]));
        } else {
            std::lock_guard lock(g_pDevice->mutex);
            g_pDevice->frames.emplace_back(std::chrono::steady_clock::now(), std::vector<BYTE>(p, p + count));
        }
        *pWritten = count;
        return 0;
    },
    [](void*) { return g_pDevice->Step("Reset"); },
    [](void*, BYTE d, BYTE s, BYTE p) {
        return g_pDevice->Step("Format " + std::to_string(d) + std::to_string(s) + std::to_string(p));
    },
    [](void*, USHORT f, BYTE, BYTE) { return g_pDevice->Step("Flow " + std::to_string(f)); },
    [](void*) { return g_pDevice->Step("ClrRts"); },
    [](void*, ULONG mask) { return g_pDevice->Step("Purge " + std::to_string(mask)); },
    [](void*) { return g_pDevice->Step("BreakOn"); },
    [](void*) { return g_pDevice->Step("BreakOff"); },
    [](void*, USHORT divisor) { return g_pDevice->Step("Divisor " + std::to_string(divisor)); },
};

const std::vector<std::string> kSetup = {"Open 2", "Reset", "Divisor 12", "Format 820", "Flow 0", "ClrRts", "Purge 3"};

TEST(DmxFrameFromHex, ReadsPairsIntoChannels)
{
    struct SCase {
        const char* name;
        std::string text;
        std::vector<std::pair<int, int>> channels; // channel index, value
    };
    std::string all;
    for (int n = 0; n < 1000; ++n)
        all += n < 512 ? "7F" : "01";
    const SCase cases[] = {
        {"first channel only", "FF00", {{0, 255}, {1, 0}, {511, 0}}},
        {"more than 1,024 characters", all, {{0, 127}, {300, 127}, {511, 127}}},
        {"pairs read as far as they are hexadecimal", "zz1g10", {{0, 0}, {1, 1}, {2, 16}}},
        {"odd last digit", "abc", {{0, 0xab}, {1, 0}}},
        {"empty", "", {{0, 0}, {511, 0}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DmxFrame frame = DmxFrameFromHex(CString(c.text.c_str()));
        for (auto [channel, value] : c.channels)
            EXPECT_EQ(frame[static_cast<size_t>(channel)], value) << channel;
    }
}

class DmxTest : public ArrayFixture {
protected:
    void SetUp() override
    {
        ArrayFixture::SetUp();
        g_pDevice = &m_device;
        SetFtd2xxApiOverride(&kFakeApi);
        m_pDmx = Make<CInstDMX>(1064);
        m_pDmx->GetSender().SetSettleMs(0);
        m_pIndex = Feed(m_pDmx, 0, kConnectorInt);
        m_pValues = Feed(m_pDmx, 3, kConnectorString);
        m_pIndex->m_i = 2;
        m_pOut = Watch(m_pDmx);
    }
    void TearDown() override
    {
        m_pDmx->GetSender().Stop();
        SetFtd2xxApiOverride(nullptr);
        g_pDevice = nullptr;
        ArrayFixture::TearDown();
    }

    SFakeDevice m_device;
    CInstDMX* m_pDmx = nullptr;
    CArraySource* m_pIndex = nullptr;
    CArraySource* m_pValues = nullptr;
    CArrayRecorder* m_pOut = nullptr;
};

TEST_F(DmxTest, ConnectSetsUpTheInterfaceAndRepeatsTheFrame)
{
    Fire(m_pDmx, 1);
    EXPECT_EQ(m_pDmx->R2L_GetString(NewId(), 0), "Connected");
    EXPECT_EQ(m_pOut->Fired(), std::vector<int>{0});
    const std::vector<std::string> calls = m_device.Calls();
    ASSERT_GE(calls.size(), kSetup.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(kSetup.size())), kSetup);

    m_pValues->m_s = "FF00";
    Fire(m_pDmx, 4);
    EXPECT_EQ(m_pOut->Fired(), std::vector<int>{0});
    ASSERT_TRUE(DrainUntil([&] { return m_device.FrameCount() >= 4; }));
    Fire(m_pDmx, 2);
    EXPECT_EQ(m_pDmx->GetStatus(), "Not Connected");
    EXPECT_EQ(m_device.Calls().back(), "Close");
    const size_t sent = m_device.FrameCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_device.FrameCount(), sent);

    // Each frame follows a break and the start code 0; the last ones carry the new values.
    const std::vector<std::string> after = m_device.Calls();
    for (size_t i = kSetup.size(); i + 2 < after.size(); i += 3) {
        EXPECT_EQ(after[i], "BreakOn");
        EXPECT_EQ(after[i + 1], "BreakOff");
        EXPECT_EQ(after[i + 2], "Write start 0");
    }
    const auto& last = m_device.frames.back().second;
    ASSERT_EQ(last.size(), 512u);
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(last[1], 0);
    for (size_t i = 1; i < m_device.frames.size(); ++i)
        EXPECT_GE(m_device.frames[i].first - m_device.frames[i - 1].first, std::chrono::milliseconds(29));
}

TEST_F(DmxTest, ConnectingAgainStopsTheSenderFirst)
{
    Fire(m_pDmx, 1);
    Fire(m_pDmx, 1);
    const std::vector<std::string> calls = m_device.Calls();
    const auto second = std::find(calls.begin() + 1, calls.end(), "Open 2");
    ASSERT_NE(second, calls.end());
    EXPECT_EQ(*(second - 1), "Close");
    EXPECT_EQ(m_pDmx->GetStatus(), "Connected");
}

TEST_F(DmxTest, FailedOpenOrSetupReportsNotFound)
{
    struct SCase {
        const char* failing;
        bool closed;
    };
    for (const SCase& c : {SCase{"Open", false}, SCase{"Reset", true}, SCase{"Divisor", true}, SCase{"Format", true},
                           SCase{"Flow", true}}) {
        SCOPED_TRACE(c.failing);
        m_device.calls.clear();
        m_device.failing = c.failing;
        Fire(m_pDmx, 1);
        EXPECT_EQ(m_pDmx->GetStatus(), "Not found or In Use");
        EXPECT_FALSE(m_pDmx->GetSender().IsStarted());
        EXPECT_EQ(m_device.Calls().back() == "Close", c.closed);
    }
}

TEST(DmxWithoutLibrary, ShowsTheNoticeOnceAndIgnoresTriggers)
{
    const int savedMode = GetRunMode();
    SetRunMode(kRunModeEditor);
    ClearMessageBoxes();
    std::unique_ptr<CInst> p(CreateInstById(1064, nullptr, nullptr));
    for (int trigger : {1, 1, 4, 2})
        p->L2R_TriggerId(1, trigger);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.str(), "To interface to an DMX device you need FTD2XX.dll installed on your system.");
    EXPECT_EQ(p->R2L_GetString(1, 0), "Not Connected");
    SetRunMode(savedMode);
}

TEST(DmxRecord, RoundTrip)
{
    const float at[2] = {7, 8};
    std::unique_ptr<CInst> p(CreateInstById(1064, nullptr, at));
    ASSERT_NE(p, nullptr);
    const CInst& inst = *p;
    EXPECT_EQ(typeid(inst), typeid(CInstDMX));
    EXPECT_EQ(p->GetInputCount(), 5);
    EXPECT_EQ(p->GetOutputCount(), 1);
    EXPECT_EQ(p->GetDeviceQuery(), 256);
    p->SetLabel("dmx");
    const Bytes record = SaveRecord(*p);
    std::unique_ptr<CInst> pRead;
    EXPECT_EQ(Read(record, [&](CArchive& ar) { pRead.reset(ReadInstFromArchive(ar, 171, nullptr)); }), 0u);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->GetLabel(), "dmx");
    EXPECT_EQ(SaveRecord(*pRead), record);
}

} // namespace
