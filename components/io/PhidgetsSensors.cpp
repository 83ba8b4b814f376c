#include "components/io/PhidgetsSensors.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double kTurn = 6.28318;
constexpr double kDegreesPerRadian = 57.295827908797776;
constexpr size_t kOrientationEntries = 20;
// The library reports a missing compass reading with a far larger value.
constexpr double kMaxMagneticField = 1000;

struct SVector {
    double x, y, z;
};
using SMatrix = double[3][3];

// A change trigger goes to the device when it is not negative, and 0 only from a linked input.
bool IsTriggerSent(float value, bool bLinked) { return value >= 0 && (value != 0 || bLinked); }

// The GPS position handed from the library thread; freed with the event when the drain drops it.
struct SGpsFix {
    double latitude, longitude, altitude, heading, velocity;
};

class SyncEventGpsFix : public SyncEventInt {
public:
    SyncEventGpsFix(std::unique_ptr<SGpsFix> pFix, int id)
        : SyncEventInt(reinterpret_cast<INT_PTR>(pFix.get()), id), m_pFix(std::move(pFix))
    {
    }
    std::unique_ptr<SGpsFix> Take() { return std::move(m_pFix); }

private:
    std::unique_ptr<SGpsFix> m_pFix;
};

} // namespace

// ---- CInstPhidgetsAccel ------------------------------------------------------------------------

void CInstPhidgetsAccel::Create() { Api().CPhidgetAccelerometer_create(&m_handle); }

void CInstPhidgetsAccel::SetHandlers()
{
    if (m_handle)
        Api().CPhidgetAccelerometer_set_OnAccelerationChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsAccel::OnAccelerationChange>, Token());
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsAccel::IsMyDevice(int deviceId) { return IsOneOf(deviceId, {126, 113}); }

void CInstPhidgetsAccel::OnAccelerationChange(int axis, double value)
{
    if (axis >= 0 && axis < 3)
        PostSyncEvent(new SyncEventFloat(static_cast<float>(value), axis + 1));
}

void CInstPhidgetsAccel::OnInput(DWORD id, int index)
{
    if (index > 4)
        return;
    const float value = InputFloat(index, id);
    if (IsTriggerSent(value, IsInputLinked(index)))
        Api().CPhidgetAccelerometer_setAccelerationChangeTrigger(m_handle, index - 2, value);
}

// ---- CSpatialOrientation -----------------------------------------------------------------------

