#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>

#include "platform/wiimote/Wiimote.h"
#include "platform/wiimote/WiimoteProtocol.h"
#include "tests/support/FakeHid.h"
#include "tests/support/FakeWiimoteRemote.h"

namespace {

using Report = std::vector<BYTE>;

class WiimoteTest : public ::testing::Test {
protected:
    // Connected, its first reports answered.
    std::shared_ptr<CFakeWiimoteRemote> Connected(wiimote& w)
    {
        auto p = m_remotes.Add();
        EXPECT_TRUE(w.Connect());
        EXPECT_TRUE(p->WaitDrained());
        return p;
    }
    // One data report through to the public state.
    static DWORD Send(wiimote& w, CFakeWiimoteRemote& r)
    {
        r.SendData();
        EXPECT_TRUE(r.WaitDrained());
        return w.RefreshState();
    }
    static bool Sent(CFakeWiimoteRemote& r, const Report& wanted)
    {
        for (const Report& o : r.Outputs())
            if (o == wanted)
                return true;
        return false;
    }

    CFakeWiimoteRemotes m_remotes;
};

TEST_F(WiimoteTest, ConnectTakesTheFirstFreeRemoteAndNeedsItsStatus)
{
    wiimote none;
    EXPECT_FALSE(none.Connect());
    EXPECT_FALSE(none.IsConnected());
    none.SetLeds(3);   // nothing to talk to, no crash
    none.SetRumble(true);
    EXPECT_EQ(none.RefreshState(), 0u);

    auto first = m_remotes.Add();
    auto silent = m_remotes.Add();
    silent->answers = false;
    auto second = m_remotes.Add();
    wiimote a, b, c;
    // A device that never answers is let go again.
    EXPECT_TRUE(a.Connect());
    EXPECT_TRUE(b.Connect());
    EXPECT_FALSE(c.Connect());
    EXPECT_FALSE(first->Outputs().empty());
    EXPECT_FALSE(second->Outputs().empty());
    EXPECT_EQ(a.RefreshState() & kWiiConnected, DWORD(kWiiConnected));
    EXPECT_TRUE(a.state.connected);
    EXPECT_EQ(a.state.battery, 0xc0);
    // A freed remote is free for the next one.
    a.Disconnect();
    EXPECT_FALSE(a.IsConnected());
    EXPECT_FALSE(a.state.connected);
    EXPECT_TRUE(c.Connect());
}

TEST_F(WiimoteTest, LedsAndRumbleTravelInEveryOutputReport)
{
    wiimote w;
    auto r = Connected(w);
    const struct {
        BYTE leds;
        bool rumble;
        Report report;
    } cases[] = {
        {0x0F, false, {0x11, 0xF0}},
        {0x04, false, {0x11, 0x40}},
        {0x04, true, {0x11, 0x41}},
        {0x19, true, {0x11, 0x91}},   // only four LEDs
        {0x00, false, {0x11, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.leds));
        r->ClearOutputs();
        w.SetRumble(c.rumble);
        w.SetLeds(c.leds);
        ASSERT_FALSE(r->Outputs().empty());
        EXPECT_EQ(r->Outputs().back(), c.report);
        EXPECT_EQ(r->Leds(), c.leds & 0x0F);
    }
    // A report of another kind keeps the motor running.
    w.SetRumble(true);
    w.SetReportType(0x31);
    EXPECT_EQ(r->Outputs().back(), (Report{0x12, 0x05, 0x31}));
    // Letting go stops it.
    w.Disconnect();
    EXPECT_FALSE(r->Rumble());
}

TEST_F(WiimoteTest, ButtonsAndCalibratedAcceleration)
{
    wiimote w;
    auto r = Connected(w);
    w.SetReportType(0x31);
    ASSERT_TRUE(r->WaitDrained());
    EXPECT_EQ(r->Mode(), 0x31);
    const struct {
        WORD buttons;
        int x, y, z;
        float gx, gy, gz, pitch, roll;
    } cases[] = {
        {0x0800, 512, 512, 616, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},        // flat, A
        {0x9F1F, 616, 512, 512, 1.0f, 0.0f, 0.0f, 0.0f, 90.0f},       // every button, on its side
        {0x0000, 512, 616, 512, 0.0f, 1.0f, 0.0f, 90.0f, 0.0f},       // pointing up
        {0x0100, 513, 511, 408, 0.0096f, -0.0096f, -1.0f, -0.55f, 179.45f},   // upside down, low bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        {
            auto lock = r->Lock();
            r->buttons = c.buttons;
            r->accel[0] = c.x;
            r->accel[1] = c.y;
            r->accel[2] = c.z;
        }
        Send(w, *r);
        EXPECT_EQ(w.state.buttons, c.buttons);
        EXPECT_EQ(w.state.accel.raw[0], c.x);
        EXPECT_EQ(w.state.accel.raw[1], c.y & ~1);   // Y and Z carry no lowest bit
        EXPECT_NEAR(w.state.accel.x, c.gx, 0.01f);
        EXPECT_NEAR(w.state.accel.y, c.gy, 0.01f);
        EXPECT_NEAR(w.state.accel.z, c.gz, 0.01f);
        EXPECT_NEAR(w.state.accel.pitch, c.pitch, 0.6f);
        EXPECT_NEAR(std::abs(w.state.accel.roll), std::abs(c.roll), 0.6f);
    }
    // Shaking leaves the orientation as it was; an unchanged report changes nothing.
    const float pitch = w.state.accel.pitch;
    {
        auto lock = r->Lock();
        r->accel[2] = 1000;
    }
    EXPECT_TRUE(Send(w, *r) & kWiiAccelChanged);
    EXPECT_EQ(w.state.accel.pitch, pitch);
    EXPECT_EQ(Send(w, *r), 0u);
}

