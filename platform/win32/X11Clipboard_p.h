#pragma once
// The clipboard's X11 part, started and fed by the X11 back-end.

namespace wl {

void StartX11Clipboard(void* pDisplay);
void StopX11Clipboard();
// True when the event was the clipboard's (an XEvent*).
bool HandleX11ClipboardEvent(void* pEvent);
// Takes what the connection holds (the back-end's drain).
void DrainX11Events();

}  // namespace wl
