// The MIDI processing components come from the factory as their own classes, with the connectors
// of their descriptors; messages through each give what its labels promise; the host-side output
// passes its MIDI to the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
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


// Feeds the component's Int inputs (output n carries values[n]) and its String input (output 4).
class CSource : public CInst {
public:
    explicit CSource(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        for (int n = 0; n < 5; ++n) {
            m_outputs.push_back(new CConnectorOut(this, n, 0, 0));
            m_outputs.back()->SetType(n < 4 ? kConnectorInt : kConnectorString);
        }
    }
    int R2L_GetInt(DWORD, int index) override { return index >= 0 && index < 4 ? m_values[index] : 0; }
    CString R2L_GetString(DWORD, int) override { return m_text; }
    int m_values[4] = {};
    CString m_text;
};

// One input per output of the watched component, of its type: MIDI is logged as "hex@n", a
// trigger as "n!" or, at a value input, "n=" and the value the output answers then.
class CRecorder : public CInst {
public:
    CRecorder(CInstCustom* pParent, CInst* pWatched) : CInst(0, pParent, nullptr)
    {
        for (int n = 0; n < pWatched->GetOutputCount(); ++n) {
            m_inputs.push_back(new CConnectorIn(this, n, 0, 0));
            m_inputs.back()->SetType(pWatched->GetOutput(n)->GetType());
        }
    }
    void L2R_MidiEvent(DWORD, const CMidiMessage& message, int index) override
    {
        Log(std::string(message.ToHexText().GetString()) + "@" + std::to_string(index));
    }
    void L2R_TriggerId(DWORD id, int index) override
    {
        CConnectorIn* pIn = GetInput(index);
        std::string text = std::to_string(index);
        char number[32];
        switch (pIn->GetType()) {
        case kConnectorInt:
            text += "=" + std::to_string(pIn->GetInt(id));
            break;
        case kConnectorFloat:
            std::snprintf(number, sizeof number, "=%g", pIn->GetFloat(id));
            text += number;
            break;
        case kConnectorString:
            text += "=" + std::string(pIn->GetString(id).GetString());
            break;
        default:
            text += "!";
        }
        Log(text);
    }
    std::string m_log;

private:
    void Log(const std::string& item) { m_log += (m_log.empty() ? "" : " ") + item; }
};

// Steps, blank separated: hexadecimal MIDI into input 0, or "tN" a trigger at input N.
struct SFlowCase {
    WORD typeId;
    int values[4];
    const char* pszText;
    const char* pszSteps;
    const char* pszExpected;
    int laterParameter = 0;  // input 1's value after Init, when not 0
};

const SFlowCase kFlowCases[] = {
    // Controller 7 on any channel; another controller, a note and a bad channel message give nothing.
    {166, {0, 7}, "", "B00740 B10700 B00840 903C40", "0=64 1! 0=0 1!"},
    // A new controller number is read when its input is triggered.
    {166, {0, 7}, "", "B00840 t1 B00840 B00740", "0=64 1!", 8},
    // Note on, note off, note on of velocity 0 (an off); other messages pass by.
    {239, {}, "", "903C64 823C40 9F4500 B00740 C005", "0=60 1=100 2=60 0=60 1=0 2=60 0=69 1=0 2=69"},
    {228, {}, "", "E00040 E00000 E27F7F 903C40", "0=0 0=-8192 0=8191"},
    {234, {}, "", "D05A A03C20 903C40 B00740", "0=90 0=32"},
    // Channel, system and sysex messages: status, channel, data bytes, event.
    {235, {}, "", "913C64", "0=144 1=2 2=60 3=100 4!"},
    {235, {}, "", "F8 F07E00F7", "0=248 1=0 2=0 3=0 4! 0=240 1=0 2=126 3=0 4!"},
    {235, {}, "", "C905", "0=192 1=10 2=5 3=0 4!"},
    // Built on Send only; bytes out of range build nothing.
    {199, {0x90, 2, 60, 100}, "", "t0 t3 t4", "913C64@0"},
    {199, {0xC5, 16, 5, 0}, "", "t4", "CF05@0"},
    {199, {0xF8, 0, 0, 0}, "", "t4", "F8@0"},
    {199, {0x90, 17, 60, 100}, "", "t4", ""},
    {199, {0x90, 0, 60, 100}, "", "t4", ""},
    {199, {0x70, 1, 60, 100}, "", "t4", ""},
    {199, {0x90, 1, 128, 100}, "", "t4", ""},
    {199, {0x90, 1, 60, -1}, "", "t4", ""},
    {199, {0xF0, 1, 60, 100}, "", "t4", ""},
    {263, {60, 100, 1, 1}, "", "t4", "903C64@0"},
    {263, {60, 64, 16, 0}, "", "t4 t0", "8F3C40@0"},
    {263, {128, 100, 1, 1}, "", "t4", ""},
    {263, {60, 100, 0, 1}, "", "t4", ""},
    // Split at 60: below to output 0, from 60 up to 1, messages without a note to both.
    {212, {0, 60}, "", "903B40 903C40 803C00 A03B10 B04000 F8", "903B40@0 903C40@1 803C00@1 A03B10@0 B04000@0 B04000@1 F8@0 F8@1"},
    {212, {0, 0}, "", "90003C", "90003C@1"},
    {212, {0, 200}, "", "907F3C", "907F3C@0"},
    // Channel 2 (status nibble 1) to output 0; other channels and system messages to 1.
    {367, {0, 2}, "", "913C40 903C40 F8 F07E00F7", "913C40@0 903C40@1 F8@1 F07E00F7@1"},
    {367, {0, 17}, "", "9F3C40", "9F3C40@1"},
    {691, {0, 0xB0}, "", "B10740 903C40 F8", "B10740@0 903C40@1 F8@1"},
    {691, {0, 0x93}, "", "923C40 A23C40", "923C40@0 A23C40@1"},
    {691, {0, 240}, "", "F8 F07E00F7 903C40", "F8@0 F07E00F7@0 903C40@1"},
    // Collected, sent in order as often as asked, and emptied by Clear.
    {339, {}, "", "903C40 F07E00F7 803C00 t1 t1 t2 t1 t0", "903C40@0 F07E00F7@0 803C00@0 1! 903C40@0 F07E00F7@0 803C00@0 1! 1!"},
    // Only system exclusive becomes text.
    {505, {}, "", "F07E7F0601F7 903C40 F8", "0=F07E7F0601F7 1!"},
    // Hex text to sysex on Send: blanks and either case, F0 and F7 optional.
    {506, {}, "F0 7E 7f 06 01 F7", "t0 t1", "F07E7F0601F7@0"},
    {506, {}, "7E7F0601", "t1", "F07E7F0601F7@0"},
    {506, {}, "F0", "t1", "F0F7@0"},
    {506, {}, "7E7", "t1", ""},
    {506, {}, "7E 7G", "t1", ""},
    {506, {}, "7 E", "t1", ""},
    {506, {}, "F0 90 F7", "t1", ""},
    {506, {}, "F0 41 F7 42", "t1", ""},
    {506, {}, "903C40", "t1", ""},
    {506, {}, "", "t1", ""},
};

