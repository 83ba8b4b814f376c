#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "components/io/XBox360.h"
#include "core/InstFactory.h"
#include "platform/xinput/XInput.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/components/system/VirtualJoystickFixture.h"

namespace {

struct SMotors {
    int calls = 0;
    Uint16 low = 0;
    Uint16 high = 0;
};

int SDLCALL RecordRumble(void* pUser, Uint16 low, Uint16 high)
{
    auto* p = static_cast<SMotors*>(pUser);
    ++p->calls;
    p->low = low;
    p->high = high;
    return 0;
}

class XBox360Test : public TVirtualJoystickFixture<SDL_INIT_GAMECONTROLLER> {
protected:
    // A pad with the standard controller layout (six axes, 15 buttons), triggers released.
    SDL_Joystick* Attach(SMotors* pMotors = nullptr)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        desc.name = "Pad";
        desc.userdata = pMotors;
        desc.Rumble = pMotors ? &RecordRumble : nullptr;
        SDL_Joystick* p = AttachVirtual(desc);
        ReleaseTriggers(p);
        return p;
    }
    static void ReleaseTriggers(SDL_Joystick* p)
    {
        SDL_JoystickSetVirtualAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }

    struct SPad {
        CInstXBox360* p;
        CMathsSource* pIndex;
        CMathsSource* pEnable;
        CMathsSource* pLeft;
        CMathsSource* pRight;
        SOutputWatch out;
    };
    SPad MakePad(bool bMotorsLinked = true)
    {
        auto* p = Make<CInstXBox360>(1093);
        SPad pad{p, Feed(p, 0, kConnectorInt), Feed(p, 1, kConnectorBoolean), nullptr, nullptr, {}};
        if (bMotorsLinked) {
            pad.pLeft = Feed(p, 2, kConnectorFloat);
            pad.pRight = Feed(p, 3, kConnectorFloat);
        }
        pad.out = WatchOutputs(p);
        return pad;
    }
    static void Enable(SPad& pad, bool bOn, int index = 0)
    {
        pad.pIndex->m_i = index;
        pad.pEnable->m_b = bOn;
        pad.p->L2R_TriggerId(pad.p->NewTriggerId(), 1);
    }
};

TEST_F(XBox360Test, EnablingWithoutAnAnsweringPadStaysDisconnected)
{
    SPad pad = MakePad();
    ASSERT_EQ(pad.p->GetOutputCount(), 21);
    ASSERT_EQ(pad.p->GetInputCount(), 4);
    Attach();
    for (int index : {4, -1, 1, 100}) {
        SCOPED_TRACE(index);
        pad.out.Clear();
        Enable(pad, true, index);
        EXPECT_FALSE(pad.p->IsConnected());
        EXPECT_EQ(pad.out.Fired(), std::vector<int>{0});
        EXPECT_FALSE(pad.p->R2L_GetBoolean(NewId(), 0));
        pad.p->OnTick();
        EXPECT_EQ(pad.out.Fired(), std::vector<int>{0});
    }
    // Disabling what never connected fires nothing.
    pad.out.Clear();
    Enable(pad, false, 0);
    EXPECT_TRUE(pad.out.Fired().empty());
    Enable(pad, true, 0);
    EXPECT_TRUE(pad.p->R2L_GetBoolean(NewId(), 0));
}

