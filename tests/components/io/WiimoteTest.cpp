#include <gtest/gtest.h>

#include "components/io/Wiimote.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/support/FakeWiimoteRemote.h"

namespace {

using Report = std::vector<BYTE>;

class WiimoteComponentsTest : public AllMathsFixture {
protected:
    struct SRemote {
        CInstWiimote* p;
        CMathsSource* leds[4];
        CMathsSource* pRumble;
        SOutputWatch out;
    };
    SRemote MakeRemote(bool bInputsLinked = true)
    {
        auto* p = Make<CInstWiimote>(583);
        SRemote r{p, {}, nullptr, {}};
        if (bInputsLinked) {
            for (int n = 0; n < 4; ++n)
                r.leds[n] = Feed(p, 1 + n, kConnectorBoolean);
            r.pRumble = Feed(p, 5, kConnectorBoolean);
        }
        r.out = WatchOutputs(p);
        return r;
    }
    // A reader of the remote with the number that a source gives.
    template <class T> std::pair<T*, CMathsSource*> MakeReader(WORD typeId, int number)
    {
        auto* p = Make<T>(typeId);
        CMathsSource* pNumber = Source(kConnectorInt);
        pNumber->m_i = number;
        Connect(pNumber, 0, p, 0);
        return {p, pNumber};
    }
    // The remote's latest report through the reader thread and one tick.
    static void Deliver(CFakeWiimoteRemote& fake, SRemote& r)
    {
        fake.SendData();
        ASSERT_TRUE(fake.WaitDrained());
        r.out.Clear();
        r.p->OnTick();
    }
    static void ConnectRemote(SRemote& r, CFakeWiimoteRemote* pFake = nullptr)
    {
        r.p->L2R_TriggerId(r.p->NewTriggerId(), 0);
        if (pFake) {
            ASSERT_TRUE(pFake->WaitDrained());
        }
    }

