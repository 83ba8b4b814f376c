#include "platform/sdl/SdlSubsystem.h"

bool StartSdlSubsystem(Uint32 flags)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return SDL_InitSubSystem(flags) == 0;
}

void StopSdlSubsystem(Uint32 flags) { SDL_QuitSubSystem(flags); }
