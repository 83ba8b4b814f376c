#pragma once
// SDL's device subsystems as the game-controller layers use them: started without a display, with
// the program's own signal handling kept and controllers read whatever window is active. SDL counts
// the references; each successful start is matched by one stop. Any thread.

#include <SDL2/SDL.h>

// One reference on the subsystems in flags (SDL_INIT_JOYSTICK, SDL_INIT_GAMECONTROLLER).
bool StartSdlSubsystem(Uint32 flags);
void StopSdlSubsystem(Uint32 flags);
