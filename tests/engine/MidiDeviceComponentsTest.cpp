#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "engine/MidiDevices.h"
#include "engine/MidiDevicesComponents.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "platform/winmm/MidiLoopback.h"

namespace {

// Built as a MIDI output selector only for its MIDI input: records what reaches that input.
class CMidiSink : public CInst {
public:
    explicit CMidiSink(CInstCustom* pParent) : CInst(513, pParent, nullptr) {}
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override
    {
        (void)id;
        m_got.push_back(std::string(message.ToHexText().GetString()) + "@" + std::to_string(index) +
                        (ExternalChangeActive ? " external" : ""));
    }
    std::vector<std::string> m_got;
};

class MidiDeviceComponentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto pBackend = std::make_unique<CMidiLoopbackBackend>(2);
        m_pLoop = pBackend.get();
        SetMidiBackend(std::move(pBackend));
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
    }
    void TearDown() override
    {
        m_links.clear();
        m_insts.clear();
        GetMidiDeviceTable().Clear();
        SetMidiBackend(nullptr);
        m_pModule.reset();
        m_pSynth.reset();
    }

    template <class T>
    T* Make(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, m_pModule.get(), nullptr);
        m_insts.emplace_back(p);
        return dynamic_cast<T*>(p);
    }

    CMidiLoopbackBackend* m_pLoop = nullptr;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
    std::vector<std::unique_ptr<CLink>> m_links;
    std::vector<std::unique_ptr<CInst>> m_insts;
};