bool CSpatialOrientation::Update(const double acceleration[3], const double magneticField[3])
{
    const SVector g = {acceleration[0], acceleration[2], acceleration[1]};
    const double length = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    // No direction to tilt against; a NaN would stay in the averages for 20 samples.
    if (!(length > 0) || !std::isfinite(length))
        return false;
    const SVector u = {g.x / length, g.y / length, g.z / length};
    double a = std::asin(u.x);
    double b = std::asin(u.z);
    if (u.y < 0) {
        a = -a;
        b = -b;
    }
    const SMatrix r1 = {{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    const SMatrix r2 = {{1, 0, 0}, {0, std::cos(b), std::sin(b)}, {0, -std::sin(b), std::cos(b)}};
    SMatrix m = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += r2[i][k] * r1[k][j];
    const double field[3] = {magneticField[0], magneticField[2], -magneticField[1]};
    double h[3] = {};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            h[j] += field[k] * m[k][j];

    const double p = -h[0];
    const double q = -h[2];
    double heading = 0;
    if (q < 0)
        heading = 3.14159 - std::atan(p / q);
    else if (q > 0 && p < 0)
        heading = -std::atan(p / q);
    else if (q > 0 && p > 0)
        heading = kTurn - std::atan(p / q);
    else if (q == 0 && p < 0)
        heading = 1.570795;
    else if (q == 0 && p > 0)
        heading = 4.712385;
    if (u.y < 0)
        heading = std::fabs(heading - kTurn);

    // Across a full turn the stored headings follow, so that the mean moves smoothly.
    if (std::fabs(heading - m_meanHeading) > 2) {
        const double shift = heading > m_meanHeading ? kTurn : -kTurn;
        for (SEntry& e : m_entries)
            e.heading += shift;
    }
    m_entries.push_back({heading, a, b});
    if (m_entries.size() > kOrientationEntries)
        m_entries.pop_front();
    double sums[3] = {};
    for (const SEntry& e : m_entries) {
        sums[0] += e.a;
        sums[1] += e.b;
        sums[2] += e.heading;
    }
    const double count = static_cast<double>(m_entries.size());
    m_meanHeading = sums[2] / count;
    for (int n = 0; n < 3; ++n)
        m_angles[n] = static_cast<float>(sums[n] / count * kDegreesPerRadian);
    return true;
}

// ---- CInstPhidgetsSpatial ----------------------------------------------------------------------

void CInstPhidgetsSpatial::Create() { Api().CPhidgetSpatial_create(&m_handle); }

void CInstPhidgetsSpatial::SetHandlers()
{
    if (m_handle)
        Api().CPhidgetSpatial_set_OnSpatialData_Handler(m_handle, PhidgetsHandler<&CInstPhidgetsSpatial::OnSpatialData>,
                                                        Token());
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsSpatial::IsMyDevice(int deviceId) { return IsOneOf(deviceId, {127, 51}); }

void CInstPhidgetsSpatial::OnSpatialData(SPhidgetSpatialData** ppData, int count)
{
    if (!ppData || count < 1 || !ppData[0])
        return;
    const SPhidgetSpatialData& d = *ppData[0];
    SSpatialSample sample{};
    std::copy_n(d.acceleration, 3, sample.acceleration);
    std::copy_n(d.angularRate, 3, sample.angularRate);
    std::copy_n(d.magneticField, 3, sample.magneticField);
    sample.seconds = d.seconds;
    sample.microseconds = d.microseconds;
    PostSyncEvent(new SyncEventSpatial(sample, 4));
}

int PhidgetsDataRate(int milliseconds)
{
    const int rate = static_cast<int>(std::trunc(milliseconds * 0.125 + 0.5)) * 8;
    return rate < 1 ? 8 : rate;
}

void CInstPhidgetsSpatial::OnInput(DWORD id, int index)
{
    if (index == 2)
        Api().CPhidgetSpatial_setDataRate(m_handle, PhidgetsDataRate(InputInt(2, id)));
    else if (index == 3)
        Api().CPhidgetSpatial_zeroGyro(m_handle);
}

void CInstPhidgetsSpatial::OnSyncEvent(SyncEvent* pEvent)
{
    if (pEvent->m_id == 4 && pEvent->GetSpatial()) {
        const SSpatialSample& s = *pEvent->GetSpatial();
        std::copy_n(s.acceleration, 3, m_sample.acceleration);
        std::copy_n(s.angularRate, 3, m_sample.angularRate);
        if (s.magneticField[0] < kMaxMagneticField && s.magneticField[1] < kMaxMagneticField &&
            s.magneticField[2] < kMaxMagneticField)
            std::copy_n(s.magneticField, 3, m_sample.magneticField);
        m_sample.seconds = s.seconds;
        m_sample.microseconds = s.microseconds;
        m_orientation.Update(m_sample.acceleration, m_sample.magneticField);
        for (int n = 0; n < 3; ++n) {
            m_floats[Slot(4 + n)] = static_cast<float>(m_sample.acceleration[n]);
            m_floats[Slot(7 + n)] = static_cast<float>(m_sample.angularRate[n]);
            m_floats[Slot(10 + n)] = static_cast<float>(m_sample.magneticField[n]);
        }
        m_floats[13] = m_orientation.GetTiltA();
        m_floats[14] = m_orientation.GetTiltB();
        m_floats[15] = m_orientation.GetHeading();
        FireRange(4, 15);
        return;
    }
    if (pEvent->m_id > 0)
        return;
    CInstPhidgets::OnSyncEvent(pEvent);
    if (pEvent->m_id == 0 && m_attached) {
        Api().CPhidgetSpatial_getAccelerationAxisCount(m_handle, &m_ints[1]);
        Api().CPhidgetSpatial_getGyroAxisCount(m_handle, &m_ints[2]);
        Api().CPhidgetSpatial_getCompassAxisCount(m_handle, &m_ints[3]);
        FireRange(1, 3);
    }
}

// ---- CInstPhidgetsBridge -----------------------------------------------------------------------

int PhidgetsBridgeGainCode(int gain)
{
    if (gain < 2)
        return 1;
    if (gain >= 128)
        return 6;
    int upper = 8;
    int code = 2;
    while (upper < gain) {
        upper *= 2;
        ++code;
    }
    const int lower = upper == 8 ? 1 : upper / 2;
    return gain - lower < upper - gain ? code - 1 : code;
}

void CInstPhidgetsBridge::Create() { Api().CPhidgetBridge_create(&m_handle); }

void CInstPhidgetsBridge::SetHandlers()
{
    if (m_handle)
        Api().CPhidgetBridge_set_OnBridgeData_Handler(m_handle, PhidgetsHandler<&CInstPhidgetsBridge::OnBridgeData>,
                                                      Token());
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsBridge::IsMyDevice(int deviceId) { return deviceId == 59; }

void CInstPhidgetsBridge::OnBridgeData(int index, double value)
{
    if (index >= 0 && index < 4)
        PostSyncEvent(new SyncEventFloat(static_cast<float>(value), index + 1));
}

void CInstPhidgetsBridge::OnInput(DWORD id, int index)
{
    if (index > 10)
        return;
    const SPhidgetsApi& api = Api();
    if (index == 2) {
        const int rate = PhidgetsDataRate(InputInt(2, id));
        api.CPhidgetBridge_setDataRate(m_handle, rate > 992 ? 1000 : rate);
    } else if (index % 2 == 1) {
        api.CPhidgetBridge_setEnabled(m_handle, (index - 3) / 2, InputBool(index, id) ? 1 : 0);
    } else {
        api.CPhidgetBridge_setGain(m_handle, (index - 4) / 2, PhidgetsBridgeGainCode(InputInt(index, id)));
    }
}

// ---- CInstPhidgetsFreqCtr ----------------------------------------------------------------------

void CInstPhidgetsFreqCtr::Create() { Api().CPhidgetFrequencyCounter_create(&m_handle); }

void CInstPhidgetsFreqCtr::SetHandlers()
{
    if (m_handle)
        Api().CPhidgetFrequencyCounter_set_OnCount_Handler(m_handle, PhidgetsHandler<&CInstPhidgetsFreqCtr::OnCount>,
                                                           Token());
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsFreqCtr::IsMyDevice(int deviceId) { return deviceId == 53; }

void CInstPhidgetsFreqCtr::PostChannel(int channel, double frequency)
{
    long long total = 0;
    PostSyncEvent(new SyncEventFloat(static_cast<float>(frequency), 3 * channel + 1));
    Api().CPhidgetFrequencyCounter_getTotalTime(m_handle, channel, &total);
    PostSyncEvent(new SyncEventInt(PhidgetsClamp32(total), 3 * channel + 2));
    Api().CPhidgetFrequencyCounter_getTotalCount(m_handle, channel, &total);
    PostSyncEvent(new SyncEventInt(PhidgetsClamp32(total), 3 * channel + 3));
}

void CInstPhidgetsFreqCtr::OnCount(int channel, int, int)
{
    if (channel < 0 || channel > 1)
        return;
    double frequency = 0;
    Api().CPhidgetFrequencyCounter_getFrequency(m_handle, channel, &frequency);
    PostChannel(channel, frequency);
}

float CInstPhidgetsFreqCtr::R2L_GetFloat(DWORD id, int index)
{
    if (index != 1 && index != 4)
        return CInstPhidgets::R2L_GetFloat(id, index);
    double frequency = 0;
    if (m_handle)
        Api().CPhidgetFrequencyCounter_getFrequency(m_handle, index == 1 ? 0 : 1, &frequency);
    return static_cast<float>(frequency);
}

void CInstPhidgetsFreqCtr::OnInput(DWORD id, int index)
{
    if (index > 9)
        return;
    const SPhidgetsApi& api = Api();
    const int channel = index < 6 ? 0 : 1;
    switch ((index - 2) % 4) {
    case 0:
        api.CPhidgetFrequencyCounter_setEnabled(m_handle, channel, InputBool(index, id) ? 1 : 0);
        break;
    case 1: {
        const int filter = InputInt(index, id);
        api.CPhidgetFrequencyCounter_setFilter(m_handle, channel, filter == 1 ? 2 : filter < 1 ? 1 : 3);
        break;
    }
    case 2:
        api.CPhidgetFrequencyCounter_setTimeout(m_handle, channel, IsInputLinked(index) ? InputInt(index, id) : 1000);
        break;
    default:
        api.CPhidgetFrequencyCounter_reset(m_handle, channel);
        PostChannel(channel, 0);
        break;
    }
}

// ---- CInstPhidgetsTemp -------------------------------------------------------------------------

int PhidgetsThermocoupleType(const CString& text)
{
    if (text == "J")
        return 2;
    if (text == "E")
        return 3;
    if (text == "T")
        return 4;
    return 1;
}

void CInstPhidgetsTemp::Create() { Api().CPhidgetTemperatureSensor_create(&m_handle); }

void CInstPhidgetsTemp::SetHandlers()
{
    if (m_handle)
        Api().CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsTemp::OnTemperatureChange>, Token());
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsTemp::IsMyDevice(int deviceId) { return IsOneOf(deviceId, {50, 60, 112}); }

void CInstPhidgetsTemp::OnTemperatureChange(int input, double value)
{
    if (input >= 0 && input < 4)
        PostSyncEvent(new SyncEventFloat(static_cast<float>(value), input + 2));
}

float CInstPhidgetsTemp::R2L_GetFloat(DWORD id, int index)
{
    if (index != 1)
        return CInstPhidgets::R2L_GetFloat(id, index);
    double temperature = 0;
    if (m_attached && m_handle)
        Api().CPhidgetTemperatureSensor_getAmbientTemperature(m_handle, &temperature);
    return static_cast<float>(temperature);
}

void CInstPhidgetsTemp::OnInput(DWORD id, int index)
{
    if (index > 9)
        return;
    if (index < 6) {
        Api().CPhidgetTemperatureSensor_setThermocoupleType(m_handle, index - 2,
                                                            PhidgetsThermocoupleType(InputString(index, id)));
        return;
    }
    const float value = InputFloat(index, id);
    if (IsTriggerSent(value, IsInputLinked(index)))
        Api().CPhidgetTemperatureSensor_setTemperatureChangeTrigger(m_handle, index - 6, value);
}

// ---- CInstPhidgetsGPS --------------------------------------------------------------------------

void CInstPhidgetsGPS::Create() { Api().CPhidgetGPS_create(&m_handle); }

void CInstPhidgetsGPS::SetHandlers()
{
    if (m_handle) {
        Api().CPhidgetGPS_set_OnPositionFixStatusChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsGPS::OnPositionFixStatusChange>, Token());
        Api().CPhidgetGPS_set_OnPositionChange_Handler(m_handle, PhidgetsHandler<&CInstPhidgetsGPS::OnPositionChange>,
                                                       Token());
    }
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsGPS::IsMyDevice(int deviceId) { return deviceId == 121; }

void CInstPhidgetsGPS::OnPositionFixStatusChange(int status) { PostSyncEvent(new SyncEventBool(status == 1, 1)); }

void CInstPhidgetsGPS::OnPositionChange(double latitude, double longitude, double altitude)
{
    auto pFix = std::make_unique<SGpsFix>(SGpsFix{latitude, longitude, altitude, 0, 0});
    Api().CPhidgetGPS_getHeading(m_handle, &pFix->heading);
    Api().CPhidgetGPS_getVelocity(m_handle, &pFix->velocity);
    PostSyncEvent(new SyncEventGpsFix(std::move(pFix), 2));
}

void CInstPhidgetsGPS::OnSyncEvent(SyncEvent* pEvent)
{
    if (pEvent->m_id == 2) {
        auto* pFixEvent = dynamic_cast<SyncEventGpsFix*>(pEvent);
        std::unique_ptr<SGpsFix> pFix = pFixEvent ? pFixEvent->Take() : nullptr;
        if (!pFix)
            return;
        const double values[5] = {pFix->latitude, pFix->longitude, pFix->altitude, pFix->velocity, pFix->heading};
        for (int n = 0; n < 5; ++n)
            m_floats[Slot(2 + n)] = static_cast<float>(values[n]);
        FireRange(2, 6);
    } else {
        CInstPhidgets::OnSyncEvent(pEvent);
    }
}

// ---- CInstPhidgetsAnalog -----------------------------------------------------------------------

void CInstPhidgetsAnalog::Create() { Api().CPhidgetAnalog_create(&m_handle); }

bool CInstPhidgetsAnalog::IsMyDevice(int deviceId) { return deviceId == 55; }

void CInstPhidgetsAnalog::OnInput(DWORD id, int index)
{
    if (index > 9)
        return;
    if (index % 2 == 0)
        Api().CPhidgetAnalog_setEnabled(m_handle, index / 2 - 1, InputBool(index, id) ? 1 : 0);
    else
        Api().CPhidgetAnalog_setVoltage(m_handle, (index - 1) / 2 - 1,
                                        std::clamp(InputFloat(index, id), -10.0f, 10.0f));
}