TEST_F(WiimoteTest, AnErasedCalibrationKeepsTheDefaults)
{
    auto r = m_remotes.Add();
    std::fill(std::begin(r->calibration), std::end(r->calibration), BYTE(0xFF));
    wiimote w;
    ASSERT_TRUE(w.Connect());
    w.SetReportType(0x31);
    ASSERT_TRUE(r->WaitDrained());
    {
        auto lock = r->Lock();
        r->accel[2] = 616;
    }
    Send(w, *r);
    EXPECT_NEAR(w.state.accel.z, 1.0f, 1e-6f);
    EXPECT_TRUE(std::isfinite(w.state.accel.x));
}

TEST_F(WiimoteTest, IrDotsInBothFormsOnceTheCameraIsOn)
{
    wiimote w;
    auto r = Connected(w);
    {
        auto lock = r->Lock();
        r->dots[0] = {true, 1023, 0, 5};
        r->dots[2] = {true, 300, 767, 2};
        r->dots[3] = {true, 0, 384, 15};
    }
    for (BYTE mode : {BYTE(0x33), BYTE(0x37)}) {
        SCOPED_TRACE(int(mode));
        w.SetReportType(mode);
        ASSERT_TRUE(r->WaitDrained());
        EXPECT_EQ(r->Register(0xb00033), mode == 0x33 ? 3 : 1);
        Send(w, *r);
        const bool extended = mode == 0x33;
        const struct {
            bool visible;
            float x, y;
            int size;
        } dots[] = {{true, 1.0f, 0.0f, 5}, {false, 0, 0, 0}, {true, 300 / 1023.0f, 1.0f, 2}, {true, 0.0f, 0.5f, 15}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(w.state.dots[i].visible, dots[i].visible);
            EXPECT_NEAR(w.state.dots[i].x, dots[i].x, 1e-3f);
            EXPECT_NEAR(w.state.dots[i].y, dots[i].y, 1e-3f);
            EXPECT_EQ(w.state.dots[i].size, extended ? dots[i].size : 0);
        }
    }
    // Without IR in the report the dots are gone and the camera off.
    w.SetReportType(0x31);
    ASSERT_TRUE(r->WaitDrained());
    EXPECT_TRUE(Sent(*r, {0x13, 0x00}));
    Send(w, *r);
    EXPECT_FALSE(w.state.dots[0].visible);
}

