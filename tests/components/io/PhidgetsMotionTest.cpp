#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/io/PhidgetsMotion.h"
#include "core/ConnectorTypes.h"
#include "tests/components/io/PhidgetsFixture.h"

namespace {

using Calls = std::vector<std::string>;

class PhidgetsMotionTest : public PhidgetsFixture {};

TEST_F(PhidgetsMotionTest, AttachReadsTheMotorOrEncoderCount)
{
    struct SCase {
        WORD typeId;
        int deviceId;
        const char* getter;
        std::vector<int> fired;
    };
    const SCase cases[] = {
        {574, 130, "CPhidgetAdvancedServo_getMotorCount", {0, 1}},
        {575, 123, "CPhidgetStepper_getMotorCount", {0, 1}},
        {577, 62, "CPhidgetMotorControl_getMotorCount", {0, 1}},
        {578, 128, "CPhidgetEncoder_getEncoderCount", {0, 1, 2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.getter);
        m_lib.Answer(c.getter, 4);
        CInstPhidgets* p = Make<CInstPhidgets>(c.typeId);
        CArrayRecorder* pOut = Watch(p);
        Open(p);
        pOut->m_triggers.clear();
        Attach(c.deviceId);
        EXPECT_TRUE(p->IsAttached());
        EXPECT_EQ(pOut->Fired(), c.fired);
        EXPECT_EQ(p->R2L_GetInt(NewId(), 1), 4);
    }
}

TEST_F(PhidgetsMotionTest, ServoTypeDefaultsToOneAndReadsTheServoRanges)
{
    auto* p = Make<CInstPhidgetsAdvServo>(574);
    CArrayRecorder* pOut = Watch(p);
    Open(p);
    m_lib.Answer("CPhidgetAdvancedServo_getPositionMax", 233.5);
    m_lib.Clear();
    pOut->m_triggers.clear();
    // Not attached: the servo controller still takes its settings.
    Fire(p, 3);
    EXPECT_EQ(m_lib.Calls("setServoType"), Calls{"CPhidgetAdvancedServo_setServoType(0,1)"});
    EXPECT_EQ(m_lib.Calls("_get").size(), 6u);
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{5, 6, 7, 8, 9, 10}));
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 10), 233.5f);

    CArraySource* pServo = Feed(p, 2, kConnectorInt);
    CArraySource* pType = Feed(p, 3, kConnectorInt);
    pServo->m_i = 2;
    pType->m_i = 4;
    Fire(p, 2);
    Fire(p, 3);
    EXPECT_EQ(m_lib.Calls("setServoType").back(), "CPhidgetAdvancedServo_setServoType(2,4)");
}

TEST_F(PhidgetsMotionTest, EventsOfOtherServosAreDropped)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsAdvServo>(574, 58, &pOut);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetAdvancedServo_set_OnVelocityChange_Handler", 2, 9.0);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetAdvancedServo_set_OnPositionChange_Handler", 1, 9.0);
    DrainSyncEvents();
    EXPECT_TRUE(pOut->Fired().empty());

    // Velocity of the selected servo, then its stopped flag when it changed.
    m_lib.Answer("CPhidgetAdvancedServo_getStopped", 1);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetAdvancedServo_set_OnVelocityChange_Handler", 0, 0.0);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetAdvancedServo_set_OnVelocityChange_Handler", 0, 0.0);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetAdvancedServo_set_OnPositionChange_Handler", 0, 90.5);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{4, 2, 4, 3}));
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 2));
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 3), 90.5f);
}

TEST_F(PhidgetsMotionTest, MotorBrakingIsClampedToAPercentage)
{
    auto* p = Attached<CInstPhidgetsMotorControl>(577, 88);
    CArraySource* pBraking = Feed(p, 5, kConnectorFloat);
    struct SCase {
        float input;
        const char* sent;
    };
    for (const SCase& c : {SCase{150, "100"}, SCase{-3, "0"}, SCase{42.5f, "42.5"}}) {
        pBraking->m_f = c.input;
        Fire(p, 5);
        EXPECT_EQ(m_lib.Calls("setBraking").back(), std::string("CPhidgetMotorControl_setBraking(0,") + c.sent + ")");
    }
}

