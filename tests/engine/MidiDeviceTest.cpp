#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "engine/MidiDevices.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "platform/winmm/MidiLoopback.h"

namespace {

constexpr WORD kMidiReceiverTestId = 0xFF31;

// Records the MIDI messages that reach it, with the external-change flag as it was then.
class CMidiReceiver : public CInst {
public:
    explicit CMidiReceiver(CInstCustom* pParent) : CInst(kMidiReceiverTestId, pParent, nullptr) {}
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override
    {
        (void)id;
        m_got.push_back({message.ToHexText().GetString(), index, ExternalChangeActive != 0});
    }
    struct SGot {
        std::string hex;
        int index;
        bool bExternal;
        bool operator==(const SGot& o) const { return hex == o.hex && index == o.index && bExternal == o.bExternal; }
    };
    std::vector<SGot> m_got;
};

class MidiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto pBackend = std::make_unique<CMidiLoopbackBackend>(2);
        m_pLoop = pBackend.get();
        SetMidiBackend(std::move(pBackend));
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
        m_pReceiver = std::make_unique<CMidiReceiver>(m_pModule.get());
    }
    void TearDown() override
    {
        GetMidiDeviceTable().Clear();
        SetMidiBackend(nullptr);
        m_pReceiver.reset();
        m_pModule.reset();
        m_pSynth.reset();
        ExternalChangeActive = 0;
    }

    // Waits for the reader thread to queue n timed events.
    bool WaitForScheduled(CSynth& synth, size_t n)
    {
        for (int i = 0; i < 500; ++i) {
            if (synth.GetScheduler()->GetScheduledCount() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    CMidiLoopbackBackend* m_pLoop = nullptr;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
    std::unique_ptr<CMidiReceiver> m_pReceiver;
};

TEST_F(MidiDeviceTest, ListsTheBackendsDevices)
{
    const std::vector<CString> expected = {"Loopback 1", "Loopback 2"};
    EXPECT_EQ(GetMidiInDeviceNames(), expected);
    EXPECT_EQ(GetMidiOutDeviceNames(), expected);
}

TEST_F(MidiDeviceTest, DeviceMessagesArriveInTheNextBlockAsExternalChanges)
{
    struct {
        const char* name;
        std::vector<std::vector<BYTE>> reads;
        std::vector<std::string> expected;
    } const cases[] = {
        {"note", {{0x90, 0x3C, 0x40}}, {"903C40"}},
        {"program change", {{0xC0, 0x05}}, {"C005"}},
        {"sysex over two reads", {{0xF0, 0x7E, 0x01}, {0x02, 0xF7}}, {"F07E0102F7"}},
        {"two notes by running status", {{0x90, 0x3C, 0x40, 0x3E, 0x41}}, {"903C40", "903E41"}},
    };
    GetMidiDeviceTable().SubscribeInput(0, m_pSynth.get(), m_pReceiver.get());
    for (const auto& c : cases) {
        m_pReceiver->m_got.clear();
        for (const auto& read : c.reads)
            m_pLoop->FeedInput(0, read);
        ASSERT_TRUE(WaitForScheduled(*m_pSynth, c.expected.size())) << c.name;
        // Nothing reaches the component before the audio thread renders.
        EXPECT_TRUE(m_pReceiver->m_got.empty()) << c.name;
        m_pSynth->RenderBlock(64, nullptr, true);
        std::vector<CMidiReceiver::SGot> expected;
        for (const auto& hex : c.expected)
            expected.push_back({hex, kTimedMidiIndex, true});
        EXPECT_EQ(m_pReceiver->m_got, expected) << c.name;
        EXPECT_EQ(ExternalChangeActive, 0) << c.name;
    }
}

TEST_F(MidiDeviceTest, EverySubscriberGetsTheMessageAndTheLastOneClosesTheDevice)
{
    CSynth otherSynth;
    CInstCustom otherModule(0, nullptr, nullptr, &otherSynth);
    CMidiReceiver other(&otherModule);
    CMidiDeviceTable& table = GetMidiDeviceTable();
    table.SubscribeInput(0, m_pSynth.get(), m_pReceiver.get());
    table.SubscribeInput(0, m_pSynth.get(), m_pReceiver.get());
    table.SubscribeInput(0, &otherSynth, &other);
    EXPECT_EQ(table.CountSubscribers(0), 2);

    m_pLoop->FeedInput(0, {0x80, 0x3C, 0x00});
    ASSERT_TRUE(WaitForScheduled(*m_pSynth, 1));
    ASSERT_TRUE(WaitForScheduled(otherSynth, 1));
    m_pSynth->RenderBlock(16, nullptr, true);
    otherSynth.RenderBlock(16, nullptr, true);
    EXPECT_EQ(m_pReceiver->m_got.size(), 1u);
    EXPECT_EQ(other.m_got.size(), 1u);

    table.UnsubscribeInput(0, m_pReceiver.get());
    EXPECT_TRUE(table.IsInputOpen(0));
    EXPECT_TRUE(m_pLoop->IsInputOpen(0));
    table.UnsubscribeAll(&other);
    EXPECT_FALSE(table.IsInputOpen(0));
    EXPECT_FALSE(m_pLoop->IsInputOpen(0));
}

TEST_F(MidiDeviceTest, OpenFailuresThrowTheInputExceptionWithItsCode)
{
    m_pLoop->SetOpenFails(1, true);
    struct {
        int nDevice;
        MMRESULT result;
    } const cases[] = {{1, MMSYSERR_ALLOCATED}, {5, MMSYSERR_BADDEVICEID}, {-1, MMSYSERR_BADDEVICEID}};
    for (const auto& c : cases) {
        try {
            GetMidiDeviceTable().SubscribeInput(c.nDevice, m_pSynth.get(), m_pReceiver.get());
            ADD_FAILURE() << "no exception for device " << c.nDevice;
        } catch (const CMIDIInException& e) {
            EXPECT_NE(dynamic_cast<const CMIDIInMemException*>(&e), nullptr) << c.nDevice;
            EXPECT_EQ(e.m_result, c.result) << c.nDevice;
        }
        EXPECT_FALSE(GetMidiDeviceTable().IsInputOpen(c.nDevice));
    }
}

TEST_F(MidiDeviceTest, OutputsAreCountedAndSendWholeMessages)
{
    CMidiDeviceTable& table = GetMidiDeviceTable();
    table.OpenOutput(1);
    table.OpenOutput(1);
    struct {
        std::vector<BYTE> message;
        std::vector<BYTE> sent;
    } const cases[] = {
        {{0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x40}},
        {{0xC3, 0x07}, {0xC3, 0x07}},
        {{0xF0, 0x43, 0x10, 0xF7}, {0xF0, 0x43, 0x10, 0xF7}},
        {{0xFF, 0x03, 0x01, 0x41}, {}},
    };
    for (const auto& c : cases) {
        const size_t before = m_pLoop->GetWritten(1).size();
        CMidiMessage message;
        message.Assign(c.message.data(), static_cast<int>(c.message.size()));
        table.SendOutput(1, message);
        const std::vector<BYTE> all = m_pLoop->GetWritten(1);
        EXPECT_EQ(std::vector<BYTE>(all.begin() + before, all.end()), c.sent);
    }
    table.CloseOutput(1);
    EXPECT_TRUE(table.IsOutputOpen(1));
    table.CloseOutput(1);
    EXPECT_FALSE(table.IsOutputOpen(1));

    CMidiMessage note;
    note.FromShort(0x90, 60, 100);
    EXPECT_THROW(table.SendOutput(1, note), CMIDIOutEventException);
    m_pLoop->SetOpenFails(0, true);
    EXPECT_THROW(table.OpenOutput(0), CMIDIOutMemException);
    EXPECT_FALSE(table.IsOutputOpen(0));
}

TEST_F(MidiDeviceTest, ClearClosesEverythingTheTableHolds)
{
    CMidiDeviceTable& table = GetMidiDeviceTable();
    table.SubscribeInput(0, m_pSynth.get(), m_pReceiver.get());
    table.SubscribeInput(1, m_pSynth.get(), m_pReceiver.get());
    table.OpenOutput(0);
    table.Clear();
    for (int nDevice : {0, 1}) {
        EXPECT_FALSE(table.IsInputOpen(nDevice));
        EXPECT_FALSE(m_pLoop->IsInputOpen(nDevice));
    }
    EXPECT_FALSE(table.IsOutputOpen(0));
    // A device can be opened again afterwards.
    table.SubscribeInput(0, m_pSynth.get(), m_pReceiver.get());
    EXPECT_TRUE(m_pLoop->IsInputOpen(0));
}

TEST_F(MidiDeviceTest, HostMidiTravelsAsAnExternalChange)
{
    CMidiMessage note;
    note.FromShort(0x91, 64, 90);
    ReceiveHostMidi(m_pReceiver.get(), note, 2);
    ASSERT_EQ(m_pReceiver->m_got.size(), 1u);
    EXPECT_EQ(m_pReceiver->m_got[0], (CMidiReceiver::SGot{"91405A", 2, true}));
    EXPECT_EQ(ExternalChangeActive, 0);
    // A change already travelling stays marked afterwards.
    ExternalChangeActive = 1;
    ReceiveHostMidi(m_pReceiver.get(), note, 2);
    EXPECT_EQ(ExternalChangeActive, 1);
}

}  // namespace
