#include "dynlibs/sdl/SdlLib.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// SDL counts the references; each successful start is matched by one stop. Any thread.
bool StartSdlSubsystem(Uint32 flags)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return SDL_InitSubSystem(flags) == 0;
}

// ---- pads ------------------------------------------------------------------------------------------

// SDL's rumble ends after a duration; a set speed is renewed before it runs out.
constexpr Uint32 kRumbleMs = 60000;
constexpr Uint32 kRumbleRenewMs = 30000;

struct SSlot {
    SDL_GameController* pController = nullptr;
    SDL_JoystickID instance = -1;
    XINPUT_GAMEPAD last{};
    DWORD packet = 0;
    XINPUT_VIBRATION vibration{};
    Uint32 rumbleTick = 0;
};

const struct {
    SDL_GameControllerButton button;
    WORD bit;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

std::mutex g_mutex;
bool g_bStarted = false;   // one reference for the rest of the process, as a loaded library stays
SSlot g_slots[XUSER_MAX_COUNT];

// SDL's vertical axes grow downwards.
SHORT Upwards(Sint16 v) { return static_cast<SHORT>(std::min(-static_cast<int>(v), 32767)); }

BYTE TriggerByte(Sint16 v)
{
    const int clamped = std::max(0, static_cast<int>(v));
    return static_cast<BYTE>((clamped * 255 + 16383) / 32767);
}

XINPUT_GAMEPAD Read(SDL_GameController* p)
{
    XINPUT_GAMEPAD pad{};
    for (const auto& b : kButtons)
        if (SDL_GameControllerGetButton(p, b.button))
            pad.wButtons |= b.bit;
    pad.bLeftTrigger = TriggerByte(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.bRightTrigger = TriggerByte(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.sThumbLX = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
    pad.sThumbLY = Upwards(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY));
    pad.sThumbRX = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.sThumbRY = Upwards(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTY));
    return pad;
}

// Under g_mutex: frees the slots of unplugged controllers and gives newly attached ones the lowest
// free slots, in SDL's device order.
bool Refresh()
{
    if (!g_bStarted)
        g_bStarted = StartSdlSubsystem(SDL_INIT_GAMECONTROLLER);
    if (!g_bStarted)
        return false;
    SDL_GameControllerUpdate();
    for (SSlot& slot : g_slots) {
        if (slot.pController && !SDL_GameControllerGetAttached(slot.pController)) {
            SDL_GameControllerClose(slot.pController);
            slot = SSlot{};
        }
    }
    const int count = SDL_NumJoysticks();
    for (int n = 0; n < count; ++n) {
        if (!SDL_IsGameController(n))
            continue;
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(n);
        const bool bHeld = std::any_of(std::begin(g_slots), std::end(g_slots),
                                       [&](const SSlot& s) { return s.pController && s.instance == instance; });
        if (bHeld)
            continue;
        SSlot* pFree = std::find_if(std::begin(g_slots), std::end(g_slots),
                                    [](const SSlot& s) { return !s.pController; });
        if (pFree == std::end(g_slots))
            break;
        if (SDL_GameController* p = SDL_GameControllerOpen(n)) {
            pFree->pController = p;
            pFree->instance = instance;
        }
    }
    return true;
}

void Rumble(SSlot& slot)
{
    SDL_GameControllerRumble(slot.pController, slot.vibration.wLeftMotorSpeed, slot.vibration.wRightMotorSpeed,
                             kRumbleMs);
    slot.rumbleTick = SDL_GetTicks();
}

// Under g_mutex: the slot of a connected pad, or null with the answer for the caller.
SSlot* ConnectedSlot(DWORD dwUserIndex, DWORD& result)
{
    result = ERROR_DEVICE_NOT_CONNECTED;
    if (!Refresh() || !g_slots[dwUserIndex].pController)
        return nullptr;
    result = ERROR_SUCCESS;
    return &g_slots[dwUserIndex];
}

// f on the slot of a connected pad, under g_mutex; ERROR_SUCCESS, or the answer for an empty slot.
template <class Fn>
DWORD WithConnectedSlot(DWORD dwUserIndex, Fn fn)
{
    std::lock_guard lock(g_mutex);
    DWORD result;
    if (SSlot* pSlot = ConnectedSlot(dwUserIndex, result))
        fn(*pSlot);
    return result;
}

// The caller checked the arguments.
DWORD GetPadState(DWORD dwUserIndex, XINPUT_STATE* pState)
{
    return WithConnectedSlot(dwUserIndex, [pState](SSlot& slot) {
        const XINPUT_GAMEPAD pad = Read(slot.pController);
        if (slot.packet == 0 || std::memcmp(&pad, &slot.last, sizeof pad) != 0) {
            slot.last = pad;
            ++slot.packet;
        }
        if ((slot.vibration.wLeftMotorSpeed || slot.vibration.wRightMotorSpeed) &&
            SDL_GetTicks() - slot.rumbleTick >= kRumbleRenewMs)
            Rumble(slot);
        pState->dwPacketNumber = slot.packet;
        pState->Gamepad = pad;
    });
}

DWORD SetPadState(DWORD dwUserIndex, XINPUT_VIBRATION* pVibration)
{
    return WithConnectedSlot(dwUserIndex, [pVibration](SSlot& slot) {
        slot.vibration = *pVibration;
        Rumble(slot);
    });
}

// ---- joysticks -------------------------------------------------------------------------------------

constexpr int kAxisCount = 8;
constexpr int kHatCount = 4;
constexpr int kButtonCount = 32;
constexpr DWORD kCentred = 0xFFFFFFFFu;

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

struct SJoystick {
    SDL_Joystick* pDevice = nullptr;
    GUID instance{};
};

bool OpenIndex(SJoystick& joystick, int index)
{
    joystick.pDevice = SDL_JoystickOpen(index);
    if (!joystick.pDevice)
        return false;
    joystick.instance = InstanceGuidOf(index);
    return true;
}

void* OpenJoystick(const GUID* pInstance)
{
    if (!StartSdlSubsystem(SDL_INIT_JOYSTICK))
        return nullptr;
    SDL_JoystickUpdate();
    SJoystick joystick;
    bool bOpen = false;
    if (pInstance) {
        const int index = FindIndex(*pInstance);
        bOpen = index >= 0 && OpenIndex(joystick, index);
    } else {
        const int count = SDL_NumJoysticks();
        for (int n = 0; n < count && !bOpen; ++n)
            bOpen = OpenIndex(joystick, n);
    }
    if (!bOpen) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return nullptr;
    }
    return new SJoystick(joystick);
}

