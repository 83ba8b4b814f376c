#pragma once
// The start-up the two programs share: the editor application (run mode 0) and the exported-program
// runtime (run mode 1). One place sets the run mode, reads the preferences and styles, installs the
// engine's seams and names the user-interface thread. Main thread, before any engine is made.

// Runs once per process; a later call does nothing.
void StartApplication(int runMode);

// The programs' event loop: pumps window messages, paints, window and thread timers (the schematic
// window's 10 ms event pump among them) every 10 ms until WM_QUIT arrives, pfnStop answers true or
// holdMs milliseconds have passed (holdMs < 0: no limit). At least one pump runs. True when
// WM_QUIT ended it.
bool RunApplicationLoop(int holdMs, bool (*pfnStop)(void* pContext) = nullptr, void* pContext = nullptr);