TEST_F(XBox360Test, ButtonsFireOnChangeAndAnalogValuesEveryTick)
{
    SDL_Joystick* pJoy = Attach();
    SPad pad = MakePad();
    Enable(pad, true);
    ASSERT_TRUE(pad.p->IsConnected());
    pad.p->OnTick();
    pad.out.Clear();
    pad.p->OnTick();
    EXPECT_EQ(pad.out.Fired(), Range(15, 20));
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(pad.p->R2L_GetFloat(NewId(), n), 0.0f) << n;

    const struct {
        SDL_GameControllerButton button;
        int output;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, 1},          {SDL_CONTROLLER_BUTTON_B, 2},
        {SDL_CONTROLLER_BUTTON_X, 3},          {SDL_CONTROLLER_BUTTON_Y, 4},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 5},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 6},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 7},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 8},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 9}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 10},
        {SDL_CONTROLLER_BUTTON_START, 11},     {SDL_CONTROLLER_BUTTON_BACK, 12},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 13}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 14},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.output);
        std::vector<int> fired{b.output};
        const std::vector<int> analog = Range(15, 20);
        fired.insert(fired.end(), analog.begin(), analog.end());
        for (bool bDown : {true, false}) {
            pad.out.Clear();
            SDL_JoystickSetVirtualButton(pJoy, b.button, bDown ? 1 : 0);
            pad.p->OnTick();
            EXPECT_EQ(pad.out.Fired(), fired);
            EXPECT_EQ(pad.p->R2L_GetBoolean(NewId(), b.output), bDown);
        }
        // The guide button is no XInput button.
        pad.out.Clear();
        SDL_JoystickSetVirtualButton(pJoy, SDL_CONTROLLER_BUTTON_GUIDE, 1);
        pad.p->OnTick();
        EXPECT_EQ(pad.out.Fired(), analog);
    }

    // Two buttons in one tick share one id.
    pad.out.Clear();
    SDL_JoystickSetVirtualButton(pJoy, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pJoy, SDL_CONTROLLER_BUTTON_Y, 1);
    pad.p->OnTick();
    ASSERT_EQ(pad.out.sinks[1]->m_triggers.size(), 1u);
    EXPECT_EQ(pad.out.sinks[1]->m_triggers, pad.out.sinks[4]->m_triggers);

    // SDL's vertical axes grow downwards, the pad's upwards.
    const struct {
        SDL_GameControllerAxis axis;
        Sint16 raw;
        int output;
        float value;
    } axes[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, 15, -1.0f},      {SDL_CONTROLLER_AXIS_LEFTX, 32767, 15, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, 16, 1.0f},       {SDL_CONTROLLER_AXIS_LEFTY, 32767, 16, -1.0f},
        {SDL_CONTROLLER_AXIS_RIGHTX, 16384, 17, 0.5f},       {SDL_CONTROLLER_AXIS_RIGHTY, 16384, 18, -0.5f},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 19, 1.0f},  {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 20, 1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768, 19, 0.0f}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, 20, 0.5f},
    };
    for (const auto& a : axes) {
        SCOPED_TRACE(a.raw);
        SDL_JoystickSetVirtualAxis(pJoy, a.axis, a.raw);
        pad.p->OnTick();
        EXPECT_NEAR(pad.p->R2L_GetFloat(NewId(), a.output), a.value, 0.005f);
    }
    EXPECT_EQ(pad.p->R2L_GetFloat(NewId(), 21), 0.0f);
    EXPECT_FALSE(pad.p->R2L_GetBoolean(NewId(), 15));
}

TEST_F(XBox360Test, StickExtremesScaleToMinusOneAndOne)
{
    const struct {
        SHORT raw;
        float value;
    } cases[] = {{-32768, -1.0f}, {-32767, -1.0f}, {32767, 1.0f}, {0, 0.0f}};
    SDL_Joystick* pJoy = Attach();
    SPad pad = MakePad();
    Enable(pad, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        SDL_JoystickSetVirtualAxis(pJoy, SDL_CONTROLLER_AXIS_LEFTX, c.raw);
        pad.p->OnTick();
        EXPECT_EQ(pad.p->R2L_GetFloat(NewId(), 15), c.value);
    }
}

TEST_F(XBox360Test, MotorInputsAreClampedAndAppliedOnConnect)
{
    SMotors motors;
    Attach(&motors);
    SPad pad = MakePad();
    pad.pLeft->m_f = 1.7f;
    pad.pRight->m_f = -0.2f;
    Enable(pad, true);
    ASSERT_TRUE(pad.p->IsConnected());
    EXPECT_GE(motors.calls, 1);
    EXPECT_EQ(motors.low, 65535);
    EXPECT_EQ(motors.high, 0);

    const struct {
        float left, right;
        Uint16 low, high;
    } cases[] = {{0.5f, 0.25f, 32767, 16383}, {0.0f, 1.0f, 0, 65535}};
    for (const auto& c : cases) {
        pad.pLeft->m_f = c.left;
        pad.pRight->m_f = c.right;
        pad.p->L2R_TriggerId(NewId(), 3);
        EXPECT_EQ(motors.low, c.low);
        EXPECT_EQ(motors.high, c.high);
    }
    // Letting go of the pad stops it.
    Enable(pad, false);
    EXPECT_EQ(motors.low, 0);
    EXPECT_EQ(motors.high, 0);
    const int calls = motors.calls;
    pad.pLeft->m_f = 1.0f;
    pad.p->L2R_TriggerId(NewId(), 2);
    EXPECT_EQ(motors.calls, calls);
}