TEST_F(PhidgetsMotionTest, MotorEventsAndSettersFireTheirOutputs)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsMotorControl>(577, 89, &pOut);
    m_lib.Answer("CPhidgetMotorControl_getEncoderPosition", 1234);
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetMotorControl_set_OnInputChange_Handler", 3, 1);
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetMotorControl_set_OnSensorUpdate_Handler", 1, 700);
    m_lib.Fire<PhidgetThreeIntHandler>("CPhidgetMotorControl_set_OnEncoderPositionChange_Handler", 0, 8, 3);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetMotorControl_set_OnBackEMFUpdate_Handler", 1, 2.5);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetMotorControl_set_OnVelocityChange_Handler", 1, 50.0);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{8, 10, 11, 12}));
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 8));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 10), 700);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 11), 1234);
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 12), 2.5f);

    CArraySource* pVelocity = Feed(p, 3, kConnectorFloat);
    CArraySource* pEncoder = Feed(p, 6, kConnectorInt);
    pVelocity->m_f = -30;
    pEncoder->m_i = 99;
    pOut->m_triggers.clear();
    Fire(p, 3);
    Fire(p, 6);
    EXPECT_EQ(m_lib.Calls("_set"), (Calls{"CPhidgetMotorControl_setVelocity(0,-30)",
                                          "CPhidgetMotorControl_setEncoderPosition(0,99)"}));
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{2, 11}));
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 2), -30.0f);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 11), 99);
}

TEST_F(PhidgetsMotionTest, StepperZeroesItsPositionAtOnceAndFollowsItsMotor)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsStepper>(575, 122, &pOut);
    m_lib.Fire<PhidgetIndexInt64Handler>("CPhidgetStepper_set_OnPositionChange_Handler", 0, 5000000000LL);
    m_lib.Fire<PhidgetIndexInt64Handler>("CPhidgetStepper_set_OnPositionChange_Handler", 1, 5LL);
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetStepper_set_OnInputChange_Handler", 3, 1);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{3, 16}));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 3), 2147483647);
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 16));

    pOut->m_triggers.clear();
    Fire(p, 8);
    EXPECT_EQ(m_lib.Calls(), Calls{"CPhidgetStepper_setCurrentPosition(0,0)"});
    EXPECT_EQ(pOut->Fired(), std::vector<int>{3});
    EXPECT_EQ(p->R2L_GetInt(NewId(), 3), 0);

    // Selecting a motor reads its state into outputs 2 to 12.
    m_lib.Answer("CPhidgetStepper_getPositionMin", -1e12);
    CArraySource* pMotor = Feed(p, 2, kConnectorInt);
    pMotor->m_i = 1;
    pOut->m_triggers.clear();
    Fire(p, 2);
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 11), -2147483647 - 1);
    EXPECT_EQ(m_lib.Calls("getStopped"), Calls{"CPhidgetStepper_getStopped(1)"});
}

TEST_F(PhidgetsMotionTest, EncoderEventsReportTimeAndIndexPosition)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsEncoder>(578, 79, &pOut);
    m_lib.Answer("CPhidgetEncoder_getPosition", 321);
    m_lib.Answer("CPhidgetEncoder_getIndexPosition", 17);
    m_lib.Fail("CPhidgetEncoder_getIndexPosition", kPhidgetsUnknownValue);
    struct SCase {
        int time;
        int reported;
    };
    for (const SCase& c : {SCase{700000, 0}, SCase{600000, 600000}, SCase{25, 25}}) {
        SCOPED_TRACE(c.time);
        pOut->m_triggers.clear();
        m_lib.Fire<PhidgetThreeIntHandler>("CPhidgetEncoder_set_OnPositionChange_Handler", 1, c.time, -4);
        DrainSyncEvents();
        EXPECT_EQ(pOut->Fired(), (std::vector<int>{2, 3, 4, 5, 6}));
        const DWORD id = NewId();
        EXPECT_EQ(p->R2L_GetInt(id, 2), 1);
        EXPECT_EQ(p->R2L_GetInt(id, 3), 321);
        EXPECT_EQ(p->R2L_GetInt(id, 4), -4);
        EXPECT_EQ(p->R2L_GetInt(id, 5), c.reported);
        EXPECT_EQ(p->R2L_GetInt(id, 6), 0);
    }
    EXPECT_EQ(m_lib.Calls("getPosition").back(), "CPhidgetEncoder_getPosition(1)");

    CArraySource* pIndex = Feed(p, 2, kConnectorInt);
    CArraySource* pPosition = Feed(p, 4, kConnectorInt);
    pIndex->m_i = 2;
    pPosition->m_i = 50;
    m_lib.Clear();
    Fire(p, 4);
    EXPECT_EQ(m_lib.Calls("_set"), Calls{"CPhidgetEncoder_setPosition(2,50)"});
    EXPECT_EQ(m_lib.Calls("getPosition").back(), "CPhidgetEncoder_getPosition(2)");
}

} // namespace
