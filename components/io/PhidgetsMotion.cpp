#include "components/io/PhidgetsMotion.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "plugin/StringHelpers.h"

namespace {

constexpr int kMaxEncoderTime = 600000;

} // namespace

void CInstPhidgetsIndexed::OnMotorEvent(SyncEvent* pEvent, CountGetter getCount, StoppedGetter getStopped)
{
    CInstPhidgets::OnSyncEvent(pEvent);
    if (pEvent->m_id == 0 && m_attached) {
        (Api().*getCount)(m_handle, &m_ints[1]);
        Fire(1);
    }
    if (getStopped && pEvent->m_id == 4 && Library()) {
        int stopped = 0;
        (Api().*getStopped)(m_handle, m_index, &stopped);
        UpdateStopped(stopped);
    }
}

// ---- CInstPhidgetsAdvServo ---------------------------------------------------------------------

void CInstPhidgetsAdvServo::Create() { Api().CPhidgetAdvancedServo_create(&m_handle); }

void CInstPhidgetsAdvServo::SetHandlers()
{
    if (m_handle) {
        Api().CPhidgetAdvancedServo_set_OnPositionChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsAdvServo::OnPositionChange>, Token());
        Api().CPhidgetAdvancedServo_set_OnVelocityChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsAdvServo::OnVelocityChange>, Token());
    }
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsAdvServo::IsMyDevice(int deviceId) { return IsOneOf(deviceId, {130, 58}); }

void CInstPhidgetsAdvServo::OnPositionChange(int index, double position)
{
    if (index == m_index)
        PostSyncEvent(new SyncEventFloat(static_cast<float>(position), 3));
}

void CInstPhidgetsAdvServo::OnVelocityChange(int index, double velocity)
{
    if (index == m_index)
        PostSyncEvent(new SyncEventFloat(static_cast<float>(velocity), 4));
}

void CInstPhidgetsAdvServo::OnInput(DWORD id, int index)
{
    const SPhidgetsApi& api = Api();
    const int servo = m_index;
    switch (index) {
    case 2:
        m_index = InputInt(2, id);
        break;
    case 3: {
        api.CPhidgetAdvancedServo_setServoType(m_handle, servo, IsInputLinked(3) ? InputInt(3, id) : 1);
        int (*const getters[])(void*, int, double*) = {
            api.CPhidgetAdvancedServo_getVelocityMin,     api.CPhidgetAdvancedServo_getVelocityMax,
            api.CPhidgetAdvancedServo_getAccelerationMin, api.CPhidgetAdvancedServo_getAccelerationMax,
            api.CPhidgetAdvancedServo_getPositionMin,     api.CPhidgetAdvancedServo_getPositionMax,
        };
        for (int n = 0; n < 6; ++n) {
            double value = 0;
            getters[n](m_handle, servo, &value);
            m_floats[Slot(5 + n)] = static_cast<float>(value);
        }
        FireRange(5, 10);
        break;
    }
    case 4:
        api.CPhidgetAdvancedServo_setEngaged(m_handle, servo, InputBool(4, id) ? 1 : 0);
        break;
    case 5:
        api.CPhidgetAdvancedServo_setSpeedRampingOn(m_handle, servo, InputBool(5, id) ? 1 : 0);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        int (*const setters[])(void*, int, double) = {
            api.CPhidgetAdvancedServo_setPosition,    api.CPhidgetAdvancedServo_setVelocityLimit,
            api.CPhidgetAdvancedServo_setAcceleration, api.CPhidgetAdvancedServo_setPositionMin,
            api.CPhidgetAdvancedServo_setPositionMax,
        };
        setters[index - 6](m_handle, servo, InputFloat(index, id));
        break;
    }
    default:
        break;
    }
}

void CInstPhidgetsAdvServo::OnSyncEvent(SyncEvent* pEvent)
{
    OnMotorEvent(pEvent, &SPhidgetsApi::CPhidgetAdvancedServo_getMotorCount,
                 &SPhidgetsApi::CPhidgetAdvancedServo_getStopped);
}

// ---- CInstPhidgetsStepper ----------------------------------------------------------------------

void CInstPhidgetsStepper::Create() { Api().CPhidgetStepper_create(&m_handle); }

void CInstPhidgetsStepper::SetHandlers()
{
    if (m_handle) {
        const SPhidgetsApi& api = Api();
        api.CPhidgetStepper_set_OnPositionChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsStepper::OnPositionChange>, Token());
        api.CPhidgetStepper_set_OnVelocityChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsStepper::OnVelocityChange>, Token());
        api.CPhidgetStepper_set_OnInputChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsStepper::OnInputChange>, Token());
    }
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsStepper::IsMyDevice(int deviceId) { return IsOneOf(deviceId, {122, 123}); }

void CInstPhidgetsStepper::OnPositionChange(int index, long long position)
{
    if (index == m_index)
        PostSyncEvent(new SyncEventInt(PhidgetsClamp32(position), 3));
}

void CInstPhidgetsStepper::OnVelocityChange(int index, double velocity)
{
    if (index == m_index)
        PostSyncEvent(new SyncEventFloat(static_cast<float>(velocity), 4));
}

