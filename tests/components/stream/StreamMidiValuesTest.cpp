// The MIDI value streams rendered through the engine: one table of messages (any channel, short and
// foreign messages, status bytes of every kind) for pitch bend and channel pressure, and the
// controller stream's range, defaults, initial value and controller number.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "asm/CodeModule.h"
#include "components/stream/StreamMidiValues.h"
#include "engine/MidiMessage.h"
#include "StreamRenderRig.h"

using namespace streamrender_test;

namespace {

constexpr WORD kValueSourceId = 888;

// One output that answers a settable number as a Float or an Int.
class CValueSource : public CInst {
public:
    explicit CValueSource(CInstCustom* pParent) : CInst(kValueSourceId, pParent, nullptr) {}
    float R2L_GetFloat(DWORD id, int index) override
    {
        (void)id, (void)index;
        return m_value;
    }
    int R2L_GetInt(DWORD id, int index) override
    {
        (void)id, (void)index;
        return static_cast<int>(m_value);
    }
    float m_value = 0;
};

void RegisterValueSource()
{
    if (GetInstSymbol(kValueSourceId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kValueSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 6));
    p->AddOutput(1, kConnectorFloat, "", "");
}

CMidiMessage Message(std::initializer_list<int> bytes)
{
    std::vector<BYTE> b;
    for (int v : bytes)
        b.push_back(static_cast<BYTE>(v));
    CMidiMessage m;
    m.Assign(b.data(), static_cast<int>(b.size()));
    return m;
}

class StreamMidiRender : public StreamRenderFixture {
protected:
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        RegisterValueSource();
    }
    CInstStreamMidiValue* Make(WORD typeId) { return dynamic_cast<CInstStreamMidiValue*>(AddBuilt(typeId)); }
    CValueSource* Source(CInst* pTo, int input, float value)
    {
        CValueSource* p = Add<CValueSource>();
        p->m_value = value;
        Connect(p->GetOutput(0), pTo->GetInput(input));
        return p;
    }
    // The output after one frame; every lane must agree.
    float Output(CInstStreamBase* p)
    {
        const auto got = Collect<float>(p, 0, 1, nullptr);
        if (got.empty())
            return -999.0f;
        for (int lane = 1; lane < 4; ++lane)
            EXPECT_EQ(got[0][0], got[0][lane]) << lane;
        return got[0][0];
    }
};

struct SMessageCase {
    const char* pszWhat;
    std::initializer_list<int> bytes;
    float bend;      // the pitch-bend output after the message
    float pressure;  // the aftertouch output after the message
};


// In order: each row's outputs follow from the rows before it.
const SMessageCase kMessages[] = {
    {"bend centre", {0xE0, 0, 64}, 0.0f, 0.0f},
    {"bend bottom on channel 4", {0xE3, 0, 0}, -1.0f, 0.0f},
    {"bend top on channel 16", {0xEF, 127, 127}, 8191.0f / 8192.0f, 0.0f},
    {"pressure 64", {0xD0, 64}, 8191.0f / 8192.0f, 64.0f / 127.0f},
    {"pressure 127 on channel 6", {0xD5, 127}, 8191.0f / 8192.0f, 1.0f},
    {"pressure of one byte", {0xD0}, 8191.0f / 8192.0f, 0.0f},
    {"bend of two bytes", {0xE1, 127}, 127.0f / 8192.0f - 1.0f, 0.0f},
    {"poly pressure", {0xA0, 60, 100}, 127.0f / 8192.0f - 1.0f, 0.0f},
    {"controller", {0xB0, 1, 99}, 127.0f / 8192.0f - 1.0f, 0.0f},
    {"system exclusive", {0xF0, 0xE0, 0x7F, 0x7F, 0xF7}, 127.0f / 8192.0f - 1.0f, 0.0f},
    {"clock", {0xF8}, 127.0f / 8192.0f - 1.0f, 0.0f},
    {"note on", {0x90, 0xD0, 0x40}, 127.0f / 8192.0f - 1.0f, 0.0f},
    {"pressure 1", {0xDF, 1}, 127.0f / 8192.0f - 1.0f, 1.0f / 127.0f},
};