// The callback as a component would write it: start what is inserted, then ask for its data.
std::atomic<DWORD> g_seen{0};
void StartExtensions(wiimote& w, DWORD changes, const wiimote_state&)
{
    g_seen |= changes;
    if (changes & kWiiExtensionInserted)
        w.InitializeExtension();
    if (changes & kWiiNunchukConnected)
        w.SetReportType(0x37);
    if (changes & kWiiExtensionDisconnected)
        w.SetReportType(0x33);
}

TEST_F(WiimoteTest, NunchukIsStartedReadAndForgotten)
{
    g_seen = 0;
    wiimote w;
    w.changedCallback = &StartExtensions;
    w.callbackTriggers = 0x07FFFE01;
    auto r = Connected(w);
    EXPECT_EQ(g_seen.load(), DWORD(kWiiConnected));
    r->PlugNunchuk(true);
    ASSERT_TRUE(r->WaitDrained());
    EXPECT_TRUE(g_seen & kWiiExtensionInserted);
    EXPECT_TRUE(g_seen & kWiiNunchukConnected);
    EXPECT_EQ(w.GetExtensionType(), kWiiExtNunchuk);
    EXPECT_EQ(r->Mode(), 0x37);
    // Starting it again while it runs sends nothing.
    r->ClearOutputs();
    w.InitializeExtension();
    EXPECT_TRUE(r->Outputs().empty());

    const struct {
        int sx, sy;
        int ax, ay, az;
        bool c, z;
        float stickX, stickY, gx, gz;
    } cases[] = {
        {0x80, 0x80, 512, 512, 716, false, false, 0.0f, 0.0f, 0.0f, 1.0f},
        {0xe0, 0x20, 716, 512, 512, true, false, 1.0f, -1.0f, 1.0f, 0.0f},
        {0xff, 0x00, 513, 514, 717, false, true, 1.0f, -1.0f, 0.005f, 1.005f},   // past the calibrated ends
        {0x50, 0xb0, 308, 512, 512, true, true, -0.5f, 0.5f, -1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sx);
        {
            auto lock = r->Lock();
            r->stick[0] = c.sx;
            r->stick[1] = c.sy;
            r->nunchukAccel[0] = c.ax;
            r->nunchukAccel[1] = c.ay;
            r->nunchukAccel[2] = c.az;
            r->c = c.c;
            r->z = c.z;
        }
        Send(w, *r);
        const auto& n = w.state.nunchuk;
        EXPECT_EQ(n.c, c.c);
        EXPECT_EQ(n.z, c.z);
        EXPECT_NEAR(n.stickX, c.stickX, 0.01f);
        EXPECT_NEAR(n.stickY, c.stickY, 0.01f);
        EXPECT_NEAR(n.accel.x, c.gx, 0.01f);
        EXPECT_NEAR(n.accel.z, c.gz, 0.01f);
    }
    EXPECT_NEAR(w.state.nunchuk.accel.roll, -90.0f, 0.5f);

    r->PlugNunchuk(false);
    ASSERT_TRUE(r->WaitDrained());
    EXPECT_TRUE(w.RefreshState() & kWiiExtensionDisconnected);
    EXPECT_EQ(w.state.extension, kWiiExtNone);
    EXPECT_FALSE(w.state.nunchuk.c);
    EXPECT_EQ(r->Mode(), 0x33);
}

// Plugged in before the remote connected; one whose reads fail stays partly inserted until retried.
TEST_F(WiimoteTest, AnExtensionPresentAtConnectIsStarted)
{
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        g_seen = 0;
        m_remotes.Clear();
        auto r = m_remotes.Add();
        {
            auto lock = r->Lock();
            r->nunchukPlugged = true;
            r->extensionAnswers = answers;
        }
        wiimote w;
        w.changedCallback = &StartExtensions;
        w.callbackTriggers = 0x07FFFE01;
        ASSERT_TRUE(w.Connect());
        ASSERT_TRUE(r->WaitDrained());
        EXPECT_TRUE(w.IsExtensionInserted());
        EXPECT_EQ(w.GetExtensionType(), answers ? kWiiExtNunchuk : kWiiExtPartlyInserted);
        EXPECT_EQ((g_seen & kWiiNunchukConnected) != 0, answers);
        EXPECT_EQ((g_seen & kWiiExtensionPartlyInserted) != 0, !answers);
        if (!answers) {
            {
                auto lock = r->Lock();
                r->extensionAnswers = true;
            }
            w.InitializeExtension();
            ASSERT_TRUE(r->WaitDrained());
            EXPECT_EQ(w.GetExtensionType(), kWiiExtNunchuk);
        }
    }
}

