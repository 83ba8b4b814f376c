#pragma once
// Phidgets servo, stepper and DC motor controllers and encoders. A device with several motors or
// encoders is driven through one selected index: an input selects it, the setters act on it, and
// position and velocity events of the other indices are dropped.

#include <atomic>

#include "components/io/Phidgets.h"

// Selects the motor or encoder that setters and events follow; read by handlers on the library's
// threads.
class CInstPhidgetsIndexed : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;

protected:
    using CountGetter = int (*SPhidgetsApi::*)(void* h, int* pCount);
    using StoppedGetter = int (*SPhidgetsApi::*)(void* h, int index, int* pStopped);
    // Motor controllers: after an attach the motor count goes to output 1; with a stopped getter a
    // velocity event (id 4) also updates the stopped flag of output 2.
    void OnMotorEvent(SyncEvent* pEvent, CountGetter getCount, StoppedGetter getStopped);

    std::atomic<int> m_index{0};
};

class CInstPhidgetsAdvServo : public CInstPhidgetsIndexed {
public:
    using CInstPhidgetsIndexed::CInstPhidgetsIndexed;
    void OnInput(DWORD id, int index) override;
    // The controller takes its settings whether attached or not.
    bool TakesInputsDetached() override { return true; }
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnPositionChange(int index, double position);
    // Library thread.
    virtual void OnVelocityChange(int index, double velocity);
};

class CInstPhidgetsStepper : public CInstPhidgetsIndexed {
public:
    using CInstPhidgetsIndexed::CInstPhidgetsIndexed;
    void OnInput(DWORD id, int index) override;
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnPositionChange(int index, long long position);
    // Library thread.
    virtual void OnVelocityChange(int index, double velocity);
    // Library thread.
    virtual void OnInputChange(int index, int state);

private:
    void Refresh();
};

class CInstPhidgetsMotorControl : public CInstPhidgetsIndexed {
public:
    using CInstPhidgetsIndexed::CInstPhidgetsIndexed;
    void OnInput(DWORD id, int index) override;
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread, all of them.
    virtual void OnVelocityChange(int index, double velocity);
    virtual void OnInputChange(int index, int state);
    virtual void OnSensorUpdate(int index, int value);
    virtual void OnEncoderPositionChange(int index, int time, int change);
    virtual void OnBackEMFUpdate(int index, double voltage);
};

class CInstPhidgetsEncoder : public CInstPhidgetsIndexed {
public:
    using CInstPhidgetsIndexed::CInstPhidgetsIndexed;
    void OnInput(DWORD id, int index) override;
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnPositionChange(int index, int time, int change);
    // Library thread.
    virtual void OnInputChange(int index, int state);

private:
    void Refresh();

    int m_inputCount = 0;
};
