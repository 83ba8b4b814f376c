// The engine's MIDI entry points: device MIDI waits in the timed queue and reaches the component
// inside the next block; the host's MIDI reaches its input at once. Both are marked as an external
// change only while they travel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "engine/MidiMessage.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "plugin/HostComponents.h"

namespace {

// Records what reaches it, with the index and whether it travelled as an external change.
class CMidiRecorder : public CInst {
public:
    explicit CMidiRecorder(CInstCustom* pParent) : CInst(513, pParent, nullptr) {}
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override
    {
        (void)id;
        m_got.push_back(std::string(message.ToHexText().GetString()) + "@" + std::to_string(index) +
                        (ExternalChangeActive ? " external" : ""));
    }
    std::vector<std::string> m_got;
};

class MidiEntryTest : public ::testing::Test {
protected:
    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
};

TEST_F(MidiEntryTest, DeviceMidiArrivesInTheNextBlockAsExternalChange)
{
    CMidiRecorder recorder(&m_module);
    struct SCase {
        std::vector<BYTE> bytes;
        const char* pszExpected;
    };
    const SCase cases[] = {
        {{0x90, 0x3C, 0x40}, "903C40@99 external"},
        {{0xF0, 0x7E, 0x01, 0x02, 0xF7}, "F07E0102F7@99 external"},
        // Nothing to deliver: nothing is queued.
        {{}, nullptr},
    };
    for (const SCase& c : cases) {
        recorder.m_got.clear();
        CMidiMessage message;
        if (!c.bytes.empty())
            message.Assign(c.bytes.data(), static_cast<int>(c.bytes.size()));
        m_synth.OnMidiIn(&recorder, message);
        EXPECT_TRUE(recorder.m_got.empty()) << "delivered before the block";
        m_synth.RenderBlock(16, nullptr, true);
        if (c.pszExpected)
            EXPECT_EQ(recorder.m_got, std::vector<std::string>{c.pszExpected});
        else
            EXPECT_TRUE(recorder.m_got.empty());
        EXPECT_EQ(ExternalChangeActive, 0) << "left set after delivery";
    }
    m_synth.OnMidiIn(nullptr, CMidiMessage());
}

TEST_F(MidiEntryTest, HostMidiGoesToTheHostMidiInputOnly)
{
    CMidiMessage note;
    note.FromShort(0x91, 64, 90);
    // Without a host MIDI input the message is dropped.
    m_synth.ReceiveHostMidi(note);
    EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), 0u);

    std::unique_ptr<CInst> pInput(CreateInstById(kTypeIdMidiVstInput, &m_module, nullptr));
    ASSERT_NE(pInput, nullptr);
    ASSERT_TRUE(m_synth.HasVstMidiInput());
    CMidiRecorder recorder(&m_module);
    CLink link(&m_module);
    link.SetFrom(pInput->GetOutput(0));
    link.SetTo(recorder.GetInput(0));
    m_synth.ReceiveHostMidi(note);
    // At once, without an event on the audio thread.
    EXPECT_EQ(recorder.m_got, std::vector<std::string>{"91405A@0 external"});
    EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), 0u);
    EXPECT_EQ(ExternalChangeActive, 0);
}

}  // namespace
