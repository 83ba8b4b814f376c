#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "engine/MidiDevices.h"
#include "engine/MidiDevicesChoice.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "platform/winmm/MidiLoopback.h"

namespace {

constexpr WORD kChoiceOwnerTestId = 0xFF32;

class CCountingOutputChoice : public CMidiOutputChoice {
public:
    using CMidiOutputChoice::CMidiOutputChoice;
    int m_changes = 0;

protected:
    void OnClaimsChanged() override { ++m_changes; }
};

class MidiDeviceChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto pBackend = std::make_unique<CMidiLoopbackBackend>(2);
        m_pLoop = pBackend.get();
        SetMidiBackend(std::move(pBackend));
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
        m_pOwner = std::make_unique<CInst>(kChoiceOwnerTestId, m_pModule.get(), nullptr);
    }
    void TearDown() override
    {
        GetMidiDeviceTable().Clear();
        SetMidiBackend(nullptr);
        m_pOwner.reset();
        m_pModule.reset();
        m_pSynth.reset();
    }

    CMidiLoopbackBackend* m_pLoop = nullptr;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
    std::unique_ptr<CInst> m_pOwner;
};

TEST_F(MidiDeviceChoiceTest, InputChoiceShowsTheDeviceOrNoDevices)
{
    m_pLoop->SetOpenFails(1, true);
    struct {
        int nDevice;
        bool bOpens;
        const char* shown;
    } const cases[] = {
        {0, true, "Loopback 1"},
        {1, false, "<no devices>"},
        {7, false, "<no devices>"},
        {-1, false, "<no devices>"},
    };
    for (const auto& c : cases) {
        CMidiInputChoice choice(m_pSynth.get(), m_pOwner.get());
        bool bOpened = false;
        EXPECT_NO_THROW(bOpened = choice.Choose(c.nDevice)) << c.nDevice;
        EXPECT_EQ(bOpened, c.bOpens) << c.nDevice;
        EXPECT_EQ(choice.GetDisplayName(), CString(c.shown)) << c.nDevice;
        EXPECT_EQ(choice.GetDevice(), c.bOpens ? c.nDevice : -1) << c.nDevice;
        EXPECT_EQ(choice.GetLastError().IsEmpty(), c.bOpens) << c.nDevice;
    }
    // Each choice left its device when it went.
    EXPECT_FALSE(m_pLoop->IsInputOpen(0));
}

TEST_F(MidiDeviceChoiceTest, InputChoiceMovesBetweenDevices)
{
    CMidiInputChoice choice(m_pSynth.get(), m_pOwner.get());
    ASSERT_TRUE(choice.Choose(0));
    ASSERT_TRUE(choice.Choose(1));
    EXPECT_FALSE(m_pLoop->IsInputOpen(0));
    EXPECT_TRUE(m_pLoop->IsInputOpen(1));
    m_pLoop->FeedInput(1, {0x90, 0x40, 0x7F});
    for (int i = 0; i < 500 && m_pSynth->GetScheduler()->GetScheduledCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_pSynth->GetScheduler()->GetScheduledCount(), 1u);
    choice.Close();
    EXPECT_FALSE(m_pLoop->IsInputOpen(1));
}

TEST_F(MidiDeviceChoiceTest, OutputClaimsLeaveOneHolderAndTellEveryone)
{
    CCountingOutputChoice first(m_pSynth.get()), second(m_pSynth.get());
    CMidiMessage note;
    note.FromShort(0x90, 60, 100);

    ASSERT_TRUE(first.Choose(0));
    EXPECT_EQ(m_pSynth->GetMidiOutputClaimant(0), &first);
    EXPECT_EQ((std::vector<int>{first.m_changes, second.m_changes}), (std::vector<int>{1, 1}));

    ASSERT_TRUE(second.Choose(0));
    EXPECT_EQ(m_pSynth->GetMidiOutputClaimant(0), &second);
    EXPECT_EQ((std::vector<int>{first.m_changes, second.m_changes}), (std::vector<int>{2, 2}));
    EXPECT_FALSE(first.HoldsClaim());
    EXPECT_EQ(first.GetDisplayName(), CString("<no devices>"));
    EXPECT_FALSE(first.Send(note));
    EXPECT_TRUE(second.Send(note));
    EXPECT_EQ(m_pLoop->GetWritten(0), (std::vector<BYTE>{0x90, 60, 100}));

    // A release by the one that no longer holds the device changes nothing.
    first.Release();
    m_pSynth->ReleaseMidiOutput(0, &first);
    EXPECT_EQ(m_pSynth->GetMidiOutputClaimant(0), &second);
    EXPECT_EQ((std::vector<int>{first.m_changes, second.m_changes}), (std::vector<int>{2, 2}));
    EXPECT_TRUE(GetMidiDeviceTable().IsOutputOpen(0));

    second.Release();
    EXPECT_EQ(m_pSynth->GetMidiOutputClaimant(0), nullptr);
    EXPECT_FALSE(GetMidiDeviceTable().IsOutputOpen(0));
    EXPECT_EQ((std::vector<int>{first.m_changes, second.m_changes}), (std::vector<int>{3, 3}));
}

TEST_F(MidiDeviceChoiceTest, OutputThatCannotOpenIsCaught)
{
    m_pLoop->SetOpenFails(1, true);
    CMidiOutputChoice choice(m_pSynth.get());
    bool bOpened = true;
    EXPECT_NO_THROW(bOpened = choice.Choose(1));
    EXPECT_FALSE(bOpened);
    EXPECT_EQ(choice.GetDisplayName(), CString("<no devices>"));
    EXPECT_FALSE(choice.GetLastError().IsEmpty());
    EXPECT_EQ(m_pSynth->GetMidiOutputClaimant(1), nullptr);
}

TEST_F(MidiDeviceChoiceTest, ADyingOutputChoiceGivesItsClaimBack)
{
    auto pChoice = std::make_unique<CMidiOutputChoice>(m_pSynth.get());
    ASSERT_TRUE(pChoice->Choose(1));
    pChoice.reset();
    EXPECT_EQ(m_pSynth->GetMidiOutputClaimant(1), nullptr);
    EXPECT_FALSE(GetMidiDeviceTable().IsOutputOpen(1));
    EXPECT_TRUE(m_pSynth->GetMidiOutputListeners().empty());
}

}  // namespace