void CInstPhidgetsStepper::OnInputChange(int index, int state)
{
    if (index >= 0 && index < 4)
        PostSyncEvent(new SyncEventBool(state == 1, index + 13));
}

void CInstPhidgetsStepper::Refresh()
{
    const SPhidgetsApi& api = Api();
    const int motor = m_index;
    int stopped = 0;
    api.CPhidgetStepper_getStopped(m_handle, motor, &stopped);
    m_states[2] = stopped == 1 ? 1 : 0;
    long long position = 0;
    api.CPhidgetStepper_getCurrentPosition(m_handle, motor, &position);
    m_ints[3] = PhidgetsClamp32(position);
    int (*const getters[])(void*, int, double*) = {
        api.CPhidgetStepper_getVelocity,        api.CPhidgetStepper_getVelocityMin,
        api.CPhidgetStepper_getVelocityMax,     api.CPhidgetStepper_getAccelerationMin,
        api.CPhidgetStepper_getAccelerationMax, api.CPhidgetStepper_getCurrentMin,
        api.CPhidgetStepper_getCurrentMax,
    };
    for (int n = 0; n < 7; ++n) {
        double value = 0;
        getters[n](m_handle, motor, &value);
        m_floats[Slot(4 + n)] = static_cast<float>(value);
    }
    api.CPhidgetStepper_getPositionMin(m_handle, motor, &position);
    m_ints[11] = PhidgetsClamp32(position);
    api.CPhidgetStepper_getPositionMax(m_handle, motor, &position);
    m_ints[12] = PhidgetsClamp32(position);
    FireRange(2, 12);
}

void CInstPhidgetsStepper::OnInput(DWORD id, int index)
{
    const SPhidgetsApi& api = Api();
    const int motor = m_index;
    switch (index) {
    case 2:
        m_index = InputInt(2, id);
        Refresh();
        break;
    case 3:
        api.CPhidgetStepper_setEngaged(m_handle, motor, InputBool(3, id) ? 1 : 0);
        break;
    case 4:
        api.CPhidgetStepper_setTargetPosition(m_handle, motor, InputInt(4, id));
        break;
    case 5:
        api.CPhidgetStepper_setVelocityLimit(m_handle, motor, InputFloat(5, id));
        break;
    case 6:
        api.CPhidgetStepper_setAcceleration(m_handle, motor, InputFloat(6, id));
        break;
    case 7:
        api.CPhidgetStepper_setCurrentLimit(m_handle, motor, InputFloat(7, id));
        break;
    case 8:
        api.CPhidgetStepper_setCurrentPosition(m_handle, motor, 0);
        StoreAndFire(3, 0);
        break;
    default:
        break;
    }
}

void CInstPhidgetsStepper::OnSyncEvent(SyncEvent* pEvent)
{
    OnMotorEvent(pEvent, &SPhidgetsApi::CPhidgetStepper_getMotorCount, &SPhidgetsApi::CPhidgetStepper_getStopped);
}

// ---- CInstPhidgetsMotorControl -----------------------------------------------------------------

void CInstPhidgetsMotorControl::Create() { Api().CPhidgetMotorControl_create(&m_handle); }