TEST_F(StreamMidiRender, BendAndPressureFollowTheirMessagesOnly)
{
    CInstStreamMidiValue* pBend = Make(1188);
    CInstStreamMidiValue* pPressure = Make(1187);
    ASSERT_TRUE(pBend && pPressure);
    Build({pBend->GetOutput(0), pPressure->GetOutput(0)});
    EXPECT_EQ(0.0f, Output(pBend));
    for (const SMessageCase& c : kMessages) {
        const CMidiMessage m = Message(c.bytes);
        pBend->L2R_MidiEvent(pBend->NewTriggerId(), m, 0);
        pPressure->L2R_MidiEvent(pPressure->NewTriggerId(), m, 0);
        EXPECT_EQ(c.bend, Output(pBend)) << c.pszWhat;
        EXPECT_EQ(c.pressure, Output(pPressure)) << c.pszWhat;
    }
    // An empty message is read as nothing.
    pBend->L2R_MidiEvent(pBend->NewTriggerId(), CMidiMessage(), 0);
    EXPECT_EQ(127.0f / 8192.0f - 1.0f, Output(pBend));
}

// A message read as far as it goes: a byte past its length is never read.
TEST(StreamMidiMessages, DataBytesOnlyWithinTheMessage)
{
    const BYTE bytes[] = {0xE5, 0x12, 0x34};
    CMidiMessage m;
    m.Assign(bytes, 3);
    m.m_nLength = 2;
    const SMidiValueMessage r = ReadMidiValueMessage(m);
    EXPECT_EQ(0xE0, r.status);
    EXPECT_EQ(0x12, r.data1);
    EXPECT_EQ(0, r.data2);
    m.m_nLength = 3;
    EXPECT_EQ(0x34, ReadMidiValueMessage(m).data2);
    const SMidiValueMessage sys = ReadMidiValueMessage(Message({0xF2, 0x10, 0x20}));
    EXPECT_EQ(0xF2, sys.status);
    EXPECT_EQ(0, sys.data1);
    EXPECT_EQ(0, ReadMidiValueMessage(CMidiMessage()).status);
}

TEST_F(StreamMidiRender, ControllerScalesToItsRangeAfterTheFirstMessage)
{
    CInstStreamMidiValue* p = Make(1186);
    ASSERT_NE(nullptr, p);
    CValueSource* pNumber = Source(p, 1, 7.0f);
    CValueSource* pMin = Source(p, 2, 10.0f);
    CValueSource* pMax = Source(p, 3, 20.0f);
    CValueSource* pInitial = Source(p, 4, 15.5f);
    p->Init();
    Build({p->GetOutput(0)});
    // Before any controller message: the initial value.
    EXPECT_EQ(15.5f, Output(p));
    pInitial->m_value = 12.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 4);
    EXPECT_EQ(12.0f, Output(p));
    // Another controller number changes nothing; the number counts on any channel.
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xB0, 8, 127}), 0);
    EXPECT_EQ(12.0f, Output(p));
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xBA, 7, 127}), 0);
    EXPECT_EQ(20.0f, Output(p));
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xB0, 7, 0}), 0);
    EXPECT_EQ(10.0f, Output(p));
    // After a message the initial value has no effect; the range recomputes from the last value.
    pInitial->m_value = 3.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 4);
    EXPECT_EQ(10.0f, Output(p));
    pMin->m_value = -5.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 2);
    EXPECT_EQ(-5.0f, Output(p));
    pMax->m_value = 122.0f;
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xB3, 7, 127}), 0);
    EXPECT_EQ(20.0f, Output(p));
    p->L2R_TriggerId(p->NewTriggerId(), 3);
    EXPECT_EQ(122.0f, Output(p));
    // The controller number is re-read without touching the value.
    pNumber->m_value = 9.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 1);
    EXPECT_EQ(122.0f, Output(p));
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xB0, 7, 0}), 0);
    EXPECT_EQ(122.0f, Output(p));
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xB0, 9, 0}), 0);
    EXPECT_EQ(-5.0f, Output(p));
    // A short controller message reads its missing value as 0.
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xB0, 9, 127}), 0);
    CMidiMessage shortCc = Message({0xB0, 9, 127});
    shortCc.m_nLength = 2;
    p->L2R_MidiEvent(p->NewTriggerId(), shortCc, 0);
    EXPECT_EQ(-5.0f, Output(p));
}

// Unlinked range inputs: minimum 0, maximum 1, initial value 0.
TEST_F(StreamMidiRender, UnlinkedRangeScalesToZeroToOne)
{
    CInstStreamMidiValue* p = Make(1186);
    ASSERT_NE(nullptr, p);
    p->Init();
    Build({p->GetOutput(0)});
    EXPECT_EQ(0.0f, Output(p));
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xB0, 0, 127}), 0);
    EXPECT_EQ(1.0f, Output(p));
    p->L2R_MidiEvent(p->NewTriggerId(), Message({0xB0, 0, 64}), 0);
    EXPECT_EQ(0.0f + (1.0f - 0.0f) * (64.0f / 127.0f), Output(p));
}

} // namespace
