#include "components/io/XBox360.h"

#include <algorithm>

#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"
#include "plugin/VendorLoaders.h"

namespace {

constexpr int kIndexInput = 0;
constexpr int kEnableInput = 1;
constexpr int kLeftMotorInput = 2;
constexpr int kRightMotorInput = 3;
constexpr int kConnectedOutput = 0;
constexpr int kFirstButtonOutput = 1;
constexpr int kFirstAnalogOutput = 15;
constexpr int kOutputCount = 21;
constexpr int kGameControllerQuery = 4;

// Outputs 1 to 14 in order.
constexpr WORD kButtonBits[14] = {
    XINPUT_GAMEPAD_A,         XINPUT_GAMEPAD_B,          XINPUT_GAMEPAD_X,
    XINPUT_GAMEPAD_Y,         XINPUT_GAMEPAD_DPAD_UP,    XINPUT_GAMEPAD_DPAD_DOWN,
    XINPUT_GAMEPAD_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_RIGHT, XINPUT_GAMEPAD_LEFT_SHOULDER,
    XINPUT_GAMEPAD_RIGHT_SHOULDER, XINPUT_GAMEPAD_START, XINPUT_GAMEPAD_BACK,
    XINPUT_GAMEPAD_LEFT_THUMB, XINPUT_GAMEPAD_RIGHT_THUMB,
};

float StickValue(SHORT v) { return std::max(static_cast<float>(v) / 32767.0f, -1.0f); }

float MotorFraction(CInst* p, int input, DWORD id)
{
    return input < p->GetInputCount() ? std::clamp(p->GetInput(input)->GetFloat(id), 0.0f, 1.0f) : 0.0f;
}

void Fire(CInst* p, int output, DWORD id)
{
    if (output < p->GetOutputCount())
        p->GetOutput(output)->Trigger(id);
}

} // namespace

// ---- CXInputPad --------------------------------------------------------------------------------

bool CXInputPad::Open(int userIndex)
{
    m_userIndex = -1;
    if (userIndex < 0 || XInputGetState(static_cast<DWORD>(userIndex), &m_state) != ERROR_SUCCESS)
        return false;
    m_userIndex = userIndex;
    return true;
}

bool CXInputPad::Poll()
{
    return IsOpen() && XInputGetState(static_cast<DWORD>(m_userIndex), &m_state) == ERROR_SUCCESS;
}

void CXInputPad::SetVibration(WORD left, WORD right)
{
    if (!IsOpen())
        return;
    XINPUT_VIBRATION vibration{left, right};
    XInputSetState(static_cast<DWORD>(m_userIndex), &vibration);
}

// ---- CInstXBox360 ------------------------------------------------------------------------------

CInstXBox360::CInstXBox360(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTicker10(typeId, pParent, pPosition)
{
    AddToSoundList();
}

// A pad left rumbling would have nothing to stop it.
CInstXBox360::~CInstXBox360() { m_pad.SetVibration(0, 0); }

CString CInstXBox360::GetName() { return LoadResString(26262); }
CString CInstXBox360::GetDescription() { return LoadResString(26263); }

void CInstXBox360::Init()
{
    for (int n = 0; n < GetOutputCount(); ++n)
        Fire(this, n, NewTriggerId());
}

bool CInstXBox360::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    if (!m_bConnected)
        return false;
    if (index == kConnectedOutput)
        return true;
    if (index >= kFirstButtonOutput && index < kFirstAnalogOutput)
        return m_buttons[index - kFirstButtonOutput] != 0;
    return false;
}

float CInstXBox360::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    if (!m_bConnected || index < kFirstAnalogOutput || index >= kOutputCount)
        return 0.0f;
    return m_analog[index - kFirstAnalogOutput];
}

void CInstXBox360::L2R_TriggerId(DWORD id, int index)
{
    if (index == kEnableInput) {
        if (kEnableInput < GetInputCount() && GetInput(kEnableInput)->GetBoolean(id))
            Connect();
        else
            Disconnect();
    } else if (index == kLeftMotorInput || index == kRightMotorInput) {
        Vibrate();
    }
}

bool CInstXBox360::IsInputLinked(int index) { return index != kIndexInput && CInstTicker10::IsInputLinked(index); }

int CInstXBox360::GetDeviceQuery() { return kGameControllerQuery; }

void CInstXBox360::Connect()
{
    if (!LoadXInputLibrary(true, true) || m_bConnected)
        return;
    const DWORD t = NewTriggerId();
    const int index = kIndexInput < GetInputCount() ? GetInput(kIndexInput)->GetInt(t) : -1;
    m_bConnected = m_pad.Open(index) ? 1 : 0;
    if (m_bConnected && (IsInputLinked(kLeftMotorInput) || IsInputLinked(kRightMotorInput)))
        Vibrate();
    Fire(this, kConnectedOutput, t);
}

void CInstXBox360::Disconnect()
{
    if (!m_bConnected)
        return;
    // The motors keep their speed until told otherwise, and nothing could tell them once closed.
    m_pad.SetVibration(0, 0);
    m_bConnected = 0;
    m_pad.Close();
    // They read false now; a button still held when the pad comes back fires again.
    std::fill(std::begin(m_buttons), std::end(m_buttons), BYTE(0));
    const DWORD t = NewTriggerId();
    for (int n = 0; n < kOutputCount; ++n)
        Fire(this, n, t);
}

void CInstXBox360::Vibrate()
{
    const DWORD id = NewTriggerId();
    const float left = MotorFraction(this, kLeftMotorInput, id);
    const float right = MotorFraction(this, kRightMotorInput, id);
    m_pad.SetVibration(static_cast<WORD>(left * 65535.0f), static_cast<WORD>(right * 65535.0f));
}

void CInstXBox360::OnTick()
{
    if (!m_bConnected)
        return;
    CEngineLock lock(g_engineMutex);
    if (!m_pad.Poll()) {
        Disconnect();
        return;
    }
    UpdateButtons();
    UpdateAnalog();
}

void CInstXBox360::UpdateButtons()
{
    const DWORD t = NewTriggerId();
    const WORD word = m_pad.GetGamepad().wButtons;
    for (int n = 0; n < 14; ++n) {
        const BYTE pressed = (word & kButtonBits[n]) ? 1 : 0;
        if (pressed != m_buttons[n]) {
            m_buttons[n] = pressed;
            Fire(this, kFirstButtonOutput + n, t);
        }
    }
}

void CInstXBox360::UpdateAnalog()
{
    const XINPUT_GAMEPAD& g = m_pad.GetGamepad();
    m_analog[0] = StickValue(g.sThumbLX);
    m_analog[1] = StickValue(g.sThumbLY);
    m_analog[2] = StickValue(g.sThumbRX);
    m_analog[3] = StickValue(g.sThumbRY);
    m_analog[4] = static_cast<float>(g.bLeftTrigger) / 255.0f;
    m_analog[5] = static_cast<float>(g.bRightTrigger) / 255.0f;
    const DWORD t = NewTriggerId();
    for (int n = 0; n < 6; ++n)
        Fire(this, kFirstAnalogOutput + n, t);
}
