#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>

#include "components/system/Joystick.h"
#include "core/InstFactory.h"
#include "platform/dinput/DirectInputJoystick.h"
#include "platform/win32/Guid.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/components/system/VirtualJoystickFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class JoystickTest : public TVirtualJoystickFixture<SDL_INIT_JOYSTICK> {
protected:
    // A controller with eight axes, 32 buttons and four hats; the handle the test moves it with.
    SDL_Joystick* Attach(const char* pszName)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 8;
        desc.nbuttons = 32;
        desc.nhats = 4;
        desc.name = pszName;
        return AttachVirtual(desc);
    }

    struct SPad {
        CInstDirectInputJoystick* p;
        CMathsSource* pGuid;
        CMathsSource* pOpen;
        SOutputWatch out;
    };
    SPad MakePad()
    {
        auto* p = Make<CInstDirectInputJoystick>(1091);
        SPad pad{p, Feed(p, 0, kConnectorString), Feed(p, 1, kConnectorBoolean), {}};
        pad.out = WatchOutputs(p);
        return pad;
    }
    static void SetOpen(SPad& pad, bool bOpen)
    {
        pad.pOpen->m_b = bOpen;
        pad.p->L2R_TriggerId(pad.p->NewTriggerId(), 1);
    }
};

TEST_F(JoystickTest, ListNamesControllersWithTheirGuidsInOrder)
{
    auto* pList = Make<CInstDirectInputJoystickList>(1092);
    ASSERT_TRUE(pList);
    CMathsSink* sinks[2] = {Sink(kConnectorTrigger), Sink(kConnectorTrigger)};
    for (int n = 0; n < 2; ++n) {
        Connect(pList, n, sinks[n], 0);
        sinks[n]->m_triggers.clear();
    }

    pList->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(pList->R2L_GetStringArray(NewId(), 0), nullptr);
    EXPECT_EQ(pList->R2L_GetStringArray(NewId(), 1), nullptr);
    ASSERT_EQ(sinks[0]->m_triggers.size(), 1u);
    EXPECT_EQ(sinks[0]->m_triggers, sinks[1]->m_triggers);

    // Two of one model: their GUIDs still differ.
    Attach("Pad");
    Attach("Pad");
    Attach("Wheel");
    pList->L2R_TriggerId(NewId(), 0);
    ASSERT_TRUE(pList->R2L_GetStringArray(NewId(), 0));
    EXPECT_EQ(*pList->R2L_GetStringArray(NewId(), 0), (std::vector<CString>{"Pad", "Pad", "Wheel"}));
    const std::vector<CString> guids = *pList->R2L_GetStringArray(NewId(), 1);
    ASSERT_EQ(guids.size(), 3u);
    for (const CString& text : guids) {
        GUID guid{};
        EXPECT_TRUE(StringToGuid(text.GetString(), guid)) << text.GetString();
    }
    EXPECT_NE(guids[0], guids[1]);
    EXPECT_NE(guids[1], guids[2]);
    EXPECT_EQ(pList->R2L_GetStringArray(NewId(), 2), nullptr);
    EXPECT_EQ(sinks[1]->m_triggers.size(), 2u);
}

