#pragma once

#include "platform/win32/Types.h"
// Drops from other programs on X11 (XDND), started and fed by the X11 back-end.

namespace wl {

// pfnScreenOf turns a root point over one of our X windows into our screen's point.
void StartX11Dnd(void* pDisplay, POINT (*pfnScreenOf)(unsigned long window, int xRoot, int yRoot));
void StopX11Dnd();
// Marks one of our X windows (top-level, or set into a host's) as a drop target for other programs.
void MakeX11DropAware(unsigned long window);
// True when the event (an XEvent*) was a drag's message.
bool HandleX11DndEvent(void* pEvent);

}  // namespace wl
