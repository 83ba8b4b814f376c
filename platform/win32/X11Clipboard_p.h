#pragma once
// The clipboard's X11 part, started and fed by the X11 back-end.

#include <string>

#include "platform/win32/Types.h"

namespace wl {

// Asks a selection's owner for a target (an X atom) at an X time, waiting at most 1 s (and 1 s
// between pieces); the bytes (at most the clipboard's transfer limit), or false.
bool ReadX11Selection(unsigned long selection, unsigned long target, unsigned long time, std::string& out);
// A bitmap from PNG bytes another program gave, through the checked decoder; null when they do not decode.
HBITMAP BitmapFromPngBytes(const std::string& bytes);

void StartX11Clipboard(void* pDisplay);
void StopX11Clipboard();
// True when the event was the clipboard's (an XEvent*).
bool HandleX11ClipboardEvent(void* pEvent);
// Takes what the connection holds (the back-end's drain).
void DrainX11Events();

}  // namespace wl