    CFakeWiimoteRemotes m_fakes;
};

TEST_F(WiimoteComponentsTest, WithoutARemoteConnectDoesNothingVisible)
{
    SRemote r = MakeRemote();
    ASSERT_EQ(r.p->GetInputCount(), 6);
    ASSERT_EQ(r.p->GetOutputCount(), 18);
    ConnectRemote(r);
    r.p->OnTick();
    EXPECT_TRUE(r.out.Fired().empty());
    EXPECT_FALSE(r.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(r.p->R2L_GetInt(NewId(), 17), 0);
    EXPECT_TRUE(ConnectedWiiRemotes.empty());
    // LED and rumble inputs have nothing to drive.
    r.leds[0]->m_b = true;
    r.p->L2R_TriggerId(NewId(), 1);
    r.p->L2R_TriggerId(NewId(), 5);
}

TEST_F(WiimoteComponentsTest, ConnectLightsTheLedsTheInputsAskFor)
{
    auto fake = m_fakes.Add();
    SRemote r = MakeRemote();
    // Input 4 alone lights LED 3; the rumble input is read as well.
    r.leds[2]->m_b = true;
    r.pRumble->m_b = true;
    ConnectRemote(r, fake.get());
    EXPECT_TRUE(r.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(r.out.Fired(), std::vector<int>{0});
    EXPECT_EQ(fake->Leds(), 0x04);
    EXPECT_TRUE(fake->Rumble());
    // All four first, then what the inputs say.
    std::vector<Report> leds;
    for (const Report& o : fake->Outputs())
        if (o[0] == 0x11)
            leds.push_back(o);
    ASSERT_GE(leds.size(), 2u);
    EXPECT_EQ(leds[0], (Report{0x11, 0xF0}));
    // Buttons, acceleration and IR.
    EXPECT_EQ(fake->Mode(), 0x33);
    ASSERT_EQ(ConnectedWiiRemotes.size(), 1u);
    EXPECT_EQ(ConnectedWiiRemotes[0], &r.p->GetRemote());
    EXPECT_EQ(r.p->R2L_GetInt(NewId(), 17), 1);

    const struct {
        bool in[4];
        bool rumble;
        int leds;
    } cases[] = {
        {{true, false, false, false}, false, 0x01},
        {{false, true, false, true}, true, 0x0A},
        {{true, true, true, true}, false, 0x0F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leds);
        for (int n = 0; n < 4; ++n)
            r.leds[n]->m_b = c.in[n];
        r.pRumble->m_b = c.rumble;
        r.p->L2R_TriggerId(NewId(), 3);
        r.p->L2R_TriggerId(NewId(), 5);
        EXPECT_EQ(fake->Leds(), c.leds);
        EXPECT_EQ(fake->Rumble(), c.rumble);
    }
    // Connecting again changes nothing.
    r.out.Clear();
    ConnectRemote(r, fake.get());
    EXPECT_TRUE(r.out.Fired().empty());
    EXPECT_EQ(ConnectedWiiRemotes.size(), 1u);
}

TEST_F(WiimoteComponentsTest, UnlinkedInputsLeaveAllLedsLit)
{
    auto fake = m_fakes.Add();
    SRemote r = MakeRemote(false);
    ConnectRemote(r, fake.get());
    EXPECT_EQ(fake->Leds(), 0x0F);
    EXPECT_FALSE(fake->Rumble());
}

TEST_F(WiimoteComponentsTest, ButtonsFireOnChangeMotionAndNumberOnEveryChange)
{
    auto fake = m_fakes.Add();
    SRemote r = MakeRemote();
    ConnectRemote(r, fake.get());
    Deliver(*fake, r);
    const struct {
        WORD bit;
        int output;
    } buttons[] = {{0x0800, 1}, {0x0400, 2}, {0x0008, 3}, {0x0004, 4}, {0x0001, 5}, {0x0002, 6},
                   {0x1000, 7}, {0x0010, 8}, {0x8000, 9}, {0x0200, 10}, {0x0100, 11}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.output);
        for (bool bDown : {true, false}) {
            {
                auto lock = fake->Lock();
                fake->buttons = bDown ? b.bit : 0;
            }
            Deliver(*fake, r);
            std::vector<int> fired{b.output};
            for (int n = 12; n <= 17; ++n)
                fired.push_back(n);
            EXPECT_EQ(r.out.Fired(), fired);
            EXPECT_EQ(r.p->R2L_GetBoolean(NewId(), b.output), bDown);
        }
    }
    // Nothing changed: nothing fires.
    Deliver(*fake, r);
    EXPECT_TRUE(r.out.Fired().empty());

    {
        auto lock = fake->Lock();
        fake->accel[0] = 616;
        fake->accel[2] = 512;
    }
    Deliver(*fake, r);
    EXPECT_EQ(r.out.Fired(), Range(12, 17));
    EXPECT_EQ(r.out.sinks[12]->m_triggers, r.out.sinks[16]->m_triggers);
    const float motion[5] = {0.0f, 90.0f, 1.0f, 0.0f, 0.0f};
    for (int n = 0; n < 5; ++n)
        EXPECT_NEAR(r.p->R2L_GetFloat(NewId(), 12 + n), motion[n], 0.01f) << n;
    EXPECT_EQ(r.p->R2L_GetFloat(NewId(), 17), 0.0f);
    EXPECT_FALSE(r.p->R2L_GetBoolean(NewId(), 12));
}

TEST_F(WiimoteComponentsTest, ALostRemoteTurnsConnectedOffAndKeepsItsPlace)
{
    auto fake = m_fakes.Add();
    SRemote r = MakeRemote();
    ConnectRemote(r, fake.get());
    {
        auto lock = fake->Lock();
        fake->buttons = 0x0800;
    }
    Deliver(*fake, r);
    fake->Vanish();
    for (int n = 0; n < 100 && !r.p->GetRemote().IsConnectionLost(); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    r.out.Clear();
    r.p->OnTick();
    EXPECT_EQ(r.out.Fired(), std::vector<int>{0});
    EXPECT_FALSE(r.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_TRUE(r.p->R2L_GetBoolean(NewId(), 1));
    EXPECT_EQ(ConnectedWiiRemotes.size(), 1u);
    r.out.Clear();
    r.p->OnTick();
    EXPECT_TRUE(r.out.Fired().empty());

    // Back again, it keeps its number.
    auto again = m_fakes.Add();
    ConnectRemote(r, again.get());
    EXPECT_TRUE(r.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(ConnectedWiiRemotes.size(), 1u);
    EXPECT_EQ(r.p->R2L_GetInt(NewId(), 17), 1);
}

TEST_F(WiimoteComponentsTest, IrReadsTheRemoteByNumber)
{
    auto first = m_fakes.Add();
    auto second = m_fakes.Add();
    SRemote a = MakeRemote(), b = MakeRemote();
    ConnectRemote(a, first.get());
    ConnectRemote(b, second.get());
    EXPECT_EQ(a.p->R2L_GetInt(NewId(), 17), 1);
    EXPECT_EQ(b.p->R2L_GetInt(NewId(), 17), 2);
    // Linked to the second remote's number output: making the link looks the remote up, and
    // every change of the remote triggers it.
    auto* pIr = Make<CInstWiimoteIR>(584);
    ASSERT_EQ(pIr->GetOutputCount(), 13);
    Connect(b.p, 17, pIr, 0);
    EXPECT_TRUE(pIr->R2L_GetBoolean(NewId(), 0));
    SOutputWatch out = WatchOutputs(pIr);
    {
        auto lock = second->Lock();
        second->dots[1] = {true, 512, 384, 3};
    }
    Deliver(*second, b);
    EXPECT_EQ(out.Fired(), (std::vector<int>{0, 4, 5, 6}));
    EXPECT_TRUE(pIr->R2L_GetBoolean(NewId(), 4));
    EXPECT_NEAR(pIr->R2L_GetFloat(NewId(), 5), 512 / 1023.0f, 1e-4f);
    EXPECT_NEAR(pIr->R2L_GetFloat(NewId(), 6), 384 / 767.0f, 1e-4f);
    EXPECT_FALSE(pIr->R2L_GetBoolean(NewId(), 1));
    EXPECT_EQ(pIr->R2L_GetFloat(NewId(), 4), 0.0f);

    // A dot that goes out of sight fires once more, then stays silent.
    {
        auto lock = second->Lock();
        second->dots[1].visible = false;
    }
    Deliver(*second, b);
    EXPECT_EQ(out.Fired(), (std::vector<int>{0, 4, 5, 6}));
    EXPECT_FALSE(pIr->R2L_GetBoolean(NewId(), 4));
    out.Clear();
    pIr->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(out.Fired(), std::vector<int>{0});

    // A number that names no remote: not found, zeros.
    auto [pOther, pNumber] = MakeReader<CInstWiimoteIR>(584, 2);
    EXPECT_TRUE(pOther->R2L_GetBoolean(NewId(), 0));
    out = WatchOutputs(pOther);
    for (int number : {0, 3, -1}) {
        SCOPED_TRACE(number);
        pNumber->m_i = number;
        out.Clear();
        pOther->L2R_TriggerId(NewId(), 0);
        EXPECT_EQ(out.Fired(), std::vector<int>{0});
        EXPECT_FALSE(pOther->R2L_GetBoolean(NewId(), 0));
    }
}

TEST_F(WiimoteComponentsTest, NunchukFollowsItsRemote)
{
    auto fake = m_fakes.Add();
    SRemote r = MakeRemote();
    ConnectRemote(r, fake.get());
    fake->PlugNunchuk(true);
    ASSERT_TRUE(fake->WaitDrained());
    EXPECT_EQ(fake->Mode(), 0x37);
    auto [pNunchuk, pNumber] = MakeReader<CInstWiiNunchuck>(585, 1);
    ASSERT_EQ(pNunchuk->GetOutputCount(), 10);
    SOutputWatch out = WatchOutputs(pNunchuk);
    {
        auto lock = fake->Lock();
        fake->c = true;
        fake->stick[0] = 0xe0;
        fake->nunchukAccel[2] = 716;
    }
    Deliver(*fake, r);
    pNunchuk->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(out.Fired(), (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(pNunchuk->R2L_GetBoolean(NewId(), 0));
    EXPECT_TRUE(pNunchuk->R2L_GetBoolean(NewId(), 1));
    EXPECT_FALSE(pNunchuk->R2L_GetBoolean(NewId(), 2));
    const float values[7] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int n = 0; n < 7; ++n)
        EXPECT_NEAR(pNunchuk->R2L_GetFloat(NewId(), 3 + n), values[n], 0.01f) << n;
    // The same state again: the buttons stay silent.
    out.Clear();
    pNunchuk->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(out.Fired(), (std::vector<int>{0, 3, 4, 5, 6, 7, 8, 9}));

    // No such remote: zeros on every output, on every trigger.
    pNumber->m_i = 2;
    for (int k = 0; k < 2; ++k) {
        out.Clear();
        pNunchuk->L2R_TriggerId(NewId(), 0);
        EXPECT_EQ(out.Fired(), Range(0, 9));
        EXPECT_FALSE(pNunchuk->R2L_GetBoolean(NewId(), 1));
        EXPECT_EQ(pNunchuk->R2L_GetFloat(NewId(), 3), 0.0f);
        EXPECT_EQ(pNunchuk->R2L_GetFloat(NewId(), 9), 0.0f);
    }

    // Pulled out: the remote goes back to IR without the extension.
    fake->PlugNunchuk(false);
    ASSERT_TRUE(fake->WaitDrained());
    EXPECT_EQ(fake->Mode(), 0x33);
}

TEST_F(WiimoteComponentsTest, LeavingTheSchematicFreesTheNumber)
{
    auto first = m_fakes.Add();
    auto second = m_fakes.Add();
    SRemote a = MakeRemote(), b = MakeRemote();
    ConnectRemote(a, first.get());
    ConnectRemote(b, second.get());
    a.out.Clear();
    a.p->Detach(nullptr);
    EXPECT_EQ(a.out.Fired(), std::vector<int>{17});
    EXPECT_EQ(a.p->R2L_GetInt(NewId(), 17), 0);
    EXPECT_FALSE(a.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_FALSE(a.p->GetRemote().IsConnected());
    // The other remote moves up, and its number with it.
    ASSERT_EQ(ConnectedWiiRemotes.size(), 1u);
    EXPECT_EQ(ConnectedWiiRemotes[0], &b.p->GetRemote());
    EXPECT_EQ(b.p->R2L_GetInt(NewId(), 17), 1);
    auto [pIr, pNumber] = MakeReader<CInstWiimoteIR>(584, 2);
    EXPECT_FALSE(pIr->R2L_GetBoolean(NewId(), 0));
}

TEST_F(WiimoteComponentsTest, InitFiresEveryOutputAndNothingIsStored)
{
    const struct {
        WORD typeId;
        int outputs;
        CString name;
    } cases[] = {{583, 18, "Wiimote"}, {584, 13, "Wiimote IR"}, {585, 10, "Wii Nunchuk"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInst* p = Make<CInst>(c.typeId);
        ASSERT_TRUE(p);
        SOutputWatch out = WatchOutputs(p);
        p->Init();
        EXPECT_EQ(out.Fired(), Range(0, c.outputs - 1));
        EXPECT_NE(out.sinks[0]->m_triggers, out.sinks[1]->m_triggers);
        EXPECT_EQ(p->GetName(), c.name);
        EXPECT_FALSE(p->GetDescription().IsEmpty());
        ExpectRecordRoundTrips(m_module, c.typeId);
    }
}

} // namespace
