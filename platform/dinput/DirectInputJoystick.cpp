#include "platform/dinput/DirectInputJoystick.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl/SdlSubsystem.h"
#include "platform/win32/Guid.h"

namespace {

constexpr int kAxisCount = 8;
constexpr int kHatCount = 4;
constexpr int kButtonCount = 32;
constexpr DWORD kCentred = 0xFFFFFFFFu;

bool StartSubsystem() { return StartSdlSubsystem(SDL_INIT_JOYSTICK); }

void StopSubsystem() { StopSdlSubsystem(SDL_INIT_JOYSTICK); }

// SDL names a model, not a device: the instance GUID is the model's GUID with the device's
// place among attached devices of the same model added to its first field, so two identical
// controllers differ and each keeps its GUID while the others stay.
GUID InstanceGuidOf(int index)
{
    const SDL_JoystickGUID model = SDL_JoystickGetDeviceGUID(index);
    DWORD occurrence = 0;
    for (int n = 0; n < index; ++n) {
        const SDL_JoystickGUID other = SDL_JoystickGetDeviceGUID(n);
        if (std::memcmp(other.data, model.data, sizeof model.data) == 0)
            ++occurrence;
    }
    GUID guid{};
    static_assert(sizeof guid == sizeof model.data);
    std::memcpy(&guid, model.data, sizeof guid);
    guid.Data1 += occurrence;
    return guid;
}

int FindIndex(const GUID& instance)
{
    const int count = SDL_NumJoysticks();
    for (int n = 0; n < count; ++n)
        if (InstanceGuidOf(n) == instance)
            return n;
    return -1;
}

LONG AxisValue(SDL_Joystick* p, int axis)
{
    return axis < SDL_JoystickNumAxes(p) ? static_cast<LONG>(SDL_JoystickGetAxis(p, axis)) + 32768 : 0;
}

DWORD HatValue(SDL_Joystick* p, int hat)
{
    if (hat >= SDL_JoystickNumHats(p))
        return kCentred;
    switch (SDL_JoystickGetHat(p, hat)) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kCentred;
    }
}

} // namespace

CDirectInputJoystick::CDirectInputJoystick() = default;

CDirectInputJoystick::~CDirectInputJoystick() { Close(); }

bool CDirectInputJoystick::Open(const GUID* pInstance)
{
    Close();
    m_bSubsystem = StartSubsystem();
    if (!m_bSubsystem)
        return false;
    SDL_JoystickUpdate();
    if (pInstance) {
        const int index = FindIndex(*pInstance);
        if (index >= 0 && OpenIndex(index))
            return true;
    } else {
        const int count = SDL_NumJoysticks();
        for (int n = 0; n < count; ++n)
            if (OpenIndex(n))
                return true;
    }
    Close();
    return false;
}

bool CDirectInputJoystick::OpenIndex(int index)
{
    m_pDevice = SDL_JoystickOpen(index);
    if (!m_pDevice)
        return false;
    m_instance = InstanceGuidOf(index);
    return true;
}

void CDirectInputJoystick::Close()
{
    if (m_pDevice)
        SDL_JoystickClose(m_pDevice);
    m_pDevice = nullptr;
    if (m_bSubsystem)
        StopSubsystem();
    m_bSubsystem = false;
}

const DIJOYSTATE* CDirectInputJoystick::Poll()
{
    if (!m_bSubsystem)
        return nullptr;
    SDL_JoystickUpdate();
    if (m_pDevice && !SDL_JoystickGetAttached(m_pDevice)) {
        SDL_JoystickClose(m_pDevice);
        m_pDevice = nullptr;
    }
    if (!m_pDevice) {
        // Lost: it counts as open again once the same controller is back.
        const int index = FindIndex(m_instance);
        if (index < 0 || !(m_pDevice = SDL_JoystickOpen(index)))
            return nullptr;
    }
    SDL_Joystick* p = m_pDevice;
    LONG axes[kAxisCount];
    for (int n = 0; n < kAxisCount; ++n)
        axes[n] = AxisValue(p, n);
    m_state.lX = axes[0];
    m_state.lY = axes[1];
    m_state.lZ = axes[2];
    m_state.lRx = axes[3];
    m_state.lRy = axes[4];
    m_state.lRz = axes[5];
    m_state.rglSlider[0] = axes[6];
    m_state.rglSlider[1] = axes[7];
    for (int n = 0; n < kHatCount; ++n)
        m_state.rgdwPOV[n] = HatValue(p, n);
    const int buttons = std::min(kButtonCount, SDL_JoystickNumButtons(p));
    for (int n = 0; n < kButtonCount; ++n)
        m_state.rgbButtons[n] = n < buttons && SDL_JoystickGetButton(p, n) ? 0x80 : 0;
    return &m_state;
}

bool EnumerateDirectInputJoysticks(std::vector<CString>& names, std::vector<CString>& guids)
{
    names.clear();
    guids.clear();
    if (!StartSubsystem())
        return false;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int n = 0; n < count; ++n) {
        const char* pszName = SDL_JoystickNameForIndex(n);
        names.emplace_back(pszName ? pszName : "");
        guids.push_back(GuidToString(InstanceGuidOf(n)));
    }
    StopSubsystem();
    return count >= 0;
}