TEST_F(WiimoteTest, ALostRemoteSaysSoOnce)
{
    wiimote w;
    auto r = Connected(w);
    w.RefreshState();
    r->Vanish();
    for (int n = 0; n < 100 && !w.IsConnectionLost(); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(w.IsConnectionLost());
    EXPECT_TRUE(w.RefreshState() & kWiiConnectionLost);
    EXPECT_FALSE(w.state.connected);
    EXPECT_EQ(w.RefreshState() & kWiiConnectionLost, 0u);
    w.Disconnect();
    EXPECT_FALSE(w.IsConnected());
}

// The remote among the system's HID devices: only a Bluetooth remote is taken.
TEST(WiimoteHidrawTest, FindsTheRemoteAmongHidDevicesAndTalksThroughItsNode)
{
    CFakeHidTree tree;
    SFakeHidDesc other;
    other.vendorId = 0x057E;   // the maker's other device, on USB
    other.productId = 0x0306;
    CFakeHidDevice* pOther = tree.Add(other);
    SFakeHidDesc desc;
    desc.bus = 5;
    desc.usb = false;
    desc.vendorId = 0x057E;
    desc.productId = 0x0330;
    desc.name = "Nintendo RVL-CNT-01-TR";
    CFakeHidDevice* pRemote = tree.Add(desc);
    ASSERT_TRUE(pOther && pRemote);

    wiimote w;
    auto connected = std::async(std::launch::async, [&w] { return w.Connect(); });
    // Answer the status request as the remote does.
    bool asked = false;
    for (int n = 0; n < 4 && !asked; ++n) {
        auto written = pRemote->NextWritten();
        asked = written && (*written)[0] == 0x15;
    }
    ASSERT_TRUE(asked);
    pRemote->Send({0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x99});
    ASSERT_TRUE(connected.get());
    EXPECT_EQ(pOther->WrittenCount(), 0u);

    // A second object finds no other remote.
    wiimote second;
    EXPECT_FALSE(second.Connect());

    while (pRemote->NextWritten(100)) {
    }
    w.SetLeds(0x05);
    auto leds = pRemote->NextWritten();
    ASSERT_TRUE(leds);
    EXPECT_EQ(*leds, (Report{0x11, 0x50}));
    pRemote->Send({0x30, 0x08, 0x80});
    for (int n = 0; n < 200 && !(w.RefreshState() & kWiiButtonsChanged); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(w.state.buttons, 0x8008);

    tree.Remove(pRemote, 1);
    for (int n = 0; n < 200 && !w.IsConnectionLost(); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(w.IsConnectionLost());
}

TEST(WiimoteProtocolTest, ShortOrUnknownReportsAreIgnored)
{
    wiiproto::SReportLayout l;
    EXPECT_FALSE(wiiproto::GetReportLayout(0x3e, l));
    EXPECT_FALSE(wiiproto::GetReportLayout(0x20, l));
    ASSERT_TRUE(wiiproto::GetReportLayout(0x37, l));
    EXPECT_EQ(l.ext + l.extBytes, 22);
    EXPECT_EQ(wiiproto::WriteRegisterReport(0xa400f0, nullptr, 0, false).size(), 22u);
    EXPECT_EQ(wiiproto::ReadMemoryReport(0xa400fa, 6, true, true), (Report{0x17, 0x05, 0xa4, 0x00, 0xfa, 0x00, 0x06}));
    const BYTE garbage[6] = {0x12, 0x34, 0xa4, 0x20, 0x09, 0x09};
    EXPECT_EQ(wiiproto::IdentifyExtension(garbage), wiiproto::kIdUnknown);
}

} // namespace
