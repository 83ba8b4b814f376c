#pragma once
// The game-controller layers' table in qn-sdl.so, over SDL's joystick and game-controller
// subsystems (started without a display, with the program's own signal handling kept and
// controllers read whatever window is active).

#include "platform/dinput/DirectInputJoystick.h"
#include "platform/xinput/XInput.h"

inline constexpr char kSdlLibFile[] = "qn-sdl.so";
inline constexpr char kSdlLibEntry[] = "QnSdlLibTable";

struct SSdlLibTable {
    // XInputGetState and XInputSetState, with their answers.
    DWORD (*pfnGetPadState)(DWORD dwUserIndex, XINPUT_STATE* pState);
    DWORD (*pfnSetPadState)(DWORD dwUserIndex, XINPUT_VIBRATION* pVibration);

    // A joystick with a reference of its own on the joystick subsystem: the controller of that
    // instance GUID, or the first attached one when pInstance is null. Null when there is none.
    void* (*pfnOpenJoystick)(const GUID* pInstance);
    void (*pfnCloseJoystick)(void* pJoystick);
    // False when the controller is gone and not back; an unplugged one is looked for again by
    // its instance GUID at every poll.
    bool (*pfnPollJoystick)(void* pJoystick, DIJOYSTATE* pState);
    // Whether a controller is open now (not unplugged since the last poll).
    bool (*pfnHasJoystickDevice)(void* pJoystick);
    // Each attached controller in enumeration order; false when the subsystem would not start.
    bool (*pfnEnumerateJoysticks)(void* pClient,
                                  void (*pfnAdd)(void* pClient, const char* pszName, const GUID& instance));
};
