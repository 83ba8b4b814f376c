#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "components/io/PhidgetsSensors.h"
#include "core/ConnectorTypes.h"
#include "tests/components/io/PhidgetsFixture.h"

namespace {

using Calls = std::vector<std::string>;

class PhidgetsSensorsTest : public PhidgetsFixture {
protected:
    // Fires input n of p with the source's value and answers the calls it made.
    template <class V> Calls Send(CInst* p, int n, CArraySource* pSource, V value)
    {
        if constexpr (std::is_same_v<V, bool>)
            pSource->m_b = value;
        else if constexpr (std::is_same_v<V, int>)
            pSource->m_i = value;
        else if constexpr (std::is_same_v<V, float>)
            pSource->m_f = value;
        else
            pSource->m_s = value;
        m_lib.Clear();
        Fire(p, n);
        return m_lib.Calls();
    }
};

TEST_F(PhidgetsSensorsTest, BridgeRatesAndGainsAreRoundedToWhatTheDeviceTakes)
{
    auto* p = Attached<CInstPhidgetsBridge>(1030, 59);
    CArraySource* pRate = Feed(p, 2, kConnectorInt);
    CArraySource* pGain = Feed(p, 8, kConnectorInt);
    struct SCase {
        int rate;
        const char* sent;
    };
    for (const SCase& c : {SCase{997, "1000"}, SCase{995, "992"}, SCase{990, "992"}, SCase{1000, "1000"},
                           SCase{13, "16"}, SCase{0, "8"}, SCase{-20, "8"}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(Send(p, 2, pRate, c.rate), Calls{std::string("CPhidgetBridge_setDataRate(") + c.sent + ")"});
    }
    struct SGain {
        int gain;
        int code;
    };
    for (const SGain& c : {SGain{4, 1}, SGain{5, 2}, SGain{12, 3}, SGain{24, 4}, SGain{200, 6}, SGain{1, 1},
                           SGain{128, 6}, SGain{100, 6}, SGain{90, 5}}) {
        SCOPED_TRACE(c.gain);
        EXPECT_EQ(Send(p, 8, pGain, c.gain), Calls{"CPhidgetBridge_setGain(2," + std::to_string(c.code) + ")"});
    }
    CArraySource* pEnable = Feed(p, 9, kConnectorBoolean);
    EXPECT_EQ(Send(p, 9, pEnable, true), Calls{"CPhidgetBridge_setEnabled(3,1)"});
}

TEST_F(PhidgetsSensorsTest, ChangeTriggersNeedAValueOrALink)
{
    struct SCase {
        bool linked;
        float value;
        const char* sent; // null: nothing sent
    };
    const SCase cases[] = {
        {false, 0, nullptr}, {true, 0, "0"}, {true, -1, nullptr}, {false, -1, nullptr}, {true, 0.25f, "0.25"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.linked) + " " + std::to_string(c.value));
        auto* pAccel = Attached<CInstPhidgetsAccel>(570, 126);
        auto* pTemp = Attached<CInstPhidgetsTemp>(569, 60);
        if (c.linked) {
            Feed(pAccel, 4, kConnectorFloat)->m_f = c.value;
            Feed(pTemp, 9, kConnectorFloat)->m_f = c.value;
        }
        m_lib.Clear();
        Fire(pAccel, 4);
        Fire(pTemp, 9);
        Calls expected;
        if (c.sent)
            expected = {std::string("CPhidgetAccelerometer_setAccelerationChangeTrigger(2,") + c.sent + ")",
                        std::string("CPhidgetTemperatureSensor_setTemperatureChangeTrigger(3,") + c.sent + ")"};
        EXPECT_EQ(m_lib.Calls(), expected);
    }
}

TEST_F(PhidgetsSensorsTest, ThermocoupleTypesAndTemperatures)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsTemp>(569, 112, &pOut);
    CArraySource* pType = Feed(p, 3, kConnectorString);
    struct SCase {
        const char* text;
        int type;
    };
    for (const SCase& c : {SCase{"J", 2}, SCase{"E", 3}, SCase{"T", 4}, SCase{"K", 1}, SCase{"j", 1}, SCase{"", 1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Send(p, 3, pType, c.text),
                  Calls{"CPhidgetTemperatureSensor_setThermocoupleType(1," + std::to_string(c.type) + ")"});
    }
    m_lib.Answer("CPhidgetTemperatureSensor_getAmbientTemperature", 21.5);
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 1), 21.5f);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler", 3, 300.0);
    m_lib.Fire<PhidgetIndexDoubleHandler>("CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler", 4, 1.0);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), std::vector<int>{5});
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 5), 300.0f);
    m_lib.Detach();
    DrainSyncEvents();
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 1), 0.0f);
}

