#pragma once
// Drops from other programs on X11 (XDND), started and fed by the X11 back-end.

namespace wl {

void StartX11Dnd(void* pDisplay);
void StopX11Dnd();
// Marks one of our top-level X windows as a drop target for other programs.
void MakeX11DropAware(unsigned long window);
// True when the event (an XEvent*) was a drag's message.
bool HandleX11DndEvent(void* pEvent);

}  // namespace wl