void CInstPhidgetsMotorControl::SetHandlers()
{
    if (m_handle) {
        using T = CInstPhidgetsMotorControl;
        const SPhidgetsApi& api = Api();
        api.CPhidgetMotorControl_set_OnVelocityChange_Handler(m_handle, PhidgetsHandler<&T::OnVelocityChange>, Token());
        api.CPhidgetMotorControl_set_OnInputChange_Handler(m_handle, PhidgetsHandler<&T::OnInputChange>, Token());
        api.CPhidgetMotorControl_set_OnSensorUpdate_Handler(m_handle, PhidgetsHandler<&T::OnSensorUpdate>, Token());
        api.CPhidgetMotorControl_set_OnEncoderPositionChange_Handler(
            m_handle, PhidgetsHandler<&T::OnEncoderPositionChange>, Token());
        api.CPhidgetMotorControl_set_OnBackEMFUpdate_Handler(m_handle, PhidgetsHandler<&T::OnBackEMFUpdate>, Token());
    }
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsMotorControl::IsMyDevice(int deviceId) { return IsOneOf(deviceId, {88, 89, 62}); }

void CInstPhidgetsMotorControl::OnVelocityChange(int index, double velocity)
{
    if (index == m_index)
        PostSyncEvent(new SyncEventFloat(static_cast<float>(velocity), 2));
}

void CInstPhidgetsMotorControl::OnInputChange(int index, int state)
{
    if (index >= 0 && index < 4)
        PostSyncEvent(new SyncEventBool(state == 1, index + 5));
}

void CInstPhidgetsMotorControl::OnSensorUpdate(int index, int value)
{
    if (index >= 0 && index < 2)
        PostSyncEvent(new SyncEventInt(value, index + 9));
}

void CInstPhidgetsMotorControl::OnEncoderPositionChange(int, int, int)
{
    int position = 0;
    Api().CPhidgetMotorControl_getEncoderPosition(m_handle, 0, &position);
    PostSyncEvent(new SyncEventInt(position, 11));
}

void CInstPhidgetsMotorControl::OnBackEMFUpdate(int, double voltage)
{
    PostSyncEvent(new SyncEventFloat(static_cast<float>(voltage), 12));
}

void CInstPhidgetsMotorControl::OnInput(DWORD id, int index)
{
    const SPhidgetsApi& api = Api();
    const int motor = m_index;
    switch (index) {
    case 2: {
        m_index = InputInt(2, id);
        double values[3] = {};
        api.CPhidgetMotorControl_getVelocity(m_handle, m_index, &values[0]);
        api.CPhidgetMotorControl_getAccelerationMin(m_handle, m_index, &values[1]);
        api.CPhidgetMotorControl_getAccelerationMax(m_handle, m_index, &values[2]);
        for (int n = 0; n < 3; ++n)
            m_floats[Slot(2 + n)] = static_cast<float>(values[n]);
        FireRange(2, 4);
        break;
    }
    case 3: {
        const float velocity = InputFloat(3, id);
        api.CPhidgetMotorControl_setVelocity(m_handle, motor, velocity);
        StoreAndFire(2, velocity);
        break;
    }
    case 4:
        api.CPhidgetMotorControl_setAcceleration(m_handle, motor, InputFloat(4, id));
        break;
    case 5:
        api.CPhidgetMotorControl_setBraking(m_handle, motor, std::clamp(InputFloat(5, id), 0.0f, 100.0f));
        break;
    case 6: {
        const int position = InputInt(6, id);
        api.CPhidgetMotorControl_setEncoderPosition(m_handle, 0, position);
        StoreAndFire(11, position);
        break;
    }
    case 7:
        api.CPhidgetMotorControl_setBackEMFSensingState(m_handle, motor, InputBool(7, id) ? 1 : 0);
        break;
    default:
        break;
    }
}

void CInstPhidgetsMotorControl::OnSyncEvent(SyncEvent* pEvent)
{
    OnMotorEvent(pEvent, &SPhidgetsApi::CPhidgetMotorControl_getMotorCount, nullptr);
}

// ---- CInstPhidgetsEncoder ----------------------------------------------------------------------

void CInstPhidgetsEncoder::Create() { Api().CPhidgetEncoder_create(&m_handle); }

void CInstPhidgetsEncoder::SetHandlers()
{
    if (m_handle) {
        Api().CPhidgetEncoder_set_OnPositionChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsEncoder::OnPositionChange>, Token());
        Api().CPhidgetEncoder_set_OnInputChange_Handler(
            m_handle, PhidgetsHandler<&CInstPhidgetsEncoder::OnInputChange>, Token());
    }
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsEncoder::IsMyDevice(int deviceId) { return IsOneOf(deviceId, {75, 79, 128}); }

void CInstPhidgetsEncoder::OnPositionChange(int index, int time, int change)
{
    CString text;
    text.Format("%d,%d,%d", index, time > kMaxEncoderTime ? 0 : time, change);
    PostSyncEvent(new SyncEventString(text, 3));
}

void CInstPhidgetsEncoder::OnInputChange(int index, int state)
{
    if (index >= 0 && index < 4)
        PostSyncEvent(new SyncEventBool(state == 1, index + 7));
}

void CInstPhidgetsEncoder::Refresh()
{
    const SPhidgetsApi& api = Api();
    const int encoder = m_index;
    m_ints[2] = encoder;
    api.CPhidgetEncoder_getPosition(m_handle, encoder, &m_ints[3]);
    if (api.CPhidgetEncoder_getIndexPosition(m_handle, encoder, &m_ints[6]) == kPhidgetsUnknownValue)
        m_ints[6] = 0;
    FireRange(2, 6);
}

void CInstPhidgetsEncoder::OnInput(DWORD id, int index)
{
    if (index > 4)
        return;
    m_index = InputInt(2, id);
    if (index == 3) {
        Api().CPhidgetEncoder_setEnabled(m_handle, m_index, InputBool(3, id) ? 1 : 0);
        return;
    }
    if (index == 4)
        Api().CPhidgetEncoder_setPosition(m_handle, m_index, InputInt(4, id));
    Refresh();
}

void CInstPhidgetsEncoder::OnSyncEvent(SyncEvent* pEvent)
{
    if (pEvent->m_id == 3) {
        std::vector<CString> parts;
        SplitString(pEvent->GetString() ? *pEvent->GetString() : CString(), parts, ",", false, false);
        if (parts.size() != 3)
            return;
        m_index = static_cast<int>(std::atol(parts[0]));
        m_ints[5] = static_cast<int>(std::atol(parts[1]));
        m_ints[4] = static_cast<int>(std::atol(parts[2]));
        if (Library())
            Refresh();
        return;
    }
    CInstPhidgets::OnSyncEvent(pEvent);
    if (pEvent->m_id == 0 && m_attached) {
        Api().CPhidgetEncoder_getEncoderCount(m_handle, &m_ints[1]);
        Fire(1);
        Api().CPhidgetEncoder_getInputCount(m_handle, &m_inputCount);
        Fire(2);
    }
}
