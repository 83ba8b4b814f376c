#pragma once
// The sound libraries print their probing to stderr: ALSA for every PCM and card it cannot find,
// and the JACK client library (loaded by ALSA's jack PCM) when no server runs. A machine without a
// sound card is an ordinary state here; the callers report what the user must know.

// Silences both for the rest of the process. Main thread, before the first probe.
void QuietSoundLibraries();
