#pragma once
// Phidgets accelerometers, spatial boards, bridge inputs, frequency counters, temperature sensors,
// GPS receivers and analog outputs. Values pass through in the library's units, except the spatial
// board's orientation, which is worked out here and given in degrees.

#include <deque>

#include "components/io/Phidgets.h"

class CInstPhidgetsAccel : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnInput(DWORD id, int index) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnAccelerationChange(int axis, double value);
};

// The orientation of a spatial board from gravity and the magnetic field: two tilt angles and a
// heading, each averaged over the last 20 samples; the heading is unwrapped across a full turn.
class CSpatialOrientation {
public:
    // False (nothing changes) when the acceleration is zero and gives no direction.
    bool Update(const double acceleration[3], const double magneticField[3]);
    // Degrees.
    float GetTiltA() const { return m_angles[0]; }
    float GetTiltB() const { return m_angles[1]; }
    float GetHeading() const { return m_angles[2]; }
    double GetMeanHeading() const { return m_meanHeading; }

private:
    struct SEntry {
        double heading, a, b;
    };
    std::deque<SEntry> m_entries;
    double m_meanHeading = 0;
    float m_angles[3] = {};
};

class CInstPhidgetsSpatial : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnInput(DWORD id, int index) override;
    // The board takes its settings whether attached or not.
    bool TakesInputsDetached() override { return true; }
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnSpatialData(SPhidgetSpatialData** ppData, int count);

private:
    SSpatialSample m_sample{};
    CSpatialOrientation m_orientation;
};

class CInstPhidgetsBridge : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnInput(DWORD id, int index) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnBridgeData(int index, double value);
};

// The library's gain code (1 to 6 for gains 1, 8, 16, 32, 64, 128) nearest to a gain.
int PhidgetsBridgeGainCode(int gain);
// A data rate in milliseconds rounded to a multiple of 8, at least 8.
int PhidgetsDataRate(int milliseconds);

class CInstPhidgetsFreqCtr : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    // Outputs 1 and 4 ask the device for the frequency now.
    float R2L_GetFloat(DWORD id, int index) override;
    void OnInput(DWORD id, int index) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnCount(int channel, int time, int counts);

private:
    // Any thread: the channel's totals, posted with that frequency.
    void PostChannel(int channel, double frequency);
};

class CInstPhidgetsTemp : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    // Output 1 asks the device for the ambient temperature now.
    float R2L_GetFloat(DWORD id, int index) override;
    void OnInput(DWORD id, int index) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnTemperatureChange(int input, double value);
};

// The thermocouple type code of a type letter: "J", "E", "T"; anything else is type K (1).
int PhidgetsThermocoupleType(const CString& text);

class CInstPhidgetsGPS : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnPositionFixStatusChange(int status);
    // Library thread.
    virtual void OnPositionChange(double latitude, double longitude, double altitude);
};

class CInstPhidgetsAnalog : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnInput(DWORD id, int index) override;
    void Create() override;
    bool IsMyDevice(int deviceId) override;
};