TEST_F(XBox360Test, UnlinkedMotorsStayStillOnConnect)
{
    SMotors motors;
    Attach(&motors);
    SPad pad = MakePad(false);
    Enable(pad, true);
    ASSERT_TRUE(pad.p->IsConnected());
    EXPECT_EQ(motors.calls, 0);
}

TEST_F(XBox360Test, UnpluggingFiresEveryOutputOnceAndStopsPolling)
{
    SDL_Joystick* pJoy = Attach();
    SPad pad = MakePad();
    Enable(pad, true);
    SDL_JoystickSetVirtualButton(pJoy, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(pJoy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.p->OnTick();
    ASSERT_TRUE(pad.p->R2L_GetBoolean(NewId(), 1));
    Unplug(pJoy);
    pad.out.Clear();
    pad.p->OnTick();
    EXPECT_FALSE(pad.p->IsConnected());
    EXPECT_EQ(pad.out.Fired(), Range(0, 20));
    for (CMathsSink* s : pad.out.sinks)
        EXPECT_EQ(s->m_triggers, pad.out.sinks[0]->m_triggers);
    EXPECT_FALSE(pad.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_FALSE(pad.p->R2L_GetBoolean(NewId(), 1));
    EXPECT_EQ(pad.p->R2L_GetFloat(NewId(), 15), 0.0f);

    // Plugged in again it waits for the enable input; a button held meanwhile fires then.
    SDL_Joystick* pAgain = Attach();
    SDL_JoystickSetVirtualButton(pAgain, SDL_CONTROLLER_BUTTON_A, 1);
    pad.out.Clear();
    pad.p->OnTick();
    EXPECT_TRUE(pad.out.Fired().empty());
    Enable(pad, true);
    pad.p->OnTick();
    EXPECT_TRUE(pad.p->R2L_GetBoolean(NewId(), 1));
    EXPECT_FALSE(pad.out.sinks[1]->m_triggers.empty());
}

TEST_F(XBox360Test, PadsKeepTheirSlotWhileOthersComeAndGo)
{
    SDL_Joystick* pFirst = Attach();
    SDL_Joystick* pSecond = Attach();
    SDL_JoystickSetVirtualButton(pSecond, SDL_CONTROLLER_BUTTON_B, 1);
    XINPUT_STATE state{};
    ASSERT_EQ(XInputGetState(1, &state), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_B);
    const DWORD packet = state.dwPacketNumber;
    ASSERT_EQ(XInputGetState(1, &state), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(state.dwPacketNumber, packet);
    SDL_JoystickSetVirtualButton(pSecond, SDL_CONTROLLER_BUTTON_A, 1);
    ASSERT_EQ(XInputGetState(1, &state), DWORD(ERROR_SUCCESS));
    EXPECT_NE(state.dwPacketNumber, packet);

    Unplug(pFirst);
    EXPECT_EQ(XInputGetState(0, &state), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    ASSERT_EQ(XInputGetState(1, &state), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
    // A newcomer takes the free slot.
    Attach();
    EXPECT_EQ(XInputGetState(0, &state), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.wButtons, 0);

    XINPUT_VIBRATION vibration{};
    EXPECT_EQ(XInputGetState(2, &state), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(XInputSetState(2, &vibration), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(XInputGetState(4, &state), DWORD(ERROR_BAD_ARGUMENTS));
    EXPECT_EQ(XInputSetState(4, &vibration), DWORD(ERROR_BAD_ARGUMENTS));
    EXPECT_EQ(XInputGetState(0, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    // A pad without motors still answers.
    EXPECT_EQ(XInputSetState(0, &vibration), DWORD(ERROR_SUCCESS));
}

TEST_F(XBox360Test, InitFiresEveryOutputAndTheRecordIsTheBaseRecord)
{
    SPad pad = MakePad();
    pad.p->Init();
    EXPECT_EQ(pad.out.Fired(), Range(0, 20));
    EXPECT_NE(pad.out.sinks[0]->m_triggers, pad.out.sinks[1]->m_triggers);
    EXPECT_FALSE(pad.p->IsInputLinked(0));
    EXPECT_TRUE(pad.p->IsInputLinked(1));
    EXPECT_EQ(pad.p->GetDeviceQuery(), 4);
    EXPECT_EQ(pad.p->GetName(), "XBox 360 Controller");
    ExpectRecordRoundTrips(m_module, 1093);
}

} // namespace
