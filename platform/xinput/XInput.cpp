#include "platform/xinput/XInput.h"

#include "dynlibs/sdl/SdlLib.h"

// Without the controllers' object every slot is empty.
DWORD XInputGetState(DWORD dwUserIndex, XINPUT_STATE* pState)
{
    if (dwUserIndex >= XUSER_MAX_COUNT || !pState)
        return ERROR_BAD_ARGUMENTS;
    const SSdlLibTable* pLib = GetSdlLib();
    return pLib ? pLib->pfnGetPadState(dwUserIndex, pState) : ERROR_DEVICE_NOT_CONNECTED;
}

DWORD XInputSetState(DWORD dwUserIndex, XINPUT_VIBRATION* pVibration)
{
    if (dwUserIndex >= XUSER_MAX_COUNT || !pVibration)
        return ERROR_BAD_ARGUMENTS;
    const SSdlLibTable* pLib = GetSdlLib();
    return pLib ? pLib->pfnSetPadState(dwUserIndex, pVibration) : ERROR_DEVICE_NOT_CONNECTED;
}