TEST_F(MidiDeviceComponentsTest, DeviceListsAnswerCountNamesAndIds)
{
    for (WORD typeId : {514, 515}) {
        auto* pList = Make<CInstMidiDeviceList>(typeId);
        ASSERT_NE(pList, nullptr) << typeId;
        ASSERT_EQ(pList->GetOutputCount(), 3) << typeId;
        pList->Init();
        EXPECT_EQ(pList->R2L_GetInt(1, 0), 2) << typeId;
        EXPECT_EQ(*pList->R2L_GetStringArray(1, 1), (std::vector<CString>{"Loopback 1", "Loopback 2"})) << typeId;
        EXPECT_EQ(*pList->R2L_GetIntArray(1, 2), (std::vector<int>{0, 1})) << typeId;
        // The outputs answer through their connectors too.
        EXPECT_EQ(pList->GetOutput(0)->GetInt(2), 2) << typeId;
    }
    EXPECT_NE(dynamic_cast<CInstMidiInDevices*>(m_insts[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CInstMidiOutDevices*>(m_insts[1].get()), nullptr);
}

TEST_F(MidiDeviceComponentsTest, InputSelectPassesTheDevicesMessagesOut)
{
    auto* pSelect = Make<CInstMidiInSelect>(512);
    ASSERT_NE(pSelect, nullptr);
    auto* pSink = new CMidiSink(m_pModule.get());
    m_insts.emplace_back(pSink);
    auto pLink = std::make_unique<CLink>(m_pModule.get());
    pLink->SetFrom(pSelect->GetOutput(0));
    pLink->SetTo(pSink->GetInput(0));
    m_links.push_back(std::move(pLink));

    // An unlinked device input means device 0.
    pSelect->Init();
    EXPECT_EQ(pSelect->GetOpenDevice(), 0);
    EXPECT_EQ(pSelect->R2L_GetInt(1, 1), 0);
    EXPECT_EQ(pSelect->GetDisplayName(), CString("Loopback 1"));
    EXPECT_TRUE(m_pLoop->IsInputOpen(0));

    m_pLoop->FeedInput(0, {0x90, 0x3C, 0x40});
    for (int i = 0; i < 500 && m_pSynth->GetScheduler()->GetScheduledCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(pSink->m_got.empty());
    m_pSynth->RenderBlock(32, nullptr, true);
    EXPECT_EQ(pSink->m_got, std::vector<std::string>{"903C40@0 external"});

    // Leaving the schematic closes the device; coming back opens it again.
    pSelect->Detach(nullptr);
    EXPECT_FALSE(m_pLoop->IsInputOpen(0));
    EXPECT_EQ(pSelect->GetDisplayName(), CString("<no devices>"));
    pSelect->Attach(nullptr);
    EXPECT_TRUE(m_pLoop->IsInputOpen(0));
}

TEST_F(MidiDeviceComponentsTest, InputSelectThatCannotOpenShowsNoDevices)
{
    m_pLoop->SetOpenFails(0, true);
    auto* pSelect = Make<CInstMidiInSelect>(512);
    ASSERT_NE(pSelect, nullptr);
    EXPECT_NO_THROW(pSelect->Init());
    EXPECT_EQ(pSelect->GetOpenDevice(), -1);
    EXPECT_EQ(pSelect->R2L_GetInt(1, 1), -1);
    EXPECT_EQ(pSelect->GetDisplayName(), CString("<no devices>"));
    // Once the device can be opened, the next change of the device input takes it.
    m_pLoop->SetOpenFails(0, false);
    pSelect->L2R_TriggerId(pSelect->NewTriggerId(), 0);
    EXPECT_EQ(pSelect->GetOpenDevice(), 0);
}

TEST_F(MidiDeviceComponentsTest, OutputSelectsClaimTheDeviceInTurn)
{
    auto* pFirst = Make<CInstMidiOutSelect>(513);
    auto* pSecond = Make<CInstMidiOutSelect>(513);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    CMidiMessage note;
    note.FromShort(0x90, 60, 100);

    pFirst->Init();
    EXPECT_EQ(pFirst->R2L_GetInt(1, 0), 0);
    pSecond->Init();
    EXPECT_EQ(pFirst->R2L_GetInt(1, 0), -1);
    EXPECT_EQ(pSecond->R2L_GetInt(1, 0), 0);
    EXPECT_EQ(pFirst->GetDisplayName(), CString("<no devices>"));
    EXPECT_EQ(pSecond->GetDisplayName(), CString("Loopback 1"));

    pFirst->L2R_MidiEvent(1, note, 0);
    EXPECT_TRUE(m_pLoop->GetWritten(0).empty());
    pSecond->L2R_MidiEvent(1, note, 0);
    EXPECT_EQ(m_pLoop->GetWritten(0), (std::vector<BYTE>{0x90, 60, 100}));

    // The one that lost the device leaving changes nothing for the holder.
    pFirst->Detach(nullptr);
    EXPECT_EQ(pSecond->GetHeldDevice(), 0);
    EXPECT_TRUE(GetMidiDeviceTable().IsOutputOpen(0));
    pSecond->Detach(nullptr);
    EXPECT_EQ(m_pSynth->GetMidiOutputClaimant(0), nullptr);
    EXPECT_FALSE(GetMidiDeviceTable().IsOutputOpen(0));

    // A device that cannot be opened leaves the selector without one, and nothing throws.
    m_pLoop->SetOpenFails(0, true);
    EXPECT_NO_THROW(pFirst->Attach(nullptr));
    EXPECT_EQ(pFirst->GetHeldDevice(), -1);
}

TEST_F(MidiDeviceComponentsTest, InputSelectorOpensTheSavedChoiceAndFollowsSelection)
{
    auto* pSelector = Make<CInstMidiInputSelector>(144);
    ASSERT_NE(pSelector, nullptr);
    auto* pSink = new CMidiSink(m_pModule.get());
    m_insts.emplace_back(pSink);
    auto pLink = std::make_unique<CLink>(m_pModule.get());
    pLink->SetFrom(pSelector->GetOutput(0));
    pLink->SetTo(pSink->GetInput(0));
    m_links.push_back(std::move(pLink));

    // As a load leaves it: the saved selection, then Init.
    pSelector->SetOptions({"a", "b"});
    pSelector->SetSelected(0);
    pSelector->Init();
    EXPECT_EQ(pSelector->GetOptions(), (std::vector<CString>{"Loopback 1", "Loopback 2"}));
    EXPECT_EQ(pSelector->GetOpenDevice(), 0);
    m_pLoop->FeedInput(0, {0xB0, 0x07, 0x64});
    for (int i = 0; i < 500 && m_pSynth->GetScheduler()->GetScheduledCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_pSynth->RenderBlock(8, nullptr, true);
    EXPECT_EQ(pSink->m_got, std::vector<std::string>{"B00764@0 external"});

    pSelector->Select(1, true);
    EXPECT_FALSE(m_pLoop->IsInputOpen(0));
    EXPECT_TRUE(m_pLoop->IsInputOpen(1));
    pSelector->Deselect();
    EXPECT_FALSE(m_pLoop->IsInputOpen(1));

    // An open failure is caught: the list shows no devices.
    m_pLoop->SetOpenFails(1, true);
    EXPECT_NO_THROW(pSelector->Select(1, true));
    EXPECT_TRUE(pSelector->GetOptions().empty());
    EXPECT_EQ(pSelector->GetSelected(), -1);
    EXPECT_EQ(pSelector->GetEmptyListText(), CString("<no devices>"));
}

TEST_F(MidiDeviceComponentsTest, OutputSelectorsTakeDevicesFromEachOther)
{
    auto* pFirst = Make<CInstMidiOutputSelector>(330);
    auto* pSecond = Make<CInstMidiOutputSelector>(330);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    pFirst->Init();
    pSecond->Init();
    CMidiMessage note;
    note.FromShort(0x80, 60, 0);

    struct {
        CInstMidiOutputSelector* pSelecting;
        int position;
        int firstSelected, secondSelected;
        int firstHeld, secondHeld;
    } const steps[] = {
        {pFirst, 0, 0, -1, 0, -1},
        {pSecond, 0, -1, 0, -1, 0},
        {pFirst, 1, 1, 0, 1, 0},
        // Switching away from a held device keeps the new selection.
        {pSecond, 1, -1, 1, -1, 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        step.pSelecting->Select(step.position, true);
        EXPECT_EQ(pFirst->GetSelected(), step.firstSelected) << "step " << i;
        EXPECT_EQ(pSecond->GetSelected(), step.secondSelected) << "step " << i;
        EXPECT_EQ(pFirst->GetHeldDevice(), step.firstHeld) << "step " << i;
        EXPECT_EQ(pSecond->GetHeldDevice(), step.secondHeld) << "step " << i;
    }
    EXPECT_FALSE(GetMidiDeviceTable().IsOutputOpen(0));
    pFirst->L2R_MidiEvent(1, note, 0);
    EXPECT_TRUE(m_pLoop->GetWritten(1).empty());
    pSecond->L2R_MidiEvent(1, note, 0);
    EXPECT_EQ(m_pLoop->GetWritten(1), (std::vector<BYTE>{0x80, 60, 0}));
}

}  // namespace
