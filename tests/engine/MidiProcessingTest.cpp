// The MIDI processing components come from the factory as their own classes, with the connectors
// of their descriptors; the host-side output passes its MIDI to the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "engine/MidiMessage.h"
#include "engine/MidiProcessing.h"
#include "engine/Synth.h"

namespace {

// Connector types in order, blank separated.
template <class C> std::string Types(int n, C get)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? " " : "") + std::to_string(get(i)->GetType());
    return s;
}

struct SMidiCase {
    WORD typeId;
    const char* pszClass;
    const char* pszInputs;
    const char* pszOutputs;
    CInst* (*pfnCast)(CInst*);
};

template <class T> CInst* As(CInst* p) { return dynamic_cast<T*>(p); }

// Midi 4, Int 3, Float 2, Trigger 9, String 1.
const SMidiCase kCases[] = {
    {166, "CInstMidiCC", "4 3", "3 9", As<CInstMidiCC>},
    {199, "CInstMidiEvent", "3 3 3 3 9", "4", As<CInstMidiEvent>},
    {212, "CInstMidiNoteFilter", "4 3", "4 4", As<CInstMidiNoteFilter>},
    {228, "CInstMidiPitchBend", "4", "3", As<CInstMidiPitchBend>},
    {234, "CInstMidiAftertouch", "4", "3", As<CInstMidiAftertouch>},
    {235, "CInstMidiSplit", "4", "3 3 3 3 9", As<CInstMidiSplit>},
    {239, "CInstMidiNote", "4", "3 3 2", As<CInstMidiNote>},
    {263, "CInstMidiNoteEvent", "3 3 3 3 9", "4", As<CInstMidiNoteEvent>},
    {331, "CInstMidiVstOutput", "4", "", As<CInstMidiVstOutput>},
    {339, "CInstMidiBuffer", "4 9 9", "4 9", As<CInstMidiBuffer>},
    {367, "CInstMidiChannelFilter", "4 3", "4 4", As<CInstMidiChannelFilter>},
    {505, "CInstMidiSysexToString", "4", "1 9", As<CInstMidiSysexToString>},
    {506, "CInstMidiStringToSysex", "1 9", "4", As<CInstMidiStringToSysex>},
    {691, "CInstMidiStatusFilter", "4 3", "4 4", As<CInstMidiStatusFilter>},
};

class MidiProcessingTest : public ::testing::Test {
protected:
    void TearDown() override { SetHostMidiOutput(nullptr); }
    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
};

TEST_F(MidiProcessingTest, FactoryBuildsEachClassWithItsConnectors)
{
    for (const SMidiCase& c : kCases) {
        std::unique_ptr<CInst> p(CreateInstById(c.typeId, &m_module, nullptr));
        ASSERT_NE(p, nullptr) << c.pszClass;
        EXPECT_NE(c.pfnCast(p.get()), nullptr) << c.pszClass << " built as another class";
        EXPECT_EQ(p->GetTypeId(), c.typeId) << c.pszClass;
        EXPECT_EQ(Types(p->GetInputCount(), [&](int i) { return p->GetInput(i); }), c.pszInputs) << c.pszClass;
        EXPECT_EQ(Types(p->GetOutputCount(), [&](int i) { return p->GetOutput(i); }), c.pszOutputs) << c.pszClass;
    }
}

std::vector<std::string> g_hostGot;
CSynth* g_pHostSynth = nullptr;

void RecordHostMidi(CSynth* pSynth, const CMidiMessage& message)
{
    g_pHostSynth = pSynth;
    g_hostGot.push_back(message.ToHexText().GetString());
}

TEST_F(MidiProcessingTest, HostOutputHandsInputMidiToTheHost)
{
    std::unique_ptr<CInst> p(CreateInstById(331, &m_module, nullptr));
    ASSERT_NE(p, nullptr);
    CMidiMessage note;
    note.FromShort(0x90, 60, 100);

    g_hostGot.clear();
    // Without a host side the message goes nowhere, and nothing breaks.
    p->OnMidiIn(note, 0);
    SetHostMidiOutput(RecordHostMidi);
    p->OnMidiIn(note, 0);
    p->OnMidiIn(note, 1);
    ASSERT_EQ(g_hostGot.size(), 1u);
    EXPECT_EQ(g_pHostSynth, &m_synth);
    EXPECT_EQ(g_hostGot[0], std::string(note.ToHexText().GetString()));
}

}  // namespace