TEST_F(JoystickTest, OpensTheFirstOrTheNamedControllerOnlyOnChange)
{
    SPad pad = MakePad();
    // None attached: output 0 fires, false.
    SetOpen(pad, true);
    EXPECT_FALSE(pad.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(pad.out.Fired(), std::vector<int>{0});

    SDL_Joystick* pFirst = Attach("First");
    SDL_Joystick* pSecond = Attach("Second");
    std::vector<CString> names, guids;
    ASSERT_TRUE(EnumerateDirectInputJoysticks(names, guids));
    ASSERT_EQ(guids.size(), 2u);

    const struct {
        const char* guid;
        bool bOpens;
        SDL_Joystick* pMoved;   // the controller whose X axis the component then sees
    } cases[] = {
        {"", true, pFirst},
        {guids[1].GetString(), true, pSecond},
        {"not a guid", false, nullptr},
        {"{00000000-1111-2222-3333-444444444444}", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guid);
        SetOpen(pad, false);
        pad.pGuid->m_s = c.guid;
        pad.out.Clear();
        SetOpen(pad, true);
        EXPECT_EQ(pad.p->R2L_GetBoolean(NewId(), 0), c.bOpens);
        EXPECT_EQ(pad.out.Fired(), std::vector<int>{0});
        if (!c.pMoved)
            continue;
        SDL_JoystickSetVirtualAxis(pFirst, 0, -20000);
        SDL_JoystickSetVirtualAxis(pSecond, 0, 20000);
        pad.p->OnTick();
        EXPECT_GT(pad.p->R2L_GetFloat(NewId(), 2) * (c.pMoved == pFirst ? -1.0f : 1.0f), 0.5f);
        // A second true while open does nothing.
        pad.out.Clear();
        SetOpen(pad, true);
        EXPECT_TRUE(pad.out.Fired().empty());
    }
    SetOpen(pad, false);
    EXPECT_FALSE(pad.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(pad.p->R2L_GetFloat(NewId(), 2), 0.0f);
}

TEST_F(JoystickTest, PollPublishesValuesAndFiresOnlyWhatChanged)
{
    SDL_Joystick* pStick = Attach("Stick");
    SPad pad = MakePad();
    SetOpen(pad, true);
    ASSERT_TRUE(pad.p->R2L_GetBoolean(NewId(), 0));
    // The first poll: every axis moved from the zero state to its rest position.
    pad.p->OnTick();
    pad.out.Clear();
    pad.p->OnTick();
    EXPECT_TRUE(pad.out.Fired().empty());

    const struct {
        const char* what;
        void (*move)(SDL_Joystick*);
        std::vector<int> fired;
        int output;
        float value;
    } steps[] = {
        {"x to the left end", [](SDL_Joystick* p) { SDL_JoystickSetVirtualAxis(p, 0, -32768); }, {2}, 2, -1.0f},
        {"x at rest", [](SDL_Joystick* p) { SDL_JoystickSetVirtualAxis(p, 0, -1); }, {2}, 2, 0.0f},
        {"slider 1 at the far end", [](SDL_Joystick* p) { SDL_JoystickSetVirtualAxis(p, 7, 32767); }, {9}, 9, 1.0f},
        {"rotation z", [](SDL_Joystick* p) { SDL_JoystickSetVirtualAxis(p, 5, 16384); }, {7}, 7, 0.5f},
        {"hat 0 east", [](SDL_Joystick* p) { SDL_JoystickSetVirtualHat(p, 0, SDL_HAT_RIGHT); }, {10}, 10, 90.0f},
        {"hat 3 south-west", [](SDL_Joystick* p) { SDL_JoystickSetVirtualHat(p, 3, SDL_HAT_LEFTDOWN); }, {13}, 13,
         225.0f},
        {"hat 0 centred", [](SDL_Joystick* p) { SDL_JoystickSetVirtualHat(p, 0, SDL_HAT_CENTERED); }, {10}, 10, -1.0f},
        {"button 31 and y", [](SDL_Joystick* p) {
             SDL_JoystickSetVirtualButton(p, 31, 1);
             SDL_JoystickSetVirtualAxis(p, 1, 100);
         }, {1, 3}, 11, -1.0f},
        {"nothing", [](SDL_Joystick*) {}, {}, 12, -1.0f},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        pad.out.Clear();
        step.move(pStick);
        pad.p->OnTick();
        EXPECT_EQ(pad.out.Fired(), step.fired);
        EXPECT_NEAR(pad.p->R2L_GetFloat(NewId(), step.output), step.value, 1e-3f);
    }
    // Axis outputs fire before the buttons, all with one id.
    EXPECT_EQ(pad.out.sinks[1]->m_triggers, pad.out.sinks[3]->m_triggers);
    std::vector<int>* pButtons = pad.p->R2L_GetIntArray(NewId(), 1);
    ASSERT_TRUE(pButtons);
    ASSERT_EQ(pButtons->size(), 32u);
    EXPECT_EQ((*pButtons)[31], 1);
    EXPECT_EQ((*pButtons)[0], 0);
    EXPECT_EQ(pad.p->R2L_GetIntArray(NewId(), 2), nullptr);
    EXPECT_EQ(pad.p->R2L_GetFloat(NewId(), 14), 0.0f);
}

TEST_F(JoystickTest, UnpluggedControllerReadsNothingUntilItIsBack)
{
    SDL_Joystick* pStick = Attach("Stick");
    CDirectInputJoystick device;
    ASSERT_TRUE(device.Open(nullptr));
    ASSERT_TRUE(device.Poll());
    SDL_JoystickSetVirtualAxis(pStick, 0, 32767);
    const DIJOYSTATE* pState = device.Poll();
    ASSERT_TRUE(pState);
    EXPECT_EQ(pState->lX, 65535);
    EXPECT_EQ(pState->rgdwPOV[0], 0xFFFFFFFFu);
    Unplug(pStick);
    EXPECT_EQ(device.Poll(), nullptr);
    EXPECT_EQ(device.Poll(), nullptr);
    Attach("Stick");
    EXPECT_TRUE(device.Poll());
    device.Close();
    EXPECT_EQ(device.Poll(), nullptr);
    device.Close();
}

TEST_F(JoystickTest, InitFiresEveryOutputAndRecordsAreTheBaseRecord)
{
    SPad pad = MakePad();
    pad.p->Init();
    EXPECT_EQ(pad.out.Fired().size(), 14u);
    EXPECT_NE(pad.out.sinks[0]->m_triggers, pad.out.sinks[1]->m_triggers);
    for (WORD typeId : {WORD(1091), WORD(1092)})
        ExpectRecordRoundTrips(m_module, typeId);
}

} // namespace
