#pragma once
// The process-wide run mode and the mode flags beside it. Readers on any thread take them without a lock.

#include "platform/win32/Types.h"

// -1 not yet set, 0 the editor application, 1 to 3 the exported runtimes (2 and 3 plug-ins, 3 this VST 3 plug-in).
// Nothing editor-only (registry, style files) runs before the editor sets 0.
constexpr int kRunModeUnset = -1;
constexpr int kRunModeEditor = 0;
constexpr int kRunModeExe = 1;
constexpr int kRunModeVst2 = 2;
constexpr int kRunModeVst3 = 3;

// Main thread, once at start-up. Mode 0 also records whether the executable templates are present.
void SetRunMode(int mode);
// Any thread.
int GetRunMode();

// One byte with two names: the "second mode flag" and the runtime-view flag. Nothing sets it in this program.
BYTE GetRuntimeViewFlag();
void SetRuntimeViewFlag(BYTE value);
inline BYTE GetSecondModeFlag() { return GetRuntimeViewFlag(); }

// Run mode 0 with the second mode flag clear.
bool IsEditorApplication();

// The application's focus mode; read by the focus-mode component and the schematic window, never set here.
BYTE GetFocusModeFlag();
void SetFocusModeFlag(BYTE value);

// Set by SetRunMode(0): "exe_32.dll" or "exe_64.dll" stands in the application folder.
bool ExeTemplatesPresent();
