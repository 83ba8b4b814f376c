#pragma once
// While clear, the schematic window does not take the keyboard focus when the mouse moves over it
// (an export clears it while it runs). Normally set. User-interface thread.

#include "platform/win32/Types.h"

extern BYTE FocusOnHover;