void CloseJoystick(void* pHandle)
{
    auto* pJoystick = static_cast<SJoystick*>(pHandle);
    if (pJoystick->pDevice)
        SDL_JoystickClose(pJoystick->pDevice);
    delete pJoystick;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool HasJoystickDevice(void* pHandle) { return static_cast<SJoystick*>(pHandle)->pDevice != nullptr; }

bool PollJoystick(void* pHandle, DIJOYSTATE* pState)
{
    SJoystick& joystick = *static_cast<SJoystick*>(pHandle);
    SDL_JoystickUpdate();
    if (joystick.pDevice && !SDL_JoystickGetAttached(joystick.pDevice)) {
        SDL_JoystickClose(joystick.pDevice);
        joystick.pDevice = nullptr;
    }
    if (!joystick.pDevice) {
        // Lost: it counts as open again once the same controller is back.
        const int index = FindIndex(joystick.instance);
        if (index < 0 || !(joystick.pDevice = SDL_JoystickOpen(index)))
            return false;
    }
    SDL_Joystick* p = joystick.pDevice;
    LONG axes[kAxisCount];
    for (int n = 0; n < kAxisCount; ++n)
        axes[n] = AxisValue(p, n);
    pState->lX = axes[0];
    pState->lY = axes[1];
    pState->lZ = axes[2];
    pState->lRx = axes[3];
    pState->lRy = axes[4];
    pState->lRz = axes[5];
    pState->rglSlider[0] = axes[6];
    pState->rglSlider[1] = axes[7];
    for (int n = 0; n < kHatCount; ++n)
        pState->rgdwPOV[n] = HatValue(p, n);
    const int buttons = std::min(kButtonCount, SDL_JoystickNumButtons(p));
    for (int n = 0; n < kButtonCount; ++n)
        pState->rgbButtons[n] = n < buttons && SDL_JoystickGetButton(p, n) ? 0x80 : 0;
    return true;
}

bool EnumerateJoysticks(void* pClient, void (*pfnAdd)(void* pClient, const char* pszName, const GUID& instance))
{
    if (!StartSdlSubsystem(SDL_INIT_JOYSTICK))
        return false;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int n = 0; n < count; ++n) {
        const char* pszName = SDL_JoystickNameForIndex(n);
        pfnAdd(pClient, pszName ? pszName : "", InstanceGuidOf(n));
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return count >= 0;
}

const SSdlLibTable g_table = {&GetPadState,  &SetPadState,      &OpenJoystick,      &CloseJoystick,
                              &PollJoystick, &HasJoystickDevice, &EnumerateJoysticks};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* QnSdlLibTable() { return &g_table; }