class MidiFlowTest : public MidiProcessingTest, public ::testing::WithParamInterface<SFlowCase> {};

TEST_P(MidiFlowTest, MessagesGiveWhatTheLabelsPromise)
{
    const SFlowCase& c = GetParam();
    CInst* p = CreateInstById(c.typeId, &m_module, nullptr);
    ASSERT_NE(p, nullptr);
    auto* pSource = new CSource(&m_module);
    auto* pRecorder = new CRecorder(&m_module, p);
    for (CInst* pInst : {p, static_cast<CInst*>(pSource), static_cast<CInst*>(pRecorder)})
        m_module.GetModuleContents().AddInst(pInst);
    std::copy(std::begin(c.values), std::end(c.values), pSource->m_values);
    pSource->m_text = c.pszText;
    for (int n = 0; n < p->GetInputCount(); ++n) {
        const int type = p->GetInput(n)->GetType();
        if (type == kConnectorInt || type == kConnectorString)
            m_module.AddLink(pSource->GetOutput(type == kConnectorInt ? n : 4), p->GetInput(n));
    }
    for (int n = 0; n < p->GetOutputCount(); ++n)
        m_module.AddLink(p->GetOutput(n), pRecorder->GetInput(n));
    p->Init();
    // A parameter changed after Init counts from the next trigger of its input.
    pSource->m_values[1] = c.laterParameter ? c.laterParameter : c.values[1];

    std::istringstream steps(c.pszSteps);
    for (std::string step; steps >> step;) {
        if (step[0] == 't') {
            p->L2R_TriggerId(p->NewTriggerId(), std::stoi(step.substr(1)));
            continue;
        }
        CMidiMessage message;
        message.FromHexText(step.c_str());
        ASSERT_EQ(std::string(message.ToHexText().GetString()), step);
        p->L2R_MidiEvent(p->NewTriggerId(), message, 0);
    }
    EXPECT_EQ(pRecorder->m_log, c.pszExpected) << c.typeId << ": " << c.pszSteps;
}

INSTANTIATE_TEST_SUITE_P(Components, MidiFlowTest, ::testing::ValuesIn(kFlowCases));

// The buffer holds a bounded number of messages; beyond it new ones are dropped, and channel
// messages are collected without touching the heap.
TEST_F(MidiProcessingTest, BufferKeepsItsBoundAndDropsTheRest)
{
    std::unique_ptr<CInst> p(CreateInstById(339, &m_module, nullptr));
    auto* pBuffer = dynamic_cast<CInstMidiBuffer*>(p.get());
    ASSERT_NE(pBuffer, nullptr);
    CMidiMessage note;
    note.FromShort(0x90, 60, 100);
    for (int i = 0; i < CInstMidiBuffer::kMaxMessages + 10; ++i)
        pBuffer->L2R_MidiEvent(1, note, 0);
    EXPECT_EQ(pBuffer->GetCount(), CInstMidiBuffer::kMaxMessages);
    pBuffer->L2R_TriggerId(2, 2);
    EXPECT_EQ(pBuffer->GetCount(), 0);
}

}  // namespace