TEST_F(PhidgetsSensorsTest, SpatialSamplesKeepTheLastValidCompassReading)
{
    m_lib.Answer("CPhidgetSpatial_getGyroAxisCount", 3);
    CArrayRecorder* pOut = nullptr;
    auto* p = Make<CInstPhidgetsSpatial>(579);
    pOut = Watch(p);
    Open(p);
    pOut->m_triggers.clear();
    Attach(127);
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 2), 3);

    SPhidgetSpatialData sample = {{0, 0, 1}, {1, 2, 3}, {0.1, 0.5, -0.2}, 10, 500};
    SPhidgetSpatialData* samples[] = {&sample};
    pOut->m_triggers.clear();
    m_lib.Fire<PhidgetSpatialHandler>("CPhidgetSpatial_set_OnSpatialData_Handler", samples, 1);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 9), 3.0f);
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 11), 0.5f);

    // A tilt of the board with no compass reading: the field stays, the tilt follows.
    sample = {{0.5, 0, 0.8}, {0, 0, 0}, {1e300, 0, 0}, 11, 0};
    m_lib.Fire<PhidgetSpatialHandler>("CPhidgetSpatial_set_OnSpatialData_Handler", samples, 1);
    DrainSyncEvents();
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 10), 0.1f);
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 12), -0.2f);
    const double tilt = std::asin(0.5 / std::sqrt(0.89)) * 57.295827908797776 / 2;
    EXPECT_NEAR(p->R2L_GetFloat(NewId(), 13), tilt, 1e-3);

    CArraySource* pRate = Feed(p, 2, kConnectorInt);
    pRate->m_i = 13;
    m_lib.Clear();
    Fire(p, 2);
    Fire(p, 3);
    EXPECT_EQ(m_lib.Calls(), (Calls{"CPhidgetSpatial_setDataRate(16)", "CPhidgetSpatial_zeroGyro()"}));
}

TEST(SpatialOrientation, HeadingUnwrapsAcrossAFullTurn)
{
    // Flat board: gravity up the z axis; the heading comes from the field's x and y.
    const double up[3] = {0, 0, 1};
    CSpatialOrientation o;
    const double nearTurn[3] = {-0.0802, 1, 0};
    const double pastZero[3] = {0.1003, 1, 0};
    ASSERT_TRUE(o.Update(up, nearTurn));
    const double first = 6.28318 - std::atan(0.0802);
    EXPECT_NEAR(o.GetMeanHeading(), first, 1e-9);
    ASSERT_TRUE(o.Update(up, pastZero));
    const double second = std::atan(0.1003);
    EXPECT_NEAR(o.GetMeanHeading(), (first - 6.28318 + second) / 2, 1e-9);
    EXPECT_NEAR(o.GetHeading(), (first - 6.28318 + second) / 2 * 57.295827908797776, 1e-3);
    EXPECT_FLOAT_EQ(o.GetTiltA(), 0.0f);

    // No gravity reading gives no direction: the averages stay as they were.
    const double none[3] = {0, 0, 0};
    EXPECT_FALSE(o.Update(none, pastZero));
    EXPECT_FALSE(std::isnan(o.GetHeading()));
}

