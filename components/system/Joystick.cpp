#include "components/system/Joystick.h"

#include <algorithm>

#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Guid.h"
#include "platform/win32/Resources.h"

namespace {

constexpr int kGuidInput = 0;
constexpr int kOpenInput = 1;
constexpr int kOpenOutput = 0;
constexpr int kButtonsOutput = 1;
constexpr int kFirstAxisOutput = 2;
constexpr int kFirstHatOutput = 10;
constexpr int kValueOutputEnd = 14;
constexpr int kButtonCount = 32;

// The raw value behind outputs 2 to 13.
DWORD RawValue(const DIJOYSTATE& s, int output)
{
    const LONG axes[] = {s.lX, s.lY, s.lZ, s.lRx, s.lRy, s.lRz, s.rglSlider[0], s.rglSlider[1]};
    if (output >= kFirstAxisOutput && output < kFirstHatOutput)
        return static_cast<DWORD>(axes[output - kFirstAxisOutput]);
    if (output >= kFirstHatOutput && output < kValueOutputEnd)
        return s.rgdwPOV[output - kFirstHatOutput];
    return 0;
}

void Fire(CInst* p, int output, DWORD id)
{
    if (output < p->GetOutputCount())
        p->GetOutput(output)->Trigger(id);
}

} // namespace

// ---- CInstDirectInputJoystick -----------------------------------------------------------------

CInstDirectInputJoystick::CInstDirectInputJoystick(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTicker10(typeId, pParent, pPosition), m_buttons(kButtonCount, 0)
{
    AddToSoundList();
}

CInstDirectInputJoystick::~CInstDirectInputJoystick() { m_device.Close(); }

CString CInstDirectInputJoystick::GetName() { return LoadResString(26430); }
CString CInstDirectInputJoystick::GetDescription() { return LoadResString(26431); }

void CInstDirectInputJoystick::Detach(CInst* pArg)
{
    CInstTicker10::Detach(pArg);
    m_device.Close();
    m_bOpen = false;
}

void CInstDirectInputJoystick::Init()
{
    for (int n = 0; n < GetOutputCount(); ++n)
        Fire(this, n, NewTriggerId());
}

bool CInstDirectInputJoystick::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == kOpenOutput && m_bOpen;
}

float CInstDirectInputJoystick::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    if (!m_bOpen)
        return 0.0f;
    if (index >= kFirstAxisOutput && index < kFirstHatOutput) {
        const float v = static_cast<float>(static_cast<LONG>(RawValue(m_state, index)));
        return std::clamp(v / 32767.0f - 1.0f, -1.0f, 1.0f);
    }
    if (index >= kFirstHatOutput && index < kValueOutputEnd) {
        const DWORD p = RawValue(m_state, index);
        return p > 35999 ? -1.0f : static_cast<float>(p) / 100.0f;
    }
    return 0.0f;
}

std::vector<int>* CInstDirectInputJoystick::R2L_GetIntArray(DWORD id, int index)
{
    (void)id;
    return index == kButtonsOutput ? &m_buttons : nullptr;
}

void CInstDirectInputJoystick::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == kOpenInput)
        OpenOrClose();
}

void CInstDirectInputJoystick::OpenOrClose()
{
    if (kOpenInput >= GetInputCount())
        return;
    const bool bOpen = GetInput(kOpenInput)->GetBoolean(NewTriggerId());
    if (bOpen == m_bOpen)
        return;
    if (bOpen) {
        const CString text = GetInput(kGuidInput)->GetString(NewTriggerId());
        if (text.IsEmpty()) {
            m_bOpen = m_device.Open(nullptr);
        } else {
            GUID instance{};
            if (StringToGuid(text.GetString(), instance))
                m_bOpen = m_device.Open(&instance);
        }
    } else {
        m_bOpen = false;
        m_device.Close();
    }
    Fire(this, kOpenOutput, NewTriggerId());
}

void CInstDirectInputJoystick::OnTick()
{
    if (!m_bOpen)
        return;
    const DIJOYSTATE* pState = m_device.Poll();
    if (!pState)
        return;
    const DIJOYSTATE previous = m_state;
    m_state = *pState;
    CEngineLock lock(g_engineMutex);
    const DWORD id = NewTriggerId();
    for (int n = kFirstAxisOutput; n < kValueOutputEnd; ++n)
        if (RawValue(previous, n) != RawValue(m_state, n))
            Fire(this, n, id);
    bool bChanged = false;
    for (int n = 0; n < kButtonCount; ++n) {
        const int pressed = (m_state.rgbButtons[n] & 0x80) ? 1 : 0;
        if (m_buttons[n] != pressed) {
            m_buttons[n] = pressed;
            bChanged = true;
        }
    }
    if (bChanged)
        Fire(this, kButtonsOutput, id);
}

// ---- CInstDirectInputJoystickList -------------------------------------------------------------

CInstDirectInputJoystickList::CInstDirectInputJoystickList(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstDirectInputJoystickList::GetName() { return LoadResString(26421); }
CString CInstDirectInputJoystickList::GetDescription() { return LoadResString(26422); }

std::vector<CString>* CInstDirectInputJoystickList::R2L_GetStringArray(DWORD id, int index)
{
    (void)id;
    std::vector<CString>* pList = index == 0 ? &m_names : index == 1 ? &m_guids : nullptr;
    return pList && !pList->empty() ? pList : nullptr;
}

void CInstDirectInputJoystickList::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 0)
        return;
    EnumerateDirectInputJoysticks(m_names, m_guids);
    const DWORD fresh = NewTriggerId();
    Fire(this, 0, fresh);
    Fire(this, 1, fresh);
}
