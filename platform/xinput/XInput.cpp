#include "platform/xinput/XInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sdl/SdlSubsystem.h"

namespace {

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

} // namespace

DWORD XInputGetState(DWORD dwUserIndex, XINPUT_STATE* pState)
{
    if (dwUserIndex >= XUSER_MAX_COUNT || !pState)
        return ERROR_BAD_ARGUMENTS;
    std::lock_guard lock(g_mutex);
    DWORD result;
    SSlot* pSlot = ConnectedSlot(dwUserIndex, result);
    if (!pSlot)
        return result;
    SSlot& slot = *pSlot;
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
    return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD dwUserIndex, XINPUT_VIBRATION* pVibration)
{
    if (dwUserIndex >= XUSER_MAX_COUNT || !pVibration)
        return ERROR_BAD_ARGUMENTS;
    std::lock_guard lock(g_mutex);
    DWORD result;
    SSlot* pSlot = ConnectedSlot(dwUserIndex, result);
    if (!pSlot)
        return result;
    SSlot& slot = *pSlot;
    slot.vibration = *pVibration;
    Rumble(slot);
    return ERROR_SUCCESS;
}