TEST_F(PhidgetsSensorsTest, FrequencyCounterReportsAndResetsItsChannels)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsFreqCtr>(1028, 53, &pOut);
    m_lib.Answer("CPhidgetFrequencyCounter_getFrequency", 440);
    m_lib.Answer("CPhidgetFrequencyCounter_getTotalTime", 9e9);
    m_lib.Answer("CPhidgetFrequencyCounter_getTotalCount", 1234);
    m_lib.Fire<PhidgetThreeIntHandler>("CPhidgetFrequencyCounter_set_OnCount_Handler", 1, 10, 5);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 5), 2147483647);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 6), 1234);
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 1), 440.0f);

    struct SCase {
        int input;
        int value;
        const char* call;
    };
    const SCase cases[] = {
        {3, 1, "CPhidgetFrequencyCounter_setFilter(0,2)"},   {3, 0, "CPhidgetFrequencyCounter_setFilter(0,1)"},
        {7, 5, "CPhidgetFrequencyCounter_setFilter(1,3)"},   {8, 250, "CPhidgetFrequencyCounter_setTimeout(1,250)"},
        {6, 1, "CPhidgetFrequencyCounter_setEnabled(1,1)"},
    };
    std::map<int, CArraySource*> sources;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.call);
        CArraySource*& pIn = sources[c.input];
        if (!pIn)
            pIn = Feed(p, c.input, c.input == 6 ? kConnectorBoolean : kConnectorInt);
        pIn->m_b = c.value != 0;
        pIn->m_i = c.value;
        m_lib.Clear();
        Fire(p, c.input);
        EXPECT_EQ(m_lib.Calls(), Calls{c.call});
    }
    m_lib.Clear();
    Fire(p, 4);
    EXPECT_EQ(m_lib.Calls(), Calls{"CPhidgetFrequencyCounter_setTimeout(0,1000)"});

    pOut->m_triggers.clear();
    m_lib.Clear();
    Fire(p, 5);
    EXPECT_EQ(m_lib.Calls("reset"), Calls{"CPhidgetFrequencyCounter_reset(0)"});
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 3), 1234);
}

TEST_F(PhidgetsSensorsTest, GpsPositionCarriesHeadingAndVelocity)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsGPS>(1027, 121, &pOut);
    m_lib.Answer("CPhidgetGPS_getHeading", 270);
    m_lib.Answer("CPhidgetGPS_getVelocity", 12.5);
    m_lib.Fire<PhidgetIntHandler>("CPhidgetGPS_set_OnPositionFixStatusChange_Handler", 1);
    m_lib.Fire<PhidgetThreeDoubleHandler>("CPhidgetGPS_set_OnPositionChange_Handler", 51.5, -0.125, 35.0);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const DWORD id = NewId();
    EXPECT_TRUE(p->R2L_GetBoolean(id, 1));
    const float expected[] = {51.5f, -0.125f, 35.0f, 12.5f, 270.0f};
    for (int n = 0; n < 5; ++n)
        EXPECT_FLOAT_EQ(p->R2L_GetFloat(id, 2 + n), expected[n]) << n;
}

TEST_F(PhidgetsSensorsTest, AnalogOutputsAreEnabledAndClampedToTenVolts)
{
    auto* p = Attached<CInstPhidgetsAnalog>(1029, 55);
    CArraySource* pOn = Feed(p, 8, kConnectorBoolean);
    CArraySource* pVolt = Feed(p, 5, kConnectorFloat);
    EXPECT_EQ(Send(p, 8, pOn, true), Calls{"CPhidgetAnalog_setEnabled(3,1)"});
    EXPECT_EQ(Send(p, 5, pVolt, 12.0f), Calls{"CPhidgetAnalog_setVoltage(1,10)"});
    EXPECT_EQ(Send(p, 5, pVolt, -11.0f), Calls{"CPhidgetAnalog_setVoltage(1,-10)"});
    EXPECT_EQ(Send(p, 5, pVolt, 2.5f), Calls{"CPhidgetAnalog_setVoltage(1,2.5)"});
    m_lib.Detach();
    DrainSyncEvents();
    EXPECT_TRUE(Send(p, 5, pVolt, 2.5f).empty());
}

} // namespace
